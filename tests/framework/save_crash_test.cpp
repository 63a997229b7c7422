// A save cut off while it is written: the file size limit stops the writer
// at a chosen byte, either as a failing write (in this process) or as the
// kill signal of a child process. The previous good save must load after
// every cut.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "framework/manager_file.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSystemFileBytes = kSaveHeaderBytes + sizeof(SystemSave);
constexpr std::size_t kSlotFileBytes = kSaveHeaderBytes + sizeof(Player);

// Runs fn with the process's file size limit at `bytes`; writes past it fail.
bool WithFileLimit(std::size_t bytes, const std::function<bool()>& fn) {
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit cut = old;
    cut.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &cut);
    const bool result = fn();
    ::setrlimit(RLIMIT_FSIZE, &old);
    return result;
}

// Runs fn in a child process that the kernel kills (SIGXFSZ) once it writes
// past `bytes`. True when the child died of that signal.
bool KilledAt(std::size_t bytes, const std::function<void()>& fn) {
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit cut{};
        ::getrlimit(RLIMIT_FSIZE, &cut);
        cut.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &cut);
        fn();
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

class SaveCrashTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override {
        std::signal(SIGXFSZ, SIG_DFL);
        TempDirTest::TearDown();
    }
    std::unique_ptr<ManagerFile> files = std::make_unique<ManagerFile>();
};

// Every save goes through the one writer; here it is cut at every byte
// boundary of a whole file (a small block keeps the test quick), and each
// time the previous file must still load with its contents.
TEST_F(SaveCrashTest, AWriteCutAtEveryByteKeepsThePreviousSave) {
    constexpr std::uint32_t kBlock = 1500;
    std::string before(kBlock, '\0'), after(kBlock, '\0');
    for (std::uint32_t i = 0; i < kBlock; ++i) {
        before[i] = static_cast<char>(i * 7 + 1);
        after[i] = static_cast<char>(i * 13 + 5);
    }
    before[0] = after[0] = 0;   // the empty flag: the block holds data
    ASSERT_TRUE(ManagerFile::WriteSaveFile(u"save", u"block.dat", before.data(), kBlock, SaveFileTag));
    const std::string good = ReadFile("save/block.dat");
    ASSERT_EQ(good.size(), kSaveHeaderBytes + kBlock);

    std::string loaded(kBlock, '\0');
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        ASSERT_FALSE(WithFileLimit(cut, [&] {
            return ManagerFile::WriteSaveFile(u"save", u"block.dat", after.data(), kBlock, SaveFileTag);
        })) << "cut at " << cut;
        ASSERT_TRUE(ReadFile("save/block.dat") == good) << "cut at " << cut;
        ASSERT_EQ(TempFilesOf("save", "block.dat"), 0) << "cut at " << cut;
        ASSERT_TRUE(ManagerFile::ReadSaveFile(loaded.data(), u"save", u"block.dat", kBlock, SaveFileTag))
            << "cut at " << cut;
        ASSERT_TRUE(loaded == before) << "cut at " << cut;
    }
    ASSERT_TRUE(WithFileLimit(good.size(), [&] {
        return ManagerFile::WriteSaveFile(u"save", u"block.dat", after.data(), kBlock, SaveFileTag);
    })) << "the whole file fits exactly";
    ASSERT_TRUE(ManagerFile::ReadSaveFile(loaded.data(), u"save", u"block.dat", kBlock, SaveFileTag));
    EXPECT_TRUE(loaded == after);
}

// The system file itself: every header byte, then a spread over the block.
TEST_F(SaveCrashTest, TheSystemSaveCutAnywhereKeepsThePreviousOne) {
    files->systemSave.SetSystemDefaults();
    files->systemSave.eventSeen[7] = 1;
    ASSERT_TRUE(files->SaveSystem());
    const std::string good = ReadFile("save/savesys.dat");
    ASSERT_EQ(good.size(), kSystemFileBytes);

    files->systemSave.eventSeen[7] = 0;
    files->systemSave.language() = 3;
    auto loaded = std::make_unique<ManagerFile>();
    for (std::size_t cut = 0; cut < kSystemFileBytes; cut += cut <= kSaveHeaderBytes ? 1 : 509) {
        ASSERT_FALSE(WithFileLimit(cut, [&] { return files->SaveSystem(); })) << "cut at " << cut;
        ASSERT_TRUE(ReadFile("save/savesys.dat") == good) << "cut at " << cut;
        ASSERT_TRUE(loaded->LoadSystem()) << "cut at " << cut;
        ASSERT_EQ(loaded->systemSave.eventSeen[7], 1) << "cut at " << cut;
        ASSERT_EQ(loaded->systemSave.language(), 1) << "cut at " << cut;
    }
    ASSERT_FALSE(WithFileLimit(kSystemFileBytes - 1, [&] { return files->SaveSystem(); }));
    ASSERT_TRUE(WithFileLimit(kSystemFileBytes, [&] { return files->SaveSystem(); }));
    ASSERT_TRUE(loaded->LoadSystem());
    EXPECT_EQ(loaded->systemSave.language(), 3);
    EXPECT_FALSE(fs::exists("save/savesys.dat.bad")) << "no cut ever looked damaged";
}

// Killed outright: the temporary file stays behind, half written. The good
// save still loads, and the next save goes through.
TEST_F(SaveCrashTest, AWriterKilledMidSaveLeavesThePreviousSaveLoadable) {
    const std::size_t systemCuts[] = {0, 1, 9, 10, 13, 14, 77, 78, 81, 82, 83, 4096,
                                      kSystemFileBytes / 2, kSystemFileBytes - 1};
    const std::size_t slotCuts[] = {0, 1, 10, 14, 78, 82, 83, 65536, kSlotFileBytes / 2,
                                    kSlotFileBytes - 1};
    int round = 0;
    files->systemSave.SetSystemDefaults();
    for (std::size_t cut : systemCuts) {
        files->systemSave.options[200] = round;
        ASSERT_TRUE(files->SaveSystem());
        files->systemSave.options[200] = round + 1;
        ASSERT_TRUE(KilledAt(cut, [&] { files->SaveSystem(); })) << "cut at " << cut;

        auto loaded = std::make_unique<ManagerFile>();
        ASSERT_TRUE(loaded->LoadSystem()) << "cut at " << cut;
        EXPECT_EQ(loaded->systemSave.options[200], round) << "cut at " << cut;
        ++round;
    }
    for (std::size_t cut : slotCuts) {
        files->player.counters[3] = round;
        ASSERT_TRUE(files->SaveSlot(4));
        files->player.counters[3] = round + 1;
        ASSERT_TRUE(KilledAt(cut, [&] { files->SaveSlot(4); })) << "cut at " << cut;
        EXPECT_GE(TempFilesOf("save", "save4.dat"), 1) << "the kill left its half-written file";

        auto loaded = std::make_unique<Player>();
        ASSERT_TRUE(loaded->LoadSlot(4)) << "cut at " << cut;
        EXPECT_EQ(loaded->counters[3], round) << "cut at " << cut;
        ++round;
    }
    files->player.counters[3] = 77;
    ASSERT_TRUE(files->SaveSlot(4)) << "leftover temporary files stand in no write's way";
    auto loaded = std::make_unique<Player>();
    ASSERT_TRUE(loaded->LoadSlot(4));
    EXPECT_EQ(loaded->counters[3], 77);
}

// The autosave rotation killed at any of its writes: slot 0 and the history
// hold either the old or the new save, and never a damaged one.
TEST_F(SaveCrashTest, AnAutosaveKilledAtAnyWriteLosesNoSlot) {
    files->systemSave.SetSystemDefaults();
    files->player.counters[3] = 1;
    ASSERT_TRUE(files->AutoSave());
    files->player.counters[3] = 2;
    ASSERT_TRUE(files->AutoSave());
    const std::size_t cuts[] = {0, 82, kSlotFileBytes - 1};
    for (std::size_t cut : cuts) {
        files->player.counters[3] = 3;
        ASSERT_TRUE(KilledAt(cut, [&] { files->AutoSave(); })) << "cut at " << cut;
        std::set<std::int32_t> found;
        for (int slot : {0, 15, 16, 17}) {
            auto loaded = std::make_unique<Player>();
            if (!fs::exists("save/save" + std::to_string(slot) + ".dat")) continue;
            ASSERT_TRUE(loaded->LoadSlot(slot)) << "slot " << slot << ", cut at " << cut;
            found.insert(loaded->counters[3]);
        }
        EXPECT_TRUE(found.count(2)) << "the newest good autosave is kept, cut at " << cut;
        auto system = std::make_unique<ManagerFile>();
        EXPECT_TRUE(system->LoadSystem()) << "cut at " << cut;
    }
}

// Two copies of the game saving one slot at once: each write has its own
// temporary file, so the slot always holds one whole save of either copy.
TEST_F(SaveCrashTest, TwoCopiesSavingAtOnceLeaveAWholeSlot) {
    pid_t copies[2];
    for (int c = 0; c < 2; ++c) {
        copies[c] = ::fork();
        if (copies[c] == 0) {
            auto mine = std::make_unique<ManagerFile>();
            mine->player.counters[3] = 100 + c;
            for (int i = 0; i < 20; ++i) {
                std::memset(mine->player.kills, c == 0 ? 0x11 : 0x22, sizeof mine->player.kills);
                if (!mine->SaveSlot(5)) ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t child : copies) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every save of both copies was written";
    }
    auto loaded = std::make_unique<Player>();
    ASSERT_TRUE(loaded->LoadSlot(5)) << "the slot is whole";
    EXPECT_TRUE(loaded->counters[3] == 100 || loaded->counters[3] == 101);
    EXPECT_EQ(TempFilesOf("save", "save5.dat"), 0);
}

// The second copy finds the folder held: it says so and changes nothing.
TEST_F(SaveCrashTest, ASecondCopyFindsTheFolderHeldAndWritesNothing) {
    ASSERT_TRUE(ManagerFile::HoldSaveFolder());
    files->player.counters[3] = 1;
    ASSERT_TRUE(files->SaveSlot(2));
    const std::string first = ReadFile("save/save2.dat");
    const pid_t second = ::fork();
    if (second == 0) {
        ManagerFile::ReleaseSaveFolder();   // the child's copy of the parent's hold
        const bool held = ManagerFile::HoldSaveFolder();
        auto mine = std::make_unique<ManagerFile>();
        mine->player.counters[3] = 2;
        const bool wrote = mine->SaveSlot(2) || mine->AutoSave();
        ::_exit(!held && !wrote ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second copy neither held nor wrote";
    EXPECT_EQ(ReadFile("save/save2.dat"), first);
    EXPECT_FALSE(fs::exists("save/save0.dat"));
    ManagerFile::ReleaseSaveFolder();
}

}  // namespace
