// A FIFO where a file is expected, and a watch that lets a reader go should
// one block on it: after a grace time it opens the FIFO for writing and
// closes it, so the reader meets an end of file. A test then fails on
// Needed() instead of hanging for good.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class FifoRelease {
public:
    explicit FifoRelease(std::string path) : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0666) == 0;
        watch_ = std::thread([this] { Watch(); });
    }
    ~FifoRelease() { Stop(); }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

    bool Made() const { return made_; }
    // True when a reader blocked on the FIFO and had to be let go. Ends the
    // watch first: a reader let go may run on before the watch notes it.
    bool Needed() {
        Stop();
        return needed_;
    }

private:
    void Watch() {
        const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!done_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::chrono::steady_clock::now() < grace) continue;
            // Opens only while a reader holds the FIFO open.
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            needed_ = true;
            ::close(fd);
        }
    }

    void Stop() {
        done_ = true;
        if (watch_.joinable()) watch_.join();
    }

    std::string path_;
    bool made_ = false;
    std::atomic<bool> done_{false}, needed_{false};
    std::thread watch_;
};
