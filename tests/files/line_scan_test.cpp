// Lines scanned in the bytes a stream holds come out exactly as lines read a
// character at a time through the stream table: the same units, counts,
// ends and failures, for plain files and for files in archives (packed and
// stored), across read windows and for every text encoding.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/archive_file_system.h"
#include "files/archive_writer.h"
#include "files/file_layer.h"
#include "files/stream_functions.h"
#include "tests/common/temp_dir.h"

namespace {

// A caller's table that forwards every slot to a built-in set: the file
// layer cannot look into its streams, so it reads a character at a time.
const StreamFunctions* gBase = nullptr;
const StreamFunctions kForwarding = {
    [](const char16_t* p, int c, int r, int a) { return gBase->open(p, c, r, a); },
    [](StreamHandle s) { return gBase->close(s); },
    [](StreamHandle s) { return gBase->tell(s); },
    [](StreamHandle s, std::int64_t o, int w) { return gBase->seek(s, o, w); },
    [](void* b, std::size_t e, std::size_t n, StreamHandle s) { return gBase->read(b, e, n, s); },
    [](StreamHandle s) { return gBase->eof(s); },
    [](StreamHandle s) { return gBase->idle(s); },
    [](const char16_t* p) { return gBase->changeDir(p); },
    [](char16_t* b) { return gBase->getDir(b); },
    [](char16_t* b, std::size_t n) { return gBase->getDirSized(b, n); },
    [](const char16_t* p, StreamFindRecord* r) { return gBase->findFirst(p, r); },
    [](FindHandle f, StreamFindRecord* r) { return gBase->findNext(f, r); },
    [](FindHandle f) { return gBase->findClose(f); },
};

void PutUnit(std::string& out, char16_t u, bool bigEndian) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
}

// Text full of what the line rules care about, in one encoding.
std::string MakeText(std::mt19937& rng, int encoding, std::size_t units) {
    std::string out;
    const bool utf8 = encoding == 2, bigEndian = encoding == 1;
    if (rng() % 4 != 0) out += utf8 ? "\xEF\xBB\xBF" : bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    const std::u16string plain = u"Ab1\t\u6C34\u306E\u00E9 ";
    for (std::size_t i = 0; i < units; ++i) {
        const unsigned pick = rng() % 100;
        if (utf8) {
            if (pick < 70) out += static_cast<char>('a' + rng() % 26);
            else if (pick < 76) out += "\r\n";
            else if (pick < 78) out += '\r';
            else if (pick < 80) out += '\n';
            else if (pick < 81) out += '\0';
            else if (pick < 86) out += "\xC3\xA9";                 // two bytes
            else if (pick < 91) out += "\xE6\xB0\xB4";             // three bytes
            else if (pick < 93) out += "\xF0\x9F\x98\x80";         // four bytes
            else if (pick < 94) out += "\xE0\x80\xAF";             // overlong
            else if (pick < 95) out += "\xED\xA0\x80";             // a surrogate
            else if (pick < 96) out += "\xC3";                     // cut short
            else if (pick < 97) out += "\x80";                     // stray continuation
            else if (pick < 98) out += "\xFF";
            else out += "\xE6\xB0";                                // cut short
            continue;
        }
        if (pick < 75) PutUnit(out, plain[rng() % plain.size()], bigEndian);
        else if (pick < 82) {
            PutUnit(out, u'\r', bigEndian);
            PutUnit(out, u'\n', bigEndian);
        } else if (pick < 84) PutUnit(out, u'\r', bigEndian);
        else if (pick < 86) PutUnit(out, u'\n', bigEndian);
        else if (pick < 87) PutUnit(out, 0, bigEndian);
        else if (pick < 93) {
            PutUnit(out, 0xD83D, bigEndian);   // a pair
            PutUnit(out, 0xDE00, bigEndian);
        } else if (pick < 95) PutUnit(out, 0xD800, bigEndian);   // a lone lead
        else if (pick < 97) PutUnit(out, 0xDC00, bigEndian);     // a lone trail
        else {
            PutUnit(out, u'\r', bigEndian);   // CR before a pair
            PutUnit(out, 0xD83D, bigEndian);
            PutUnit(out, 0xDE00, bigEndian);
        }
    }
    if (rng() % 3 == 0) out += 'x';   // a stray byte at the end
    return out;
}

// Everything a reader can see: each AtEnd and ReadLine answer with the units.
std::vector<std::u16string> Observe(const char16_t* path, int capacity, bool askAtEnd) {
    std::vector<std::u16string> seen;
    const FileHandle h = FileLayer::Open(path);
    seen.push_back(h == 0 ? u"no file" : u"open");
    std::vector<char16_t> buffer(static_cast<std::size_t>(capacity) + 2, u'#');
    for (int guard = 0; guard < 20000; ++guard) {
        if (askAtEnd || guard % 3 == 0) {
            const int end = FileLayer::AtEnd(h);
            seen.push_back(u"end " + std::u16string(1, static_cast<char16_t>(u'0' + end + 1)));
            if (end != 0 && askAtEnd) break;
        }
        const int n = FileLayer::ReadLine(buffer.data(), capacity, h);
        if (n < 0) {
            seen.push_back(u"fail");
            break;
        }
        seen.emplace_back(buffer.data(), static_cast<std::size_t>(n) + 1);   // the terminator too
    }
    FileLayer::Close(h);
    return seen;
}

class LineScan : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        FileLayer::SetArchiveExtension(u"dat");
        FileLayer::SetArchiveKey(u"K7Q2M9XD4PLW8RT3VB6NZ1HC5J");
    }
    void TearDown() override {
        FileLayer::SetStreamFunctions(nullptr);
        ArchiveFileSystem::Sweep();
        FileLayer::SetArchiveExtension(u"");
        TempDirTest::TearDown();
    }

    // Reads every file both ways through the given set and compares.
    void ExpectSameBothWays(const StreamFunctions& set, const std::vector<std::u16string>& paths) {
        for (const std::u16string& path : paths) {
            for (const int capacity : {4096, 9, 2, 3}) {
                // The long files only with room for whole lines and for short pieces.
                if (path.find(u"long") != std::u16string::npos && capacity < 9) continue;
                for (const bool askAtEnd : {true, false}) {
                    SCOPED_TRACE(std::string(path.begin(), path.end()) + " capacity " + std::to_string(capacity) +
                                 (askAtEnd ? " with AtEnd" : " without AtEnd"));
                    FileLayer::SetStreamFunctions(&set);
                    const auto fast = Observe(path.c_str(), capacity, askAtEnd);
                    gBase = &set;
                    FileLayer::SetStreamFunctions(&kForwarding);
                    const auto slow = Observe(path.c_str(), capacity, askAtEnd);
                    if (path.find(u"missing") == std::u16string::npos) {
                        ASSERT_TRUE(fast[0] == u"open");
                    }
                    ASSERT_EQ(fast.size(), slow.size());
                    for (std::size_t i = 0; i < fast.size(); ++i) ASSERT_TRUE(fast[i] == slow[i]) << "step " << i;
                }
            }
        }
    }
};

TEST_F(LineScan, PlainAndArchivedFilesReadAsOneCharacterAtATime) {
    std::mt19937 rng(26);
    ArchiveNode gadget;
    gadget.name = "gadget";
    gadget.folder = true;
    std::vector<std::u16string> plain, archived;
    for (int i = 0; i < 15; ++i) {
        const int encoding = i % 3;
        // Small files, and files that run over the 64 KiB read window.
        const bool longFile = i >= 12;
        const std::size_t units = longFile ? 36000 + (encoding == 2 ? 30000 : 0) + rng() % 3 : 1 + rng() % 400;
        const std::string bytes = MakeText(rng, encoding, units);
        const std::string name = (longFile ? "long" : "t") + std::to_string(i) + ".txt";
        WriteFile("Plain/" + name, bytes);
        plain.push_back(u"Plain\\" + std::u16string(name.begin(), name.end()));
        ArchiveNode file;
        file.name = name;
        file.data.assign(bytes.begin(), bytes.end());
        gadget.children.push_back(std::move(file));
        archived.push_back(u"Data\\gadget\\" + std::u16string(name.begin(), name.end()));
    }
    WriteFile("Plain/empty.txt", "");
    plain.push_back(u"Plain\\empty.txt");
    plain.push_back(u"Plain\\missing.txt");
    ArchiveNode root;
    root.folder = true;
    root.children.push_back(gadget);
    for (const bool compress : {true, false}) {
        SCOPED_TRACE(compress ? "packed archive" : "stored archive");
        ArchiveWriteOptions options;
        options.keyString = "K7Q2M9XD4PLW8RT3VB6NZ1HC5J";
        options.compress = compress;
        const auto archive = BuildArchive(root, options);
        WriteFile("Data.dat", std::string(archive.begin(), archive.end()));
        ArchiveFileSystem::Sweep();
        ExpectSameBothWays(ArchiveFileSystem::Set(), archived);
        std::filesystem::remove("Data.dat");
        ArchiveFileSystem::Sweep();
    }
    ExpectSameBothWays(*FileLayer::PlainStreamFunctions(), plain);
    ExpectSameBothWays(ArchiveFileSystem::Set(), plain);
}

}  // namespace
