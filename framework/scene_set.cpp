#include "framework/scene_set.h"

#include <algorithm>
#include <iterator>

#include "framework/gadget_set.h"
#include "framework/manager_graphic.h"
#include "framework/sound_set.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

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

void SceneSet::ReadyDialogSounds() {
    if (!sound) return;
    sound->se.Load(SceneDialogSelecterFlex::kOpenSound);
    if (const MenuDialogInfo* load = FindMenuDialog(SceneId::FileLoad); load && load->openSound >= 0)
        sound->se.Load(load->openSound);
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
    leaveOnTop_ = false;
    leaveAsker_ = SceneRecord{};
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
    if (!pressed || dialog.isOpen || dialog.openRequest || dialog.isVisible || dialog.closeStarted) return;
    askingToLeave_ = true;
    leaveOnTop_ = true;
    AskToLeave();
    // Dropping the game loses everything since the last save: the question,
    // just asked, opens on "No".
    sceneGadget.selecterMenu.answerIndex = 1;
}

void SceneSet::AskToLeave() {
    YesNoQuestion question;
    question.text = player.GetSystemMessage(kLeaveGameText);
    question.townLook = false;
    question.keepOpenQuestion = true;
    // Asked for no scene: whatever step a scene is in waits under the
    // question with its input as it was.
    const int answer = sceneGadget.selecterMenu.AskYesNo(leaveAsker_, player, question);
    if (answer == 0) return;
    askingToLeave_ = false;
    if (answer == 1) gadget->RestartRequest = 1;
}

bool SceneSet::LeaveQuestionOnTop() {
    // It stays on top through its closing fade too.
    if (leaveOnTop_ && !askingToLeave_ && !param.records[SceneIdMenuSelecter].isVisible) leaveOnTop_ = false;
    return leaveOnTop_;
}

std::array<SceneBase*, SceneCount> SceneSet::FrameOrder() {
    if (!LeaveQuestionOnTop()) return order_;
    // Escape's question over every scene and cover, under only the key
    // guide and description it sets and the effects.
    SceneBase* const lifted[] = {&dialogMenuChoice, &upperLog, &upperControl, &upperCommonDirect};
    std::array<SceneBase*, SceneCount> order{};
    std::size_t n = 0;
    for (SceneBase* scene : order_)
        if (std::find(std::begin(lifted), std::end(lifted), scene) == std::end(lifted)) order[n++] = scene;
    for (SceneBase* scene : lifted) order[n++] = scene;
    return order;
}

void SceneSet::Frame() {
    sceneGadget.charaGraph.frameFlag = 0;
    graphic->MakeAskedPictures();
    if (event->IsIdle()) eventSelecter.Update();
    PumpEventQueue();
    RunScenes();
    KeepOverlaysOpen();
    DecodeSpeakersAhead();
    sceneGadget.charaGraph.TickFades();
    sound->bgm.Update();
    sound->me.Update();
    sceneGadget.scrollGroup.Update();
    if (++graphic->animationCounter > 600) graphic->animationCounter = 0;
    if (++graphic->longAnimationCounter > 6000) graphic->longAnimationCounter = 0;
    if (++graphic->frames % 60 == 0) graphic->ReleaseIdleCharaTatie();
}

void SceneSet::DecodeSpeakersAhead() {
    // Each speaker's standing picture as the next frame's pump loads it.
    for (const ManagerEventDetail& line : event->EventCommandQueue)
        if (line.chara > 0) graphic->DecodeCharaTatieAhead(data->EventChara[line.chara].picture);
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
        // The slot is the speaker's standing picture, not the speaker's id.
        // Made over the next frames; a draw before then makes it at once.
        if (line.chara > 0) graphic->AskCharaTatie(data->EventChara[line.chara].picture);
        event->EventMessageList.splice(event->EventMessageList.end(), event->EventCommandQueue,
                                       event->EventCommandQueue.begin());
        message.Open();
    }
}

void SceneSet::RunScenes() {
    gadget->controller.BuildCodes();
    gadget->controller.codesAvailable = 1;
    gadget->QuitRequest = UpdateScenes() ? 0 : 1;
    // The talks queued by this frame's updates begin to decode while it
    // draws; those queued as it draws, once it has.
    DecodeSpeakersAhead();
    param.upperLog.text.clear();
    param.upperLog.changed = 0;
    param.upperLog.shown = 0;
    param.controlGuide.Clear();
    DrawScenes();
}

bool SceneSet::UpdateScenes() {
    const std::array<SceneBase*, SceneCount> order = FrameOrder();
    bool blocked = false;
    for (auto scene = order.rbegin(); scene != order.rend(); ++scene) blocked = (*scene)->UpdateInOrder(blocked);
    return blocked;
}

int SceneSet::CoveringPosition(const std::array<SceneBase*, SceneCount>& order) {
    int cover = 0;
    for (int position = SceneCount; position >= 1 && cover == 0; --position)
        if (order[static_cast<std::size_t>(position - 1)]->HidesScenesBelow()) cover = position;
    // The cover itself too: its backdrop may be taken of the screen drawn so far.
    for (int position = 1; position <= cover; ++position)
        if (order[static_cast<std::size_t>(position - 1)]->ReadsScreen()) return 0;
    return cover;
}

int SceneSet::CoveringPosition() const { return CoveringPosition(order_); }

void SceneSet::DrawScenes() {
    // The scenes under a dialog's backdrop draw as ever, so their state moves
    // on, but none of it reaches the screen: the backdrop hides it all.
    const std::array<SceneBase*, SceneCount> order = FrameOrder();
    NoteWhatTheScreenHolds(order);
    const int cover = CoveringPosition(order);
    if (cover > 1) KitHideBackScreenDraws(1);
    for (int position = 1; position <= SceneCount; ++position) {
        if (position == cover) KitHideBackScreenDraws(0);
        SceneBase* scene = order[static_cast<std::size_t>(position - 1)];
        // The overlays come last (the covers among them): a backdrop taken of
        // this frame once shown leaves out what they draw.
        if (scene == &upperLog) KitBeginOverlayDraws();
        scene->DrawInSet();
        // An event's still lies over the field and under every dialog and the talk.
        if (scene == &main && param.records[SceneId::Message].isVisible) sceneGadget.eventCg[1].Update();
    }
    KitEndOverlayDraws();
    dialogInputName.RunDueEntry();
}

void SceneSet::NoteWhatTheScreenHolds(const std::array<SceneBase*, SceneCount>& order) {
    // The overlays are on every frame: were they counted, every backdrop
    // would cost drawing the scenes under it. The kit keeps the rows they
    // draw over as they stood before, and gives the frame shown without
    // them; only when it cannot do they count.
    const std::array<SceneBase*, 3> overlays = Overlays();
    const bool overlaysLeftOut = KitShownFrameUnderOverlays() != 0;
    bool held = false;
    for (auto scene = order.rbegin(); scene != order.rend(); ++scene) {
        const bool overlay = std::find(overlays.begin(), overlays.end(), *scene) != overlays.end();
        held = held || ((*scene)->DrewLastFrame() && !(overlay && overlaysLeftOut));
        (*scene)->shownHoldsThisOrAbove = held;
    }
}

std::array<SceneBase*, 3> SceneSet::Overlays() { return {&upperLog, &upperControl, &upperCommonDirect}; }

void SceneSet::KeepOverlaysOpen() {
    for (SceneBase* overlay : Overlays())
        if (!overlay->Record().isOpen) overlay->Open();
    param.CoverResume = 1;
    param.FieldResume = 1;
}
