// A virtual X display (Xvfb) for a test's lifetime, for the tests of SDL's
// accelerated renderer: Mesa's llvmpipe gives it OpenGL there. name() is
// empty where Xvfb is not installed or did not start.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace test_display {

// A virtual display for the test's lifetime, on a display number it picks.
class VirtualDisplay {
public:
    VirtualDisplay() {
        if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) return;
        char pattern[] = "/tmp/galvorne-xvfb-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        folder_ = pattern;
        const std::string numberFile = (folder_ / "display").string();
        pid_ = fork();
        if (pid_ == 0) {
            // Xvfb writes the display number it took to fd 3.
            const int fd = ::open(numberFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || dup2(fd, 3) < 0) _exit(127);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, 1);
                dup2(quiet, 2);
            }
            // -noreset: by default the server resets when its last client
            // leaves, and a test that starts the kit again meanwhile finds
            // no display.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 200 && pid_ > 0; ++i) {
            std::ifstream in(numberFile);
            std::string number;
            if (in >> number && !number.empty() && number.back() != '\n') {
                name_ = ":" + number;
                return;
            }
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::filesystem::path folder_;
    std::string name_;
};

} // namespace test_display
