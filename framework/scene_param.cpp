/*
 * Returns the shared scene state to its starting values. The constructor zeroes each record's
 * close and answer bytes, resets all 80 town places and the handover's fourth value, then runs
 * Reset. Reset is what later restarts and loads run, so on those paths the town places and the
 * handover's fourth value keep what they hold.
 */
#include "framework/scene_param.h"

void BattleRequest::Reset() {
    BattleActive = 0;
    transitionStarted = escaped = preEventStarted = firstFrameDone = turnVoiceDone = 0;
    for (std::uint8_t& f : flags) f = 0;
    for (int i = 0; i < 3; ++i) {
        groupLevel[i] = groupEnemy[i] = groupCount[i] = 0;
        groupShare[i] = 0;
    }
    episode = episodeLink = episodeBgm = 0;
    transitionCounter = transitionLength = setupCleared = 0;
    foeBattle = episodeBattle = 0;
    title.assign(1, u'-');  // assigning the literal trips a false -Wrestrict in GCC 12
    encounterArmed = turnReady = 0;
    outcome = titleKind = 0;
}

void TownPlaceState::Reset() {
    placeId = 0;
    featuredUnit = -1;
    units.clear();
    guestUnits.clear();
    episodes.clear();
    hasNew = hasNewEpisode = hasNewExtra = 0;
    spare = 0;
}

SceneParam::SceneParam() {
    for (SceneRecord& r : records) {
        r.closeRequest = 0;
        r.closeStarted = 0;
        r.askAnswer = 0;
    }
    for (TownPlaceState& place : townPlaces) place.Reset();
    // fourth has no default initializer and Reset never sets it, so this is the only place it gets
    // a value.
    handover.fourth = 0;
    Reset();
}

void SceneParam::Reset() {
    for (int& m : mood) m = 0;
    battle.Reset();
    talkClosing = 0;
    dungeonListFresh = 1;
    for (int& v : FieldFade) v = 0;
    // The floor's request bytes go with it: a loaded game must not act on a
    // leave or enter request of the game before.
    floor.Clear();
    for (std::uint8_t& b : DungeonRequest) b = 0;
    FieldResume = 0;
    resumeList.clear();
    directRequests.clear();
    directStop = 0;
    upperLog.text.clear();
    upperLog.changed = 0;
    upperLog.shown = 0;
    controlGuide.Clear();
    for (int& v : handover.values) v = 0;
    handover.sixth[0] = handover.sixth[1] = 0;
    handover.text.clear();
    handover.PartyChanged = 0;
    battleValues[0] = battleValues[1] = 0;
}

void SceneParam::PushDirectRequest(int directId, int x, int y) {
    directRequests.push_back({directId, x == -1 ? 640 : x, y == -1 ? 360 : y});
}
