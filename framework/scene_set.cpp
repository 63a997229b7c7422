#include "framework/scene_set.h"

#include "framework/gadget_set.h"
#include "framework/manager_graphic.h"
#include "framework/sound_set.h"
#include "scenario/manager_event.h"

namespace {

// Scene ids by position in the draw order, bottom (1) to top (32).
constexpr int kIds[SceneCount] = {
    SceneId::Title,        SceneId::Main,       SceneId::Start,        SceneId::FileLoad,    SceneId::FileSave,
    SceneId::Tactics,      SceneId::LibraryEnemy, SceneId::LibraryItem, SceneId::Chara,      SceneId::DungeonMap,
    SceneId::InputName,    SceneId::SkillAction, SceneId::Position,    SceneId::LvUp,        SceneId::Class,
    SceneId::Skill,        SceneId::Memo,       SceneId::Option,       SceneId::MenuChoice,  SceneId::Alert,
    SceneId::History,      SceneId::EventChoice, SceneId::Message,     SceneId::MessageLog,  SceneId::UpperLog,
    SceneId::UpperControl, SceneId::StaffRoll,  SceneId::DungeonFloor, SceneId::BattleTitle, SceneId::GameOver,
    SceneId::DungeonResult, SceneId::UpperCommonDirect,
};

}  // namespace

int SceneSet::SceneIdAt(int position) { return kIds[position - 1]; }

SceneSet::SceneSet()
    : order_{&title,           &main,           &start,           &dialogFileLoad,     &dialogFileSave,
             &dialogTactics,   &dialogLibraryEnemy, &dialogLibraryItem, &dialogChara,    &dialogDungeonMap,
             &dialogInputName, &dialogSkillAction, &dialogPosition, &dialogLvUp,         &dialogClass,
             &dialogSkill,     &dialogMemo,     &dialogOption,    &dialogMenuChoice,   &dialogAlert,
             &dialogHistory,   &dialogEventChoice, &message,      &messageLog,         &upperLog,
             &upperControl,    &coverStaffRoll, &coverDungeonFloor, &coverBattleTitle, &coverGameOver,
             &coverDungeonResult, &upperCommonDirect} {}

void SceneSet::Setup(GadgetSet* g, ManagerEvent* e, ManagerGraphic* gr, SoundSet* s, ManagerFile* f,
                     ManagerGadgetData* d) {
    gadget = g;
    event = e;
    graphic = gr;
    sound = s;
    file = f;
    data = d;
    sceneGadget.Setup(g, e, gr, s, f, &param, d);
    for (int position = SceneCount; position >= 1; --position)
        ScenesInDrawOrder(position)->Setup(SceneIdAt(position), g, e, gr, s, f, d, &sceneGadget, &param);
    const GameContext context{nullptr, g, e, gr, &sceneGadget, s, f, &param, d};
    player.SetContext(context);
    player.Reset();
    eventSelecter.SetContext(context);
    eventSelecter.Reset();
    Reset();
}

void SceneSet::Reset() {
    // Every scene is closed at once, so each does its own after-close work
    // now and starts over as it did at start-up: nothing of the old game
    // (a talk's cover, its timers, a dialog's state) reaches the next one.
    // At start-up Setup has just reset them.
    bool running = false;
    for (const SceneRecord& r : param.records) running = running || r.isOpen || r.isVisible;
    for (int position = SceneCount; running && position >= 1; --position) {
        SceneBase* scene = ScenesInDrawOrder(position);
        const SceneRecord& r = scene->Record();
        if (r.isOpen || r.isVisible || r.closing) scene->AfterClose();
        scene->ResetScene();
    }
    for (SceneRecord& r : param.records) {
        r.openRequest = 0;
        r.closeRequest = 0;
        r.closeStarted = 0;
        r.askAnswer = 0;
        r.busy = 0;
        r.fadeCounter = 0;
        r.closing = 0;
        r.fadingIn = 0;
        r.isVisible = 0;
        r.isOpen = 0;
        r.takesInput = 1;
        r.frames600 = 0;
        r.inputFrames = 0;
        r.backdropCaptured = 0;
    }
    // Every scene is closed at once: no capture is drawn from again.
    graphic->ReleaseCapture(-1);
    graphic->LoadCgSheet(kTitleSheet);
    title.Open();
    askingToLeave_ = false;
}

void SceneSet::EscapeKey(bool down) {
    const bool pressed = down && !escapeHeld_;
    escapeHeld_ = down;
    if (askingToLeave_) {
        AskToLeave();
        return;
    }
    if (!down) return;
    // Nothing to lose yet: the title and the start before the field opens.
    if (!param.records[SceneId::Main].isOpen) {
        gadget->RestartRequest = 1;
        return;
    }
    // A question already in front is answered first.
    const SceneRecord& dialog = param.records[SceneIdMenuSelecter];
    if (!pressed || dialog.isOpen || dialog.openRequest) return;
    // Dropping the game loses everything since the last save: "No" comes first.
    sceneGadget.selecterMenu.answerIndex = 1;
    askingToLeave_ = true;
    AskToLeave();
}

void SceneSet::AskToLeave() {
    YesNoQuestion question;
    question.text = player.GetSystemMessage(kLeaveGameText);
    question.townLook = false;
    question.keepOpenQuestion = true;
    const int answer = sceneGadget.selecterMenu.AskYesNo(param.records[SceneId::Main], player, question);
    if (answer == 0) return;
    askingToLeave_ = false;
    if (answer == 1) gadget->RestartRequest = 1;
}

void SceneSet::Frame() {
    sceneGadget.charaGraph.frameFlag = 0;
    if (event->IsIdle()) eventSelecter.Update();
    PumpEventQueue();
    RunScenes();
    KeepOverlaysOpen();
    // The standing pictures of talks queued this frame decode while it ends.
    for (const ManagerEventDetail& line : event->EventCommandQueue)
        if (line.chara > 0) graphic->DecodeCharaTatieAhead(line.chara);
    sceneGadget.charaGraph.TickFades();
    sound->bgm.Update();
    sound->me.Update();
    sceneGadget.scrollGroup.Update();
    if (++graphic->animationCounter > 600) graphic->animationCounter = 0;
    if (++graphic->longAnimationCounter > 6000) graphic->longAnimationCounter = 0;
    if (++graphic->frames % 60 == 0) graphic->ReleaseIdleCharaTatie();
}

void SceneSet::PumpEventQueue() {
    // An ALERT pop-up comes before the talk.
    if (!sceneGadget.selecterAlert.pages.empty() && !param.records[SceneId::Alert].isOpen) {
        dialogAlert.Open();
        return;
    }
    if (!event->EventMessageList.empty()) {
        message.Open();
        return;
    }
    while (!event->EventCommandQueue.empty()) {
        const ManagerEventDetail& line = event->EventCommandQueue.front();
        if (line.chara > 0) graphic->LoadCharaTatie(line.chara);
        event->EventMessageList.splice(event->EventMessageList.end(), event->EventCommandQueue,
                                       event->EventCommandQueue.begin());
        message.Open();
    }
}

void SceneSet::RunScenes() {
    gadget->controller.BuildCodes();
    gadget->controller.codesAvailable = 1;
    gadget->QuitRequest = UpdateScenes() ? 0 : 1;
    param.upperLog.text.clear();
    param.upperLog.changed = 0;
    param.upperLog.shown = 0;
    param.controlGuide.Clear();
    DrawScenes();
}

bool SceneSet::UpdateScenes() {
    bool blocked = false;
    for (int position = SceneCount; position >= 1; --position)
        blocked = ScenesInDrawOrder(position)->UpdateInOrder(blocked);
    return blocked;
}

int SceneSet::CoveringPosition() const {
    int cover = 0;
    for (int position = SceneCount; position >= 1 && cover == 0; --position)
        if (ScenesInDrawOrder(position)->HidesScenesBelow()) cover = position;
    // The cover itself too: its backdrop may be taken of the screen drawn so far.
    for (int position = 1; position <= cover; ++position)
        if (ScenesInDrawOrder(position)->ReadsScreen()) return 0;
    return cover;
}

void SceneSet::DrawScenes() {
    // The scenes under a dialog's backdrop draw as ever, so their state moves
    // on, but none of it reaches the screen: the backdrop hides it all.
    const int cover = CoveringPosition();
    if (cover > 1) KitHideBackScreenDraws(1);
    for (int position = 1; position <= SceneCount; ++position) {
        if (position == cover) KitHideBackScreenDraws(0);
        ScenesInDrawOrder(position)->DrawInSet();
        // An event's still lies over the field and under every dialog and the talk.
        if (SceneIdAt(position) == SceneId::Main && param.records[SceneId::Message].isVisible)
            sceneGadget.eventCg[1].Update();
    }
    dialogInputName.RunDueEntry();
}

void SceneSet::KeepOverlaysOpen() {
    for (SceneBase* overlay : {static_cast<SceneBase*>(&upperLog), static_cast<SceneBase*>(&upperControl),
                               static_cast<SceneBase*>(&upperCommonDirect)})
        if (!overlay->Record().isOpen) overlay->Open();
    param.CoverResume = 1;
    param.FieldResume = 1;
}
