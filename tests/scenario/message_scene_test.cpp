// The message scene running scripts: a golden run of every command, the
// commands that end or leave the road, the advance rules and the choice flow.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>

#include "framework/scene_gadget_set.h"
#include "tests/scenario/scenario_world.h"

namespace {

constexpr int kCurrentTownPlace = 110;

class MessageSceneTest : public ScenarioTest {
protected:
    SceneMessage& Message() { return w->scenes.message; }
};

TEST_F(MessageSceneTest, GoldenRunOfEveryCommand) {
    WriteScript(299, {
        Line(2991, 1, u"BGM", u"0"),
        Line(2991, 2, u"BG", u"8"),
        Line(2991, 3, u"HCG", u"0"),
        Line(2991, 4, u"SETFLG", u"-", u"-", 0, 0, 500, 1),
        Line(2991, 5, u"SETFLG", u"-", u"-", 0, 0, 1000, 1),   // outside the flags: nothing
        Line(2991, 6, u"ALERT", u"", u"%s%n alert"),
        Line(2991, 7, u"MOVE", u"2"),
        Line(2991, 8, u"EVENT", u"", u"-", 0, 0, 0, 0, 2992),
        Line(2991, 9, u"CHARA_ERASE", u""),
        Line(2991, 10, u"ME", u"0"),
        Line(2991, 11, u"SE", u"0"),
        Line(2991, 12, u"FADEIN_WHITE", u""),
        Line(2991, 13, u"ACTION", u"71"),
        Line(2991, 14, u"ACTION", u"99"),   // outside the actions: nothing
        Line(2991, 15, u"DIRECT", u"21"),
        Line(2991, 16, u"MSG_PARTNER", u""),
        Line(2991, 17, u"MSG", u"Host", u"outer line"),
        Line(2991, 18, u"EVENT", u"", u"-", 0, 0, 0, 0, 2991),   // itself: refused
        Line(2991, 19, u"FADEOUT", u""),
        Line(2991, 20, u"SYSTEM", u"", u"system line"),
        Line(2992, 1, u"MSG", u"Guest", u"nested line"),
        Line(2992, 2, u"SETFLG", u"-", u"-", 0, 0, 501, 1),
    });
    w->data.EventSelecter.Edit(2991)->valid = 1;
    w->data.EventSelecter.Edit(2991)->choiceEvent1 = 2992;
    ASSERT_TRUE(w->event.StartEvent(2991, true, true, false));
    Frames(3);
    // The first frame runs every command up to the nested event's message.
    EXPECT_EQ(Flags()[180], 1);
    EXPECT_EQ(Flags()[500], 1);
    EXPECT_EQ(w->file.player.counters[kCurrentTownPlace], 2);
    EXPECT_EQ(w->scenes.sceneGadget.background2.currentId, 8);
    ASSERT_FALSE(w->scenes.sceneGadget.selecterAlert.pages.empty());
    EXPECT_EQ(w->scenes.sceneGadget.selecterAlert.pages.front().text, u"%s%n alert");   // not a format
    EXPECT_EQ(Message().current.lines[0], u"nested line");
    EXPECT_EQ(Flags()[183], 0);
    int frames = RunUntilIdle(2000);
    EXPECT_LT(frames, 2000);
    EXPECT_EQ(Flags()[501], 1);
    EXPECT_EQ(Flags()[180], 0);
    EXPECT_EQ(Message().fadeColour, 0);   // the white cover has been lifted again
    EXPECT_EQ(w->file.player.eventSeen[2991], 1);
    EXPECT_EQ(w->file.player.eventSeen[2992], 1);
    EXPECT_EQ(w->file.systemSave.eventSeen[2991], 1);
    // The nested event ran before the rest of the outer one; MSG_PARTNER was dropped.
    EXPECT_EQ(LogTexts(), (std::vector<std::u16string>{u"", u"Guest", u"\u3000nested line", u"", u"Host",
                                                       u"\u3000outer line", u"", u"system line"}));
    // The choice follows once no talk runs.
    Frames(2);
    EXPECT_EQ(w->event.pendingSelecterIds.size(), 0u);
    EXPECT_EQ(w->event.currentSelecterId, 2991);
    EXPECT_EQ(Rec(1).openRequest + Rec(1).isOpen, 1);
    // With the choice showing, the talk stays on screen with its last line,
    // the question answered; once it is answered (here cancelled) the talk
    // closes in its two steps: the still flag is cleared and the event
    // background goes.
    Frames(30);
    EXPECT_EQ(Rec(SceneId::Message).isOpen, 1);
    EXPECT_EQ(Message().current.lines[0], u"system line");
    EXPECT_EQ(Flags()[183], 1);
    w->Tap(KitKey::X, 2);
    EXPECT_EQ(w->event.currentSelecterId, 0);
    Frames(30);
    EXPECT_EQ(Rec(SceneId::Message).isOpen, 0);
    EXPECT_EQ(Rec(SceneId::Message).isVisible, 0);
    EXPECT_EQ(Message().TalkClosing(), 0);
    EXPECT_EQ(Message().opened, 0);
    EXPECT_EQ(Flags()[183], 0);
    EXPECT_EQ(w->scenes.sceneGadget.background2.currentId, 0);
}

TEST_F(MessageSceneTest, AResetWhileALineShowsLeavesNoShownLine) {
    WriteScript(294, {Line(2941, 1, u"MSG", u"", u"one")});
    ASSERT_TRUE(w->event.StartEvent(2941, true, true, false));
    Frames(5);
    ASSERT_NE(Message().ShownLine(), nullptr);
    w->event.Reset();
    EXPECT_EQ(Message().ShownLine(), nullptr);
    Frames(20);   // runs on without the freed line
    EXPECT_TRUE(w->event.IsIdle());
}

TEST_F(MessageSceneTest, CommandsThatEndOrLeaveTheRoad) {
    WriteScript(298, {Line(2981, 1, u"END", u""), Line(2982, 1, u"GAMEOVER", u""), Line(2983, 1, u"ACTION", u"1"),
                      Line(2984, 1, u"ACTION", u"9"), Line(2985, 1, u"DIRECT", u"30")});
    for (int id : {2981, 2982, 2983, 2984, 2985}) w->data.Event.Edit(id)->plain = 1;
    ASSERT_TRUE(w->event.StartEvent(2981, true, true, false));
    Frames(6);
    EXPECT_EQ(w->gadget.RestartRequest, 1);

    RunUntilIdle(400);
    ASSERT_TRUE(w->event.StartEvent(2982, true, true, false));
    int requests = 0;
    for (int i = 0; i < 60; ++i) {
        Frame();
        requests += Rec(57).openRequest;
        Rec(57).openRequest = 0;
    }
    EXPECT_EQ(requests, 1);   // asked for once though the line runs every frame
    EXPECT_FALSE(w->event.EventMessageList.empty());
    RunUntilIdle(400);

    auto requested = [&](int scene) {
        for (int i = 0; i < 30; ++i) {
            if (Rec(scene).openRequest || Rec(scene).isOpen || Rec(scene).closing) return true;
            Frame();
        }
        return false;
    };
    ASSERT_TRUE(w->event.StartEvent(2983, true, true, false));
    EXPECT_TRUE(requested(26));
    EXPECT_EQ(w->scenes.param.DungeonRequest[6], 1);
    RunUntilIdle(400);
    ASSERT_TRUE(w->event.StartEvent(2984, true, true, false));
    EXPECT_TRUE(requested(20));
    Rec(20).closeRequest = 1;   // the staff roll holds everything below it until it ends
    RunUntilIdle(400);
    Frames(30);
    ASSERT_TRUE(w->event.StartEvent(2985, true, true, false));
    EXPECT_TRUE(requested(57));
}

TEST_F(MessageSceneTest, AnEventStartingItselfOrACycleEndsWithinTheFrame) {
    WriteScript(297, {Line(2971, 1, u"EVENT", u"", u"-", 0, 0, 0, 0, 2972),
                      Line(2972, 1, u"EVENT", u"", u"-", 0, 0, 0, 0, 2971)});
    ASSERT_TRUE(w->event.StartEvent(2971, true, true, false));
    EXPECT_LT(RunUntilIdle(20), 20);
}

TEST_F(MessageSceneTest, LinesAdvanceByTimerAndKeysOnlyOverTheWindow) {
    WriteScript(296, {Line(2961, 1, u"MSG", u"", u"one"), Line(2961, 2, u"MSG", u"", u"two"),
                      Line(2961, 3, u"MSG", u"", u"three")});
    w->data.Event.Edit(2961)->plain = 1;
    // The window's hit area: layout 316 with a 1280 x 180 picture at y 540.
    w->data.DesignScreenChild.Edit(316)->image = 1390;
    w->data.DesignScreenChild.Edit(316)->y = 540;
    w->data.Image.Edit(1390)->width = 1280;
    w->data.Image.Edit(1390)->height = 180;
    KitInjectMouseMove(640, 100);
    ASSERT_TRUE(w->event.StartEvent(2961, true, true, false));
    int shownAt = -1, goneAt = -1;
    for (int i = 0; i < 300 && goneAt < 0; ++i) {
        Frame();
        const bool first = !w->event.EventMessageList.empty() && w->event.EventMessageList.front().lines[0] == u"one";
        if (first && Message().ShownLine() && shownAt < 0) shownAt = i;
        if (shownAt >= 0 && !first) goneAt = i;
    }
    ASSERT_GE(shownAt, 0);
    EXPECT_NEAR(goneAt - shownAt, 120, 2);
    // Decide away from the window does nothing.
    Frames(3);
    ASSERT_EQ(w->event.EventMessageList.front().lines[0], u"two");
    KitInjectMouseMove(640, 100);
    KitInjectKey(28, true);
    Frames(4);
    KitInjectKey(28, false);
    Frames(2);
    EXPECT_EQ(w->event.EventMessageList.front().lines[0], u"two");
    // Over the window the same key advances.
    KitInjectMouseMove(640, 650);
    Frames(3);
    KitInjectKey(28, true);
    Frames(4);
    KitInjectKey(28, false);
    Frames(2);
    EXPECT_EQ(w->event.EventMessageList.front().lines[0], u"three");
    KitInjectMouseMove(640, 100);
    // Skip holds only for read lines: this event is new to the player.
    KitInjectMouseButton(2, true);
    Frames(6);
    EXPECT_EQ(w->event.EventMessageList.front().lines[0], u"three");
    w->file.systemSave.switches[SystemSave::kSwitchSkipUnread] = 1;
    Frames(6);
    KitInjectMouseButton(2, false);
    EXPECT_TRUE(w->event.EventMessageList.empty() || w->event.EventMessageList.front().lines[0] != u"three");
}

TEST_F(MessageSceneTest, ChoiceStartsTheAnswersEventAndCancelStartsNone) {
    WriteScript(295, {Line(2951, 1, u"SETFLG", u"-", u"-", 0, 0, 600, 1), Line(2952, 1, u"SETFLG", u"-", u"-", 0, 0, 601, 1),
                      Line(2953, 1, u"SETFLG", u"-", u"-", 0, 0, 602, 1), Line(2954, 1, u"SETFLG", u"-", u"-", 0, 0, 603, 1)});
    EventSelecterRow& row = *w->data.EventSelecter.Edit(2951);
    row.valid = 1;
    row.choiceEvent1 = 2952;
    row.choiceEvent3 = 2953;
    row.hasFollowUp = 1;
    row.followUpEvent = 2954;
    w->data.EventSelecter.Edit(2952)->valid = 1;   // a second pending choice after the first
    w->data.EventSelecter.Edit(2952)->choiceEvent1 = 2953;
    ASSERT_TRUE(w->event.StartEvent(2951, true, true, false));
    ASSERT_TRUE(w->event.StartEvent(2952, true, true, false));
    RunUntilIdle(200);
    Frames(2);
    auto& selecter = w->scenes.sceneGadget.selecterEvent;
    ASSERT_EQ(w->event.currentSelecterId, 2951);
    ASSERT_EQ(selecter.choices.size(), 2u);
    EXPECT_EQ(selecter.choices.back().value, 3);
    // The second pending choice waits while the first is open.
    Frames(5);
    EXPECT_EQ(w->event.currentSelecterId, 2951);
    EXPECT_EQ(w->event.pendingSelecterIds, (std::list<int>{2952}));
    // Answer 3, then the follow-up runs after it.
    selecter.answer = 3;
    Rec(1).closeStarted = 1;
    Frames(1);
    EXPECT_EQ(w->event.currentSelecterId, 0);
    RunUntilIdle(300);
    EXPECT_EQ(Flags()[602], 1);
    EXPECT_EQ(Flags()[603], 1);
    // Cancelling the second choice starts no answer event.
    Frames(3);
    ASSERT_EQ(w->event.currentSelecterId, 2952);
    Flags()[602] = 0;
    selecter.answer = -1;
    Rec(1).closeStarted = 1;
    Frames(3);
    EXPECT_EQ(w->event.currentSelecterId, 0);
    EXPECT_TRUE(w->event.IsIdle());
    EXPECT_EQ(Flags()[602], 0);
}

// A pad button held while an event's choice waits under the talk presses
// once and then repeats at its hold rate: with no line left the talk does
// not let go of the pad's buttons, which would press them anew every frame.
TEST_F(MessageSceneTest, APadButtonHeldOverAChoiceRepeatsOnlyAtItsHoldRate) {
    WriteScript(294, {Line(2941, 1, u"MSG", u"Host", u"the question"), Line(2942, 1, u"SETFLG", u"-", u"-", 0, 0, 604, 1)});
    EventSelecterRow& row = *w->data.EventSelecter.Edit(2941);
    row.valid = 1;
    row.choiceEvent1 = 2942;
    ASSERT_TRUE(w->event.StartEvent(2941, true, true, false));
    for (int i = 0; i < 400 && w->event.currentSelecterId == 0; ++i) Frame();
    ASSERT_EQ(w->event.currentSelecterId, 2941) << "no choice";
    ASSERT_TRUE(w->event.EventMessageList.empty());
    ASSERT_TRUE(Rec(SceneId::Message).isOpen);
    // C is the third pad button, Extra1, on the keyboard.
    KitInjectKey(KitKey::C, true);
    int presses = 0, inARow = 0, mostInARow = 0;
    for (int i = 0; i < 300; ++i) {
        Frame();
        const std::list<int>& codes = w->gadget.controller.codes;
        const bool pressed = std::find(codes.begin(), codes.end(), InputCode::Extra1) != codes.end();
        presses += pressed;
        inARow = pressed ? inARow + 1 : 0;
        mostInARow = std::max(mostInARow, inARow);
    }
    KitInjectKey(KitKey::C, false);
    Frame();
    EXPECT_EQ(mostInARow, 1) << "a held button pressed every frame";
    EXPECT_GT(presses, 50);   // the first press, then every third frame
    EXPECT_EQ(w->event.currentSelecterId, 2941);
}

// A remark (composed talk) runs on while a menu question is open: it does
// not wait for the question, and the question keeps its keys.
TEST_F(MessageSceneTest, ARemarkRunsOnUnderAMenuQuestion) {
    w->event.QueueTalk(TalkRequest{u"a remark", -1, 0, u"", 0, 0, 0, 0, u""});
    ASSERT_EQ(w->event.EventCommandQueue.size(), 1u);
    ASSERT_EQ(w->event.EventCommandQueue.front().holdInput, 0);
    auto& ask = w->scenes.sceneGadget.selecterMenu;
    ask.AskYesNo(Rec(SceneId::Main), w->scenes.player, {.text = u"a question"});
    Frames(300);
    EXPECT_EQ(Rec(SceneIdMenuSelecter).isOpen, 1);
    EXPECT_TRUE(w->event.EventMessageList.empty()) << "the remark waited for the question";
}

}  // namespace
