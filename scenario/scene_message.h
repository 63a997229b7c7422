// The message scene: runs the event lines, shows talk in its window, and
// closes in two steps once the lines are done.
#pragma once

#include <cstdint>
#include <string>

#include "field/effects/interface_direct.h"
#include "framework/scene_base.h"
#include "framework/ui_button.h"
#include "kit/kit.h"
#include "scenario/manager_event_detail.h"

class SceneMessage : public SceneBase {
public:
    static constexpr int kAdvanceFrames = 120;
    static constexpr int kFadeLength = 60;
    static constexpr int kCloseSteps = 5;
    // At most this many EVENT lines start in one frame: a chain of events
    // made only of commands ends instead of running the frame forever.
    static constexpr int kEventStartsPerFrame = 16;

    void Reset() override;
    bool Command(int code) override;
    void Draw() override;
    bool DrawReadsScreen() const override { return direct.MayCopyScreen(); }
    void Close() override;
    void Open() override;
    void AfterClose() override;

    void RunScript();
    void Advance();
    void HandleInput(int code);
    bool ExecuteCommand(ManagerEventDetail& line);
    std::u16string SpeakerName(const ManagerEventDetail& line) const;
    // The front line of the running list while it is the shown line, else null.
    ManagerEventDetail* ShownLine() const;
    bool SkipHolds(int code) const;
    // An event choice is pending or showing.
    bool ChoiceAhead() const;
    std::uint8_t& TalkClosing() const;

    ManagerEventDetail* shownLine = nullptr;
    ManagerEventDetail current;
    InterfaceDirect direct;
    int inputCooldown = 0;
    std::uint8_t opened = 0;
    UIButton windowButton;
    int slideLength = kCloseSteps;
    int slideCounter = 0;
    int closeStep = 0;
    std::uint8_t closingWindow = 0;
    std::uint8_t windowShown = 1;
    std::uint8_t nextSignShown = 0;
    std::uint8_t largeCuePlayed = 0;
    int fadeCounter = 0;
    int fadeLength = kFadeLength;
    int fadeColour = 0;   // 0 none, 1 white, 2 black
    std::uint8_t fadeIn = 0;
    int namePlateX = -500;
    int advanceTimer = kAdvanceFrames;

private:
    void ExecuteAction(int n);
    void ExecuteEvent(ManagerEventDetail& line);
    void DrawFade();
    void DrawText(const ManagerEventDetail& line);
    void DrawNamePlate();
    void DrawFace();
    KitFontHandle TextFont(int fontRow, bool large);

    int eventStartsThisFrame = 0;
    KitFontHandle largeFont = -1;
    int largeFontRow = -1;
    int largeFontLanguage = -1;
};
