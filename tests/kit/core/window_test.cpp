// Starting the kit in a window when the display cannot be reached.
#include "kit/kit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(KitWindow, ADisplayThatCannotBeOpenedIsNamed) {
    const char* keptDisplay = std::getenv("DISPLAY");
    const std::string kept = keptDisplay ? keptDisplay : "";
    setenv("DISPLAY", ":4093", 1);   // no server listens there
    unsetenv("SDL_VIDEODRIVER");
    KitHeadlessOptions options;
    options.window = true;
    KitEnableHeadless(options);
    testing::internal::CaptureStderr();
    const int started = KitStartUp();
    const std::string said = testing::internal::GetCapturedStderr();
    if (started == 0) KitShutDown();
    if (keptDisplay) setenv("DISPLAY", kept.c_str(), 1);
    else unsetenv("DISPLAY");
    EXPECT_NE(started, 0);
    EXPECT_NE(said.find(":4093"), std::string::npos) << said;
    EXPECT_EQ(said.find("unset"), std::string::npos) << said;
}

} // namespace
