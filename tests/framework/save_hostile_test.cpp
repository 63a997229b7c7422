// Save files a player may have tampered with or damaged: play-time counters
// at their limit, and damaged system files kept aside one after another.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "framework/manager_file.h"
#include "tests/common/temp_dir.h"
#include "tests/e2e/replay_runner.h"

namespace {

namespace fs = std::filesystem;

// The largest int32; every test here checks that a counter at this value stays there instead of
// wrapping to a negative number.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Reads four bytes starting at `at` as a little-endian int32, most significant byte first: bytes
// 01 00 00 00 give 1. It does not check bounds, so the caller must know that at + 3 lies inside
// the string.
std::int32_t I32At(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

// The file offset of option n: 82, plus the offset of the options field within SystemSave, plus 4
// bytes for each int32 option before it. Option 2, for example, sits at 82 + offsetof(SystemSave,
// options) + 8.
std::size_t OptionAt(int option) { return 82 + offsetof(SystemSave, options) + 4 * static_cast<std::size_t>(option); }

// Each test gets a fresh ManagerFile, and paths such as save/savesys.dat go through TempDirTest's
// ReadFile and WriteFile.
class SaveHostileTest : public TempDirTest {
protected:
    std::unique_ptr<ManagerFile> files = std::make_unique<ManagerFile>();
};

// One counted frame adds 1 to all three counters. At kMax a counter stays at kMax, and a negative
// value still counts up (-5 gives -4).
TEST_F(SaveHostileTest, PlayTimeCountersStopAtTheirLimit) {
    const struct {
        std::int32_t before, after;
    } cases[] = {{0, 1}, {kMax - 1, kMax}, {kMax, kMax}, {-5, -4}};
    for (const auto& c : cases) {
        files->systemSave.options[SystemSave::kOptionTotalPlayTime] = c.before;
        files->systemSave.options[SystemSave::kOptionPlayTimeShown] = c.before;
        files->player.counters[Player::kPlayFrames] = c.before;
        // The three counters are checked one by one, so a wrap in any single one of them shows up
        // in its own failure.
        files->CountPlayFrame();
        EXPECT_EQ(files->systemSave.options[SystemSave::kOptionTotalPlayTime], c.after) << c.before;
        EXPECT_EQ(files->systemSave.options[SystemSave::kOptionPlayTimeShown], c.after) << c.before;
        EXPECT_EQ(files->player.counters[Player::kPlayFrames], c.after) << c.before;
    }
}

// The limit must survive the full path: save, load into a new manager, count three frames, save
// again.
TEST_F(SaveHostileTest, ASystemSaveAtTheLimitLoadsCountsAndSavesBackUnwrapped) {
    files->systemSave.SetSystemDefaults();
    files->systemSave.options[SystemSave::kOptionTotalPlayTime] = kMax;
    files->systemSave.options[SystemSave::kOptionPlayTimeShown] = kMax;
    ASSERT_TRUE(files->SaveSystem());

    auto next = std::make_unique<ManagerFile>();
    ASSERT_TRUE(next->LoadSystem()) << "a correct digest: the file is accepted";
    for (int frame = 0; frame < 3; ++frame) next->CountPlayFrame();
    ASSERT_TRUE(next->SaveSystem());
    // The raw bytes are checked rather than a loaded value, so the test sees what was actually
    // written.
    const std::string file = ReadFile("save/savesys.dat");
    EXPECT_EQ(I32At(file, OptionAt(SystemSave::kOptionTotalPlayTime)), kMax);
    EXPECT_EQ(I32At(file, OptionAt(SystemSave::kOptionPlayTimeShown)), kMax);
}

// The whole game on such a save: the frame loop counts past the limit. The
// sanitized build stops on a signed overflow, so this also runs there.
TEST(SaveHostileReplay, TheFrameLoopKeepsCountersAtTheLimit) {
    // A separate game folder for the replay run, with its own save directory.
    ReplayFolder game;
    {
        fs::create_directories(game.path() / "save");
        // The working directory is switched so that SaveSystem writes under the game folder. It is
        // restored before the ASSERT, because a failed ASSERT returns early and would otherwise
        // leave the process in that folder.
        const fs::path previous = fs::current_path();
        fs::current_path(game.path());
        auto files = std::make_unique<ManagerFile>();
        files->systemSave.SetSystemDefaults();
        files->systemSave.options[SystemSave::kOptionTotalPlayTime] = kMax;
        // The shown counter starts two below the limit. The replay runs for far more than two
        // frames before F6, so this counter reaches kMax and must then hold there.
        files->systemSave.options[SystemSave::kOptionPlayTimeShown] = kMax - 2;
        const bool saved = files->SaveSystem();
        fs::current_path(previous);
        ASSERT_TRUE(saved);
    }
    // F6 on a loop frame writes the system file with the counters as they are.
    const ReplayResult r = game.Run("at 140 key down 64\nat 142 key up 64\nat 150 quit\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string file = r.ReadFile("save/savesys.dat");
    // I32At does no bounds check, so the file's length is checked before its bytes are read.
    ASSERT_GT(file.size(), OptionAt(SystemSave::kOptionPlayTimeShown) + 3);
    EXPECT_EQ(I32At(file, OptionAt(SystemSave::kOptionTotalPlayTime)), kMax);
    EXPECT_EQ(I32At(file, OptionAt(SystemSave::kOptionPlayTimeShown)), kMax);
}

// A sealed system file whose options lie outside their ranges: each reads
// as its default, and the file on disk says so too.
TEST_F(SaveHostileTest, OptionsOutsideTheirRangeReadAsDefaultsAndAreWrittenBack) {
    // Each case gives the value written into a sealed file and the value expected after a load.
    // Language 3 and SE volume 100 are in range and kept. Language 99, -1 and kMax fall back to 1.
    // BGM volume 101 falls back to 60.
    const struct {
        int option;
        std::int32_t stored, loaded;
    } cases[] = {
        {SystemSave::kOptionLanguage, 99, 1},
        {SystemSave::kOptionLanguage, kMax, 1},
        {SystemSave::kOptionLanguage, -1, 1},
        {SystemSave::kOptionLanguage, 3, 3},
        {SystemSave::kOptionVolumeBgm, 101, 60},
        {SystemSave::kOptionVolumeVoice, -1, 60},
        {SystemSave::kOptionVolumeSe, 100, 100},
        {26, 8, 2},
        {27, -1, 6},
        {32, 7, 7},
        {SystemSave::kOptionBattleSpeed, kMax, 0},
        {SystemSave::kOptionBattleSpeed, 2, 2},
    };
    for (const auto& c : cases) {
        // Defaults are restored on each pass, so the only option out of range is the one under
        // test.
        files->systemSave.SetSystemDefaults();
        files->systemSave.options[c.option] = c.stored;
        ASSERT_TRUE(files->SaveSystem());
        auto next = std::make_unique<ManagerFile>();
        // The load succeeds: SaveSystem sealed the file, so an out-of-range value is repaired
        // rather than treated as damage.
        EXPECT_TRUE(next->LoadSystem());
        EXPECT_EQ(next->systemSave.options[c.option], c.loaded) << c.option << " " << c.stored;
        // The load also writes the default back to disk.
        EXPECT_EQ(I32At(ReadFile("save/savesys.dat"), OptionAt(c.option)), c.loaded) << c.option << " " << c.stored;
    }
}

// A damaged slot is named, and kept aside before a save takes its place.
TEST_F(SaveHostileTest, ADamagedSlotIsKeptAsideBeforeASaveReplacesIt) {
    files->player.counters[3] = 1;
    ASSERT_TRUE(files->SaveSlot(6));
    const std::string good = ReadFile("save/save6.dat");
    // Two kinds of damage: the file one byte short, and the file with one byte added.
    const std::string damaged[] = {good.substr(0, good.size() - 1), good + "x"};
    // The first damaged copy takes .bad; the second finds .bad taken and takes .bad2.
    const char* const kept[] = {"save/save6.dat.bad", "save/save6.dat.bad2"};
    for (int i = 0; i < 2; ++i) {
        WriteFile("save/save6.dat", damaged[i]);
        auto read = std::make_unique<Player>();
        // A damaged slot is reported as Damaged, and the Player is left marked empty.
        EXPECT_EQ(ManagerFile::LoadSlotDetailed(*read, 6), SaveReadResult::Damaged);
        EXPECT_EQ(read->isEmpty, 1);
        // Saving over the damaged slot moves the damaged bytes aside first; the new file then
        // loads as Ok.
        ASSERT_TRUE(files->SaveSlot(6));
        EXPECT_TRUE(ReadFile(kept[i]) == damaged[i]) << kept[i];
        EXPECT_EQ(ManagerFile::LoadSlotDetailed(*read, 6), SaveReadResult::Ok);
    }
    auto read = std::make_unique<Player>();
    // Slot 9 was never written, so it reads as Absent, which is distinct from Damaged.
    EXPECT_EQ(ManagerFile::LoadSlotDetailed(*read, 9), SaveReadResult::Absent);
}

// Three damages in a row go to three names, and no kept file is overwritten.
TEST_F(SaveHostileTest, EveryDamagedSystemFileIsKept) {
    ASSERT_TRUE(files->SaveSystem());
    const std::string good = ReadFile("save/savesys.dat");
    const char* const kept[] = {"save/savesys.dat.bad", "save/savesys.dat.bad2", "save/savesys.dat.bad3"};
    std::string damaged[3];
    for (int i = 0; i < 3; ++i) {
        damaged[i] = good;
        // Flipping one bit makes the load fail, and each pass produces bytes different from the
        // earlier copies.
        damaged[i][82 + 48884 + i] ^= 1;   // a different byte each time
        WriteFile("save/savesys.dat", damaged[i]);
        auto next = std::make_unique<ManagerFile>();
        EXPECT_FALSE(next->LoadSystem());
        EXPECT_TRUE(ReadFile(kept[i]) == damaged[i]) << kept[i];
        auto third = std::make_unique<ManagerFile>();
        EXPECT_TRUE(third->LoadSystem()) << "fresh defaults written in its place";
    }
    // Checked again after all three passes: later failures did not overwrite the earlier copies.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ReadFile(kept[i]) == damaged[i]) << "still " << kept[i];
}

// .bad and .bad3 already exist, so the damaged file goes to the lowest free number, .bad2.
TEST_F(SaveHostileTest, AGapInTheNumbersIsFilledAndNothingIsReplaced) {
    ASSERT_TRUE(files->SaveSystem());
    WriteFile("save/savesys.dat.bad", "first");
    WriteFile("save/savesys.dat.bad3", "third");
    WriteFile("save/savesys.dat", "damaged");
    auto next = std::make_unique<ManagerFile>();
    EXPECT_FALSE(next->LoadSystem());
    EXPECT_EQ(ReadFile("save/savesys.dat.bad"), "first");
    EXPECT_EQ(ReadFile("save/savesys.dat.bad2"), "damaged");
    EXPECT_EQ(ReadFile("save/savesys.dat.bad3"), "third");
}

// Every name from .bad to .bad999 is taken. With no free name, the damaged file is left in place,
// and only the in-memory settings fall back to defaults.
TEST_F(SaveHostileTest, WithNoFreeNameTheDamagedFileStaysUnwritten) {
    WriteFile("save/savesys.dat.bad", "1");
    for (int n = 2; n <= 999; ++n) WriteFile("save/savesys.dat.bad" + std::to_string(n), "n");
    WriteFile("save/savesys.dat", "damaged");
    auto next = std::make_unique<ManagerFile>();
    EXPECT_FALSE(next->LoadSystem());
    EXPECT_EQ(ReadFile("save/savesys.dat"), "damaged");
    EXPECT_EQ(ReadFile("save/savesys.dat.bad"), "1");
    EXPECT_EQ(next->systemSave.language(), 1) << "the game still runs on defaults";
}

}  // namespace
