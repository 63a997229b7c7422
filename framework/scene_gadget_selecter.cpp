/*
 * Builds and runs the flexible choice dialog. Begin or Clear empties it, and SetTitle, AddText and
 * AddChoice fill it. Ask works across two calls: the first requests the selecter menu record's
 * opening, takes input away from the asking record and returns 0. A later call, made after the
 * dialog has started closing, gives input back, stores answerIndex in the asker and returns
 * answer. BeginYesNo and AskYesNo wrap this for a two-choice question.
 */
#include "framework/scene_gadget_selecter.h"

#include "field/party/interface_player.h"
#include "framework/helpers.h"
#include "framework/scene_param.h"

namespace {
constexpr int kQuestionSound = 61;
}  // namespace

// The text is split into lines once, and both the lines and the raw text are kept with the sound
// and direct values.
void SelecterText::Set(const std::u16string& t, int s, int d) {
    LineBlock block;
    block.SplitLines(t);
    lines = std::move(block.lines);
    text = t;
    split = 1;
    sound = s;
    direct = d;
}

void SceneGadgetSelecterFlex::Clear() {
    title.Reset();
    choices.clear();
    cancelAllowed = 0;
    unusedFlag = 0;
    optionA = 0;
    optionB = 0;
    noHighlight = 0;
    centreX = 0;
    centreY = 0;
    soundFlag = 1;
}

void SceneGadgetSelecterFlex::Begin(std::uint8_t a, std::uint8_t b, std::uint8_t noHighlightFlag,
                                    std::uint8_t cancel) {
    pages.clear();
    choices.clear();
    optionA = a;
    optionB = b;
    noHighlight = noHighlightFlag;
    cancelAllowed = cancel;
    askerOpen = nullptr;
    askerTakesInput = nullptr;
    title.Reset();
    soundFlag = 1;
}

void SceneGadgetSelecterFlex::SetTitle(const std::u16string& text, int soundId, int direct) {
    title.Reset();
    title.Set(text, soundId, direct);
}

void SceneGadgetSelecterFlex::AddText(const std::u16string& text, int soundId, int direct) {
    SelecterText page;
    page.Set(text, soundId, direct);
    pages.push_back(std::move(page));
}

void SceneGadgetSelecterFlex::AddChoice(const SelecterChoice& c) {
    SelecterChoiceEntry entry;
    entry.label = c.label;
    entry.value = c.value;
    entry.detail = c.detail;
    entry.flag = c.flag;
    entry.extra = c.extra;
    entry.decideSound = c.decideSound;
    entry.decideDirect = c.decideDirect;
    choices.push_back(std::move(entry));
    soundFlag = 1;
}

void SceneGadgetSelecterFlex::AddYesNo(const std::u16string& yes, const std::u16string& no, int yesSound,
                                       int noSound) {
    SelecterChoice choice;
    choice.label = yes;
    // Yes answers 1 and No answers 2. No reuses the same struct with only its label, value and
    // sound changed.
    choice.value = 1;
    choice.decideSound = yesSound;
    AddChoice(choice);
    choice.label = no;
    choice.value = 2;
    choice.decideSound = noSound;
    AddChoice(choice);
}

void SceneGadgetSelecterFlex::BeginYesNo(const InterfacePlayer& texts, const YesNoQuestion& question) {
    // townLook sets both optionA and noHighlight, while optionB is always 1.
    const std::uint8_t town = question.townLook ? 1 : 0;
    Begin(town, 1, town, question.cancelAllowed ? 1 : 0);
    AddText(question.text, kQuestionSound, -1);
    AddYesNo(texts.GetSystemMessage(question.yesText), texts.GetSystemMessage(question.noText), question.yesSound,
             question.noSound);
}

int SceneGadgetSelecterFlex::AskYesNo(SceneRecord& asking, const InterfacePlayer& texts,
                                      const YesNoQuestion& question) {
    // With keepOpenQuestion, a dialog that has started closing is answered without being rebuilt.
    // A dialog that is requested or open returns 0 and is left as it is.
    if (question.keepOpenQuestion) {
        const SceneRecord& dialog = param->records[SceneIdMenuSelecter];
        if (dialog.closeStarted) return Ask(asking, 0);
        if (dialog.openRequest || (dialog.isOpen && !dialog.closing)) return 0;
    }
    BeginYesNo(texts, question);
    return Ask(asking, 0);
}

int SceneGadgetSelecterFlex::Ask(SceneRecord& asking, int value) {
    askValue = value;
    SceneRecord& dialog = param->records[SceneIdMenuSelecter];
    // closeStarted is cleared here, so each close answers exactly one Ask.
    if (dialog.closeStarted) {
        dialog.closeStarted = 0;
        asking.takesInput = 1;
        asking.askAnswer = answerIndex;
        unusedFlag = 0;
        return answer;
    }
    dialog.openRequest = 1;
    // The asker's open and input flags are kept as pointers into its record.
    askerOpen = &asking.isOpen;
    askerTakesInput = &asking.takesInput;
    asking.askAnswer = 0;
    asking.takesInput = 0;
    // The dialog opens on answerIndex: the first answer, or none when the
    // question lights none (noHighlight). A caller that wants another sets
    // it after asking, as Escape's question does.
    answerIndex = 0;
    answer = 0;
    return 0;
}
