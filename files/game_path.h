// Game paths ("Data\gadget\UnitChara.txt") on a case-sensitive file system.
// Every path is relative to the game folder (the current working
// directory); '\' and '/' both separate components; each component is
// matched case-insensitively (ASCII letters), an exact match first and,
// among several names that differ only in case, the first in byte order.
// A path that would leave the game folder, an absolute path and an
// over-long path are refused, never cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace GamePath {

inline constexpr std::size_t kMaxPathBytes = 4095;     // whole result, UTF-8
inline constexpr std::size_t kMaxComponentBytes = 255;

enum class Result {
    Found,     // out holds the path to use
    Missing,   // a component does not exist (reading only)
    Refused,   // escapes the game folder, absolute, too long or not valid text
};

// Every component must exist. out is relative to the game folder ("." for
// the folder itself), with '/' separators.
Result ForReading(std::u16string_view gamePath, std::string& out);

// For a caller that opens the file anyway: the path as written (components
// joined by '/'), to try first; Missing for a single name, which has no
// such shortcut. When the open fails, ForReadingByName gives what
// ForReading would, without looking for the whole path again.
Result AsWritten(std::u16string_view gamePath, std::string& out);
Result ForReadingByName(std::u16string_view gamePath, std::string& out);

// Existing components are matched case-insensitively, the rest are taken
// as given. Found whenever the path is acceptable.
Result ForWriting(std::u16string_view gamePath, std::string& out);

// UTF-16 to UTF-8; false for an unpaired surrogate.
bool ToUtf8(std::u16string_view in, std::string& out);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string ToUtf16(std::string_view in);

// ASCII-only case-insensitive comparison of two names.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace GamePath
