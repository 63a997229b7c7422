// The name input dialog (scene 76): the kit's modal text entry over the
// frozen picture, then a yes/no question; yes hands the name to the caller
// through the scene parameters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/scene_base.h"

class SceneDialogInputName : public SceneDialogBase {
public:
    // The entry stops at seven units; the buffer has room for a full name.
    static constexpr int kEntryMaxChars = 7;
    static constexpr int kBufferUnits = 16;
    // A roster member's name field: 16 units with the terminator.
    static constexpr int kNameFieldUnits = 16;

    void Open() override;
    bool Command(int code) override;
    void Draw() override;
    void Close() override;

    // What the caller reads after the dialog closed with yes, and the
    // length it sets before opening.
    static std::u16string& EntryText(SceneParam& param) { return param.handover.text; }
    static int& EntryLimit(SceneParam& param) { return param.handover.fourth; }

    // Into a name field of `units` units: at most units - 1 units, never half
    // of a surrogate pair, always terminated, the rest zeroed.
    static void CopyName(char16_t* field, int units, std::u16string_view name);
    template <int N>
    static void CopyName(char16_t (&field)[N], std::u16string_view name) {
        CopyName(field, N, name);
    }

    std::u16string TypedName() const;

    char16_t nameBuffer[kBufferUnits] = {};
    std::uint8_t entered = 0;
};
