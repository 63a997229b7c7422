// The menu screens over the sample game, in each of the four languages: the
// member panel with its equipment list, the key guide over the side panel,
// the save and load screens and the expedition's tally. Every text drawn in a box stays
// inside it, and what the layout rows and pictures place is checked where a
// player saw it go wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

struct Language {
    int code;
    const char* tag;
};
void PrintTo(const Language& language, std::ostream* out) { *out << language.tag; }

const Language kLanguages[] = {{0, "ja"}, {1, "en"}, {2, "zh-Hant"}, {3, "zh-Hans"}};

void Shot(const std::string& name) {
    if (const char* folder = std::getenv("GALVORNE_SHOTS")) KitSaveBackScreenPng(std::string(folder) + "/" + name + ".png");
}

class MenuScreens : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override {
        game_.Start();
        ASSERT_NO_FATAL_FAILURE(WriteSampleGame([](Player& p) {
            p.counters[Player::kPlayFrames] = 216000 + 3600 * 12;
            p.counters[PlayerCounter::Funds] = 60;
        }));
        ASSERT_TRUE(g_managerFile.player.SaveSlot(4));
        System().options[SystemSave::kOptionLanguage] = GetParam().code;
        g_managerGraphic.language = GetParam().code;
        KitInjectMouseMove(640, 700);
        EnterTheTown(150);
    }

    // The frames' drawn texts, as the kit measured them.
    std::vector<KitTextExtent> Watch(int frames) {
        std::vector<KitTextExtent> drawn;
        KitSetTextWatch([&drawn](const KitTextExtent& e) {
            if (e.target == KitBackScreen) drawn.push_back(e);
        });
        StepFrames(frames);
        KitSetTextWatch(nullptr);
        return drawn;
    }

    std::string Name(const char* what) const { return std::string("menu_") + what + "_" + GetParam().tag; }

    HeadlessGame game_;
};

void ExpectInBoxes(const std::vector<KitTextExtent>& drawn) {
    for (const KitTextExtent& e : drawn) {
        if (e.boxWidth == 0) continue;
        EXPECT_TRUE(e.x >= e.boxX && e.x + e.width <= e.boxX + e.boxWidth && e.y >= e.boxY &&
                    e.y + e.height <= e.boxY + e.boxHeight)
            << "text at " << e.x << "," << e.y << " size " << e.width << "x" << e.height << " box " << e.boxX << ","
            << e.boxY << " " << e.boxWidth << "x" << e.boxHeight;
    }
}

TEST_P(MenuScreens, MemberPanelAndEquipmentList) {
    // The member on the side panel opens the member panel.
    Click(1100, 59);
    KitInjectMouseMove(640, 700);
    StepFrames(40);
    ASSERT_EQ(Record(SceneId::Main).listId, 58);
    ExpectInBoxes(Watch(2));
    Shot(Name("member"));
    // The digits of the abilities and the figures end inside their boxes:
    // no white ink in the last columns before a box's right edge.
    const std::vector<std::uint32_t> panel = RunFrames(1);
    struct Boxes {
        int layout, columns, rows;
    };
    for (const Boxes& b : {Boxes{356, 3, 2}, Boxes{375, 3, 1}}) {
        const DesignScreenChildRow& row = g_managerGadgetData.DesignScreenChild[b.layout];
        const ImageRow& box = g_managerGadgetData.Image[row.image];
        ASSERT_GT(box.width, 8);
        for (int c = 0; c < b.columns; ++c)
            for (int r = 0; r < b.rows; ++r) {
                const int right = row.x + c * row.stepX + box.width, top = row.y + r * row.stepY;
                int ink = 0;
                for (int y = top + 5; y < top + box.height - 3; ++y)
                    for (int x = right - 4; x < right; ++x) {
                        const std::uint32_t p = At(panel, x, y);
                        ink += (p >> 16 & 0xFF) > 235 && (p >> 8 & 0xFF) > 235 && (p & 0xFF) > 235;
                    }
                EXPECT_EQ(ink, 0) << "digits at the right edge of the box of layout " << b.layout << " at " << c << "," << r;
            }
    }
    // The class, equipment and skill-action names stay off their buttons'
    // bottom edges: no white ink on a button's last two rows or the row
    // under it, right of where the name starts.
    struct Names {
        int button, text, rows;
    };
    for (const Names& n : {Names{355, 359, 2}, Names{362, 364, 4}, Names{371, 373, 3}}) {
        const DesignScreenChildRow& row = g_managerGadgetData.DesignScreenChild[n.button];
        const ImageRow& button = g_managerGadgetData.Image[row.image];
        const int left = g_managerGadgetData.DesignScreenChild[n.text].x;
        for (int r = 0; r < n.rows; ++r) {
            const int bottom = row.y + r * row.stepY + button.height;
            int ink = 0, firstX = -1, firstY = -1;
            for (int y = bottom - 2; y <= bottom; ++y)
                for (int x = left; x < row.x + button.width; ++x) {
                    const std::uint32_t p = At(panel, x, y);
                    const bool white = (p >> 16 & 0xFF) > 235 && (p >> 8 & 0xFF) > 235 && (p & 0xFF) > 235;
                    if (white && firstX < 0) firstX = x, firstY = y;
                    ink += white;
                }
            EXPECT_EQ(ink, 0) << "a name on the bottom edge of the button of layout " << n.button << " row " << r
                              << ", first at " << firstX << "," << firstY;
        }
    }
    // Resting on an ability shows two guide lines.
    KitInjectMouseMove(372, 190);
    StepFrames(40);
    Shot(Name("guide"));
    // The weapon slot opens the equipment list.
    Click(170, 278);
    KitInjectMouseMove(640, 700);
    StepFrames(40);
    ExpectInBoxes(Watch(2));
    Shot(Name("equip"));
}

// One game visits the three screens in turn: each closes before the next opens.
TEST_P(MenuScreens, SaveLoadAndTallyScreens) {
    Record(SceneId::FileSave).openRequest = 1;
    ASSERT_TRUE(RunUntil([] { return g_sceneSet.dialogFileSave.saveMenu.ready != 0; }, 300));
    StepFrames(20);
    ExpectInBoxes(Watch(2));
    Shot(Name("save"));
    Record(SceneId::FileSave).closeRequest = 1;
    ASSERT_TRUE(RunUntil([] { return !Record(SceneId::FileSave).isOpen && !Record(SceneId::FileSave).isVisible; }, 300));

    Record(SceneId::FileLoad).openRequest = 1;
    ASSERT_TRUE(RunUntil([] { return g_sceneSet.dialogFileLoad.saveMenu.ready != 0; }, 300));
    StepFrames(20);
    ExpectInBoxes(Watch(2));
    Shot(Name("load"));
    Record(SceneId::FileLoad).closeRequest = 1;
    ASSERT_TRUE(RunUntil([] { return !Record(SceneId::FileLoad).isOpen && !Record(SceneId::FileLoad).isVisible; }, 300));

    Record(SceneId::DungeonResult).openRequest = 1;
    StepFrames(400);
    ExpectInBoxes(Watch(2));
    Shot(Name("tally"));
}

INSTANTIATE_TEST_SUITE_P(FourLanguages, MenuScreens, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<Language>& param) {
                             std::string tag = param.param.tag;
                             for (char& c : tag)
                                 if (c == '-') c = '_';
                             return tag;
                         });

}  // namespace
