// Memory that runs out where nothing catches it ends the game with one line
// and a plain exit status, on whichever thread it runs out: no abort, no
// core, no "terminate called". Under an address-space limit the malloc
// arenas fit in it; with none they are glibc's.
#include "kit/kit.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define THREADS_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THREADS_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

// An exception that leaves a noexcept function ends the process there, as
// one that leaves the game's main with nothing to catch it does (the test's
// own frames would catch it).
void LeaveThrough(void (*work)()) noexcept { work(); }

void ThrowOutOfMemory() { throw std::bad_alloc(); }

void ThrowOther() { throw std::runtime_error("not memory"); }

// Asks for a gigabyte with the process's address space capped a little
// above what it has mapped: the system says no, as under `ulimit -v`.
void AllocateUnderALimit() {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlimit cap{static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20),
                     RLIM_INFINITY};
    if (pages <= 0 || ::setrlimit(RLIMIT_AS, &cap) != 0) return;
    std::vector<std::uint8_t> huge(std::size_t{1} << 30, 1);
    std::printf("%d\n", huge.back());
}

void OnAKitThread(void (*work)()) {
    std::thread thread;
    if (KitStartThread(thread, work, "drawing")) thread.join();
}

// In a child with no core file to write, whatever it ends by.
void EndingChild(void (*body)()) {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    KitEndOnOutOfMemory();
    body();
}

// The children start afresh (not forked from a process with threads).
class KitOutOfMemory : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

private:
    std::string style_ = GTEST_FLAG_GET(death_test_style);
};

TEST_F(KitOutOfMemory, EndsTheGameWithOneLineAndAPlainExitStatus) {
    const struct {
        const char* name;
        void (*body)();
        const char* line;
        bool real; // memory the system refuses, not a throw of the test's own
    } cases[] = {
        {"on the main thread", [] { LeaveThrough(ThrowOutOfMemory); }, "^galvorne: out of memory; the game ends\n$", false},
        {"on a kit thread", [] { OnAKitThread(ThrowOutOfMemory); },
         "^galvorne: out of memory while drawing; the game ends\n$", false},
        {"under a memory limit", [] { LeaveThrough(AllocateUnderALimit); }, "^galvorne: out of memory; the game ends\n$",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
#ifdef THREADS_TEST_UNDER_ASAN
        // The sanitizer reports memory it cannot have instead of throwing;
        // the other cases take the same road.
        if (c.real) continue;
#endif
        EXPECT_EXIT(EndingChild(c.body), testing::ExitedWithCode(KitOutOfMemoryExit), c.line);
    }
}

// Any other exception that nothing catches is a fault of the game's own:
// still an abort, with the runtime's line.
TEST_F(KitOutOfMemory, OtherExceptionsStillAbort) {
    EXPECT_EXIT(EndingChild([] { OnAKitThread(ThrowOther); }), testing::KilledBySignal(SIGABRT), "not memory");
}

// The malloc arenas of a process that sets `limit` (none when 0) on
// `resource` and then says what it needs, with six threads allocating at
// once: each would have an arena of its own.
int ArenasUnder(int resource, std::uint64_t limit, std::uint64_t needed) {
    if (limit != 0) {
        const rlimit cap{static_cast<rlim_t>(limit), RLIM_INFINITY};
        if (::setrlimit(resource, &cap) != 0) return -1;
    }
    KitKeepWithinAddressSpace(needed);
    constexpr int kThreads = 6;
    std::latch allocated(kThreads), done(1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            void* volatile block = std::malloc(64);   // kept, not optimized away
            allocated.count_down();
            done.wait();
            std::free(block);
        });
    allocated.wait();
    char* info = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&info, &size);
    ::malloc_info(0, out);
    std::fclose(out);
    done.count_down();
    for (std::thread& thread : threads) thread.join();
    int arenas = 0;
    for (const char* at = info; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++arenas;
    std::free(info);
    return arenas;
}

// glibc fixes its arena count at a process's first threads: each case runs
// in a process of its own, started afresh. Run in the optimized build: the
// sanitizer cannot start under a limit and replaces the allocator.
class KitArenas : public KitOutOfMemory {};

TEST_F(KitArenas, FitUnderALimitAndAreGlibcsWithout) {
#ifdef THREADS_TEST_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer needs terabytes of address space and has its own allocator";
#else
    constexpr std::uint64_t kMb = 1 << 20;
    // What this process has mapped, with room for the threads' stacks and
    // the arenas' first reservations: the cap, not the limit, decides.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const std::uint64_t needed = static_cast<std::uint64_t>(pages) * ::sysconf(_SC_PAGESIZE) + 512 * kMb;
    const struct {
        const char* name;
        int resource;
        std::uint64_t limit;
        int arenas;
    } cases[] = {
        {"no limit", RLIMIT_AS, 0, 7},
        {"no room above the need", RLIMIT_AS, needed + 63 * kMb, 1},
        {"room for two more", RLIMIT_AS, needed + 2 * 64 * kMb + 32 * kMb, 3},
        {"a data limit with room for one more", RLIMIT_DATA, needed + 64 * kMb, 2},
        {"a limit past what glibc would take", RLIMIT_AS, needed + 4096 * 64 * kMb, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(std::exit(ArenasUnder(c.resource, c.limit, needed)), testing::ExitedWithCode(c.arenas), "");
    }
#endif
}

}  // namespace
