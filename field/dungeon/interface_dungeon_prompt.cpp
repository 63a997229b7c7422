// The stairs and the exit ask where to go when the party stands on them.
#include <algorithm>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"

namespace {

constexpr int kGo = 1, kLeaveDungeon = 2, kStay = 3;
constexpr int kNextFloorScene = 59;
constexpr int kResultScene = 26;
constexpr int kTextSound = 61;
constexpr int kGoSound = 101;
constexpr int kExitPassive = 49;

}  // namespace

int InterfaceDungeon::AskPrompt(int text, std::initializer_list<std::pair<int, int>> choices) {
    if (context.sceneGadget == nullptr || context.record == nullptr) return -1;
    SceneGadgetSelecterFlex& ask = context.sceneGadget->selecterMenu;
    // Built once: rebuilding while the dialog shows it would bring its text
    // page back after every Decide, and the question could never be answered.
    if (!promptPending_) {
        ask.Begin(0, 1, 1, 1);
        if (text >= 0) ask.AddText(player.GetSystemMessage(text), kTextSound, -1);
        for (const auto& [label, value] : choices)
            ask.AddChoice(SelecterChoice{player.GetSystemMessage(label), value, u"", 0, 0, value == kGo ? kGoSound : 16, -1});
        promptPending_ = true;
    }
    const int answer = ask.Ask(*context.record, 0);
    if (answer != 0) promptPending_ = false;
    return answer;
}

bool InterfaceDungeon::CheckPrompts() {
    DungeonFloor& f = Floor();
    MapCell* cell = f.PlayerCell();
    if (cell == nullptr) return false;
    MapObject* fixture = FixtureAt(cell->fixtureId);
    if (fixture == nullptr || !fixture->active) return false;
    // Any fixture under the party counts its floor as reached, a gathering point too.
    player.UpdateOpenFloors();
    const int individ = fixture->groups[0].individ;
    if (individ != kUpStairs && individ != kDownStairs && individ != kExitPoint) return false;
    SceneParam& param = *context.sceneParam;
    std::uint8_t* request = param.DungeonRequest;
    Player& block = context.file->player;
    std::int32_t& floor = block.counters[PlayerCounter::CurrentFloor];
    auto leave = [&]() {
        request[kLeave] = 1;
        player.map.RequestScene(kResultScene);
        return true;
    };
    int answer = 0;
    if (individ == kUpStairs) {
        answer = floor <= 1 ? AskPrompt(90, {{91, kLeaveDungeon}, {89, kStay}}) : AskPrompt(92, {{93, kGo}, {89, kStay}});
        if (answer == kGo) {
            floor -= 1;
            player.map.RequestScene(kNextFloorScene);
            request[kEnterFloor] = 1;
            request[kArrivedUp] = 1;
            return true;
        }
        if (answer == kLeaveDungeon) return leave();
    } else if (individ == kDownStairs) {
        // Not while an episode's boss is left on the floor.
        if (!f.episodeFoes.empty()) return false;
        answer = floor >= Floors() ? AskPrompt(86, {{89, kStay}}) : AskPrompt(87, {{88, kGo}, {89, kStay}});
        if (answer == kGo) {
            floor += 1;
            const int dungeon = block.counters[PlayerCounter::CurrentDungeon];
            if (dungeon >= 0 && dungeon < 50) {
                std::int32_t& deepest = block.dungeons[dungeon].deepestFloor;
                deepest = std::max(deepest, floor);
            }
            player.map.RequestScene(kNextFloorScene);
            request[kEnterFloor] = 1;
            request[kArrivedUp] = 0;
            return true;
        }
        if (answer == kLeaveDungeon) return leave();
    } else {
        if (player.skill.MaxPartyPassive(kExitPassive) == 0) {
            if (context.sceneGadget != nullptr)
                context.sceneGadget->selecterAlert.AddText(player.GetSystemMessage(94), kTextSound, -1);
            request[kPromptAnswered] = 1;
            return false;
        }
        answer = AskPrompt(-1, {{91, kLeaveDungeon}, {89, kStay}});
        if (answer == kGo || answer == kLeaveDungeon) return leave();
    }
    if (answer == 0) return false;
    // Stay or cancel: not asked again until the party steps off and back.
    if (context.record != nullptr && !context.record->takesInput) context.record->takesInput = 1;
    request[kPromptAnswered] = 1;
    return false;
}
