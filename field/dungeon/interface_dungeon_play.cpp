// Play on a built floor: the party's walk, the enemy turn and the encounter.
#include <algorithm>
#include <iterator>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "scenario/manager_event.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

// Scene records that the dungeon opens through their openRequest flags: the floor's title card and
// the map dialog.
constexpr int kFloorTitleScene = 61;
constexpr int kMapDialogScene = 62;
// CheckFloorStart tries this event first; while it starts, the episode queue is not touched.
constexpr int kFloorStartEvent = 2341;

// Gives -1, 0 or 1, the direction of one grid step across a difference. For example, Sign(-7) is
// -1.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// The gates run in a fixed order on each code, and each one returns. A floor request is handled,
// or the title or the start check is stepped, once per code. Only after all of them are through
// does the tick (code None) walk the party and the enemies.
void InterfaceDungeon::Command(int code) {
    SceneParam& param = *context.sceneParam;
    std::uint8_t* request = param.DungeonRequest;
    // The screen goes black over the fade-out: a new floor is built under
    // the hold and shows with the fade-in.
    if (param.FieldFade[0] > 0) return;
    if (param.FieldResume == 0) return;
    // This request comes from the stairs prompt or from the unbuilt-floor case below. It is
    // consumed here, so there is at most one build per code.
    if (request[kEnterFloor]) {
        request[kEnterFloor] = 0;
        InitFloor();
        if (context.record != nullptr) context.record->menuDepth = 0;
        context.file->player.counters[PlayerCounter::EncounterGrace] = 60;
        return;
    }
    // Leaving zeroes the floor and dungeon counters so the party counts as out. The scene change
    // itself was already requested by the prompt.
    if (request[kLeave]) {
        request[kLeave] = 0;
        Player& block = context.file->player;
        block.gameFlags[9] = 1;
        block.gameFlags[170] = 1;
        block.counters[PlayerCounter::CurrentFloor] = 0;
        block.counters[PlayerCounter::CurrentDungeon] = 0;
        return;
    }
    // A game saved away from town (only a damaged or edited save) comes
    // without its floor: build one where the party stands.
    if (!Floor().built) {
        // The next code takes the kEnterFloor branch above and builds the floor there.
        request[kEnterFloor] = 1;
        return;
    }
    if (param.CoverResume == 0) return;
    if (Floor().player == nullptr) return;
    // The title opens on the first code that gets this far. The code after it begins the
    // opening-event check.
    if (!request[kTitleShown]) {
        request[kTitleShown] = 1;
        param.records[kFloorTitleScene].openRequest = 1;
        return;
    }
    // CheckFloorStart is called again on each code while it reports a started event, so the
    // opening events play one after another. The flag is set on the first code where it starts
    // nothing.
    if (!request[kStartChecked]) {
        if (!CheckFloorStart()) request[kStartChecked] = 1;
        return;
    }
    // Queued events hold back the walk, the M key and the music alike.
    if (context.event != nullptr && !context.event->EventCommandQueue.empty()) return;
    if (KitIsKeyDown(KitKey::M)) CallUpEncounter();
    PlayDungeonBgm();
    // Only the tick walks on. Cancel opens the map dialog, either wheel direction flips fast mode,
    // and any other code does nothing.
    switch (code) {
        case InputCode::Cancel: param.records[kMapDialogScene].openRequest = 1; return;
        case InputCode::WheelUp:
        case InputCode::WheelDown:
            if (context.sound != nullptr) context.sound->se.Play(16, 1.0);
            // Fast mode is kept in the system save. When it is on, the tick calls MovePlayer
            // twice.
            context.file->systemSave.dungeonFastMode() ^= 1;
            return;
        case InputCode::None: break;
        default: return;
    }
    // A step taken here clears enemyTurnDone through AfterStep, so MoveEnemies in this same tick
    // gives the enemies one turn after the party's step. With no step, the enemies only glide.
    MovePlayer();
    if (context.file->systemSave.dungeonFastMode()) MovePlayer();
    MoveEnemies();
    // An encounter ends the tick before the prompts, so a battle comes ahead of the stairs under
    // the party.
    if (!param.battle.BattleActive && CheckEncounter()) return;
    // A stay or cancel sets kPromptAnswered, which keeps the prompt from asking again until
    // OnPlayerStep clears it.
    if (!request[kPromptAnswered] && CheckPrompts()) return;
    // Gathering runs once per cell reached, because OnPlayerStep clears the flag on the next step.
    if (!request[kGatherDone]) {
        request[kGatherDone] = 1;
        GatherAround();
    }
}

// This works only on a party cell whose actor slot is empty, and only when SpawnFoeGroup yields a
// group. kKeyEncounter marks the coming battle as called up by key.
void InterfaceDungeon::CallUpEncounter() {
    MapCell* cell = Floor().PlayerCell();
    if (cell == nullptr || cell->actorId != -1) return;
    std::vector<int> candidates;
    CollectFoeCandidates(candidates);
    const int id = SpawnFoeGroup(candidates, false);
    if (id < 0) return;
    // The symbol stands on the party's cell without a cell of its own: the
    // encounter check meets it, and the battle's end puts no other in its place.
    cell->actorId = id;
    context.sceneParam->DungeonRequest[kKeyEncounter] = 1;
}

// Returning true makes Command call this again on later codes. It returns false, which ends the
// opening, when neither the event nor an episode starts, or when the event manager or gadget set
// is absent.
bool InterfaceDungeon::CheckFloorStart() {
    ManagerEvent* event = context.event;
    SceneGadgetSet* gadgets = context.sceneGadget;
    if (event == nullptr || gadgets == nullptr) return false;
    if (event->StartEvent(kFloorStartEvent, true, true, false)) return true;
    std::uint8_t* request = context.sceneParam->DungeonRequest;
    // The voice plays once per floor request set, and only when an episode's boss is on the floor.
    if (!Floor().episodeFoes.empty() && !request[kEpisodeVoice]) {
        request[kEpisodeVoice] = 1;
        gadgets->voiceCommon.Play(52);
    }
    gadgets->eventTown.QueuePlaceEpisodes(15, true);
    return gadgets->eventTown.StartNextEpisode();
}

void InterfaceDungeon::PlayDungeonBgm() {
    if (context.sound == nullptr) return;
    context.sound->bgm.Play(Stage().bgm, 1, false, 1);
}

// Clearing enemyTurnDone gives the enemies their turn in this tick's MoveEnemies. stepCount counts
// the party's steps on this floor.
void InterfaceDungeon::AfterStep() {
    enemyTurnDone = false;
    OnPlayerStep();
    if (context.sound != nullptr) context.sound->se.Play(41, 1.0);
    Floor().stepCount += 1;
}

// The click target is snapped to cell pixels. The party glides into its current cell, and only
// once it has come to rest does it take the next step toward the target: rows first, then columns,
// so its path is L-shaped.
void InterfaceDungeon::MovePlayer() {
    DungeonFloor& f = Floor();
    MapObject* p = f.player;
    if (p == nullptr || !p->Placed()) return;
    // While the left button is held, each code re-aims and refreshes the 60-code timer, unless the
    // main scene has claimed the press.
    if (pressTaken && (KitReadMouseButtons() & 0x1)) {
        int mx = 0, my = 0;
        KitGetMousePosition(&mx, &my);
        // Pointer plus scroll gives a map pixel, truncated down to its cell's top-left corner. The
        // x axis is measured from kOriginX.
        clickPy = static_cast<int>(my + scrollY) / DungeonFloor::kCellSize * DungeonFloor::kCellSize;
        clickPx = (static_cast<int>(mx + scrollX) - DungeonFloor::kOriginX) / DungeonFloor::kCellSize *
                      DungeonFloor::kCellSize + DungeonFloor::kOriginX;
        clickTimer = 60;
    }
    Approach(&cursorPx, clickPx, 1.5);
    Approach(&cursorPy, clickPy, 1.5);
    if (clickTimer > 0) --clickTimer;
    // The glide runs at 6 px a code for 60 codes after the last press, then slows to 3.
    GlideObject(*p, clickTimer > 0 ? 6 : 3);
    p->arrived = (p->py == p->targetPy && p->px == p->targetPx) ? 1 : 0;
    // The camera keeps the party at screen pixel (500, 300).
    scrollX = p->px - 500.0;
    scrollY = p->py - 300.0;
    // Steps are taken only from rest, so each cell is fully glided into before the next step.
    if (!p->arrived) return;
    if (p->x != p->lastX || p->y != p->lastY) {
        p->lastX = p->x;
        p->lastY = p->y;
    }
    // This converts pixels back to cells, the inverse of the snap above.
    const int ty = clickPy / DungeonFloor::kCellSize;
    const int tx = (clickPx - DungeonFloor::kOriginX) / DungeonFloor::kCellSize;
    // Both axes may step in one call, a row step and then a column step, and each is followed by
    // its own AfterStep.
    if (StepToward(*p, ty, true)) AfterStep();
    if (StepToward(*p, tx, false)) AfterStep();
}

// Moves one cell along one axis toward the target, clamped to the grid. For example, at y 4 with
// target 7, next is 5. Nothing happens when already there, at the edge, or when CanPlayerEnter is
// not 1, so -1 off the floor is refused as well.
bool InterfaceDungeon::StepToward(MapObject& object, int target, bool rows) {
    const int limit = rows ? Rows() : Columns();
    const int at = rows ? object.y : object.x;
    int next = at;
    if (at < target && at < limit - 1) next = at + 1;
    else if (at > target && at > 0) next = at - 1;
    if (next == at) return false;
    const int x = rows ? object.x : next, y = rows ? next : object.y;
    if (CanPlayerEnter(x, y) != 1) return false;
    MoveObjectTo(x, y, object);
    return true;
}

// Moves the pixel position toward the cell's pixels by speed, vertical first. Facing is set to 0
// when moving up, 1 right, 2 down and 3 left.
void InterfaceDungeon::GlideObject(MapObject& o, int speed) {
    if (!o.active || !o.Placed()) return;
    o.targetPy = DungeonFloor::CellPixelY(o.y);
    o.targetPx = DungeonFloor::CellPixelX(o.x);
    // An object not yet drawn (py -1) appears 100 px below its cell and slides up into it. At
    // speed 10 that takes 10 codes.
    if (o.py == -1) {
        o.px = o.targetPx;
        o.py = o.targetPy + 100;
    }
    // Horizontal movement starts only once the row pixel matches. min and max stop overshoot: py
    // 70 toward 72 at speed 6 lands on 72.
    if (o.py != o.targetPy) {
        if (o.py < o.targetPy) {
            o.py = std::min(o.py + speed, o.targetPy);
            o.facing = 2;
        } else {
            o.py = std::max(o.py - speed, o.targetPy);
            o.facing = 0;
        }
    } else if (o.px != o.targetPx) {
        if (o.px < o.targetPx) {
            o.px = std::min(o.px + speed, o.targetPx);
            o.facing = 1;
        } else {
            o.px = std::max(o.px - speed, o.targetPx);
            o.facing = 3;
        }
    }
}

// d is 0 for a random step, 3 to chase the party, 4 to flee, and 2 to stand still, since no branch
// matches 2. Only strong symbols choose; the others always wander.
void InterfaceDungeon::MoveEnemy(MapObject& o) {
    const MapObject& p = *Floor().player;
    int d = 0;
    if (o.strong) {
        const int r = KitRandom(100);
        if (o.behaviourTimer > 0) {
            --o.behaviourTimer;
            d = o.behaviour;
        } else {
            // A roll above 66 wanders, above 33 flees, above 0 chases, and 0 stands still. The
            // choice is kept for the next three turns.
            d = r > 66 ? 0 : r > 33 ? 4 : r > 0 ? 3 : 2;
            o.behaviourTimer = 3;
            o.behaviour = d;
        }
        // A chaser well under the lead's level gives up. With lead 20, a level-12 symbol flees (12
        // < 14), a level-15 one wanders (15 < 17), and a level-17 one still chases.
        if (d == 3) {
            const int lead = CharaInt(context.file->player.roster[0], CharaField::Level);
            const int level = o.groups[0].level;
            if (level < lead - 6) d = 4;
            else if (level < lead - 3) d = 0;
        }
    }
    if (d == 0) {
        static constexpr int kStep[5][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, 0}};
        // A blocked random step leaves the symbol where it is for this turn.
        const int r = KitRandom(4);
        const int x = o.x + kStep[r][0], y = o.y + kStep[r][1];
        if ((x != o.x || y != o.y) && CanObjectEnter(o, x, y)) MoveObjectTo(x, y, o);
    } else if (d == 3 || d == 4) {
        int dx = Sign(p.x - o.x), dy = Sign(p.y - o.y);
        if (d == 4) {
            dx = -dx;
            dy = -dy;
        }
        // The two single-axis steps are tried in random order, and the first enterable one is
        // taken. A zero component is skipped, so a symbol in the party's row or column tries only
        // one step.
        const bool verticalFirst = KitRandom(100) < 50;
        const int tries[2][2] = {{verticalFirst ? 0 : dx, verticalFirst ? dy : 0},
                                 {verticalFirst ? dx : 0, verticalFirst ? 0 : dy}};
        for (const auto& t : tries) {
            if (t[0] == 0 && t[1] == 0) continue;
            if (CanObjectEnter(o, o.x + t[0], o.y + t[1])) {
                MoveObjectTo(o.x + t[0], o.y + t[1], o);
                break;
            }
        }
    }
}

// Every symbol glides at 10 px on each code, but the turn (cooldowns and moves) runs only once per
// party step. enemyTurnDone stays set until AfterStep clears it.
bool InterfaceDungeon::MoveEnemies() {
    DungeonFloor& f = Floor();
    // Pending spawns are placed before the id list is taken, so they glide and move in this same
    // tick.
    if (f.enemySpawnRequest > 0) {
        PlaceEnemies(f.enemySpawnRequest);
        f.enemySpawnRequest = 0;
    }
    const std::vector<int> ids = actorPool.Used();
    for (int id : ids) {
        MapObject& o = f.actors[static_cast<std::size_t>(id)];
        if (&o == f.player || !o.active || o.episodeBattle) continue;
        GlideObject(o, 10);
    }
    if (enemyTurnDone) return false;
    enemyTurnDone = true;
    // Cooldowns tick over the whole actor table, free entries included.
    for (MapObject& o : f.actors) {
        if (o.coolDownA > 0) --o.coolDownA;
        if (o.coolDownB > 0) --o.coolDownB;
    }
    for (int id : ids) {
        MapObject& o = f.actors[static_cast<std::size_t>(id)];
        if (&o == f.player || !o.active || o.episodeBattle || !o.Placed()) continue;
        GlideObject(o, 10);
        ++o.turnCount;
        // A symbol on the party's cell stays put so that the encounter check meets it.
        if (o.x == f.player->x && o.y == f.player->y) continue;
        MoveEnemy(o);
    }
    // turnCount is back to 0 once the turn ends.
    for (int id : ids) f.actors[static_cast<std::size_t>(id)].turnCount = 0;
    return true;
}

// A battle takes two calls. The first finds a symbol on the party's cell, fills the BattleRequest
// and arms it. The next call, while armed, sets BattleActive and the setup request. Both calls
// return true, which ends the tick.
bool InterfaceDungeon::CheckEncounter() {
    SceneParam& param = *context.sceneParam;
    BattleRequest& battle = param.battle;
    if (battle.BattleActive) return false;
    if (battle.encounterArmed) {
        if (context.record != nullptr) context.record->takesInput = 1;
        battle.encounterArmed = 0;
        battle.BattleActive = 1;
        battle.setupRequest = 1;
        battle.drawReady = 0;
        return true;
    }
    MapCell* cell = Floor().PlayerCell();
    if (cell == nullptr) return false;
    MapObject* foe = ActorAt(cell->actorId);
    // The party's own symbol and inactive symbols are not foes.
    if (foe == nullptr || !foe->active || foe->groups[0].individ == kPlayerSymbol) return false;
    battle.Reset();
    const ManagerGadgetData& data = *context.data;
    if (foe->episodeBattle) {
        const ScenarioEpisodeInfoBattleRow& row = data.ScenarioEpisodeInfoBattle[foe->episode];
        // The story goes on once the boss is beaten: the battle's end starts this event.
        if (context.sceneGadget != nullptr) context.sceneGadget->eventTown.episodeBattles.push_back(row.afterVictoryEvent);
        // An empty or "-" battle name falls back to the enemy row's text.
        battle.title = row.battleName.empty() || row.battleName == u"-" ? data.UnitEnemyIndivid[row.enemy].GetText2()
                                                                         : row.battleName;
    }
    for (std::size_t g = 0; g < 3; ++g) {
        battle.groupLevel[g] = foe->groups[g].level;
        battle.groupEnemy[g] = foe->groups[g].individ;
        battle.groupCount[g] = foe->groups[g].count;
        battle.groupShare[g] = foe->groups[g].meanCount;
    }
    // The symbol decides the battle's kind: its episode, its music and the title cover.
    battle.episode = foe->episode;
    battle.foeBattle = foe->strong;
    battle.episodeBattle = foe->episodeBattle;
    battle.episodeLink = -1;
    battle.titleKind = 0;
    if (foe->episodeBattle) {
        battle.episodeBattle = 1;
        battle.episodeBgm = foe->episodeBgm;
        battle.titleKind = 2;
    }
    // A strong symbol's cover takes precedence over an episode's.
    if (foe->strong) battle.titleKind = 1;
    // The battle draws its enemies once its opening has played: their
    // pictures decode meanwhile, a few files a frame, and load when first drawn.
    if (context.graphic != nullptr) {
        for (const EnemyGroup& g : foe->groups) context.graphic->DecodeEnemyGraphForIndividAhead(g.individ);
    }
    // The expedition remembers whom it met.
    const int met = foe->groups[0].individ;
    auto& metList = context.file->playerCache.met;
    // met is checked against the cache's size, so an out-of-range individ marks nothing.
    if (met >= 0 && met < static_cast<int>(std::size(metList))) metList[met] = 1;
    if (battle.episode != 0) {
        // An episode told before its battle starts now; one told in battle waits for it.
        const ScenarioEpisodeInfoRow& episode = data.ScenarioEpisodeInfo[battle.episode];
        if (!episode.eventInBattle && context.event != nullptr) context.event->StartEvent(episode.event, true, true, true);
        battle.preEventStarted = 1;
    }
    // Input stays off between arming the battle and its start.
    if (context.record != nullptr) context.record->takesInput = 0;
    // Armed on the request, so a restart or a new request disarms it.
    battle.encounterArmed = 1;
    return true;
}
