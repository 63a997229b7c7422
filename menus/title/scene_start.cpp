/*
 * Runs a new game's opening as a step machine that only idle Command calls advance. Open resets
 * the player block and starts at step -3. A countdown waits out kWaitFrames frames, then
 * StepClearAndAsk clears the game block, may ask whether to skip the prologue, and requests the
 * main scene. The following frames start the prologue unless it is skipped, write the system file,
 * start the new game, and request that the start and title scenes close. Step 4 then does nothing.
 */
#include "menus/title/scene_start.h"

#include "framework/gadget_controller.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/scene_gadget_set.h"
#include "scenario/manager_event.h"

namespace {

constexpr int kTextSkip = 344;
constexpr int kSkip = 1;   // Yes: the prologue is skipped
constexpr int kSceneTitle = 4, kSceneStart = 10, kSceneMain = 29;

}  // namespace

void SceneStart::Open() {
    StartOpen();
    step = kFirstStep;
    skipPrologue = 0;
    file->player.ResetPlayer();
    file->playerCache.ClearPlayerCacheTail();
    // The achievements follow the cleared game before anything reads them.
    player.CheckAchivementHistory(false);
    player.Refresh();
    countdown = kWaitFrames;
}

bool SceneStart::Command(int code) {
    // Any real input is swallowed and only frames with no input move the steps on.
    if (code != InputCode::None) return true;
    switch (step) {
        case -3:
            // With kWaitFrames at 10, frames 1 to 10 count down from 10 to 0, and frame 11 falls
            // through to the clear-and-ask step within that same frame.
            if (countdown > 0) {
                --countdown;
                break;
            }
            step = -2;
            [[fallthrough]];
        case -2: StepClearAndAsk(); break;
        case -1: step = 0; break;
        case 0:
            if (!skipPrologue && event) event->StartEvent(kPrologue, true, true, false);
            step = 1;
            break;
        case 1:
            file->SaveSystem();
            step = 2;
            break;
        case 2: step = 3; break;
        case 3:
            Close();
            player.StartNewGame();
            file->player.gameFlags[kFlagEventRunning] = 0;
            param->records[kSceneStart].closeRequest = 1;
            param->records[kSceneTitle].closeRequest = 1;
            sceneGadget->Reset();
            step = 4;
            break;
        default: break;
    }
    return true;
}

void SceneStart::StepClearAndAsk() {
    file->player.ResetPlayer();
    file->player.gameFlags[kFlagEventRunning] = 1;
    if (file->systemSave.eventSeen[kPrologue]) {
        const int answer = sceneGadget->selecterMenu.AskYesNo(
            *record, player, {.text = player.GetSystemMessage(kTextSkip), .cancelAllowed = false});
        if (answer == 0) return;  // the question is open: this step runs again
        // Any answer other than kSkip, such as No, leaves the prologue to be played.
        skipPrologue = answer == kSkip ? 1 : 0;
    } else {
        skipPrologue = 0;
    }
    // The main scene is requested only once the question is settled, because an open question
    // returns before this line.
    param->records[kSceneMain].openRequest = 1;
    step = -1;
}
