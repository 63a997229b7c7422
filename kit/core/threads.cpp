// The kit's threads, and the end of the process when memory runs out.
#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <system_error>
#include <utility>

namespace kit {
namespace {

// What this thread does, for the out-of-memory line; null: the main thread.
thread_local const char* t_doing = nullptr;

std::atomic<int> g_startsLeft{-1}; // tests: starts before they fail; negative: no limit
std::terminate_handler g_before = nullptr;

// One line on stderr (on the stack: there may be no memory for more) and
// the out-of-memory exit. `_exit`, not `exit`: other threads may be
// anywhere, and nothing that exit would flush or run is owed (saves are
// whole on disk or not written).
[[noreturn]] void EndWithLine(const char* line) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
    ::_exit(KitOutOfMemoryExit);
}

// Called where an exception leaves a thread's work or meets a noexcept
// function, before anything is unwound. Not an abort for memory that ran
// out: one line and a plain exit.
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
        char line[160];
        if (t_doing)
            std::snprintf(line, sizeof line, "galvorne: out of memory while %s; the game ends\n", t_doing);
        else
            std::snprintf(line, sizeof line, "galvorne: out of memory; the game ends\n");
        EndWithLine(line);
    }
    if (g_before) g_before();
    std::abort();
}

// Under an address-space limit, `spare` above what the game needs: glibc
// gives each thread that allocates an arena of its own, up to eight a core,
// and each reserves 64 MB of address space, while the game's need is
// measured on one arena. So each further arena must fit in the spare. Set
// before any thread allocates: glibc fixes its arena count then.
void KeepArenasWithin(std::uint64_t spare) {
#if defined(__GLIBC__)
    constexpr std::uint64_t kArenaReserve = std::uint64_t{64} << 20;
    // glibc counts the cores this process may run on, or (older ones) all
    // online: all is never fewer, so no more arenas than fit are allowed.
    const long cores = std::max(::sysconf(_SC_NPROCESSORS_ONLN), 1L);
    const std::uint64_t glibcMost = 8 * static_cast<std::uint64_t>(cores);
    const std::uint64_t fit = 1 + spare / kArenaReserve;
    if (fit < glibcMost) mallopt(M_ARENA_MAX, static_cast<int>(fit));
#else
    (void)spare;
#endif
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

void KitKeepWithinAddressSpace(std::uint64_t bytes) {
    // Since Linux 4.7 the data limit counts every private writable mapping
    // too: the lower of the two is what the process can have.
    std::uint64_t allowed = RLIM_INFINITY;
    const char* which = "";
    for (const auto& [resource, name] : {std::pair{RLIMIT_AS, "ulimit -v"}, std::pair{RLIMIT_DATA, "ulimit -d"}}) {
        rlimit limit{};
        if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < allowed)
            allowed = limit.rlim_cur, which = name;
    }
    if (allowed == RLIM_INFINITY) return;   // glibc's arenas, as they are
    if (allowed >= bytes) {
        kit::KeepArenasWithin(allowed - bytes);
        return;
    }
    constexpr std::uint64_t kMb = 1 << 20;
    char line[200];
    std::snprintf(line, sizeof line,
                  "galvorne: out of memory: the system allows the game %llu MB of address space (%s) and it needs "
                  "%llu MB; the game ends\n",
                  static_cast<unsigned long long>(allowed / kMb), which,
                  static_cast<unsigned long long>((bytes + kMb - 1) / kMb));
    kit::EndWithLine(line);
}
