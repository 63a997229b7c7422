// The game started headless over the built sample data, with one member of
// the first class saved and loaded back, for the tests of the town dialogs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "files/file_layer.h"
#include "framework/globals.h"
#include "framework/spine.h"
#include "kit/kit.h"
#include "menus/base/dialog_exchange.h"
#include "tests/common/sample_member.h"
#include "tests/e2e/replay_runner.h"

namespace sample_game {

inline SystemSave& System() { return g_managerFile.systemSave; }

// The four languages: the option's value and a tag to name it by.
inline constexpr std::pair<int, const char*> kFourLanguages[] = {{0, "ja"}, {1, "en"}, {2, "zh-Hant"}, {3, "zh-Hans"}};

// Texts are drawn and measured in the language from now on, as the options set it.
inline void SetGameLanguage(int language) {
    System().options[SystemSave::kOptionLanguage] = language;
    g_managerGraphic.language = language;
}

inline void StartGame() {
    KitSetFileReader(ReadGameFile);
    System().ClearSystemSave();
    System().SetSystemDefaults();
    ASSERT_TRUE(StartUpSettings(true));
    g_managerGadgetData.Load(&System().options[SystemSave::kOptionLanguage]);
    for (GadgetBase* gadget : std::initializer_list<GadgetBase*>{&g_gadgetSet.wait, &g_gadgetSet.controller,
                                                                 &g_gadgetSet.character}) {
        gadget->data = &g_managerGadgetData;
        gadget->file = &g_managerFile;
        gadget->initResource();
    }
    g_soundSet.Setup(&g_managerFile, &g_managerGadgetData);
    g_gadgetSet.ClearRequests();
    g_managerGraphic.Setup(&g_managerGadgetData);
    g_managerGraphic.ClearDisplayModeBytes();
    g_managerGraphic.LoadCgSheet(13);
    g_managerEvent.Init(&g_gadgetSet, &g_managerGadgetData, &g_managerFile, &g_soundSet);
    g_sceneSet.Setup(&g_gadgetSet, &g_managerEvent, &g_managerGraphic, &g_soundSet, &g_managerFile,
                     &g_managerGadgetData);
    g_managerGraphic.language = System().options[SystemSave::kOptionLanguage];
}

// The game started headless in a private copy of the game folder, made the
// working folder; shut down and the folder given back when it goes.
class HeadlessGame {
public:
    HeadlessGame() = default;
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;
    // `accelerated`: drawn by SDL's accelerated renderer in a window on the
    // display DISPLAY names.
    void Start(std::optional<unsigned> seed = std::nullopt, bool accelerated = false) {
        EnterFolder();
        // The kit seeds its draws as it starts up: the seed goes in with the options.
        KitHeadlessOptions options;
        if (seed) options.seed = *seed;
        options.accelerated = accelerated;
        options.copyToWindow = false;
        KitEnableHeadless(options);
        StartGame();
    }
    ~HeadlessGame() {
        if (!started_) return;
        // The pictures die with the kit: the next game of this process loads its own.
        g_managerGraphic.ReleaseMapTips();
        g_managerGraphic.ReleaseAll();
        KitShutDown();
        std::filesystem::current_path(previous_);
    }
    // Only the folder, for a test that runs the game's own main loop.
    void EnterFolder() {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_.path());
        started_ = true;
    }
    const std::filesystem::path& path() const { return folder_.path(); }

private:
    ReplayFolder folder_;
    std::filesystem::path previous_;
    bool started_ = false;
};

// Member 0: the first class with the second as sub class, saved in slot 3 and
// read back; `change` changes the game before it is saved. The game is past
// the first member's greeting, which opened Market Row.
inline void WriteSampleGame(const std::function<void(Player&)>& change = {}) {
    Player& p = g_managerFile.player;
    PlayerChara& m = StartSampleGame(p);
    p.eventSeen[1645] = 1;
    p.eventSeen[85] = 1;
    CharaInt(m, CharaField::SubClass) = 2;
    p.inventory[1].item = g_managerGadgetData.UnitClass[1].startWeapon;
    CharaInt(m, CharaField::WeaponSlot) = 1;
    if (change) change(p);
    ASSERT_TRUE(p.SaveSlot(3));
    p.ResetPlayer();
    ASSERT_TRUE(ManagerFile::LoadSlot(p, 3));
}

// A saved game standing in dungeon 1, floor 1, read back from its slot;
// `dress` changes the member before the game is saved.
inline void WriteGameInTheCellar(int slot, const std::function<void(PlayerChara&)>& dress = {}) {
    Player& p = g_managerFile.player;
    p.ResetPlayer();
    PlayerChara& m = p.roster[0];
    CharaInt(m, CharaField::Status) = kMemberStatusInUse;
    CharaInt(m, CharaField::Kind) = 1;
    CharaInt(m, CharaField::MainClass) = 1;
    CharaInt(m, CharaField::Level) = 3;
    if (dress) dress(m);
    p.counters[PlayerCounter::CurrentDungeon] = 1;
    p.counters[PlayerCounter::CurrentFloor] = 1;
    ASSERT_TRUE(p.SaveSlot(slot));
    p.ResetPlayer();
    ASSERT_TRUE(ManagerFile::LoadSlot(p, slot));
}

// What runs the helpers' frames when set: a road played through the whole
// game (whole_game.h) runs the game loop's own frames instead of the scene
// set's alone.
inline std::function<std::vector<std::uint32_t>(int)>& FrameRunner() {
    static std::function<std::vector<std::uint32_t>(int)> runner;
    return runner;
}

// What runs frames whose picture nobody looks at, when set: the whole game
// then skips reading the screen back.
inline std::function<void(int)>& FrameStepper() {
    static std::function<void(int)> stepper;
    return stepper;
}

// Saves every 20th frame the helpers run for a look by eye, when
// GALVORNE_SHOTS names a folder: <folder>/<Suite>.<Test>_<frame>.png.
inline void FlipbookFrame() {
    static int frame = 0;
    const char* folder = std::getenv("GALVORNE_SHOTS");
    if (folder == nullptr || ++frame % 20 != 0) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "frame";
    char number[16];
    std::snprintf(number, sizeof number, "_%05d", frame);
    KitSaveBackScreenPng(std::string(folder) + "/" + name + number + ".png");
}

// Runs n frames as the game's loop does (the kit's messages pumped first when
// `pumped`, so that injected mouse and keys reach the controller); the last
// one's picture, colours without alpha, when `picture` asks for it. Reading
// the screen back costs a full-screen copy, so frames run for what they do
// skip it.
inline std::vector<std::uint32_t> LoopFrames(int n, bool pumped, bool picture) {
    std::vector<std::uint32_t> shown;
    for (int i = 0; i < n; ++i) {
        if (pumped) KitPumpMessages();
        KitClearDrawTarget(nullptr);
        KitSetDrawTarget(KitBackScreen);
        g_sceneSet.Frame();
        g_gadgetSet.controller.Poll();
        if (picture && i == n - 1) {
            EXPECT_TRUE(KitReadBackScreen(shown));
        }
        FlipbookFrame();
        KitPresent();
    }
    for (auto& px : shown) px &= 0xFFFFFF;
    return shown;
}

// Runs frames and returns the last one's picture, colours without alpha.
[[nodiscard]] inline std::vector<std::uint32_t> RunFrames(int frames) {
    if (FrameRunner()) return FrameRunner()(frames);
    return LoopFrames(frames, false, true);
}

// Frames with the kit's messages pumped first, as the game's loop does, so
// that injected mouse and keys reach the controller.
[[nodiscard]] inline std::vector<std::uint32_t> PumpedFrames(int n) {
    if (FrameRunner()) return FrameRunner()(n);
    return LoopFrames(n, true, true);
}

// Frames run for what they do, not for what they show.
inline void StepFrames(int n) {
    if (FrameStepper()) FrameStepper()(n);
    else LoopFrames(n, false, false);
}

// Pumped frames run for what they do.
inline void PumpedSteps(int n) {
    if (FrameStepper()) FrameStepper()(n);
    else LoopFrames(n, true, false);
}

// A left click with the kit's message pump running between frames.
inline void PumpedClick(int x, int y) {
    KitInjectMouseMove(x, y);
    PumpedSteps(3);
    KitInjectMouseButton(1, true);
    PumpedSteps(1);
    KitInjectMouseButton(1, false);
    PumpedSteps(1);
}

inline std::uint32_t At(const std::vector<std::uint32_t>& screen, int x, int y) {
    return screen[static_cast<std::size_t>(y) * 1280 + x];
}

// A click of a mouse button (1 left, 2 right) at a point, the pointer resting there first.
inline void Click(int x, int y, int button = 1) {
    KitInjectMouseMove(x, y);
    StepFrames(3);
    KitInjectMouseButton(button, true);
    StepFrames(1);
    KitInjectMouseButton(button, false);
    StepFrames(1);
}

// The floor's title cover holds the field's input until it has faded out:
// walking starts only once it is gone.
inline void WaitForFloorTitle() {
    const SceneRecord& title = g_sceneSet.param.records[SceneId::DungeonFloor];
    for (int i = 0; i < 400 && title.isOpen; ++i) StepFrames(1);
    ASSERT_EQ(title.isOpen, 0) << "the floor title never closed";
}

// The open question is answered through its record, as the choice dialog
// hands an answer back when it closes.
inline void Answer(int value) {
    SceneParam& param = g_sceneSet.param;
    ASSERT_EQ(param.records[SceneIdMenuSelecter].isOpen, 1);
    g_sceneSet.sceneGadget.selecterMenu.answer = value;
    param.records[SceneIdMenuSelecter].closeStarted = 1;
    param.records[SceneIdMenuSelecter].closeRequest = 1;
    StepFrames(1);
}

inline SceneRecord& Record(int scene) { return g_sceneSet.param.records[scene]; }
inline InterfaceBattle& Battle() { return g_sceneSet.main.battle; }
inline BattleRequest& Request() { return g_sceneSet.param.battle; }
inline Player& Block() { return g_managerFile.player; }

// Runs frames until done() holds, at most limit of them; whether it held.
inline bool RunUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) StepFrames(1);
    return done();
}

// Runs frames until the scene is open and taking input (or gives up).
inline bool WaitOpen(int scene) {
    if (!RunUntil([scene] { return Record(scene).isOpen && !Record(scene).closeStarted; }, 200)) return false;
    PumpedSteps(20);
    return true;
}

// The question about to open is answered once it has.
inline void AnswerWhenOpen(int value) {
    ASSERT_TRUE(WaitOpen(SceneIdMenuSelecter));
    Answer(value);
    PumpedSteps(1);
}

// Notices close on a click.
inline void DismissNotices() {
    for (int i = 0; i < 3 && Record(SceneId::Alert).isOpen; ++i) {
        PumpedClick(640, 360);
        PumpedSteps(20);
    }
}

// A point on the talk window: keys advance a talk only while the pointer rests there.
constexpr int kTalkWindowX = 640, kTalkWindowY = 650;

// Reads a running talk on as a player does: the pointer rests on the talk
// window and Return advances each event line once it has shown for `read`
// frames. Composed lines (notices, first finds) hold no input, so Return
// would reach the scenes below too: they are left to run out. A question
// open over the talk is left to the caller.
struct TalkReader {
    int read = 60;
    const ManagerEventDetail* line = nullptr;
    int shown = 0;
    bool pointed = false;

    // One frame run, or three when Return was pressed.
    int Step() {
        StepFrames(1);
        const ManagerEventDetail* now = g_sceneSet.message.shownLine;
        shown = now != nullptr && now == line ? shown + 1 : 0;
        line = now;
        const bool asked = Record(SceneId::EventChoice).isOpen || Record(SceneIdMenuSelecter).isOpen ||
                           Record(SceneId::Alert).isOpen;
        if (line == nullptr || !line->holdInput || asked) return 1;
        if (!pointed) {
            KitInjectMouseMove(kTalkWindowX, kTalkWindowY);
            pointed = true;
        }
        if (shown < read) return 1;
        KitInjectKey(KitKey::Return, true);
        StepFrames(2);
        KitInjectKey(KitKey::Return, false);
        shown = 0;
        return 3;
    }
};

// A talk read on until done() holds, at most about limit frames; whether it held.
inline bool ReadTalkUntil(const std::function<bool()>& done, int limit) {
    TalkReader reader;
    for (int i = 0; i < limit && !done();) i += reader.Step();
    return done();
}

// A key pressed for two frames, then time for what it opens.
inline void Press(int key) {
    KitInjectKey(key, true);
    StepFrames(2);
    KitInjectKey(key, false);
    StepFrames(12);
}

// From the title into the loaded game's town; the picture after `frames`.
inline std::vector<std::uint32_t> EnterTheTown(int frames) {
    g_sceneSet.param.records[SceneIdTitle].closeRequest = 1;
    g_sceneSet.param.records[SceneId::Main].openRequest = 1;
    return RunFrames(frames);
}

// ---- Dungeon floors ----

inline InterfaceDungeon& Dungeon() { return g_sceneSet.main.dungeon; }
inline DungeonFloor& Floor() { return g_sceneSet.param.floor; }

// Sets out from the town for the dungeon and floor the loaded game stands
// in, by the call the town's dungeon list makes.
inline void SetOutFromTheTown() {
    const Player& p = Dungeon().context.file->player;
    Dungeon().player.map.EnterDungeon(p.counters[PlayerCounter::CurrentDungeon], p.counters[PlayerCounter::CurrentFloor]);
}

// From the title straight onto the loaded game's dungeon floor, once its
// floor title has closed and the party takes input; `built` gets the picture
// shown once the floor was built, under its title.
inline void EnterTheCellar(std::vector<std::uint32_t>* built = nullptr) {
    g_sceneSet.param.records[SceneIdTitle].closeRequest = 1;
    g_sceneSet.param.records[SceneId::Main].openRequest = 1;
    SetOutFromTheTown();
    const std::vector<std::uint32_t> shown = RunFrames(90);
    if (built) *built = shown;
    ASSERT_EQ(Floor().built, 1);
    ASSERT_NE(Floor().player, nullptr);
    WaitForFloorTitle();
}

// A floor cell of the start room one step from the party, cleared of
// symbols; false for a one-cell room.
inline bool FreeCellBesideParty(int* tx, int* ty) {
    const MapArea& room = Floor().areas[static_cast<std::size_t>(Dungeon().StartRoom())];
    const int sx = Floor().player->x, sy = Floor().player->y;
    *tx = sx;
    *ty = sy;
    if (sx < room.roomX1) *tx = sx + 1;
    else if (sx > room.roomX0) *tx = sx - 1;
    else if (sy < room.roomY1) *ty = sy + 1;
    else *ty = sy - 1;
    if (*tx == sx && *ty == sy) return false;
    MapCell& c = Floor().Cell(*tx, *ty);
    if (MapObject* o = Dungeon().FixtureAt(c.fixtureId)) o->active = 0;
    c.fixtureId = -1;
    if (MapObject* o = Dungeon().ActorAt(c.actorId)) o->active = 0;
    c.actorId = -1;
    return true;
}

// Holds the left button on cell (tx, ty) of the view for two frames.
inline void ClickCell(int tx, int ty) {
    KitInjectMouseMove(500 + (tx - Floor().player->x) * 72 + 36, 300 + (ty - Floor().player->y) * 72 + 36);
    KitInjectMouseButton(1, true);
    StepFrames(2);
    KitInjectMouseButton(1, false);
}

// ---- Battles ----

// One group of an enemy symbol: its UnitEnemyIndivid row, level and count.
struct FoeGroup {
    int individ = 0;
    int level = 1;
    int count = 1;
};

// An enemy symbol of up to three groups put one step from the party, and the
// party sent onto it by mouse; the symbol's actor id, or -1 (with a failure).
// `dress` changes the symbol before the party meets it.
inline int WalkIntoEnemySymbol(const std::vector<FoeGroup>& groups,
                               const std::function<void(MapObject&)>& dress = {}) {
    int tx = 0, ty = 0;
    if (groups.empty() || !FreeCellBesideParty(&tx, &ty)) {
        ADD_FAILURE() << "no cell for a symbol beside the party";
        return -1;
    }
    const int id = Dungeon().SpawnFoe(groups.front().individ, 1, groups.front().level);
    MapObject* foe = Floor().Actor(id);
    if (id < 0 || foe == nullptr) {
        ADD_FAILURE() << "no symbol of enemy " << groups.front().individ;
        return -1;
    }
    for (std::size_t g = 0; g < foe->groups.size(); ++g) {
        const FoeGroup wanted = g < groups.size() ? groups[g] : FoeGroup{0, 0, 0};
        foe->groups[g].individ = wanted.individ;
        foe->groups[g].level = wanted.level;
        foe->groups[g].count = wanted.count;
        foe->groups[g].meanCount = 1;
    }
    if (dress) dress(*foe);
    Dungeon().MoveObjectTo(tx, ty, *foe);
    ClickCell(tx, ty);
    return id;
}

// Frames until the battle is first drawn; that frame's picture.
inline std::vector<std::uint32_t> UntilBattleDrawn() {
    const BattleRequest& battle = g_sceneSet.param.battle;
    std::vector<std::uint32_t> shown;
    // An earlier game of the process may have left the drawn byte set.
    for (int i = 0; i < 200 && !(battle.BattleActive && battle.drawReady); ++i) shown = RunFrames(1);
    EXPECT_TRUE(battle.BattleActive && battle.drawReady) << "no battle started";
    return shown;
}

// The floor's fixture of a UnitEnemyIndivid row (the stairs, the exit), or null.
inline MapObject* FixtureOf(int individ) {
    for (int id : Dungeon().fixturePool.Used()) {
        MapObject& o = Floor().fixtures[static_cast<std::size_t>(id)];
        if (o.groups[0].individ == individ) return &o;
    }
    return nullptr;
}

// A gathering point of glow moss put on cell (tx, ty); null when none could be made.
inline MapObject* PlaceGatheringPoint(int tx, int ty) {
    const int id = Dungeon().SpawnFoe(151, 2, 1);
    if (id <= 0) return nullptr;
    MapObject& moss = Floor().fixtures[static_cast<std::size_t>(id)];
    Dungeon().MoveObjectTo(tx, ty, moss);
    return &moss;
}

// An int of a saved block at its byte offset.
inline std::int32_t BlockInt(const Player& p, std::size_t offset) {
    std::int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const std::uint8_t*>(&p) + offset, sizeof v);
    return v;
}

// Whether any pixel of the box differs between two pictures.
inline bool BoxChanged(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int x1, int y1,
                       int x2, int y2) {
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            if (At(a, x, y) != At(b, x, y)) return true;
    return false;
}

}  // namespace sample_game
