// The name input: the kit's modal entry stops at seven units and never splits
// a surrogate pair, yes hands the name over, and a name copied into a
// member's field keeps at most fifteen units and its terminator.
#include <algorithm>
#include <string>

#include "menus/dialogs/scene_dialog_input_name.h"
#include "tests/menus/title_world.h"

namespace {

constexpr int kName = SceneId::InputName;

std::u16string Units(int n) {
    std::u16string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'a' + i % 26));
    return s;
}

const std::u16string kPair = u"\U0001F600";  // one character, two units

class NameInputTest : public TitleWorldTest {
protected:
    // Opens the dialog; its entry gets the typed text and Return, then the
    // question is answered yes. The name the caller reads.
    std::u16string TypeAndConfirm(const std::u16string& typed) {
        static std::u16string pending;
        static bool typedIn;
        pending = typed;
        typedIn = false;
        // The entry runs its own frames: the text and Return come with its first one.
        KitSetPresentHook([](int) {
            if (typedIn) return;
            typedIn = true;
            KitInjectText(pending);
            KitInjectKey(KitKey::Return, true);
            KitInjectKey(KitKey::Return, false);
        });
        SceneDialogInputName::EntryText(w->scenes.param) = u"unchanged";
        SceneDialogInputName::EntryLimit(w->scenes.param) = 16;
        Rec(kName).openRequest = 1;
        Frame();  // opened: the entry of the last name is forgotten
        for (int i = 0; i < 40 && !w->scenes.dialogInputName.entered; ++i) Frame();
        KitSetPresentHook(nullptr);
        EXPECT_EQ(w->scenes.dialogInputName.entered, 1);
        AnswerYes();
        Frames(20);
        EXPECT_EQ(Rec(kName).isOpen, 0);
        return SceneDialogInputName::EntryText(w->scenes.param);
    }
};

TEST_F(NameInputTest, TheEntryStopsAtSevenUnitsWithoutSplittingAPair) {
    const struct {
        std::u16string typed;
        std::u16string name;
    } cases[] = {
        {u"", u""},  // an empty entry is asked about, and yes stores it
        {Units(7), Units(7)},
        {Units(15), Units(7)},
        {Units(16), Units(7)},
        {Units(40), Units(7)},
        {Units(5) + kPair, Units(5) + kPair},  // exactly seven units
        {Units(6) + kPair, Units(6)},          // the pair does not fit whole
    };
    for (const auto& c : cases) {
        const std::u16string name = TypeAndConfirm(c.typed);
        EXPECT_EQ(name, c.name) << c.typed.size() << " units typed";
        EXPECT_LE(name.size(), static_cast<std::size_t>(SceneDialogInputName::kEntryMaxChars));
    }
}

// After "No" the entry runs again, empty, but only once the question has
// faded out: the entry freezes the picture, and the question would stay
// drawn over the band while the player types.
TEST_F(NameInputTest, AfterNoTheEntryWaitsForTheQuestionToGo) {
    // The question fades out over eight frames, drawn from its capture.
    SceneRow* fade = w->data.Scene.Edit(SceneId::MenuChoice);
    fade->valid = 1;
    fade->drawCaptureWhileClosing = 1;
    fade->openFrames = 8;
    fade->closeFrames = 8;
    int entries = 0;
    int entryFrame = -1;
    bool questionShown = false;
    std::u16string startText;
    // The entry's own frames are the only ones that present here; all of one
    // entry's come within one frame of the game.
    KitSetPresentHook([&](int) {
        if (w->graphic.animationCounter == entryFrame) return;
        entryFrame = w->graphic.animationCounter;
        ++entries;
        questionShown = questionShown || Rec(SceneId::MenuChoice).isVisible;
        startText = w->scenes.dialogInputName.TypedName();
        KitInjectText(entries == 1 ? u"Ann" : u"Bea");
        KitInjectKey(KitKey::Return, true);
        KitInjectKey(KitKey::Return, false);
    });
    SceneDialogInputName::EntryLimit(w->scenes.param) = 16;
    Rec(kName).openRequest = 1;
    for (int i = 0; i < 40 && !w->scenes.dialogInputName.entered; ++i) Frame();
    ASSERT_EQ(entries, 1);
    Frames(20);
    ASSERT_EQ(Rec(SceneId::MenuChoice).isOpen, 1);
    Tap(KitKey::Return);   // the question's text
    Tap(KitKey::Down);     // "No"
    KitInjectKey(KitKey::Return, true);
    Frame();
    KitInjectKey(KitKey::Return, false);
    for (int i = 0; i < 40 && entries < 2; ++i) Frame();
    ASSERT_EQ(entries, 2) << "the entry did not run again";
    EXPECT_FALSE(questionShown) << "the entry started under the question";
    EXPECT_TRUE(startText.empty());
    EXPECT_EQ(w->scenes.dialogInputName.TypedName(), u"Bea");
}

TEST(NameField, ACopiedNameKeepsFifteenUnitsAndItsTerminator) {
    const struct {
        std::u16string name;
        std::size_t kept;
    } cases[] = {
        {u"", 0},
        {Units(7), 7},
        {Units(15), 15},
        {Units(16), 15},
        {Units(40), 15},
        {Units(13) + kPair, 15},  // the pair ends at the fifteenth unit
        {Units(14) + kPair, 14},  // it would be cut in two: left out whole
    };
    for (const auto& c : cases) {
        char16_t field[SceneDialogInputName::kNameFieldUnits];
        std::fill(std::begin(field), std::end(field), u'#');
        SceneDialogInputName::CopyName(field, c.name);
        EXPECT_EQ(std::u16string(field), c.name.substr(0, c.kept)) << c.name.size() << " units";
        EXPECT_TRUE(std::all_of(field + c.kept, std::end(field), [](char16_t u) { return u == 0; }))
            << "terminated and the rest cleared, " << c.name.size() << " units";
    }
}

}  // namespace
