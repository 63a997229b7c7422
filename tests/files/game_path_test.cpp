/*
 * Checks how GamePath matches a game-style path, with backslashes or slashes and any letter case,
 * against what exists under a temporary folder. ForReading answers Found, Missing or Refused, and
 * on Found it fills the output with the on-disk spelling joined by '/'. ForWriting keeps the
 * spelling of folders that exist and takes the remaining components as written. Paths that climb
 * above the root, start at a separator, carry a drive letter, run past the byte limits, or hold a
 * lone surrogate or a NUL are refused. The Utf test checks that ToUtf8 and ToUtf16 round-trip and
 * that each malformed byte run becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "files/file_layer.h"
#include "files/game_path.h"
#include "tests/common/temp_dir.h"

namespace {

using GamePath::Result;

class GamePathTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The folders differ in case from most queries below: "Data" is capitalised on disk,
        // "data2" is all lower case.
        WriteFile("Data/gadget/UnitChara.txt", "x");
        WriteFile("data2/event/00166.txt", "y");
    }
    // Checks the result against want and tags a failure with the path. The resolved path is
    // returned only when Found is expected, so callers checking Missing ignore the output.
    static std::string Read(std::u16string_view p, Result want = Result::Found) {
        std::string out;
        EXPECT_EQ(GamePath::ForReading(p, out), want) << GamePathTest::Narrow(p);
        return want == Result::Found ? out : std::string();
    }
    static std::string Narrow(std::u16string_view p) {
        std::string s;
        GamePath::ToUtf8(p, s);
        return s;
    }
};

TEST_F(GamePathTest, ComponentsMatchInAnyCaseWithEitherSeparator) {
    EXPECT_EQ(Read(u"Data\\gadget\\UnitChara.txt"), "Data/gadget/UnitChara.txt");
    EXPECT_EQ(Read(u"data\\GADGET\\unitchara.TXT"), "Data/gadget/UnitChara.txt");
    EXPECT_EQ(Read(u"DATA/gadget\\UnitChara.txt"), "Data/gadget/UnitChara.txt");
    EXPECT_EQ(Read(u"Data2\\Event\\00166.txt"), "data2/event/00166.txt");
    // An empty path resolves to the root itself, spelled ".".
    EXPECT_EQ(Read(u""), ".");
}

TEST_F(GamePathTest, DotsAndRepeatedSeparatorsAreFolded) {
    // Traced: the "." components drop, "gadget\.." cancels out, and the doubled separator adds no
    // empty component, leaving Data/gadget/UnitChara.txt.
    EXPECT_EQ(Read(u".\\Data\\.\\gadget\\..\\gadget\\\\UnitChara.txt"), "Data/gadget/UnitChara.txt");
    EXPECT_EQ(Read(u"Data\\..\\data2\\event\\00166.txt"), "data2/event/00166.txt");
}

TEST_F(GamePathTest, ExactNameWinsThenFirstInByteOrder) {
    WriteFile("Twin/abc", "lower");
    WriteFile("Twin/ABC", "upper");
    WriteFile("Twin/Abc", "mixed");
    // An exact spelling beats the case-insensitive matches.
    EXPECT_EQ(Read(u"Twin\\abc"), "Twin/abc");
    EXPECT_EQ(Read(u"Twin\\Abc"), "Twin/Abc");
    EXPECT_EQ(Read(u"Twin\\aBC"), "Twin/ABC");   // 'A' sorts before 'a'
}

// A folder that has stood still a while keeps its listing; names added or
// removed later are still seen.
TEST_F(GamePathTest, AKeptFolderListingFollowsLaterChanges) {
    WriteFile("Kept/First.txt", "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100)); // settled: its listing is kept
    EXPECT_EQ(Read(u"kept\\first.TXT"), "Kept/First.txt");
    // Added after the listing was kept, yet found; the removal below must likewise show up as
    // Missing.
    WriteFile("Kept/second.txt", "2");
    EXPECT_EQ(Read(u"KEPT\\Second.txt"), "Kept/second.txt");
    std::filesystem::remove("Kept/First.txt");
    Read(u"kept\\first.txt", Result::Missing);
}

TEST_F(GamePathTest, EscapingAndAbsolutePathsAreRefused) {
    // Both directions must refuse each path here.
    for (std::u16string_view p :
         {u"..\\x", u"..", u"Data\\..\\..\\x", u"Data\\gadget\\..\\..\\..\\etc", u"\\etc\\passwd",
          u"/etc/passwd", u"C:\\Windows", u"c:x"}) {
        std::string out;
        EXPECT_EQ(GamePath::ForReading(p, out), Result::Refused) << Narrow(p);
        EXPECT_EQ(GamePath::ForWriting(p, out), Result::Refused) << Narrow(p);
    }
}

TEST_F(GamePathTest, OverlongPathsAreRefusedNotCut) {
    std::string out;
    // A 256-unit component is refused while 255 units is accepted, so one component is limited on
    // its own and is never shortened to fit.
    const std::u16string longName(256, u'a');
    EXPECT_EQ(GamePath::ForWriting(u"save\\" + longName, out), Result::Refused);
    EXPECT_EQ(GamePath::ForWriting(u"save\\" + std::u16string(255, u'a'), out), Result::Found);
    std::u16string deep;
    while (deep.size() <= GamePath::kMaxPathBytes) deep += u"abcdefgh\\";
    EXPECT_EQ(GamePath::ForWriting(deep, out), Result::Refused);
    // Multi-byte characters count by their UTF-8 length.
    EXPECT_EQ(GamePath::ForWriting(std::u16string(86, u'\u3042'), out), Result::Refused);
}

TEST_F(GamePathTest, InvalidTextIsRefused) {
    std::string out;
    // A lone lead surrogate followed by 'x', then a string of five units with a NUL inside.
    EXPECT_EQ(GamePath::ForReading(u"Data\\\xD800x", out), Result::Refused);
    EXPECT_EQ(GamePath::ForReading(std::u16string(u"Da\0ta", 5), out), Result::Refused);
}

TEST_F(GamePathTest, MissingComponents) {
    Read(u"Data\\gadget\\Nope.txt", Result::Missing);
    Read(u"Nope\\UnitChara.txt", Result::Missing);
    // Through a file as if it were a folder.
    Read(u"Data\\gadget\\UnitChara.txt\\x", Result::Missing);
}

TEST_F(GamePathTest, WritingKeepsExistingFoldersAndTakesTheRestAsGiven) {
    // "SAVE" exists, so the query "save" takes its spelling, while Save0.dat does not exist yet
    // and keeps the caller's case.
    std::filesystem::create_directory("SAVE");
    std::string out;
    EXPECT_EQ(GamePath::ForWriting(u"save\\Save0.dat", out), Result::Found);
    EXPECT_EQ(out, "SAVE/Save0.dat");
    WriteFile("SAVE/save1.dat", "z");
    // An existing file is matched case-insensitively and its on-disk spelling is returned.
    EXPECT_EQ(GamePath::ForWriting(u"save\\SAVE1.DAT", out), Result::Found);
    EXPECT_EQ(out, "SAVE/save1.dat");
    // No component exists, so all are taken exactly as given.
    EXPECT_EQ(GamePath::ForWriting(u"New\\Sub\\f.dat", out), Result::Found);
    EXPECT_EQ(out, "New/Sub/f.dat");
}

TEST_F(GamePathTest, FileLayerOpensThroughTheMapping) {
    // Open goes through the same mapping: a positive handle on success, 0 when refused.
    const FileHandle h = FileLayer::Open(u"data\\Gadget\\UNITCHARA.txt");
    EXPECT_GT(h, 0);
    FileLayer::Close(h);
    EXPECT_EQ(FileLayer::Open(u"..\\etc\\passwd"), 0);
}

TEST(Utf, RoundTripsAndReplacesMalformedBytes) {
    const std::u16string text = u"a\u00E9\u3042\U0001D11E";
    std::string utf8;
    ASSERT_TRUE(GamePath::ToUtf8(text, utf8));
    // The four characters take 1, 2, 3 and 4 UTF-8 bytes.
    EXPECT_EQ(utf8, "a\xC3\xA9\xE3\x81\x82\xF0\x9D\x84\x9E");
    EXPECT_EQ(GamePath::ToUtf16(utf8), text);
    // A stray 0xFF byte and a three-byte sequence cut off at the end each become one U+FFFD.
    EXPECT_EQ(GamePath::ToUtf16("a\xFF" "b\xE3\x81"), u"a\uFFFDb\uFFFD");
    // The UTF-8 form of a surrogate code point is rejected as a whole, giving one U+FFFD.
    EXPECT_EQ(GamePath::ToUtf16("\xED\xA0\x80"), u"\uFFFD");
}

}  // namespace
