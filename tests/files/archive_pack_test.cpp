/*
 * Packs random folder trees with BuildArchive, writes each one to disk as a .dat file, and reads
 * every packed file back through FileLayer by its game path, checking both the bytes and FileSize.
 * Contents draws from six shapes of data, and RandomTree builds nested ArchiveNode folders while
 * recording each file's backslash path. The PackRoundTrip fixture points FileLayer at the archive
 * stream set with the dat extension and the build's key, and undoes that afterwards. A second test
 * drives the external galvorne-pack tool if it exists: pack, read back, unpack, refuse a
 * non-archive, and refuse entry names that could leave the output folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/archive_file_system.h"
#include "files/archive_writer.h"
#include "files/file_layer.h"
#include "files/lz.h"
#include "files/stream_functions.h"
#include "tests/common/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Contents that stress the packer: empty, incompressible, very repetitive,
// longer than the longest match, full of the byte most likely to be the escape.
Bytes Contents(std::mt19937& rng) {
    Bytes b;
    switch (rng() % 6) {
        case 0: break;
        case 1:
            b.resize(rng() % 5000);
            for (auto& x : b) x = static_cast<std::uint8_t>(rng());
            break;
        // The run is three times Lz::kMaxMatch plus up to 99 bytes of one value, so it cannot be
        // covered by a single match.
        case 2: b.assign(Lz::kMaxMatch * 3 + rng() % 100, static_cast<std::uint8_t>(rng())); break;
        case 3: {
            const std::size_t period = 1 + rng() % 300;
            Bytes unit(period);
            for (auto& x : unit) x = static_cast<std::uint8_t>(rng() % 4);
            while (b.size() < 30000) b.insert(b.end(), unit.begin(), unit.end());
            break;
        }
        case 4:
            // Gives 5120 bytes in which values 1 to 255 each appear twenty times, with a random
            // byte at every multiple of 256.
            for (int i = 0; i < 256 * 20; ++i) b.push_back(static_cast<std::uint8_t>(i % 256 == 0 ? rng() : i));
            break;
        default: {
            b.resize(1 + rng() % 2000);
            for (auto& x : b) x = static_cast<std::uint8_t>("ab\t\r\n"[rng() % 5]);
            break;
        }
    }
    return b;
}

void RandomTree(std::mt19937& rng, ArchiveNode& node, int depth, const std::string& path,
                std::vector<std::pair<std::string, Bytes>>& files) {
    const int count = static_cast<int>(rng() % 6);
    for (int i = 0; i < count; ++i) {
        ArchiveNode child;
        // The index i keeps sibling names distinct, whatever prefix and suffix are drawn.
        child.name = (rng() % 2 ? "File" : "f") + std::to_string(i) + (rng() % 2 ? ".txt" : "");
        // childPath is built from the file-style name. A child that becomes a folder renames
        // itself Dir<i> and recurses with that name instead, so only files record childPath.
        const std::string childPath = path + "\\" + child.name;
        // Each level has 0 to 5 children, and no folder is added once depth reaches 3.
        if (depth < 3 && rng() % 3 == 0) {
            child.folder = true;
            child.name = "Dir" + std::to_string(i);
            RandomTree(rng, child, depth + 1, path + "\\" + child.name, files);
        } else {
            child.data = Contents(rng);
            files.emplace_back(childPath, child.data);
        }
        node.children.push_back(std::move(child));
    }
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class PackRoundTrip : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The sweep runs first so that no archive left cached by an earlier test is reused.
        ArchiveFileSystem::Sweep();
        FileLayer::SetArchiveStreamFunctions(&ArchiveFileSystem::Set());
        FileLayer::EnableArchives(1);
        FileLayer::SetStreamFunctions(nullptr);
        FileLayer::SetArchiveExtension(u"dat");
        Archive::StoreKeyString(GALVORNE_ARCHIVE_KEY);
    }
    void TearDown() override {
        ArchiveFileSystem::Sweep();
        FileLayer::SetArchiveExtension(u"");
        Archive::StoreKeyString(nullptr);
        TempDirTest::TearDown();
    }
};

TEST_F(PackRoundTrip, RandomTreesReadBackByteForByteThroughGamePaths) {
    std::mt19937 rng(2024);
    for (int tree = 0; tree < 12; ++tree) {
        ArchiveNode root;
        root.folder = true;
        std::vector<std::pair<std::string, Bytes>> files;
        // Paths begin with PackN, the same name as the PackN.dat written below, so the first
        // folder of each path resolves to that archive.
        RandomTree(rng, root, 0, "Pack" + std::to_string(tree), files);
        ArchiveWriteOptions o;
        o.keyString = GALVORNE_ARCHIVE_KEY;
        const Bytes archive = BuildArchive(root, o);
        ASSERT_FALSE(archive.empty());
        WriteFile("Pack" + std::to_string(tree) + ".dat", std::string(archive.begin(), archive.end()));
        for (const auto& [path, data] : files) {
            Bytes read;
            // An empty file is allowed not to report Read; its bytes and size are still compared
            // below.
            ASSERT_TRUE(FileLayer::ReadAllBytes(Wide(path).c_str(), read, UINT64_MAX) == FileLayer::WholeRead::Read ||
                        data.empty())
                << path;
            EXPECT_EQ(read, data) << path;
            EXPECT_EQ(FileLayer::FileSize(Wide(path).c_str()), static_cast<std::int64_t>(data.size())) << path;
        }
    }
}

// The packer itself, when it has been built beside the tests.
TEST_F(PackRoundTrip, PackerToolPacksAndUnpacks) {
    const std::filesystem::path tool = std::filesystem::path(GALVORNE_GAME_DIR) / "galvorne-pack";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "galvorne-pack not built";
    std::mt19937 rng(99);
    WriteFile("src/Data/gadget/Talk.txt", std::string(20000, 'x'));
    WriteFile("src/Data/empty.bin", "");
    Bytes noise(5000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    WriteFile("src/Data/a/b/noise.bin", std::string(noise.begin(), noise.end()));
    const std::string t = tool.string();
    ASSERT_EQ(std::system((t + " pack src/Data Data.dat").c_str()), 0);
    // The game reads what the packer wrote.
    Bytes read;
    // This path differs in case and separator from the packed src/Data/a/b/noise.bin. It is served
    // by Data.dat for the Data folder.
    ASSERT_EQ(FileLayer::ReadAllBytes(u"Data\\a\\B\\NOISE.BIN", read, UINT64_MAX), FileLayer::WholeRead::Read);
    EXPECT_EQ(read, noise);
    ASSERT_EQ(std::system((t + " unpack Data.dat out").c_str()), 0);
    EXPECT_EQ(ReadFile("out/gadget/Talk.txt"), std::string(20000, 'x'));
    EXPECT_EQ(ReadFile("out/a/b/noise.bin"), std::string(noise.begin(), noise.end()));
    // empty.bin has no bytes, so only its presence is checked.
    EXPECT_TRUE(std::filesystem::exists("out/empty.bin"));
    WriteFile("junk.dat", "DX not really an archive");
    // Unpacking a file that is not a valid archive must end with a nonzero exit status.
    EXPECT_NE(std::system((t + " unpack junk.dat out2 2>/dev/null").c_str()), 0);

    // Names that would climb out of the target folder are refused.
    for (const char* name : {"..", "../escaped", "a/b", "x\\y"}) {
        ArchiveNode evil;
        evil.name = name;
        evil.data = {'!'};
        ArchiveNode root;
        root.folder = true;
        root.children = {evil};
        ArchiveWriteOptions o;
        o.keyString = GALVORNE_ARCHIVE_KEY;
        const Bytes b = BuildArchive(root, o);
        WriteFile("evil.dat", std::string(b.begin(), b.end()));
        EXPECT_NE(std::system((t + " unpack evil.dat inner/out3 2>/dev/null").c_str()), 0) << name;
        EXPECT_FALSE(std::filesystem::exists("inner/escaped")) << name;
    }
}

}  // namespace
