// Every test of a binary starts from the state a fresh process has, so that
// a binary passes the same whole, suite by suite or shuffled. The resets
// below are linked into the test binaries by tests/CMakeLists.txt, each
// where its libraries are.
#pragma once

#include <gtest/gtest.h>

// Registers `reset` to run before every test, ahead of its fixture.
inline bool ResetBeforeEachTest(void (*reset)()) {
    class Listener : public testing::EmptyTestEventListener {
    public:
        explicit Listener(void (*fn)()) : fn_(fn) {}
        void OnTestStart(const testing::TestInfo&) override { fn_(); }

    private:
        void (*fn_)();
    };
    // The listener list owns its listeners.
    testing::UnitTest::GetInstance()->listeners().Append(new Listener(reset));
    return true;
}
