// Event stills and common voice lines.
#include <gtest/gtest.h>

#include "framework/scene_gadget_set.h"
#include "tests/scenario/scenario_world.h"

namespace {

class PicturesAndVoicesTest : public ScenarioTest {};

// Still 5 points at a file that does not exist. Starting it sets currentId 5 and phase1 30, while
// graph stays -1. Starting the same id again leaves a hand-set phase1 of 7 untouched. Drawing the
// still does not change graph. Starting id 0 moves 5 into previousId and sets phase1 back to 0.
TEST_F(PicturesAndVoicesTest, AStillWhoseFileIsMissingIsTriedOnce) {
    // The row pointer is kept so that graph can be read again after the later Start and DrawStill
    // calls.
    ImageStillDetailRow* row = w->data.ImageStillDetail.Edit(5);
    row->valid = 1;
    row->path = u"resource\\cg_ev\\missing.png";
    SceneGadgetBackgroundEventCg& still = w->scenes.sceneGadget.eventCg[1];
    still.Start(5, 2);
    EXPECT_EQ(still.currentId, 5);
    EXPECT_EQ(still.phase1, 30);
    EXPECT_EQ(row->graph, -1);
    still.phase1 = 7;
    still.Start(5, 2);   // already shown: nothing
    EXPECT_EQ(still.phase1, 7);
    w->graphic.DrawStill(5, 0, 0, 0, true);
    EXPECT_EQ(row->graph, -1);
    still.Start(0, 0);   // to no picture
    EXPECT_EQ(still.currentId, 0);
    EXPECT_EQ(still.previousId, 5);
    EXPECT_EQ(still.phase1, 0);
}

TEST_F(PicturesAndVoicesTest, CommonVoicesPickHearableGroupsAndQueueTheirLines) {
    auto& groups = w->data.VoiceCommonGroup;
    auto& infos = w->data.VoiceCommonGroupInfo;
    w->data.EventChara.Edit(7)->available = 1;   // speaker 8 cannot be heard
    // Builds an enabled group for a situation. When any is false, anyMembers is 0.
    auto group = [&](int id, int situation, bool any) {
        VoiceCommonGroupRow& g = *groups.Edit(id);
        g.valid = 1;
        g.id = id;
        g.situation = situation;
        g.enabled = 1;
        g.anyMembers = any ? 1 : 0;
    };
    // Builds one line of a group: its speaker, line number and sound. Its language points at the
    // save's language, and only the English text is set.
    auto info = [&](int id, int groupId, int speaker, int line, int se, const char16_t* text) {
        VoiceCommonGroupInfoRow& r = *infos.Edit(id);
        r.valid = 1;
        r.language = &w->file.systemSave.language();
        r.group = groupId;
        r.speaker = speaker;
        r.lineNumber = line;
        r.sound = se;
        r.text.english = text;
    };
    // Both groups answer situation 10. Group 2's only line belongs to speaker 8, so group 1 is the
    // only one whose lines can be queued.
    group(1, 10, false);
    group(2, 10, false);
    info(1, 1, 7, 1, 0, u"first");
    info(2, 1, 7, 2, 33, u"second");
    info(3, 2, 8, 1, 0, u"never");

    // Even when no group matches, Play marks situation 11 as heard.
    EXPECT_FALSE(w->scenes.sceneGadget.voiceCommon.Play(11));   // no group
    EXPECT_EQ(w->data.VoiceCommon[11].heard, 1);
    ASSERT_TRUE(w->scenes.sceneGadget.voiceCommon.Play(10));
    std::vector<std::u16string> queued;
    for (const ManagerEventDetail& l : w->event.EventCommandQueue) queued.push_back(l.command + u" " + l.lines[0]);
    EXPECT_EQ(queued, (std::vector<std::u16string>{u"MSG first", u"SE ", u"MSG second"}));
    // The path comes from group 1 and line number 2, each zero-padded: 00001 and 0002.
    EXPECT_EQ(w->event.EventCommandQueue.back().voicePath, u"voice\\voice_common\\vo00001_0002.wav");
    EXPECT_FALSE(w->scenes.sceneGadget.voiceCommon.Play(10));   // lines wait: dropped
    EXPECT_FALSE(w->scenes.sceneGadget.voiceCommon.Play(5000));
}

}  // namespace
