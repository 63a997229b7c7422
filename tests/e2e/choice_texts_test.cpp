// A question's choices and key guide readied over the dialog's lock-out: the
// frames that draw them render no glyph of their own and show what they
// show drawn cold.
#include <gtest/gtest.h>

#include <vector>

#include "framework/globals.h"
#include "kit/text/font.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

// The last of 25 frames after a question of three choices is asked over
// the title; `readied`: the one-offs its opening asks for are made.
std::vector<std::uint32_t> QuestionShown(bool readied) {
    HeadlessGame game;
    game.Start();
    g_sceneSet.param.controlGuide = ControlGuide{};  // its lines slide in anew, as in a new process
    (void)RunFrames(2);
    SceneGadgetSelecterFlex& selecter = g_sceneSet.sceneGadget.selecterMenu;
    selecter.Begin(1, 1, 1, 1);
    for (const char16_t* label : {u"Quartz", u"Jewel", u"Vixen"}) {
        SelecterChoice choice;
        choice.label = label;
        choice.value = static_cast<int>(selecter.choices.size()) + 1;
        selecter.AddChoice(choice);
    }
    EXPECT_EQ(selecter.Ask(g_sceneSet.param.records[SceneId::Title], 0), 0);
    (void)RunFrames(1);  // the dialog opens
    EXPECT_EQ(g_sceneSet.param.records[SceneId::MenuChoice].isOpen, 1);
    if (!readied) g_managerGraphic.oneOffsAsked.clear();
    (void)RunFrames(SceneDialogBase::kLockoutFrames - 1);
    const std::int64_t misses = kit::text::GlyphCacheMisses();
    std::vector<std::uint32_t> shown = RunFrames(15);
    if (readied) EXPECT_EQ(kit::text::GlyphCacheMisses(), misses);
    else EXPECT_GT(kit::text::GlyphCacheMisses(), misses);
    return shown;
}

TEST(ChoiceTexts, ReadiedOverTheLockoutTheyDrawFromTheCacheAsDrawnCold) {
    const std::vector<std::uint32_t> cold = QuestionShown(false);
    const std::vector<std::uint32_t> readied = QuestionShown(true);
    ASSERT_FALSE(cold.empty());
    EXPECT_TRUE(readied == cold);
}

}  // namespace
