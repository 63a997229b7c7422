// An event choice's answers and prompt are single texts: shown as the row
// writes them, the same in every language, even where one reads like a text
// row's id.
#include <gtest/gtest.h>

#include <vector>

#include "framework/scene_gadget_set.h"
#include "tables/table_base.h"
#include "tests/scenario/scenario_world.h"

namespace {

constexpr int kChoiceEvent = 2961;

class ChoiceLabelsTest : public ScenarioTest {
protected:
    void SetUp() override {
        ScenarioTest::SetUp();
        // The text table is emptied and only row 480 is filled, with one text per language, so a
        // label resolved as a text row id would show one of these texts instead of "#480".
        w->data.SystemMessage.Clear(&w->file.systemSave.language());
        SystemMessageRow& text = *w->data.SystemMessage.Edit(480);
        text.valid = 1;
        text.text = {u"Go now", u"すぐ行く", u"马上走", u"馬上走"};
        // Each event sets its own flag, 600 for 2961, 601 for 2962 and 602 for 2963, so the flag
        // that is set shows which answer's event ran.
        WriteScript(296, {Line(kChoiceEvent, 1, u"SETFLG", u"-", u"-", 0, 0, 600, 1),
                          Line(kChoiceEvent + 1, 1, u"SETFLG", u"-", u"-", 0, 0, 601, 1),
                          Line(kChoiceEvent + 2, 1, u"SETFLG", u"-", u"-", 0, 0, 602, 1)});
        EventSelecterRow& row = *w->data.EventSelecter.Edit(kChoiceEvent);
        row.valid = 1;
        row.choiceEvent2 = kChoiceEvent + 1;
        row.choiceEvent4 = kChoiceEvent + 2;
        // Answer 1 has a label but no event, so it is not offered: only answers 2 and 4 appear,
        // with values 2 and 4.
        row.label1 = u"unused: no event";
        row.label2 = u"OK!";
        // Both the label and the prompt read like a reference to row 480, whose texts differ in
        // every language.
        row.label4 = u"#480";
        row.prompt = u"#480";
    }
};

TEST_F(ChoiceLabelsTest, LabelsAndPromptShowAsWrittenInEveryLanguage) {
    for (const std::int32_t language :
         {LanguageJapanese, LanguageEnglish, LanguageSimplifiedChinese, LanguageTraditionalChinese}) {
        SCOPED_TRACE(language);
        w->file.systemSave.language() = language;
        ASSERT_TRUE(w->event.StartEvent(kChoiceEvent, true, true, true));   // forced: seen after the first round
        RunUntilIdle(200);
        Frames(2);
        ASSERT_EQ(w->event.currentSelecterId, kChoiceEvent);
        const SceneGadgetSelecterFlex& selecter = w->scenes.sceneGadget.selecterEvent;
        std::vector<std::u16string> labels;
        std::vector<int> values;
        for (const SelecterChoiceEntry& c : selecter.choices) {
            labels.push_back(c.label);
            values.push_back(c.value);
        }
        EXPECT_EQ(labels, (std::vector<std::u16string>{u"OK!", u"#480"}));
        EXPECT_EQ(values, (std::vector<int>{2, 4}));
        EXPECT_EQ(selecter.title.text, u"#480");
        // Answer 4, so the next language offers the choice afresh.
        w->scenes.sceneGadget.selecterEvent.answer = 4;
        // Marking the close of scene record 1 as started hands the answer over, so after one frame
        // no choice is current.
        Rec(1).closeStarted = 1;
        Frames(1);
        ASSERT_EQ(w->event.currentSelecterId, 0);
        RunUntilIdle(200);
        // Answer 4 runs event 2963, which sets flag 602; the flag is cleared so the next language
        // must set it again.
        EXPECT_EQ(Flags()[602], 1);
        Flags()[602] = 0;
    }
}

}  // namespace
