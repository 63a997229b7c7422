// A question put to the player: a title, text pages and up to ten choices,
// shown by the choice dialog and answered through the asking scene's record.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "framework/scene_gadget_base.h"

class InterfacePlayer;
struct SceneRecord;

// The record a caller hands to AddChoice.
struct SelecterChoice {
    std::u16string label;
    int value = -1;
    std::u16string detail;
    std::uint8_t flag = 0;
    int extra = 0;
    int decideSound = 16;
    int decideDirect = -1;
};

// A title or one text page.
struct SelecterText {
    std::vector<std::u16string> lines;
    std::u16string text;
    std::uint8_t split = 0;
    std::uint8_t shown = 0;
    int sound = 16;
    int direct = -1;

    void Reset() { *this = SelecterText{}; }
    void Set(const std::u16string& t, int s, int d);
};

struct SelecterChoiceEntry {
    std::u16string label;
    std::u16string detail;
    std::uint8_t byte = 0;
    int value = -1;
    std::uint8_t flag = 0;
    int extra = 0;
    int decideSound = 16;
    int decideDirect = -1;
};

// A yes/no question: its text, then Yes (answers 1) and No (answers 2), their
// labels system messages. The town's questions light no choice until the
// mouse or a key picks one; the dialogs' light the first.
struct YesNoQuestion {
    std::u16string text;
    int yesSound = 16;
    int noSound = 16;
    bool townLook = true;
    bool cancelAllowed = true;
    int yesText = 156;
    int noText = 157;
    // Begin empties the pages and choices an open dialog shows: a question
    // already asked is then waited for or answered, never begun again.
    bool keepOpenQuestion = false;
};

class SceneGadgetSelecterFlex : public SceneGadgetBase {
public:
    void Clear() override;

    void Begin(std::uint8_t a, std::uint8_t b, std::uint8_t noHighlightFlag, std::uint8_t cancel);
    void SetTitle(const std::u16string& text, int soundId, int direct);
    void AddText(const std::u16string& text, int soundId, int direct);
    void AddChoice(const SelecterChoice& choice);
    // The two answers of a yes/no question: yes is 1, no is 2.
    void AddYesNo(const std::u16string& yes, const std::u16string& no, int yesSound, int noSound);
    // Begins a yes/no question; the labels are read through `texts`.
    void BeginYesNo(const InterfacePlayer& texts, const YesNoQuestion& question);
    // Begins the question and asks it at once (see Ask).
    int AskYesNo(SceneRecord& asking, const InterfacePlayer& texts, const YesNoQuestion& question);
    // 0 while the question is open (the first call opens the menu dialog),
    // then the decided choice's value, or -1 when cancelled or without choices.
    int Ask(SceneRecord& asking, int value);

    SelecterText title;
    std::list<SelecterChoiceEntry> choices;
    std::list<SelecterText> pages;
    std::uint8_t cancelAllowed = 0;
    std::uint8_t unusedFlag = 0;
    std::uint8_t optionA = 0;
    std::uint8_t optionB = 0;
    std::uint8_t noHighlight = 0;
    int centreX = 0;
    int centreY = 0;
    std::uint8_t* askerOpen = nullptr;
    std::uint8_t* askerTakesInput = nullptr;
    std::uint8_t soundFlag = 0;
    int askValue = 0;
    std::u16string spareText;
    int answerIndex = 0;
    int answer = 0;
};

inline constexpr int SceneIdMenuSelecter = 24;
