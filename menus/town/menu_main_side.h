// The roster panel at the side of the main scene: 32 slots, eight to a page.
// A member's slot hands over to the member panel; an open slot runs the
// creation of a new member, one step per replayed Decide.
#pragma once

#include <initializer_list>
#include <vector>

#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

class MenuMainSide : public MenuBaseProject {
public:
    static constexpr int kSideList = 57;
    // A member's face: a square at its slot's right end, the slot's top left
    // corner its origin. The HP gauge under the level and name.
    static constexpr int kFaceRight = 276, kFaceTop = 2, kFaceSide = 56;
    static constexpr int kGaugeWidth = 230, kGaugeHeight = 6;
    // Between a slot's texts and what stands right of them.
    static constexpr int kTextGap = 4;
    // A slot's captions and names in the Font rows of 26 pixels, then 22, 20,
    // 16 and 14 where the room is short: a full name of wide characters needs
    // the last beside the position button.
    static constexpr std::initializer_list<int> kSlotFonts = {3, 5, 2, 8, 0};
    static constexpr int kSlotsAPage = 8;
    // The panel picture: the slots show inside its opaque pixels only.
    static constexpr int kMaskImage = 894;

    void Reset() override;
    void Build(int listId, bool resetCursor) override;
    void Draw() override;
    void Decide() override;

    // The roster index under the cursor.
    int SideMemberCursor() const;

    MenuRow rows32[32];
    int shownHp[32] = {};
    UIButton slotButtons[kSlotsAPage];
    UIButton positionButtons[kSlotsAPage];
    UIButton panelButton;
    std::uint8_t creationRunning = 0;
    int stepCountdown = 0;

    // The statuses in effect on a member, in table order; a counter of a
    // status the table does not hold is cleared.
    std::vector<int> ActiveStatuses(PlayerChara& m) const;

private:
    void CreationStep(int slot);
    // The family rows offered as a class; `except` leaves one class out.
    void AddClassChoices(int except, int& offered) const;
    // Items of the class into the inventory and onto the member; a family point.
    void TakeClass(PlayerChara& member, int ginouRow, bool main) const;
    // The creation stops; the slot stays open to be made again.
    void Abandon(PlayerChara& member);
    void InputOff() const;
    bool Wait();
    void DrawSlot(int i, int slot);
    void DrawPortrait(int i, const PlayerChara& m);
    void DrawSlotText(int i, int child, const std::u16string& text, KitColor colour, bool face);
    void DrawStatusList(int i, PlayerChara& m);
};
