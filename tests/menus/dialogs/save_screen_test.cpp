// The save and load screens: slot files that fail their checks show as
// empty and cannot be loaded, a save writes its slot and slot 0 and both
// cells show it, loading makes the slot's game the live one, a write that
// fails is told to the player, and stored values out of range are tamed.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "field/party/player_fields.h"
#include "field/main/scene_main.h"
#include "framework/scene_gadget_set.h"
#include "kit/kit_gfx.h"
#include "menus/town/menu_main_side.h"
#include "menus/dialogs/menu_save_file.h"
#include "menus/dialogs/scene_dialog_file.h"
#include "tests/common/hostile_slots.h"
#include "tests/common/no_free_handles.h"
#include "tests/menus/title_world.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSave = SceneId::FileSave;
constexpr int kLoad = SceneId::FileLoad;
constexpr int kFunds = 106;        // Player 188,248
constexpr int kSaveCursor = 82;    // SystemSave 52,212
constexpr int kSavePage = 7;       // SystemSave 55,891

class SaveScreenTest : public TitleWorldTest {
protected:
    MenuSaveFile& LoadMenu() { return w->scenes.dialogFileLoad.saveMenu; }
    MenuSaveFile& SaveMenu() { return w->scenes.dialogFileSave.saveMenu; }
    // A game worth keeping: play time, funds and a few marks.
    void MakeGame(Player& p, int funds) {
        p.InitPlayer();
        p.counters[Player::kPlayFrames] = 3 * 216000 + 4 * 3600 + 5 * 60;
        p.counters[kFunds] = funds;
        p.counters[PlayerCounter::CurrentTownPlace] = 1;  // where the town opens
        p.eventSeen[1666] = 1;
        p.roster[0].name[0] = u'A';
    }
    void WriteSlot(int slot, const Player& p) { ASSERT_TRUE(p.SaveSlot(slot)); }
    // The damaged caption, "Broken slot" in every language (the message
    // table's, in the language chosen), and a good game in slot 3.
    void WriteBrokenCaptionAndSlot3() {
        SystemMessageRow& text = *w->data.SystemMessage.Edit(483);
        text.valid = 1;
        text.language = &w->file.systemSave.language();
        text.text = {u"Broken slot", u"Broken slot", u"Broken slot", u"Broken slot"};
        auto game = std::make_unique<Player>();
        MakeGame(*game, 500);
        WriteSlot(3, *game);
    }
    static std::string SlotPath(int slot) { return "save/save" + std::to_string(slot) + ".dat"; }
};

// Each case damages slot 3 its own way; slot 4 stays sound beside it.
TEST_F(SaveScreenTest, SlotsThatFailTheirChecksShowAsEmptyAndCannotBeLoaded) {
    struct Case {
        const char* what;
        void (*damage)(const std::string& path, Player& block);
        bool previewEmpty = false;  // the state a failed read leaves the preview in
    };
    const Case cases[] = {
        {"missing", [](const std::string& path, Player&) { fs::remove(path); }},
        {"truncated", [](const std::string& path, Player&) { fs::resize_file(path, fs::file_size(path) - 1); }},
        {"oversized", [](const std::string& path, Player&) { std::ofstream(path, std::ios::app) << 'x'; }},
        {"a flipped byte",
         [](const std::string& path, Player&) {
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekg(82 + 188000);
             const char c = static_cast<char>(f.get() ^ 0x10);
             f.seekp(82 + 188000);
             f.put(c);
         }},
        {"the empty flag set", [](const std::string&, Player&) {}, true},
        {"marked unusable",
         [](const std::string&, Player& block) {
             block.gameFlags[MenuSaveFile::kFlagUnusable] = 1;
             ASSERT_TRUE(block.SaveSlot(3));
         }},
    };
    auto game = std::make_unique<Player>();
    MakeGame(*game, 500);
    WriteSlot(4, *game);
    for (const Case& c : cases) {
        auto block = std::make_unique<Player>();
        MakeGame(*block, 900);
        WriteSlot(3, *block);
        c.damage(SlotPath(3), *block);
        OpenScene(kLoad);
        ASSERT_EQ(LoadMenu().ready, 1) << c.what;
        if (c.previewEmpty) LoadMenu().slots[3].preview.isEmpty = 1;
        EXPECT_FALSE(LoadMenu().Loadable(3)) << c.what;
        EXPECT_FALSE(LoadMenu().ShowsGame(3)) << c.what;
        EXPECT_TRUE(LoadMenu().Loadable(4)) << c.what;
        // Decide on the damaged slot asks nothing.
        Rec(kLoad).cursor[0][0] = 3;
        Tap(KitKey::Return);
        EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 0) << c.what;
        EXPECT_EQ(LoadMenu().loadConfirmed, 0) << c.what;
        Tap(KitKey::X);
        Frames(20);
        ASSERT_EQ(Rec(kLoad).isVisible, 0) << c.what;
    }
}

// A cut file is told apart from a missing one in the cell's caption.
TEST_F(SaveScreenTest, ADamagedSlotIsCaptionedApartFromAnEmptyOne) {
    WriteBrokenCaptionAndSlot3();
    fs::resize_file(SlotPath(3), fs::file_size(SlotPath(3)) - 1);
    OpenScene(kLoad);
    ASSERT_EQ(LoadMenu().ready, 1);
    LoadMenu().MakeCaption(3);
    LoadMenu().MakeCaption(5);
    const std::u16string damaged = LoadMenu().slots[3].details[1];
    const std::u16string empty = LoadMenu().slots[5].details[1];
    EXPECT_EQ(damaged, u"Broken slot");
    EXPECT_NE(damaged, empty);
    EXPECT_FALSE(LoadMenu().Loadable(3));
}

// A good slot the screen cannot open for want of file handles is not
// damaged: it shows as a slot not read, its file stays where it is, and it
// is read again once handles are free.
TEST_F(SaveScreenTest, ASlotNotOpenedForWantOfHandlesIsReadAgainNotDamaged) {
    WriteBrokenCaptionAndSlot3();
    const auto size = fs::file_size(SlotPath(3));
    OpenScene(kLoad);
    ASSERT_EQ(LoadMenu().ready, 1);
    {
        NoFreeHandles none;
        LoadMenu().ReadPreview(3);
    }
    LoadMenu().MakeCaption(3);
    LoadMenu().MakeCaption(5);
    EXPECT_EQ(LoadMenu().slots[3].damaged, 0);
    EXPECT_NE(LoadMenu().slots[3].details[1], u"Broken slot");
    EXPECT_EQ(LoadMenu().slots[3].details[1], LoadMenu().slots[5].details[1]) << "shown as a slot not read";
    EXPECT_FALSE(LoadMenu().Loadable(3));
    EXPECT_EQ(fs::file_size(SlotPath(3)), size);
    Frames(1);
    EXPECT_TRUE(LoadMenu().ShowsGame(3)) << "read again once handles are free";
}

// Hostile slots loaded through the load screen into the town: every ranged
// field is in its range after the load, and the town's frames run on them
// (the sanitized build stops on any overflow or overrun on the way).
TEST_F(SaveScreenTest, HostileSlotsLoadIntoTheTownInRange) {
    for (const HostileSlot& c : kHostileSlots) {
        auto block = std::make_unique<Player>();
        MakeGame(*block, 900);
        c.spoil(*block);
        block->gameFlags[MenuSaveFile::kFlagUnusable] = 0;
        WriteSlot(3, *block);
        OpenScene(kLoad);
        ASSERT_EQ(LoadMenu().ready, 1) << c.what;
        ASSERT_TRUE(LoadMenu().Loadable(3)) << c.what;
        Rec(kLoad).cursor[0][0] = 3;
        Tap(KitKey::Return);
        AnswerYes();
        Frames(60);
        ASSERT_EQ(Rec(SceneId::Main).isOpen, 1) << c.what;
        const Player& p = w->file.player;
        for (const PlayerChara& m : p.roster) {
            EXPECT_GE(CharaInt(m, CharaField::PortraitY), -120) << c.what;
            EXPECT_LE(CharaInt(m, CharaField::PortraitY), 720) << c.what;
            EXPECT_GE(CharaInt(m, CharaField::Link), -1) << c.what;
            EXPECT_LT(CharaInt(m, CharaField::Link), kRosterSize) << c.what;
            EXPECT_EQ(m.name[15], 0) << c.what;
        }
        EXPECT_GE(p.counters[kFunds], 0) << c.what;
        EXPECT_GE(p.counters[PlayerCounter::Debt], 0) << c.what;
        EXPECT_EQ(p.counters[PlayerCounter::CurrentTownPlace], 1) << c.what;
        // Back to the title for the next slot.
        Rec(SceneId::Main).closeRequest = 1;
        Frames(30);
    }
}

// The town a load opens on shows its backdrop on its first frame and its
// leader's standing picture on the next: both are made while the load is
// asked, so the town's first frames only draw them.
TEST_F(SaveScreenTest, TheTownsFirstPicturesAreMadeWhileTheLoadIsAsked) {
    const std::int32_t* language = &w->file.systemSave.language();
    w->data.TownPlace.Clear(language);
    w->data.UnitChara.Clear(language);
    w->data.EventChara.Clear(language);
    w->data.ImageBackground.Clear(language);
    w->data.ImageCharaTatie.Clear(language);
    w->data.TownPlace.Edit(1)->background = 4;
    w->data.EventChara.Edit(7)->picture = 2;
    ImageCharaTatieRow& row = *w->data.ImageCharaTatie.Edit(2);
    row.partWidth = 10;
    row.partHeight = 8;
    const auto solid = [](const char* path, int width, int height) {
        fs::create_directories(fs::path(path).parent_path());
        std::vector<std::uint32_t> px(static_cast<std::size_t>(width) * height, 0xff808080u);
        ASSERT_TRUE(KitWritePngFile(path, width, height, px));
    };
    solid("resource/bg/bg004.jpg", 64, 36);
    solid("resource/chara_t/t002.png", 1300 + 6 * 10, 840);
    auto block = std::make_unique<Player>();
    MakeGame(*block, 900);
    w->data.UnitChara.Edit(CharaInt(block->roster[0], CharaField::Appearance))->eventChara = 7;
    WriteSlot(3, *block);
    OpenScene(kLoad);
    Rec(kLoad).cursor[0][0] = 3;
    Tap(KitKey::Return);
    Frames(10);
    // Files the loading thread is still decoding are made once it is done,
    // on a later frame of the question.
    for (int wait = 0; wait < 500 && (w->data.ImageBackground[4].graph == 0 || !w->graphic.tatieSlots[2].loaded);
         ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Frames(1);
    }
    ASSERT_EQ(Rec(SceneId::MenuChoice).isOpen, 1) << "still asked";
    EXPECT_GT(w->data.ImageBackground[4].graph, 0);
    EXPECT_EQ(w->graphic.tatieSlots[2].loaded, 1);
    EXPECT_GT(w->graphic.tatieSlots[2].body, 0);
}

// What the title-to-town frame would make besides drawing is made while the
// load is asked: the backdrop's copy for the screen, the frame pictures'
// visible parts, the field's masks, the members' portraits and the title's capture.
TEST_F(SaveScreenTest, TheTownsFirstFrameOnlyDrawsWhatTheLoadAskedFor) {
    const std::int32_t* language = &w->file.systemSave.language();
    const auto clear = [language](auto&... tables) { (tables.Clear(language), ...); };
    clear(w->data.TownPlace, w->data.UnitChara, w->data.EventChara, w->data.ImageBackground, w->data.Image,
          w->data.DesignScreenChild);
    w->data.TownPlace.Edit(1)->background = 4;
    w->data.EventChara.Edit(7)->picture = 2;
    const auto picture = [](const char* path, std::uint32_t pixel) {
        if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
        std::vector<std::uint32_t> px(32 * 16, 0);
        std::fill(px.begin(), px.begin() + 32 * 4, pixel);
        EXPECT_TRUE(KitWritePngFile(path, 32, 16, px));
    };
    picture("resource/bg/bg004.jpg", 0xff808080u);
    picture("resource/chara_s/i002_01.png", 0xff204060u);
    // Each frame picture its own picture with transparency.
    std::vector<KitImageHandle> frame;
    int id = 500;
    for (const auto& [child, image] : SceneMain::kFramePictures) {
        const int row = image != -1 ? image : ++id;
        if (image == -1) w->data.DesignScreenChild.Edit(child)->image = row;
        const std::string path = "frame" + std::to_string(frame.size()) + ".png";
        picture(path.c_str(), 0x80ff0000u);
        frame.push_back(KitLoadImageFile(std::u16string(path.begin(), path.end()).c_str(), 0));
        w->data.Image.Edit(row)->graph = frame.back();
    }
    // The field window's and the side panel's masks.
    for (int mask : {SceneMain::kWindowMask, MenuMainSide::kMaskImage}) {
        const std::string path = "mask" + std::to_string(mask) + ".png";
        picture(path.c_str(), 0xff000000u);
        ImageRow& row = *w->data.Image.Edit(mask);
        row.width = 32;
        row.height = 16;
        row.graph = KitLoadImageFile(std::u16string(path.begin(), path.end()).c_str(), 0);
    }
    auto block = std::make_unique<Player>();
    MakeGame(*block, 900);
    CharaInt(block->roster[0], CharaField::Status) = kMemberStatusInUse;
    w->data.UnitChara.Edit(CharaInt(block->roster[0], CharaField::Appearance))->eventChara = 7;
    WriteSlot(3, *block);
    OpenScene(kLoad);
    ASSERT_EQ(Rec(SceneId::Title).isVisible, 1);
    ASSERT_EQ(w->graphic.captures[SceneId::Title], 0);
    Rec(kLoad).cursor[0][0] = 3;
    Tap(KitKey::Return);
    Frames(20);
    ASSERT_EQ(Rec(SceneId::MenuChoice).isOpen, 1) << "still asked";
    EXPECT_GT(w->graphic.captures[SceneId::Title], 0);
    EXPECT_EQ(KitReadyImage(w->data.ImageBackground[4].graph), 0);
    for (std::size_t i = 0; i < frame.size(); ++i) EXPECT_EQ(KitReadyImage(frame[i]), 0) << "frame picture " << i;
    const std::size_t masks = kit::MasksMade();
    for (int mask : {SceneMain::kWindowMask, MenuMainSide::kMaskImage}) {
        w->graphic.MaskFromImage(mask);
        KitDrawRectangle(0, 0, 8, 8, KitMakeColor(255, 0, 0), 1);
        KitSetMaskTest(0);
    }
    EXPECT_EQ(kit::MasksMade(), masks) << "the masks made already";
    // Loaded already: its file is not read again.
    fs::remove("resource/chara_s/i002_01.png");
    EXPECT_GT(w->graphic.GetCharaPortrait(w->data, 2), 0);
}

TEST_F(SaveScreenTest, SavingSlotSevenAndLoadingItGivesTheSameBlock) {
    MakeGame(w->file.player, 1234);
    // As a game in play is: loading recomputes the roster the same way.
    w->scenes.title.player.Refresh();
    OpenScene(kSave);
    ASSERT_EQ(SaveMenu().ready, 1);
    Rec(kSave).cursor[0][0] = 7;
    Tap(KitKey::Return);
    AnswerYes();
    ASSERT_TRUE(fs::exists(SlotPath(7)));
    ASSERT_TRUE(fs::exists(SlotPath(0)));
    EXPECT_EQ(Rec(kSave).isOpen, 1) << "the save screen stays open";
    const SystemSave& sys = w->file.systemSave;
    EXPECT_EQ(sys.options[kSaveCursor], 0);
    EXPECT_EQ(const_cast<SystemSave&>(sys).savedOnce(), 1);
    // The stamp went into the live block before it was written: the kit's
    // date, on the virtual clock its first day.
    EXPECT_EQ(w->file.player.counters[Player::kStampYear], 2026);
    EXPECT_EQ(w->file.player.counters[Player::kStampMonth], 1);
    EXPECT_EQ(w->file.player.counters[Player::kStampDay], 1);
    // Both cells show the new save: slot 7 and slot 0, the latest.
    for (int slot : {7, 0}) {
        EXPECT_TRUE(SaveMenu().ShowsGame(slot)) << slot;
        EXPECT_TRUE(SameBlock(SaveMenu().slots[slot].preview, w->file.player)) << slot;
    }
    SaveMenu().MakeCaption(7);
    EXPECT_EQ(SaveMenu().slots[7].details[0], u"PlayTime 3:04:05");
    const auto saved = std::make_unique<Player>(w->file.player);
    Tap(KitKey::X);
    Frames(20);

    // Another game is played; loading slot 7 brings the saved one back.
    MakeGame(w->file.player, 1);
    OpenScene(kLoad);
    ASSERT_EQ(LoadMenu().ready, 1);
    EXPECT_EQ(Rec(kLoad).cursor[0][0], 0) << "every save leaves the cursor on the latest";
    Rec(kLoad).cursor[0][0] = 7;
    Tap(KitKey::Return);
    AnswerYes();
    Frames(20);
    EXPECT_TRUE(SameBlock(w->file.player, *saved));
    EXPECT_EQ(w->file.player.gameFlags[180], 0);
    EXPECT_EQ(Rec(kLoad).isOpen, 0);
    EXPECT_EQ(Rec(SceneId::Main).isOpen, 1);
    EXPECT_EQ(Rec(SceneId::Title).isOpen, 0);
    // Loading restarts the autosave countdown; the town has counted down since.
    EXPECT_LE(w->scenes.sceneGadget.autoSaver.countdown, SceneGadgetAutoSaver::kInterval);
    EXPECT_GT(w->scenes.sceneGadget.autoSaver.countdown, SceneGadgetAutoSaver::kInterval - 60);
}

TEST_F(SaveScreenTest, AFailedSaveIsToldAndNotShownAsSaved) {
    MakeGame(w->file.player, 77);
    w->file.systemSave.options[kSaveCursor] = 4;
    // A folder where the slot file must go: the write cannot happen, even
    // for a user whom file modes do not stop.
    fs::create_directories("save/save7.dat/x");
    OpenScene(kSave);
    Rec(kSave).cursor[0][0] = 7;
    Tap(KitKey::Return);
    AnswerYes();
    EXPECT_FALSE(fs::is_regular_file(SlotPath(7)));
    EXPECT_EQ(TempFilesOf("save", "save7.dat"), 0);
    EXPECT_FALSE(SaveMenu().ShowsGame(7));
    EXPECT_EQ(w->file.systemSave.options[kSaveCursor], 4) << "not recorded as the latest save";
    EXPECT_EQ(w->file.systemSave.savedOnce(), 0);
    // The notice waits in the alert selecter, which the scene set shows.
    EXPECT_FALSE(w->scenes.sceneGadget.selecterAlert.pages.empty());
}

TEST_F(SaveScreenTest, StoredCursorAndPageOutOfRangeAreTamed) {
    auto game = std::make_unique<Player>();
    MakeGame(*game, 10);
    WriteSlot(0, *game);
    for (int stored : {-5, 15, 1000}) {
        w->file.systemSave.options[kSaveCursor] = stored;
        w->file.systemSave.switches[kSavePage] = 9;
        OpenScene(kLoad);
        EXPECT_EQ(Rec(kLoad).cursor[0][0], 0) << stored;
        EXPECT_EQ(LoadMenu().page, 0) << stored;
        EXPECT_EQ(LoadMenu().CursorSlot(), 0) << stored;
        Tap(KitKey::X);
        Frames(20);
    }
    // A cursor forced outside the cells reaches no slot at all.
    LoadMenu().page = 1;
    Rec(kLoad).cursor[0][0] = -5;
    EXPECT_EQ(LoadMenu().CursorSlot(), -1);
    Rec(kLoad).cursor[0][0] = 15;
    EXPECT_EQ(LoadMenu().CursorSlot(), -1);
}

TEST_F(SaveScreenTest, TheLoadScreenPagesFollowTheFlagAndTheKeys) {
    w->file.systemSave.switches[kSavePage] = 1;
    OpenScene(kLoad);
    EXPECT_EQ(LoadMenu().page, 1);
    EXPECT_EQ(LoadMenu().lastPage, 1);
    // Down from the bottom row of page 1 goes round to page 0.
    Rec(kLoad).cursor[0][0] = 13;
    Tap(KitKey::Down);
    EXPECT_EQ(LoadMenu().page, 0);
    EXPECT_EQ(Rec(kLoad).cursor[0][0], 1);
    EXPECT_EQ(w->file.systemSave.switches[kSavePage], 0);
    // The save screen keeps to one page.
    Tap(KitKey::X);
    Frames(20);
    OpenScene(kSave);
    EXPECT_EQ(SaveMenu().lastPage, 0);
    EXPECT_EQ(SaveMenu().page, 0);
}

TEST(SaveScreenText, PlayTimeIsNeverNegativeAndStopsAt999Hours) {
    const struct {
        int frames;
        const char16_t* text;
    } cases[] = {
        {0, u"PlayTime 0:00:00"},
        {-100, u"PlayTime 0:00:00"},
        {INT32_MIN, u"PlayTime 0:00:00"},
        {216000 + 3600 * 2 + 60 * 3, u"PlayTime 1:02:03"},
        {INT32_MAX, u"PlayTime 999:03:14"},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuSaveFile::PlayTimeText(c.frames), c.text) << c.frames;
}

}  // namespace
