/*
 * Runs the choice that follows an event as a small state machine, one step a frame. With no
 * current choice it takes the next id from the event manager's pending list, asks the dialog scene
 * to open, and fills the flex selecter with the prompt and one entry for each answer that has an
 * event. While a choice is current it only waits, or drops the choice if its dialog is neither
 * open, requested nor closing. When the dialog reports that it has started closing, it starts the
 * event of the picked answer, then any follow-up event, and clears the current id.
 */
#include "scenario/interface_event_selecter.h"

#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

namespace {
constexpr int kPromptSound = 61;
constexpr int kDecideSound = 16;

// Maps answer values 1 to 4 to that answer's event. A result of 0 leaves the answer out of the
// list, and after the dialog closes it starts nothing.
int AnswerEvent(const EventSelecterRow& row, int answer) {
    switch (answer) {
        case 1: return row.choiceEvent1;
        case 2: return row.choiceEvent2;
        case 3: return row.choiceEvent3;
        case 4: return row.choiceEvent4;
        default: return 0;   // cancelled, or no answers: no choice event
    }
}

// Any value outside 1 to 3 reads label4. Update calls this only with 1 to 4.
const std::u16string& AnswerLabel(const EventSelecterRow& row, int answer) {
    switch (answer) {
        case 1: return row.label1;
        case 2: return row.label2;
        case 3: return row.label3;
        default: return row.label4;
    }
}
}  // namespace

void InterfaceEventSelecter::Update() {
    ManagerEvent* event = context.event;
    SceneParam* param = context.sceneParam;
    if (!event || !param || !context.sceneGadget || !context.data) return;
    SceneRecord& dialog = param->records[kDialogScene];
    SceneGadgetSelecterFlex& selecter = context.sceneGadget->selecterEvent;
    // The close is handled before a new choice is taken, so the answer is read before the selecter
    // could be refilled. Clearing the flag makes this run once per close.
    if (dialog.closeStarted) {
        dialog.closeStarted = 0;
        if (event->currentSelecterId == 0) return;
        const EventSelecterRow& row = context.data->EventSelecter[event->currentSelecterId];
        const int chosen = AnswerEvent(row, selecter.answer);
        // Started before the follow-up, so its lines are queued first. Force replays events that
        // were already seen.
        if (chosen != 0) event->StartEvent(chosen, true, true, true);
        if (row.hasFollowUp) event->StartEvent(row.followUpEvent, true, true, true);
        event->currentSelecterId = 0;
        return;
    }
    if (event->currentSelecterId != 0) {
        // One choice at a time; a choice whose dialog is gone (a restart) is dropped.
        if (!dialog.isOpen && !dialog.openRequest && !dialog.closing) event->currentSelecterId = 0;
        return;
    }
    if (event->pendingSelecterIds.empty()) return;
    event->currentSelecterId = event->pendingSelecterIds.front();
    event->pendingSelecterIds.pop_front();
    // A zero id taken from the list is used up without opening a dialog.
    if (event->currentSelecterId == 0) return;
    const EventSelecterRow& row = context.data->EventSelecter[event->currentSelecterId];
    dialog.openRequest = 1;
    selecter.Begin(1, 1, 1, 1);
    selecter.SetTitle(row.prompt, kPromptSound, -1);
    for (int i = 1; i <= 4; ++i) {
        // Example: a row with choiceEvent1 = 120, choiceEvent3 = 130 and the others 0 lists two
        // entries with values 1 and 3. The picked value maps back through AnswerEvent.
        if (AnswerEvent(row, i) == 0) continue;
        SelecterChoice choice;
        choice.label = AnswerLabel(row, i);
        choice.value = i;
        choice.decideSound = kDecideSound;
        selecter.AddChoice(choice);
    }
}
