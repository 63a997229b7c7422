// Pictures, sheets, backgrounds and the draw state of the graphics manager.
#include <chrono>
#include <filesystem>
#include <thread>

#include "graphic_fixture.h"
#include "kit/kit_gfx.h"

namespace {

class PictureTest : public GraphicTest {
protected:
    // Standing picture 3: a player's own, one 50x60 file.
    void AddCustomStandingPicture() {
        WriteSolid("custom/chara_t/007.png", 50, 60, Argb(9, 9, 9));
        ImageCharaTatieRow& custom = *data_->ImageCharaTatie.Edit(3);
        custom.custom = 1;
        custom.customNumber = 7;
    }
};

TEST_F(PictureTest, SheetIsCutOnceAndServedFromItsRows) {
    WritePng("resource/cg/imagearchive_05.png", 16, 8,
             [](int x, int) { return x < 8 ? Argb(255, 0, 0) : Argb(0, 0, 255); });
    Image(10, 5, 0, 0, 8, 8);
    Image(11, 5, 8, 0, 8, 8);
    Image(0, 5, 0, 0, 8, 8);   // row 0 is never cut
    Image(12, 6, 0, 0, 8, 8);  // another sheet
    SetupGraphic();

    graphic_->LoadCgSheet(5);
    const int red = data_->Image[10].graph, blue = data_->Image[11].graph;
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_EQ(data_->Image[0].graph, 0);
    EXPECT_EQ(data_->Image[12].graph, 0);

    // A second load, even with the file gone, keeps the cut pictures.
    std::filesystem::remove("resource/cg/imagearchive_05.png");
    graphic_->LoadCgSheet(5);
    EXPECT_EQ(data_->Image[10].graph, red);
    EXPECT_EQ(data_->Image[11].graph, blue);

    graphic_->x1 = 100;
    graphic_->y1 = 50;
    graphic_->DrawImage(11);
    EXPECT_EQ(Px(104, 54), 0x0000ffu);
    EXPECT_EQ(Px(109, 54), 0u);

    // Unloading every sheet forgets the cuts; the next load cuts again.
    WritePng("resource/cg/imagearchive_05.png", 16, 8, [](int, int) { return Argb(0, 255, 0); });
    graphic_->UnloadCgSheet(-1);
    EXPECT_EQ(data_->Image[10].graph, 0);
    EXPECT_EQ(graphic_->sheetLoaded[5], 0);
    graphic_->LoadCgSheet(5);
    EXPECT_GT(data_->Image[10].graph, 0);
}

// A sheet loaded in pieces: each piece cuts the next rows up to its
// pixels (one row at least), the last marks the sheet loaded; a missing
// file gives failures and still ends.
TEST_F(PictureTest, SheetIsLoadedAPieceAtATime) {
    WritePng("resource/cg/imagearchive_05.png", 16, 8,
             [](int x, int) { return x < 8 ? Argb(255, 0, 0) : Argb(0, 0, 255); });
    Image(10, 5, 0, 0, 8, 8);
    Image(11, 5, 8, 0, 8, 8);
    Image(12, 5, 8, 4, 4, 4);
    Image(13, 6, 0, 0, 8, 8);
    Image(20, 7, 0, 0, 4, 4);
    Image(21, 7, 4, 0, 4, 4);
    SetupGraphic();

    int next = 0;
    EXPECT_FALSE(graphic_->LoadCgSheetPiece(5, &next, 1));
    EXPECT_GT(data_->Image[10].graph, 0);
    EXPECT_EQ(data_->Image[11].graph, 0);
    EXPECT_EQ(graphic_->sheetLoaded[5], 0);
    EXPECT_FALSE(graphic_->LoadCgSheetPiece(5, &next, 8 * 8 + 1));
    EXPECT_GT(data_->Image[11].graph, 0);
    EXPECT_GT(data_->Image[12].graph, 0);
    EXPECT_TRUE(graphic_->LoadCgSheetPiece(5, &next, 1));
    EXPECT_EQ(graphic_->sheetLoaded[5], 1);
    EXPECT_EQ(data_->Image[13].graph, 0);
    const std::uint32_t colours[] = {0xffff0000u, 0xff0000ffu, 0xff0000ffu};
    for (int id = 10; id <= 12; ++id) {
        const kit::Image* cut = kit::LookupImage(data_->Image[id].graph);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->pixels.front(), colours[id - 10]) << id;
    }
    // Loaded: nothing more is cut, whatever the cursor.
    next = 0;
    const int red = data_->Image[10].graph;
    EXPECT_TRUE(graphic_->LoadCgSheetPiece(5, &next, 1));
    EXPECT_EQ(data_->Image[10].graph, red);

    next = 0;
    int pieces = 0;
    while (!graphic_->LoadCgSheetPiece(7, &next, 1) && pieces < 10) ++pieces;
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(data_->Image[20].graph, -1);
    EXPECT_EQ(data_->Image[21].graph, -1);
    EXPECT_EQ(graphic_->sheetLoaded[7], 1);
}

TEST_F(PictureTest, MissingPictureIsStoredAsFailedAndNeverRetried) {
    SetupGraphic();
    graphic_->DrawBackground(3);
    EXPECT_EQ(data_->ImageBackground[3].graph, -1);

    // The file appears later: the stored failure still stands.
    WriteSolid("resource/bg/bg003.jpg", 4, 4, Argb(255, 0, 0));
    graphic_->DrawBackground(3);
    EXPECT_EQ(data_->ImageBackground[3].graph, -1);
    EXPECT_EQ(Px(640, 360), 0u);

    // Released, it loads again on its next use.
    graphic_->UnloadBackground(3);
    EXPECT_EQ(data_->ImageBackground[3].graph, 0);
    graphic_->DrawBackground(3);
    EXPECT_GT(data_->ImageBackground[3].graph, 0);
    EXPECT_EQ(Px(640, 360), 0xff0000u);
    EXPECT_EQ(Px(1279, 719), 0xff0000u);

    // A missing sheet still counts as loaded: its rows hold failures.
    Image(20, 7, 0, 0, 4, 4);
    graphic_->LoadCgSheet(7);
    EXPECT_EQ(data_->Image[20].graph, -1);
    EXPECT_EQ(graphic_->sheetLoaded[7], 1);
}

TEST_F(PictureTest, IdsOutsideTheTablesLoadNothing) {
    SetupGraphic();
    for (int id : {0, 140, -1, 1000}) {
        graphic_->DrawBackground(id);
        graphic_->DrawBackgroundF(id);
        graphic_->LoadBackground(id);
    }
    EXPECT_EQ(data_->ImageBackground[0].graph, 0);
    for (int sheet : {100, -1}) graphic_->LoadCgSheet(sheet);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(graphic_->sheetLoaded[i], 0) << i;
    struct Case { int chara, variant; } faces[] = {{1, 0}, {1, 51}, {-1, 1}, {500, 1}};
    for (const Case& c : faces) EXPECT_EQ(graphic_->GetCharaFace(c.chara, c.variant), -1);
    EXPECT_EQ(graphic_->faceCache[1].faces[0], 0);
    EXPECT_EQ(graphic_->LoadCharaTatie(500), nullptr);
    EXPECT_EQ(graphic_->LoadCharaTatie(-1), nullptr);
    EXPECT_EQ(graphic_->GetCapture(100), -1);
    EXPECT_EQ(graphic_->GetMakeGraph(5), -1);
    graphic_->LoadEnemyGraph(200);
    graphic_->LoadEnemyGraph(-3);
    // An unknown map-tile row must not pass for group 0.
    graphic_->tileSetLoaded[0] = 1;
    graphic_->ReleaseMapTipQuarter(100);
    EXPECT_EQ(graphic_->tileSetLoaded[0], 1);
    graphic_->ReleaseMapTipQuarter(3);
    EXPECT_EQ(graphic_->tileSetLoaded[0], 0);
}

TEST_F(PictureTest, ANewFloorKeepsOnlyTheEnemyPicturesItAskedFor) {
    for (int id : {3, 4}) {
        data_->ImageEnemy.Edit(id)->valid = 1;
        data_->ImageEnemy.Edit(id)->pose1 = 1;
        WriteSolid("resource/enemy/shadow_00" + std::to_string(id) + ".png", 4, 4, Argb(0, 0, 0));
        WriteSolid("resource/enemy/00" + std::to_string(id) + "_01_01.png", 6, 5, Argb(255, 0, 0));
    }
    SetupGraphic();
    graphic_->LoadEnemyGraph(3);   // met on the floor before
    graphic_->LoadEnemyGraph(4);
    const int kept = graphic_->enemySlots[4].poses[0][0];
    ASSERT_GT(graphic_->enemySlots[3].poses[0][0], 0);

    graphic_->ClearEnemyGraphRequests();
    graphic_->LoadEnemyGraph(4);   // the new floor's own
    graphic_->ReleaseUnusedEnemyGraphs();
    const EnemySlot& gone = graphic_->enemySlots[3];
    EXPECT_EQ(gone.loaded, 0);
    EXPECT_EQ(gone.shadow, 0);
    EXPECT_EQ(gone.poses[0][0], 0);
    EXPECT_EQ(graphic_->enemySlots[4].poses[0][0], kept);

    // A battle with it later loads it again, the same size.
    graphic_->LoadEnemyGraph(3);
    EXPECT_GT(graphic_->enemySlots[3].poses[0][0], 0);
    EXPECT_EQ(graphic_->enemySlots[3].width, 6);
    EXPECT_EQ(graphic_->enemySlots[3].height, 5);
}

// An encounter's enemies are made two files a frame from six frames
// after it asks for them, the shadow first; a draw before the end makes the
// rest at once, and a set let go meanwhile is not made.
TEST_F(PictureTest, EnemyPicturesAskedForAreMadeAFewFilesAFrame) {
    for (int id : {3, 4}) {
        ImageEnemyRow& row = *data_->ImageEnemy.Edit(id);
        row.valid = 1;
        row.pose1 = row.pose2 = 1;
        WriteSolid("resource/enemy/shadow_00" + std::to_string(id) + ".png", 4, 4, Argb(0, 0, 0));
        for (int set = 1; set <= 10; ++set)
            for (int pose = 1; pose <= 2; ++pose) {
                const std::string name = "resource/enemy/00" + std::to_string(id) + (set < 10 ? "_0" : "_") +
                                         std::to_string(set) + "_0" + std::to_string(pose) + ".png";
                WriteSolid(name, 6 + set, 5, Argb(255, 0, 0));
            }
    }
    SetupGraphic();
    const EnemySlot& slot = graphic_->enemySlots[3];
    const auto madeFiles = [&slot] {
        int n = slot.shadow != 0;
        for (const auto& set : slot.poses)
            for (KitImageHandle h : set) n += h != 0;
        return n;
    };
    graphic_->DecodeEnemyGraphAhead(3);
    graphic_->DecodeEnemyGraphAhead(3);
    std::vector<int> made;   // files made by the end of each frame
    for (int f = 0; f < 18; ++f) {
        graphic_->MakeAskedPictures();
        made.push_back(madeFiles());
        ++graphic_->frames;
    }
    EXPECT_EQ(made, (std::vector<int>{0, 0, 0, 0, 0, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 21, 21}));
    EXPECT_EQ(slot.loaded, 1);
    EXPECT_EQ(slot.width, 16) << "the last set's size, as a whole load leaves it";
    EXPECT_TRUE(graphic_->enemiesAsked.empty());

    // Set 4: asked, two files made, then drawn: the draw makes the rest.
    graphic_->DecodeEnemyGraphAhead(4);
    graphic_->frames += ManagerGraphic::kEnemyMakeFrames;
    graphic_->MakeAskedPictures();
    EXPECT_EQ(graphic_->enemySlots[4].loaded, 0);
    graphic_->LoadEnemyGraph(4);
    EXPECT_EQ(graphic_->enemySlots[4].loaded, 1);
    EXPECT_GT(graphic_->enemySlots[4].poses[9][1], 0);
    EXPECT_TRUE(graphic_->enemiesAsked.empty());

    // Let go before its frames: nothing of it is made, and a later draw makes it whole.
    graphic_->ReleaseEnemyGraph(3);
    graphic_->DecodeEnemyGraphAhead(3);
    graphic_->ReleaseEnemyGraph(3);
    graphic_->frames += ManagerGraphic::kEnemyMakeFrames;
    graphic_->MakeAskedPictures();
    EXPECT_EQ(madeFiles(), 0);
    graphic_->LoadEnemyGraph(3);
    EXPECT_EQ(madeFiles(), 21);
}

// The loading thread begins files of an encounter's size two a frame: the
// makes, frame by frame, take only what it has decoded, never decoding a
// file themselves on the frame.
TEST_F(PictureTest, EnemyMakesKeepBehindTheLoadingThread) {
    ImageEnemyRow& row = *data_->ImageEnemy.Edit(3);
    row.valid = 1;
    row.pose1 = row.pose2 = 1;
    WriteSolid("resource/enemy/shadow_003.png", 280, 40, Argb(0, 0, 0));
    for (int set = 1; set <= 10; ++set)
        for (int pose = 1; pose <= 2; ++pose)
            WriteSolid("resource/enemy/003" + std::string(set < 10 ? "_0" : "_") + std::to_string(set) + "_0" +
                           std::to_string(pose) + ".png",
                       280, 240, Argb(255, 0, 0));
    SetupGraphic();
    KitDropImagesDecodedAhead();
    const auto settled = [] {
        // What the thread decodes for the frame, once it stops changing.
        std::size_t last = kit::PicturesDecodedAheadWaiting();
        for (int still = 0, wait = 0; still < 5 && wait < 300; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const std::size_t now = kit::PicturesDecodedAheadWaiting();
            still = now == last ? still + 1 : 0;
            last = now;
        }
        return last;
    };
    const auto madeFiles = [this] {
        const EnemySlot& slot = graphic_->enemySlots[3];
        int n = slot.shadow != 0;
        for (const auto& set : slot.poses)
            for (KitImageHandle h : set) n += h != 0;
        return n;
    };
    graphic_->DecodeEnemyGraphAhead(3);
    for (int f = 0; f < 24 && !graphic_->enemySlots[3].loaded; ++f) {
        const std::size_t decoded = settled();
        const int before = madeFiles();
        graphic_->MakeAskedPictures();
        // Each file made is one taken from the thread, none decoded here.
        const std::size_t taken = decoded - kit::PicturesDecodedAheadWaiting();
        EXPECT_EQ(static_cast<std::size_t>(madeFiles() - before), taken) << "frame " << f;
        ++graphic_->frames;
        kit::NextFrameForLoading();
    }
    EXPECT_EQ(graphic_->enemySlots[3].loaded, 1);
    KitDropImagesDecodedAhead();
}

TEST_F(PictureTest, FaceIsLoadedOnceAndCached) {
    WriteSolid("resource/chara_f/i004_02.png", 4, 4, Argb(0, 255, 0));
    SetupGraphic();
    const int h = graphic_->GetCharaFace(4, 2);
    EXPECT_GT(h, 0);
    std::filesystem::remove("resource/chara_f/i004_02.png");
    EXPECT_EQ(graphic_->GetCharaFace(4, 2), h);
    EXPECT_EQ(graphic_->GetCharaFace(4, 3), -1);
    EXPECT_EQ(graphic_->faceCache[4].faces[2], -1);
}

TEST_F(PictureTest, EaseOffsetFollowsItsCurves) {
    SetupGraphic();
    struct Case { double step; int amplitude; bool fast; int want; } cases[] = {
        {1, 100, false, 100}, {2, 100, false, 80}, {3, 100, false, 64}, {0, 100, false, 100},
        {100, 100, false, 0}, {200, 100, false, 0}, {2, 100, true, 50}, {35, 1000, true, 0},
        {2, -100, false, -80},
    };
    for (const Case& c : cases)
        EXPECT_EQ(graphic_->EaseOffset(c.step, c.amplitude, c.fast), c.want) << c.step << " " << c.amplitude;
}

TEST_F(PictureTest, ShakenRectangleMovesEachEdgeAndTheOffset) {
    WriteSolid("resource/cg/imagearchive_09.png", 10, 10, Argb(255, 255, 255));
    Image(30, 9, 0, 0, 10, 10);
    SetupGraphic();
    graphic_->LoadCgSheet(9);
    graphic_->image = data_->Image[30].graph;
    graphic_->x1 = 100;
    graphic_->y1 = 100;
    graphic_->x2 = 110;
    graphic_->y2 = 110;
    graphic_->offsetX = 5;
    graphic_->easeStep = 1;
    graphic_->easeAmplitude[0] = -20;   // the left edge only: the picture stretches
    graphic_->DrawRect();
    EXPECT_EQ(Px(84, 105), 0u);
    EXPECT_EQ(Px(85, 105), 0xffffffu);
    EXPECT_EQ(Px(114, 105), 0xffffffu);
    EXPECT_EQ(Px(115, 105), 0u);
}

TEST_F(PictureTest, ClippedDrawingShowsOnlyTheVisiblePart) {
    WritePng("resource/cg/imagearchive_09.png", 20, 10,
             [](int x, int) { return x < 10 ? Argb(0, 255, 0) : Argb(255, 0, 0); });
    Image(31, 9, 0, 0, 20, 10);
    SetupGraphic();
    graphic_->LoadCgSheet(9);
    graphic_->image = data_->Image[31].graph;
    graphic_->x1 = 95;
    graphic_->x2 = 115;
    graphic_->y1 = 200;
    graphic_->y2 = 210;
    graphic_->clipLeft = 100;
    graphic_->clipRight = 112;
    graphic_->clipTop = 0;
    graphic_->clipBottom = 720;
    graphic_->DrawRectClipped();
    EXPECT_EQ(Px(99, 205), 0u);           // left of the clip
    EXPECT_EQ(Px(100, 205), 0x00ff00u);   // source column 5
    EXPECT_EQ(Px(104, 205), 0x00ff00u);
    EXPECT_EQ(Px(105, 205), 0xff0000u);
    EXPECT_EQ(Px(111, 205), 0xff0000u);
    EXPECT_EQ(Px(112, 205), 0u);          // right of the clip
}

TEST_F(PictureTest, ReleaseAllThenIconsLeavesOnlyFreshIcons) {
    WriteSolid("resource/icon/iconlist_01.png", 16, 16, Argb(0, 0, 255));
    WriteSolid("resource/cg/imagearchive_05.png", 16, 16, Argb(0, 0, 255));
    WriteSolid("resource/bg/bg002.jpg", 4, 4, Argb(0, 0, 255));
    ImageIconRow& icon = *data_->ImageIcon.Edit(3);
    icon.sheet = 1;
    icon.width = icon.height = 8;
    Image(10, 5, 0, 0, 8, 8);
    SetupGraphic();
    testing::internal::CaptureStderr();
    graphic_->LoadIcons();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("iconlist_02"), std::string::npos) << "a sheet no icon uses was looked for: " << said;
    const int first = data_->ImageIcon[3].graph;
    EXPECT_GT(first, 0);
    EXPECT_EQ(data_->ImageIcon[4].graph, -1);   // sheet 0 is no icon sheet
    graphic_->LoadCgSheet(5);
    graphic_->LoadBackground(2);
    EXPECT_GT(graphic_->GetCapture(7), 0);

    graphic_->ReleaseAll();
    EXPECT_EQ(data_->ImageIcon[3].graph, 0);
    EXPECT_EQ(data_->Image[10].graph, 0);
    EXPECT_EQ(data_->ImageBackground[2].graph, 0);
    EXPECT_EQ(graphic_->captures[7], 0);
    graphic_->LoadIcons();
    EXPECT_GT(data_->ImageIcon[3].graph, 0);
    EXPECT_EQ(data_->Image[10].graph, 0);
}

// A window switch and the shut-down let every picture go through ReleaseAll:
// the member portraits too, so no handle outlives it.
TEST_F(PictureTest, ReleaseAllLetsThePortraitsGoAndKeepsTheFailedOnes) {
    WriteSolid("resource/chara_s/i002_01.png", 4, 4, Argb(0, 255, 0));
    SetupGraphic();
    const KitImageHandle loaded = graphic_->GetCharaPortrait(*data_, 2);
    ASSERT_GT(loaded, 0);
    EXPECT_EQ(graphic_->GetCharaPortrait(*data_, 3), -1);

    graphic_->ReleaseAll();
    EXPECT_NE(KitQueryImageSize(loaded, nullptr, nullptr), 0) << "the portrait's handle outlived ReleaseAll";
    EXPECT_EQ(graphic_->charaPortraits[2], 0);
    EXPECT_EQ(graphic_->charaPortraits[3], -1) << "a portrait that failed is not looked for again";
    graphic_->ReleaseAll();   // nothing left to let go twice
    const KitImageHandle again = graphic_->GetCharaPortrait(*data_, 2);
    int w = 0, h = 0;
    EXPECT_EQ(KitQueryImageSize(again, &w, &h), 0);
    EXPECT_EQ(w, 4);
}

TEST_F(PictureTest, StandingPictureCutsItsPartsAndCustomOnesStayWhole) {
    const int w = 10, h = 8;
    WritePng("resource/chara_t/t002.png", 1300 + 6 * w, 840,
             [](int x, int) { return x < 1300 ? Argb(200, 200, 200) : Argb(0, 0, 255); });
    ImageCharaTatieRow& row = *data_->ImageCharaTatie.Edit(2);
    row.partWidth = w;
    row.partHeight = h;
    row.faceX = 600;
    row.faceY = 300;
    AddCustomStandingPicture();
    SetupGraphic();

    TatieSlot* slot = graphic_->LoadCharaTatie(2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->loaded, 1);
    EXPECT_GT(slot->body, 0);
    EXPECT_EQ(slot->bodyWidth, 1300);
    EXPECT_EQ(slot->bodyAlt, 0);   // no alternative body file
    for (int i = 0; i < 4; ++i) EXPECT_GT(slot->base[i], 0);
    for (int i = 0; i < 4; ++i) EXPECT_GT(slot->mouth[i], 0);
    for (int i = 0; i < 24; ++i) EXPECT_GT(slot->eyes[i], 0) << i;
    EXPECT_EQ(slot->faceX, 600);
    EXPECT_EQ(graphic_->LoadCharaTatie(2)->body, slot->body);

    TatieSlot* whole = graphic_->LoadCharaTatie(3);
    EXPECT_GT(whole->body, 0);
    EXPECT_EQ(whole->bodyWidth, 50);
    EXPECT_EQ(whole->base[0], 0);

    graphic_->ReleaseCharaTatie(-1);
    EXPECT_EQ(slot->loaded, 0);
    EXPECT_EQ(slot->body, 0);
    EXPECT_EQ(slot->eyes[5], 0);
}

// A talk's speakers are asked for as it opens and made over the frames
// after, one file a frame; a draw before that makes what it shows at once.
TEST_F(PictureTest, StandingPicturesAskedForAreMadeAFileAtATime) {
    for (int id : {2, 4}) {
        const std::string n = id == 2 ? "002" : "004";
        WritePng("resource/chara_t/t" + n + ".png", 1300 + 6 * 10, 840,
                 [](int x, int) { return x < 1300 ? Argb(200, 200, 200) : Argb(0, 0, 255); });
        WriteSolid("resource/chara_t_eki/eki" + n + "_1.png", 1300, 840, Argb(9, 9, 9));
        ImageCharaTatieRow& row = *data_->ImageCharaTatie.Edit(id);
        row.partWidth = 10;
        row.partHeight = 8;
    }
    AddCustomStandingPicture();
    SetupGraphic();
    TatieSlot* slots = graphic_->tatieSlots;
    // The frames between two makes, the last of them making.
    const auto makeNext = [this](std::int64_t frames = ManagerGraphic::kTatieMakeFrames) {
        for (std::int64_t f = 0; f < frames; ++f) {
            graphic_->MakeAskedPictures();
            ++graphic_->frames;
        }
        graphic_->MakeAskedPictures();
    };

    graphic_->AskCharaTatie(2);
    graphic_->AskCharaTatie(3);
    graphic_->AskCharaTatie(2);
    graphic_->MakeAskedPictures();
    EXPECT_EQ(slots[2].loaded, 0) << "nothing is made on the frame that asks";
    makeNext();
    EXPECT_EQ(slots[2].loaded, 1);
    EXPECT_GT(slots[2].body, 0);
    EXPECT_EQ(slots[2].bodyAlt, 0) << "the alternative body waits for its own frame";
    EXPECT_EQ(slots[3].loaded, 0);
    makeNext(ManagerGraphic::kTatieAltMakeFrames - 1);
    EXPECT_EQ(slots[2].altLoaded, 0) << "the second body is given its decode's frames";
    makeNext(1);
    EXPECT_EQ(slots[2].altLoaded, 1);
    EXPECT_GT(slots[2].bodyAlt, 0);
    EXPECT_EQ(slots[3].loaded, 0);
    makeNext();
    EXPECT_EQ(slots[3].loaded, 1);
    EXPECT_EQ(slots[3].altLoaded, 1) << "a custom picture is one file";
    EXPECT_TRUE(graphic_->tatieAsked.empty());

    // A draw makes the body and parts at once and leaves the alternative
    // body to the next frame; a picture let go before then is not made again.
    EXPECT_GT(graphic_->LoadCharaTatie(4)->eyes[5], 0);
    EXPECT_EQ(slots[4].bodyAlt, 0);
    graphic_->ReleaseCharaTatie(4);
    makeNext();
    EXPECT_EQ(slots[4].loaded, 0);
    EXPECT_EQ(slots[4].bodyAlt, 0);
    graphic_->LoadCharaTatie(4);
    makeNext();
    EXPECT_GT(slots[4].bodyAlt, 0);
}

// A standing picture's second body is decoded only from the frame after its
// sheet is made: decoded alongside, the loading thread's work would fall on
// the frame that makes the sheet's thirty-odd parts.
TEST_F(PictureTest, TheSecondBodyIsDecodedAfterItsSheetIsMade) {
    WriteSolid("resource/chara_t/t002.png", 1300 + 6 * 10, 840, Argb(200, 200, 200));
    WriteSolid("resource/chara_t_eki/eki002_1.png", 1300, 840, Argb(9, 9, 9));
    ImageCharaTatieRow& row = *data_->ImageCharaTatie.Edit(2);
    row.partWidth = 10;
    row.partHeight = 8;
    SetupGraphic();
    KitDropImagesDecodedAhead();
    const auto waitFor = [](std::size_t n) {
        for (int wait = 0; wait < 100 && kit::PicturesDecodedAheadWaiting() < n; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return kit::PicturesDecodedAheadWaiting();
    };
    graphic_->AskCharaTatie(2);
    for (int frame = 0; frame < 3; ++frame) {
        kit::NextFrameForLoading();
        waitFor(1);
    }
    EXPECT_EQ(waitFor(2), 1u) << "the sheet alone, over the frames before it is made";
    for (std::int64_t f = 0; f <= ManagerGraphic::kTatieMakeFrames; ++f) {
        graphic_->MakeAskedPictures();
        ++graphic_->frames;
    }
    ASSERT_EQ(graphic_->tatieSlots[2].loaded, 1);
    EXPECT_EQ(waitFor(1), 0u) << "not begun on the frame that made the sheet";
    kit::NextFrameForLoading();
    EXPECT_EQ(waitFor(1), 1u) << "the second body, from the next frame";
    std::filesystem::remove("resource/chara_t_eki/eki002_1.png");
    for (std::int64_t f = 0; f <= ManagerGraphic::kTatieAltMakeFrames; ++f) {
        graphic_->MakeAskedPictures();
        ++graphic_->frames;
    }
    EXPECT_GT(graphic_->tatieSlots[2].bodyAlt, 0) << "taken from the loading thread";
    KitDropImagesDecodedAhead();
}

// A scene about to open asks for its backdrop and standing picture: the
// backdrop is made first, four frames after the ask, then the sheet four
// frames later and its second body eight after that, so no frame makes two.
TEST_F(PictureTest, AnAskedBackdropIsMadeBeforeTheStandingPictures) {
    WriteSolid("resource/bg/bg004.jpg", 64, 36, Argb(1, 2, 3));
    WriteSolid("resource/chara_t/t002.png", 1300 + 6 * 10, 840, Argb(200, 200, 200));
    WriteSolid("resource/chara_t_eki/eki002_1.png", 1300, 840, Argb(9, 9, 9));
    ImageCharaTatieRow& row = *data_->ImageCharaTatie.Edit(2);
    row.partWidth = 10;
    row.partHeight = 8;
    SetupGraphic();
    const TatieSlot& slot = graphic_->tatieSlots[2];
    // What each frame from the ask on has made: backdrop, sheet, alternative body.
    std::vector<std::string> made;
    graphic_->AskCharaTatie(2);
    graphic_->AskBackground(4);
    graphic_->AskBackground(4);
    // The loading thread keeps up: the sheet and the backdrop are decoded
    // before the frames run (no frame is presented, so it begins nothing
    // after them); a frame leaves a file still decoding to a later one.
    for (int wait = 0; wait < 1000 && kit::PicturesDecodedAheadWaiting() < 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int f = 0; f <= 4 * ManagerGraphic::kTatieMakeFrames; ++f) {
        const bool backdrop = data_->ImageBackground[4].graph != 0, sheet = slot.loaded != 0, alt = slot.bodyAlt != 0;
        graphic_->MakeAskedPictures();
        if (data_->ImageBackground[4].graph != 0 && !backdrop) made.push_back("backdrop " + std::to_string(f));
        if (slot.loaded && !sheet) made.push_back("sheet " + std::to_string(f));
        if (slot.bodyAlt != 0 && !alt) made.push_back("alt " + std::to_string(f));
        ++graphic_->frames;
    }
    EXPECT_EQ(made, (std::vector<std::string>{"backdrop 4", "sheet 8", "alt 16"}));
    EXPECT_GT(data_->ImageBackground[4].graph, 0);
    EXPECT_TRUE(graphic_->backdropsAsked.empty());

    // A backdrop let go before its frame is not made; one loaded already is not asked for.
    graphic_->AskBackground(5);
    graphic_->UnloadBackground(5);
    graphic_->AskBackground(4);
    EXPECT_TRUE(graphic_->backdropsAsked.empty());
}

// A file whose decode the loading thread has not ended (a loaded machine,
// frames quicker than it) is made on the first frame after it has, not
// waited for on its own frame.
TEST_F(PictureTest, AnAskedFileStillDecodingIsMadeOnceDecoded) {
    WriteSolid("resource/bg/bg004.jpg", 64, 36, Argb(1, 2, 3));
    SetupGraphic();
    kit::SetLoadingThreadDelay(300);
    graphic_->AskBackground(4);
    for (int wait = 0; wait < 500 && KitImageDecodingAhead(u"resource\\bg\\bg004.jpg") == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int f = 0; f <= 2 * ManagerGraphic::kTatieMakeFrames; ++f) {
        graphic_->MakeAskedPictures();
        ++graphic_->frames;
    }
    EXPECT_EQ(data_->ImageBackground[4].graph, 0) << "still decoding";
    for (int wait = 0; wait < 500 && kit::PicturesDecodedAheadWaiting() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kit::SetLoadingThreadDelay(0);
    graphic_->MakeAskedPictures();
    EXPECT_GT(data_->ImageBackground[4].graph, 0);
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u) << "taken from the thread";
}

// One-offs asked for are made one a frame from two frames after the ask,
// in the order asked, on the frames no asked file is made; a backdrop made
// is readied for its first draw on the frame after.
TEST_F(PictureTest, AskedOneOffsAreMadeOneAFrameBetweenTheFiles) {
    WriteSolid("resource/bg/bg004.jpg", 64, 36, Argb(1, 2, 3));
    SetupGraphic();
    std::vector<std::string> made;
    graphic_->AskBackground(4);
    // Decoded before the frames run, as by a thread that keeps up.
    for (int wait = 0; wait < 500 && kit::PicturesDecodedAheadWaiting() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (const char* name : {"a", "b", "c", "d", "e"})
        graphic_->AskOneOff([this, &made, name] { made.push_back(name + (" " + std::to_string(graphic_->frames))); });
    for (int f = 0; f <= 8; ++f) {
        graphic_->MakeAskedPictures();
        if (f == 4) made.push_back(data_->ImageBackground[4].graph > 0 ? "backdrop 4" : "no backdrop 4");
        ++graphic_->frames;
    }
    EXPECT_EQ(made, (std::vector<std::string>{"a 2", "b 3", "backdrop 4", "c 6", "d 7", "e 8"}));
    EXPECT_EQ(KitReadyImage(data_->ImageBackground[4].graph), 0) << "readied on frame 5";
    EXPECT_TRUE(graphic_->oneOffsAsked.empty());
}

TEST_F(PictureTest, AStandingPictureNoOneAsksForIsLetGoAndComesBack) {
    for (int id : {4, 5}) {
        WriteSolid(id == 4 ? "custom/chara_t/004.png" : "custom/chara_t/005.png", 50, 60, Argb(9, 9, 9));
        ImageCharaTatieRow& row = *data_->ImageCharaTatie.Edit(id);
        row.custom = 1;
        row.customNumber = id;
    }
    SetupGraphic();
    const KitImageHandle body = graphic_->LoadCharaTatie(4)->body;
    graphic_->LoadCharaTatie(5);
    // Picture 5 is drawn every frame; 4 only before.
    for (int f = 0; f <= ManagerGraphic::kTatieIdleFrames; ++f) {
        ++graphic_->frames;
        graphic_->LoadCharaTatie(5);
    }
    graphic_->ReleaseIdleCharaTatie();
    EXPECT_EQ(graphic_->tatieSlots[4].loaded, 0);
    EXPECT_EQ(graphic_->tatieSlots[5].loaded, 1);
    int w = 0, h = 0;
    EXPECT_NE(KitQueryImageSize(body, &w, &h), 0) << "the picture itself is freed";
    // Asked for again, it is loaded from its file.
    EXPECT_GT(graphic_->LoadCharaTatie(4)->body, 0);
    EXPECT_EQ(graphic_->tatieSlots[4].loaded, 1);
}

}  // namespace
