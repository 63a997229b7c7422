// The debugger's output channel: stderr, one UTF-8 text per call.
#pragma once

#include <string_view>

void DebugOutput(std::u16string_view text);
// "label\t<ms>\n", the start-up and restart timing line.
void DebugTimingLine(const char16_t* label, int milliseconds);
