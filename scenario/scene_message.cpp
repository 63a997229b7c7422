/*
 * Drives an event's talk from the event manager's message list. On each Command call with no
 * input, RunScript executes and pops leading command lines until a message line is in front. It
 * copies that line into current for Draw, starts its voice and points shownLine at it. Advance
 * then logs and pops the line when its voice ends, the advance timer runs out or the player
 * advances. ExecuteEvent splices a started event's lines right behind the current one. An empty
 * list makes Close run twice, first a short wait and then the real close.
 */
#include "scenario/scene_message.h"

#include <iterator>
#include <list>

#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kMessageSheet = 13;
constexpr int kLogScene = 23;
constexpr int kExtraScene = 66;
constexpr int kStaffRollScene = 20;
constexpr int kDungeonResultScene = 26;
constexpr int kGameOverScene = 57;
// Set by ACTION 4 and cleared by ACTION 6.
constexpr int kFlagEventRunning = 180;
// Set by ACTION 71, cleared by ACTION 72 and by the real close in Close.
constexpr int kFlagStill = 183;
constexpr int kFlagCleared = 84;
constexpr int kLargeCue = 29;
constexpr int kSeDecide = 16;
constexpr int kSeCancel = 17;
constexpr int kSeLog = 61;
constexpr int kSeFunds = 49;

// Both ends are included: InRange(50, 0, 50) is true.
bool InRange(int value, int first, int last) { return value >= first && value <= last; }

}  // namespace

// The flag lives in param rather than in the scene; returning a reference lets Close and Draw set
// it in place.
std::uint8_t& SceneMessage::TalkClosing() const { return param->talkClosing; }

ManagerEventDetail* SceneMessage::ShownLine() const {
    // Only the front record of a non-empty list: a reset or a load may have freed it.
    if (shownLine == nullptr || event->EventMessageList.empty()) return nullptr;
    // Compared by address, so once the front line is popped this gives null until RunScript points
    // shownLine at the new front.
    return shownLine == &event->EventMessageList.front() ? shownLine : nullptr;
}

void SceneMessage::Reset() {
    direct.SetContext(Context());
    direct.Reset();
    // A restart lands here too: the next talk opens as the first one did.
    shownLine = nullptr;
    // Clearing current's command makes Draw skip the window, since it draws only window commands.
    current = ManagerEventDetail{};
    inputCooldown = 0;
    opened = 0;
    slideLength = kCloseSteps;
    slideCounter = 0;
    closeStep = 0;
    closingWindow = 0;
    windowShown = 1;
    nextSignShown = 0;
    largeCuePlayed = 0;
    fadeCounter = 0;
    fadeLength = kFadeLength;
    fadeColour = 0;
    fadeIn = 0;
    namePlateX = -500;
    advanceTimer = kAdvanceFrames;
    eventStartsThisFrame = 0;
}

void SceneMessage::Open() {
    SceneBase::Open();
    // Opened again during its closing fade, the talk starts its window afresh.
    if (opened && !closingWindow) return;
    largeCuePlayed = 0;
    file->player.gameFlags[kFlagCleared] = 0;
    record->openValue = 1;
    windowShown = 1;
    graphic->LoadCgSheet(kMessageSheet);
    slideLength = kCloseSteps;
    // The window starts slid out: Draw lowers slideCounter by one per frame and hides the window
    // until it reaches 0; during closing it climbs back, and DrawText's alpha falls, for example
    // 255 at 0 and 153 at 2.
    slideCounter = kCloseSteps;
    current.command.clear();
    sceneGadget->background2.Clear();
    sceneGadget->eventCg[1].Clear();
    closingWindow = 0;
    opened = 1;
    shownLine = nullptr;
    closeStep = 0;
    TalkClosing() = 0;
    namePlateX = -500;
    fadeLength = kFadeLength;
    fadeCounter = 0;
    fadeIn = 0;
    fadeColour = 0;
    advanceTimer = kAdvanceFrames;
    ClearButtonGroups();
    AddButtonGroup(&windowButton, 1);
}

bool SceneMessage::ChoiceAhead() const { return !event->pendingSelecterIds.empty() || event->currentSelecterId != 0; }

void SceneMessage::Close() {
    // A choice to come, or showing, keeps the talk open: its last line is the
    // question the player answers.
    if (ChoiceAhead()) return;
    if (!TalkClosing()) {
        // First step: a short wait with the scene still open; Draw counts it down.
        closeStep = kCloseSteps;
        TalkClosing() = 1;
        return;
    }
    // Second step, reached when Draw's countdown ends with the list still empty; if lines arrive
    // first, Draw clears the wait instead.
    StartClose();
    closingWindow = 1;
    TalkClosing() = 0;
    sceneGadget->background2.Start(0, 2);
    file->player.gameFlags[kFlagStill] = 0;
    gadget->controller.inputLock = 25;
    direct.Reset();
}

// Clearing opened makes the next Open run its full setup again.
void SceneMessage::AfterClose() {
    SceneBase::AfterClose();
    opened = 0;
    closingWindow = 0;
    sceneGadget->background2.Clear();
    direct.Reset();
    fadeLength = kFadeLength;
    fadeCounter = 0;
    fadeColour = 0;
    fadeIn = 0;
}

// True only with a shown line that is read, or with the skip-unread switch on, and when the code
// is action 4.
bool SceneMessage::SkipHolds(int code) const {
    const ManagerEventDetail* shown = ShownLine();
    if (shown == nullptr) return false;
    const bool skipUnread = file->systemSave.switches[SystemSave::kSwitchSkipUnread] != 0;
    return (shown->read || skipUnread) && gadget->controller.IsAction(code, 4);
}

bool SceneMessage::Command(int code) {
    const ManagerEventDetail* shown = ShownLine();
    // Between lines the talk holds the scenes below, but not a choice it waits on.
    const bool busy = shown ? shown->holdInput != 0 : event->currentSelecterId == 0;
    // While the close wait runs, input and the script are both ignored, but busy is still
    // reported.
    if (TalkClosing()) return busy;
    if (inputCooldown > 0) --inputCooldown;
    if (windowButton.focused && gadget->controller.IsAction(code, 5)) {
        sound->se.Play(kSeLog, 1.0);
        param->records[kLogScene].openRequest = 1;
        return busy;
    }
    // Skipping bypasses the input cooldown: HandleInput sees SkipHolds again and advances if the
    // window is shown.
    if (SkipHolds(code)) {
        nextSignShown = 1;
        HandleInput(code);
        return busy;
    }
    if (code == InputCode::None) {
        RunScript();
        // With no voice, a line advances after kAdvanceFrames idle calls: 120 decrements take the
        // timer to 0, and that call advances.
        if (advanceTimer > 0) --advanceTimer;
        if (sound->voice.current == -1) {
            // With no line left (a choice waits) nothing advances: an advance
            // drops the pad's held buttons, which would then press anew every frame.
            if (advanceTimer < 1 && !event->EventMessageList.empty()) Advance();
        } else if (KitIsSoundPlaying(sound->voice.current) != 1) {
            Advance();
        }
    } else if (windowButton.focused && inputCooldown < 1) {
        HandleInput(code);
        // With a cooldown of 5 and one decrement per call, the next handled press comes five calls
        // later.
        inputCooldown = 5;
    }
    // An empty list starts the first close step; Close returns at once while a choice is ahead.
    if (event->EventMessageList.empty()) Close();
    return busy;
}

void SceneMessage::HandleInput(int code) {
    if (ShownLine() == nullptr) return;
    const GadgetController& pad = gadget->controller;
    // Action 3 toggles the window; any other input while the window is hidden shows it again
    // instead of advancing.
    if (inputCooldown <= 0 && (pad.IsAction(code, 3) || (!windowShown && code != InputCode::None))) {
        sound->se.Play(kSeCancel, 1.0);
        windowShown = windowShown ? 0 : 1;
    } else if (inputCooldown <= 0 && pad.IsAction(code, 2)) {
        sound->se.Play(kSeDecide, 1.0);
        param->records[kExtraScene].openRequest = 1;
    } else {
        nextSignShown = 1;
        const bool advance =
            SkipHolds(code) || (inputCooldown <= 0 && (code == InputCode::Decide || pad.IsAction(code, 1)));
        if (advance && windowShown) {
            if (code == InputCode::Decide) sound->se.Play(kSeDecide, 1.0);
            Advance();
        }
    }
}

// Stops the voice, logs the front line under SpeakerName, pops it and clears shownLine, so the
// next idle RunScript shows the following line; with an empty list only the pad and the voice are
// reset.
void SceneMessage::Advance() {
    gadget->controller.padNow = 0;
    sound->voice.StopAll();
    std::list<ManagerEventDetail>& list = event->EventMessageList;
    if (list.empty()) return;
    event->LogMessageLine(list.front(), SpeakerName(list.front()));
    largeCuePlayed = 0;
    advanceTimer = kAdvanceFrames;
    list.pop_front();
    shownLine = nullptr;
}

// The argument text wins; otherwise the name comes from the character when a face is set, and an
// empty result slides the name plate out.
std::u16string SceneMessage::SpeakerName(const ManagerEventDetail& line) const {
    if (!line.argument.empty()) return line.argument;
    if (line.face != 0 && line.chara > 0) return GadgetCharacter::GetCharaName(data, line.chara);
    return {};
}

void SceneMessage::RunScript() {
    sceneGadget->charaGraph.mode = 2;
    // Cleared first so no pointer survives the pops below; it is set again only if a line remains.
    shownLine = nullptr;
    eventStartsThisFrame = 0;
    std::list<ManagerEventDetail>& list = event->EventMessageList;
    // Command lines run and are popped until a message line reaches the front.
    while (!list.empty()) {
        ManagerEventDetail& line = list.front();
        if (line.IsMessage()) {
            if (line.command == u"MSG_LARGE") line.large = 1;
            // The large cue plays once per line, because Advance clears largeCuePlayed.
            if (line.large && !largeCuePlayed) {
                largeCuePlayed = 1;
                direct.Start(kLargeCue, 0, 0, 0);
            }
            current = line;
            // voiceStarted stops the voice from restarting, since RunScript runs on every idle
            // call while the line is shown.
            if (!line.voicePath.empty() && line.voiceStarted == 0) sound->voice.Play(line.voicePath);
            line.voiceStarted = 1;
            break;
        }
        ExecuteCommand(line);
        if (line.command == u"GAMEOVER") break;
        list.pop_front();
    }
    if (list.empty()) return;
    shownLine = &list.front();
    if (!shownLine->showChara) return;
    // Faces 0 to 50 inclusive are shown; character 0 is skipped without a report.
    if (data->EventChara.Contains(shownLine->chara) && InRange(shownLine->face, 0, 50))
        sceneGadget->charaGraph.Show(shownLine->chara, shownLine->face, 0);
    else if (shownLine->chara != 0)
        ReportIgnored("event script: speaker or face out of range, speaker", shownLine->chara);
}

bool SceneMessage::ExecuteCommand(ManagerEventDetail& line) {
    line.language = event->Language();
    const std::u16string& c = line.command;
    // n is read from argument for the id commands, while SETFLG uses param4 and param5 and EVENT
    // uses eventArg; unknown commands do nothing, and the result is always false.
    const int n = ReadTableInt(line.argument);
    Player& saved = file->player;
    if (c == u"END") {
        gadget->RestartRequest = 1;
    } else if (c == u"BG") {
        // 0 and any id below the table size pass: with ten backgrounds, 9 starts and 10 is
        // reported.
        if (n == 0 || (n >= 1 && n < data->ImageBackground.size())) sceneGadget->background2.Start(n, 2);
        else ReportIgnored("event script: BG background id out of range", n);
    } else if (c == u"HCG") {
        if (n == 0 || (n >= 1 && n < data->ImageStillDetail.size())) sceneGadget->eventCg[1].Start(n, 2);
        else ReportIgnored("event script: HCG still id out of range", n);
    } else if (c == u"SETFLG") {
        if (InRange(line.param4, 0, 999)) saved.gameFlags[line.param4] = line.param5;
        else ReportIgnored("event script: SETFLG flag out of range", line.param4);
    } else if (c == u"ALERT") {
        sceneGadget->selecterAlert.AddText(FormatText(u"%s", {line.lines[0]}), kSeLog, -1);
    } else if (c == u"MOVE") {
        if (data->TownPlace.Contains(n)) {
            saved.counters[PlayerCounter::CurrentTownPlace] = n;
            player.PlayPlaceBgm();
        } else {
            ReportIgnored("event script: MOVE town place out of range", n);
        }
    } else if (c == u"EVENT") {
        ExecuteEvent(line);
    } else if (c == u"CHARA_CLEAR") {
        sceneGadget->charaGraph.HideAll();
    } else if (c == u"CHARA_ERASE") {
        sceneGadget->charaGraph.RemoveAll();
    } else if (c == u"BGM") {
        if (n == 0 || (n >= 1 && n < data->SoundBgm.size())) sound->bgm.Play(n, 1, true, 1);
        else ReportIgnored("event script: BGM music id out of range", n);
    } else if (c == u"ME") {
        // ME 0 stops the jingles instead of playing one.
        if (n == 0) sound->me.Stop(-1);
        else if (n >= 1 && n < data->SoundMe.size()) sound->me.Play(n, 600);
        else ReportIgnored("event script: ME jingle id out of range", n);
    } else if (c == u"GAMEOVER") {
        // The line stays in front and runs every frame; the cover is asked for once.
        if (!line.executed) param->records[kGameOverScene].openRequest = 1;
        line.executed = 1;
    } else if (c == u"FADEIN_BLACK" || c == u"FADEIN_WHITE") {
        // DrawFade turns fadeCounter/fadeLength into the overlay alpha: a fade-in goes from clear
        // to opaque and stays, since only a finished fade-out resets the colour; at 30 of 60 the
        // alpha is half, 127.5.
        fadeCounter = fadeLength;
        fadeColour = c == u"FADEIN_WHITE" ? 1 : 2;
        fadeIn = 1;
    } else if (c == u"FADEOUT") {
        fadeCounter = fadeLength;
        // FADEOUT keeps the last colour and takes the overlay from opaque to clear.
        fadeIn = 0;
    } else if (c == u"ACTION") {
        ExecuteAction(n);
    } else if (c == u"SE") {
        if (n >= 1 && n < data->SoundSe.size()) sound->se.Play(n, 1.0);
        else if (n != 0) ReportIgnored("event script: SE sound id out of range", n);
    } else if (c == u"DIRECT") {
        // Ids 0, 21, 53 and 54 do nothing, 30 requests the game-over scene, and other ids below
        // the table size start at (640, 360).
        if (n == 0 || n == 21 || n == 53 || n == 54) {
        } else if (n == 30) {
            param->records[kGameOverScene].openRequest = 1;
        } else if (n >= 1 && n < data->DirectInfo.size()) {
            direct.Start(n, 640, 360, 0);
        } else {
            ReportIgnored("event script: DIRECT id out of range", n);
        }
    }
    return false;
}

// After the few ids with scene effects are handled, any id in the table adds its row's funds, with
// a sound.
void SceneMessage::ExecuteAction(int n) {
    if (!data->EventAction.Contains(n)) {
        ReportIgnored("event script: ACTION out of range", n);
        return;
    }
    std::uint8_t* flags = file->player.gameFlags;
    switch (n) {
        case 1:
            param->DungeonRequest[InterfaceDungeon::kLeave] = 1;
            param->records[kDungeonResultScene].openRequest = 1;
            break;
        case 4: flags[kFlagEventRunning] = 1; break;
        case 6: flags[kFlagEventRunning] = 0; break;
        case 9: param->records[kStaffRollScene].openRequest = 1; break;
        case 71: flags[kFlagStill] = 1; break;
        case 72: flags[kFlagStill] = 0; break;
        default: break;
    }
    const int funds = data->EventAction[n].funds;
    if (funds > 0) {
        sound->se.Play(kSeFunds, 1.0);
        player.AddFunds(funds);
    }
}

void SceneMessage::ExecuteEvent(ManagerEventDetail& line) {
    // An event that is already queued or running (itself, or a cycle) is not
    // started again, and a chain of starts is bounded within one frame.
    if (event->IsEventQueued(line.eventArg) || eventStartsThisFrame >= kEventStartsPerFrame) {
        ReportIgnored("event script: EVENT of an event already running", line.eventArg);
        return;
    }
    ++eventStartsThisFrame;
    std::list<ManagerEventDetail>& list = event->EventMessageList;
    std::list<ManagerEventDetail> held;
    // Lines behind the EVENT line are set aside so the new event's lines come next: [EVENT, A, B]
    // with queued [X, Y] becomes [EVENT, X, Y, A, B].
    if (!list.empty()) held.splice(held.end(), list, std::next(list.begin()), list.end());
    // A failed start of kRefusedEvent is not reported.
    if (!event->StartEvent(line.eventArg, true, true, true) && line.eventArg != ManagerEvent::kRefusedEvent)
        ReportIgnored("event script: EVENT of an event without lines", line.eventArg);
    list.splice(list.end(), event->EventCommandQueue);
    list.splice(list.end(), held);
}
