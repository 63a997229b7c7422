// The sounds the title's dialogs open with, loaded under the logo: the
// first question and the load dialog play them without loading a file.
#include <gtest/gtest.h>

#include "framework/globals.h"
#include "menus/dialogs/scene_dialog_selecter_flex.h"
#include "tests/e2e/sample_game.h"

namespace {

using namespace sample_game;

TEST(DialogSounds, TheTitleDialogsOpeningSoundsAreLoadedBeforeAnyOpens) {
    HeadlessGame game;
    game.Start();
    const MenuDialogInfo* load = FindMenuDialog(SceneId::FileLoad);
    ASSERT_NE(load, nullptr);
    ASSERT_GE(load->openSound, 1);
    const int sounds[] = {SceneDialogSelecterFlex::kOpenSound, load->openSound};
    for (const int id : sounds) EXPECT_EQ(g_managerGadgetData.SoundSe[id].handle, 0) << id;
    g_sceneSet.ReadyDialogSounds();
    for (const int id : sounds) {
        const int handle = g_managerGadgetData.SoundSe[id].handle;
        EXPECT_GT(handle, 0) << id;
        g_soundSet.se.Play(id);
        EXPECT_EQ(g_managerGadgetData.SoundSe[id].handle, handle) << id << " played as loaded";
    }
}

}  // namespace
