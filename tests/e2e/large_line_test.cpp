// A large talk line is set in a font of its own, made for its row and
// language. The kit keeps few font handles, so the game hands the old
// large font back before it makes the next: a player who switches the
// language back and forth still gets large lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/globals.h"
#include "kit/kit.h"
#include "kit/kit_internal.h"
#include "tests/e2e/replay_runner.h"
#include "tests/e2e/whole_game.h"
#include "tests/road/road_stages.h"

namespace {

using namespace road;

// Queues a talk line to be shown next, large or not.
void ShowNext(const std::u16string& text, bool large) {
    ManagerEventDetail line;
    line.command = large ? u"MSG_LARGE" : u"MSG";
    line.lines[0] = text;
    line.lines[1] = line.lines[2] = u"-";
    line.holdInput = 1;
    auto& list = g_managerEvent.EventMessageList;
    list.insert(list.begin(), line);
}

TEST(LargeLines, EveryLanguageSwitchKeepsTheLargeFont) {
    ReplayFolder game;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(game.path());
    const int result = WholeGame::Play(7, [] {
        StepFrames(140);
        ASSERT_EQ(Record(SceneIdTitle).isOpen, 1);
        Record(SceneId::Start).openRequest = 1;
        ASSERT_TRUE(RunUntil([] { return Record(SceneIdMenuSelecter).isOpen || Record(SceneId::Message).isOpen; }, 200));
        if (Record(SceneIdMenuSelecter).isOpen) {
            ASSERT_TRUE(Choose(2));
        }
        ASSERT_TRUE(RunUntil([] { return Record(SceneId::Message).isOpen != 0; }, 200)) << "no talk";
        // The sample data's ten font rows take all forty handles; a data set
        // with one row fewer leaves four, as here.
        FontRow* spare = g_managerGadgetData.Font.Edit(9);
        for (TableInt* font : {&spare->fontEnglish, &spare->fontJapanese, &spare->fontSimplifiedChinese,
                               &spare->fontTraditionalChinese}) {
            KitReleaseHandle(*font, 0);
            *font = 0;
        }
        // The heights the typed-out lines are drawn at, once two letters show.
        int soft = 0, loud = 0;
        KitSetTextWatch([&soft, &loud](const KitTextExtent& e) {
            if (e.text.size() < 2) return;
            if (std::u16string(u"Soft").rfind(e.text, 0) == 0) soft = e.height;
            if (std::u16string(u"Loud").rfind(e.text, 0) == 0) loud = e.height;
        });
        const int fonts = kit::LiveHandleCount(kit::HandleKind::Font);
        for (int round = 0; round < 3; ++round)
            for (int language : {1, 0, 2, 3}) {
                System().options[SystemSave::kOptionLanguage] = language;
                g_managerGraphic.language = language;
                soft = loud = 0;
                ShowNext(u"Soft", false);
                Tap(KitKey::Return, 40);
                ShowNext(u"Loud", true);
                Tap(KitKey::Return, 40);
                SCOPED_TRACE("round " + std::to_string(round) + ", language " + std::to_string(language));
                EXPECT_GT(soft, 0);
                EXPECT_GT(loud, soft) << "the large line in the row's own font";
                EXPECT_LE(kit::LiveHandleCount(kit::HandleKind::Font), fonts + 1);
            }
        KitSetTextWatch(nullptr);
    });
    std::filesystem::current_path(previous);
    EXPECT_EQ(result, 0);
}

}  // namespace
