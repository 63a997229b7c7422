// A player of random input with aims: random keys, mouse moves, clicks,
// wheel and typed text drawn from a seed, and now and then a click aimed as a
// player means one: at a button the game has placed, mostly one on the way to
// the dungeon (the title's Load, yes, the town's Dungeons command, the
// dungeon list). On a floor errands come often and mostly walk the party
// toward the nearest enemy symbol, round the stairs, a few cells a click,
// until it steps on one and a battle begins. The soak and the play-frames
// benchmark play the game with it.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/globals.h"
#include "kit/kit.h"
#include "tests/common/floor_way.h"
#include "tests/common/sample_member.h"

namespace random_play {

// Keys a player uses, and a few more; Escape (back to the title) and F6
// (mute, saved) are drawn rarely so that play gets somewhere.
constexpr int kKeys[] = {KitKey::Up,     KitKey::Down,     KitKey::Left,   KitKey::Right, KitKey::Return,
                         KitKey::Z,      KitKey::X,        KitKey::LShift, KitKey::LControl, KitKey::Space,
                         KitKey::PageUp, KitKey::PageDown, KitKey::A,      KitKey::Backspace, KitKey::Tab,
                         KitKey::Num1,   KitKey::Delete};

// The town command that opens the dungeon list (its TownPlaceCommand row).
constexpr int kDungeonsCommand = 5;
// The main scene's cursor list that holds the open town command.
constexpr int kTownCommandList = 59;
// The main scene's list while a member's panel is open over the town.
constexpr int kMemberPanelList = 58;
// Choice values worth taking on the way to a floor: yes, and the title's Load.
constexpr int kYes = 1;
constexpr int kTitleLoad = 12;
// On a floor, the stairs' "stay" is worth taking too: their first choice on
// the first floor ends the expedition.
constexpr int kStay = 3;

inline bool Live(const UIButton& b) {
    return b.visible && b.enabled && b.placed && !b.stale && b.x2 > b.x1 && b.y2 > b.y1;
}

inline bool SceneShown(int id) {
    const SceneRecord& r = g_sceneSet.param.records[id];
    return r.isOpen && r.isVisible && !r.closing;
}

// The scene the player is dealing with: the topmost open one that takes
// input, the overlays aside.
inline const SceneBase* TopScene() {
    for (int position = SceneCount; position >= 1; --position) {
        const SceneBase* scene = g_sceneSet.ScenesInDrawOrder(position);
        if (scene == nullptr || scene->record == nullptr) continue;
        const int id = scene->record->sceneId;
        if (id == SceneId::UpperControl || id == SceneId::UpperLog || id == SceneId::UpperCommonDirect) continue;
        if (SceneShown(id) && scene->record->takesInput) return scene;
    }
    return nullptr;
}

class RandomPlayer {
public:
    explicit RandomPlayer(std::uint32_t seed) : rng_(seed) {}

    // The input of one frame.
    void Play() {
        for (auto it = held_.begin(); it != held_.end();) {
            if (--it->second <= 0) {
                KitInjectKey(it->first, false);
                it = held_.erase(it);
            } else {
                ++it;
            }
        }
        if (buttonHeld_ != 0) {
            KitInjectMouseButton(buttonHeld_, false);
            buttonHeld_ = 0;
        }
        // An aimed click runs over a few frames, untouched by other input.
        if (!plan_.empty()) {
            plan_.back()();
            plan_.pop_back();
            return;
        }
        // On an errand, clicks follow one another with a short look between.
        if (errand_ > 0) {
            if (pause_ > 0) {
                --pause_;
                return;
            }
            --errand_;
            pause_ = 6 + Roll(15);
            Aim();
            return;
        }
        // On a floor a player mostly clicks the way on, and through the
        // messages and questions met there: errands come often.
        if (g_sceneSet.param.floor.built && g_sceneSet.param.battle.BattleActive == 0 && Roll(25) == 0) {
            errand_ = 6 + Roll(12);
            return;
        }
        const int roll = Roll(1000);
        if (roll < 250) {
            const int key = Roll(2000) == 0 ? KitKey::Escape
                            : Roll(1000) == 0 ? KitKey::F6
                                              : kKeys[Roll(static_cast<int>(std::size(kKeys)))];
            if (std::none_of(held_.begin(), held_.end(), [key](const auto& h) { return h.first == key; })) {
                KitInjectKey(key, true);
                held_.push_back({key, 1 + Roll(key == KitKey::Escape ? 2 : 12)});
            }
        } else if (roll < 400) {
            KitInjectMouseMove(Roll(1280), Roll(720));
        } else if (roll < 480) {
            buttonHeld_ = Roll(5) == 0 ? 2 : 1;
            KitInjectMouseButton(buttonHeld_, true);
        } else if (roll < 510) {
            KitInjectMouseWheel(Roll(7) - 3);
        } else if (roll < 515) {
            std::u16string text;
            for (int n = 1 + Roll(4); n > 0; --n) text.push_back(Roll(3) == 0 ? u'\u3042' + Roll(80) : u'a' + Roll(26));
            KitInjectText(text);
        } else if (roll < 520) {
            errand_ = 4 + Roll(12);
        } else if (roll < 545) {
            Aim();
        }
    }

    int aimedClicks = 0;

private:
    int Roll(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // A click where a player means it: on a floor, a cell by the party, an
    // enemy symbol or a fixture; elsewhere a button the game has placed on
    // screen, mostly one on the way to a floor (the title's Load, yes, the
    // town's Dungeons command and its place, the dungeon list's rows).
    void Aim() {
        int tx = 0, ty = 0;
        const UIButton* button = nullptr;
        // Nothing to aim at: a click in the middle opens the title's menu
        // and turns the pages of a message.
        const bool floorCell = AimAtFloor(tx, ty);
        if (!floorCell) button = AimAtButton();
        ++aimedClicks;
        // The pointer follows a button that still slides in, or the cell as
        // the floor scrolls under the walking party, rests there so it takes
        // the hover, then presses and lets go. Run back to front.
        const auto follow = [button, floorCell, tx, ty] {
            if (floorCell) {
                const auto [x, y] = CellOnScreen(tx, ty);
                KitInjectMouseMove(x, y);
            } else if (button != nullptr && Live(*button)) {
                KitInjectMouseMove(std::clamp((button->x1 + button->x2) / 2, 0, 1279),
                                   std::clamp((button->y1 + button->y2) / 2, 0, 719));
            }
        };
        plan_ = {[] {}, [] { KitInjectMouseButton(1, false); },
                 [follow] {
                     follow();
                     KitInjectMouseButton(1, true);
                 }};
        for (int n = 0; n < 3; ++n) plan_.push_back(follow);
        KitInjectMouseMove(640, 360);
        follow();
    }

    // The party walks on a floor, free of battle and dialogs.
    static bool OnFreeFloor() {
        const SceneParam& param = g_sceneSet.param;
        return param.floor.built && param.floor.player != nullptr && param.battle.BattleActive == 0 &&
               TopScene() == &g_sceneSet.main;
    }

    // A cell the party may walk over on its way: one it may enter, without
    // a fixture (stairs end the floor, an exit the expedition).
    static bool Open(const InterfaceDungeon& dungeon, int x, int y) {
        return dungeon.CanPlayerEnter(x, y) == 1 && g_sceneSet.param.floor.Cell(x, y).fixtureId < 0;
    }

    // Whether the game, walking the party toward (tx, ty) a row step then a
    // column step at a time, brings it there over open cells.
    static bool WalksTo(const InterfaceDungeon& dungeon, int x, int y, int tx, int ty, bool roundFixtures) {
        for (bool moved = true; moved && (x != tx || y != ty);) {
            moved = false;
            for (const bool rows : {true, false}) {
                const int dx = rows ? 0 : (tx > x) - (tx < x), dy = rows ? (ty > y) - (ty < y) : 0;
                if ((dx == 0 && dy == 0) || dungeon.CanPlayerEnter(x + dx, y + dy) != 1) continue;
                x += dx;
                y += dy;
                if (roundFixtures && (x != tx || y != ty) && !Open(dungeon, x, y)) return false;
                moved = true;
            }
        }
        return x == tx && y == ty;
    }

    // The cell to click on the way to the nearest of the targets, by a
    // breadth-first search over the cells the party may enter: the furthest
    // cell of the path (a few steps on, on screen) the game walks to
    // straight. False when no target can be reached.
    bool TowardNearest(const InterfaceDungeon& dungeon, const MapObject& party, const std::set<int>& targets, int& tx,
                       int& ty) const {
        // Round the stairs if there is a way; over them if there is none.
        return TowardNearest(dungeon, party, targets, true, tx, ty) ||
               TowardNearest(dungeon, party, targets, false, tx, ty);
    }
    bool TowardNearest(const InterfaceDungeon& dungeon, const MapObject& party, const std::set<int>& targets,
                       bool roundFixtures, int& tx, int& ty) const {
        const std::vector<FloorCell> way = FloorWay(
            dungeon, {party.x, party.y}, [&](int x, int y) { return targets.count(y * DungeonFloor::kSide + x) != 0; },
            [&](int x, int y) { return !roundFixtures || Open(dungeon, x, y); });
        if (way.empty()) return false;
        // The furthest of the first steps that the walk reaches and the screen shows.
        tx = way.front().x;
        ty = way.front().y;
        for (int n = std::min(5, static_cast<int>(way.size())) - 1; n >= 0; --n) {
            const FloorCell c = way[static_cast<std::size_t>(n)];
            if (std::abs(c.x - party.x) > 5 || std::abs(c.y - party.y) > 3) continue;
            if (WalksTo(dungeon, party.x, party.y, c.x, c.y, roundFixtures)) {
                tx = c.x;
                ty = c.y;
                break;
            }
        }
        return true;
    }

    // The cell to click on a floor, or false to leave the floor alone: mostly
    // the way to the nearest enemy symbol (stepping on one begins a battle),
    // now and then to a fixture or a cell by the party.
    bool AimAtFloor(int& tx, int& ty) {
        if (!OnFreeFloor()) return false;
        if (Roll(8) == 0) return false;   // now and then the side buttons
        const DungeonFloor& floor = g_sceneSet.param.floor;
        InterfaceDungeon& dungeon = g_sceneSet.main.dungeon;
        const MapObject& party = *floor.player;
        tx = party.x - 2 + Roll(5);
        ty = party.y - 2 + Roll(5);
        const int pick = Roll(20);
        std::set<int> targets;
        if (pick < 17) {
            for (int id : dungeon.actorPool.Used()) {
                const MapObject& o = floor.actors[static_cast<std::size_t>(id)];
                if (&o != floor.player && o.active && o.Placed()) targets.insert(o.y * DungeonFloor::kSide + o.x);
            }
        } else if (pick < 18) {
            for (int id : dungeon.fixturePool.Used()) {
                const MapObject& o = floor.fixtures[static_cast<std::size_t>(id)];
                if (o.active && o.Placed()) targets.insert(o.y * DungeonFloor::kSide + o.x);
            }
        }
        if (!targets.empty()) TowardNearest(dungeon, party, targets, tx, ty);
        return true;
    }

    // The screen point of a floor cell as the dungeon is scrolled now.
    static std::pair<int, int> CellOnScreen(int tx, int ty) {
        const InterfaceDungeon& dungeon = g_sceneSet.main.dungeon;
        return {std::clamp(static_cast<int>(DungeonFloor::CellPixelX(tx) - dungeon.scrollX) + DungeonFloor::kCellSize / 2,
                           0, 1279),
                std::clamp(static_cast<int>(DungeonFloor::CellPixelY(ty) - dungeon.scrollY) + DungeonFloor::kCellSize / 2,
                           0, 719)};
    }

    const UIButton* AimAtButton() {
        const SceneBase* top = TopScene();
        if (top == nullptr) return nullptr;
        std::vector<const UIButton*> all, wanted;
        const auto add = [&](const UIButton& b, bool onTheWay) {
            if (!Live(b)) return;
            all.push_back(&b);
            if (onTheWay) wanted.push_back(&b);
        };
        for (const auto& [buttons, count] : top->buttonGroups)
            for (int i = 0; i < count; ++i) add(buttons[i], false);
        SceneMain& main = g_sceneSet.main;
        if (top == &main && main.record->listId != kMemberPanelList) {
            const int depth = main.record->menuDepth;
            if (depth == 0) {
                const int place = g_managerGadgetData.TownPlaceCommand[kDungeonsCommand].place;
                add(main.commandButtons[kDungeonsCommand], true);
                for (const UIButton& b : main.placeButtons) add(b, b.userValue == place);
            } else if (depth == 1 && main.record->cursor[kTownCommandList][0] == kDungeonsCommand) {
                for (const UIButton& b : main.dungeonList.dungeonButtons) add(b, true);
                for (const UIButton& b : main.dungeonList.floorButtons) add(b, true);
            }
        }
        const bool onFloor = g_sceneSet.param.floor.built != 0;
        for (const SceneDialogSelecterFlex* dialog : {&g_sceneSet.dialogMenuChoice, &g_sceneSet.dialogAlert,
                                                      &g_sceneSet.dialogEventChoice}) {
            if (top != dialog) continue;
            for (int i = 0; i < dialog->ChoiceCount() && i < SceneDialogSelecterFlex::kButtons; ++i) {
                const int value = dialog->shown[static_cast<std::size_t>(i)].value;
                add(dialog->buttons[i], value == kYes || value == kTitleLoad || (onFloor && value == kStay));
            }
        }
        const std::vector<const UIButton*>& from = !wanted.empty() && Roll(4) != 0 ? wanted : all;
        if (from.empty()) return nullptr;
        const UIButton* b = from[static_cast<std::size_t>(Roll(static_cast<int>(from.size())))];
        return b;
    }

    std::mt19937 rng_;
    std::vector<std::pair<int, int>> held_;   // key, frames left
    int buttonHeld_ = 0;
    std::vector<std::function<void()>> plan_;   // the coming frames' input, last first
    int errand_ = 0;   // aimed clicks still to come in a row
    int pause_ = 0;    // frames before the next one
};

// A private game folder for a run, made current: the built game's files
// linked in, a save folder of its own. Empty when it cannot be made.
inline std::filesystem::path EnterPrivateGameFolder(const char* gameDir, const char* prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const std::filesystem::path folder = pattern;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(gameDir, error))
        if (entry.path().filename() != "save") std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    if (error) {
        std::filesystem::remove_all(folder, error);
        return {};
    }
    std::filesystem::current_path(folder);
    return folder;
}

// Run `run` of a game played from `seed` (random input may quit the game,
// which is then started again): the headless kit set to run's own seed,
// which it returns for the player. `window`: drawn in a real window by the
// renderer a player gets.
inline std::uint32_t BeginHeadlessRun(std::uint32_t seed, int run, bool window = false) {
    const std::uint32_t runSeed = seed + static_cast<std::uint32_t>(run) * 7919u;
    KitHeadlessOptions options;
    options.seed = runSeed;
    options.window = window;
    KitEnableHeadless(options);
    return runSeed;
}

// A game in the town in every slot.
inline bool WriteTownSaves() {
    Player& p = g_managerFile.player;
    for (int slot = 1; slot <= kSaveSlotCount; ++slot) {
        PlayerChara& m = StartSampleGame(p);
        // On their feet (the rules cut it to the member's maximum), or the
        // dungeon list finds nobody to set out with; past the first member's
        // greeting, as a game saved in the town is.
        StatusValue(m, kStatusHp, StatusField::Current) = 9999;
        p.eventSeen[1645] = 1;
        p.eventSeen[85] = 1;
        if (!p.SaveSlot(slot)) return false;
    }
    p.ResetPlayer();
    return true;
}

}  // namespace random_play
