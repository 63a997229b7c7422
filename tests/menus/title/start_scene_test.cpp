// The start of a new game: nothing of the game before it is carried in.
#include <string>

#include "field/party/player_fields.h"
#include "tests/menus/title_world.h"

namespace {

using StartSceneTest = TitleWorldTest;

TEST_F(StartSceneTest, ANewGameDropsTheAchievementsAndSkillPointsOfTheGameBefore) {
    // An earlier game reached level 5, which is worth ten skill points.
    AchivementHistoryRow& row = *w->data.AchivementHistory.Edit(6);
    row.valid = 1;
    row.id = 6;
    row.language = &w->file.systemSave.language();
    row.kind = 2;
    row.target = 5;
    row.skillPoints = 10;
    row.description.english.assign(1, u'x');  // assigning the literal trips a false -Wrestrict in GCC 12
    AchievementState& state = w->file.systemSave.achievements[6];
    state.achieved = 1;
    state.progress = 0;
    PlayerInt(w->file.player, PlayerCounter::SkillPointsTotal) = 12;

    Rec(SceneId::Start).openRequest = 1;
    Frame();
    ASSERT_EQ(Rec(SceneId::Start).isOpen, 1);
    // Before the town's own check ever runs, the new game has neither.
    EXPECT_EQ(state.achieved, 0);
    EXPECT_GT(state.progress, 0);
    EXPECT_EQ(PlayerInt(w->file.player, PlayerCounter::SkillPointsTotal), 5) << "the five every game starts with";
}

// A new game writes no name of its own: the name lies outside what the
// game block's reset clears, and the first member made names the player.
TEST_F(StartSceneTest, ANewGameWritesNoPlayerName) {
    SystemMessageRow& text = *w->data.SystemMessage.Edit(490);
    text.valid = 1;
    text.language = &w->file.systemSave.language();
    text.text = {u"Guildmaster", u"Guildmaster", u"Guildmaster", u"Guildmaster"};
    w->file.player.playerName()[0] = u'O';
    Rec(SceneId::Start).openRequest = 1;
    Frames(20);
    ASSERT_EQ(Rec(SceneId::Main).isOpen, 1);
    EXPECT_EQ(std::u16string(w->file.player.playerName()), u"O");
}

}  // namespace
