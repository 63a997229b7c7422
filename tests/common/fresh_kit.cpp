// The kit as a process starts it: not started, its settings, handles,
// random numbers and caches as at launch.
#include "kit/kit.h"
#include "tests/common/fresh_process.h"

namespace {
const bool kitReset = ResetBeforeEachTest(&KitResetToLaunch);
}  // namespace
