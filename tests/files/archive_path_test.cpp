/*
 * Exercises ArchiveFileSystem through FileLayer. It covers mapping a path's first folder to a .dat
 * archive, caching opened archives, falling back to plain files, and reporting damaged archives.
 * It also covers the stream, slot and search operations of the archive set. Counting wraps the
 * plain set's open so every disk open is tallied by path, which lets tests show that the archive
 * was opened once and nothing else was read from disk. ArchiveOf builds an archive holding a
 * gadget folder and a root seven.bin, and SetUp writes one as Data.dat with UTF-16LE text inside.
 * TearDown requires that no archive file be left open.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "files/archive_file_system.h"
#include "files/archive_writer.h"
#include "files/file_layer.h"
#include "files/stream_functions.h"
#include "tests/common/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kPathKey = "K7Q2M9XD4PLW8RT3VB6NZ1HC5J";

// The plain-file set with every open counted by path.
struct Counting {
    // The map is static so that the plain function pointer Open can reach it; SetUp clears it
    // before each test.
    static inline std::map<std::u16string, int> opens;
    static StreamHandle Open(const char16_t* path, int a, int b, int c) {
        ++opens[path];
        // Open delegates to the real plain set, so opens behave as before and only the counting is
        // added.
        return FileLayer::PlainStreamFunctions()->open(path, a, b, c);
    }
    static int ArchiveOpens() {
        int n = 0;
        for (const auto& [path, count] : opens)
            if (path.size() > 4 && path.substr(path.size() - 4) == u".dat") n += count;
        return n;
    }
};

ArchiveNode Node(const std::string& name, const std::string& text) {
    ArchiveNode n;
    n.name = name;
    n.data.assign(text.begin(), text.end());
    return n;
}

std::string Utf16Le(const std::string& ascii) {
    // Starts with the FF FE byte order mark, then widens each character to two bytes, low byte
    // first. This is valid only for ASCII input.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back(0);
    }
    return out;
}

std::string ArchiveOf(std::vector<ArchiveNode> gadgetFiles) {
    ArchiveNode gadget;
    gadget.name = "gadget";
    gadget.folder = true;
    gadget.children = std::move(gadgetFiles);
    ArchiveNode root;
    root.folder = true;
    // seven.bin sits at the archive root, beside gadget, for the raw stream test.
    root.children = {gadget, Node("seven.bin", "1234567")};
    ArchiveWriteOptions o;
    o.keyString = kPathKey;
    Bytes b = BuildArchive(root, o);
    return std::string(b.begin(), b.end());
}

class ArchivePathTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        Counting::opens.clear();
        // Copies the real plain set and replaces only open, so every other operation stays
        // unchanged.
        counting_ = *FileLayer::PlainStreamFunctions();
        counting_.open = Counting::Open;
        ArchiveFileSystem::Sweep();
        // The archive system opens its archives through counting_, so archive opens are tallied
        // too.
        ArchiveFileSystem::SetPlainSet(&counting_);
        FileLayer::SetArchiveStreamFunctions(&ArchiveFileSystem::Set());
        FileLayer::EnableArchives(1);
        FileLayer::SetStreamFunctions(nullptr);
        FileLayer::SetArchiveExtension(u"dat");
        Archive::StoreKeyString(kPathKey);
        WriteFile("Data.dat", ArchiveOf({Node("Talk.txt", Utf16Le("talk line\r\nsecond\r\n")),
                                         Node("UnitChara.txt", Utf16Le("unit\r\n"))}));
    }
    void TearDown() override {
        EXPECT_EQ(ArchiveFileSystem::OpenFileCount(), 0);
        ArchiveFileSystem::Sweep();
        ArchiveFileSystem::SetPlainSet(nullptr);
        FileLayer::SetArchiveExtension(u"");
        Archive::StoreKeyString(nullptr);
        TempDirTest::TearDown();
    }

    // Every line of a text file through the file layer.
    static std::vector<std::u16string> Lines(const char16_t* path) {
        std::vector<std::u16string> out;
        FileHandle h = FileLayer::Open(path);
        char16_t buf[4096];
        // A path that fails to open yields an empty list, which the default-extension test relies
        // on.
        while (FileLayer::AtEnd(h) == 0) {
            if (FileLayer::ReadLine(buf, 4096, h) < 0) break;
            // ReadLine drops the CR LF ending, as the expected lines show.
            out.emplace_back(buf);
        }
        FileLayer::Close(h);
        return out;
    }

    StreamFunctions counting_{};
};

using TextLines = std::vector<std::u16string>;

TEST_F(ArchivePathTest, ArchiveOpenedOnceThenCached) {
    EXPECT_EQ(Lines(u"Data\\gadget\\Talk.txt"), (TextLines{u"talk line", u"second"}));
    EXPECT_EQ(Counting::ArchiveOpens(), 1);
    EXPECT_EQ(Lines(u"data/GADGET/unitchara.txt"), (TextLines{u"unit"}));
    // Dot parts, dot-dot parts and doubled separators are folded before lookup, and matching
    // ignores case. All three paths therefore reach the one cached archive.
    EXPECT_EQ(Lines(u"Data\\..\\Data\\.\\gadget\\\\Talk.txt"), (TextLines{u"talk line", u"second"}));
    EXPECT_EQ(Counting::ArchiveOpens(), 1);
    EXPECT_EQ(ArchiveFileSystem::OpenArchiveCount(), 1);
    // Two bytes of byte order mark plus the six units of "unit\r\n" at two bytes each: 2 + 12 =
    // 14.
    EXPECT_EQ(FileLayer::FileSize(u"Data\\gadget\\UnitChara.txt"), 14);   // BOM and six units
    // Nothing came from the disk but the archive itself.
    EXPECT_EQ(Counting::opens.size(), 1u);
}

TEST_F(ArchivePathTest, FileMissingFromTheArchiveFallsBackToThePlainFile) {
    WriteFile("Data/gadget/Extra.txt", Utf16Le("from disk\r\n"));
    EXPECT_EQ(Lines(u"Data\\gadget\\Extra.txt"), (TextLines{u"from disk"}));
    // Extra.txt is not in the archive, so the plain file is opened by exactly the path given.
    EXPECT_EQ(Counting::opens[u"Data\\gadget\\Extra.txt"], 1);
    // The archive's reference was given back: a sweep closes it.
    ArchiveFileSystem::Sweep();
    EXPECT_EQ(ArchiveFileSystem::OpenArchiveCount(), 0);
}

TEST_F(ArchivePathTest, PathsWithoutAnArchiveArePlainFiles) {
    WriteFile("save/savesys.dat", "sys");
    EXPECT_EQ(FileLayer::FileSize(u"save\\savesys.dat"), 3);
    EXPECT_EQ(Counting::opens[u"save.dat"], 1);   // the one candidate tried
    EXPECT_EQ(FileLayer::FileSize(u"missing\\nothing.txt"), -1);
    EXPECT_EQ(FileLayer::FileSize(u"top.txt"), -1);   // a bare name is never an archive
    EXPECT_EQ(Counting::opens.count(u"top.txt.dat"), 0u);
}

TEST_F(ArchivePathTest, ArchiveFoundWhateverTheCaseOnDisk) {
    // The name on disk differs in case from the path in both stem and extension, and the archive
    // must still be found.
    std::filesystem::rename("Data.dat", "dATA.Dat");
    EXPECT_EQ(Lines(u"DATA\\gadget\\Talk.txt"), (TextLines{u"talk line", u"second"}));
    EXPECT_EQ(Lines(u"data\\gadget\\UnitChara.txt"), (TextLines{u"unit"}));
    EXPECT_EQ(Counting::ArchiveOpens(), 1);
}

TEST_F(ArchivePathTest, CorruptArchiveIsPassedOver) {
    std::string bytes = ReadFile("Data.dat");
    bytes.resize(bytes.size() - 5);   // the tables now pass the end
    WriteFile("Data.dat", bytes);
    WriteFile("Data/gadget/Talk.txt", Utf16Le("plain talk\r\n"));
    EXPECT_EQ(Lines(u"Data\\gadget\\Talk.txt"), (TextLines{u"plain talk"}));
    // A failed open leaves no archive cached.
    EXPECT_EQ(ArchiveFileSystem::OpenArchiveCount(), 0);
}

// An archive there but unreadable is told from one that is not there, with
// why, for the files it would give; one that opens is not named.
TEST_F(ArchivePathTest, AnUnreadableArchiveIsToldWithWhy) {
    const std::string whole = ReadFile("Data.dat");
    struct Refusal {
        std::string bytes;        // of Data.dat; empty for none
        const char* key;
        bool damaged, cutShort;
    };
    // Each case sets Data.dat's bytes and the key. damaged is expected for a file that is present
    // but fails to open, and cutShort only for one too short for its mark or tables. The intact
    // file with the right key opens, so it is not reported.
    const Refusal cases[] = {
        {whole, kPathKey, false, false},
        {whole.substr(0, whole.size() - 5), kPathKey, true, true},   // the tables pass the end
        {whole.substr(0, 3), kPathKey, true, true},                  // not even its mark
        {whole, "SOMEOTHERKEY", true, false},
        {std::string(whole.size(), 'x'), kPathKey, true, false},
        {"", kPathKey, false, false},
    };
    for (const Refusal& c : cases) {
        // The sweep drops whatever the previous case cached, so each case opens Data.dat afresh.
        ArchiveFileSystem::Sweep();
        std::filesystem::remove("Data.dat");
        if (!c.bytes.empty()) WriteFile("Data.dat", c.bytes);
        Archive::StoreKeyString(c.key);
        std::u16string archive;
        bool cutShort = false;
        EXPECT_EQ(FileLayer::InDamagedArchive(u"Data\\gadget\\Talk.txt", &archive, &cutShort), c.damaged)
            << c.bytes.size();
        EXPECT_EQ(archive, c.damaged ? u"Data.dat" : u"");
        EXPECT_EQ(cutShort, c.cutShort);
    }
    // A bare name has no folder to map to an archive, and null out-pointers are accepted.
    EXPECT_FALSE(FileLayer::InDamagedArchive(u"top.txt", nullptr, nullptr));
}

TEST_F(ArchivePathTest, WrongKeyFallsBackToThePlainFile) {
    // A key mismatch is handled like a corrupt archive: the plain file is used.
    Archive::StoreKeyString("SOMEOTHERKEY");
    WriteFile("Data/gadget/Talk.txt", Utf16Le("plain talk\r\n"));
    EXPECT_EQ(Lines(u"Data\\gadget\\Talk.txt"), (TextLines{u"plain talk"}));
}

TEST_F(ArchivePathTest, ShortestFolderFirstAndTheDefaultExtension) {
    // Data/gadget.dat could also serve this path, but Data.dat belongs to the shorter folder, so
    // it is tried first and wins.
    WriteFile("Data/gadget.dat", ArchiveOf({Node("Talk.txt", Utf16Le("inner\r\n"))}));
    EXPECT_EQ(Lines(u"Data\\gadget\\Talk.txt"), (TextLines{u"talk line", u"second"}));
    // With an empty extension the default applies, which finds Other.DXA. Before the copy, Other
    // has neither an archive nor a plain file, so no lines come back.
    FileLayer::SetArchiveExtension(u"");
    EXPECT_EQ(Lines(u"Other\\gadget\\Talk.txt"), TextLines{});
    std::filesystem::copy_file("Data.dat", "Other.DXA");
    EXPECT_EQ(Lines(u"Other\\gadget\\Talk.txt"), (TextLines{u"talk line", u"second"}));
}

TEST_F(ArchivePathTest, StreamOperationsOfTheSet) {
    const StreamFunctions& set = ArchiveFileSystem::Set();
    StreamHandle s = set.open(u"Data\\seven.bin", 0, 1, 0);
    ASSERT_NE(s, 0);
    char buf[16];
    // Every byte up to the end is read; the count is of whole elements.
    EXPECT_EQ(set.read(buf, 3, 4, s), 2u);
    EXPECT_EQ(std::string(buf, 7), "1234567");
    EXPECT_EQ(set.tell(s), 7);
    // Reaching the end exactly leaves eof at 0; only a later read that finds nothing sets it to
    // -1.
    EXPECT_EQ(set.eof(s), 0);
    EXPECT_EQ(set.read(buf, 3, 1, s), 0u);
    EXPECT_EQ(set.eof(s), -1);
    // Origin 0 counts from the start, and the seek clears the end flag.
    EXPECT_EQ(set.seek(s, 5, 0), 0);
    // Element size 4 with two bytes left: the bytes are still copied and the position moves to 7,
    // but no whole element is counted.
    EXPECT_EQ(set.read(buf, 4, 1, s), 0u) << "two bytes left: no whole element";
    EXPECT_EQ(set.tell(s), 7);
    EXPECT_EQ(std::string(buf, 2), "67");
    EXPECT_EQ(set.eof(s), 0);
    // Origin 2 counts from the end, so -1 leaves one byte, '7', to read.
    EXPECT_EQ(set.seek(s, -1, 2), 0);
    EXPECT_EQ(set.eof(s), 0);
    EXPECT_EQ(set.read(buf, 1, 16, s), 1u);
    EXPECT_EQ(buf[0], '7');
    // Origin 3 is refused with -1.
    EXPECT_EQ(set.seek(s, 0, 3), -1);
    EXPECT_EQ(set.idle(s), 1);
    EXPECT_EQ(set.close(s), 0);
    // A second close, a read on a closed handle, handle 0 and an unknown handle each fail without
    // effect.
    EXPECT_EQ(set.close(s), -1);
    EXPECT_EQ(set.read(buf, 1, 1, s), 0u);
    EXPECT_EQ(set.tell(0), -1);
    EXPECT_EQ(set.close(12345), -1);
}

TEST_F(ArchivePathTest, NewArchiveTakesTheLastGapBeforeTheLastLiveOne) {
    for (const char* name : {"A.dat", "B.dat", "C.dat", "D.dat"}) WriteFile(name, ArchiveOf({}));
    int a = -1, b = -1, c = -1, d = -1;
    // Each resolve holds its archive's slot until ReleaseArchive is called; Sweep closes only
    // released archives.
    ASSERT_EQ(ArchiveFileSystem::ResolvePath(u"A\\x", &a, nullptr), 0);
    ASSERT_EQ(ArchiveFileSystem::ResolvePath(u"B\\x", &b, nullptr), 0);
    ASSERT_EQ(ArchiveFileSystem::ResolvePath(u"C\\x", &c, nullptr), 0);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{0, 1, 2}));
    ArchiveFileSystem::ReleaseArchive(a);
    ArchiveFileSystem::ReleaseArchive(b);
    ArchiveFileSystem::Sweep();   // slots 0 and 1 empty, 2 still held
    ASSERT_EQ(ArchiveFileSystem::ResolvePath(u"D\\x", &d, nullptr), 0);
    // With slots 0 and 1 free and 2 held, the new archive takes slot 1, the highest free slot
    // below the highest held one.
    EXPECT_EQ(d, 1);
    ArchiveFileSystem::ReleaseArchive(c);
    // Both remaining holds are released so that TearDown's open-file check and sweep start clean.
    ArchiveFileSystem::ReleaseArchive(d);
}

TEST_F(ArchivePathTest, OverlongPathsAreRefusedNotCut) {
    std::u16string longName(2000, u'a');
    std::u16string path = u"Data\\gadget\\" + longName;
    int slot = -1;
    // A 2000-character name is refused with -1 rather than cut to a shorter name that might match
    // another entry.
    EXPECT_EQ(ArchiveFileSystem::ResolvePath(path.c_str(), &slot, nullptr), -1);
    EXPECT_EQ(FileLayer::Open(path.c_str()), 0);
    std::u16string longFolder = std::u16string(600, u'd') + u"\\x.txt";
    EXPECT_EQ(ArchiveFileSystem::ResolvePath(longFolder.c_str(), &slot, nullptr), -1);
    std::u16string full;
    // A path that climbs above its start, or an absolute one, has no full path. Otherwise dot
    // parts are folded, slashes become backslashes, and a trailing separator is dropped.
    EXPECT_FALSE(FileLayer::MakeFullPath(u"..\\Data\\x", full));
    EXPECT_FALSE(FileLayer::MakeFullPath(u"/etc/passwd", full));
    EXPECT_TRUE(FileLayer::MakeFullPath(u"a/./b/../c/", full));
    EXPECT_EQ(full, u"a\\c");
}

TEST_F(ArchivePathTest, FolderSearchInsideTheArchive) {
    const StreamFunctions& set = ArchiveFileSystem::Set();
    StreamFindRecord r;
    FindHandle f = set.findFirst(u"Data\\gadget\\*.txt", &r);
    ASSERT_NE(f, -1);
    std::vector<std::u16string> names{r.name};
    while (set.findNext(f, &r) == 0) names.emplace_back(r.name);
    EXPECT_EQ(set.findClose(f), 0);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Talk.txt", u"UnitChara.txt"}));
}

}  // namespace
