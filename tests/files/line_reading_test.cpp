/*
 * Checks FileLayer's line reading across encodings, along with its handle and whole-file rules. Le
 * and Be turn UTF-16 text into little- or big-endian bytes for test files. ReadLines calls AtEnd
 * before each ReadLine or ReadLineInPlace and collects lines until AtEnd turns nonzero or a read
 * fails. The parameterised cases pin down how a byte-order mark picks the encoding, what ends a
 * line, how long lines split, and where cut or odd input ends the file. FileLayerTest covers
 * end-of-file answers, stale and reused handles, size-bounded whole reads, FIFOs and refused
 * paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_layer.h"
#include "tests/common/fifo_release.h"
#include "tests/common/temp_dir.h"

namespace {

// Low byte first: u'a' (0x61) becomes the bytes 0x61 0x00.
std::string Le(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// High byte first: u'a' becomes 0x00 0x61.
std::string Be(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

const std::string kBomLe = "\xFF\xFE";
const std::string kBomBe = "\xFE\xFF";
const std::string kBomUtf8 = "\xEF\xBB\xBF";

// The game's reading loop: read while AtEnd says 0. Gives up after a
// bounded number of lines so a reader that never ends fails the test.
std::vector<std::u16string> ReadLines(const char16_t* path, int capacity, bool* ended, bool inPlace = false) {
    std::vector<std::u16string> lines;
    const FileHandle h = FileLayer::Open(path);
    // Prefilled with '#' so the check below proves ReadLine wrote a terminator at index n rather
    // than leaving filler.
    std::vector<char16_t> buffer(static_cast<std::size_t>(capacity) + 1, u'#');
    int guard = 0;
    *ended = true;
    while (FileLayer::AtEnd(h) == 0) {
        if (++guard > 1000) {
            *ended = false;
            break;
        }
        if (inPlace) {
            const char16_t* line = nullptr;
            // The line pointer refers to units held by the stream, not to buffer, so no terminator
            // is checked on this path.
            const int n = FileLayer::ReadLineInPlace(buffer.data(), capacity, h, &line);
            // A negative count is a failed read; the lines already gathered are kept.
            if (n < 0) break;
            lines.emplace_back(line, static_cast<std::size_t>(n));
            continue;
        }
        const int n = FileLayer::ReadLine(buffer.data(), capacity, h);
        if (n < 0) break;
        EXPECT_EQ(buffer[static_cast<std::size_t>(n)], 0) << "terminator after the units";
        lines.emplace_back(buffer.data(), static_cast<std::size_t>(n));
    }
    FileLayer::Close(h);
    return lines;
}

// name also becomes the generated test's name; capacity is the buffer size in units passed to the
// reader, terminator included.
struct LineCase {
    const char* name;
    std::string bytes;
    int capacity;
    std::vector<std::u16string> lines;
};

class LineReading : public TempDirTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineReading, ReadsTheExpectedLines) {
    const LineCase& c = GetParam();
    WriteFile("text.txt", c.bytes);
    bool ended = false;
    const std::vector<std::u16string> got = ReadLines(u"text.txt", c.capacity, &ended);
    EXPECT_TRUE(ended) << "the reading loop did not end";
    EXPECT_EQ(got, c.lines);
    // Lines read where the stream holds them follow the same rules.
    EXPECT_EQ(ReadLines(u"text.txt", c.capacity, &ended, true), c.lines) << "in place";
    EXPECT_TRUE(ended) << "the in-place reading loop did not end";
}

// 5000 units exceed the 4096 capacity, so the line comes back as 4095 and 905 units: each piece
// leaves one unit for the terminator.
const std::u16string kLong(5000, u'x');
const std::u16string kClef = u"\U0001D11E";   // a surrogate pair

// Without a byte-order mark the bytes read as UTF-16LE, so "abcd" gives units 0x6261 and 0x6463.
// Only CR LF or NUL ends a line; a lone CR or LF stays in it. With capacity 4, three units fit:
// "ab" plus half a surrogate pair would split the pair, so the pair waits for the next call. "abc"
// fills the buffer exactly, and the CR LF after it then reads as an empty line.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineReading,
    ::testing::Values(
        LineCase{"le_bom_crlf", kBomLe + Le(u"ab\r\ncd\r\n"), 4096, {u"ab", u"cd"}},
        LineCase{"le_no_bom", Le(u"ab\r\ncd\r\n"), 4096, {u"ab", u"cd"}},
        LineCase{"be_bom", kBomBe + Be(u"ab\r\n\u3042d"), 4096, {u"ab", u"\u3042d"}},
        LineCase{"utf8_bom", kBomUtf8 + "a\xC3\xA9\r\n\xF0\x9D\x84\x9Ez", 4096,
                 {u"a\u00E9", kClef + u"z"}},
        LineCase{"utf8_without_bom_is_le", "abcd", 4096, {u"\x6261\x6463"}},
        LineCase{"utf8_malformed_byte", kBomUtf8 + "a\xFF" "b", 4096, {u"a\uFFFDb"}},
        LineCase{"utf8_cut_sequence_ends_file", kBomUtf8 + "a\xE3\x81", 4096, {u"a"}},
        LineCase{"lone_lf_stays", Le(u"a\nb\r\nc"), 4096, {u"a\nb", u"c"}},
        LineCase{"lone_cr_stays", Le(u"a\rb\r\n"), 4096, {u"a\rb"}},
        LineCase{"cr_at_end_is_stored", Le(u"a\r"), 4096, {u"a\r"}},
        LineCase{"cr_cr_lf", Le(u"a\r\r\nb"), 4096, {u"a\r\r\nb"}},
        LineCase{"nul_ends_line", Le(std::u16string(u"ab\0cd\r\n", 7)), 4096, {u"ab", u"cd"}},
        LineCase{"no_final_newline", Le(u"ab\r\ncd"), 4096, {u"ab", u"cd"}},
        LineCase{"long_line_in_pieces", Le(kLong + u"\r\n"), 4096,
                 {std::u16string(4095, u'x'), std::u16string(905, u'x')}},
        LineCase{"pair_left_for_next_call", Le(u"ab" + kClef + u"c"), 4,
                 {u"ab", kClef + u"c"}},
        LineCase{"odd_trailing_byte_ends", Le(u"ab") + "A", 4096, {u"ab"}},
        LineCase{"odd_byte_after_crlf_ends", Le(u"ab\r\n") + "A", 4096, {u"ab", u""}},
        LineCase{"cut_surrogate_pair_ends", Le(u"a\xD834"), 4096, {u"a"}},
        LineCase{"lone_lead_surrogate_kept", Le(u"a\xD834" u"b"), 4096, {u"a\xD834" u"b"}},
        LineCase{"line_fills_the_buffer", Le(u"abc\r\nd"), 4, {u"abc", u"", u"d"}},
        LineCase{"line_over_the_buffer", Le(u"abcd\r\n"), 4, {u"abc", u"d"}},
        LineCase{"empty_lines", Le(u"\r\n\r\na"), 4096, {u"", u"", u"a"}},
        LineCase{"nul_then_crlf", Le(std::u16string(u"a\0\r\nb", 6)), 4096, {u"a", u"", u"b"}},
        LineCase{"bom_only", kBomLe, 4096, {u""}},
        LineCase{"empty_file", "", 4096, {}}),
    [](const ::testing::TestParamInfo<LineCase>& p) { return std::string(p.param.name); });

class FileLayerTest : public TempDirTest {};

// After the last line, AtEnd already answers 1, yet one more ReadLine succeeds with zero units;
// only the call after that fails.
TEST_F(FileLayerTest, AfterTheLastLineOneEmptyReadThenFailure) {
    WriteFile("t.txt", Le(u"one\r\n"));
    const FileHandle h = FileLayer::Open(u"t.txt");
    ASSERT_GT(h, 0);
    char16_t buf[16];
    EXPECT_EQ(FileLayer::AtEnd(h), 0);
    EXPECT_EQ(FileLayer::ReadLine(buf, 16, h), 3);
    EXPECT_EQ(std::u16string(buf), u"one");
    EXPECT_EQ(FileLayer::AtEnd(h), 1);
    // Overwritten so the 0 checked below proves the empty read stored a terminator.
    buf[0] = u'#';
    EXPECT_EQ(FileLayer::ReadLine(buf, 16, h), 0);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(FileLayer::ReadLine(buf, 16, h), -1);
    EXPECT_EQ(FileLayer::Close(h), 0);
}

TEST_F(FileLayerTest, EmptyFileIsAtEndAndReadFails) {
    WriteFile("e.txt", "");
    const FileHandle h = FileLayer::Open(u"e.txt");
    ASSERT_GT(h, 0);
    char16_t buf[4];
    // An empty file is at its end before any read, and its first read fails without the extra
    // empty line.
    EXPECT_EQ(FileLayer::AtEnd(h), 1);
    EXPECT_EQ(FileLayer::ReadLine(buf, 4, h), -1);
    FileLayer::Close(h);
}

TEST_F(FileLayerTest, CapacityOneStoresOnlyTheTerminator) {
    WriteFile("t.txt", Le(u"ab"));
    const FileHandle h = FileLayer::Open(u"t.txt");
    char16_t buf[2] = {u'#', u'#'};
    // Capacity 1 has room only for the terminator, so no unit is consumed and the count is 0.
    EXPECT_EQ(FileLayer::ReadLine(buf, 1, h), 0);
    EXPECT_EQ(buf[0], 0);
    FileLayer::Close(h);
}

TEST_F(FileLayerTest, BadHandlesAreRefused) {
    char16_t buf[8];
    EXPECT_EQ(FileLayer::Open(u"missing.txt"), 0);
    // None of these values came from Open, and every call on them answers -1.
    for (FileHandle h : {0, -1, -5, 1, 0x10000001, 0x7FFFFFFF}) {
        EXPECT_EQ(FileLayer::AtEnd(h), -1) << h;
        EXPECT_EQ(FileLayer::ReadLine(buf, 8, h), -1) << h;
        EXPECT_EQ(FileLayer::Close(h), -1) << h;
    }
    WriteFile("t.txt", Le(u"x"));
    const FileHandle h = FileLayer::Open(u"t.txt");
    ASSERT_GT(h, 0);
    EXPECT_EQ(FileLayer::Close(h), 0);
    // After Close the same value is stale, and a second Close fails.
    EXPECT_EQ(FileLayer::AtEnd(h), -1) << "a closed handle is stale";
    EXPECT_EQ(FileLayer::Close(h), -1);
    // The slot is reused with a new check value: the old handle stays dead.
    const FileHandle h2 = FileLayer::Open(u"t.txt");
    ASSERT_GT(h2, 0);
    // The reused slot yields a different handle value, so the old one cannot reach the new file.
    EXPECT_NE(h2, h);
    EXPECT_EQ(FileLayer::AtEnd(h), -1);
    EXPECT_EQ(FileLayer::AtEnd(h2), 0);
    FileLayer::Close(h2);
}

TEST_F(FileLayerTest, HandlesFromBeforeTheEndStayDead) {
    WriteFile("t.txt", Le(u"x"));
    FileLayer::Close(FileLayer::Open(u"t.txt"));
    // Terminate succeeds with nothing open, and again below with a handle still open.
    ASSERT_EQ(FileLayer::Terminate(), 0);
    const FileHandle old = FileLayer::Open(u"t.txt");
    ASSERT_GT(old, 0);
    ASSERT_EQ(FileLayer::Terminate(), 0);
    EXPECT_EQ(FileLayer::AtEnd(old), -1);
    // The handle from before Terminate stays dead even though Open has set the layer up again.
    const FileHandle fresh = FileLayer::Open(u"t.txt");   // sets the layer up again
    ASSERT_GT(fresh, 0);
    EXPECT_NE(fresh, old);
    EXPECT_EQ(FileLayer::AtEnd(old), -1);
    EXPECT_EQ(FileLayer::Close(old), -1);
    EXPECT_EQ(FileLayer::Close(fresh), 0);
}

TEST_F(FileLayerTest, SizeAndWholeFile) {
    WriteFile("Data/blob.bin", std::string("\x00\x01\x02\xFF", 4));
    // FileSize resolves the path case-insensitively; it answers -1 both for a missing name and for
    // a folder.
    EXPECT_EQ(FileLayer::FileSize(u"data\\BLOB.bin"), 4);
    EXPECT_EQ(FileLayer::FileSize(u"data\\none.bin"), -1);
    EXPECT_EQ(FileLayer::FileSize(u"Data"), -1) << "a folder is no file";
    std::vector<std::uint8_t> bytes;
    using FileLayer::WholeRead;
    // The third argument is the largest size accepted; here it equals the file's four bytes.
    ASSERT_EQ(FileLayer::ReadAllBytes(u"Data\\blob.bin", bytes, 4), WholeRead::Read);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 1, 2, 255}));
    EXPECT_EQ(FileLayer::ReadAllBytes(u"Data\\none.bin", bytes, 4), WholeRead::Missing);
    // A Missing result leaves the vector empty instead of holding the earlier bytes.
    EXPECT_TRUE(bytes.empty());
    WriteFile("empty.bin", "");
    // An empty file with a bound of 0 still reads as a success.
    EXPECT_EQ(FileLayer::ReadAllBytes(u"empty.bin", bytes, 0), WholeRead::Read);
    EXPECT_TRUE(bytes.empty());
}

// A file larger than its reader can use is refused before anything is
// allocated: 30 GB (sparse) would otherwise end the process.
TEST_F(FileLayerTest, AWholeReadRefusesAFileBeyondItsBoundBeforeAllocating) {
    WriteFile("Data/blob.bin", std::string("\x00\x01\x02\xFF", 4));
    // 30 << 30 bytes is 30 GiB against a bound of 1 << 20, 1 MiB. bytes starts with one element so
    // the check below shows a refusal empties it.
    std::filesystem::resize_file("Data/blob.bin", std::uintmax_t{30} << 30);
    std::vector<std::uint8_t> bytes{7};
    EXPECT_EQ(FileLayer::ReadAllBytes(u"Data\\blob.bin", bytes, std::uint64_t{1} << 20),
              FileLayer::WholeRead::TooLarge);
    EXPECT_TRUE(bytes.empty());
    std::filesystem::resize_file("Data/blob.bin", 5);
    // At five bytes a bound of 4 is refused and a bound of 5 accepted, so the bound is inclusive.
    EXPECT_EQ(FileLayer::ReadAllBytes(u"Data\\blob.bin", bytes, 4), FileLayer::WholeRead::TooLarge);
    EXPECT_EQ(FileLayer::ReadAllBytes(u"Data\\blob.bin", bytes, 5), FileLayer::WholeRead::Read);
    EXPECT_EQ(bytes.size(), 5u);
}

// A FIFO named as a picture would wait for a writer for good: refused as a
// folder is, at once.
TEST_F(FileLayerTest, AFifoIsNoFileAndIsNotWaitedOn) {
    std::filesystem::create_directories("resource/bg");
    FifoRelease fifo("resource/bg/logo.png");
    ASSERT_TRUE(fifo.Made());
    std::vector<std::uint8_t> bytes;
    // Whole read, Open and FileSize all treat the FIFO as absent, answering Missing, 0 and -1.
    EXPECT_EQ(FileLayer::ReadAllBytes(u"resource\\bg\\logo.png", bytes, UINT64_MAX), FileLayer::WholeRead::Missing);
    EXPECT_EQ(FileLayer::Open(u"resource\\bg\\logo.png"), 0);
    EXPECT_EQ(FileLayer::FileSize(u"resource\\bg\\logo.png"), -1);
    EXPECT_FALSE(fifo.Needed()) << "the read waited on the FIFO";
}

// What the kit's loaders say "refused" for, not "not found".
TEST_F(FileLayerTest, PathsThatLeaveTheFolderAreRefusedOthersMerelyMissing) {
    WriteFile("Data/here.txt", "x");
    const struct {
        const char16_t* path;
        bool refused;
    } cases[] = {
        {u"..\\outside.png", true},  {u"Data\\..\\..\\etc\\passwd", true}, {u"/etc/passwd", true},
        {u"Data\\none.png", false}, {u"Data\\..\\Data\\here.txt", false},  {u"none\\deeper.png", false},
    };
    // Only the first three leave the folder; a path that climbs out and comes back in, and names
    // that merely don't exist, are not refused. The message gives the case's index.
    for (const auto& c : cases) EXPECT_EQ(FileLayer::PathRefused(c.path), c.refused) << "case " << (&c - cases);
}

}  // namespace
