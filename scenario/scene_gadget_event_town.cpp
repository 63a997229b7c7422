// Town units and episodes: what each town place offers, the NEW badges of
// the places, and the queue of episodes waiting to start.
//
// A place's record: its id, its one unit (-1 none), its units, guest units
// and episodes, its NEW, NEW episode and extra badges, and a spare int
// cleared with the units.
#include <algorithm>
#include <vector>

#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget.h"
#include "framework/scene_param.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kPlaces = 80;
constexpr int kEpisodeRows = 1500;
constexpr int kTownUnitRows = 150;
constexpr int kTownUnitEventRows = 1200;
constexpr int kMaxUnitsPerPlace = 5;
constexpr int kFlagNoEpisodes = 8;
constexpr int kFlag132 = 132;


// Zero entries are ignored, so a list of all zeros counts as met.
bool AllSeen(const Player& p, std::initializer_list<int> events) {
    for (int e : events)
        if (e != 0 && !EventSeen(p, e)) return false;
    return true;
}

// Zero entries are ignored, so a list of all zeros counts as met.
bool NoneSeen(const Player& p, std::initializer_list<int> events) {
    for (int e : events)
        if (e != 0 && EventSeen(p, e)) return false;
    return true;
}

// A dungeon outside 0 to 49 counts as floor 0.
int DeepestFloor(const Player& p, int dungeon) {
    return dungeon >= 0 && dungeon < 50 ? p.dungeons[dungeon].deepestFloor : 0;
}

bool InList(const std::list<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

}  // namespace

// An anyTime place accepts every kind. Otherwise phases 0 and 1 accept kinds 1, 4 and 6, phase 2
// accepts kinds 2, 3 and 4, and any other phase accepts all.
bool SceneGadgetEventTown::PlaceTimeRule(int kind, int place) const {
    if (data->TownPlace[place].anyTime) return true;
    switch (file->player.counters[PlayerCounter::WorldPhase]) {
        case 0:
        case 1: return kind == 1 || kind == 4 || kind == 6;
        case 2: return kind == 2 || kind == 3 || kind == 4;
        default: return true;
    }
}

// Each place from 1 to 79 gets the first valid row, in table order, that passes every test. A
// place therefore holds at most one episode, and flag 8 leaves all places empty.
void SceneGadgetEventTown::RebuildPlaceEpisodes() {
    const Player& p = file->player;
    for (TownPlaceState& place : param->townPlaces) {
        place.episodes.clear();
        place.hasNewExtra = 0;
    }
    if (p.gameFlags[kFlagNoEpisodes]) return;
    const int dungeon = p.counters[PlayerCounter::CurrentDungeon];
    const int floor = p.counters[PlayerCounter::CurrentFloor];
    for (int place = 1; place < kPlaces; ++place) {
        for (int r = 0; r < kEpisodeRows; ++r) {
            const ScenarioEpisodeInfoRow& row = data->ScenarioEpisodeInfo[r];
            if (!row.valid || row.event == 0 || EventSeen(p, row.event) || row.spare19 != place) continue;
            // A nonzero spare11 must be a fund index from 1 to 19 whose level is at least spare12;
            // any other nonzero value excludes the row.
            if (row.spare11 != 0) {
                const int level = row.spare11 > 0 && row.spare11 < 20 ? p.funds[row.spare11].level : 0;
                if (row.spare11 <= 0 || row.spare11 >= 20 || level < row.spare12) continue;
            }
            const bool flag132 = p.gameFlags[kFlag132] != 0;
            // spare14 = 1 needs flag 132 clear, and spare14 = 2 needs it set.
            if ((row.spare14 == 1 && flag132) || (row.spare14 == 2 && !flag132)) continue;
            const bool here = dungeon == row.spare23 && floor == row.spare24;
            const bool reached = DeepestFloor(p, row.spare23) >= row.spare24;
            // spare13 = 2 needs the party standing on dungeon spare23, floor spare24. spare13 = 5
            // accepts that, or having reached that floor when spare4 is set. Other values need the
            // floor reached. Example: deepest floor 7, spare24 = 5 counts as reached.
            if (row.spare13 == 2 && !here) continue;
            if (row.spare13 == 5 && !(here || (row.spare4 && reached))) continue;
            if (row.spare13 != 2 && row.spare13 != 5 && !reached) continue;
            if (!AllSeen(p, {row.spare16, row.spare17, row.spare18}) || !NoneSeen(p, {row.spare6, row.spare7, row.spare8}))
                continue;
            param->townPlaces[place].episodes.push_back(r);
            break;
        }
    }
}

// A unit is hidden while any valid row for it has its fromEvent seen and its untilEvent not seen.
bool SceneGadgetEventTown::IsTownUnitShown(int unit) const {
    const Player& p = file->player;
    for (const TownUnitUnDispRow& row : data->TownUnitUnDisp)
        if (row.valid && row.unit == unit && EventSeen(p, row.fromEvent) && !EventSeen(p, row.untilEvent)) return false;
    return true;
}

bool SceneGadgetEventTown::MatchTownUnitEvent(int r, int unit, int place, bool guest) const {
    const Player& p = file->player;
    const TownUnitEventRow& row = data->TownUnitEvent[r];
    if (!row.valid || row.unit != unit || row.place != place || row.event == 0) return false;
    const int chapter = p.counters[PlayerCounter::Chapter];
    // The chapter range is inclusive at both ends.
    if (chapter < row.stageMin || chapter > row.stageMax) return false;
    if (row.once && EventSeen(p, row.event)) return false;
    // Guest units match only rows with noPicture set, and pictured units only rows without it.
    if ((row.noPicture != 0) != guest) return false;
    if (!PlaceTimeRule(row.timeType, place)) return false;
    return AllSeen(p, {row.requires_[0], row.requires_[1], row.requires_[2]}) &&
           NoneSeen(p, {row.blockedBy[0], row.blockedBy[1], row.blockedBy[2]});
}

// The first pass takes only once-rows and the second only repeatable ones, so a pending once-event
// wins. Returns -1 when no row matches.
int SceneGadgetEventTown::FindTownUnitEvent(int unit, int place, bool guest) const {
    for (int pass = 0; pass < 2; ++pass)
        for (int r = 0; r < kTownUnitEventRows; ++r) {
            const bool once = data->TownUnitEvent[r].once != 0;
            if (once != (pass == 0)) continue;
            if (MatchTownUnitEvent(r, unit, place, guest)) return data->TownUnitEvent[r].event;
        }
    return -1;
}

void SceneGadgetEventTown::PlaceTownUnits() {
    // Runs once until unitsPlaced is cleared. Chapter 7 leaves every place without units.
    if (unitsPlaced) return;
    unitsPlaced = 1;
    for (TownPlaceState& place : param->townPlaces) {
        place.featuredUnit = -1;
        place.spare = 0;
        place.units.clear();
        place.guestUnits.clear();
    }
    if (file->player.counters[PlayerCounter::Chapter] == 7) return;
    for (int u = 1; u < kTownUnitRows; ++u) {
        const TownUnitRow& row = data->TownUnit[u];
        if (!row.valid || row.chara == 0 || !IsTownUnitShown(u)) continue;
        for (int k = 0; k < 5; ++k) {
            const int d = row.places[k];
            if (d <= 0 || d >= kPlaces || !PlaceTimeRule(row.timeTypes[k], d)) continue;
            // A character without a picture makes the unit a guest, kept in the separate guest
            // list.
            const bool guest = data->EventChara[row.chara].picture == 0;
            if (FindTownUnitEvent(u, d, guest) == -1) continue;
            std::list<int>& list = guest ? param->townPlaces[d].guestUnits : param->townPlaces[d].units;
            if (!InList(list, u)) list.push_back(u);
        }
    }
    // Places are handled in random order. Each place's units are cut at random to 1 when
    // singleUnit is set, otherwise to 5. The units a place keeps are then removed from every other
    // place, so a place picked earlier claims a shared unit. Guest lists are never trimmed.
    std::vector<int> order;
    for (int i = 0; i < kPlaces; ++i) order.push_back(i);
    while (!order.empty()) {
        const int i = PickRandomInt(order, true);
        if (i < 0 || i >= kPlaces) break;
        std::list<int>& units = param->townPlaces[i].units;
        const std::size_t keep = data->TownPlace[i].singleUnit ? 1 : kMaxUnitsPerPlace;
        while (units.size() > keep) {
            std::vector<int> pool(units.begin(), units.end());
            const int drop = PickRandomInt(pool, false);
            units.remove(drop);
        }
        if (units.size() == 1) param->townPlaces[i].featuredUnit = units.front();
        for (int other = 0; other < kPlaces; ++other)
            if (other != i)
                for (int u : units) param->townPlaces[other].units.remove(u);
    }
}

// ORs the place's three badges into each ancestor. Stepping stops at a parent outside 1 to 79 or
// after 80 steps.
void SceneGadgetEventTown::PropagateBadges(int place) {
    const TownPlaceState& child = param->townPlaces[place];
    // A parent chain walks at most every place once, so a cycle ends.
    int parent = data->TownPlace[place].parent;
    for (int steps = 0; steps < kPlaces && parent > 0 && parent < kPlaces; ++steps) {
        TownPlaceState& up = param->townPlaces[parent];
        up.hasNew |= child.hasNew;
        up.hasNewEpisode |= child.hasNewEpisode;
        up.hasNewExtra |= child.hasNewExtra;
        parent = data->TownPlace[parent].parent;
    }
}

// An unseen episode sets both badges, unless the place has been visited. Any listed unit whose
// current event is unseen sets hasNew. Badges are carried up only after every place is computed.
// hasNewExtra is not cleared here.
void SceneGadgetEventTown::RebuildPlaceBadges() {
    const Player& p = file->player;
    for (TownPlaceState& place : param->townPlaces) place.hasNew = place.hasNewEpisode = 0;
    for (int i = 0; i < kPlaces; ++i) {
        TownPlaceState& place = param->townPlaces[i];
        place.placeId = i;
        for (int e : place.episodes) {
            if (EventSeen(p, data->ScenarioEpisodeInfo[e].event)) continue;
            place.hasNew = place.hasNewEpisode = 1;
            if (p.placeVisited[i].visited) place.hasNew = place.hasNewEpisode = 0;
        }
        for (const bool guest : {false, true})
            for (int u : guest ? place.guestUnits : place.units) {
                const int e = FindTownUnitEvent(u, i, guest);
                if (e != -1 && !EventSeen(p, e)) place.hasNew = 1;
            }
    }
    for (int i = 1; i < kPlaces; ++i) PropagateBadges(i);
}

// force ignores the visited mark. The place's episode, and every episode reached through its next
// chain, is appended to episodeQueue, skipping those already queued.
bool SceneGadgetEventTown::QueuePlaceEpisodes(int place, bool force) {
    if (place <= 0 || place >= kPlaces) return false;
    if (file->player.placeVisited[place].visited && !force) return false;
    RebuildPlaceEpisodes();
    std::list<int>& episodes = param->townPlaces[place].episodes;
    if (episodes.empty()) return false;
    int e = episodes.front();
    episodes.pop_front();
    // A chain is followed at most the table's length, so a cycle ends.
    for (int steps = 0; e > 0 && e < kEpisodeRows && steps < kEpisodeRows; ++steps) {
        if (!InList(episodeQueue, e)) episodeQueue.push_back(e);
        e = data->ScenarioEpisodeInfo[e].next;
    }
    return true;
}

// Takes one episode off the queue. On every false return that episode is gone and nothing is
// started.
bool SceneGadgetEventTown::StartNextEpisode() {
    if (episodeQueue.empty()) return false;
    const int e = episodeQueue.front();
    episodeQueue.pop_front();
    if (e <= 0 || e >= kEpisodeRows) return false;
    const ScenarioEpisodeInfoRow& row = data->ScenarioEpisodeInfo[e];
    // A refused or already seen event leaves the queue without touching the scene.
    if (!ManagerEvent::IsEventId(row.event) || EventSeen(file->player, row.event)) return false;
    event->LoadEventFile(row.event, event->Language());
    if (event->eventLines[static_cast<std::size_t>(row.event)].empty()) return false;
    // The preset music and background are queued only once the script is known to have lines, and
    // ahead of the event's own lines.
    if (row.presetScene) {
        event->QueueBgm(kPresetMusic);
        event->QueueBg(kPresetBackground);
    }
    if (!event->StartEvent(row.event, true, true, false)) return false;
    // After a successful start, a battle episode adds its after-victory event to episodeBattles.
    if (row.battleEpisode) episodeBattles.push_back(data->ScenarioEpisodeInfoBattle[e].afterVictoryEvent);
    return true;
}
