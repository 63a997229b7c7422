// The scene records and the run-time state that scenes hand each other.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "field/dungeon/dungeon_floor.h"
#include "menus/overlays/control_guide.h"
#include "menus/overlays/upper_log_text.h"

// One record per scene id: requests, fades, input and menu cursors.
struct SceneRecord {
    std::uint8_t captureTaken = 0;
    std::uint8_t openRequest = 0;
    std::uint8_t hasInput = 0;
    std::uint8_t closeRequest = 0;
    std::uint8_t closeStarted = 0;
    int frames600 = 0;
    int frames6000 = 0;
    std::uint8_t isOpen = 0;
    std::uint8_t isVisible = 0;
    std::uint8_t takesInput = 0;
    std::uint8_t fadingIn = 0;
    std::uint8_t closing = 0;
    double fadeCounter = 0;
    double fadeLength = 0;
    double fadeAlpha = 0;
    int sceneId = 0;
    int listId = 0;
    int listExtra = 0;
    int menuDepth = 0;
    // The deepest menu depth (9 at every open, 1 for the message scene);
    // stepping the depth past either end wraps.
    int openValue = 0;
    int cursor[80][20] = {};
    int lastIndex[80][20] = {};
    int inputFrames = 0;
    int backdropCaptured = 0;
    int captureExtra = 0;
    std::uint8_t busy = 0;
    int fadeAlpha255 = 0;
    int askAnswer = 0;
};

// The encounter record: which enemy groups the battle is to be fought with,
// and the bytes the battle keeps while it runs.
struct BattleRequest {
    std::uint8_t byte0 = 0;
    std::uint8_t BattleActive = 0;
    std::uint8_t setupRequest = 0;
    std::uint8_t drawReady = 0;          // the battle is drawn once setup has run
    std::uint8_t transitionStarted = 0;  // the opening transition has begun
    std::uint8_t escaped = 0;
    std::uint8_t preEventStarted = 0;
    std::uint8_t firstFrameDone = 0;
    std::uint8_t turnVoiceDone = 0;
    std::uint8_t flags[4] = {};
    int groupLevel[3] = {};
    int groupEnemy[3] = {};              // UnitEnemyIndivid ids, 0 none
    int groupCount[3] = {};              // 0..8
    double groupShare[3] = {};           // the experience divisor
    int episode = 0;                     // ScenarioEpisodeInfo id, 0 none
    int episodeLink = 0;                 // the encounter sets it to -1
    int episodeBgm = 0;
    int transitionCounter = 0;
    int transitionLength = 0;
    int setupCleared = 0;
    std::uint8_t foeBattle = 0;
    std::uint8_t episodeBattle = 0;      // a longer opening transition
    std::u16string title;                // "-" after reset
    std::uint8_t encounterArmed = 0;
    std::uint8_t turnReady = 0;          // the actions of the turn may run
    int outcome = 0;                     // 0 running, 1 victory, 2 defeat
    int titleKind = 0;                   // 0 normal, 1 FOE battle, 2 episode battle
    std::uint8_t partyBusy = 0;          // queued entries still name the party: the formation waits

    // Leaves byte 0, the setup request and the draw byte as they are.
    void Reset();
};

// A town place's pending episodes.
struct TownPlaceState {
    int placeId = 0;
    int featuredUnit = -1;   // the place's one unit when exactly one remains
    std::list<int> units;        // TownUnit ids whose character has a standing picture
    std::list<int> guestUnits;   // TownUnit ids whose character has none
    std::list<int> episodes;     // ScenarioEpisodeInfo ids, at most one after a rebuild
    std::uint8_t hasNew = 0;          // something unseen here
    std::uint8_t hasNewEpisode = 0;   // an unseen episode here
    std::uint8_t hasNewExtra = 0;     // carried up the tree only
    int spare = 0;   // cleared with the unit lists; nothing reads it
    void Reset();
};

struct DirectRequest {
    int directId = 0;
    int x = 0;
    int y = 0;
};

// Values menus and dialogs hand each other.
struct MenuHandover {
    int values[3] = {};
    std::u16string text;
    int fourth;  // keeps its value across resets
    int sixth[2] = {};
    std::uint8_t PartyChanged = 0;
};

class SceneParam {
public:
    SceneParam();

    SceneRecord records[100];
    int mood[4] = {};
    BattleRequest battle;
    TownPlaceState townPlaces[80];
    std::uint8_t talkClosing = 0;   // the message window's first closing step is running
    std::uint8_t dungeonListFresh = 0;
    int FieldFade[3] = {};   // field fade: out, hold and in frames
    std::uint8_t newFlags[30] = {};
    DungeonFloor floor;
    std::uint8_t DungeonRequest[9] = {};
    int dungeonValue = 0;
    std::uint8_t FieldResume = 0;
    // The dungeon acts only while set: the covers set it as they close, the
    // result cover clears it while it shows.
    std::uint8_t CoverResume = 0;
    std::list<int> resumeList;
    std::list<DirectRequest> directRequests;
    std::uint8_t directStop = 0;
    UpperLogText upperLog;
    ControlGuide controlGuide;
    MenuHandover handover;
    int battleValues[2] = {};
    // The centre of each enemy group's picture; battle damage numbers rise there.
    int groupAnchorX[3] = {};
    int groupAnchorY[3] = {};

    // The run-time state after the records; restart, start-up and loading a game.
    void Reset();
    // x -1 stands for 640 and y -1 for 360, the screen centre.
    void PushDirectRequest(int directId, int x, int y);
};
