// The kit as a process starts it: not started, its settings, handles,
// random numbers and caches as at launch; and the environment as at launch,
// where the kit names its drivers and tests name a display.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/common/fresh_process.h"

namespace {

std::vector<std::string> Environment() {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}

void ResetKit() {
    KitResetToLaunch();
    // Taken before the first test runs.
    static const std::vector<std::string> launch = Environment();
    if (Environment() == launch) return;
    clearenv();
    for (const std::string& entry : launch) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos) continue;
        setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
}

const bool kitReset = ResetBeforeEachTest(&ResetKit);

}  // namespace
