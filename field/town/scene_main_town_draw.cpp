// What the town shows inside the field window: the place background, the
// hosts of the places, the member panel, the place and command buttons and
// the side panel. Placing a button here is what makes it clickable.
#include <algorithm>
#include <string>

#include "field/main/event_characters.h"
#include "field/party/player_fields.h"
#include "field/main/scene_main.h"
#include "menus/base/dialog_exchange.h"
#include "menus/base/menu_icon.h"
#include "menus/member/chara_portrait.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kMemberPanelList = 58;
constexpr int kAbilityRecords[6] = {11, 13, 15, 12, 16, 14};
constexpr int kAbilityLabels[6] = {799, 796, 797, 801, 800, 816};
constexpr int kPlacePictures[5][2] = {{824, 828}, {824, 828}, {825, 829}, {827, 831}, {826, 830}};

}  // namespace

// Maps a family level to a rank picture in bands: 0 or below, 1 to 3, 4 to 6, 7 to 9, 10 to 12,
// and above 12. For example, level 5 falls in the 4 to 6 band and gets 774.
int SceneMain::FamilyRankPicture(int level) {
    if (level <= 0) return 772;
    if (level <= 3) return 775;
    if (level <= 6) return 774;
    if (level <= 9) return 773;
    if (level <= 12) return 771;
    return 770;
}

// Gives the picture drawn over the rank picture. The first level of each band (1, 4, 7, 10, 13)
// gets one picture, and the last (3, 6, 9, 12, and 15 up) gets another. Any other level returns 0,
// which the caller skips, so level 14 draws no overlay.
int SceneMain::FamilyRankOverlay(int level) {
    if (level == 1 || level == 4 || level == 7 || level == 10 || level == 13) return 1119;
    if (level == 3 || level == 6 || level == 9 || level == 12 || level >= 15) return 777;
    return 0;
}

// Places 2 to 4 stay closed until event 83 + place has been seen, so place 2 needs event 85 and
// place 4 needs event 87. Every other place counts as open. When it is closed, both the hosts and
// the buttons skip drawing, and only the background, member panel and side menu remain.
bool SceneMain::PlaceGateOpen() const {
    const Player& p = file->player;
    const int place = p.counters[PlayerCounter::CurrentTownPlace];
    if (place >= 2 && place <= 4) return p.eventSeen[83 + place] != 0;
    return true;
}

// DrawTownPictures reads placeButtons[].userValue, which DrawPlacesAndCommands writes later in
// this same call, so the hosts follow the buttons set on the previous frame. The panels move
// graphic->offsetX, so it is reset to 0 at the end for whatever draws next.
void SceneMain::DrawTown() {
    const int place = file->player.counters[PlayerCounter::CurrentTownPlace];
    graphic->DrawBackground(data->TownPlace[place].background);
    DrawTownPictures();
    DrawMemberPanel();
    DrawPlacesAndCommands();
    if (MenuBaseProject* list = OpenSideMenu()) list->Draw();
    graphic->offsetX = 0;
}

void SceneMain::DrawEventCharacters() { ::DrawEventCharacters(*sceneGadget, file->systemSave); }

// Place 1 shows the leader's own event character, looked up through the leader's appearance in
// UnitChara. It returns 0 (nothing drawn) while the leader is not alive. Every other place shows
// its table host.
int SceneMain::TownPlaceChara(const ManagerGadgetData& data, const Player& p, int place, bool leaderAlive) {
    if (place != 1) return data.TownPlace[place].host;
    if (!leaderAlive) return 0;
    return data.UnitChara[CharaInt(p.roster[0], CharaField::Appearance)].eventChara;
}

void SceneMain::AskTownPicturesAhead(ManagerGraphic& graphic, const ManagerGadgetData& data, const Player& p) {
    // The main scene opens on place 1, the leader's. A saved block's life is
    // reckoned only once it is loaded: the leader is taken as standing.
    // The backdrop first: the town draws it a frame before the picture.
    graphic.AskBackground(data.TownPlace[kOpeningPlace].background);
    // Passing true takes the leader as alive, so the leader's picture is requested even if the
    // loaded save later shows the leader down.
    const int chara = TownPlaceChara(data, p, kOpeningPlace, true);
    if (chara > 0) graphic.AskCharaTatie(data.EventChara[chara].picture);
    // What the first frame would make of the rest, made on the frames between.
    for (const auto& [child, image] : kFramePictures) graphic.AskDesignImageReady(child, image);
    // The field window's and the side panel's masks.
    graphic.AskMaskReady(kWindowMask);
    graphic.AskMaskReady(MenuMainSide::kMaskImage);
    // Only the first page of roster slots is requested, and empty slots are skipped.
    for (int slot = 0; slot < MenuMainSide::kSlotsAPage; ++slot) {
        if (!MemberInUse(p.roster[slot])) continue;
        const int portrait = MemberPortraitIndex(data, p.roster[slot]);
        // The task holds graphic and data by reference, so both must still exist when the one-off
        // runs.
        graphic.AskOneOff([&graphic, &data, portrait] { graphic.GetCharaPortrait(data, portrait); });
    }
}

void SceneMain::DrawTownPictures() {
    SceneGadgetCharaGraph& graph = sceneGadget->charaGraph;
    DrawEventCharacters();
    if (!PlaceGateOpen()) return;
    const Player& p = file->player;
    const int current = p.counters[PlayerCounter::CurrentTownPlace];
    const bool running = p.gameFlags[TownFlag::EventRunning] != 0;
    // The four slots match the four place buttons one to one. A slot whose button carries place 0
    // never draws.
    for (int s = 0; s < 4; ++s) {
        const int place = placeButtons[s].userValue;
        int chara = 0, child = 395, dx = 0, dy = 0;
        // While the member panel is open, every slot shows the member under the side cursor at
        // child 345. The member's portrait offsets are applied there.
        if (record->listId == kMemberPanelList) {
            // Keeps the cursor inside the roster, so an out-of-range cursor cannot index past it.
            const int u = std::clamp(SideMemberCursor(), 0, kRosterSize - 1);
            chara = data->UnitChara[CharaInt(p.roster[u], CharaField::Appearance)].eventChara;
            child = 345;
            dx = CharaInt(p.roster[u], CharaField::PortraitX);
            dy = CharaInt(p.roster[u], CharaField::PortraitY);
        } else {
            const bool leaderAlive = StatusValue(p.roster[0], kStatusHp, StatusField::Current) > 0;
            chara = TownPlaceChara(*data, p, place, leaderAlive);
            // Only the leader's own place uses the leader's stored portrait offsets. Table hosts
            // draw at the child's position unshifted.
            if (place == 1 && leaderAlive) {
                dx = CharaInt(p.roster[0], CharaField::PortraitX);
                dy = CharaInt(p.roster[0], CharaField::PortraitY);
            }
        }
        TownPicture& picture = townPictures[s];
        // A hidden slot is parked at 1000, which the draw check below treats as off. Its alpha
        // drops 10 per frame. A shown slot eases toward its layout spot and gains 10 per frame, so
        // it reaches 255 from 0 in 26 frames.
        if (place != current || running || place == 0) {
            picture.x = picture.y = 1000;
            picture.alpha = std::max(0, picture.alpha - 10);
        } else {
            // The layout position: the child's place inside its screen.
            Approach(&picture.x, graphic->PlaceChildX(child, 0, -1) + dx, 3.0);
            Approach(&picture.y, graphic->PlaceChildY(child, 0, -1) + dy, 3.0);
            picture.alpha = std::min(255, picture.alpha + 10);
        }
        // graph.level carries this slot's alpha into DrawChara. It is put back to 255 after the
        // loop so later character draws are opaque.
        graph.level = picture.alpha;
        if (picture.x < 1000 && chara > 0)
            graph.DrawChara(chara, picture.x + 650, picture.y + 420, 1, graphic->animationCounter, false, false, 0, 1.0,
                            0, true, false);
    }
    graph.level = 255;
    ApplyBrightness(255, 255, 255);
}

void SceneMain::DrawMemberPanel() {
    const Player& p = file->player;
    // The cursor is clamped before u is taken, so the reference is always inside the roster.
    const int ui = std::clamp(SideMemberCursor(), 0, kRosterSize - 1);
    const PlayerChara& u = p.roster[ui];
    // The slide still eases every frame, toward -1000 when hidden or behind a deeper menu and
    // toward 0 when open, so the panel glides in and out rather than jumping.
    if (record->listId != kMemberPanelList || record->menuDepth >= 1) {
        Approach(&memberPanelSlide, -1000, 3.0);
        return;
    }
    Approach(&memberPanelSlide, 0, 3.0);
    // A slot not in use keeps sliding but draws nothing.
    if (CharaInt(u, CharaField::Status) != kMemberStatusInUse) return;
    // Every picture, button and number below is shifted by the slide until the reset after the
    // last action button.
    graphic->offsetX = memberPanelSlide;
    graphic->DrawDesignImage(346, 0, 0, -1, true, -1, -1, -1);
    toolButtons[5].Place(graphic, 380, toolButtons[5].focused ? 814 : 813, 0, 0, true, -1, -1);
    graphic->DrawDesignText({347, MemberName(u), 0, 0, -1, 1, -1, -1});
    // The headings are hover areas: only their picture answers the pointer.
    const auto heading = [&](int i, int child, int focusedPicture, int picture) {
        toolButtons[i].Place(graphic, child, toolButtons[i].focused ? focusedPicture : picture, 0, 0, true, -1, -1);
    };
    heading(0, 348, 789, 788);
    for (int c = 0; c < 2; ++c) {
        classButtons[c].Place(graphic, 355, classButtons[c].focused ? 791 : 790, 0, c, true, -1, -1);
        graphic->DrawDesignImage(355, 0, c, c == 0 ? 792 : 793, true, -1, -1, -1);
        const int cls = CharaInt(u, c == 0 ? CharaField::MainClass : CharaField::SubClass);
        const int family = data->UnitClass[cls].ginou;
        if (data->UnitCharaGinou.Contains(family))
            DrawMenuIcon(graphic, 361, data->UnitCharaGinou[family].icon, 0, c, true, -1, -1, -1);
        graphic->DrawDesignText({359, data->UnitClass[cls].GetText3(), 0, c, -1, 1, -1, -1});
    }
    // Each ability cell sits at column i % 3 and row i / 3. Its userValue is set to the status
    // record so a click knows which ability it is.
    for (int i = 0; i < 6; ++i) {
        UIButton& b = abilityButtons[i];
        b.userValue = kAbilityRecords[i];
        b.Place(graphic, 356, b.focused ? 794 : 815, i % 3, i / 3, true, -1, -1);
        graphic->DrawDesignImage(356, i % 3, i / 3, kAbilityLabels[i], true, -1, -1, -1);
        const int rec = kAbilityRecords[i];
        if (b.focused) {
            param->upperLog.Set(data->UnitCharaStatus[rec].GetName());
            if (rec != kStatusFreePoints) {
                param->controlGuide.SetLine(0, player.GetSystemMessage(333));
                param->controlGuide.SetLine(3, player.GetSystemMessage(334));
            }
        }
        // Free points show the invested value and the others show the final value. Either is
        // clamped to 0 to 9999. Four-digit values use child 729's layout and smaller ones use 358:
        // 1200 goes to 729, and 999 goes to 358.
        const int value = rec == kStatusFreePoints ? StatusValue(u, rec, StatusField::Invested)
                                                   : StatusValue(u, rec, StatusField::Final);
        const int shown = std::clamp(value, 0, 9999);
        const int child = shown >= 1000 ? 729 : 358;
        // These position calls set where DrawNumber writes, using the cell's column and row in the
        // chosen child.
        graphic->PlaceChildX(child, i % 3, -1);
        graphic->PlaceChildY(child, i / 3, -1);
        const DesignScreenChildRow& layout = data->DesignScreenChild[child];
        graphic->DrawNumber(layout.numberFont, shown, layout.digits, true, -1, -1, -1);
    }
    heading(4, 352, 782, -1);
    static constexpr int kFigureLabels[3] = {785, 787, 786};
    // The third figure is final HP. Negative values are drawn as 0.
    const int figures[3] = {CharaInt(u, CharaField::Power1), CharaInt(u, CharaField::Power2),
                            StatusValue(u, kStatusHp, StatusField::Final)};
    for (int f = 0; f < 3; ++f) {
        figureButtons[f].Place(graphic, 375, figureButtons[f].focused ? 784 : 783, f, 0, true, -1, -1);
        graphic->DrawDesignImage(375, f, 0, kFigureLabels[f], true, -1, -1, -1);
        if (figureButtons[f].focused) param->upperLog.Set(player.GetSystemMessage(335 + f));
        graphic->PlaceChildX(378, f, -1);
        graphic->PlaceChildY(378, 0, -1);
        const DesignScreenChildRow& layout = data->DesignScreenChild[378];
        graphic->DrawNumber(layout.numberFont, std::max(0, figures[f]), layout.digits, true, -1, -1, -1);
    }
    heading(2, 350, 811, -1);
    for (int j = 0; j < 4; ++j) {
        equipmentButtons[j].Place(graphic, 362, equipmentButtons[j].focused ? 758 : 757, 0, j, true, -1, -1);
        // The slot holds an inventory index. Outside the inventory, system message 338 stands in
        // for the name and no icon is drawn.
        const int c = CharaInt(u, kEquipSlots[j]);
        graphic->DrawDesignText({364, InInventory(c) ? player.item.GetItemName(c) : player.GetSystemMessage(338), 0, j,
                                 -1, 1, -1, -1});
        if (InInventory(c) && data->UnitItem.Contains(p.inventory[c].item))
            DrawMenuIcon(graphic, 363, data->UnitItem[p.inventory[c].item].icon, 0, j, true, -1, -1, -1);
    }
    heading(3, 351, 763, -1);
    static constexpr int kFamilyIcons[8] = {766, 767, 779, 769, 768, 780, 778, 812};
    for (int i = 0; i < 8; ++i) {
        UIButton& b = familyBadges[i];
        b.Place(graphic, 368, b.focused ? 765 : 764, i % 2, i / 2, true, -1, -1);
        graphic->DrawDesignImage(368, i % 2, i / 2, kFamilyIcons[i], true, -1, -1, -1);
        // Each badge reads every fourth entry starting at index 7: badge 0 reads families[7] and
        // badge 7 reads families[35].
        const int level = u.families[4 * (i + 1) + 3];
        graphic->DrawDesignImage(368, i % 2, i / 2, FamilyRankPicture(level), true, -1, -1, -1);
        if (const int overlay = FamilyRankOverlay(level)) graphic->DrawDesignImage(368, i % 2, i / 2, overlay, true, -1, -1, -1);
        // Badges map to UnitCharaGinou records 1 to 8, offset by one from the loop index.
        if (b.focused) param->upperLog.Set(data->UnitCharaGinou[i + 1].GetName());
    }
    heading(1, 349, 803, -1);
    for (int k = 0; k < 3; ++k) {
        skillActionButtons[k].Place(graphic, 371, skillActionButtons[k].focused ? 807 : 806, 0, k, true, -1, -1);
        // Skill id 0 marks an empty action slot. It shows message 338 and no icon.
        const int skill = CharaInt(u, CharaField::ActionSlot + k);
        graphic->DrawDesignText({373, skill != 0 ? data->UnitSkill[skill].GetText4() : player.GetSystemMessage(338), 0,
                                 k, -1, 1, -1, -1});
        if (skill != 0 && data->UnitSkill.Contains(skill))
            DrawMenuIcon(graphic, 372, data->UnitSkill[skill].icon, 0, k, true, -1, -1, -1);
    }
    // The unfocused picture is -1, so these two buttons show a picture only while the pointer is
    // on them.
    actionButtons[0].Place(graphic, 353, actionButtons[0].focused ? 756 : -1, 0, 0, true, -1, -1);
    if (actionButtons[0].focused) param->upperLog.Set(player.GetSystemMessage(339));
    actionButtons[1].Place(graphic, 374, actionButtons[1].focused ? 805 : -1, 0, 0, true, -1, -1);
    if (actionButtons[1].focused) param->upperLog.Set(player.GetSystemMessage(340));
    graphic->offsetX = 0;
    // This runs last, so in portrait adjust mode its text replaces any upper log set by a focused
    // button above.
    if (PortraitAdjustMode) {
        param->upperLog.Set(player.GetSystemMessage(341));
        param->controlGuide.SetLine(3, player.GetSystemMessage(334));
    }
}

void SceneMain::DrawPlacesAndCommands() {
    if (!PlaceGateOpen()) return;
    const Player& p = file->player;
    const int current = p.counters[PlayerCounter::CurrentTownPlace];
    // Any of these three makes every place and command button slide off. The buttons stay placed
    // while sliding.
    const bool away = record->listId == kMemberPanelList || p.gameFlags[TownFlag::EventRunning] != 0 ||
                      record->menuDepth > 0;
    // Places: at most four qualify, one per button.
    int i = 0;
    // Places are scanned from 1 upward and skipped if invalid or marked anyTime. The scan stops
    // once four buttons are filled, so place 0 is never listed.
    for (int place = 1; place < 80 && i < 4; ++place) {
        const TownPlaceRow& row = data->TownPlace[place];
        if (!row.valid || row.anyTime) continue;
        // The listing gates for places 2 to 4 check events 1645, 85 and 86. These are read
        // separately from the event numbers PlaceGateOpen checks.
        if ((place == 2 && !p.eventSeen[1645]) || (place == 3 && !p.eventSeen[85]) || (place == 4 && !p.eventSeen[86]))
            continue;
        // Buttons slide out to -300 at speed 5. Button i slides in only once button i - 1 is
        // within 50 of home, which makes the buttons enter one after another.
        if (away)
            Approach(&placeSlide[i], -300, 5.0);
        else if (i == 0 || placeSlide[i - 1] >= -50)
            Approach(&placeSlide[i], 0, 2.25);
        UIButton& b = placeButtons[i];
        b.userValue = place;
        graphic->offsetX = placeSlide[i];
        // Places above 4 fall back to row 0 of the picture table.
        const int* pictures = kPlacePictures[place <= 4 ? place : 0];
        // Even indexes use child 392 and odd ones use 394, and i / 2 picks the row, so the buttons
        // fill two columns. The flag passed is false for the place already shown.
        b.Place(graphic, i % 2 == 0 ? 392 : 394, b.focused ? pictures[1] : pictures[0], 0, i / 2, place != current, -1,
                -1);
        ++i;
    }
    // Commands: each slides in once the one placed before it at this place is close.
    int e = 0;
    int previous = -1;
    // A slide is updated for every offered command before the visibility test, so a command that
    // has become hidden still eases out to 300.
    for (int c = 0; c < 30; ++c) {
        if (!IsCommandOffered(c)) continue;
        const TownPlaceCommandRow& row = data->TownPlaceCommand[c];
        const bool here = row.place == current;
        if (away || !here)
            Approach(&commandSlide[c], 300, 3.0);
        else if (previous == -1 || commandSlide[previous] < 31)
            Approach(&commandSlide[c], 0, 2.25);
        // needEvent 0 means no requirement. A positive value below kEventCount needs that event
        // seen. Any other value hides the command.
        if (!here || (row.needEvent != 0 && !(row.needEvent > 0 && row.needEvent < kEventCount && p.eventSeen[row.needEvent])))
            continue;
        // previous is the last command actually placed here, so the next one waits until that
        // one's slide is under 31.
        previous = c;
        UIButton& b = commandButtons[c];
        b.userValue = c;
        graphic->offsetX = commandSlide[c];
        b.Place(graphic, 396, b.focused ? 833 : 832, 0, e, true, -1, -1);
        if (b.focused && !away) param->upperLog.Set(row.GetName());
        if (param->newFlags[c]) graphic->DrawDesignImage(496, 0, e, -1, true, -1, -1, -1);
        graphic->DrawDesignText({397, row.GetText2(), 0, e, -1, 1, -1, -1});
        // e counts placed commands only, so hidden ones leave no gap in the rows.
        ++e;
    }
    graphic->offsetX = 0;
}
