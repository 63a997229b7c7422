/*
 * Tests the archive reader below the file layer. Archives are built in memory by BuildArchive or
 * by hand, opened with Archive::OpenFromSource and read with ArchiveFile. OpenMemory and ReadWhole
 * wrap the open-then-read path that most tests use. Hand writes little-endian fields to assemble a
 * version 2 archive whose layout is spelt out, and ShrinkingSource lets a test cut the backing
 * bytes after opening. The remaining tests cover every format version, name keys and lookups,
 * keying by position, code pages, reads, seeks and wildcard search.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/archive_file.h"
#include "files/archive_writer.h"
#include "files/lz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kReaderKey = "K7Q2M9XD4PLW8RT3VB6NZ1HC5J";

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

ArchiveNode File(const std::string& name, Bytes data) {
    ArchiveNode n;
    n.name = name;
    n.data = std::move(data);
    return n;
}

ArchiveNode Folder(const std::string& name, std::vector<ArchiveNode> children) {
    ArchiveNode n;
    n.name = name;
    n.folder = true;
    n.children = std::move(children);
    return n;
}

std::unique_ptr<ArchiveRecord> OpenMemory(Bytes bytes, const char* key) {
    auto a = std::make_unique<ArchiveRecord>();
    // A nonzero result means the archive was refused; the record is then dropped and nullptr
    // returned.
    if (Archive::OpenFromSource(*a, MakeMemorySource(std::move(bytes)), key) != 0) return nullptr;
    return a;
}

std::optional<Bytes> ReadWhole(ArchiveRecord& a, const char* name) {
    ArchiveFile f;
    if (f.Open(a, name) != 0) return std::nullopt;
    // The buffer has ten bytes to spare. A correct Read returns exactly Size, and the vector is
    // trimmed to what came back.
    Bytes out(static_cast<std::size_t>(f.Size()) + 10);
    std::size_t got = f.Read(out.data(), out.size());
    out.resize(got);
    return out;
}

Bytes Repetitive() {
    Bytes b;
    for (int i = 0; i < 400; ++i) {
        std::string line = "1\tline of the talk table " + std::to_string(i % 7) + "\r\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

ArchiveNode SampleTree() {
    // ABCD and abc differ in both length and case, and one is a prefix of the other, so lookup
    // must compare whole names.
    return Folder("", {
        Folder("gadget", {File("Talk.txt", Repetitive()), File("UnitChara.txt", Text("1\tA\r\n"))}),
        Folder("sub", {Folder("deep", {File("x.bin", Bytes(3000, 0x41))})}),
        File("readme.txt", Text("plain")),
        File("ABCD", Text("four")),
        File("abc", Text("three")),
    });
}

class EveryVersion : public ::testing::TestWithParam<int> {};

TEST_P(EveryVersion, ReadsBackWhatWasWritten) {
    const int version = GetParam();
    ArchiveWriteOptions o;
    o.version = version;
    o.keyString = kReaderKey;
    auto a = OpenMemory(BuildArchive(SampleTree(), o), kReaderKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->version, version);
    // Versions 4 and later report code page 65001; earlier ones report 932.
    EXPECT_EQ(a->codePage, version >= 4 ? 65001u : 932u);
    EXPECT_EQ(ReadWhole(*a, "gadget\\Talk.txt"), Repetitive());
    EXPECT_EQ(ReadWhole(*a, "GADGET/UNITCHARA.TXT"), Text("1\tA\r\n"));
    EXPECT_EQ(ReadWhole(*a, "sub/deep/X.BIN"), Bytes(3000, 0x41));
    EXPECT_EQ(ReadWhole(*a, "readme.txt"), Text("plain"));
    EXPECT_EQ(ReadWhole(*a, "abcd"), Text("four"));
    EXPECT_EQ(ReadWhole(*a, "ABC"), Text("three"));
    ArchiveFileEntry e;
    ASSERT_TRUE(Archive::FindEntry(*a, "gadget\\talk.txt", &e));
    // Talk.txt is stored compressed exactly when the version is 2 or later.
    EXPECT_EQ(e.compressed, version >= 2);
}

// Runs versions 0 to 6; Range excludes its upper bound.
INSTANTIATE_TEST_SUITE_P(Archive, EveryVersion, ::testing::Range(0, 7));

TEST(ArchiveReader, WrongKeyIsRefused) {
    ArchiveWriteOptions o;
    o.keyString = kReaderKey;
    EXPECT_FALSE(OpenMemory(BuildArchive(SampleTree(), o), "ANOTHERKEY12"));
    EXPECT_FALSE(OpenMemory(BuildArchive(SampleTree(), o), nullptr));
}

// ---- A version 2 archive put together byte by byte ----

struct Hand {
    Bytes out;
    // Writes the low n bytes of v, least significant first.
    void Put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Name(const std::string& upper, const std::string& written) {
        // words counts 4-byte units and always leaves at least one zero after the name. For
        // example, "" takes 1 word, "GADGET" takes 2, and "TALK.TXT" (8 bytes) takes 3.
        const std::size_t words = upper.size() / 4 + 1;
        unsigned sum = 0;
        // The checksum is the plain byte sum of the upper-case form, kept to 16 bits.
        for (unsigned char c : upper) sum += c;
        Put(words, 2);
        Put(sum & 0xFFFF, 2);
        // After the word count and checksum come the upper-case form and the written form, each
        // padded with zeros to words * 4 bytes.
        for (const std::string* s : {&upper, &written}) {
            out.insert(out.end(), s->begin(), s->end());
            out.insert(out.end(), words * 4 - s->size(), 0);
        }
    }
    void Entry(std::uint32_t name, std::uint32_t attributes, std::uint32_t dataOffset, std::uint32_t size,
               std::uint32_t compressed) {
        Put(name, 4);
        Put(attributes, 4);
        Put(0, 8);
        Put(0, 8);
        Put(0, 8);
        Put(dataOffset, 4);
        Put(size, 4);
        Put(compressed, 4);
    }
};

// Root: folder GADGET with TALK.TXT stored ("hello") and A.BIN packed
// ("xxxxx"), scrambled with the fallback key as version 2 keys it.
Bytes HandAssembledVersion2() {
    const std::uint8_t X = 0xF0;
    const Bytes packed = {5, 0, 0, 0, 13, 0, 0, 0, X, 'x', X, 0x00, 0x00};
    Hand t;   // tables block
    t.Name("", "");                     // 0
    t.Name("GADGET", "gadget");         // 12
    t.Name("TALK.TXT", "Talk.txt");     // 32
    t.Name("A.BIN", "a.bin");           // 60
    // The name records take 12, 20, 28 and 20 bytes, so the file table starts at 80.
    EXPECT_EQ(t.out.size(), 80u);
    // 0x10 marks GADGET as a folder, and its data offset 16 points at the second folder record.
    // 0xFFFFFFFF in the last field marks stored data, while A.BIN gives its packed size, 13.
    t.Entry(12, 0x10, 16, 0, 0xFFFFFFFF);   // file table at 80
    t.Entry(32, 0x20, 0, 5, 0xFFFFFFFF);
    t.Entry(60, 0x20, 5, 5, 13);
    // Three 44-byte entries: 80 + 132 = 212, where the folder table starts.
    EXPECT_EQ(t.out.size(), 212u);
    // Each folder record is 16 bytes: its own offset in the folder table, its parent's offset
    // (0xFFFFFFFF at the root), its entry count, and the file-table offset of its first entry. For
    // GADGET that first entry is TALK.TXT at 44.
    t.Put(0, 4), t.Put(0xFFFFFFFF, 4), t.Put(1, 4), t.Put(0, 4);   // root
    t.Put(16, 4), t.Put(0, 4), t.Put(2, 4), t.Put(44, 4);          // GADGET
    // The data is the 5 stored bytes plus the 13 packed bytes, 18 in all, placed after a 24-byte
    // header, so the tables begin at 42.
    const std::uint32_t dataStart = 24, dataSize = 18, tablesOffset = dataStart + dataSize;

    Hand h;
    h.Put(0x5844, 2);
    h.Put(2, 2);
    // After the mark and version come the tables' size (212 + 32 = 244), the data start, and the
    // tables' offset. Then come the file-table and folder-table offsets within the tables.
    h.Put(t.out.size(), 4);
    h.Put(dataStart, 4);
    h.Put(tablesOffset, 4);
    h.Put(80, 4);
    h.Put(212, 4);
    const char* hello = "hello";
    h.out.insert(h.out.end(), hello, hello + 5);
    h.out.insert(h.out.end(), packed.begin(), packed.end());
    h.out.insert(h.out.end(), t.out.begin(), t.out.end());
    // Versions below 5 key every byte by its position in the file.
    ArchiveKey::Fallback().Apply(h.out.data(), h.out.size(), 0);
    return h.out;
}

TEST(ArchiveReader, HandAssembledArchiveWithTheFallbackKey) {
    // This archive opens with kReaderKey here and with no key in NameLookups, because at version 2
    // the fallback key applies whatever key is given.
    auto a = OpenMemory(HandAssembledVersion2(), kReaderKey);
    ASSERT_TRUE(a);
    EXPECT_EQ(ReadWhole(*a, "GADGET\\TALK.TXT"), Text("hello"));
    EXPECT_EQ(ReadWhole(*a, "gadget\\a.bin"), Text("xxxxx"));
}

TEST(ArchiveReader, NameLookups) {
    auto a = OpenMemory(HandAssembledVersion2(), nullptr);
    ASSERT_TRUE(a);
    struct Lookup {
        const char* path;
        bool found;
    };
    const Lookup cases[] = {
        {"GADGET\\TALK.TXT", true},    {"gadget\\talk.txt", true},   {"gadget/Talk.txt", true},
        {"\\gadget\\talk.txt", true},  {"/GADGET/TALK.TXT", true},
        {"gadget\\\\gadget\\talk.txt", true},   // two separators in a row: back to the root
        {"GADGET", false},             {"gadget\\", false},          {"GADGET\\TALK.TXT\\X", false},
        {"TALK.TXT", false},           {"gadget\\talk.tx", false},   {"gadget\\talk.txt.", false},
        {"nope\\talk.txt", false},     {"", false},                  {"\\", false},
    };
    for (const Lookup& c : cases) {
        ArchiveFileEntry e;
        EXPECT_EQ(Archive::FindEntry(*a, c.path, &e), c.found) << c.path;
        // Every search, found or not, must leave the root as the current folder.
        EXPECT_EQ(a->currentFolder, 0u) << "a search leaves the root current";
    }
}

TEST(ArchiveReader, NameKeyWords) {
    ArchiveRecord a;
    NameKey k;
    std::size_t length = 0;
    // Stops at the first separator, upper-cases the part, and reports the 4 bytes it consumed in
    // length.
    Archive::MakeNameKey("abcd\\rest", a, &k, &length);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(k.words, 2);   // four name bytes and four zero bytes
    EXPECT_EQ(std::memcmp(k.name, "ABCD\0\0\0\0", 8), 0);
    EXPECT_EQ(k.checksum, 'A' + 'B' + 'C' + 'D');
    Archive::MakeNameKey("abc", a, &k, &length);
    // Three bytes plus at least one zero fit in a single word.
    EXPECT_EQ(k.words, 1);
}

TEST(ArchiveReader, DoubleByteNamesKeepTheirTrailByte) {
    // In code page 932 the trail byte of a character may be 0x5C, the
    // backslash: it is part of the name, not a separator.
    const std::string name = "\x95\x5C.txt";
    ArchiveWriteOptions o;
    o.version = 4;
    o.codePage = 932;
    auto a = OpenMemory(BuildArchive(Folder("", {Folder("d", {File(name, Text("sjis"))})}), o), nullptr);
    ASSERT_TRUE(a);
    // The lookup must keep 0x95 0x5C together as one name. The next lookup shows that 0x95 alone
    // is not found as a name in D.
    EXPECT_EQ(ReadWhole(*a, ("D\\" + name).c_str()), Text("sjis"));
    EXPECT_FALSE(ReadWhole(*a, "D\\\x95"));
}

TEST(ArchiveReader, NamePartLongerThanTheKeyFindsNothing) {
    // The writer stores both names. A 1023-byte part still finds its entry, while 1024 bytes
    // leaves fits false, so that lookup finds nothing.
    const std::string fits(1023, 'n'), tooLong(1024, 'n');
    ArchiveWriteOptions o;
    auto a = OpenMemory(BuildArchive(Folder("", {File(fits, Text("a")), File(tooLong, Text("b"))}), o), nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(ReadWhole(*a, fits.c_str()), Text("a"));
    EXPECT_FALSE(ReadWhole(*a, tooLong.c_str()));
    ArchiveRecord empty;
    NameKey k;
    Archive::MakeNameKey(tooLong.c_str(), empty, &k, nullptr);
    EXPECT_FALSE(k.fits);
}

TEST(ArchiveReader, StoredBytesKeyedByPositionBeforeVersion5) {
    Bytes same(100);
    std::mt19937 rng(1);
    for (auto& b : same) b = static_cast<std::uint8_t>(rng());
    for (int version : {4, 5, 6}) {
        ArchiveWriteOptions o;
        o.version = version;
        o.keyString = kReaderKey;
        // Compression is off so that both identical files are stored as raw runs that can be
        // compared.
        o.compress = false;
        Bytes bytes = BuildArchive(Folder("", {File("a", same), File("b", same)}), o);
        auto a = OpenMemory(bytes, kReaderKey);
        ASSERT_TRUE(a);
        ArchiveFileEntry ea, eb;
        std::uint64_t pa, pb, n;
        ASSERT_TRUE(Archive::FindEntry(*a, "a", &ea) && Archive::FindEntry(*a, "b", &eb));
        ASSERT_TRUE(Archive::StoredRange(*a, ea, &pa, &n) && Archive::StoredRange(*a, eb, &pb, &n));
        // The two copies must start at different offsets mod 12, or a key chosen by position would
        // scramble them alike.
        ASSERT_NE(pa % 12, pb % 12);
        const bool equal = std::memcmp(bytes.data() + pa, bytes.data() + pb, 100) == 0;
        // From version 5 the identical files are stored identically despite their offsets; at
        // version 4 the keying by position makes them differ.
        EXPECT_EQ(equal, version >= 5) << version;
    }
}

TEST(ArchiveReader, CodePageOutsideTheListReadsAs932) {
    ArchiveWriteOptions o;
    o.version = 4;
    o.codePage = 12345;
    auto a = OpenMemory(BuildArchive(SampleTree(), o), nullptr);
    ASSERT_TRUE(a);
    // An unknown code page is read as 932 rather than refused, and lookups still work.
    EXPECT_EQ(a->codePage, 932u);
    EXPECT_EQ(ReadWhole(*a, "readme.txt"), Text("plain"));
}

TEST(ArchiveFileRead, RunsEndFlagAndSeek) {
    for (bool compress : {false, true}) {
        ArchiveWriteOptions o;
        o.compress = compress;
        Bytes data(100, 'r');
        auto a = OpenMemory(BuildArchive(Folder("", {File("f", data), File("empty", {})}), o), nullptr);
        ASSERT_TRUE(a);
        ArchiveFile f;
        ASSERT_EQ(f.Open(*a, "f"), 0);
        char buf[30];
        // 100 bytes read 30 at a time come back as 30, 30, 30, then the last 10.
        for (std::size_t want : {30u, 30u, 30u, 10u}) EXPECT_EQ(f.Read(buf, sizeof buf), want);
        // Reaching the end exactly does not set the end flag; the following read, which returns 0,
        // does.
        EXPECT_EQ(f.AtEof(), 0);
        EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
        EXPECT_EQ(f.AtEof(), -1);
        EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
        EXPECT_EQ(f.Seek(50, 0), 0);
        EXPECT_EQ(f.AtEof(), 0);
        EXPECT_EQ(f.Tell(), 50u);
        // Origin 1 is relative; a target before the start is clamped to 0 and still succeeds.
        // Origin 2 with +5 is clamped to the size, 100.
        EXPECT_EQ(f.Seek(-1000, 1), 0);
        EXPECT_EQ(f.Tell(), 0u);
        EXPECT_EQ(f.Seek(5, 2), 0);
        EXPECT_EQ(f.Tell(), 100u);
        ArchiveFile e;
        ASSERT_EQ(e.Open(*a, "empty"), 0);
        EXPECT_EQ(e.Read(buf, sizeof buf), 0u);
        EXPECT_EQ(e.AtEof(), -1);
    }
}

// An archive file cut short after it was opened.
class ShrinkingSource final : public ArchiveSource {
public:
    // limit is held by reference so that the test can shrink the readable bytes after the archive
    // is open.
    ShrinkingSource(Bytes bytes, const std::uint64_t& limit) : bytes_(std::move(bytes)), limit_(limit) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t position, void* buffer, std::size_t length) override {
        // Size keeps reporting the full length while reads stop at limit, like a file cut short
        // under an open handle.
        const std::uint64_t end = std::min<std::uint64_t>(limit_, bytes_.size());
        if (position >= end) return 0;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, end - position));
        std::memcpy(buffer, bytes_.data() + position, n);
        return n;
    }

private:
    Bytes bytes_;
    const std::uint64_t& limit_;
};

TEST(ArchiveFileRead, ShortReadReportsOnlyWhatWasRead) {
    ArchiveWriteOptions o;
    o.compress = false;
    Bytes data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    // Starts with no limit, so the open sees every byte.
    std::uint64_t limit = ~std::uint64_t{0};
    ArchiveRecord a;
    ASSERT_EQ(Archive::OpenFromSource(
                  a, std::make_unique<ShrinkingSource>(BuildArchive(Folder("", {File("f", data)}), o), limit),
                  nullptr),
              0);
    ArchiveFile f;
    ASSERT_EQ(f.Open(a, "f"), 0);
    // The only file is uncompressed, so its data starts at dataStart and just 40 of its bytes stay
    // readable.
    limit = a.dataStart + 40;
    Bytes buf(100, 0xEE);
    EXPECT_EQ(f.Read(buf.data(), buf.size()), 40u);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 40, buf.begin()));
    // Tell advances only by the bytes actually delivered, so a retry resumes at 40.
    EXPECT_EQ(f.Tell(), 40u);
    EXPECT_EQ(f.Read(buf.data(), buf.size()), 0u);
    EXPECT_EQ(f.Tell(), 40u);
}

TEST(ArchiveSearch, WildcardsAndDots) {
    ArchiveWriteOptions o;
    auto a = OpenMemory(
        BuildArchive(Folder("", {Folder("g", {File("Talk.txt", Text("t")), File("a.b.txt", Text("x")),
                                               File("Unit.dat", Text("u"))})}),
                     o),
        nullptr);
    ASSERT_TRUE(a);
    auto names = [&](const char* pattern) {
        std::vector<std::u16string> out;
        StreamFindRecord r;
        Archive::Search* s = Archive::FindFirst(*a, pattern, &r);
        if (!s) return out;
        do out.emplace_back(r.name);
        while (Archive::FindNext(s, &r) == 0);
        Archive::FindClose(s);
        return out;
    };
    // Matching ignores case, yet a.b.txt is not matched by *.TXT, so the pattern is not tested as
    // a plain suffix.
    EXPECT_EQ(names("g\\*.TXT"), (std::vector<std::u16string>{u"Talk.txt"}));
    // Matches come in table order. Inside a folder, * also yields "." and "..", while at the root
    // it yields only ".".
    EXPECT_EQ(names("G/*"), (std::vector<std::u16string>{u"Talk.txt", u"a.b.txt", u"Unit.dat", u".", u".."}));
    EXPECT_EQ(names("*"), (std::vector<std::u16string>{u"g", u"."}));
    // Each ? stands for one character, so the four-character stems Talk and Unit match.
    EXPECT_EQ(names("g\\????.*"), (std::vector<std::u16string>{u"Talk.txt", u"Unit.dat"}));
    EXPECT_TRUE(names("missing\\*").empty());
    // Searches, including the one that found nothing, leave the root current.
    EXPECT_EQ(a->currentFolder, 0u);
}

}  // namespace
