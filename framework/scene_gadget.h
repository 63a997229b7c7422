// The small screen-wide gadgets: log, frame rate, autosave countdown, moods,
// town events and common voices.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "framework/scene_gadget_base.h"

class SceneGadgetLog : public SceneGadgetBase {
public:
    struct Line {
        int kind = 0;
        std::u16string text;
        int values[3] = {};
        std::u16string second;
    };
    static constexpr int kLines = 300;
    void Clear() override;

    Line lines[kLines];
};

// The frame-rate display, drawn over everything while the option is on.
class SceneGadgetFps : public SceneGadgetBase {
public:
    static constexpr int kWindowFrames = 50;   // one measurement spans 49 intervals
    void Clear() override;
    void Update();

    double fps = 0;
    int frameCount = 0;
    std::uint8_t flag = 0;
    int start = 0, end = 0;
};

class SceneGadgetSelecterFlex;

// The town's autosave: every 10,801 frames while the party is in town.
class SceneGadgetAutoSaver : public SceneGadgetBase {
public:
    static constexpr int kInterval = 10800;
    static constexpr int kFailedText = 205;   // the save screen's failure notice
    static constexpr int kFailedSound = 61;
    void Clear() override;
    // True when the autosave came due and was written.
    bool Tick();
    // The save rotation; false when it failed, and then the player is told
    // as the save screen tells it.
    bool AutoSave();

    int countdown = kInterval;
    int interval = kInterval;
    SceneGadgetSelecterFlex* alert = nullptr;   // set by the scene gadget set
};

struct SceneRecord;

class SceneGadgetScene : public SceneGadgetBase {
public:
    void Reset() override {}
    // Moves a record's cursor over its whole list (not a page), and its depth
    // and list. sound: -1 silent, 0 the cursor sound when something moved,
    // else that sound.
    void MoveCursor(SceneRecord& record, int cursorDelta, int extraDelta, int depthDelta, int listDelta,
                    int soundId);
};

// What the mood and sunshine gadgets each hold: a kind, a colour and three values.
class SceneGadgetEffectTint : public SceneGadgetBase {
public:
    void Reset() override;
    void Clear() override;

    int kind = 0;
    int red = 255, green = 255, blue = 255, alpha = 255;
    int values[3] = {};
};

class SceneGadgetEffectMood : public SceneGadgetEffectTint {
public:
    void Reset() override;
};

class SceneGadgetEffectSunShine : public SceneGadgetEffectTint {};

class SceneGadgetCommonUI_NM001 : public SceneGadgetBase {
public:
    void Reset() override {}
};

// The town's event queue; the scenario's town rules fill and consume it.
class SceneGadgetEventTown : public SceneGadgetBase {
public:
    // The music and background an episode that presets its scene starts with.
    static constexpr int kPresetMusic = 5, kPresetBackground = 7;

    void Clear() override;
    // The three rebuilds of the town check, in this order.
    void RebuildPlaceEpisodes();
    void PlaceTownUnits();
    void RebuildPlaceBadges();
    bool QueuePlaceEpisodes(int place, bool force);
    bool StartNextEpisode();
    int FindTownUnitEvent(int unit, int place, bool guest) const;
    bool MatchTownUnitEvent(int row, int unit, int place, bool guest) const;
    bool IsTownUnitShown(int unit) const;
    bool PlaceTimeRule(int kind, int place) const;
    void PropagateBadges(int place);

    std::list<int> episodeQueue;
    std::list<int> episodeBattles;
    std::list<int> spareLists[4];
    int unitsPlaced = 0;
};

// The common voice lines; their playing belongs to the scenario.
class SceneGadgetVoiceCommon : public SceneGadgetBase {
public:
    void Reset() override;
    // Queues one voice group of the situation; false when nothing was queued.
    bool Play(int situation);
};
