// Runs galvorne-replay on a script in a private copy of the game folder, so
// that each test starts from no saves and leaves the built folder untouched.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

struct ReplayResult {
    int exitCode = -1;
    std::string err;  // what the game wrote to stderr
    std::filesystem::path folder;

    std::string ReadFile(const std::string& relative) const {
        std::ifstream in(folder / relative, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

class ReplayFolder {
public:
    ReplayFolder() {
        char pattern[] = "/tmp/galvorne-e2e-XXXXXX";
        folder_ = mkdtemp(pattern);
        for (const auto& entry : std::filesystem::directory_iterator(GALVORNE_GAME_DIR)) {
            if (entry.path().filename() == "save") continue;
            std::filesystem::create_symlink(entry.path(), folder_ / entry.path().filename());
        }
    }
    ~ReplayFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    const std::filesystem::path& path() const { return folder_; }

    // `shellFirst`: shell commands run before the game, in its shell (a limit).
    ReplayResult Run(const std::string& script, const std::string& shellFirst = "") const {
        const auto scriptPath = folder_ / "script.txt";
        std::ofstream(scriptPath) << script;
        const auto errPath = folder_ / "stderr.txt";
        const std::string command = "cd '" + folder_.string() + "' && " + (shellFirst.empty() ? "" : shellFirst + " && ") +
                                    "./galvorne-replay script.txt 2> stderr.txt";
        const int status = std::system(command.c_str());
        ReplayResult result;
        result.folder = folder_;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = result.ReadFile("stderr.txt");
        return result;
    }

private:
    std::filesystem::path folder_;
};
