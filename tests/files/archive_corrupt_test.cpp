/*
 * Builds one small scrambled archive in memory, then damages it in two ways and checks that
 * opening and reading stay bounded. The first test breaks one chosen header or table field per
 * case through `Patcher` and expects either a refused open or an open archive in which only the
 * damaged file fails. The second flips random bytes and sometimes truncates the archive; it then
 * checks that no read returns more bytes than the file's reported size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/archive_file.h"
#include "files/archive_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The same key string builds the sample, opens every copy and seeds the XOR bytes that `Patcher`
// applies.
constexpr const char* kKey = "K7Q2M9XD4PLW";

// A version 6 archive: gadget\Talk.txt (packed) and gadget\raw.bin (stored).
// File table: gadget at 0, Talk.txt at 64, raw.bin at 128; folder records:
// root at 0, gadget at 32.
Bytes Sample() {
    ArchiveNode root;
    root.folder = true;
    ArchiveNode gadget;
    gadget.name = "gadget";
    gadget.folder = true;
    ArchiveNode talk;
    talk.name = "Talk.txt";
    // Five repeated line texts make Talk.txt compressible. raw.bin is 500 bytes from a fixed-seed
    // generator, so every call to `Sample` yields identical bytes.
    for (int i = 0; i < 300; ++i) {
        std::string line = "1\ttalk line " + std::to_string(i % 5) + "\r\n";
        talk.data.insert(talk.data.end(), line.begin(), line.end());
    }
    ArchiveNode raw;
    raw.name = "raw.bin";
    std::mt19937 rng(5);
    for (int i = 0; i < 500; ++i) raw.data.push_back(static_cast<std::uint8_t>(rng()));
    gadget.children = {talk, raw};
    root.children = {gadget};
    ArchiveWriteOptions o;
    o.keyString = kKey;
    return BuildArchive(root, o);
}

// Edits fields of a scrambled version 6 archive in place.
struct Patcher {
    // Refers to the caller's buffer, so every `Set` changes the archive that is opened afterwards.
    Bytes& b;
    ArchiveKey key = ArchiveKey::Create(kKey);

    // Reads an `n`-byte little-endian value at `at`, XORing byte i with key byte `(keyAt + i) %
    // 12`. The loop starts at the highest byte, so for n = 2, unscrambled bytes 0x34, 0x12 give
    // 0x1234.
    std::uint64_t Get(std::uint64_t at, int n, std::uint64_t keyAt) const {
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | (b[at + i] ^ key.bytes[(keyAt + i) % 12]);
        return v;
    }
    // Writes the low byte first with the same key positions, so `Get` returns exactly what `Set`
    // stored.
    void Set(std::uint64_t at, std::uint64_t v, int n, std::uint64_t keyAt) {
        for (int i = 0; i < n; ++i)
            b[at + i] = static_cast<std::uint8_t>(v >> (8 * i)) ^ key.bytes[(keyAt + i) % 12];
    }
    // Header fields are keyed by their file position; the field at 4 is 4 bytes wide and the
    // others are 8.
    std::uint64_t Header(int at) const { return Get(at, at == 4 ? 4 : 8, at); }
    void SetHeader(int at, std::uint64_t v) { Set(at, v, at == 4 ? 4 : 8, at); }
    // Tables of version 6 are keyed from 0.
    std::uint64_t Table(std::uint64_t at) const { return Get(Header(16) + at, 8, at); }
    // The value's file position is the table start from header field 16 plus `at`, but the key
    // position is `at` alone.
    void SetTable(std::uint64_t at, std::uint64_t v) { Set(Header(16) + at, v, 8, at); }
    // Converts a file-table entry offset into an offset inside the table block, ready for `Table`
    // and `SetTable`; `Folder` does the same using header field 32.
    std::uint64_t FileEntry(std::uint64_t entry) const { return Header(24) + entry; }
    std::uint64_t Folder(std::uint64_t record) const { return Header(32) + record; }
};

// `BothRead` means a damaged field must not stop either file from being read; `BothMissing` means
// neither is readable.
enum class Expect { OpenRefused, TalkMissing, RawMissing, BothMissing, BothRead };

struct Case {
    const char* what;
    std::function<void(Bytes&, Patcher&)> corrupt;
    Expect expect;
};

// Succeeds only when the file opens and one `Read` returns all `Size()` bytes.
bool Reads(ArchiveRecord& a, const char* name) {
    ArchiveFile f;
    if (f.Open(a, name) != 0) return false;
    Bytes buf(static_cast<std::size_t>(f.Size()));
    return f.Read(buf.data(), buf.size()) == buf.size();
}

TEST(ArchiveCorrupt, RefusedWithoutReadingOutside) {
    // Close enough to 2^64 that adding any small offset or size to it wraps around.
    constexpr std::uint64_t kHuge = 0xFFFFFFFFFFFFFFF0ull;
    const std::uint64_t kTalk = 64, kRaw = 128, kGadgetFolder = 32;
    const Case cases[] = {
        {"empty file", [](Bytes& b, Patcher&) { b.clear(); }, Expect::OpenRefused},
        {"cut inside the magic", [](Bytes& b, Patcher&) { b.resize(3); }, Expect::OpenRefused},
        {"cut header", [](Bytes& b, Patcher&) { b.resize(20); }, Expect::OpenRefused},
        {"header one byte short", [](Bytes& b, Patcher&) { b.resize(47); }, Expect::OpenRefused},
        {"wrong magic", [](Bytes& b, Patcher& p) { p.Set(0, 0x1234, 2, 0); (void)b; }, Expect::OpenRefused},
        {"unknown version", [](Bytes&, Patcher& p) { p.Set(2, 7, 2, 2); }, Expect::OpenRefused},
        {"tables past the end", [](Bytes& b, Patcher& p) { p.SetHeader(16, b.size() - 10); },
         Expect::OpenRefused},
        {"tables offset that overflows", [](Bytes&, Patcher& p) { p.SetHeader(16, kHuge); },
         Expect::OpenRefused},
        {"huge tables size", [](Bytes&, Patcher& p) { p.SetHeader(4, 0xFFFFFFFFu); }, Expect::OpenRefused},
        {"file table past the block", [](Bytes&, Patcher& p) { p.SetHeader(24, p.Header(4) + 1); },
         Expect::OpenRefused},
        {"root folder record cut by the block",
         [](Bytes&, Patcher& p) { p.SetHeader(32, p.Header(4) - 8); }, Expect::OpenRefused},
        {"name offset past the name table",
         [=](Bytes&, Patcher& p) { p.SetTable(p.FileEntry(kTalk), p.Header(4)); },
         Expect::TalkMissing},
        {"name running past the block",
         [=](Bytes&, Patcher& p) {
             // Starts the name six bytes before the table block ends, so its text would have to
             // run past the block.
             const std::uint64_t entry = p.FileEntry(kTalk);
             p.SetTable(entry, p.Header(4) - 6);
         },
         Expect::TalkMissing},
        {"huge entry count",
         [=](Bytes&, Patcher& p) { p.SetTable(p.Folder(kGadgetFolder) + 16, kHuge); }, Expect::BothRead},
        {"first entry offset that overflows",
         [=](Bytes&, Patcher& p) { p.SetTable(p.Folder(kGadgetFolder) + 24, kHuge); }, Expect::BothMissing},
        {"folder record past the table",
         [=](Bytes&, Patcher& p) { p.SetTable(p.FileEntry(0) + 40, kHuge); }, Expect::BothMissing},
        {"data past the end",
         [=](Bytes& b, Patcher& p) { p.SetTable(p.FileEntry(kRaw) + 40, b.size()); }, Expect::RawMissing},
        {"data offset that overflows",
         [=](Bytes&, Patcher& p) { p.SetTable(p.FileEntry(kRaw) + 40, kHuge); }, Expect::RawMissing},
        {"huge stored size", [=](Bytes&, Patcher& p) { p.SetTable(p.FileEntry(kRaw) + 48, kHuge); },
         Expect::RawMissing},
        {"data start past the end", [](Bytes& b, Patcher& p) { p.SetHeader(8, b.size()); },
         Expect::BothMissing},
        {"packed size other than the stream's",
         [=](Bytes&, Patcher& p) {
             // Makes the packed size one byte smaller than the compressed stream actually written.
             const std::uint64_t at = p.FileEntry(kTalk) + 56;
             p.SetTable(at, p.Table(at) - 1);
         },
         Expect::TalkMissing},
        {"packed size below the head", [=](Bytes&, Patcher& p) { p.SetTable(p.FileEntry(kTalk) + 56, 5); },
         Expect::TalkMissing},
        {"unpacked size other than the entry's",
         [=](Bytes&, Patcher& p) {
             const std::uint64_t at = p.FileEntry(kTalk) + 48;
             p.SetTable(at, p.Table(at) + 1);
         },
         Expect::TalkMissing},
        {"huge unpacked size", [=](Bytes&, Patcher& p) { p.SetTable(p.FileEntry(kTalk) + 48, 1ull << 40); },
         Expect::TalkMissing},
    };
    // Each case starts from a fresh sample, so only its own damage is present.
    for (const Case& c : cases) {
        Bytes bytes = Sample();
        Patcher p{bytes};
        c.corrupt(bytes, p);
        auto a = std::make_unique<ArchiveRecord>();
        const bool opened = Archive::OpenFromSource(*a, MakeMemorySource(bytes), kKey) == 0;
        if (c.expect == Expect::OpenRefused) {
            EXPECT_FALSE(opened) << c.what;
            continue;
        }
        ASSERT_TRUE(opened) << c.what;
        // Talk.txt should read unless it is the damaged file or both files are. raw.bin follows
        // the same rule.
        const bool talk = c.expect == Expect::RawMissing || c.expect == Expect::BothRead;
        const bool raw = c.expect == Expect::TalkMissing || c.expect == Expect::BothRead;
        EXPECT_EQ(Reads(*a, "gadget\\Talk.txt"), talk) << c.what;
        EXPECT_EQ(Reads(*a, "gadget\\raw.bin"), raw) << c.what;
        // A name that is not in the archive must fail even when the rest of the archive is intact.
        EXPECT_FALSE(Reads(*a, "gadget\\missing.txt")) << c.what;
    }
}

TEST(ArchiveCorrupt, RandomDamageNeverReadsOutside) {
    const Bytes good = Sample();
    std::mt19937 rng(11);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes bytes = good;
        // One to four bytes change per trial. Each XOR value lies in 1 to 255, so a flipped byte
        // always changes.
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        // In about one trial in eight, the archive is also cut to a random shorter length,
        // possibly zero.
        if (rng() % 8 == 0) bytes.resize(rng() % bytes.size());
        auto a = std::make_unique<ArchiveRecord>();
        // A refused open is an acceptable outcome; only archives that do open are read.
        if (Archive::OpenFromSource(*a, MakeMemorySource(bytes), kKey) != 0) continue;
        // The list also tries a folder name and a path that does not exist, since either may open
        // after damage.
        for (const char* name : {"gadget\\Talk.txt", "gadget\\raw.bin", "gadget", "x\\y"}) {
            ArchiveFile f;
            if (f.Open(*a, name) != 0) continue;
            // The buffer is one byte larger than the reported size (capped at 1 MiB + 1), so a
            // read that went past the file would show up as a count above `Size()`.
            Bytes buf(static_cast<std::size_t>(std::min<std::uint64_t>(f.Size(), 1 << 20)) + 1);
            ASSERT_LE(f.Read(buf.data(), buf.size()), f.Size());
        }
    }
}

}  // namespace
