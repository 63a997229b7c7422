// The talk composer's tags, the message log ring and the log list.
#include <gtest/gtest.h>

#include <string>

#include "tests/scenario/scenario_world.h"

namespace {

class TalkAndLogTest : public ScenarioTest {
protected:
    // Each queued entry becomes its command followed by its first three text lines.
    std::vector<std::vector<std::u16string>> Queued() const {
        std::vector<std::vector<std::u16string>> out;
        for (const ManagerEventDetail& l : w->event.EventCommandQueue)
            out.push_back({l.command, l.lines[0], l.lines[1], l.lines[2]});
        return out;
    }
};

TEST_F(TalkAndLogTest, ComposerTags) {
    const char16_t name[] = u"Ren";
    // The copy includes the array's terminating zero, so playerName receives four units.
    std::copy(std::begin(name), std::end(name), w->file.player.playerName());
    const std::u16string longPage(400, u'x');
    struct Case {
        std::u16string text;
        int speaker;
        std::uint8_t brackets;
        std::vector<std::vector<std::u16string>> lines;
    };
    // Empty text and "-" queue nothing. <p> starts a new MSG. Speaker -1 makes the first page
    // SYSTEM. When brackets is set, the page is wrapped in U+300C and U+300D, and later lines
    // begin with U+3000. <pl> becomes the player name, not talk.name. Only three lines are kept: a
    // fourth <br> line is dropped. A 400-unit page is not split.
    const Case cases[] = {
        {u"", 3, 0, {}},
        {u"-", 3, 0, {}},
        {u"word", 3, 0, {{u"MSG", u"word", u"-", u"-"}}},
        {u"one<p>two", 3, 0, {{u"MSG", u"one", u"-", u"-"}, {u"MSG", u"two", u"-", u"-"}}},
        {u"sys<p>more", -1, 1, {{u"SYSTEM", u"sys", u"-", u"-"}, {u"MSG", u"more", u"-", u"-"}}},
        {u"a<br>b", 3, 1, {{u"MSG", u"\u300Ca", u"\u3000b\u300D", u"-"}}},
        {u"hi <pl><br><pl>", 3, 1, {{u"MSG", u"\u300Chi Ren", u"\u3000Ren\u300D", u"-"}}},
        {u"1<br>2<br>3<br>4", 3, 0, {{u"MSG", u"1", u"2", u"3"}}},
        {longPage, 3, 1, {{u"MSG", u"\u300C" + longPage + u"\u300D", u"-", u"-"}}},   // kept whole
    };
    for (const Case& c : cases) {
        w->event.EventCommandQueue.clear();
        TalkRequest talk;
        talk.text = c.text;
        talk.speaker = c.speaker;
        talk.brackets = c.brackets;
        talk.name = u"N";
        w->event.QueueTalk(talk);
        // The failure message narrows each UTF-16 unit to a char, which reads correctly only for
        // ASCII text.
        EXPECT_EQ(Queued(), c.lines) << std::string(c.text.begin(), c.text.end());
        for (const ManagerEventDetail& l : w->event.EventCommandQueue) {
            EXPECT_EQ(l.holdInput, 0);
            EXPECT_EQ(l.read, 1);
        }
    }
}

// Each of the 400 talks queues exactly one line, and a draw counts as "first" when that line's
// first text is empty. With two equally likely choices the mean is 200, and 140 to 260 is the
// accepted band.
TEST_F(TalkAndLogTest, AlternativesArePickedWithEqualChances) {
    int first = 0;
    for (int i = 0; i < 400; ++i) {
        w->event.EventCommandQueue.clear();
        w->event.QueueTalk(TalkRequest{u"#b", 0, 0, u"", 0, 0, 0, 0, u""});
        ASSERT_EQ(w->event.EventCommandQueue.size(), 1u);
        if (w->event.EventCommandQueue.front().lines[0].empty()) ++first;
    }
    EXPECT_GT(first, 140);
    EXPECT_LT(first, 260);
}

TEST_F(TalkAndLogTest, LogLinesAndTheRingPast290) {
    ManagerEventDetail line;
    line.command = u"MSG";
    line.chara = 4;
    line.lines[0] = u"a";
    line.lines[1] = u"-";
    // A MSG line from a character logs a blank entry, the name, and then the text indented with
    // U+3000.
    w->event.LogMessageLine(line, u"Name");
    EXPECT_EQ(LogTexts(), (std::vector<std::u16string>{u"", u"Name", u"\u3000a"}));
    line.command = u"MSG_LARGE";
    w->event.LogMessageLine(line, u"Name");
    line.command = u"SYSTEM";
    w->event.LogMessageLine(line, u"");
    // The MSG_LARGE and SYSTEM calls together add only a blank entry and the unindented text, with
    // no name line.
    EXPECT_EQ(LogTexts(), (std::vector<std::u16string>{u"", u"Name", u"\u3000a", u"", u"a"}));

    // Reset empties the log, so the ring check starts from nothing.
    w->event.Reset();
    for (int i = 0; i < 300; ++i) {
        std::u16string text;
        for (char c : std::to_string(i)) text.push_back(static_cast<char16_t>(c));
        w->event.AddLogLine({text, 2, 0});
    }
    const std::vector<std::u16string> texts = LogTexts();
    ASSERT_EQ(texts.size(), 290u);
    EXPECT_EQ(texts.front(), u"10");   // the ten oldest dropped
    EXPECT_EQ(texts.back(), u"299");
    // Slots 0 to 4 and 295 to 299 stay empty, so the 290 lines fill slots 5 to 294.
    for (int k : {0, 4, 295, 299}) EXPECT_EQ(w->event.log[static_cast<std::size_t>(k)].kind, 0) << k;

    // The log opens on its newest lines; moving past the start plays nothing.
    SceneMessageLog& scene = w->scenes.messageLog;
    scene.Open();
    EXPECT_EQ(scene.menu.rowCount, 290);
    EXPECT_EQ(scene.menu.scroll, scene.menu.lastIndex);
    // 290 - 1 + 8 - 25 = 272, which is where a 25-row page ends on the newest line.
    EXPECT_EQ(scene.menu.lastIndex, 290 - 1 + 8 - 25);
    // A huge upward move stops at the first row instead of going below 0.
    scene.menu.MoveCursor(-100000);
    EXPECT_EQ(scene.menu.scroll, 0);
    // Right moves the view forward one page of rowsPerPage rows.
    scene.Command(InputCode::Right);
    EXPECT_EQ(scene.menu.scroll, scene.menu.rowsPerPage);
}

// The first opening after start-up or a restart shows the log as every
// later one does: 25 rows a page, the newest line at the foot.
TEST_F(TalkAndLogTest, EveryOpeningOfTheLogIsAlike) {
    for (int i = 0; i < 40; ++i) w->event.AddLogLine({u"line", 2, 0});
    SceneMessageLog& scene = w->scenes.messageLog;
    // The log's lines begin at slot 5, so the 40th and newest line sits in row 5 + 39.
    const auto newestY = [&] { return scene.menu.rows[5 + 39].targetY; };
    // The second opening follows a Draw. The third follows the ResetScene called at the end of the
    // second pass.
    for (const char* when : {"first", "after a draw", "after a restart"}) {
        SCOPED_TRACE(when);
        scene.Open();
        EXPECT_EQ(scene.menu.rowsPerPage, 25);
        // 40 - 1 + 8 - 25 = 22.
        EXPECT_EQ(scene.menu.lastIndex, 40 - 1 + 8 - 25);
        EXPECT_DOUBLE_EQ(newestY(), 660.0);
        scene.menu.Draw(1.0);
        if (std::string(when) == "after a draw") scene.ResetScene();
    }
}

}  // namespace
