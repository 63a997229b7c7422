// The bytes of the saves a replay left in its game folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/save_blocks.h"
#include "tests/e2e/replay_runner.h"

namespace save_bytes {

inline constexpr std::size_t kHeader = 82;

// The game block of a slot file, or an empty block when it is not whole.
inline std::vector<std::uint8_t> Block(const ReplayResult& r, int slot) {
    const std::string bytes = r.ReadFile("save/save" + std::to_string(slot) + ".dat");
    if (bytes.size() != kHeader + sizeof(Player)) return {};
    return std::vector<std::uint8_t>(bytes.begin() + kHeader, bytes.end());
}

inline std::int32_t IntAt(const std::vector<std::uint8_t>& block, std::size_t offset) {
    std::int32_t v = 0;
    if (offset + 4 <= block.size()) std::memcpy(&v, block.data() + offset, 4);
    return v;
}

// An option of the system save ("save\savesys.dat"), -1 when it is not there.
inline std::int32_t SystemOption(const ReplayResult& r, int index) {
    const std::string bytes = r.ReadFile("save/savesys.dat");
    const std::size_t at = kHeader + offsetof(SystemSave, options) + 4 * static_cast<std::size_t>(index);
    std::int32_t v = -1;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

}  // namespace save_bytes
