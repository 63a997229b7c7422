// The choice dialog: lock-out frames, text blocks, choices by key and mouse,
// Cancel, cursor memory; the overlays' texts within a frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/kit.h"
#include "tests/common/scene_world_test.h"

namespace {

constexpr int kGuideText = 289;
constexpr int kNoScene = 59;  // an id without a scene asks the questions here

class ChoiceDialogTest : public SceneWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SceneWorldTest::SetUp());
        // The dialog's font and the guide line it shows.
        FontRow* font = w->data.Font.Edit(3);
        font->valid = 1;
        font->size = 26;
        font->charWidth = 26;
        SystemMessageRow* guide = w->data.SystemMessage.Edit(kGuideText);
        guide->valid = 1;
        guide->language = &w->file.systemSave.language();
        guide->text.english = u"Select and decide";
        w->Wire();
    }

    SceneDialogSelecterFlex& Dialog() { return w->scenes.dialogMenuChoice; }
    SceneGadgetSelecterFlex& Selecter() { return w->scenes.sceneGadget.selecterMenu; }

    // A question of n choices valued 1..n.
    void Prepare(int n, std::uint8_t noCursorMemory, std::uint8_t cancelAllowed) {
        Selecter().Begin(1, 1, noCursorMemory, cancelAllowed);
        for (int i = 1; i <= n; ++i) {
            SelecterChoice c;
            c.label = u"choice " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
            c.detail = u"about " + c.label;
            c.value = i;
            Selecter().AddChoice(c);
        }
    }
    // One frame of the dialog as the scene set hands it over: the tick, then the codes.
    void DialogFrame(std::initializer_list<int> codes = {}) {
        Dialog().Command(InputCode::None);
        for (int code : codes) Dialog().Command(code);
    }
    void OpenAndPassLockout() {
        Dialog().Open();
        for (int i = 0; i < SceneDialogBase::kLockoutFrames; ++i) DialogFrame();
    }
    // Runs frames until the dialog has begun to close, then asks again as the
    // asking scene does once the dialog no longer blocks it.
    int AskUntilAnswered(int frames) {
        for (int i = 0; i < frames && !Rec(SceneId::MenuChoice).closeStarted; ++i) Frame();
        return Selecter().Ask(Rec(kNoScene), 0);
    }
};

TEST_F(ChoiceDialogTest, TheFirstTenFramesTakeEveryCodeIncludingCancel) {
    Prepare(2, 1, 1);
    Dialog().Open();
    for (int frame = 1; frame <= 10; ++frame) {
        // Several codes a frame must not wear the lock-out down faster.
        DialogFrame({InputCode::Down, InputCode::Cancel, InputCode::Decide});
        ASSERT_EQ(Rec(SceneId::MenuChoice).isOpen, 1) << "frame " << frame;
        EXPECT_EQ(Selecter().answer, 0) << "frame " << frame;
        EXPECT_EQ(Dialog().Cursor(), -1) << "frame " << frame;
    }
    DialogFrame({InputCode::Cancel});
    EXPECT_EQ(Selecter().answer, -1);
    EXPECT_EQ(Rec(SceneId::MenuChoice).closeStarted, 1);
}

TEST_F(ChoiceDialogTest, KeysMoveOverTheChoicesAndDecideAnswers) {
    const struct {
        const char* what;
        std::initializer_list<int> codes;
        int answer;
    } cases[] = {
        {"no choice under the cursor: Decide does nothing", {InputCode::Decide}, 0},
        {"down selects the first", {InputCode::Down, InputCode::Decide}, 1},
        {"up selects the last", {InputCode::Up, InputCode::Decide}, 3},
        {"the wheel moves too", {InputCode::WheelDown, InputCode::WheelDown, InputCode::Decide}, 2},
        {"down wraps from the last", {InputCode::Up, InputCode::Down, InputCode::Decide}, 1},
        {"cancel", {InputCode::Cancel}, -1},
        {"the first answer of a frame stands", {InputCode::Cancel, InputCode::Down, InputCode::Decide}, -1},
    };
    for (const auto& c : cases) {
        Prepare(3, 1, 1);
        OpenAndPassLockout();
        DialogFrame(c.codes);
        EXPECT_EQ(Selecter().answer, c.answer) << c.what;
        EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, c.answer == 0 ? 1 : 0) << c.what;
        Dialog().Close();
    }
}

TEST_F(ChoiceDialogTest, CancelOnlyWhereAllowedAndNotDuringTextBlocks) {
    Prepare(2, 1, 0);
    OpenAndPassLockout();
    DialogFrame({InputCode::Cancel});
    EXPECT_EQ(Selecter().answer, 0);
    EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);

    Prepare(2, 1, 1);
    Selecter().AddText(u"Read this first", 61, -1);
    OpenAndPassLockout();
    DialogFrame({InputCode::Cancel});
    EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
    DialogFrame({InputCode::Decide, InputCode::Cancel});
    EXPECT_EQ(Selecter().answer, -1);
}

TEST_F(ChoiceDialogTest, TextBlocksShowOneByOneBeforeTheChoices) {
    Prepare(2, 1, 1);
    Selecter().AddText(u"First<br>block", 61, 7);
    Selecter().AddText(u"Second block", 61, -1);
    OpenAndPassLockout();
    ASSERT_EQ(Selecter().pages.size(), 2u);
    EXPECT_TRUE(w->scenes.param.directRequests.empty());  // not during the lock-out
    // The front block's effect is pushed once, however many frames it shows.
    DialogFrame();
    EXPECT_EQ(w->scenes.param.directRequests.size(), 1u);
    DialogFrame();
    EXPECT_EQ(w->scenes.param.directRequests.size(), 1u);
    DialogFrame({InputCode::Down, InputCode::Decide});
    EXPECT_EQ(Selecter().pages.size(), 1u);
    EXPECT_EQ(Dialog().Cursor(), -1);  // no cursor memory: back to no choice
    DialogFrame({InputCode::Decide});
    EXPECT_TRUE(Selecter().pages.empty());
    EXPECT_EQ(Selecter().answer, 0);
    DialogFrame({InputCode::Down, InputCode::Decide});
    EXPECT_EQ(Selecter().answer, 1);
}

// Once its text is dismissed, the answers are all the band shows: they sit
// where a question without text puts them, in a band of three rows.
TEST_F(ChoiceDialogTest, TheAnswersStandAloneOnceTheTextIsDismissed) {
    for (bool withText : {true, false}) {
        SCOPED_TRACE(withText ? "with text" : "without text");
        Frames(30);
        Prepare(2, 0, 1);
        if (withText) Selecter().AddText(u"Make a new member?", 61, -1);
        Selecter().Ask(Rec(kNoScene), 0);
        Frames(30);
        ASSERT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
        KitInjectMouseMove(1275, 2);
        if (withText) w->Tap(KitKey::Return, 12);
        ASSERT_TRUE(Selecter().pages.empty());
        Frames(20);
        // Rows of 36 pixels centred on 360; the band eases to 3 x 36 + 80.
        EXPECT_EQ(Dialog().buttons[0].y1, 314);
        EXPECT_EQ(Dialog().buttons[1].y1, 350);
        EXPECT_EQ(Dialog().layoutBand, 188);
        w->Tap(KitKey::Return, 30);
        EXPECT_GT(Selecter().Ask(Rec(kNoScene), 0), 0) << "not answered";
    }
}

TEST_F(ChoiceDialogTest, ANoticeWithoutChoicesAnswersMinusOneAfterItsBlocks) {
    Selecter().Begin(1, 1, 1, 1);
    Selecter().AddText(u"One", 61, -1);
    Selecter().AddText(u"Two", 61, -1);
    OpenAndPassLockout();
    DialogFrame({InputCode::Decide});
    DialogFrame({InputCode::Decide});
    EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
    DialogFrame();
    EXPECT_EQ(Selecter().answer, -1);
    EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 0);
}

TEST_F(ChoiceDialogTest, AQuestionWithoutChoicesAnswersMinusOneThroughAsk) {
    Frames(30);
    Selecter().Begin(1, 1, 1, 1);
    EXPECT_EQ(Selecter().Ask(Rec(kNoScene), 0), 0);
    EXPECT_EQ(AskUntilAnswered(60), -1);
    EXPECT_EQ(Rec(kNoScene).takesInput, 1);
}

TEST_F(ChoiceDialogTest, TheMouseWinsOverTheCursorEveryFrame) {
    Prepare(3, 1, 1);
    OpenAndPassLockout();
    Dialog().buttons[2].focused = 1;  // as the hover test leaves it
    DialogFrame({InputCode::Up});     // the key moves after the mouse has won
    EXPECT_EQ(Dialog().Cursor(), 1);
    DialogFrame();
    EXPECT_EQ(Dialog().Cursor(), 2);
    DialogFrame({InputCode::Decide});
    EXPECT_EQ(Selecter().answer, 3);
}

// The cursor taken is handed back to the asker, but asking again starts
// the question on its first answer.
TEST_F(ChoiceDialogTest, AnAskedQuestionStartsOnItsFirstAnswer) {
    Frames(30);
    Prepare(2, 0, 1);
    Selecter().Ask(Rec(kNoScene), 0);
    Frames(25);
    KitInjectKey(KitKey::Down, true);
    Frames(2);
    KitInjectKey(KitKey::Down, false);
    Frames(2);
    Tap(KitKey::Return);
    EXPECT_EQ(AskUntilAnswered(30), 2);
    EXPECT_EQ(Rec(kNoScene).askAnswer, 1);

    Frames(5);
    Prepare(2, 0, 1);
    Selecter().Ask(Rec(kNoScene), 0);
    Frames(25);
    ASSERT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
    EXPECT_EQ(Dialog().Cursor(), 0);
    Tap(KitKey::Return);
    EXPECT_EQ(AskUntilAnswered(30), 1);
}

TEST_F(ChoiceDialogTest, ARememberedCursorPastAShorterQuestionPointsAtNoChoice) {
    Prepare(3, 0, 1);
    OpenAndPassLockout();
    DialogFrame({InputCode::Up, InputCode::Decide});  // the third of three
    ASSERT_EQ(Selecter().answer, 3);
    ASSERT_EQ(Selecter().answerIndex, 2);

    Prepare(2, 0, 1);
    OpenAndPassLockout();
    EXPECT_EQ(Dialog().Cursor(), -1);
    DialogFrame({InputCode::Decide});
    EXPECT_EQ(Selecter().answer, 0);
    EXPECT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
    DialogFrame({InputCode::Down, InputCode::Decide});
    EXPECT_EQ(Selecter().answer, 1);
}

TEST_F(ChoiceDialogTest, MoreThanTenChoicesShowTheFirstTen) {
    Prepare(12, 1, 1);
    OpenAndPassLockout();
    EXPECT_EQ(Dialog().ChoiceCount(), 10);
    EXPECT_EQ(Rec(SceneId::MenuChoice).lastIndex[0][0], 9);
    DialogFrame({InputCode::Up, InputCode::Decide});
    EXPECT_EQ(Selecter().answer, 10);
    // Choices added after opening change nothing shown.
    Prepare(2, 1, 1);
    OpenAndPassLockout();
    SelecterChoice late;
    late.value = 9;
    Selecter().AddChoice(late);
    DialogFrame({InputCode::Up, InputCode::Decide});
    EXPECT_EQ(Selecter().answer, 2);
}

TEST_F(ChoiceDialogTest, AnsweredByMouseThroughTheFrameLoop) {
    Frames(30);
    Prepare(2, 1, 1);
    Selecter().Ask(Rec(kNoScene), 0);
    Frames(30);
    ASSERT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
    // Rows of 36 pixels centred on 360: the second lies at 350..386.
    ASSERT_EQ(Dialog().buttons[1].y1, 350);
    KitInjectMouseMove(640, 370);
    Frames(2);
    EXPECT_EQ(Dialog().Cursor(), 1);
    KitInjectMouseButton(1, true);
    Frame();
    KitInjectMouseButton(1, false);
    Frames(2);
    EXPECT_EQ(AskUntilAnswered(30), 2);
}

TEST_F(ChoiceDialogTest, OverlayTextsAreEmptiedBeforeTheDrawsAndSetByThem) {
    Frames(30);
    SceneParam& param = w->scenes.param;
    // Set during the updates: gone before anything draws, so nothing slides in.
    param.upperLog.Set(u"stale");
    param.controlGuide.SetLine(1, u"stale");
    Frame();
    EXPECT_EQ(param.upperLog.shown, 0);
    EXPECT_TRUE(param.controlGuide.GetLine(1).empty());
    EXPECT_EQ(param.controlGuide.slide[1], ControlGuide::kHidden);

    // The question sets its guide line and description while it draws.
    Prepare(2, 1, 1);
    Selecter().Ask(Rec(kNoScene), 0);
    Frames(30);
    KitInjectKey(KitKey::Down, true);
    Frame();
    KitInjectKey(KitKey::Down, false);
    Frame();
    EXPECT_EQ(param.controlGuide.GetLine(0), u"Select and decide");
    EXPECT_EQ(param.controlGuide.locked, 1);
    EXPECT_EQ(param.upperLog.shown, 1);
    EXPECT_EQ(param.upperLog.GetText(), u"about choice 1");
    // Line 0 has slid in; the empty lines stay out.
    Frames(10);
    EXPECT_EQ(param.controlGuide.slide[0], 0);
    EXPECT_EQ(param.controlGuide.slide[1], ControlGuide::kHidden);
}

TEST_F(ChoiceDialogTest, AGuideLineWaitsForTheLinesAboveIt) {
    Frames(30);
    ControlGuide& guide = w->scenes.param.controlGuide;
    SceneUpperControl& overlay = w->scenes.upperControl;
    guide.SetLine(0, u"first");
    guide.SetLine(1, u"second");
    overlay.Draw();
    EXPECT_LT(guide.slide[0], ControlGuide::kHidden);
    EXPECT_EQ(guide.slide[1], ControlGuide::kHidden);  // line 0 has not arrived
    for (int i = 0; i < 20; ++i) overlay.Draw();
    EXPECT_EQ(guide.slide[0], 0);
    EXPECT_EQ(guide.slide[1], 0);
    guide.Clear();
    overlay.Draw();
    EXPECT_GT(guide.slide[0], 0);  // emptied: sliding out
}

}  // namespace
