// While one lives, the process has no file handle left to open: its limit
// is lowered to the lowest free handle, and put back when it ends.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

class NoFreeHandles {
public:
    NoFreeHandles() {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        const int next = ::dup(0);
        if (next < 0) return;
        ::close(next);
        rlimit noMore = old_;
        noMore.rlim_cur = static_cast<rlim_t>(next);
        ::setrlimit(RLIMIT_NOFILE, &noMore);
    }
    ~NoFreeHandles() { ::setrlimit(RLIMIT_NOFILE, &old_); }
    NoFreeHandles(const NoFreeHandles&) = delete;
    NoFreeHandles& operator=(const NoFreeHandles&) = delete;

private:
    rlimit old_{};
};
