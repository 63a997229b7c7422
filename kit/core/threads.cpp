// The kit's threads, and the end of the process when memory runs out.
#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>

namespace kit {
namespace {

// What this thread does, for the out-of-memory line; null: the main thread.
thread_local const char* t_doing = nullptr;

std::atomic<int> g_startsLeft{-1}; // tests: starts before they fail; negative: no limit
std::terminate_handler g_before = nullptr;

// Called where an exception leaves a thread's work or meets a noexcept
// function, before anything is unwound. Not an abort for memory that ran
// out: one line and a plain exit. `_exit`, not `exit`: other threads may be
// anywhere, and nothing that exit would flush or run is owed (saves are
// whole on disk or not written).
[[noreturn]] void EndTerminated() {
    bool outOfMemory = false;
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (...) {
        }
    }
    if (outOfMemory) {
        // On the stack and written at once: there may be no memory for more.
        char line[160];
        const int n = t_doing ? std::snprintf(line, sizeof line, "galvorne: out of memory while %s; the game ends\n", t_doing)
                              : std::snprintf(line, sizeof line, "galvorne: out of memory; the game ends\n");
        if (n > 0) {
            const std::size_t length = std::min(static_cast<std::size_t>(n), sizeof line - 1);
            [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, length);
        }
        ::_exit(KitOutOfMemoryExit);
    }
    if (g_before) g_before();
    std::abort();
}

} // namespace

void NameThreadWork(const char* doing) { t_doing = doing; }

} // namespace kit

bool KitStartThread(std::thread& thread, std::function<void()> work, const char* doing) {
    for (int left = kit::g_startsLeft.load(std::memory_order_relaxed); left >= 0;) {
        if (left == 0) return false;
        if (kit::g_startsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
    }
    try {
        thread = std::thread([work = std::move(work), doing] {
            kit::t_doing = doing;
            work();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void KitLimitThreadStartsForTest(int starts) { kit::g_startsLeft.store(starts < 0 ? -1 : starts, std::memory_order_relaxed); }

void KitEndOnOutOfMemory() {
    if (std::get_terminate() == kit::EndTerminated) return;
    kit::g_before = std::set_terminate(kit::EndTerminated);
}
