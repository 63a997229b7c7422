// The kit's loaders reading the game's files through the file layer: a file
// far larger than its kind can use is refused before anything is allocated,
// with the loader's usual line, and the game goes on.
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/manager_file.h"
#include "framework/sound_set.h"
#include "framework/spine.h"
#include "tests/common/no_free_handles.h"
#include "tests/framework/graphic_fixture.h"

namespace {

namespace fs = std::filesystem;

class GameFileReaderTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        KitSetFileReader(ReadGameFile);
    }
    void TearDown() override {
        KitSetFileReader(nullptr);
        GraphicTest::TearDown();
    }
    // A sparse file of 30 GB: nothing of it is on the disk.
    static void WriteHuge(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << "x";
        fs::resize_file(path, std::uintmax_t{30} << 30);
    }
};

TEST_F(GameFileReaderTest, HugePicturesSoundsAndFontsAreRefusedUnread) {
    // A file is named once a process: new names each time the test runs.
    static int run = 0;
    const std::string n = std::to_string(++run);
    const std::string picture = "resource/bg/huge" + n + ".png", sound = "bgm/huge" + n + ".ogg",
                      font = "font/huge" + n + ".otf";
    for (const std::string& path : {picture, sound, font}) WriteHuge(path);
    auto game = [](const std::string& path) {
        std::u16string out;
        for (char c : path) out.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
        return out;
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KitLoadImageFile(game(picture).c_str(), 0), -1);
    KitDecodeSoundFileAhead(game(sound).c_str());   // the title's music is read ahead so
    EXPECT_EQ(KitLoadSoundFile(game(sound).c_str()), -1);
    EXPECT_EQ(KitRegisterFontFile(game(font).c_str()), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kit: picture unreadable (damaged, too large or not PNG/JPEG): resource\\bg\\huge" + n +
                       ".png\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("kit: sound \"bgm\\huge" + n + ".ogg\" not loaded: file too large\n"), std::string::npos)
        << err;
    EXPECT_NE(err.find("kit: font file \"font\\huge" + n + ".otf\" is too large to be a font\n"), std::string::npos)
        << err;
}

// Within its kind's bound a file is read as before; past it by a byte, not.
TEST_F(GameFileReaderTest, TheBoundIsTheReadersLimitAndAMissingFileStaysMissing) {
    std::ofstream("small.bin", std::ios::binary) << "abcd";
    std::vector<std::uint8_t> bytes;
    EXPECT_EQ(ReadGameFile(u"small.bin", bytes, 4), 1);
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_EQ(ReadGameFile(u"small.bin", bytes, 3), KitFileTooLarge);
    EXPECT_EQ(ReadGameFile(u"none.bin", bytes, 4), 0);
    EXPECT_EQ(ReadGameFile(u"..\\..\\none.bin", bytes, 4), KitFileRefused);
}

// A short silent WAVE file: 16-bit mono at 22050 Hz.
void WriteSilentWav(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    constexpr std::uint32_t kFrames = 2205, kData = kFrames * 2;
    std::string b;
    const auto u32 = [&b](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    const auto u16 = [&b](std::uint32_t v) {
        for (int i = 0; i < 2; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    b += "RIFF";
    u32(36 + kData);
    b += "WAVEfmt ";
    u32(16);
    u16(1);   // PCM
    u16(1);
    u32(22050);
    u32(22050 * 2);
    u16(2);
    u16(16);
    b += "data";
    u32(kData);
    b.append(kData, '\0');
    std::ofstream(path, std::ios::binary) << b;
}

// With no file handle left, the files the kit asks for are there but cannot
// be opened: none is named missing. The want is named once for the kit and
// the tables alike, by the first file it stops; each file is named yet when
// it fails once handles are free.
TEST_F(GameFileReaderTest, FilesNotOpenedForWantOfHandlesAreNotNamedMissing) {
    if (!InstallFont()) GTEST_SKIP() << "no system font to play the game's";
    static int run = 0;
    const std::string n = std::to_string(++run);
    const std::u16string picture = u"resource\\bg\\there" + std::u16string(n.begin(), n.end()) + u".png";
    const std::u16string absent = u"resource\\bg\\absent" + std::u16string(n.begin(), n.end()) + u".png";
    const std::u16string sound = u"se\\there" + std::u16string(n.begin(), n.end()) + u".wav";
    const std::u16string font = u"font\\there" + std::u16string(n.begin(), n.end()) + u".ttf";
    const std::u16string tableFirst = u"Data\\gadget\\First" + std::u16string(n.begin(), n.end()) + u".txt";
    const std::u16string tableLater = u"Data\\gadget\\Later" + std::u16string(n.begin(), n.end()) + u".txt";
    WriteSolid("resource/bg/there" + n + ".png", 4, 4, Argb(10, 20, 30));
    WriteSilentWav("se/there" + n + ".wav");
    fs::create_directories("Data/gadget");
    fs::copy_file("font/SourceHanSans-Medium.otf", "font/there" + n + ".ttf");
    std::int32_t language = 1;
    const auto loadTable = [this, &language](const std::u16string& path) {
        ManagerGadgetData::LoadTownPlace(data_->TownPlace, path.c_str(), &language);
    };
    // Each kind loaded once with handles to spare: the sanitizer's first
    // check of a call's object type needs handles of its own.
    const KitImageHandle warm = KitLoadImageFile(picture.c_str(), 0);
    ASSERT_GE(warm, 0);
    KitReleaseHandle(warm, 0);
    const KitSoundHandle warmSound = KitLoadSoundFile(sound.c_str());
    ASSERT_GE(warmSound, 0);
    KitReleaseHandle(warmSound, 0);
    ASSERT_EQ(KitRegisterFontFile(u"font\\SourceHanSans-Medium.otf"), 0);
    std::ofstream("Data/gadget/TownPlace.txt", std::ios::binary) << "\r\n";
    loadTable(u"Data\\gadget\\TownPlace.txt");

    ::testing::internal::CaptureStderr();
    {
        NoFreeHandles none;
        KitDecodeSoundFileAhead(sound.c_str());   // left to its load, which names what fails
        EXPECT_EQ(KitLoadImageFile(picture.c_str(), 0), -1);
        loadTable(tableFirst);
        EXPECT_EQ(KitLoadSoundFile(sound.c_str()), -1);
        EXPECT_EQ(KitRegisterFontFile(font.c_str()), -1);
        EXPECT_EQ(KitLoadImageFile(absent.c_str(), 0), -1);
    }
    const std::string oneWant = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    const KitImageHandle loaded = KitLoadImageFile(picture.c_str(), 0);
    const KitSoundHandle played = KitLoadSoundFile(sound.c_str());
    const int registered = KitRegisterFontFile(font.c_str());
    EXPECT_EQ(KitLoadImageFile(absent.c_str(), 0), -1);
    const std::string after = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    {
        NoFreeHandles none;   // a want of its own, named by the table it stops first
        loadTable(tableLater);
        EXPECT_EQ(KitLoadImageFile(picture.c_str(), 0), -1);
    }
    const std::string tableFirstWant = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(oneWant, "not opened: resource\\bg\\there" + n +
                           ".png (out of file handles; the game goes on without it)\n");
    EXPECT_EQ(tableFirstWant, "not opened: Data\\gadget\\Later" + n +
                                  ".txt (out of file handles; its table stays empty)\n");
    EXPECT_GE(loaded, 0);
    EXPECT_GE(played, 0);
    EXPECT_EQ(registered, 0);
    EXPECT_EQ(after, "kit: picture not found: resource\\bg\\absent" + n + ".png\n");
    KitReleaseHandle(loaded, 0);
    KitReleaseHandle(played, 0);
}

// A picture, sound or font file not opened for want of file handles is no
// result: what keeps it is left as if it was never asked for, so the next
// draw or play loads it once the limit is raised. A file truly missing that
// was first asked for during the want is named then.
TEST_F(GameFileReaderTest, FilesNotOpenedForWantOfHandlesAreLoadedOnceHandlesAreFree) {
    if (!InstallFont()) GTEST_SKIP() << "no system font to play the game's";
    // A picture is named missing once a process: a face of its own each run.
    static int run = 0;
    const int chara = 100 + ++run % 300;
    char face[64], missingFace[64];
    std::snprintf(face, sizeof face, "resource/chara_f/i%03d_01.png", chara);
    std::snprintf(missingFace, sizeof missingFace, "resource\\chara_f\\i%03d_02.png", chara);
    WriteSolid(face, 4, 4, Argb(200, 10, 10));
    Image(1, 5, 0, 0, 4, 4);
    WriteSolid("resource/cg/imagearchive_05.png", 8, 8, Argb(10, 200, 10));
    NumberFont(1, 3, 5, 3);
    ImageIconRow& icon = *data_->ImageIcon.Edit(3);
    icon.valid = 1;
    icon.sheet = 1;
    icon.width = icon.height = 4;
    WriteSolid("resource/icon/iconlist_01.png", 8, 8, Argb(10, 10, 200));
    data_->SoundSe.Edit(1)->valid = 1;
    data_->SoundSe.Edit(1)->volume = 100;
    WriteSilentWav("resource/se/se001.ogg");
    WriteSilentWav("resource/se/warm.wav");
    // Each kind loaded once with handles to spare: the sanitizer's first
    // check of a call's object type needs handles of its own.
    const KitImageHandle warm = KitLoadImageFile(u"resource\\icon\\iconlist_01.png", 0);
    ASSERT_GT(warm, 0);
    KitReleaseHandle(warm, 0);
    const KitSoundHandle warmSound = KitLoadSoundFile(u"resource\\se\\warm.wav");
    ASSERT_GT(warmSound, 0);
    KitReleaseHandle(warmSound, 0);
    const auto file = std::make_unique<ManagerFile>();
    const auto sound = std::make_unique<SoundSet>();
    sound->Setup(file.get(), data_.get());
    sound->se.Play(0, 1.0);   // the effect player's first call, checked with handles to spare
    const auto textWidth = [this] { return graphic_->DrawString(0, u"Ab", false, false); };

    ::testing::internal::CaptureStderr();
    {
        NoFreeHandles none;
        SetupGraphic();   // the fonts first, then the start sheet's rows
        graphic_->LoadCgSheet(5);
        EXPECT_EQ(graphic_->GetCharaFace(chara, 1), 0);
        EXPECT_EQ(graphic_->GetCharaFace(chara, 2), 0);
        graphic_->LoadNumberFont(1);
        graphic_->LoadIcons();
        sound->se.Play(1, 1.0);
        graphic_->MakeAskedPictures();   // asked again, still short of handles
        EXPECT_EQ(textWidth(), 0);
        EXPECT_EQ(data_->Image[1].graph, 0);
        EXPECT_EQ(data_->FontNumber[1].loaded, 0);
        EXPECT_EQ(data_->ImageIcon[3].graph, 0);
        EXPECT_EQ(data_->SoundSe[1].handle, 0);
    }
    const std::string during = ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    graphic_->MakeAskedPictures();
    EXPECT_GT(textWidth(), 0);
    EXPECT_GT(data_->Image[1].graph, 0);
    EXPECT_GT(graphic_->GetCharaFace(chara, 1), 0);
    EXPECT_EQ(graphic_->GetCharaFace(chara, 2), -1);
    graphic_->LoadNumberFont(1);
    EXPECT_EQ(data_->FontNumber[1].loaded, 1);
    EXPECT_GT(data_->FontNumber[1].digits[7], 0);
    graphic_->LoadIcons();
    EXPECT_GT(data_->ImageIcon[3].graph, 0);
    sound->se.Play(1, 1.0);
    EXPECT_GT(data_->SoundSe[1].handle, 0);
    const std::string after = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(during, "not opened: font\\SourceHanSans-Medium.otf (out of file handles; the game goes on without it)\n");
    EXPECT_EQ(after, std::string("kit: picture not found: ") + missingFace + "\n");
}

}  // namespace
