// The pictures of the characters an event shows, drawn over the town and the
// dungeon alike.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/save_blocks.h"
#include "framework/scene_gadget_set.h"

// The options' "alternative pictures" switch inside the system save.
inline constexpr std::size_t kAlternativePicturesOption = 55894;
static_assert(kAlternativePicturesOption < sizeof(SystemSave));

inline void DrawEventCharacters(SceneGadgetSet& gadgets, const SystemSave& system) {
    const bool alternative = reinterpret_cast<const std::uint8_t*>(&system)[kAlternativePicturesOption] != 0;
    gadgets.charaGraph.DrawList(&gadgets.background1, &gadgets.background2, gadgets.eventCg[1].shownStill > 0,
                                alternative);
}
