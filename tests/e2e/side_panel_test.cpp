// The town's side panel over the sample data: a member's status lines are
// drawn inside that member's slot, wherever the slot row's step puts it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "menus/dialogs/scene_dialog_input_name.h"
#include "menus/town/menu_main_side.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

constexpr int kPoison = 63;

// Names as long as the name entry takes, of the widest characters: wide
// ones, and the widest Latin letters.
const std::u16string kFullNames[] = {u"\u5C71\u7530\u592A\u90CE\u82B1\u5B50\u6708", u"WWWWWWW", u"MMMMMMM"};

// Where a slot's texts must end: the left edge of the position button a
// focused slot shows, or of the face, whichever comes first.
int SlotTextsEnd() {
    const int face = g_managerGraphic.PlaceChildX(321, 0, -1) + MenuMainSide::kFaceRight - MenuMainSide::kFaceSide;
    return std::min(g_managerGraphic.PlaceChildX(711, 0, -1), face);
}

// Bright pixels of the status column (x 1000..1130) between two heights; the
// "Locked" of the third slot is grey and does not count.
int BrightRows(const std::vector<std::uint32_t>& s, int y1, int y2) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = 1000; x < 1130; ++x) {
            const std::uint32_t c = At(s, x, y);
            if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 500) ++n;
        }
    return n;
}

TEST(SidePanel, StatusLinesFollowTheirSlotByTheSlotRowsStep) {
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    Player& p = g_managerFile.player;
    // A second member, poisoned, in the second slot.
    p.roster[1] = p.roster[0];
    StatusValue(p.roster[1], kStatusHp, StatusField::Current) = 9999;
    ASSERT_TRUE(g_managerGadgetData.UnitStatusChange.Contains(kPoison));
    // Slots a hundred pixels apart: the second slot's status line stands at
    // the status row's height plus 100.
    DesignScreenChildRow& slot = *g_managerGadgetData.DesignScreenChild.Edit(321);
    slot.stepY = 100;
    const int lineY = g_managerGadgetData.DesignScreenChild[726].y + 100;
    KitInjectMouseMove(640, 700);
    EnterTheTown(150);
    // Poisoned on the way (the town heals every status while no dungeon is under way).
    p.counters[PlayerCounter::CurrentDungeon] = 1;
    const std::int32_t turns = 3;
    std::memcpy(p.roster[1].counters + 4 * kPoison, &turns, sizeof turns);
    const std::vector<std::uint32_t> town = RunFrames(10);
    EXPECT_GT(BrightRows(town, lineY, lineY + 16), 10) << "the poison line in the second slot";
}

// A member's status tags stand between its level and its HP bar, clear of
// both and of the name, in every language's font: the sample data's rows
// for the level (322), the bar (323), the name (324) and the tags (726).
TEST(SampleDataLayout, TheRostersStatusTagsClearTheLevelTheNameAndTheBar) {
    constexpr int kBarWidth = 230, kBarHeight = 6;
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    Player& p = g_managerFile.player;
    PlayerChara& m = p.roster[0];
    StatusValue(m, kStatusHp, StatusField::Current) = 9999;
    KitInjectMouseMove(640, 700);
    EnterTheTown(150);
    // Every status the sample data knows at once, as the grid shows them
    // (the town heals them while no dungeon is under way).
    p.counters[PlayerCounter::CurrentDungeon] = 1;
    std::vector<int> tags;
    for (int s = 0; s < 100; ++s) {
        if (!g_managerGadgetData.UnitStatusChange[s].valid) continue;
        const std::int32_t turns = 3;
        std::memcpy(m.counters + 4 * s, &turns, sizeof turns);
        if (tags.size() < 6) tags.push_back(s);
    }
    ASSERT_FALSE(tags.empty());
    (void)RunFrames(60);   // the shown HP comes up to the member's
    struct Rect {
        int x1, y1, x2, y2;
    };
    const auto meet = [](const Rect& a, const Rect& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; };
    const int barX = g_managerGraphic.PlaceChildX(323, 0, -1), barY = g_managerGraphic.PlaceChildY(323, 0, -1);
    const Rect bar{barX, barY, barX + kBarWidth, barY + kBarHeight};
    const int slotY = g_managerGraphic.PlaceChildY(321, 0, -1), slotStep = g_managerGadgetData.DesignScreenChild[321].stepY;
    const std::u16string name = MemberName(m);
    for (const auto& [language, tag] : kFourLanguages) {
        SCOPED_TRACE(tag);
        SetGameLanguage(language);
        std::vector<KitTextExtent> drawn;
        KitSetTextWatch([&drawn](const KitTextExtent& e) {
            if (e.target == KitBackScreen) drawn.push_back(e);
        });
        (void)RunFrames(2);
        KitSetTextWatch(nullptr);
        // The first slot's texts.
        const auto extent = [&](const std::function<bool(const std::u16string&)>& which) {
            for (const KitTextExtent& e : drawn)
                if (e.y >= slotY && e.y < slotY + slotStep && which(e.text)) return Rect{e.x, e.y, e.x + e.width, e.y + e.height};
            return Rect{0, 0, 0, 0};
        };
        const Rect level = extent([](const std::u16string& t) { return t.rfind(u"Lv", 0) == 0; });
        const Rect shownName = extent([&name](const std::u16string& t) { return t == name; });
        ASSERT_GT(level.x2, level.x1) << "the level";
        ASSERT_GT(shownName.x2, shownName.x1) << "the name";
        for (int s : tags) {
            const std::u16string text = g_managerGadgetData.UnitStatusChange[s].GetText5();
            const Rect r = extent([&text](const std::u16string& t) { return t == text; });
            ASSERT_GT(r.x2, r.x1) << "a status tag";
            EXPECT_FALSE(meet(r, bar)) << "a tag at " << r.x1 << "," << r.y1 << " to " << r.x2 << "," << r.y2
                                       << " meets the bar at " << bar.x1 << "," << bar.y1;
            EXPECT_FALSE(meet(r, level)) << "a tag ending at " << r.y2 << " meets the level, from " << level.y1 << " to " << level.y2;
            EXPECT_FALSE(meet(r, shownName)) << "a tag meets the name";
            EXPECT_TRUE(r.y1 >= slotY && r.y2 <= slotY + slotStep) << "a tag out of its slot";
        }
    }
}

// Each shown slot's HP bar stands inside its slot, clear of every face: its
// own member's and the next slot's. The sample data's rows for the slots
// (321) and the bar (323).
TEST(SampleDataLayout, TheRostersHpBarsClearTheFaces) {
    HeadlessGame game;
    game.Start();
    ManagerGraphic& g = g_managerGraphic;
    const DesignScreenChildRow& slot = g_managerGadgetData.DesignScreenChild[321];
    const ImageRow& slotPicture = g_managerGadgetData.Image[slot.image];
    const int left = g.PlaceChildX(321, 0, -1), right = left + slotPicture.width;
    for (int i = 0; i < 8; ++i) {
        const int top = g.PlaceChildY(321, i, -1), bottom = top + slotPicture.height;
        SCOPED_TRACE("slot " + std::to_string(i));
        const int barX = g.PlaceChildX(323, 0, -1), barY = g.PlaceChildY(323, i, -1);
        EXPECT_TRUE(barX >= left && barX + MenuMainSide::kGaugeWidth <= right) << "the bar from x " << barX;
        EXPECT_TRUE(barY >= top && barY + MenuMainSide::kGaugeHeight <= bottom) << "the bar at y " << barY;
        for (int j = 0; j < 8; ++j) {
            const int faceX = left + MenuMainSide::kFaceRight - MenuMainSide::kFaceSide;
            const int faceY = g.PlaceChildY(321, j, -1) + MenuMainSide::kFaceTop;
            const bool meet = barX < faceX + MenuMainSide::kFaceSide && faceX < barX + MenuMainSide::kGaugeWidth &&
                              barY < faceY + MenuMainSide::kFaceSide && faceY < barY + MenuMainSide::kGaugeHeight;
            EXPECT_FALSE(meet) << "the bar from y " << barY << " meets the face of slot " << j << " from y " << faceY;
        }
    }
}

// A member's name (DesignScreenChild 324) as long as the name entry takes,
// at the smallest of the slot's fonts, fits between its start and the
// position button (711) or the face, with the slot's gap before them, in
// every language's font.
TEST(SampleDataLayout, AFullNameFitsLeftOfThePositionButtonAndTheFace) {
    HeadlessGame game;
    game.Start();
    const int room = SlotTextsEnd() - MenuMainSide::kTextGap - g_managerGraphic.PlaceChildX(324, 0, -1);
    for (const auto& [language, tag] : kFourLanguages) {
        SetGameLanguage(language);
        for (const std::u16string& name : kFullNames) {
            ASSERT_EQ(name.size(), static_cast<std::size_t>(SceneDialogInputName::kEntryMaxChars));
            int width = 0;
            for (int font : MenuMainSide::kSlotFonts) {
                const int w = g_managerGraphic.DrawText(font, name, false, 0);
                ASSERT_GT(w, 0) << tag << " font " << font;
                width = width == 0 ? w : std::min(width, w);
            }
            EXPECT_LE(width, room) << tag << ": a full name " << width << " wide in " << room;
        }
    }
}

// A full name drawn as the player sees it, the slot hovered and then its
// position button: inside the slot's text box, ending left of the button
// and the face, in every language.
TEST(SidePanel, AFullNameEndsLeftOfThePositionButtonAndTheFace) {
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    Player& p = g_managerFile.player;
    StatusValue(p.roster[0], kStatusHp, StatusField::Current) = 9999;
    KitInjectMouseMove(640, 700);
    EnterTheTown(150);
    (void)RunFrames(60);   // the shown HP comes up: the name shows
    MenuMainSide& side = g_sceneSet.main.side;
    const int end = SlotTextsEnd();
    const int buttonX = g_managerGraphic.PlaceChildX(711, 0, -1), buttonY = g_managerGraphic.PlaceChildY(711, 0, -1);
    const int slotY = g_managerGraphic.PlaceChildY(321, 0, -1);
    const int slotStep = g_managerGadgetData.DesignScreenChild[321].stepY;
    const char* folder = std::getenv("GALVORNE_SHOTS");
    for (const std::u16string& name : kFullNames) {
        SceneDialogInputName::NameMember(p, 0, name);
        for (const auto& [language, tag] : kFourLanguages) {
            SetGameLanguage(language);
            // The pointer on the slot's status row, then on the button's middle.
            for (const auto& [x, y, onButton] : {std::tuple{1100, 60, false}, {buttonX + 14, buttonY + 14, true}}) {
                SCOPED_TRACE(std::string(tag) + (onButton ? ", the button hovered" : ", the slot hovered"));
                KitInjectMouseMove(x, y);
                StepFrames(folder ? 25 : 3);   // a shot waits out the hover's ripple
                std::vector<KitTextExtent> drawn;
                KitSetTextWatch([&drawn](const KitTextExtent& e) {
                    if (e.target == KitBackScreen) drawn.push_back(e);
                });
                StepFrames(1);
                KitSetTextWatch(nullptr);
                if (folder)
                    KitSaveBackScreenPng(std::string(folder) + "/side_full_name_" + std::to_string(&name - kFullNames) +
                                         "_" + tag + (onButton ? "_button" : "_slot") + ".png");
                ASSERT_TRUE(side.slotButtons[0].focused);
                ASSERT_EQ(side.positionButtons[0].focused != 0, onButton);
                const auto shown = std::find_if(drawn.begin(), drawn.end(), [&](const KitTextExtent& e) {
                    return e.text == name && e.y >= slotY && e.y < slotY + slotStep;
                });
                ASSERT_NE(shown, drawn.end()) << "the name is drawn";
                EXPECT_LE(shown->x + shown->width, end) << "the name from x " << shown->x << ", " << shown->width << " wide";
                EXPECT_TRUE(shown->boxWidth > 0 && shown->x >= shown->boxX &&
                            shown->x + shown->width <= shown->boxX + shown->boxWidth &&
                            shown->y >= shown->boxY && shown->y + shown->height <= shown->boxY + shown->boxHeight)
                    << "the name at " << shown->x << "," << shown->y << " size " << shown->width << "x" << shown->height
                    << " in its box at " << shown->boxX << "," << shown->boxY << " size " << shown->boxWidth << "x"
                    << shown->boxHeight;
            }
        }
    }
}

TEST(SidePanel, AnOpenSlotIsDrawnInItsSlotFrame) {
    HeadlessGame game;
    game.Start();
    WriteSampleGame();
    Player& p = g_managerFile.player;
    KitInjectMouseMove(640, 700);
    EnterTheTown(60);
    CharaInt(p.roster[1], CharaField::Status) = 1;
    // The slot's frame in a picture that shows: the open slot stands on it.
    DesignScreenChildRow& slot = *g_managerGadgetData.DesignScreenChild.Edit(321);
    const std::vector<std::uint32_t> bare = RunFrames(2);
    const int kept = slot.image;
    slot.image = 1203;
    const std::vector<std::uint32_t> framed = RunFrames(2);
    slot.image = kept;
    const int x = slot.x, y = slot.y + slot.stepY;
    EXPECT_TRUE(BoxChanged(bare, framed, x, y, x + 40, y + 40));
}

}  // namespace
