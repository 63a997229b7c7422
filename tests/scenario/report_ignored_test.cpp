// Numbers a script or table cannot act on are reported once each, and only
// so many in all: a damaged script full of them neither floods the log nor
// grows the list of reports for the rest of the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scenario/manager_event.h"

namespace {

TEST(ReportIgnored, EachValueOnceAndABoundedNumberInAll) {
    testing::internal::CaptureStderr();
    ReportIgnored("test: value", 7);
    ReportIgnored("test: value", 7);
    for (int v = 0; v < 5000; ++v) ReportIgnored("test: many values", v);
    ReportIgnored("test: after the bound", 1);
    const std::string err = testing::internal::GetCapturedStderr();
    const auto lines = std::count(err.begin(), err.end(), '\n');
    EXPECT_LE(lines, 257);
    EXPECT_EQ(err.find("test: value (7), ignored"), err.rfind("test: value (7), ignored"));
    EXPECT_NE(err.find("further ignored values are not reported"), std::string::npos);
    EXPECT_EQ(err.find("test: after the bound"), std::string::npos);
}

}  // namespace
