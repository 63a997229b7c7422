// The event choice's answers in the player's language: a label written
// "#<id>" reads the SystemMessage row of that id, any other label is shown as
// written, as older data files have it.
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
        w->data.SystemMessage.Clear(&w->file.systemSave.language());
        SystemMessageRow& answer = *w->data.SystemMessage.Edit(480);
        answer.valid = 1;
        answer.text = {u"Go now", u"すぐ行く", u"马上走", u"馬上走"};
        SystemMessageRow& prompt = *w->data.SystemMessage.Edit(347);
        prompt.valid = 1;
        prompt.text = {u"What now?", u"どうする？", u"怎么办？", u"怎麼辦？"};
        WriteScript(296, {Line(kChoiceEvent, 1, u"SETFLG", u"-", u"-", 0, 0, 600, 1),
                          Line(kChoiceEvent + 1, 1, u"SETFLG", u"-", u"-", 0, 0, 601, 1)});
        EventSelecterRow& row = *w->data.EventSelecter.Edit(kChoiceEvent);
        row.valid = 1;
        row.choiceEvent1 = row.choiceEvent2 = row.choiceEvent3 = row.choiceEvent4 = kChoiceEvent + 1;
        row.label1 = u"#480";
        row.label2 = u"Plain words";
        row.label3 = u"#499";    // no such row: shown as written
        row.label4 = u"#48x";    // not an id
        row.prompt = u"#347";
    }

    // Offers the choice in the given language and returns its labels.
    std::vector<std::u16string> Offered(std::int32_t language) {
        w->file.systemSave.language() = language;
        EXPECT_TRUE(w->event.StartEvent(kChoiceEvent, true, true, true));   // forced: seen after the first round
        RunUntilIdle(200);
        Frames(2);
        EXPECT_EQ(w->event.currentSelecterId, kChoiceEvent);
        std::vector<std::u16string> labels;
        for (const SelecterChoiceEntry& c : w->scenes.sceneGadget.selecterEvent.choices) labels.push_back(c.label);
        return labels;
    }
};

TEST_F(ChoiceLabelsTest, AnswersReadTheTextRowInEachLanguage) {
    struct Case {
        std::int32_t language;
        const char16_t* answer;
        const char16_t* prompt;
    };
    const Case cases[] = {
        {LanguageJapanese, u"すぐ行く", u"どうする？"},
        {LanguageEnglish, u"Go now", u"What now?"},
        {LanguageSimplifiedChinese, u"马上走", u"怎么办？"},
        {LanguageTraditionalChinese, u"馬上走", u"怎麼辦？"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const std::vector<std::u16string> labels = Offered(c.language);
        EXPECT_EQ(labels, (std::vector<std::u16string>{c.answer, u"Plain words", u"#499", u"#48x"}));
        EXPECT_EQ(w->scenes.sceneGadget.selecterEvent.title.text, c.prompt);
        // Answer, so the next language offers the choice afresh.
        w->scenes.sceneGadget.selecterEvent.answer = 1;
        Rec(1).closeStarted = 1;
        Frames(1);
        ASSERT_EQ(w->event.currentSelecterId, 0);
        RunUntilIdle(200);
        EXPECT_EQ(Flags()[601], 1);
        Flags()[601] = 0;
    }
}

}  // namespace
