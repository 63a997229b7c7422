// Background changes (cut, tile wipe, cross-fade) and the scene gadget set.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "graphic_fixture.h"

namespace {

class BackgroundTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        WriteSolid("resource/bg/bg001.jpg", 8, 8, Argb(255, 0, 0));
        WriteSolid("resource/bg/bg001f.jpg", 8, 8, Argb(0, 255, 0));
        WriteSolid("resource/bg/bg002.jpg", 8, 8, Argb(0, 0, 255));
        // Wipe tiles as greys: covering 380 (none) .. 391 (white), uncovering 392 (white) .. 403 (none).
        WritePng("resource/cg/imagearchive_14.png", 24 * 32, 32, [](int x, int) {
            const int i = x / 32;
            const int g = i < 12 ? i * 255 / 11 : 255 - (i - 12) * 255 / 11;
            return Argb(g, g, g);
        });
        for (int id = 380; id <= 403; ++id) Image(id, 14, (id - 380) * 32, 0, 32, 32);
        SetupGraphic();
        bg_.Setup(nullptr, nullptr, graphic_.get(), nullptr, nullptr, data_.get(), nullptr);
    }
    // One frame of the loop: a cleared screen, then the gadget.
    void Frame() {
        ClearScreen();
        bg_.Update(false);
    }

    SceneGadgetBackground bg_;
};

TEST_F(BackgroundTest, CutShowsTheNewPictureInTheNextFrame) {
    bg_.Start(1, SceneGadgetBackground::Cut);
    Frame();
    EXPECT_EQ(Px(640, 360), 0xff0000u);
    bg_.Start(2, SceneGadgetBackground::Cut);
    Frame();
    EXPECT_EQ(Px(0, 0), 0x0000ffu);
    EXPECT_EQ(Px(1279, 719), 0x0000ffu);
    EXPECT_EQ(bg_.previousId, 1);
}

TEST_F(BackgroundTest, TileWipeDarkensFromTheLeftHoldsAndUncovers) {
    bg_.Start(1, SceneGadgetBackground::Cut);
    Frame();
    bg_.Start(2, SceneGadgetBackground::TileWipe);
    struct Probe { int frame; int leftRed, rightRed, leftBlue, rightBlue; } probes[] = {
        // Covering: the left column is fully covered at half strength, the right not yet.
        {15, 127, 255, 0, 0},
        {29, 8, 8, 0, 0},
        // Covered: only the tiles, at full strength.
        {31, 0, 0, 0, 0},
        {50, 0, 0, 0, 0},
        // Uncovering: the new picture under tiles at phase2 / 10, the left column first.
        {51, 0, 0, 25, 25},
        {52, 0, 0, 106, 51},
        {60, 0, 0, 255, 255},
    };
    int frame = 0;
    for (const Probe& p : probes) {
        while (frame < p.frame) {
            Frame();
            ++frame;
        }
        const std::uint32_t left = Px(16, 300), right = Px(1270, 300);
        EXPECT_NEAR(R(left), p.leftRed, 2) << "frame " << p.frame;
        EXPECT_NEAR(R(right), p.rightRed, 2) << "frame " << p.frame;
        EXPECT_NEAR(B(left), p.leftBlue, 2) << "frame " << p.frame;
        EXPECT_NEAR(B(right), p.rightBlue, 2) << "frame " << p.frame;
    }
    EXPECT_EQ(bg_.phase1 + bg_.phase2 + bg_.phase3, 0);
}

TEST_F(BackgroundTest, TileWipeLeftColumnDarkensFirst) {
    bg_.Start(1, SceneGadgetBackground::Cut);
    Frame();
    bg_.Start(2, SceneGadgetBackground::TileWipe);
    for (int f = 0; f < 10; ++f) Frame();
    int previous = -1;
    for (int column = 0; column < 40; column += 3) {
        const int red = R(Px(column * 32 + 16, 360));
        EXPECT_GE(red, previous) << column;
        previous = red;
    }
    EXPECT_LT(R(Px(16, 360)), R(Px(1270, 360)));
}

TEST_F(BackgroundTest, CrossFadeShowsThePreviousVariantUnderTheNewPicture) {
    bg_.Start(1, SceneGadgetBackground::Cut);
    Frame();
    bg_.Start(2, SceneGadgetBackground::CrossFade);
    struct Probe { int frame; int green, blue; } probes[] = {
        {1, 247, 8}, {15, 127, 127}, {29, 8, 246}, {30, 0, 255}, {40, 0, 255}};
    int frame = 0;
    for (const Probe& p : probes) {
        while (frame < p.frame) {
            Frame();
            ++frame;
        }
        const std::uint32_t px = Px(640, 360);
        EXPECT_NEAR(G(px), p.green, 2) << "frame " << p.frame;
        EXPECT_NEAR(B(px), p.blue, 2) << "frame " << p.frame;
        EXPECT_EQ(R(px), 0) << "frame " << p.frame;
    }
    // A change to picture 0 leaves the old variant for 30 frames, then nothing.
    bg_.Start(0, SceneGadgetBackground::CrossFade);
    EXPECT_EQ(bg_.currentId, 0);
}

TEST_F(BackgroundTest, StartingTheCurrentPictureChangesNothing) {
    bg_.Start(1, SceneGadgetBackground::CrossFade);
    Frame();
    const int phase = bg_.phase1;
    bg_.Start(1, SceneGadgetBackground::TileWipe);
    EXPECT_EQ(bg_.phase1, phase);
    EXPECT_EQ(bg_.mode, SceneGadgetBackground::CrossFade);
}

TEST_F(BackgroundTest, WipePicturesFollowTheProgress) {
    struct Case { double p; int out, in; } cases[] = {
        {-0.5, 380, 392}, {0.0, 380, 392}, {0.01, 381, 393}, {0.08, 381, 393}, {0.09, 382, 394},
        {0.5, 386, 398},  {0.83, 390, 402}, {0.84, 391, 403}, {1.0, 391, 403}, {7.0, 391, 403},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WipeImageOut(c.p), c.out) << c.p;
        EXPECT_EQ(WipeImageIn(c.p), c.in) << c.p;
    }
}

TEST_F(BackgroundTest, ClearReleasesBothPictures) {
    bg_.Start(1, SceneGadgetBackground::Cut);
    Frame();
    bg_.Start(2, SceneGadgetBackground::CrossFade);
    Frame();
    EXPECT_GT(data_->ImageBackground[1].graphF, 0);
    EXPECT_GT(data_->ImageBackground[2].graph, 0);
    WriteSolid("resource/bg/bg005.jpg", 8, 8, Argb(1, 1, 1));
    graphic_->LoadBackground(5);
    bg_.Clear();
    EXPECT_EQ(data_->ImageBackground[2].graph, 0);
    EXPECT_GT(data_->ImageBackground[5].graph, 0);   // only the gadget's own pictures
}

// Event stills: drawn once into the work screens, cross-faded every frame.
class StillTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        Still(1, "resource/still/st001.png", Argb(255, 0, 0));
        Still(2, "resource/still/st002.png", Argb(0, 0, 255));
        // Still 3: each 64-pixel block's corner coloured by its place, the rest white.
        WritePng("resource/still/st003.png", 1280, 720, [](int x, int y) {
            return x % 64 == 0 && y % 64 == 0 ? Argb(x / 64 * 12, y / 64 * 20, 99) : Argb(255, 255, 255);
        });
        Row(3, "resource/still/st003.png");
        Row(4, "resource/still/missing.png");
        SetupGraphic();
        file_ = std::make_unique<ManagerFile>();
        cg_.Setup(nullptr, nullptr, graphic_.get(), nullptr, file_.get(), data_.get(), nullptr);
    }
    void Row(int id, const char* path) {
        ImageStillDetailRow& r = *data_->ImageStillDetail.Edit(id);
        r.valid = 1;
        r.id = id;
        r.path = std::u16string(path, path + std::char_traits<char>::length(path));
    }
    void Still(int id, const char* path, std::uint32_t argb) {
        WriteSolid(path, 16, 9, argb);
        Row(id, path);
    }
    // One frame: the scenes below leave a green screen, then the still.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            KitSetBlendMode(KitBlendNone, 0);
            KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(0, 160, 0), 1);
            cg_.Update();
        }
    }

    std::unique_ptr<ManagerFile> file_;
    SceneGadgetBackgroundEventCg cg_;
};

TEST_F(StillTest, ChangesCrossFadeOverThirtyFrames) {
    struct Step { int still, mode, frames; std::uint32_t want; } steps[] = {
        {1, 0, 1, 0xff0000},    // a cut shows the still at once
        {2, 2, 1, 0xf70008},    // to another: the new one over the old, 1/30 in
        {0, 0, 14, 0x7f0080},   // midway: half and half
        {0, 0, 15, 0x0000ff},
        {0, 2, 15, 0x00507f},   // to none: the old one thins out over what lies below
        {0, 0, 15, 0x00a000},
        {1, 2, 15, 0x7f5000},   // from none: the new one over what lies below
        {4, 2, 15, 0xff0000},   // a still whose file is missing draws nothing over the old one
        {0, 0, 15, 0x00a000},   // which then goes
    };
    int n = 0;
    for (const Step& s : steps) {
        if (s.still != 0 || s.mode != 0) cg_.Start(s.still, s.mode);
        Frames(s.frames);
        const std::uint32_t px = Px(640, 360);
        EXPECT_NEAR(R(px), R(s.want), 2) << "step " << n << std::hex << " got " << px;
        EXPECT_NEAR(G(px), G(s.want), 2) << "step " << n << std::hex << " got " << px;
        EXPECT_NEAR(B(px), B(s.want), 2) << "step " << n << std::hex << " got " << px;
        ++n;
    }
    EXPECT_EQ(data_->ImageStillDetail[4].graph, -1);
}

TEST_F(StillTest, TheWorkScreensSwapAtEachChange) {
    cg_.Start(1, 0);
    const KitImageHandle first = data_->ImageMakeScreen[3].graph;
    EXPECT_GT(first, 0);
    cg_.Start(2, 2);
    EXPECT_EQ(data_->ImageMakeScreen[2].graph, first);
    EXPECT_EQ(cg_.previousStill, 1);
    EXPECT_EQ(cg_.shownStill, 2);
    EXPECT_EQ(cg_.phase1, 30);
    // The still two changes back is released; the one faded from is kept.
    cg_.Start(3, 2);
    EXPECT_EQ(data_->ImageStillDetail[1].graph, 0);
    EXPECT_GT(data_->ImageStillDetail[2].graph, 0);
}

TEST_F(StillTest, AStillThatFailedStaysFailed) {
    cg_.Start(4, 0);
    ASSERT_EQ(data_->ImageStillDetail[4].graph, -1);
    // Released by a change two steps on, and by a release of every still.
    cg_.Start(1, 2);
    cg_.Start(2, 2);
    EXPECT_EQ(data_->ImageStillDetail[4].graph, -1);
    graphic_->UnloadStill(-1);
    EXPECT_EQ(data_->ImageStillDetail[4].graph, -1);
    cg_.Start(4, 2);
    EXPECT_EQ(data_->ImageStillDetail[4].graph, -1);
}

TEST_F(StillTest, AReleasedWorkScreenIsDrawnAgain) {
    cg_.Start(2, 0);
    graphic_->ReleaseAll();   // as after a window switch
    Frames(1);
    EXPECT_EQ(Px(640, 360), 0x0000ffu);
}

TEST_F(StillTest, TheMosaicOptionShowsOneColourPerBlock) {
    file_->systemSave.switches[SystemSave::kSwitchMosaicStills] = 1;
    cg_.Start(3, 0);
    Frames(1);
    const std::vector<std::uint32_t> screen = Screen();
    auto at = [&](int x, int y) { return screen[static_cast<std::size_t>(y) * 1280 + x]; };
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 20; column += 19) {
            const std::uint32_t want = Argb(column * 12, row * 20, 99) & 0xffffff;
            // The block's far corner shows its top-left pixel; the bottom row is 16 pixels high.
            const int y = row == 11 ? 719 : row * 64 + 63;
            EXPECT_EQ(at(column * 64 + 63, y), want) << column << "," << row;
            EXPECT_EQ(at(column * 64, row * 64), want) << column << "," << row;
        }
    // Without the option the same picture is mostly white.
    file_->systemSave.switches[SystemSave::kSwitchMosaicStills] = 0;
    cg_.Start(1, 0);
    cg_.Start(3, 0);
    Frames(1);
    EXPECT_EQ(Px(100, 100), 0xffffffu);
}

class GadgetSetTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        SetupGraphic();
        file_ = std::make_unique<ManagerFile>();
        param_ = std::make_unique<SceneParam>();
        set_ = std::make_unique<SceneGadgetSet>();
        set_->Setup(nullptr, nullptr, graphic_.get(), nullptr, file_.get(), param_.get(), data_.get());
    }
    std::unique_ptr<ManagerFile> file_;
    std::unique_ptr<SceneParam> param_;
    std::unique_ptr<SceneGadgetSet> set_;
};

TEST_F(GadgetSetTest, SetupBindsAndResetsEveryGadget) {
    EXPECT_EQ(set_->damage.graphic, graphic_.get());
    EXPECT_EQ(set_->voiceCommon.param, param_.get());
    EXPECT_EQ(set_->voiceCommon.sheet, 30);
    EXPECT_EQ(set_->eventCg[2].sheet, 14);
    EXPECT_EQ(set_->background2.sheet, 14);
    EXPECT_EQ(set_->mood.kind, 53);
    EXPECT_EQ(set_->autoSaver.countdown, 10800);
    EXPECT_EQ(set_->eventCg[0].marks[0], -1);
}

TEST_F(GadgetSetTest, ResetClearsAllButTheThirdEventPicture) {
    set_->damage.Add(1, 2, 3, 0, 0, 0);
    set_->log.lines[4].text.push_back(u'x');
    set_->autoSaver.countdown = 5;
    set_->charaGraph.entries.push_back({});
    set_->scrollGroup.lines.push_back({});
    set_->eventTown.unitsPlaced = 3;
    for (auto& cg : set_->eventCg) {
        cg.queue.push_back(1);
        cg.length1 = 99;
    }
    set_->Reset();
    EXPECT_TRUE(set_->damage.entries.empty());
    EXPECT_TRUE(set_->log.lines[4].text.empty());
    EXPECT_EQ(set_->autoSaver.countdown, 10800);
    EXPECT_TRUE(set_->charaGraph.entries.empty());
    EXPECT_TRUE(set_->scrollGroup.lines.empty());
    EXPECT_EQ(set_->eventTown.unitsPlaced, 0);
    EXPECT_TRUE(set_->eventCg[0].queue.empty());
    EXPECT_TRUE(set_->eventCg[1].queue.empty());
    EXPECT_EQ(set_->eventCg[1].length1, 30.0);
    EXPECT_EQ(set_->eventCg[2].queue.size(), 1u);
    EXPECT_EQ(set_->eventCg[2].length1, 99);
}

TEST_F(GadgetSetTest, AResetLeavesNoBackgroundForTheNextGame) {
    // A talk's background still showing, or still fading in, when the game restarts.
    WriteSolid("resource/bg/bg001.jpg", 8, 8, Argb(255, 0, 0));
    WriteSolid("resource/bg/bg002.jpg", 8, 8, Argb(0, 0, 255));
    for (const int mode : {SceneGadgetBackground::Cut, SceneGadgetBackground::CrossFade}) {
        set_->background2.Start(1, SceneGadgetBackground::Cut);
        set_->background2.Start(2, mode);
        set_->Reset();
        ClearScreen();
        set_->background2.Update(false);
        EXPECT_EQ(Px(640, 360), 0u) << "mode " << mode;
        EXPECT_EQ(data_->ImageBackground[2].graph, 0) << "mode " << mode;
    }
}

TEST_F(GadgetSetTest, FrameRateDividesFortyNineIntervalsByFifty) {
    SceneGadgetFps& fps = set_->fps;
    for (int frame = 0; frame < 50; ++frame) {
        fps.Update();
        KitAdvanceClock(17);
    }
    EXPECT_EQ(static_cast<int>(fps.fps), 60);   // 49 intervals of 17 ms over 50
    // A clock that did not move keeps the last rate.
    for (int frame = 0; frame < 50; ++frame) fps.Update();
    EXPECT_EQ(static_cast<int>(fps.fps), 60);
}

TEST_F(GadgetSetTest, AutoSaverRunsOutEveryIntervalPlusOne) {
    SceneGadgetAutoSaver& saver = set_->autoSaver;
    saver.countdown = 2;
    saver.interval = 3;
    saver.file = nullptr;   // no save files in this test: it comes due, but writes nothing
    const bool want[] = {false, false, true, false, false, false, true};
    for (bool w : want) {
        EXPECT_FALSE(saver.Tick()) << "nothing written";
        EXPECT_EQ(saver.countdown == saver.interval, w);
    }
}

// A full disk or a missing folder: the autosave that came due tells the
// player, and its comment (a true Tick) is kept for a written save.
TEST_F(GadgetSetTest, AFailedAutosaveIsToldAndAWrittenOneIsNot) {
    const std::filesystem::path previous = std::filesystem::current_path();
    char folder[] = "/tmp/galvorne-autosave-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    std::filesystem::current_path(folder);
    std::ofstream("save") << "a file where the folder should be";
    SceneGadgetAutoSaver& saver = set_->autoSaver;
    saver.countdown = 0;
    const bool failed = saver.Tick();
    const std::size_t toldAfterFailure = set_->selecterAlert.pages.size();
    std::filesystem::remove("save");
    saver.countdown = 0;
    const bool written = saver.Tick();
    const std::size_t toldAfterSave = set_->selecterAlert.pages.size();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(failed);
    EXPECT_EQ(toldAfterFailure, 1u);
    EXPECT_EQ(set_->selecterAlert.pages.front().sound, SceneGadgetAutoSaver::kFailedSound);
    EXPECT_TRUE(written);
    EXPECT_EQ(toldAfterSave, 1u);
}

TEST_F(GadgetSetTest, StandingPicturePhasesCycle) {
    struct Mouth { int clock, phase; } mouths[] = {{0, 1}, {2, 1}, {3, 2}, {8, 2}, {9, 1}, {11, 0},
                                                   {15, 1}, {19, 2}, {27, 1}, {31, 0}, {35, 0}, {36, 1}, {-1, 0}};
    for (const Mouth& m : mouths) EXPECT_EQ(SceneGadgetCharaGraph::MouthPhase(m.clock), m.phase) << m.clock;
    struct Eye { int clock, blinkPhase, phase; } eyes[] = {
        {0, 0, 1}, {3, 0, 1}, {4, 0, 2}, {10, 0, 2}, {11, 0, 1}, {13, 0, 1}, {14, 0, 0}, {239, 0, 0},
        {240, 0, 1}, {120, 1, 1}, {0, 1, 0}};
    for (const Eye& e : eyes)
        EXPECT_EQ(SceneGadgetCharaGraph::EyePhase(e.clock, e.blinkPhase), e.phase) << e.clock << " " << e.blinkPhase;
}

TEST_F(GadgetSetTest, StandingPictureFacePartsComeFromTheirColumnsAndRows) {
    const int w = 10, h = 10;
    // Body grey; every face part its own colour: red from the part column, green from the row.
    auto part = [](int c, int r) { return Argb(30 + 30 * c, 30 + 30 * r, 200); };
    WritePng("resource/chara_t/t002.png", 1300 + 6 * w, 840, [&](int x, int y) {
        if (x < 1300) return Argb(90, 90, 90);
        return y < 6 * h ? part((x - 1300) / w, y / h) : Argb(0, 0, 0);
    });
    ImageCharaTatieRow& row = *data_->ImageCharaTatie.Edit(2);
    row.partWidth = w;
    row.partHeight = h;
    row.faceX = 650;
    row.faceY = 420;
    EventCharaRow& chara = *data_->EventChara.Edit(7);
    chara.picture = 2;
    ImageCharaTatieFaceRow& face = *data_->ImageCharaTatieFace.Edit(3);
    SceneGadgetCharaGraph& g = set_->charaGraph;
    const std::uint32_t body = 0x5a5a5au;
    auto at = [&](int c, int r) { return part(c, r) & 0xffffffu; };
    // Each case names one part; the others are 0 (or mouth set 9), which draw nothing.
    struct Case { int base, restMouth, mouth, eyes, brows; bool blink; std::uint32_t want; } cases[] = {
        {1, 0, 9, 0, 0, false, at(0, 0)},   // base n is row n - 1 of column 0
        {4, 0, 9, 0, 0, false, at(0, 3)},
        {0, 0, 9, 0, 0, false, body},
        {5, 0, 9, 0, 0, false, body},
        {0, 1, 0, 0, 0, false, at(1, 1)},   // mouth set 0 is rows 1..3 of column 1
        {0, 2, 0, 0, 0, false, at(1, 2)},
        {0, 0, 0, 0, 0, false, at(1, 3)},
        {0, 0, 1, 0, 0, false, body},       // no other mouth set is cut
        {0, 0, 9, 1, 0, false, at(2, 0)},   // eye set 1: column 2, rows 0..2
        {0, 0, 9, 2, 0, false, at(2, 3)},   // eye set 2: column 2, rows 3..5
        {0, 0, 9, 3, 0, false, at(3, 0)},
        {0, 0, 9, 8, 0, false, at(5, 3)},   // the last eye set
        {0, 0, 9, 8, 0, true, at(5, 5)},    // its third blink frame (clock 5)
        {0, 0, 9, 9, 0, false, body},
        {0, 0, 9, 0, 1, false, at(1, 0)},   // brow n is row n - 1 of column 1
        {0, 0, 9, 0, 4, false, at(1, 3)},
    };
    for (const Case& c : cases) {
        face.base = c.base;
        face.restMouth = c.restMouth;
        face.mouth = c.mouth;
        face.eyes = c.eyes;
        face.brows = c.brows;
        ClearScreen();
        g.DrawChara(7, 640, 360, 3, 5, c.blink, false, 0, 1.0, 0, true, false);
        EXPECT_EQ(Px(645, 364), c.want)
            << c.base << " " << c.restMouth << " " << c.mouth << " " << c.eyes << " " << c.brows << " " << c.blink;
    }
    // A blinking eye frame 2 drops the brow by 6 pixels: the eye shows above it.
    face.base = 0;
    face.mouth = 9;
    face.eyes = 1;
    face.brows = 2;
    ClearScreen();
    g.DrawChara(7, 640, 360, 3, 5, true, false, 0, 1.0, 0, true, false);
    EXPECT_EQ(Px(645, 362), at(2, 2));
    EXPECT_EQ(Px(645, 367), at(1, 1));
    ClearScreen();
    g.DrawChara(7, 640, 360, SceneGadgetCharaGraph::kNoFace, 0, false, false, 0, 1.0, 0, true, false);
    EXPECT_EQ(Px(640, 360), 0u);
}

}  // namespace
