// The name input dialog (scene 76): the kit's modal text entry over the
// frozen picture, then a yes/no question; yes hands the name to the caller
// through the scene parameters.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/scene_base.h"
#include "menus/base/dialog_exchange.h"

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
    bool DrawsBackdropFirst() const override { return true; }
    void Close() override;

    // What the caller reads after the dialog closed with yes, and the
    // length it sets before opening.
    static std::u16string& EntryText(SceneParam& param) { return NameEntryText(param); }
    static int& EntryLimit(SceneParam& param) { return NameEntryLimit(param); }

    // Into a name field of `units` units: at most units - 1 units, never half
    // of a surrogate pair, always terminated, the rest zeroed.
    // Inline so the town's rename uses the same rule without the menus.
    static void CopyName(char16_t* field, int units, std::u16string_view name) {
        if (field == nullptr || units < 1) return;
        std::size_t n = std::min(name.size(), static_cast<std::size_t>(units - 1));
        // A pair cut in two would leave a lone high surrogate at the end.
        if (n > 0 && n < name.size() && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
        std::copy_n(name.begin(), n, field);
        std::fill(field + n, field + units, u'\0');
    }
    template <int N>
    static void CopyName(char16_t (&field)[N], std::u16string_view name) {
        CopyName(field, N, name);
    }

    // Roster member `index` takes the name; the first member is the player,
    // whose name the scenario prints for "<pl>".
    static void NameMember(Player& block, int index, std::u16string_view name) {
        if (index < 0 || index >= kRosterSize) return;
        CopyName(block.roster[index].name, name);
        if (index == 0) CopyName(block.playerName(), Player::kPlayerNameUnits, name);
    }

    std::u16string TypedName() const;
    // Called by the scene set once the frame, overlays included, is drawn.
    void RunDueEntry();

    char16_t nameBuffer[kBufferUnits] = {};
    std::uint8_t entered = 0;
    bool entryDue = false;     // Draw asked for the entry this frame
};
