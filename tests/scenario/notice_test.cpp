// A notice (an ALERT line, or any text added to the alert selecter) opens
// the notice dialog once and, once answered, does not open it again.
#include <gtest/gtest.h>

#include <functional>

#include "framework/scene_gadget_set.h"
#include "tests/scenario/scenario_world.h"

namespace {

// Two helpers drive the dialog for the tests below: Opens counts how many times the Alert scene's
// record goes from closed to open, and Decide presses and releases Return.
class NoticeTest : public ScenarioTest {
protected:
    // Frames, counting each time the notice dialog opens.
    int Opens(int frames) {
        // The count rises only on a closed-to-open change across one frame. A dialog that opens on
        // the first frame and stays open for the other 119 frames therefore counts as 1.
        int opens = 0;
        for (int i = 0; i < frames; ++i) {
            const bool wasOpen = Rec(SceneId::Alert).isOpen != 0;
            Frame();
            if (!wasOpen && Rec(SceneId::Alert).isOpen) ++opens;
        }
        return opens;
    }
    // The key is held down through one frame and released through the next, so the dialog sees a
    // whole press.
    void Decide() {
        KitInjectKey(28, true);   // Return
        Frame();
        KitInjectKey(28, false);
        Frame();
    }
};

TEST_F(NoticeTest, OpensOnceAndStaysClosedOnceAnswered) {
    struct Case {
        const char* what;
        std::function<void()> post;
    } cases[] = {
        {"an ALERT line of an event",
         [&] {
             // The script for event 2981 goes into file 298. The other tests pair files and events
             // the same way: event 50 in file 5, event 40 in file 4.
             WriteScript(298, {Line(2981, 1, u"ALERT", u"", u"The guild has a letter for you.")});
             w->event.StartEvent(2981, true, true, false);
         }},
        {"a queued ALERT line", [&] { w->event.QueueAlert(u"A notice from the town."); }},
        {"a text added to the alert selecter",
         [&] { w->scenes.sceneGadget.selecterAlert.AddText(u"Saved.", 61, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reference is taken before the notice is posted, so the pages counted below belong to
        // the same selecter that the post fills.
        SceneGadgetSelecterFlex& alert = w->scenes.sceneGadget.selecterAlert;
        c.post();
        EXPECT_EQ(Opens(120), 1);
        EXPECT_EQ(Rec(SceneId::Alert).isOpen, 1);   // a notice waits for its answer
        EXPECT_EQ(alert.pages.size(), 1u);
        Decide();
        EXPECT_TRUE(alert.pages.empty());
        // 300 quiet frames after the answer must bring no new opening, so an answered notice is
        // not posted again.
        EXPECT_EQ(Opens(300), 0);
        EXPECT_EQ(Rec(SceneId::Alert).isOpen, 0);
        EXPECT_EQ(Rec(SceneId::Alert).isVisible, 0);
        EXPECT_TRUE(w->event.IsIdle());
    }
}

// Both texts are added before any frame runs, so they share one opening. The first Decide removes
// one page and leaves the dialog open, which is why Opens counts 0. The second Decide closes it.
TEST_F(NoticeTest, TwoNoticesShowOneAfterTheOtherInOneOpening) {
    SceneGadgetSelecterFlex& alert = w->scenes.sceneGadget.selecterAlert;
    alert.AddText(u"First.", 61, -1);
    alert.AddText(u"Second.", 61, -1);
    EXPECT_EQ(Opens(60), 1);
    Decide();
    EXPECT_EQ(alert.pages.size(), 1u);
    EXPECT_EQ(Opens(30), 0);
    EXPECT_EQ(Rec(SceneId::Alert).isOpen, 1);
    Decide();
    EXPECT_EQ(Opens(300), 0);
    EXPECT_EQ(Rec(SceneId::Alert).isOpen, 0);
}

}  // namespace
