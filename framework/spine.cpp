#include "framework/spine.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "files/file_layer.h"
#include "framework/data_check.h"
#include "framework/debug_output.h"
#include "framework/globals.h"
#include "framework/helpers.h"
#include "tables/table_loader.h"
#include "tables/text_format.h"

namespace {

SystemSave& System() { return g_managerFile.systemSave; }

template <class Step>
void TimedStep(const char16_t* label, Step step) {
    const int start = KitNowMilliseconds(0);
    step();
    DebugTimingLine(label, KitNowMilliseconds(0) - start);
}

void WaitFramePeriodFrom(int start) { KitWaitUntil(start + FramePeriodMs); }

constexpr int kStopLineFrames = 300;
constexpr int kStartSheet = 13;   // loaded by the graphics step
constexpr int kCommonSheet = 0;   // the sheet of scenes without one of their own
constexpr int kFileSheet = 2;     // the load screen's, the title's first dialog
constexpr std::size_t kPiecePixels = 1024 * 1024;   // of a sheet cut in a logo frame
constexpr std::size_t kMadePixels = 512 * 1024;     // of parts cut ahead made pictures in a logo frame
constexpr int kTitleWorkScreens = 2;                // the title keeps its still layers on these
constexpr const char16_t* kLogo = u"resource\\bg\\logo.png";
constexpr const char16_t* kLogo2 = u"resource\\bg\\logo2.png";
constexpr int kStopLineSize = 24, kStopLineWidth = 1200;   // 40 px in from either side

void RestartResets() {
    TimedStep(u"Gadget", [] { g_gadgetSet.ClearRequests(); });
    TimedStep(u"Scene", [] { g_sceneSet.Reset(); });
    TimedStep(u"Event", [] { g_managerEvent.Reset(); });
    TimedStep(u"SceneGadget", [] { g_sceneSet.sceneGadget.Reset(); });
    TimedStep(u"SceneParam", [] { g_sceneSet.param.Reset(); });
    g_gadgetSet.wait.counters[20] = 30.0;
    g_gadgetSet.controller.padLock = 60;
}

void StartUpSteps() {
    TimedStep(u"File", [] { g_managerFile.LogSaveCapacity(); });
    TimedStep(u"Data", [] { g_managerGadgetData.Load(&System().options[SystemSave::kOptionLanguage]); });
    TimedStep(u"initResource", [] {
        for (GadgetBase* gadget : std::initializer_list<GadgetBase*>{
                 &g_gadgetSet.wait, &g_gadgetSet.controller, &g_gadgetSet.character}) {
            gadget->data = &g_managerGadgetData;
            gadget->file = &g_managerFile;
            gadget->initResource();
        }
    });
    TimedStep(u"Sound", [] { g_soundSet.Setup(&g_managerFile, &g_managerGadgetData); });
    TimedStep(u"Gadget", [] { g_gadgetSet.ClearRequests(); });
    {
        // Sheet 13 loads after the line is formatted, so its time is not counted.
        const int start = KitNowMilliseconds(0);
        g_managerGraphic.Setup(&g_managerGadgetData);
        g_managerGraphic.ClearDisplayModeBytes();
        const int elapsed = KitNowMilliseconds(0) - start;
        g_managerGraphic.LoadCgSheet(kStartSheet);
        DebugTimingLine(u"Graphics", elapsed);
    }
    TimedStep(u"Event", [] {
        g_managerEvent.Init(&g_gadgetSet, &g_managerGadgetData, &g_managerFile, &g_soundSet);
    });
    TimedStep(u"Scene", [] {
        g_sceneSet.Setup(&g_gadgetSet, &g_managerEvent, &g_managerGraphic, &g_soundSet, &g_managerFile,
                         &g_managerGadgetData);
    });
}

// One line on a black screen for a few seconds, or until the window is
// closed; also on stderr, for a game started from a terminal.
void ShowStopLine(const std::u16string& line) {
    std::fprintf(stderr, "%s\n", ToUtf8(line).c_str());
    KitRegisterFontFile(ManagerGraphic::kFontFile);
    KitFontHandle font = KitCreateFont(u"", kStopLineSize, 0, 0);
    // A long line (many tables missing) is set smaller to fit on the screen.
    const int width = KitMeasureText(line.c_str(), static_cast<int>(line.size()), font);
    if (width > kStopLineWidth) {
        KitReleaseHandle(font, 0);
        font = KitCreateFont(u"", kStopLineSize * kStopLineWidth / width, 0, 0);
    }
    int t = KitNowMilliseconds(0);
    for (int frame = 0; frame < kStopLineFrames && KitPumpMessages() == 0; ++frame) {
        WaitFramePeriodFrom(t);
        t = KitNowMilliseconds(0);
        KitSetDrawTarget(KitBackScreen);
        KitClearDrawTarget(nullptr);
        KitSetBlendMode(KitBlendAlpha, 255);
        KitSetBrightness(255, 255, 255);
        KitDrawText(40, 340, line, KitMakeColor(255, 255, 255), font);
        KitPresent();
    }
}

}  // namespace

void PaceFrame(int* last) {
    WaitFramePeriodFrom(*last);
    *last = KitNowMilliseconds(0);
}

bool StartUpSettings(bool initKit, const std::function<void()>& beforeKitStart) {
    const std::u16string title = FormatText(u"Galvorne(%s)", {GameVersion});
    KitSetWindowTitle(title.c_str());
    KitSetWindowIcon(101);
    KitSetWindowStyle(5);
    KitSetDesktopCompositionOff(1);
    FileLayer::SetArchiveExtension(u"dat");
    KitShowMouseCursor(1);
    KitSetRunWhenInactive(1);
    KitSetLogFile(0);
    FileLayer::EnableArchives(1);
    const std::u16string key = FromUtf8(GALVORNE_ARCHIVE_KEY);
    FileLayer::SetArchiveKey(key.c_str());
    g_managerGraphic.setFullScreen(initKit, System().switches[SystemSave::kSwitchFullScreen] != 0);
    KitSetScreenFormat(1280, 720, 32, 60);
    if (initKit) {
        KitSetWaitForVSync(0);
        if (beforeKitStart) beforeKitStart();
        if (KitStartUp() == -1) return false;
    }
    KitSetDrawTarget(KitBackScreen);
    return true;
}

void ShowLogo(KitImageHandle logo, KitImageHandle logo2, const std::function<void()>& spareTime) {
    int t = KitNowMilliseconds(0);
    int i = 0;
    while (KitClearDrawTarget(nullptr) == 0 && KitPendingLoadCount() <= 0 && i < 90) {
        KitClearDrawTarget(nullptr);
        if (spareTime) spareTime();
        WaitFramePeriodFrom(t);
        t = KitNowMilliseconds(0);
        const double f = i / 30.0;
        ApplyBlendMode(KitBlendAlpha, (1.0 - f) * 255);
        KitDrawImage(0, 0, logo2, 1);
        ApplyBlendMode(KitBlendAlpha, f * 255);
        KitDrawImage(0, 0, logo, 1);
        ++i;
        KitPresent();
        KitSetBlendMode(KitBlendAlpha, 255);
    }
    KitSetBlendMode(KitBlendAlpha, 255);
    KitDrawImage(0, 0, logo, 0);
    KitPresent();
}

void HideLogo(KitImageHandle, KitImageHandle logo2, const std::function<void()>& spareTime) {
    int t = KitNowMilliseconds(0);
    int n = 40;
    while (KitPumpMessages() == 0 && n > 0) {
        KitClearDrawTarget(nullptr);
        if (spareTime) spareTime();
        WaitFramePeriodFrom(t);
        t = KitNowMilliseconds(0);
        ApplyBlendMode(KitBlendAlpha, n / 40.0 * 255);
        KitDrawImage(0, 0, logo2, 1);
        --n;
        KitPresent();
        KitSetBlendMode(KitBlendAlpha, 255);
    }
}

int ReadGameFile(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most) {
    switch (FileLayer::ReadAllBytes(path, out, most)) {
        case FileLayer::WholeRead::Read: return 1;
        case FileLayer::WholeRead::TooLarge: return KitFileTooLarge;
        case FileLayer::WholeRead::Missing: break;
    }
    // A file that may well be there: named as the tables name theirs, once
    // a want; a read ahead is named by the load that reads it again.
    if (FileLayer::LastOpenOutOfHandles()) {
        if (!KitReadingAhead()) ReportUnopenedFile(path, "the game goes on without it");
        return KitFileNoHandles;
    }
    return FileLayer::PathRefused(path) ? KitFileRefused : 0;
}

int GameMain() {
    KitEndOnOutOfMemory();
    KitKeepWithinAddressSpace(kAddressSpaceNeeded);
    KitSetFileReader(ReadGameFile);

    ManagerFile::HoldSaveFolder();
    g_managerFile.LoadSystem();
    System().switches[SystemSave::kSwitchMute] = 0;
    System().switches[SystemSave::kSwitchForcedOff] = 0;

    // While the kit starts, the logos are decoded on the kit's loading
    // thread. Once they are loaded, a worker reads the font file, has the
    // first sheets cut there, makes the tables' empty rows, takes back the
    // pages the kit's start left shared and decodes the title's music; it
    // touches only the file layer (the archives are locked), the kit's
    // decoded-ahead stores, a table of its own and the tables' rows. The
    // start-up steps take them. The first frame opens the overlays, on the
    // common sheet; the field's frame sheet is the largest load of the first
    // field frame; the load screen is the title's first dialog.
    if (!StartUpSettings(true, [] {
            KitDecodeImageFileAhead(kLogo);
            KitDecodeImageFileAhead(kLogo2);
        }))
        return -1;

    KitImageHandle logo = KitLoadImageFile(kLogo, 0);
    KitImageHandle logo2 = KitLoadImageFile(kLogo2, 0);
    std::atomic<bool> sheetsAsked = false;
    const auto readAhead = [&sheetsAsked] {
        ManagerGraphic::ReadAhead({kStartSheet, SceneSet::kTitleSheet, kFileSheet, kCommonSheet, SceneMain::kFrameSheet});
        sheetsAsked = true;
        // The tables' empty rows, made here rather than before the first
        // frame: nothing reads the tables before the "Data" step.
        g_managerGadgetData.MakeRows();
        // Without a session bus SDL's start forks a helper: so the steps do
        // not fault page by page on the scenes built before it.
        KitUnshareWrittenPages();
        KitDecodeSoundFileAhead(GadgetSoundBgm::FilePath(SceneTitle::kMusic).c_str());
    };
    // With no thread to be had the worker's steps are done here, before
    // the logo: the same start, only slower.
    std::thread ahead;
    if (!KitStartThread(ahead, readAhead, "starting up")) readAhead();
    // A piece a logo frame: the buffers the drawing reuses, the pictures of
    // the start's and the title's sheets as they are cut ahead, and the
    // title's work screens.
    int workScreens = 0;
    ShowLogo(logo, logo2, [&sheetsAsked, &workScreens] {
        if (KitPrepareFrameBufferPiece() != 0 || !sheetsAsked) return;
        for (int sheet : {kStartSheet, SceneSet::kTitleSheet})
            if (!ManagerGraphic::MakeAheadPiece(sheet, kMadePixels)) return;
        if (workScreens < kTitleWorkScreens) g_managerGraphic.GetWorkScreen(workScreens++);
    });
    if (ahead.joinable()) ahead.join();
    KitPrepareFrameBuffers();   // what a logo cut short left
    StartUpSteps();
    KitDropSoundsDecodedAhead();
    if (const std::string missing = MissingCoreTables(g_managerGadgetData); !missing.empty()) {
        ReportMissingGameFiles(g_managerGadgetData);
        KitReleaseHandle(logo, 0);
        KitReleaseHandle(logo2, 0);
        // The empty font rows took every font handle the kit has.
        g_managerGraphic.ReleaseFonts();
        KitDropImagesDecodedAhead();
        ShowStopLine(CoreTablesStopLine(missing));
        g_managerGraphic.ReleaseAll();
        KitShutDown();
        ManagerFile::ReleaseSaveFolder();
        return 1;
    }
    // What the first frames need beyond the steps is readied a piece a frame
    // as the logo fades, not on the title's first frame: the title's texts
    // and sky, the dialogs' opening sounds, and the sheets cut ahead (the
    // load screen's, the overlays', the field's frame). The files the
    // tables name are looked for there too.
    std::deque<std::function<bool()>> pieces;
    pieces.push_back([] {
        // In the fonts of the player's language, which the graphics manager
        // takes only once the logo is gone.
        const int kept = g_managerGraphic.language;
        g_managerGraphic.language = System().options[SystemSave::kOptionLanguage];
        g_sceneSet.title.ReadyFirstFrame();
        g_managerGraphic.language = kept;
        return true;
    });
    pieces.push_back([] {
        g_sceneSet.ReadyDialogSounds();
        return true;
    });
    pieces.push_back([] {
        ReportMissingGameFiles(g_managerGadgetData);
        return true;
    });
    for (int sheet : {kFileSheet, kCommonSheet, SceneMain::kFrameSheet})
        pieces.push_back([sheet, next = 0]() mutable {
            return g_managerGraphic.LoadCgSheetPiece(sheet, &next, kPiecePixels);
        });
    const auto onePiece = [&pieces] {
        if (!pieces.empty() && pieces.front()()) pieces.pop_front();
    };
    HideLogo(logo, logo2, onePiece);
    while (!pieces.empty()) onePiece();   // the fade cut short by a closed window
    KitReleaseHandle(logo, 0);
    KitReleaseHandle(logo2, 0);
    g_managerGraphic.language = System().options[SystemSave::kOptionLanguage];

    int last = 0;  // so the first frame does not wait
    int muteCooldown = 0;
    while (KitPumpMessages() == 0) {
        PaceFrame(&last);
        KitClearDrawTarget(nullptr);
        KitSetDrawTarget(KitBackScreen);

        g_sceneSet.EscapeKey(KitIsKeyDown(KitKey::Escape) != 0);

        if (muteCooldown > 0) --muteCooldown;
        if (KitIsKeyDown(KitKey::F6) && muteCooldown == 0) {
            std::uint8_t& mute = System().switches[SystemSave::kSwitchMute];
            mute = mute == 0 ? 1 : 0;
            muteCooldown = MuteCooldownFrames;
            g_managerFile.SaveSystem();
            g_soundSet.bgm.ApplyVolume();
            g_soundSet.me.ApplyVolume();
        }

        if (g_gadgetSet.RestartRequest) RestartResets();

        if (g_managerGraphic.recreateRequest) {
            g_managerGraphic.recreateRequest = 0;
            g_managerGraphic.ReleaseAll();
            g_managerGraphic.LoadIcons();
            for (SceneRecord& record : g_sceneSet.param.records) {
                record.backdropCaptured = 0;
                record.captureExtra = 0;
            }
        }

        LookAgainForUnlookedGameFiles();
        g_sceneSet.Frame();
        g_sceneSet.sceneGadget.fps.Update();
        g_gadgetSet.controller.Poll();
        if (g_gadgetSet.QuitRequest) break;

        g_managerFile.CountPlayFrame();
        KitPresent();
    }

    g_managerGraphic.ReleaseAll();
    KitShutDown();
    ManagerFile::ReleaseSaveFolder();
    return 0;
}
