/*
 * Sets each in-use member to normal or mirror mode and, for a mirror member, which normal member
 * it follows through the Link field. Build lists in-use roster members in roster order, one per
 * row. Draw shows each row with a mode button and, for mirror members only, a link button with the
 * followed member's portrait. SwitchMode asks a yes/no question and keeps the member in
 * askedMember until the answer comes, then refreshes and rebuilds. StepLink moves a mirror
 * member's link with StepTacticsLink.
 */
#include "menus/member/scene_dialog_tactics.h"

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/member/chara_portrait.h"
#include "menus/base/menu_icon.h"
#include "tables/manager_gadget_data.h"

namespace {
constexpr int kChildPortrait = 652;
constexpr int kChildIcons = 654;
constexpr int kChildFrameA = 655;
constexpr int kChildMode = 656;
constexpr int kChildLink = 657;
constexpr int kChildLinkIcons = 658;
constexpr int kChildFrameB = 659;
constexpr int kImageLinked = 1208;
constexpr int kImageModeNormal = 1184;
constexpr int kImageModeMirror = 1185;
constexpr int kImageModeMirrorHovered = 1186;
constexpr int kImageMarkNormal = 1187;
constexpr int kImageMarkMirror = 1188;
constexpr int kImageLinkButton = 1181;
constexpr int kImageLinkMark = 1180;
constexpr int kIconEmpty = 734;
constexpr int kTextDescription = 295;
constexpr int kTextLinkGuide = 296;
constexpr int kTextTooFew = 297;
constexpr int kTextFollowed = 298;
constexpr int kTextToMirror = 300;
constexpr int kTextToNormal = 301;
constexpr int kDecideSound = 16;
constexpr int kYesSound = 46;
constexpr int kBoxW = 230;
constexpr int kBoxH = 70;

bool Mirroring(const PlayerChara& m) { return CharaInt(m, CharaField::Mirror) == 1; }
}  // namespace

// Looks for the next member to follow, stepping from f's current link in the given direction and
// wrapping around the roster. It skips f itself, members not in use, and mirror members. If a full
// lap finds none, or it arrives back at the start, the current link is returned unchanged.
// Example: link 5 with step -1 tries 4, 3, down to 0, then continues from the top of the roster.
int StepTacticsLink(const Player& player, int f, int step) {
    const int start = f >= 0 && f < kRosterSize ? LinkOf(player.roster[f]) : -1;
    int j = start < 0 ? (step > 0 ? -1 : 0) : start;   // from no link, the first step lands on 0 or 31
    for (int n = 0; n < kRosterSize; ++n) {
        // Adding kRosterSize before the second modulo keeps j in range when step is negative: -1
        // becomes kRosterSize - 1.
        j = ((j + step) % kRosterSize + kRosterSize) % kRosterSize;
        if (j == start) break;
        const PlayerChara& m = player.roster[j];
        if (j != f && MemberInUse(m) && !Mirroring(m)) return j;
    }
    return start;
}

void MenuDialogTactics::Reset() {
    BindGrid(1, kRows);
}

// Takes the button group to check, mode or link, and returns the roster index of that row's
// member, not the list item.
int MenuDialogTactics::HoveredMember(const UIButton* group) const {
    const int item = HoveredEntry(group, kRows, kRows, kItems);
    return item >= 0 && items[item].used ? items[item].index : -1;
}

void MenuDialogTactics::Build(int list, bool resetCursor) {
    listId = list;
    for (MenuRow& row : items) row.Clear();
    const Player& block = context.file->player;
    int n = 0;
    for (int r = 0; r < kRosterSize; ++r) {
        if (!MemberInUse(block.roster[r])) continue;
        items[n].used = 1;
        items[n].index = r;
        ++n;
    }
    // Writes the last index for the current menu depth and for depth 0.
    if (int* last = LastIndexCell(listId, context.record->menuDepth)) *last = n - 1;
    if (int* last0 = LastIndexCell(listId, 0)) *last0 = n - 1;
    UpdatePages(resetCursor, 0);
}

// Draws m's portrait into a kBoxW by kBoxH box at the given child's position on row row; nothing
// is drawn without a portrait handle.
void MenuDialogTactics::DrawMemberBox(int child, int row, const PlayerChara& m) {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *context.data;
    const KitImageHandle portrait = g->GetCharaPortrait(data, MemberPortraitIndex(data, m));
    g->x1 = g->PlaceChildX(child, 0, -1);
    g->y1 = g->PlaceChildY(child, row, -1);
    g->x2 = g->x1 + kBoxW;
    g->y2 = g->y1 + kBoxH;
    g->image = portrait;
    if (portrait > 0) g->DrawRect();
}

void MenuDialogTactics::Draw() {
    ManagerGraphic* g = context.graphic;
    const ManagerGadgetData& data = *context.data;
    SceneParam& param = *context.sceneParam;
    Player& block = context.file->player;
    param.controlGuide.SetPageChange(page, lastPage);
    param.upperLog.Set(player.GetSystemMessage(kTextDescription));
    const auto familyIcon = [&](const PlayerChara& m, int k) {
        const int cls = CharaInt(m, k == 0 ? CharaField::MainClass : CharaField::SubClass);
        return static_cast<int>(data.UnitCharaGinou[data.UnitClass[cls].ginou].icon);
    };
    for (int i = 0; i < kRows; ++i) {
        const int item = page * kRows + i;
        if (item >= kItems || !items[item].used) continue;
        PlayerChara& m = block.roster[items[item].index];
        if (!MemberInUse(m)) continue;
        DrawMemberBox(kChildPortrait, i, m);
        if (LinkOf(m) != -1) g->DrawDesignImage(kChildPortrait, 0, i, kImageLinked, true, -1, -1, -1);
        g->DrawDesignImage(kChildFrameA, 0, i, -1, true, -1, -1, -1);
        g->DrawDesignImage(kChildFrameB, 0, i, -1, true, -1, -1, -1);
        for (int k = 0; k < 2; ++k) DrawMenuIcon(g, kChildIcons, familyIcon(m, k), k, i, true, -1, -1, -1);
        const bool mirror = Mirroring(m);
        int picture = kImageModeNormal;
        // A mirror member's mode button has its own hovered picture; a normal member's button
        // keeps the same picture whether hovered or not.
        if (mirror) picture = modeButtons[i].focused ? kImageModeMirrorHovered : kImageModeMirror;
        // A member out of mirror mode follows no one.
        if (!mirror) CharaInt(m, CharaField::Link) = -1;
        modeButtons[i].Place(g, kChildMode, picture, 0, i, true, -1, -1);
        modeButtons[i].userValue = items[item].index;
        g->DrawDesignImage(kChildMode, 0, i, mirror ? kImageMarkMirror : kImageMarkNormal, true, -1, -1, -1);
        // Only mirror members get a placed link button; a normal member's link spot is drawn with
        // the flag off.
        if (mirror) {
            linkButtons[i].Place(g, kChildLink, kImageLinkButton, 0, i, true, -1, -1);
            if (linkButtons[i].focused) param.controlGuide.SetLine(0, player.GetSystemMessage(kTextLinkGuide));
            g->DrawDesignImage(kChildLink, 0, i, kImageLinkMark, true, -1, -1, -1);
        } else {
            g->DrawDesignImage(kChildLink, 0, i, kImageLinkButton, false, -1, -1, -1);
        }
        const int link = LinkOf(m);
        if (link == -1) {
            for (int k = 0; k < 2; ++k) DrawMenuIcon(g, kChildLinkIcons, kIconEmpty, k, i, true, -1, -1, -1);
        } else {
            const PlayerChara& target = block.roster[link];
            DrawMemberBox(kChildLink, i, target);
            for (int k = 0; k < 2; ++k)
                DrawMenuIcon(g, kChildLinkIcons, familyIcon(target, k), k, i, true, -1, -1, -1);
        }
    }
}

// askedMember starts at -1, meaning no question is pending. The mode and link buttons are
// registered as separate groups.
void SceneDialogTactics::Open() {
    SceneDialogBase::Open();
    askedMember = -1;
    ClearButtonGroups();
    AddButtonGroup(grid.modeButtons, MenuDialogTactics::kRows);
    AddButtonGroup(grid.linkButtons, MenuDialogTactics::kRows);
}

// Closes without a sound.
void SceneDialogTactics::CancelDialog() { Close(); }

void SceneDialogTactics::PageKey(int code) {
    if (!StepLink(code)) grid.TurnPage(code);
}

void SceneDialogTactics::SwitchMode() {
    Player& block = file->player;
    // While a question is pending, the call works on the asked member instead of the hovered one.
    const int f = askedMember >= 0 ? askedMember : grid.HoveredMember(grid.modeButtons);
    if (f < 0) return;
    PlayerChara& m = block.roster[f];
    SceneGadgetSelecterFlex& selecter = sceneGadget->selecterMenu;
    const bool mirror = Mirroring(m);
    if (askedMember < 0) {
        // Turning a member to mirror needs at least two normal in-use members, counting this one,
        // and nobody may already follow this member. With three in-use members of which only this
        // one is normal, normal is 1 and the too-few alert shows instead of the question.
        if (!mirror) {
            int normal = 0, followers = 0;
            for (const PlayerChara& other : block.roster) {
                if (!MemberInUse(other)) continue;
                if (!Mirroring(other)) ++normal;
                if (LinkOf(other) == f) ++followers;
            }
            if (normal < 2 || followers > 0) {
                sceneGadget->selecterAlert.AddText(player.GetSystemMessage(normal < 2 ? kTextTooFew : kTextFollowed),
                                                   61, -1);
                return;
            }
        }
        selecter.BeginYesNo(player, {.text = player.GetSystemMessage(mirror ? kTextToNormal : kTextToMirror),
                                     .yesSound = kYesSound, .noSound = kDecideSound, .townLook = false});
        askedMember = f;
    }
    // Ask answers 0 while the question is still open; any other answer ends it, and only 1 changes
    // the mode. The direction of the change comes from mirror as read in this call.
    const int answer = selecter.Ask(*record, 0);
    if (answer != 0) askedMember = -1;
    if (answer == 1 && !mirror) {
        CharaInt(m, CharaField::Mirror) = 1;
        // The new mirror member follows the lowest-numbered other in-use normal member, and all of
        // its skills are reset to their default state.
        for (int j = 0; j < kRosterSize; ++j) {
            const PlayerChara& other = block.roster[j];
            if (j != f && MemberInUse(other) && !Mirroring(other)) {
                CharaInt(m, CharaField::Link) = j;
                break;
            }
        }
        for (PlayerCharaSkill& s : m.skills) s = PlayerCharaSkill{};
    } else if (answer == 1) {
        CharaInt(m, CharaField::Mirror) = 0;
        CharaInt(m, CharaField::Link) = -1;
    }
    // Refresh and rebuild run on every call, including while the answer is still pending.
    player.Refresh();
    grid.Build(grid.listId, false);
}

// Alt1 and WheelDown step the link backwards, and every other code steps it forwards. Returns true
// whenever a link button is hovered, even for a normal member whose link is left alone, so the
// page turns only when no link button is hovered.
bool SceneDialogTactics::StepLink(int code) {
    const int f = grid.HoveredMember(grid.linkButtons);
    if (f < 0) return false;
    PlayerChara& m = file->player.roster[f];
    if (Mirroring(m)) {
        const int step = code == InputCode::Alt1 || code == InputCode::WheelDown ? -1 : 1;
        CharaInt(m, CharaField::Link) = StepTacticsLink(file->player, f, step);
        if (sound) sound->se.Play(kDecideSound, 1.0);
    }
    return true;
}
