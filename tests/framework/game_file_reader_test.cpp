// The kit's loaders reading the game's files through the file layer: a file
// far larger than its kind can use is refused before anything is allocated,
// with the loader's usual line, and the game goes on.
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/spine.h"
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

}  // namespace
