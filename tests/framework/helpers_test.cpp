/*
 * Checks the text and number helpers against fixed inputs and their expected outputs: splitting on
 * a delimiter, splitting on <br> into a fixed array, line blocks, replacing a pattern, masking
 * names, a triangle wave, stepping a value toward a target, seeded random picks and UTF-8
 * conversion. The random test reseeds before each sequence, so its expected picks depend on the
 * seed and on the order of calls.
 */
#include <gtest/gtest.h>

#include <climits>

#include "framework/helpers.h"

namespace {

using Pieces = std::vector<std::u16string>;

struct SplitCase {
    std::u16string text, delimiter;
    Pieces expected;
};

TEST(SplitText, Cases) {
    // A trailing delimiter adds no empty last piece, but a leading or doubled one gives an empty
    // piece. Empty text gives one empty piece, unless the delimiter is empty too, which gives
    // none. A delimiter cut short at the end stays part of the text.
    const SplitCase cases[] = {
        {u"a\tb\t", u"\t", {u"a", u"b"}},
        {u"\ta", u"\t", {u"", u"a"}},
        {u"abc", u"\t", {u"abc"}},
        {u"", u"\t", {u""}},
        {u"", u"", {}},
        {u",a,,b,", u",", {u"", u"a", u"", u"b"}},
        {u"x<br", u"<br>", {u"x<br"}},
        {u"a<br>b<br>c", u"<br>", {u"a", u"b", u"c"}},
        {u"<br>", u"<br>", {u""}},
    };
    for (const SplitCase& c : cases) EXPECT_EQ(SplitText(c.text, c.delimiter), c.expected);
}

TEST(SplitText, LongTextKeepsEveryPiece) {
    // Longer than a 16-bit counter could walk.
    std::u16string text;
    for (int i = 0; i < 30000; ++i) text += u"ab\t";
    const Pieces pieces = SplitText(text, u"\t");
    // The trailing tab adds no empty piece, so the count is exactly the number of "ab" entries.
    ASSERT_EQ(pieces.size(), 30000u);
    EXPECT_EQ(pieces.back(), u"ab");
}

// SplitBr fills at most the three given lines, drops pieces past them ("d") and leaves "-" in
// lines it never reaches. Unlike SplitText, it keeps the empty piece after a trailing <br>.
TEST(SplitBr, Cases) {
    struct Case {
        std::u16string text;
        std::u16string a, b, c;
    } cases[] = {
        {u"a", u"a", u"-", u"-"},
        {u"a<br>b<br>c<br>d", u"a", u"b", u"c"},
        {u"", u"", u"-", u"-"},
        {u"a<br>", u"a", u"", u"-"},
        {u"-", u"-", u"-", u"-"},
    };
    for (const Case& c : cases) {
        std::u16string lines[3];
        SplitBr(c.text, lines, 3);
        EXPECT_EQ(lines[0], c.a);
        EXPECT_EQ(lines[1], c.b);
        EXPECT_EQ(lines[2], c.c);
    }
}

TEST(LineBlock, DropsEmptyAndDashLines) {
    LineBlock block;
    // Empty and "-" lines are dropped from lines, while source keeps the input whole.
    block.SplitLines(u"one<br><br>-<br>two");
    EXPECT_EQ(block.lines, (Pieces{u"one", u"two"}));
    EXPECT_EQ(block.changed, 1);
    EXPECT_EQ(block.source, u"one<br><br>-<br>two");
}

TEST(ReplaceAll, ReplacementHoldingThePatternIsNotReplacedAgain) {
    std::u16string text = u"<pl> and <pl>";
    // The search resumes after each inserted replacement, so the "<pl>" inside "A<pl>" is not
    // matched again.
    ReplaceAll(text, u"<pl>", u"A<pl>");
    EXPECT_EQ(text, u"A<pl> and A<pl>");
}

TEST(MaskName, Cases) {
    // A name gives one '?' per two units, and at least one: seven letters give 3. Empty and "-"
    // come back unchanged.
    EXPECT_EQ(MaskName(u""), u"");
    EXPECT_EQ(MaskName(u"-"), u"-");
    EXPECT_EQ(MaskName(u"a"), u"?");
    EXPECT_EQ(MaskName(u"ab"), u"?");
    EXPECT_EQ(MaskName(u"abcdefg"), u"???");
    // Far past the old fixed buffer.
    EXPECT_EQ(MaskName(std::u16string(5000, u'x')), std::u16string(2500, u'?'));
}

TEST(TriangleCurve, PulsesOverThePeriod) {
    // With a period of 120, the value rises linearly to 1 at half the period and falls back. A
    // time past the period drops below 0.
    EXPECT_DOUBLE_EQ(TriangleCurve(0, 120), 0.0);
    EXPECT_DOUBLE_EQ(TriangleCurve(30, 120), 0.5);
    EXPECT_DOUBLE_EQ(TriangleCurve(60, 120), 1.0);
    EXPECT_DOUBLE_EQ(TriangleCurve(90, 120), 0.5);
    EXPECT_DOUBLE_EQ(TriangleCurve(45.0, 120), 0.75);
    EXPECT_LT(TriangleCurve(130, 120), 0.0);
}

TEST(TriangleCurve, ShortPeriodsDoNotDivideByZero) {
    for (int period : {-5, 0, 1}) {
        EXPECT_EQ(TriangleCurve(3, period), 0.0);
        EXPECT_EQ(TriangleCurve(3.0, period), 0.0);
    }
}

TEST(Approach, IntReachesTargetExactly) {
    int v = 0;
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        // Upward from 0 to 10, the steps shrink 4, 3, 2, 1, so the value lands on the target
        // without overshooting.
        Approach(&v, 10, 3);
        seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 7, 9, 10}));
    v = 10;
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        Approach(&v, 0, 3);
        seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 2, 0}));
}

// Portrait offsets from a slot put the value and target at the int's ends.
TEST(Approach, IntEndsFarApartMoveWithoutOverflow) {
    // INT_MAX minus INT_MIN does not fit in an int, so these ends show the step is formed without
    // overflow.
    const struct {
        int from, target, after;
    } cases[] = {
        {INT_MIN, INT_MAX, -715827882},
        {INT_MAX, INT_MIN, 715827881},
        {INT_MAX, INT_MAX, INT_MAX},
        {INT_MIN + 1, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        int v = c.from;
        Approach(&v, c.target, 3.0);
        EXPECT_EQ(v, c.after) << c.from << " -> " << c.target;
    }
}

TEST(Approach, RealFormWithinOneUnit) {
    double above = 10.5;
    Approach(&above, 10.0, 0);
    EXPECT_DOUBLE_EQ(above, 10.5);  // down by one, then up by one
    // From below, the value ends above the target at 10.5, so the real form only comes within one
    // unit.
    double below = 9.5;
    Approach(&below, 10.0, 0);
    EXPECT_DOUBLE_EQ(below, 10.5);
}

TEST(PickRandom, SingleElementAndRemoval) {
    KitSeedRandom(5489);
    std::vector<int> one{42};
    EXPECT_EQ(PickRandomInt(one, false), 42);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(PickRandomInt(one, true), 42);
    EXPECT_TRUE(one.empty());

    // Seed 5489: KitRandom(3) draws 3, lowered to the last index; KitRandom(2) then draws 0.
    KitSeedRandom(5489);
    std::vector<int> list{10, 20, 30};
    EXPECT_EQ(PickRandomInt(list, true), 30);
    std::vector<std::u16string> texts{u"a", u"b", u"c"};
    EXPECT_EQ(PickRandomText(texts, false), u"a");
    EXPECT_EQ(texts.size(), 3u);
}

TEST(Utf8, RoundTripAndBadInput) {
    const std::u16string text = u"A\u00e9\u3042\U0001F600";
    // The emoji needs a surrogate pair, so the round trip covers four-byte sequences. A lone
    // surrogate and a cut lead byte both become U+FFFD.
    EXPECT_EQ(FromUtf8(ToUtf8(text)), text);
    EXPECT_EQ(ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(FromUtf8("\xC3"), u"\uFFFD");
}

}  // namespace
