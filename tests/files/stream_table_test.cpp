/*
 * Tests the plain-file stream set that FileLayer hands out, and then how FileLayer chooses which
 * set serves its own opens. The first fixture calls the set's function pointers directly on files
 * in a temporary folder: element-wise reads, the end flag, clamped seeks, failed opens, folder
 * search and the current directory. The second fixture goes through FileLayer, where a caller
 * table, a registered archive set or the plain set serves each open. It also covers the
 * 32768-handle limit and the archive extension and key settings. StreamTableTest saves and
 * restores the registered archive set so that no test leaves global state behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/file_layer.h"
#include "files/stream_functions.h"
#include "tests/common/no_free_handles.h"
#include "tests/common/temp_dir.h"

namespace {

// ---- The plain-file set ----

class PlainStreamTest : public TempDirTest {
protected:
    // These tests call the plain set's functions directly, so FileLayer's own handle table is not
    // involved.
    const StreamFunctions& set = *FileLayer::PlainStreamFunctions();
};

TEST_F(PlainStreamTest, ReadsWholeElementsOnly) {
    WriteFile("f.bin", "0123456");   // 7 bytes
    const StreamHandle s = set.open(u"f.bin", 0, 1, 0);
    ASSERT_NE(s, 0);
    char buf[16] = {};
    // Four 3-byte elements ask for 12 bytes but only 7 exist, so two whole elements (6 bytes) come
    // back and the seventh byte stays unread.
    EXPECT_EQ(set.read(buf, 3, 4, s), 2u);
    EXPECT_EQ(std::string(buf, 6), "012345");
    EXPECT_EQ(set.tell(s), 6);
    EXPECT_EQ(set.eof(s), 0);
    // One 3-byte element is wanted but one byte is left, so the read returns 0 and sets the end
    // flag to -1 without taking that byte.
    EXPECT_EQ(set.read(buf, 3, 1, s), 0u);
    EXPECT_EQ(set.eof(s), -1);
    EXPECT_EQ(set.tell(s), 6) << "nothing is taken from a short element";
    // An element size of zero returns 0 whatever the count.
    EXPECT_EQ(set.read(buf, 0, 5, s), 0u);
    EXPECT_EQ(set.close(s), 0);
}

// Reading exactly up to the size does not set the end flag; only the next read, which finds
// nothing, sets it.
TEST_F(PlainStreamTest, ReadEndingAtTheSizeLeavesTheFlagForTheNextRead) {
    WriteFile("f.bin", "abcd");
    const StreamHandle s = set.open(u"f.bin", 0, 1, 0);
    char buf[4];
    EXPECT_EQ(set.read(buf, 1, 4, s), 4u);
    EXPECT_EQ(set.eof(s), 0);
    EXPECT_EQ(set.read(buf, 1, 1, s), 0u);
    EXPECT_EQ(set.eof(s), -1);
    EXPECT_EQ(set.seek(s, 0, kSeekSet), 0);
    EXPECT_EQ(set.eof(s), 0) << "a seek clears the end flag";
    set.close(s);
}

// The file is 20 bytes at the open, so a 10-byte element looks whole; the platform then returns
// only 6 bytes. Unlike the short element above, those bytes are consumed and the end flag stays
// clear.
TEST_F(PlainStreamTest, FileCutShortAfterTheOpenMovesByTheBytesGiven) {
    WriteFile("f.bin", "0123456789abcdefghij");   // 20 bytes at the open
    const StreamHandle s = set.open(u"f.bin", 0, 1, 0);
    ASSERT_NE(s, 0);
    std::filesystem::resize_file("f.bin", 6);
    char buf[16] = {};
    EXPECT_EQ(set.read(buf, 10, 1, s), 0u) << "no whole element came";
    EXPECT_EQ(set.tell(s), 6) << "the position follows the bytes read";
    EXPECT_EQ(set.eof(s), 0) << "a short platform read leaves the end flag";
    set.close(s);
}

// Seeks are clamped to 0..size: -1 from the start gives 0, 1 past the end gives 6, and -2 from 6
// gives 4. INT64_MAX from 4 gives 6 without overflowing. Origin 3 is refused with -1 and leaves
// the position as it was.
TEST_F(PlainStreamTest, SeeksClampToTheFile) {
    WriteFile("f.bin", "abcdef");
    const StreamHandle s = set.open(u"f.bin", 0, 1, 0);
    EXPECT_EQ(set.seek(s, -1, kSeekSet), 0);
    EXPECT_EQ(set.tell(s), 0);
    EXPECT_EQ(set.seek(s, 1, kSeekEnd), 0);
    EXPECT_EQ(set.tell(s), 6);
    EXPECT_EQ(set.seek(s, -2, kSeekCur), 0);
    EXPECT_EQ(set.tell(s), 4);
    EXPECT_EQ(set.seek(s, INT64_MAX, kSeekCur), 0);
    EXPECT_EQ(set.tell(s), 6);
    EXPECT_EQ(set.seek(s, 0, 3), -1);
    EXPECT_EQ(set.tell(s), 6);
    char c;
    EXPECT_EQ(set.seek(s, 2, kSeekSet), 0);
    EXPECT_EQ(set.read(&c, 1, 1, s), 1u);
    EXPECT_EQ(c, 'c');
    set.close(s);
}

// A missing file, a folder and a null path all give handle 0.
TEST_F(PlainStreamTest, MissingFilesAndFoldersDoNotOpen) {
    std::filesystem::create_directory("folder");
    EXPECT_EQ(set.open(u"missing.bin", 0, 1, 0), 0);
    EXPECT_EQ(set.open(u"folder", 0, 1, 0), 0);
    EXPECT_EQ(set.open(nullptr, 0, 1, 0), 0);
}

// An open that finds no file handle left is not taken for a missing file.
TEST_F(PlainStreamTest, AnOpenWithoutAFreeHandleSaysSo) {
    WriteFile("Data/there.txt", "1");
    WriteFile("single.txt", "1");
    // A plain miss leaves the out-of-handles flag false, so the true values later can only come
    // from NoFreeHandles.
    EXPECT_EQ(set.open(u"Data\\none.txt", 0, 1, 0), 0);
    EXPECT_FALSE(FileLayer::LastOpenOutOfHandles());
    std::vector<bool> outOfHandles;
    {
        NoFreeHandles none;
        // As written, by name in its folder, and a case that only the
        // folder's listing finds.
        for (const char16_t* path : {u"Data\\there.txt", u"single.txt", u"DATA\\THERE.TXT"}) {
            const StreamHandle s = set.open(path, 0, 1, 0);
            if (s != 0) set.close(s);
            // A path counts only when its open failed and the flag blames the lack of handles, not
            // a missing file.
            outOfHandles.push_back(s == 0 && FileLayer::LastOpenOutOfHandles());
        }
    }
    EXPECT_EQ(outOfHandles, std::vector<bool>(3, true));
    // Once the guard is gone, handles are back, and a successful open clears the flag again.
    const StreamHandle s = set.open(u"Data\\there.txt", 0, 1, 0);
    EXPECT_NE(s, 0);
    EXPECT_FALSE(FileLayer::LastOpenOutOfHandles());
    set.close(s);
}

TEST_F(PlainStreamTest, FolderSearchAndCurrentDirectory) {
    WriteFile("Data/b.txt", "12");
    WriteFile("Data/A.TXT", "1");
    WriteFile("Data/c.png", "");
    std::filesystem::create_directory("Data/sub.txt");
    StreamFindRecord rec;
    // The pattern's folder is written in lower case but still finds Data. The folder sub.txt
    // matches *.txt and is reported with isDirectory 1, while c.png is left out.
    const FindHandle f = set.findFirst(u"data\\*.txt", &rec);
    ASSERT_NE(f, -1);
    std::vector<std::u16string> names;
    std::vector<int> dirs;
    do {
        names.emplace_back(rec.name);
        dirs.push_back(rec.isDirectory);
    } while (set.findNext(f, &rec) == 0);
    EXPECT_EQ(set.findClose(f), 0);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.TXT", u"b.txt", u"sub.txt"}));
    EXPECT_EQ(dirs, (std::vector<int>{0, 0, 1}));
    // No match and a missing folder both give -1.
    EXPECT_EQ(set.findFirst(u"Data\\*.ogg", &rec), -1);
    EXPECT_EQ(set.findFirst(u"Nope\\*", &rec), -1);

    char16_t cwd[4096];
    ASSERT_EQ(set.getDirSized(cwd, sizeof cwd), 0);
    // A buffer too small for the path is refused with -1 rather than filled with a cut path.
    EXPECT_EQ(set.getDirSized(cwd, 4), -1) << "too small: refused, not cut";
    // Changing to DATA succeeds for the folder Data. The check on the next line, with a relative
    // path, shows that the process's working directory moved.
    EXPECT_EQ(set.changeDir(u"DATA"), 0);
    EXPECT_TRUE(std::filesystem::exists("b.txt"));
}

// ---- The table and the archive hook ----

struct Counting {
    // Shared by every use of Counting::Open; each test resets it to zero before counting.
    static inline int opens = 0;
    static StreamHandle Open(const char16_t* path, int a, int b, int c) {
        ++opens;
        // Counts first, then forwards to the plain set, so files still open normally.
        return FileLayer::PlainStreamFunctions()->open(path, a, b, c);
    }
};

// A copy of the plain set in which only open is replaced by the counting one.
StreamFunctions CountingSet() {
    StreamFunctions s = *FileLayer::PlainStreamFunctions();
    s.open = Counting::Open;
    return s;
}

// A set whose streams are all empty and always open: to fill the handle table.
StreamHandle FakeOpen(const char16_t*, int, int, int) { return 1; }
// Pairs with FakeOpen so handles from the fake set can be closed without touching any file.
int FakeClose(StreamHandle) { return 0; }

class StreamTableTest : public TempDirTest {
protected:
    // Whatever archive set is registered is saved and removed, so each test starts with no archive
    // hook.
    void SetUp() override {
        TempDirTest::SetUp();
        registered_ = FileLayer::ArchiveStreamFunctions();
        FileLayer::SetArchiveStreamFunctions(nullptr);
    }
    // Restores the saved archive set, turns archives back on and drops any caller table, so the
    // next test starts from the defaults.
    void TearDown() override {
        FileLayer::SetArchiveStreamFunctions(registered_);
        FileLayer::EnableArchives(1);
        FileLayer::SetStreamFunctions(nullptr);
        TempDirTest::TearDown();
    }
    const StreamFunctions* registered_ = nullptr;
};

TEST_F(StreamTableTest, ArchiveSetServesWhileArchivesAreOn) {
    WriteFile("f.txt", "ab");
    // Static so that it outlives this statement while FileLayer holds its address.
    static const StreamFunctions archive = CountingSet();
    Counting::opens = 0;
    FileLayer::SetArchiveStreamFunctions(&archive);
    FileLayer::Close(FileLayer::Open(u"f.txt"));
    EXPECT_EQ(FileLayer::FileSize(u"f.txt"), 2);
    // Both Open and FileSize went through the archive set, hence two opens.
    EXPECT_EQ(Counting::opens, 2);
    EXPECT_EQ(FileLayer::EnableArchives(1), 0);   // no change
    EXPECT_EQ(FileLayer::EnableArchives(0), 0);   // the plain set takes over
    FileLayer::Close(FileLayer::Open(u"f.txt"));
    // With archives off, the plain set served the open and the count did not move.
    EXPECT_EQ(Counting::opens, 2);
    FileLayer::EnableArchives(1);
    FileLayer::Close(FileLayer::Open(u"f.txt"));
    EXPECT_EQ(Counting::opens, 3);
}

// A table given with SetStreamFunctions serves opens even while archives are off; clearing it
// falls back to the plain set.
TEST_F(StreamTableTest, CallerTableStaysWhenArchivesToggle) {
    WriteFile("f.txt", "ab");
    static const StreamFunctions mine = CountingSet();
    Counting::opens = 0;
    FileLayer::SetStreamFunctions(&mine);
    FileLayer::EnableArchives(0);
    FileLayer::Close(FileLayer::Open(u"f.txt"));
    EXPECT_EQ(Counting::opens, 1);
    FileLayer::SetStreamFunctions(nullptr);
    FileLayer::Close(FileLayer::Open(u"f.txt"));
    EXPECT_EQ(Counting::opens, 1);
}

// FakeOpen returns 1 for any path, so the table fills without real files. Slot 32769 is refused
// with 0, and closing one handle frees a slot for the next open.
TEST_F(StreamTableTest, AtMost32768FilesOpenAtOnce) {
    StreamFunctions fake = *FileLayer::PlainStreamFunctions();
    fake.open = FakeOpen;
    fake.close = FakeClose;
    FileLayer::SetStreamFunctions(&fake);
    std::vector<FileHandle> handles;
    for (int i = 0; i < 32768; ++i) {
        const FileHandle h = FileLayer::Open(u"any");
        ASSERT_GT(h, 0) << i;
        handles.push_back(h);
    }
    EXPECT_EQ(FileLayer::Open(u"any"), 0);
    EXPECT_EQ(FileLayer::Close(handles.back()), 0);
    const FileHandle again = FileLayer::Open(u"any");
    EXPECT_GT(again, 0);
    handles.back() = again;
    for (FileHandle h : handles) EXPECT_EQ(FileLayer::Close(h), 0);
}

// The default extension is DXA and up to 63 characters are kept. A 64-character or empty extension
// resets to DXA instead of keeping the previous value.
TEST_F(StreamTableTest, Settings) {
    EXPECT_EQ(std::u16string(FileLayer::ArchiveExtension()), u"DXA");
    FileLayer::SetArchiveExtension(u"dat");
    EXPECT_EQ(std::u16string(FileLayer::ArchiveExtension()), u"dat");
    const std::u16string e63(63, u'e');
    FileLayer::SetArchiveExtension(e63.c_str());
    EXPECT_EQ(std::u16string(FileLayer::ArchiveExtension()), e63);
    const std::u16string e64(64, u'e');
    FileLayer::SetArchiveExtension(e64.c_str());
    EXPECT_EQ(std::u16string(FileLayer::ArchiveExtension()), u"DXA");
    FileLayer::SetArchiveExtension(u"");
    EXPECT_EQ(std::u16string(FileLayer::ArchiveExtension()), u"DXA");

    // Only the first twelve characters of the key are kept, as a narrow string; a shorter key is
    // kept whole.
    EXPECT_EQ(FileLayer::SetArchiveKey(u"K7Q2M9XD4PLW8RT3VB6NZ1HC5J"), 0);
    ASSERT_NE(FileLayer::ArchiveKeyString(), nullptr);
    EXPECT_STREQ(FileLayer::ArchiveKeyString(), "K7Q2M9XD4PLW");
    FileLayer::SetArchiveKey(u"short");
    EXPECT_STREQ(FileLayer::ArchiveKeyString(), "short");
    // Storing null clears the key, so ArchiveKeyString returns null.
    Archive::StoreKeyString(nullptr);
    EXPECT_EQ(FileLayer::ArchiveKeyString(), nullptr);
}

}  // namespace
