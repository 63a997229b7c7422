// The town check and its episodes: chains that loop, episodes queued once,
// refused events dropped, joining events announced only when they start.
#include "field/party/player_fields.h"
#include "tests/scenario/scenario_world.h"

namespace {

class TownEventsTest : public ScenarioTest {
protected:
    // Every table is emptied after the base setup, then place 1 is made valid and open at any
    // time, so each test adds only the rows it needs.
    void SetUp() override {
        ScenarioTest::SetUp();
        ClearEveryTable(w->data, &w->file.systemSave.language());
        w->data.TownPlace.Edit(1)->valid = 1;
        w->data.TownPlace.Edit(1)->anyTime = 1;
    }
    // Builds a valid episode that starts event and links to next, with spare19 set to 1. Callers
    // change spare19 through the returned row.
    ScenarioEpisodeInfoRow& Episode(int id, int event, int next) {
        ScenarioEpisodeInfoRow& row = *w->data.ScenarioEpisodeInfo.Edit(id);
        row.valid = 1;
        row.id = id;
        row.event = event;
        row.next = next;
        row.spare19 = 1;
        return row;
    }
    SceneGadgetEventTown& Town() { return w->scenes.sceneGadget.eventTown; }
    std::vector<int> Queue() { return {Town().episodeQueue.begin(), Town().episodeQueue.end()}; }
};

// Episodes 4, 5 and 6 link in a ring (4 to 5, 5 to 6, 6 back to 4). The walk stops at the episode
// it has already queued. A second call adds no duplicates and still returns true.
TEST_F(TownEventsTest, AChainThatLoopsIsQueuedOnceAndNotAgain) {
    Episode(4, 40, 5);
    Episode(5, 50, 6).spare19 = 2;
    Episode(6, 60, 4).spare19 = 2;
    EXPECT_TRUE(Town().QueuePlaceEpisodes(1, false));
    EXPECT_EQ(Queue(), (std::vector<int>{4, 5, 6}));
    EXPECT_TRUE(Town().QueuePlaceEpisodes(1, false));
    EXPECT_EQ(Queue(), (std::vector<int>{4, 5, 6}));
    // Places and episodes outside the tables are refused.
    EXPECT_FALSE(Town().QueuePlaceEpisodes(80, true));
    EXPECT_FALSE(Town().QueuePlaceEpisodes(-1, true));
    Flags()[8] = 1;   // no episodes at all
    // The queue is emptied, so the false result comes from the flag rather than from episodes
    // already queued.
    Town().episodeQueue.clear();
    EXPECT_FALSE(Town().QueuePlaceEpisodes(1, false));
}

TEST_F(TownEventsTest, AnEpisodeWhoseEventCannotStartLeavesTheQueueAndTheMusic) {
    // Episode 4 comes first and cannot start. The only script is file 5, which holds event 50.
    Episode(4, 40, 0).presetScene = 1;   // no script for event 40
    WriteScript(5, {Line(50, 1, u"MSG", u"", u"hello")});
    Episode(7, 50, 0).presetScene = 1;
    Town().episodeQueue = {4, 7};
    // The failing episode is taken off the queue and queues no commands, not even music.
    EXPECT_FALSE(Town().StartNextEpisode());
    EXPECT_EQ(Queue(), (std::vector<int>{7}));
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(Town().StartNextEpisode());
    EXPECT_TRUE(Queue().empty());
    ASSERT_GE(Commands().size(), 2u);
    EXPECT_EQ(Commands()[0], u"BGM 5");
    // Once the queue is empty, there is nothing to start.
    EXPECT_FALSE(Town().StartNextEpisode());
}

// Places 2 and 3 are each other's parent. The rebuild must still end, and the badges are still set
// on both places.
TEST_F(TownEventsTest, BadgesClimbTheParentsAndACycleEnds) {
    Episode(4, 40, 0).spare19 = 3;
    for (int p : {2, 3}) {
        w->data.TownPlace.Edit(p)->valid = 1;
        w->data.TownPlace.Edit(p)->anyTime = 1;
    }
    w->data.TownPlace.Edit(3)->parent = 2;
    w->data.TownPlace.Edit(2)->parent = 3;   // a loop in the tree
    Town().RebuildPlaceEpisodes();
    Town().RebuildPlaceBadges();
    EXPECT_EQ(w->scenes.param.townPlaces[3].hasNew, 1);
    EXPECT_EQ(w->scenes.param.townPlaces[2].hasNew, 1);
    EXPECT_EQ(w->scenes.param.townPlaces[2].hasNewEpisode, 1);
}

TEST_F(TownEventsTest, AJoiningEventIsAnnouncedOnlyWhenItStarts) {
    SceneMain& main = w->scenes.main;
    PlayerInt(w->file.player, PlayerCounter::CurrentTownPlace) = 1;
    w->file.player.eventSeen[1644] = 1;
    w->file.player.eventSeen[1645] = 1;
    // Two characters wait to join; the first one's event has no script.
    for (int c : {3, 4}) {
        UnitCharaRow& row = *w->data.UnitChara.Edit(c);
        row.valid = 1;
        row.joinEvent = c * 10;
        row.triggerEvent = 5;
    }
    w->file.player.eventSeen[5] = 1;
    WriteScript(4, {Line(40, 1, u"MSG", u"", u"joined")});
    // The main scene takes input and its countdown is zeroed, as before each check below.
    main.Record().takesInput = 1;
    main.townCheckCountdown = 0;
    EXPECT_TRUE(main.CheckTownEvents());
    EXPECT_EQ(w->file.player.eventSeen[40], 1);
    int alerts = 0;
    for (const std::u16string& c : Commands())
        if (c.rfind(u"ALERT", 0) == 0) ++alerts;
    // Exactly one ALERT is queued, for the joining event that actually started. Event 30, which
    // has no script, gets none.
    EXPECT_EQ(alerts, 1);
    // Nothing more to announce: the next checks start nothing.
    w->event.Reset();
    main.townCheckCountdown = 0;
    EXPECT_FALSE(main.CheckTownEvents());
    w->file.player.gameFlags[185] = 1;
    main.townCheckCountdown = 0;
    EXPECT_FALSE(main.CheckTownEvents());
}

}  // namespace
