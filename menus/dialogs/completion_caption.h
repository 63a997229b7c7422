// The completion line of the achievement history and the two libraries.
#pragma once

#include <string>

#include "tables/text_format.h"

// The format is printed with the share done in percent (a double), the count
// done, the count of entries and the skill-point total; with no entries the
// share is 0.
inline double CompletionPercent(int done, int total) { return total > 0 ? done * 100.0 / total : 0.0; }

inline std::u16string CompletionCaption(const std::u16string& format, int done, int total, int skillPoints) {
    return FormatText(format, {CompletionPercent(done, total), done, total, skillPoints});
}
