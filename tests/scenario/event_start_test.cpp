// Starting an event: refusals, loading each script file once, the wrap
// lines, read and seen flags, display lines and pending choices.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tables/table_loader.h"

#include "tests/scenario/scenario_world.h"

namespace {

class EventStartTest : public ScenarioTest {};

TEST_F(EventStartTest, RefusesIdsOutsideTheEventsBeforeLoadingAnything) {
    struct Case {
        int id;
    };
    for (const Case c : {Case{0}, Case{3000}, Case{3010}, Case{-15}, Case{2350}, Case{-1}, Case{30000}}) {
        EXPECT_FALSE(w->event.StartEvent(c.id, true, true, true)) << c.id;
        if (c.id != 2350) w->event.PreloadEventBgm(c.id);   // 2350 is refused by the start alone
    }
    EXPECT_TRUE(w->event.EventCommandQueue.empty());
    for (std::uint8_t loaded : w->event.fileLoaded) EXPECT_EQ(loaded, 0);
}

TEST_F(EventStartTest, AMissingFileIsTriedOnceAndShortLinesReadAsEmpty) {
    EXPECT_FALSE(w->event.StartEvent(5, true, true, false));
    EXPECT_EQ(w->event.fileLoaded[0], 1);
    WriteScript(0, {Line(5, 1, u"MSG", u"", u"late")});
    EXPECT_FALSE(w->event.StartEvent(5, true, true, false));   // not read again

    WriteScript(1, {u"\tcomment line", u"12\t1\tMSG", u"12\t2", u"12", u"3001\t1\tMSG", u"-4\t1\tMSG"});
    ASSERT_TRUE(w->event.StartEvent(12, true, true, false));
    const auto& stored = w->event.eventLines[12];
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].command, u"MSG");
    EXPECT_EQ(stored[0].fileLine, 0);
    EXPECT_EQ(stored[1].command, u"");
    EXPECT_EQ(stored[1].chara, 0);
    EXPECT_EQ(stored[2].lineNumber, 0);
    EXPECT_EQ(stored[0].texts[1], u"");
}

// Lines the game would drop or misplace without a word are named as the
// file is read: a command no runner knows, an event that does not exist or
// belongs to another file, a line number the voice name cannot hold, an
// EVENT naming no event. Good lines say nothing.
TEST_F(EventStartTest, FaultyScriptLinesAreNamedOnceAsTheFileIsRead) {
    WriteScript(164, {u"\tcomment", Line(1645, 1, u"MSG", u"", u"fine"), Line(1645, 2, u"MSX", u"", u"typo"),
                      Line(5000, 1, u"MSG", u"", u"nowhere"), Line(1700, 1, u"MSG", u"", u"elsewhere"),
                      Line(1646, 12345, u"MSG", u"", u"far"), Line(1646, 2, u"EVENT", u"", u"-", 0, 0, 0, 0, 4000),
                      Line(1646, 3, u"EVENT", u"", u"-", 0, 0, 0, 0, 1645), Line(1646, 4, u"MSG_PARTNER", u"")});
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(w->event.StartEvent(1645, true, true, false));
    EXPECT_TRUE(w->event.StartEvent(1646, true, true, false));   // loaded already: nothing named again
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> named = {
        "event script: unknown command `MSX` (event 1645 line 2)\n",
        "event script: event 5000 does not exist (data\\event\\00164.txt line 4)\n",
        "event script: event 1700 does not belong in data\\event\\00164.txt (line 5); its lines join that event's\n",
        "event script: line number out of range 0..9999 (event 1646 line 12345)\n",
        "event script: EVENT names event 4000, which does not exist (event 1646 line 2)\n",
    };
    std::string expected;
    for (const std::string& line : named) expected += line;
    EXPECT_EQ(err, expected);
    // What the lines do is as before: the unknown one is kept, to be dropped by the runner.
    EXPECT_EQ(w->event.eventLines[1645].size(), 2u);
    EXPECT_EQ(w->event.eventLines[1700].size(), 1u);
}

// Damage to a whole file or a line's end is named once too: a line cut
// short (a file cut mid-line; cut before its command, it is not named again
// for the command it lacks), two lines of one event with one number, an
// emptied file (to its byte-order mark, too), a file of odd length, one
// beyond any table's size (not read).
TEST_F(EventStartTest, DamagedScriptFilesAreNamedOnce) {
    namespace fs = std::filesystem;
    const fs::path events = Folder() / "data" / "event";
    WriteScript(170, {Line(1700, 1, u"MSG", u"", u"one"), Line(1700, 1, u"MSG", u"", u"again"), u"1701\t1\tMSG",
                      u"1702\t1"});
    std::ofstream(events / "00171.txt", std::ios::binary) << "\xFF\xFE";
    { std::ofstream emptied(events / "00172.txt", std::ios::binary); }
    WriteScript(173, {Line(1730, 1, u"MSG", u"", u"odd")});
    { std::ofstream(events / "00173.txt", std::ios::binary | std::ios::app).put('x'); }
    WriteScript(174, {Line(1740, 1, u"MSG", u"", u"far")});
    const auto huge = static_cast<std::uintmax_t>(kMostTableFileBytes) + 1;
    fs::resize_file(events / "00174.txt", huge);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(w->event.StartEvent(1700, true, true, false));
    EXPECT_FALSE(w->event.StartEvent(1710, true, true, false));
    EXPECT_FALSE(w->event.StartEvent(1720, true, true, false));
    EXPECT_TRUE(w->event.StartEvent(1730, true, true, false));
    EXPECT_FALSE(w->event.StartEvent(1740, true, true, false)) << "a file beyond any table is not read";
    EXPECT_FALSE(w->event.StartEvent(1741, true, true, false));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w->event.eventLines[1700].size(), 2u) << "both lines are kept";
    EXPECT_EQ(w->event.eventLines[1701].size(), 1u);
    EXPECT_EQ(err, "event script: line number used twice (event 1700 line 1)\n"
                   "event script: 3 of 17 columns; the rest read as 0 or empty (data\\event\\00170.txt line 3)\n"
                   "event script: 2 of 17 columns; the rest read as 0 or empty (data\\event\\00170.txt line 4)\n"
                   "event script: data\\event\\00171.txt is empty; its events have no lines\n"
                   "event script: data\\event\\00172.txt is empty; its events have no lines\n"
                   "event script: data\\event\\00173.txt ends inside a character; its last bytes are not read\n"
                   "event script: data\\event\\00174.txt holds " + std::to_string(huge) +
                       " bytes, more than any table; not read, its events have no lines\n");
}

// A file of more lines than its ten events can voice is read no further:
// a damaged file of short lines would otherwise take memory without end.
TEST_F(EventStartTest, AScriptStopsAtTheLinesItsEventsCanHold) {
    WriteScript(175, std::vector<std::u16string>(100001, u"1751\t5"));
    ::testing::internal::CaptureStderr();
    w->event.LoadEventFile(1751, w->event.Language());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(w->event.eventLines[1751].size(), 100000u);
    EXPECT_NE(err.find("event script: data\\event\\00175.txt holds more than 100000 lines; the rest are not read\n"),
              std::string::npos)
        << err;
}

TEST_F(EventStartTest, WrapsPlainAndErasingEvents) {
    WriteScript(2, {Line(20, 1, u"MSG", u"", u"a<br>b<br>c<br>d", 1, 1), Line(21, 1, u"MSG", u"", u"x"),
                    Line(22, 1, u"BGM", u"200")});
    w->data.Event.Edit(21)->plain = 1;
    w->data.Event.Edit(22)->eraseCharasAfter = 1;
    struct Case {
        int id;
        std::vector<std::u16string> commands;
    };
    const Case cases[] = {
        {20, {u"ACTION 4", u"MSG ", u"ACTION 6", u"CHARA_CLEAR "}},
        {21, {u"MSG "}},
        {22, {u"ACTION 4", u"BGM 200", u"ACTION 6", u"CHARA_CLEAR ", u"CHARA_ERASE ", u"ME 0"}},
    };
    for (const Case& c : cases) {
        w->event.EventCommandQueue.clear();
        ASSERT_TRUE(w->event.StartEvent(c.id, true, true, false)) << c.id;
        EXPECT_EQ(Commands(), c.commands) << c.id;
    }
    w->event.EventCommandQueue.clear();
    ASSERT_TRUE(w->event.StartEvent(21, true, true, true));
    EXPECT_EQ(w->event.EventCommandQueue.front().showChara, 0);
    w->event.EventCommandQueue.clear();
    ASSERT_TRUE(w->event.StartEvent(20, true, true, true));
    const ManagerEventDetail& line = *std::next(w->event.EventCommandQueue.begin());
    EXPECT_EQ(line.lines[0], u"a");
    EXPECT_EQ(line.lines[2], u"c");   // a fourth part is dropped
    EXPECT_EQ(line.holdInput, 1);
    EXPECT_EQ(line.voicePath, u"voice\\event\\vo00020_0001.wav");
}

TEST_F(EventStartTest, SeenAndReadFlagsAndTheSystemSaveOnTheFirstStart) {
    WriteScript(3, {Line(30, 1, u"MSG", u"", u"Hello <pl>")});
    const char16_t name[] = u"Ren";
    std::copy(std::begin(name), std::end(name), w->file.player.playerName());
    w->data.EventSelecter.Edit(30)->valid = 1;

    ASSERT_TRUE(w->event.StartEvent(30, true, true, false));
    EXPECT_EQ(w->event.EventCommandQueue.size(), 4u);
    EXPECT_EQ(std::next(w->event.EventCommandQueue.begin())->read, 0);   // new to the player
    EXPECT_EQ(std::next(w->event.EventCommandQueue.begin())->lines[0], u"Hello Ren");
    EXPECT_EQ(w->file.player.eventSeen[30], 1);
    EXPECT_EQ(w->file.systemSave.eventSeen[30], 1);
    EXPECT_TRUE(std::filesystem::exists(Folder() / "save" / "savesys.dat"));
    std::filesystem::remove(Folder() / "save" / "savesys.dat");

    EXPECT_FALSE(w->event.StartEvent(30, true, true, false));   // seen
    EXPECT_FALSE(w->event.StartEventIfIdle(30));
    w->event.EventCommandQueue.clear();
    ASSERT_TRUE(w->event.StartEvent(30, true, true, true));
    EXPECT_EQ(std::next(w->event.EventCommandQueue.begin())->read, 1);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "save" / "savesys.dat"));   // written once only
    EXPECT_EQ(w->event.pendingSelecterIds, (std::list<int>{30, 30}));
}

TEST_F(EventStartTest, PreloadKeepsTheMusicOfAnUnseenEventOnly) {
    WriteScript(4, {Line(40, 1, u"BGM", u"12"), Line(40, 2, u"BGM", u"9999"), Line(41, 1, u"BGM", u"13")});
    w->data.SoundBgm.Clear(&w->file.systemSave.language());
    w->file.player.eventSeen[41] = 1;
    w->event.PreloadEventBgm(40);
    w->event.PreloadEventBgm(41);
    EXPECT_EQ(w->data.SoundBgm[12].keepLoaded, 1);
    EXPECT_EQ(w->data.SoundBgm[13].keepLoaded, 0);
}

}  // namespace
