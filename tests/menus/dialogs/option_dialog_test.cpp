// The options dialog: slider values from the mouse, the language cycle and
// its names, the defaults (applied at once, fast mode kept), and the voice
// sample that is stopped before it plays again and when the dialog closes.
#include <cstdint>
#include <vector>

#include "menus/dialogs/scene_dialog_option.h"
#include "tests/menus/title_world.h"

namespace {

constexpr int kOption = SceneId::Option;
constexpr int kFastDungeon = 14;  // SystemSave 55,898

// A short silent WAV for every voice file asked for.
std::vector<std::uint8_t> SilentWav() {
    std::vector<std::uint8_t> w;
    auto put = [&w](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const std::uint32_t samples = 2205, dataBytes = samples * 2;
    for (char c : {'R', 'I', 'F', 'F'}) w.push_back(static_cast<std::uint8_t>(c));
    // The RIFF size counts everything after this field: the 36 header bytes still to come plus the
    // data, 4446 in all.
    put(36 + dataBytes, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) w.push_back(static_cast<std::uint8_t>(c));
    // The fmt chunk: size 16, format 1 for PCM, 1 channel, 22050 Hz, a byte rate of 22050 × 2 =
    // 44100, a block align of 2 and 16 bits per sample.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(44100, 4);
    put(2, 2);
    put(16, 2);
    for (char c : {'d', 'a', 't', 'a'}) w.push_back(static_cast<std::uint8_t>(c));
    put(dataBytes, 4);
    w.resize(w.size() + dataBytes, 0);
    return w;
}

class OptionDialogTest : public TitleWorldTest {
protected:
    SceneDialogOption& Dialog() { return w->scenes.dialogOption; }
    SystemSave& System() { return w->file.systemSave; }
};

// The track runs from 380 to 1033. Up to 386 reads 0 and 387 reads 1, so 707 lands on 50, and
// every x beyond either end is clamped.
TEST(OptionSlider, TheMouseMapsTheTrackOntoZeroToHundred) {
    // A button from 330 to 1083: the track's 653 px start 50 px inside it.
    const struct {
        int mouseX, value;
    } cases[] = {{330, 0}, {379, 0}, {380, 0}, {386, 0}, {387, 1}, {706, 49}, {707, 50}, {1032, 99},
                 {1033, 100}, {1083, 100}, {5000, 100}, {-5000, 0}};
    for (const auto& c : cases) EXPECT_EQ(SceneDialogOption::SliderValue(c.mouseX, 330, 1083), c.value) << c.mouseX;
    // A 70 px button cannot hold both 50 px margins, so it has no track and reads 0.
    EXPECT_EQ(SceneDialogOption::SliderValue(500, 330, 400), 0) << "a track without length";
}

// Starting from 0, four clicks give four different names and end back at 0.
TEST(OptionLanguage, FourClicksGoRoundThroughEveryName) {
    int language = 0;
    std::vector<std::u16string> names;
    for (int i = 0; i < 4; ++i) {
        language = SceneDialogOption::NextLanguage(language);
        names.push_back(SceneDialogOption::LanguageName(language));
    }
    EXPECT_EQ(language, 0);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"English", u"簡化字", u"繁體中文", u"日本語"}));
    // A stored language outside 0..3 reads as English for the label and the cycle.
    for (int stored : {-1, 4, 1000}) {
        EXPECT_EQ(SceneDialogOption::LanguageName(stored), u"English") << stored;
        EXPECT_EQ(SceneDialogOption::NextLanguage(stored), 3) << stored;
    }
}

TEST_F(OptionDialogTest, RowsChangeTheSystemSaveAndTheDefaultsApplyAtOnce) {
    OpenScene(kOption);
    // These edges are the same as in the slider test, so mouse x 707 sets 50.
    Dialog().rows[SceneDialogOption::kRowBgm].x1 = 330;
    Dialog().rows[SceneDialogOption::kRowBgm].x2 = 1083;
    Dialog().DecideRow(SceneDialogOption::kRowBgm, 707);
    EXPECT_EQ(System().bgmVolume(), 50);
    Dialog().DecideRow(SceneDialogOption::kRowFastDungeon, 0);
    Dialog().DecideRow(SceneDialogOption::kRowSkipUnread, 0);
    EXPECT_EQ(System().switches[kFastDungeon], 1);
    EXPECT_EQ(System().switches[SystemSave::kSwitchSkipUnread], 1);
    Dialog().DecideRow(SceneDialogOption::kRowLanguage, 0);
    EXPECT_EQ(System().language(), 3);
    EXPECT_EQ(w->graphic.language, 3) << "the fonts follow at once";

    // The defaults set BGM to 60, language to 1 and skip-unread off, and leave the fast dungeon
    // switch as the player set it.
    Dialog().DecideRow(SceneDialogOption::kRowDefaults, 0);
    EXPECT_EQ(System().bgmVolume(), 60);
    EXPECT_EQ(System().language(), 1);
    EXPECT_EQ(System().switches[SystemSave::kSwitchSkipUnread], 0);
    EXPECT_EQ(System().switches[kFastDungeon], 1) << "fast mode is not one of the defaults";
    EXPECT_EQ(w->graphic.language, 1) << "restoring the defaults shows the language at once";

    // Cancel writes the system file and closes.
    Tap(KitKey::X);
    Frames(20);
    EXPECT_EQ(Rec(kOption).isVisible, 0);
    // The file is reloaded from disk, so these checks see what Cancel wrote, not the live copy.
    auto back = std::make_unique<SystemSave>();
    ASSERT_TRUE(back->LoadSystem());
    EXPECT_EQ(back->language(), 1);
    EXPECT_EQ(back->switches[kFastDungeon], 1);
}

TEST_F(OptionDialogTest, TheVoiceSampleIsStoppedBeforeEachPlayAndAtClosing) {
    // Every voice file that is asked for reads as the silent WAV, so each play loads a real
    // sample.
    KitSetFileReader([](const char16_t*, std::vector<std::uint8_t>& out, std::uint64_t) {
        out = SilentWav();
        return true;
    });
    OpenScene(kOption);
    // Each pass focuses only the voice row and moves frames600 by 100, so every Draw starts a new
    // sample. A single handle afterwards shows the last one was stopped first.
    for (int k = 0; k < 5; ++k) {
        for (UIButton& b : Dialog().rows) b.focused = 0;
        Dialog().rows[SceneDialogOption::kRowVoice].focused = 1;
        Rec(kOption).frames600 = 100 * k;
        Dialog().Draw();
        EXPECT_EQ(w->sound.voice.handles.size(), 1u) << "sample " << k;
        EXPECT_GT(w->sound.voice.current, 0) << "sample " << k;
    }
    Tap(KitKey::X);
    Frames(20);
    EXPECT_TRUE(w->sound.voice.handles.empty());
    // The reader hook is removed so later tests read real files.
    KitSetFileReader(nullptr);
}

}  // namespace
