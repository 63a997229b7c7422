#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/manager_file.h"
#include "tests/common/fifo_release.h"
#include "tests/common/no_free_handles.h"
#include "tests/common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::uint32_t U32At(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

// The digest text the system tool computes for a file.
std::string ToolDigest(const std::string& path) {
    const std::string cmd = "sha256sum '" + path + "' 2>/dev/null";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return {};
    char out[65] = {};
    const std::size_t n = std::fread(out, 1, 64, p);
    if (::pclose(p) != 0 || n != 64) return {};
    return std::string(out, 64);
}

std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// How many times a captured stderr says `what`.
int TimesSaid(const std::string& err, const std::string& what) {
    int n = 0;
    for (std::size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + what.size())) ++n;
    return n;
}

// Another copy of the game holding the lock file at `path` (made when
// absent), as long as the object lives.
class OtherCopysLock {
public:
    explicit OtherCopysLock(const char* path) : fd_(::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666)) {}
    ~OtherCopysLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    OtherCopysLock(const OtherCopysLock&) = delete;
    OtherCopysLock& operator=(const OtherCopysLock&) = delete;
    bool Held() const { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

private:
    int fd_;
};

// Whether some descriptor other than a fresh one holds the lock file.
bool LockFileHeld(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// Runs `copy` in a child process as a plain user, as a player runs the game
// (as root every file opens for writing); its exit status, or
// kCannotDropRoot.
constexpr int kCannotDropRoot = 2;
int ExitStatusAsPlainUser(const std::function<int()>& copy) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(kCannotDropRoot);
        ::_exit(copy());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class SaveFileTest : public TempDirTest {
protected:
    // savesys.dat holding progress, then one data byte of it damaged on
    // disk (its digest fails); the damaged bytes, empty when not written.
    std::string WriteDamagedSystemFile() {
        files->systemSave.eventSeen[42] = 1;
        if (!files->SaveSystem()) return {};
        std::string bad = ReadFile("save/savesys.dat");
        bad[82 + 48884 + 42] = 0;
        WriteFile("save/savesys.dat", bad);
        return bad;
    }

    std::unique_ptr<ManagerFile> files = std::make_unique<ManagerFile>();
};

TEST_F(SaveFileTest, SlotFileLayout) {
    files->player.counters[Player::kCurrentDungeon] = 7;
    files->player.roster[0].name[0] = u'A';
    files->player.roster[0].name[1] = u'b';
    ASSERT_TRUE(files->SaveSlot(3));
    const std::string file = ReadFile("save/save3.dat");
    ASSERT_EQ(file.size(), 201634u);
    EXPECT_EQ(file.substr(0, 10), Utf16Le("GAL.."));
    EXPECT_EQ(U32At(file, 10), 64u);
    EXPECT_EQ(U32At(file, 78), 201552u);
    const std::string data = file.substr(82);
    EXPECT_EQ(0, std::memcmp(data.data(), &files->player, sizeof(Player)));
    WriteFile("data.bin", data);
    const std::string tool = ToolDigest("data.bin");
    if (!tool.empty()) {
        EXPECT_EQ(file.substr(14, 64), Utf16Le(tool.substr(0, 32)));
    }
    // Two-byte name units, little-endian, terminated.
    EXPECT_EQ(Hex(file.substr(82 + 4 + 5292, 6)), "410062000000");
    EXPECT_EQ(U32At(file, 82 + 188164), 7u);
}

TEST_F(SaveFileTest, SystemFileLayout) {
    ASSERT_TRUE(files->SaveSystem());
    const std::string file = ReadFile("save/savesys.dat");
    ASSERT_EQ(file.size(), 57666u);
    EXPECT_EQ(file.substr(0, 10), Utf16Le("GAL.."));
    EXPECT_EQ(U32At(file, 10), 64u);
    EXPECT_EQ(U32At(file, 78), 57584u);
}

// Fresh blocks against heads computed outside the game: a wrong offset, a
// stray padding byte or a 4-byte character changes the digest.
TEST_F(SaveFileTest, FreshBlocksMatchTheFixture) {
    std::ifstream in(std::string(GALVORNE_TEST_DATA) + "/save_heads.hex");
    std::string line, systemHead, playerHead;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        (systemHead.empty() ? systemHead : playerHead) = line;
    }
    files->systemSave.SetSystemDefaults();
    ASSERT_TRUE(files->SaveSystem());
    ASSERT_TRUE(files->SaveSlot(0));
    EXPECT_EQ(Hex(ReadFile("save/savesys.dat").substr(0, 82)), systemHead);
    EXPECT_EQ(Hex(ReadFile("save/save0.dat").substr(0, 82)), playerHead);
}

TEST_F(SaveFileTest, RoundTripByteForByte) {
    std::mt19937 rng(7);
    auto* raw = reinterpret_cast<unsigned char*>(&files->player);
    for (std::size_t i = 0; i < sizeof(Player); ++i) raw[i] = static_cast<unsigned char>(rng());
    raw[0] = 1;   // the stored empty flag is cleared by a successful read
    ASSERT_TRUE(files->SaveSlot(12));
    auto back = std::make_unique<Player>();
    ASSERT_TRUE(back->LoadSlot(12));
    EXPECT_EQ(back->isEmpty, 0);
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<unsigned char*>(back.get()) + 1, raw + 1,
                             sizeof(Player) - 1));

    auto* sys = reinterpret_cast<unsigned char*>(&files->systemSave);
    for (std::size_t i = 0; i < sizeof(SystemSave); ++i) sys[i] = static_cast<unsigned char>(rng());
    sys[0] = 0;
    files->systemSave.DefaultOptionsOutOfRange();   // those a load would set to their defaults
    ASSERT_TRUE(files->SaveSystem());
    auto again = std::make_unique<ManagerFile>();
    ASSERT_TRUE(again->LoadSystem());
    EXPECT_EQ(0, std::memcmp(&again->systemSave, sys, sizeof(SystemSave)));
}

TEST_F(SaveFileTest, MissingSlotLoadsAsAResetEmptyBlock) {
    files->player.counters[5] = 99;
    files->player.inventory[3].item = 12;
    EXPECT_FALSE(files->player.LoadSlot(4));
    EXPECT_EQ(files->player.isEmpty, 1);
    EXPECT_EQ(files->player.counters[5], 0);
    EXPECT_EQ(files->player.inventory[3].item, -1);
    EXPECT_EQ(files->player.roster[2].ints[PlayerChara::kLevel], 1);
}

// ---- Damaged files ----

struct Damage {
    const char* name;
    // Turns a good slot file into the damaged one; "" deletes it.
    std::string (*make)(std::string good);
};

std::string SetU32(std::string s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    return s;
}

const Damage kDamages[] = {
    {"empty", [](std::string) { return std::string(); }},
    {"short_header", [](std::string g) { return g.substr(0, 40); }},
    {"header_only", [](std::string g) { return g.substr(0, 82); }},
    {"short_data", [](std::string g) { return g.substr(0, g.size() - 100); }},
    {"one_extra_byte", [](std::string g) { return g + "x"; }},
    {"huge_digest_length", [](std::string g) { return SetU32(g, 10, 0xFFFFFFFFu); }},
    {"digest_length_20000", [](std::string g) { return SetU32(g, 10, 20000); }},
    {"huge_data_size", [](std::string g) { return SetU32(g, 78, 0x7FFFFFFFu); }},
    {"system_size_in_slot", [](std::string g) { return SetU32(g, 78, 57584); }},
    {"wrong_tag", [](std::string g) { g[2] = 'X'; return g; }},
    {"flipped_data_byte", [](std::string g) { g[82 + 100000] ^= 1; return g; }},
    {"flipped_empty_flag", [](std::string g) { g[82] ^= 1; return g; }},
    {"flipped_digest_byte", [](std::string g) { g[20] ^= 0x20; return g; }},
};

class DamagedSlot : public SaveFileTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedSlot, ReadsAsEmptyAndStaysUntouched) {
    files->player.counters[0] = 1234;
    ASSERT_TRUE(files->SaveSlot(5));
    const std::string bad = GetParam().make(ReadFile("save/save5.dat"));
    WriteFile("save/save5.dat", bad);

    auto preview = std::make_unique<Player>();
    preview->InitPlayer();
    preview->counters[0] = 55;
    EXPECT_FALSE(preview->LoadSlot(5));
    EXPECT_EQ(preview->isEmpty, 1);
    EXPECT_EQ(preview->counters[0], 0) << "reset, not half-read";
    EXPECT_EQ(ReadFile("save/save5.dat"), bad) << "a read never writes";

    auto raw = std::make_unique<Player>();
    std::memset(raw.get(), 0xAB, sizeof(Player));
    EXPECT_FALSE(ManagerFile::ReadSaveFile(raw.get(), u"save", u"save5.dat", sizeof(Player),
                                           SaveFileTag));
    EXPECT_EQ(raw->isEmpty, 1);
    EXPECT_EQ(raw->counters[0], static_cast<std::int32_t>(0xABABABAB)) << "block left as it was";
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedSlot, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

TEST_F(SaveFileTest, AFolderInPlaceOfTheFileReadsAsEmpty) {
    fs::create_directories("save/save6.dat");
    EXPECT_FALSE(files->player.LoadSlot(6));
    EXPECT_EQ(files->player.isEmpty, 1);
}

// A FIFO in place of a slot: unreadable at once (the slot's "cannot be
// read" line), not waited on.
TEST_F(SaveFileTest, AFifoInPlaceOfTheFileIsRefusedNotWaitedOn) {
    fs::create_directories("save");
    FifoRelease fifo("save/save23.dat");
    ASSERT_TRUE(fifo.Made());
    EXPECT_EQ(ManagerFile::LoadSlotDetailed(files->player, 23), SaveReadResult::Unreadable);
    EXPECT_FALSE(fifo.Needed()) << "the load waited on the FIFO";
    EXPECT_EQ(files->player.isEmpty, 1);
}

// ---- The lock and the folder's litter ----

// A link, FIFO or empty folder in place of the lock is replaced by a lock
// file of its own (nothing is made where a link points), which the copy
// holds: a second copy finds it taken and does not save.
TEST_F(SaveFileTest, ALockThatIsNoFileIsReplacedAndHeld) {
    struct Case {
        const char* what;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"link to no file", [] { fs::create_symlink("../elsewhere/made", "save/save.lock"); return true; }},
        {"link to a folder", [] { fs::create_symlink("../elsewhere", "save/save.lock"); return true; }},
        {"FIFO", [] { return ::mkfifo("save/save.lock", 0666) == 0; }},
        {"empty folder", [] { return fs::create_directory("save/save.lock"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("save");
        fs::remove_all("elsewhere");
        fs::create_directories("save");
        fs::create_directories("elsewhere");
        ASSERT_TRUE(c.make());
        EXPECT_TRUE(ManagerFile::HoldSaveFolder());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("save/save.lock")));
        EXPECT_FALSE(fs::exists("elsewhere/made"));
        EXPECT_TRUE(fs::is_directory("elsewhere"));
        const int second = ::open("save/save.lock", O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(second, 0);
        EXPECT_NE(::flock(second, LOCK_EX | LOCK_NB), 0) << "the lock is held";
        ::close(second);
        EXPECT_TRUE(files->SaveSlot(1));
        ManagerFile::ReleaseSaveFolder();
    }
}

// A folder with files in it cannot be replaced: this copy does not save,
// and the folder is left as it was.
// It says so once, and never that another copy holds the folder.
TEST_F(SaveFileTest, ALockFolderWithFilesInItStopsSaving) {
    WriteFile("save/save.lock/keep.txt", "mine");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ManagerFile::HoldSaveFolder());
    EXPECT_FALSE(files->SaveSlot(1));
    EXPECT_FALSE(files->AutoSave());
    EXPECT_FALSE(files->SaveSystem());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(TimesSaid(err, "is not a regular file and cannot be replaced; this copy will not save"), 1) << err;
    EXPECT_EQ(TimesSaid(err, "another copy"), 0) << err;
    EXPECT_FALSE(fs::exists("save/save1.dat"));
    EXPECT_FALSE(fs::exists("save/savesys.dat"));
    EXPECT_EQ(ReadFile("save/save.lock/keep.txt"), "mine");
    ManagerFile::ReleaseSaveFolder();
}

// Saves cut short left their temporary files: the copy that takes the
// folder removes them, and nothing else.
TEST_F(SaveFileTest, TakingTheFolderRemovesTheTempsOfSavesCutShort) {
    const std::vector<std::string> stale = {"save3.dat.tmp4242-1", "savesys.dat.tmp17-230", "save29.dat.tmp1-1"};
    const std::vector<std::string> kept = {"save3.dat", "notes.tmp1-1", "save3.dat.tmpx-1", "save3.dat.tmp12",
                                           "save3.dat.bad", "save3.dat.tmp5-"};
    for (const std::string& name : stale) WriteFile("save/" + name, "cut short");
    for (const std::string& name : kept) WriteFile("save/" + name, "keep");
    fs::create_directories("save/save7.dat.tmp9-9");   // not a file: left alone
    // Another copy writing now keeps its temp locked until it renames it.
    WriteFile("save/save0.dat.tmp4243-7", "being written");
    OtherCopysLock writing("save/save0.dat.tmp4243-7");
    ASSERT_TRUE(writing.Held());
    ASSERT_TRUE(ManagerFile::HoldSaveFolder());
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists("save/" + name)) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists("save/" + name)) << name;
    EXPECT_TRUE(fs::is_directory("save/save7.dat.tmp9-9"));
    EXPECT_EQ(ReadFile("save/save0.dat.tmp4243-7"), "being written") << "another copy's save in flight";
    ManagerFile::ReleaseSaveFolder();
}

// The lock removed or replaced while this copy holds it: before each write
// the copy finds its descriptor no longer on the name. It takes the lock
// again, or, when a copy started since holds the new one, writes nothing
// (no slot, no second rotation of the history) and says so once.
TEST_F(SaveFileTest, ALockTakenFromUnderTheCopyIsCheckedBeforeEachWrite) {
    struct Case {
        const char* what;
        std::function<void()> replace;
        bool otherCopy;   // a copy started since takes the new lock
        const char* refusal;   // nullptr: this copy takes the lock again and saves
    };
    const Case cases[] = {
        {"removed", [] { fs::remove("save/save.lock"); }, false, nullptr},
        {"removed, then taken by another copy", [] { fs::remove("save/save.lock"); }, true,
         "another copy of the game is using the save folder"},
        {"replaced by a link",
         [] { fs::remove("save/save.lock"); fs::create_symlink("../elsewhere/made", "save/save.lock"); }, false,
         nullptr},
        {"replaced by an empty folder", [] { fs::remove("save/save.lock"); fs::create_directory("save/save.lock"); },
         false, nullptr},
        {"replaced by a folder with files",
         [] { fs::remove("save/save.lock"); WriteFile("save/save.lock/keep.txt", "mine"); }, false,
         "is not a regular file and cannot be replaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("save");
        fs::remove_all("elsewhere");
        fs::create_directories("elsewhere");
        WriteFile("save/save15.dat", "m15");
        ASSERT_TRUE(ManagerFile::HoldSaveFolder());
        c.replace();
        std::unique_ptr<OtherCopysLock> other;
        if (c.otherCopy) {
            other = std::make_unique<OtherCopysLock>("save/save.lock");
            ASSERT_TRUE(other->Held());
        }
        ::testing::internal::CaptureStderr();
        const bool saved = files->SaveSlot(1);
        const bool autosaved = files->AutoSave();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists("elsewhere/made"));
        if (c.refusal == nullptr) {
            EXPECT_TRUE(saved && autosaved) << err;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("save/save.lock")));
            EXPECT_TRUE(LockFileHeld("save/save.lock")) << "held again, on the file the name gives";
            EXPECT_TRUE(ReadFile("save/save16.dat") == "m15") << "the history rotated once";
        } else {
            EXPECT_FALSE(saved);
            EXPECT_FALSE(autosaved);
            EXPECT_FALSE(fs::exists("save/save1.dat"));
            EXPECT_FALSE(fs::exists("save/save0.dat"));
            EXPECT_FALSE(fs::exists("save/save16.dat")) << "the history rotated by a copy without the lock";
            EXPECT_TRUE(ReadFile("save/save15.dat") == "m15") << "the latest autosave overwritten";
            EXPECT_EQ(TimesSaid(err, std::string(c.refusal)), 1) << err;
            EXPECT_EQ(TimesSaid(err, "this copy will not save"), 1) << err;
        }
        other.reset();
        ManagerFile::ReleaseSaveFolder();
    }
}

// A second copy started in the middle of this copy's save, just after this
// copy's lock was removed: inside an autosave's rotation, or between the
// chosen slot and slot 0 of a save the player makes. The second copy gets
// the folder only once that save is whole. It either saves at once, or only
// holds the folder (as on the load screen); either way the history keeps
// every entry and this copy's save is made whole.
struct SecondCopy {
    int atSlot = 0;       // the save step after which it starts
    bool saves = false;
    pid_t pid = -1;
    char outcome = 0;     // 'S' held and saved, 'H' held, 'R' refused
    int release[2] = {-1, -1};
};
SecondCopy* g_secondCopy = nullptr;

void StartSecondCopyInTheSave(int slot) {
    SecondCopy& second = *g_secondCopy;
    if (slot != second.atSlot || second.pid >= 0) return;
    fs::remove("save/save.lock");
    int told[2];
    if (::pipe(told) != 0 || ::pipe(second.release) != 0) return;
    second.pid = ::fork();
    if (second.pid == 0) {
        // A fresh copy: nothing of the first copy's hold is its own.
        ManagerFile::SetSaveStepForTest(nullptr);
        ManagerFile::ReleaseSaveFolder();
        ::close(told[0]);
        ::close(second.release[1]);
        char outcome = 'R';
        if (ManagerFile::HoldSaveFolder()) {
            outcome = 'H';
            if (second.saves) {
                auto mine = std::make_unique<ManagerFile>();
                if (mine->AutoSave()) outcome = 'S';
            }
        }
        (void)!::write(told[1], &outcome, 1);
        char done;
        (void)!::read(second.release[0], &done, 1);   // held until the first copy's save ends
        ::_exit(0);
    }
    ::close(told[1]);
    ::close(second.release[0]);
    if (second.pid > 0 && ::read(told[0], &second.outcome, 1) != 1) second.outcome = '?';
    ::close(told[0]);
}

TEST_F(SaveFileTest, ACopyStartedInTheMiddleOfASaveWaitsForItsEnd) {
    constexpr int kChosen = 3;
    for (const bool autosave : {true, false}) {
        for (const bool saves : {true, false}) {
            SCOPED_TRACE(std::string(autosave ? "autosave; " : "a save in slot 3; ") +
                         (saves ? "the second copy saves" : "the second copy holds the folder"));
            fs::remove_all("save");
            for (int n = 15; n <= 28; ++n)
                WriteFile("save/save" + std::to_string(n) + ".dat", "m" + std::to_string(n));
            ASSERT_TRUE(ManagerFile::HoldSaveFolder());
            SecondCopy second;
            second.atSlot = autosave ? 20 : kChosen;
            second.saves = saves;
            g_secondCopy = &second;
            ManagerFile::SetSaveStepForTest(&StartSecondCopyInTheSave);
            const bool saved = autosave ? files->AutoSave() : files->SaveSlotAndLatest(kChosen);
            ManagerFile::SetSaveStepForTest(nullptr);
            g_secondCopy = nullptr;
            ASSERT_GT(second.pid, 0) << "no second copy started";
            ::close(second.release[1]);
            int status = 0;
            ASSERT_EQ(::waitpid(second.pid, &status, 0), second.pid);
            EXPECT_EQ(second.outcome, 'R') << "the second copy took the folder in the middle of a save";
            EXPECT_TRUE(saved);
            const int shift = autosave ? 1 : 0;
            for (int n = 15 + shift; n <= 28 + shift; ++n) {
                const std::string path = "save/save" + std::to_string(n) + ".dat";
                EXPECT_EQ(fs::exists(path) ? ReadFile(path) : "-", "m" + std::to_string(n - shift)) << "slot " << n;
            }
            const std::string made = autosave ? "save/save15.dat" : "save/save3.dat";
            EXPECT_EQ(ReadFile(made).size(), 201634u) << "this copy's save";
            EXPECT_EQ(ReadFile("save/save0.dat"), ReadFile(made)) << "the latest save";
            ManagerFile::ReleaseSaveFolder();
        }
    }
}

// The folder kept locked by another process past the wait: the save is not
// made and says why, rather than waiting for good; this copy still holds
// its lock and saves once the folder is free.
TEST_F(SaveFileTest, ASaveWaitsForTheFolderBrieflyNotForGood) {
    ASSERT_TRUE(ManagerFile::HoldSaveFolder());
    const int folder = ::open("save", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
    ::testing::internal::CaptureStderr();
    const bool savedWhileKept = files->SaveSlot(1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::close(folder);
    EXPECT_FALSE(savedWhileKept);
    EXPECT_FALSE(fs::exists("save/save1.dat"));
    EXPECT_EQ(TimesSaid(err, "; not saved"), 1) << err;
    EXPECT_TRUE(files->SaveSlot(1));
    EXPECT_EQ(ReadFile("save/save1.dat").size(), 201634u);
    ManagerFile::ReleaseSaveFolder();
}

// The folder kept by another process when this copy starts (a copy in the
// middle of a save, or any tool) says nothing of another copy running: this
// copy says what keeps it and takes save.lock at its next save, unless
// another copy holds save.lock then.
TEST_F(SaveFileTest, AFolderKeptAtStartIsTakenAtTheNextSave) {
    for (const bool otherCopy : {false, true}) {
        SCOPED_TRACE(otherCopy ? "another copy holds save.lock" : "save.lock is free");
        fs::remove_all("save");
        fs::create_directories("save");
        std::unique_ptr<OtherCopysLock> other;
        if (otherCopy) {
            other = std::make_unique<OtherCopysLock>("save/save.lock");
            ASSERT_TRUE(other->Held());
        }
        const int folder = ::open("save", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
        ::testing::internal::CaptureStderr();
        const bool heldAtStart = ManagerFile::HoldSaveFolder();
        const bool savedWhileKept = files->SaveSlot(1);
        ::close(folder);
        const bool saved = files->SaveSlot(2);
        const bool autosaved = files->AutoSave();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(heldAtStart);
        EXPECT_FALSE(savedWhileKept);
        EXPECT_FALSE(fs::exists("save/save1.dat"));
        EXPECT_EQ(TimesSaid(err, "is kept locked by another process; taken at this copy's next save"), 1) << err;
        EXPECT_EQ(TimesSaid(err, "is kept locked by another process; not saved"), 1) << err;
        if (!otherCopy) {
            EXPECT_TRUE(saved && autosaved) << err;
            EXPECT_EQ(ReadFile("save/save2.dat").size(), 201634u);
            EXPECT_EQ(ReadFile("save/save15.dat").size(), 201634u);
            EXPECT_TRUE(LockFileHeld("save/save.lock")) << "taken at the save";
            EXPECT_EQ(TimesSaid(err, "another copy"), 0) << err;
            EXPECT_EQ(TimesSaid(err, "will not save"), 0) << err;
        } else {
            EXPECT_FALSE(saved);
            EXPECT_FALSE(autosaved);
            EXPECT_FALSE(fs::exists("save/save2.dat"));
            EXPECT_FALSE(fs::exists("save/save0.dat"));
            EXPECT_FALSE(fs::exists("save/save15.dat"));
            EXPECT_EQ(TimesSaid(err, "another copy of the game is using the save folder"), 1) << err;
            EXPECT_EQ(TimesSaid(err, "this copy will not save"), 1) << err;
        }
        other.reset();
        ManagerFile::ReleaseSaveFolder();
    }
}

// A save folder this copy may not write in: save.lock cannot be made there,
// and the line says why rather than that the lock is missing.
TEST_F(SaveFileTest, ALockThatCannotBeMadeSaysWhy) {
    fs::create_directories("save");
    ASSERT_EQ(::chmod("save", 0555), 0);
    ASSERT_EQ(::chmod(".", 0755), 0);
    ::testing::internal::CaptureStderr();
    const int status = ExitStatusAsPlainUser([] {
        const bool held = ManagerFile::HoldSaveFolder();
        ManagerFile::ReleaseSaveFolder();
        return held ? 1 : 0;
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (status == kCannotDropRoot) GTEST_SKIP() << "root, and cannot run as a plain user";
    EXPECT_EQ(status, 0) << "held a folder it may not write in";
    EXPECT_EQ(TimesSaid(err, "save.lock: Permission denied; this copy will not save"), 1) << err;
    EXPECT_EQ(TimesSaid(err, "No such file"), 0) << err;
    EXPECT_FALSE(fs::exists("save/save.lock"));
}

// A lock file this copy may not open for writing (another user's, or made
// read-only) is locked through a read-only descriptor: the copy holds the
// folder and saves. As root every file opens for writing, so the copy runs
// as a plain user in a child process.
TEST_F(SaveFileTest, ALockThisCopyMayNotWriteIsHeldReadOnly) {
    WriteFile("save/save.lock", "");
    ASSERT_EQ(::chmod("save/save.lock", 0444), 0);
    ASSERT_EQ(::chmod("save", 0777), 0);
    ASSERT_EQ(::chmod(".", 0755), 0);
    enum : int { kHeldAndSaved = 0, kNotHeld = 3, kNotSaved = 4, kWritable = 5 };
    const int status = ExitStatusAsPlainUser([] {
        const int rw = ::open("save/save.lock", O_RDWR | O_CLOEXEC);
        if (rw >= 0) return int{kWritable};
        const bool held = ManagerFile::HoldSaveFolder() && LockFileHeld("save/save.lock");
        auto mine = std::make_unique<ManagerFile>();
        const bool saved = mine->SaveSlot(1);
        ManagerFile::ReleaseSaveFolder();
        return int{!held ? kNotHeld : !saved ? kNotSaved : kHeldAndSaved};
    });
    ASSERT_GE(status, 0) << "the copy did not end by itself";
    if (status == kCannotDropRoot) GTEST_SKIP() << "root, and cannot run as a plain user";
    ASSERT_NE(status, kWritable) << "the lock opened for writing; nothing tested";
    EXPECT_EQ(status, kHeldAndSaved) << "3: the lock was not held, 4: the save failed";
    EXPECT_EQ(ReadFile("save/save1.dat").size(), 201634u);
}

// ---- The system file ----

TEST_F(SaveFileTest, FirstStartWritesTheDefaults) {
    EXPECT_FALSE(files->LoadSystem());
    const std::string file = ReadFile("save/savesys.dat");
    ASSERT_EQ(file.size(), 57666u);
    const std::string data = file.substr(82);
    EXPECT_EQ(U32At(data, 52296), 1u) << "language";
    for (std::size_t at : {52192u, 52196u, 52200u, 52204u}) EXPECT_EQ(U32At(data, at), 60u) << at;
    EXPECT_EQ(data[55887], 0) << "mute";
    EXPECT_EQ(files->systemSave.isEmpty, 0);
    EXPECT_EQ(files->systemSave.mute(), 0);
    // The next start reads it back as it is.
    auto next = std::make_unique<ManagerFile>();
    EXPECT_TRUE(next->LoadSystem());
    EXPECT_EQ(0, std::memcmp(&next->systemSave, &files->systemSave, sizeof(SystemSave)));
    EXPECT_EQ(ReadFile("save/savesys.dat"), file) << "a good file is not rewritten";
}

TEST_F(SaveFileTest, DamagedSystemFileIsKeptAside) {
    const std::string bad = WriteDamagedSystemFile();
    ASSERT_FALSE(bad.empty());

    auto next = std::make_unique<ManagerFile>();
    EXPECT_FALSE(next->LoadSystem());
    EXPECT_EQ(ReadFile("save/savesys.dat.bad"), bad);
    EXPECT_EQ(next->systemSave.language(), 1);
    auto third = std::make_unique<ManagerFile>();
    EXPECT_TRUE(third->LoadSystem()) << "fresh defaults were written";
}

// A damaged system file found while another process keeps the folder at
// start cannot be kept aside then. The first save that has the folder,
// whichever it is, keeps it aside with its line before it writes; the
// system file written later holds the defaults, and stays where it is.
TEST_F(SaveFileTest, ADamagedSystemFileFoundWhileTheFolderIsKeptGoesAsideAtTheFirstSave) {
    struct Case {
        const char* what;
        bool (*save)(ManagerFile& game);
    };
    const Case cases[] = {
        {"a system save", [](ManagerFile& game) { return game.SaveSystem(); }},
        {"a slot save", [](ManagerFile& game) { return game.SaveSlot(2); }},
        {"the player's save", [](ManagerFile& game) { return game.SaveSlotAndLatest(2); }},
        {"an autosave", [](ManagerFile& game) { return game.AutoSave(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("save");
        const std::string bad = WriteDamagedSystemFile();
        ASSERT_FALSE(bad.empty());
        const int folder = ::open("save", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
        auto game = std::make_unique<ManagerFile>();
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(ManagerFile::HoldSaveFolder());
        EXPECT_FALSE(game->LoadSystem());
        ::close(folder);
        const bool saved = c.save(*game);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(saved) << err;
        EXPECT_TRUE(ReadFile("save/savesys.dat.bad") == bad) << "the damaged file is not kept aside";
        EXPECT_EQ(TimesSaid(err, "save/savesys.dat is damaged; kept as save/savesys.dat.bad, options reset"), 1)
            << err;
        EXPECT_TRUE(game->SaveSystem());
        auto back = std::make_unique<SystemSave>();
        ASSERT_TRUE(ManagerFile::ReadSaveFile(back.get(), u"save", u"savesys.dat", sizeof(SystemSave), SaveFileTag));
        EXPECT_EQ(back->eventSeen[42], 0) << "the defaults";
        EXPECT_EQ(back->language(), 1);
        EXPECT_FALSE(fs::exists("save/savesys.dat.bad2")) << "the fresh file kept aside as well";
        ManagerFile::ReleaseSaveFolder();
    }
}

// A damaged system file that cannot be kept aside (every name from
// savesys.dat.bad to savesys.dat.bad999 taken), found with the folder free
// or kept at start: no later system save writes over it, the line saying so
// comes once, and slot saves go on. A later system save tries again: once a
// name is free the file is kept there and the system file written.
TEST_F(SaveFileTest, ADamagedSystemFileThatCannotBeKeptAsideIsNeverWrittenOver) {
    for (const bool keptAtStart : {false, true}) {
        SCOPED_TRACE(keptAtStart ? "the folder kept at start" : "the folder free at start");
        fs::remove_all("save");
        const std::string bad = WriteDamagedSystemFile();
        ASSERT_FALSE(bad.empty());
        WriteFile("save/savesys.dat.bad", "earlier");
        for (int n = 2; n <= 999; ++n) WriteFile("save/savesys.dat.bad" + std::to_string(n), "earlier");
        const int folder = keptAtStart ? ::open("save", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (keptAtStart) {
            ASSERT_GE(folder, 0);
            ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
        }
        auto game = std::make_unique<ManagerFile>();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ManagerFile::HoldSaveFolder(), !keptAtStart);
        EXPECT_FALSE(game->LoadSystem());
        if (folder >= 0) ::close(folder);
        const bool slotSaved = game->SaveSlot(1);
        game->systemSave.mute() = 1;   // as F6 does
        const bool systemSaved = game->SaveSystem();
        const bool savedAgain = game->SaveSystem();
        const bool autosaved = game->AutoSave();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ReadFile("save/savesys.dat") == bad) << "written over";
        EXPECT_FALSE(systemSaved);
        EXPECT_FALSE(savedAgain);
        EXPECT_FALSE(autosaved) << "its system file was not written";
        EXPECT_TRUE(slotSaved) << err;
        EXPECT_EQ(ReadFile("save/save1.dat").size(), 201634u);
        EXPECT_EQ(ReadFile("save/save15.dat").size(), 201634u) << "the autosave's slots";
        EXPECT_EQ(ReadFile("save/savesys.dat.bad999"), "earlier");
        EXPECT_EQ(
            TimesSaid(err, "damaged and cannot be kept aside; not overwritten: save/savesys.dat: File exists"), 1)
            << err;
        EXPECT_EQ(TimesSaid(err, "is damaged; kept as"), 0) << err;

        fs::remove("save/savesys.dat.bad500");
        ::testing::internal::CaptureStderr();
        const bool savedOnceFree = game->SaveSystem();
        const std::string later = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(savedOnceFree) << later;
        EXPECT_TRUE(ReadFile("save/savesys.dat.bad500") == bad);
        EXPECT_EQ(TimesSaid(later, "save/savesys.dat is damaged; kept as save/savesys.dat.bad500, options reset"), 1)
            << later;
        auto back = std::make_unique<SystemSave>();
        ASSERT_TRUE(ManagerFile::ReadSaveFile(back.get(), u"save", u"savesys.dat", sizeof(SystemSave), SaveFileTag));
        EXPECT_EQ(back->mute(), 1) << "this copy's options";
        ManagerFile::ReleaseSaveFolder();
    }
}

// Another copy of the game, run whole in a child process while this one
// lives: it takes the folder, reads the system file, plays (sees event 7),
// saves and quits. True when it saved.
bool AnotherCopySavesAndQuits() {
    const pid_t child = ::fork();
    if (child == 0) {
        ManagerFile::ReleaseSaveFolder();   // nothing of this copy's hold is its own
        bool saved = ManagerFile::HoldSaveFolder();
        auto game = std::make_unique<ManagerFile>();
        game->LoadSystem();
        game->systemSave.eventSeen[7] = 1;
        saved = game->SaveSystem() && saved;
        ManagerFile::ReleaseSaveFolder();
        ::_exit(saved ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The one line of a copy that finds savesys.dat changed under it.
const std::string kChangedLine =
    "save: savesys.dat in the save folder save changed while this copy ran (another copy saved, or the "
    "files were put back or replaced); this copy will not save\n";

// Every file of the save folder but the lock, with its bytes.
std::map<std::string, std::string> SaveFolderFiles() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator("save")) {
        const std::string name = entry.path().filename().string();
        if (name == "save.lock") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// This copy starts while it cannot take the folder at once (another
// process keeps it, or its save.lock is removed while it runs, so that a
// copy started since may take a new one), and something happens to the
// system file before this copy next has the folder. When another process
// wrote or made it meanwhile, or an older or empty file was put in its
// place, this copy writes, renames and moves nothing in the folder from
// then on, says so once and lets go of save.lock. The same bytes put back,
// or the file or the whole folder removed (the player clearing the saves),
// leave it saving, with the lock taken again.
TEST_F(SaveFileTest, ACopyThatTakesTheFolderLateWritesNothingOverAnotherCopysSave) {
    enum class Start { Good, Absent, Damaged };
    struct Case {
        const char* what;
        Start start;
        bool keptAtStart;   // false: save.lock removed once this copy runs
        std::function<bool()> meanwhile;
        bool refused;
    };
    // A system file as a backup made before this copy's last save holds it.
    fs::remove_all("save");
    fs::create_directories("save");
    auto backup = std::make_unique<SystemSave>();
    backup->ClearSystemSave();
    backup->eventSeen[7] = 1;
    ASSERT_TRUE(ManagerFile::WriteSaveFile(u"save", u"savesys.dat", backup.get(), sizeof(SystemSave), SaveFileTag));
    const std::string older = ReadFile("save/savesys.dat");
    const Case cases[] = {
        {"another copy saved", Start::Good, true, AnotherCopySavesAndQuits, true},
        {"another copy saved the first system file", Start::Absent, true, AnotherCopySavesAndQuits, true},
        {"another copy kept the damaged file aside and saved", Start::Damaged, true, AnotherCopySavesAndQuits,
         true},
        {"the system file removed", Start::Good, true, [] { return fs::remove("save/savesys.dat"); }, false},
        {"the save folder removed", Start::Good, false, [] { return fs::remove_all("save") > 0; }, false},
        {"the damaged system file removed", Start::Damaged, true, [] { return fs::remove("save/savesys.dat"); },
         false},
        {"another copy took the new lock, saved and quit", Start::Good, false, AnotherCopySavesAndQuits, true},
        {"an older save folder put back", Start::Good, false,
         [&older] {
             fs::remove_all("save");
             fs::create_directories("save");
             WriteFile("save/savesys.dat", older);
             return true;
         },
         true},
        {"an empty system file put in place", Start::Good, true,
         [] {
             WriteFile("save/savesys.dat", "");
             return true;
         },
         true},
        {"the same bytes put back",
         Start::Good, true,
         [] {
             const std::string same = ReadFile("save/savesys.dat");
             fs::remove("save/savesys.dat");
             WriteFile("save/savesys.dat", same);
             return true;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("save");
        fs::create_directories("save");
        if (c.start == Start::Good) {
            files->systemSave.eventSeen[42] = 1;
            ASSERT_TRUE(files->SaveSystem());
        } else if (c.start == Start::Damaged) {
            ASSERT_FALSE(WriteDamagedSystemFile().empty());
        }
        const int folder = c.keptAtStart ? ::open("save", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (c.keptAtStart) {
            ASSERT_GE(folder, 0);
            ASSERT_EQ(::flock(folder, LOCK_EX | LOCK_NB), 0);
        }
        auto game = std::make_unique<ManagerFile>();
        EXPECT_EQ(ManagerFile::HoldSaveFolder(), !c.keptAtStart);
        game->LoadSystem();
        if (c.keptAtStart) ::close(folder);
        else fs::remove("save/save.lock");
        ASSERT_TRUE(c.meanwhile());
        const std::map<std::string, std::string> before =
            c.refused ? SaveFolderFiles() : std::map<std::string, std::string>{};

        ::testing::internal::CaptureStderr();
        const bool slotSaved = game->SaveSlot(1);
        game->systemSave.mute() = 1;   // as F6 does
        const bool systemSaved = game->SaveSystem();
        const bool autosaved = game->AutoSave();
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.refused) {
            EXPECT_FALSE(slotSaved);
            EXPECT_FALSE(systemSaved);
            EXPECT_FALSE(autosaved);
            EXPECT_TRUE(SaveFolderFiles() == before) << "the folder was written";
            EXPECT_EQ(TimesSaid(err, kChangedLine), 1) << err;
            EXPECT_EQ(TimesSaid(err, "another copy of the game"), 0) << "names a copy that may never have run";
            EXPECT_EQ(TimesSaid(err, "options reset"), 0) << err;
            EXPECT_FALSE(LockFileHeld("save/save.lock")) << "a refused copy keeps others from saving";
        } else {
            EXPECT_TRUE(slotSaved && systemSaved && autosaved) << err;
            EXPECT_EQ(ReadFile("save/save1.dat").size(), 201634u);
            auto back = std::make_unique<SystemSave>();
            ASSERT_TRUE(
                ManagerFile::ReadSaveFile(back.get(), u"save", u"savesys.dat", sizeof(SystemSave), SaveFileTag));
            EXPECT_EQ(back->mute(), 1) << "this copy's options";
            EXPECT_EQ(TimesSaid(err, "changed while this copy ran"), 0) << err;
            EXPECT_TRUE(LockFileHeld("save/save.lock")) << "the lock not taken again";
        }
        ManagerFile::ReleaseSaveFolder();
    }
}

// A damaged system file that could not go aside, replaced while this copy
// holds the folder (a backup put back by hand): the file now in place is
// not the one found damaged, so it is neither moved aside nor written over.
TEST_F(SaveFileTest, OnlyTheFileFoundDamagedIsKeptAside) {
    ASSERT_FALSE(WriteDamagedSystemFile().empty());
    WriteFile("save/savesys.dat.bad", "earlier");
    for (int n = 2; n <= 999; ++n) WriteFile("save/savesys.dat.bad" + std::to_string(n), "earlier");
    ASSERT_TRUE(ManagerFile::HoldSaveFolder());
    auto game = std::make_unique<ManagerFile>();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(game->LoadSystem());
    auto backup = std::make_unique<SystemSave>();
    backup->ClearSystemSave();
    backup->eventSeen[9] = 1;
    ASSERT_TRUE(ManagerFile::WriteSaveFile(u"save", u"savesys.dat", backup.get(), sizeof(SystemSave), SaveFileTag));
    const std::string good = ReadFile("save/savesys.dat");
    fs::remove("save/savesys.dat.bad500");
    const bool systemSaved = game->SaveSystem();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(systemSaved);
    EXPECT_TRUE(ReadFile("save/savesys.dat") == good) << "written over";
    EXPECT_FALSE(fs::exists("save/savesys.dat.bad500")) << "moved aside as damaged";
    EXPECT_EQ(TimesSaid(err, kChangedLine), 1) << err;
    EXPECT_EQ(TimesSaid(err, "is damaged; kept as"), 0) << err;
    ManagerFile::ReleaseSaveFolder();
}

// A save file that cannot be opened for want of file handles says nothing
// of the file: it is not named damaged nor kept aside, and a system file
// not read is not written over with the defaults (this copy saves nothing).
TEST_F(SaveFileTest, AFileNotOpenedForWantOfHandlesIsNotDamaged) {
    files->systemSave.eventSeen[42] = 1;
    ASSERT_TRUE(files->SaveSystem());
    ASSERT_TRUE(files->SaveSlot(3));
    const std::string system = ReadFile("save/savesys.dat");
    const std::string slot = ReadFile("save/save3.dat");
    auto next = std::make_unique<ManagerFile>();
    ::testing::internal::CaptureStderr();
    SaveReadResult read;
    bool systemRead;
    {
        NoFreeHandles none;
        read = ManagerFile::LoadSlotDetailed(next->player, 3);
        systemRead = next->LoadSystem();
    }
    const bool savedAfter = next->SaveSystem();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, SaveReadResult::NotOpened);
    EXPECT_EQ(next->player.isEmpty, 1);
    EXPECT_FALSE(systemRead);
    EXPECT_FALSE(savedAfter) << "the defaults written over a system file never read";
    EXPECT_EQ(TimesSaid(err, "damaged"), 0) << err;
    EXPECT_EQ(TimesSaid(err, "savesys.dat cannot be opened (out of file handles); this copy will not save"), 1)
        << err;
    EXPECT_TRUE(ReadFile("save/savesys.dat") == system) << "the system file changed";
    EXPECT_TRUE(ReadFile("save/save3.dat") == slot) << "the slot changed";
    EXPECT_FALSE(fs::exists("save/savesys.dat.bad"));
    EXPECT_FALSE(fs::exists("save/save3.dat.bad"));
    EXPECT_EQ(ManagerFile::LoadSlotDetailed(next->player, 3), SaveReadResult::Ok) << "read once handles are free";
    ManagerFile::ReleaseSaveFolder();
}

TEST_F(SaveFileTest, DefaultsRowKeepsProgress) {
    SystemSave& s = files->systemSave;
    s.options[12] = 1000;
    s.options[92] = 2000;
    s.eventSeen[5] = 1;
    s.switches[14] = 1;
    s.switches[13] = 1;
    s.switches[4] = 1;
    s.options[78] = 10;
    s.SetSystemDefaults();
    EXPECT_EQ(s.options[12], 1000);
    EXPECT_EQ(s.options[92], 2000);
    EXPECT_EQ(s.eventSeen[5], 1);
    EXPECT_EQ(s.switches[14], 1);
    EXPECT_EQ(s.switches[13], 0);
    EXPECT_EQ(s.switches[4], 0);
    EXPECT_EQ(s.options[78], 60);
    EXPECT_EQ(s.options[58], 3);
    EXPECT_EQ(s.options[74], 4);
}

TEST_F(SaveFileTest, ResetPlayerLeavesTheKeptRegions) {
    Player& p = files->player;
    p.keep12[0] = 1;
    p.keep400[0] = 2;
    p.keep4[3] = 3;
    p.gameFlags[9] = 1;
    p.funds[2].accruedIncome = 1.5;
    p.roster[31].ints[PlayerChara::kWeaponSlot] = 4;
    p.spare.name[0] = u'x';
    p.ResetPlayer();
    EXPECT_EQ(p.keep12[0], 1);
    EXPECT_EQ(p.keep400[0], 2);
    EXPECT_EQ(p.keep4[3], 3);
    EXPECT_EQ(p.gameFlags[9], 0);
    EXPECT_EQ(p.funds[2].accruedIncome, 0.0);
    EXPECT_EQ(p.roster[31].weaponSlot(), -1);
    EXPECT_EQ(p.spare.name[0], 0);
    EXPECT_EQ(p.roster[0].ints[PlayerChara::kInt5196], 5);
}

// ---- Writing safely ----

TEST_F(SaveFileTest, AFailedWriteKeepsThePreviousFile) {
    files->player.counters[0] = 1;
    ASSERT_TRUE(files->SaveSlot(1));
    const std::string good = ReadFile("save/save1.dat");
    files->player.counters[0] = 2;

    // The temporary file cannot be made: no file handle is left to open it.
    {
        const int next = ::dup(0);
        ASSERT_GE(next, 0);
        ::close(next);
        rlimit oldFiles{};
        ::getrlimit(RLIMIT_NOFILE, &oldFiles);
        rlimit noMore = oldFiles;
        noMore.rlim_cur = static_cast<rlim_t>(next);
        ::setrlimit(RLIMIT_NOFILE, &noMore);
        const bool saved = files->SaveSlot(1);
        ::setrlimit(RLIMIT_NOFILE, &oldFiles);
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(ReadFile("save/save1.dat"), good);

    // The disk fills up in the middle of the block.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool written = files->SaveSlot(1);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadFile("save/save1.dat"), good);
    EXPECT_EQ(TempFilesOf("save", "save1.dat"), 0) << "no temporary file left behind";

    // A leftover from an interrupted write changes nothing.
    WriteFile("save/save1.dat.tmp", "half");
    auto back = std::make_unique<Player>();
    ASSERT_TRUE(back->LoadSlot(1));
    EXPECT_EQ(back->counters[0], 1);
    EXPECT_TRUE(files->SaveSlot(1));
    ASSERT_TRUE(back->LoadSlot(1));
    EXPECT_EQ(back->counters[0], 2);
}

TEST_F(SaveFileTest, NoFolderNoSave) {
    WriteFile("save", "a file where the folder should be");
    EXPECT_FALSE(files->SaveSlot(0));
    EXPECT_FALSE(files->SaveSystem());
    EXPECT_EQ(ReadFile("save"), "a file where the folder should be");
}

TEST_F(SaveFileTest, FolderFoundInAnyCase) {
    fs::create_directory("SAVE");
    ASSERT_TRUE(files->SaveSlot(2));
    EXPECT_TRUE(fs::exists("SAVE/save2.dat"));
    EXPECT_FALSE(fs::exists("save"));
    auto back = std::make_unique<Player>();
    EXPECT_TRUE(back->LoadSlot(2));
}

// ---- Autosave rotation ----

TEST_F(SaveFileTest, RotationShiftsTheHistoryAcrossGaps) {
    const int present[] = {15, 16, 18, 22, 28, 29};
    for (int n : present) WriteFile("save/save" + std::to_string(n) + ".dat", "m" + std::to_string(n));
    files->player.counters[0] = 77;
    EXPECT_TRUE(files->AutoSave());
    auto slot = [](int n) {
        const std::string p = "save/save" + std::to_string(n) + ".dat";
        return fs::exists(p) ? ReadFile(p) : std::string("-");
    };
    EXPECT_EQ(slot(16), "m15");
    EXPECT_EQ(slot(17), "m16");
    EXPECT_EQ(slot(18), "-");
    EXPECT_EQ(slot(19), "m18");
    EXPECT_EQ(slot(22), "-");
    EXPECT_EQ(slot(23), "m22");
    EXPECT_EQ(slot(28), "-");
    EXPECT_EQ(slot(29), "m28");
    EXPECT_EQ(slot(15), slot(0));
    EXPECT_EQ(slot(15).size(), 201634u);
    EXPECT_EQ(files->systemSave.savedOnce(), 1);
    auto sys = std::make_unique<ManagerFile>();
    ASSERT_TRUE(sys->LoadSystem());
    EXPECT_EQ(sys->systemSave.savedOnce(), 1);
}

TEST_F(SaveFileTest, TenAutosavesInARow) {
    for (int i = 0; i < 10; ++i) {
        files->player.counters[0] = i;
        ASSERT_TRUE(files->AutoSave());
    }
    auto p = std::make_unique<Player>();
    for (int k = 0; k < 10; ++k) {
        ASSERT_TRUE(p->LoadSlot(15 + k)) << k;
        EXPECT_EQ(p->counters[0], 9 - k);
    }
    EXPECT_FALSE(fs::exists("save/save25.dat"));
    EXPECT_EQ(ReadFile("save/save0.dat"), ReadFile("save/save15.dat"));
}

TEST_F(SaveFileTest, RotationStopsOnARealFailure) {
    WriteFile("save/save15.dat", "m15");
    WriteFile("save/save19.dat", "m19");
    fs::create_directories("save/save29.dat/blocker");   // cannot be deleted
    EXPECT_FALSE(files->AutoSave());
    EXPECT_EQ(ReadFile("save/save15.dat"), "m15") << "the history is not overwritten";
    EXPECT_EQ(ReadFile("save/save19.dat"), "m19");
    EXPECT_EQ(ReadFile("save/save0.dat").size(), 201634u) << "the latest save is still made";
}

TEST(PlayerCacheTail, ClearsThe200BytesAndTheByteAfterThem) {
    auto cache = std::make_unique<PlayerCache>();
    auto* raw = reinterpret_cast<unsigned char*>(cache.get());
    std::memset(raw, 0x5A, sizeof(PlayerCache));
    cache->ClearPlayerCacheTail();
    for (std::size_t at = 0; at < sizeof(PlayerCache); ++at) {
        const bool cleared = at >= 272004 && at <= 272204;
        ASSERT_EQ(raw[at], cleared ? 0 : 0x5A) << at;
    }
}

TEST(SaveCapacity, LogLinesCarryBothValues) {
    ::testing::internal::CaptureStderr();
    ManagerFile::LogSaveCapacity();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "容量チェック-ManagerFile \nPlayer\t201552\t201552\nPlayerCache\t272208\t272208\n");
}

}  // namespace
