// The row type of every data table. Each row lists its columns once, in file
// order, in Columns(); the loader, the clearing and the tests all walk that
// one list. A column marked RunTime* is a handle or play state that the game
// fills while it runs: its file field is skipped and it starts at 0.
// CheckRow, where a row has one, fixes values used as ids, slots or divisors
// once at load (table_checks.cpp). Columns and the range helpers are forced
// inline into each table's line reader, so a line's field walk is one
// function with its cursor kept in registers.
#pragma once

#include <array>
#include <string>

#include "tables/table_base.h"

// Visits consecutive int columns into a[first..last].
template <class V, std::size_t N>
GALVORNE_FIELD_INLINE inline void IntRange(V& v, std::array<TableInt, N>& a, int first, int last) {
    // Visits a[first] through a[last] with both ends included, so IntRange(v, spare, 3, 13) makes
    // 11 calls. Slots below first are never visited and keep their initial value. The caller must
    // keep last below N, because operator[] does not check the index.
    for (int i = first; i <= last; ++i) v.Int(a[static_cast<std::size_t>(i)]);
}
// Flag form of the same inclusive walk. TalkRow uses it for flag[1] .. flag[6], so flag[0] is
// never read from a line and stays zero.
template <class V, std::size_t N>
GALVORNE_FIELD_INLINE inline void FlagRange(V& v, std::array<TableFlag, N>& a, int first, int last) {
    for (int i = first; i <= last; ++i) v.Flag(a[static_cast<std::size_t>(i)]);
}
// Text form of the walk. ImageStillDetailRow reads text[11] .. text[38] with it, which is 28
// columns; the array is sized 39 so that each index can equal its column number.
template <class V, std::size_t N>
GALVORNE_FIELD_INLINE inline void TextRange(V& v, std::array<std::u16string, N>& a, int first, int last) {
    for (int i = first; i <= last; ++i) v.Text(a[static_cast<std::size_t>(i)]);
}

// ---- Achievements ----

struct AchivementCgModeRow : TableRowHead {
    // The two flags take columns 1 and 2. The array has 14 slots so that spare[3] .. spare[13] can
    // use the same numbers as the columns they come from, which leaves spare[0] .. spare[2]
    // unread.
    TableFlag spare1 = 0, spare2 = 0;
    std::array<TableInt, 14> spare{};   // spare[3] .. spare[13]
    // Thirteen columns in all: two flags, then eleven ints through IntRange.
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2);
        IntRange(v, spare, 3, 13);
    }
};

// Five columns: two flags, then three ints. This row declares no CheckRow, so nothing here is
// adjusted after a line is read.
struct AchivementCgModeInfoRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0;
    TableInt spare3 = 0, spare4 = 0, spare5 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2);
        v.Int(spare3); v.Int(spare4); v.Int(spare5);
    }
};

// Ten int columns, then two text groups. The getters follow column order (GetName is the first
// group), not what the fund screens show.
struct AchivementFundRow : TableRowHead {
    TableInt itemKind1 = 0, itemKind2 = 0, itemKind3 = 0;
    TableInt unlockFlag = 0;
    TableInt materialKind1 = 0, materialKind2 = 0, materialKind3 = 0;
    TableInt spare8 = 0, spare9 = 0;
    TableInt incomeRate = 0;
    // The fund list shows the first as the fund's description and the second
    // as its name; the fund rules call them the other way round. Same columns.
    TextGroup name;
    TextGroup text2;
    // Each getter picks one text of its group by language and returns its own std::u16string by
    // value, so the caller gets a fresh string on each call.
    std::u16string GetName() const { return PickLanguageText(language, name); }
    std::u16string GetText2() const { return PickLanguageText(language, text2); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        // The three item kinds come before unlockFlag in the file, and the three material kinds
        // after it. Keep these visits in this order even if the fields above are regrouped.
        v.Int(itemKind1); v.Int(itemKind2); v.Int(itemKind3);
        v.Int(unlockFlag);
        v.Int(materialKind1); v.Int(materialKind2); v.Int(materialKind3);
        v.Int(spare8); v.Int(spare9);
        v.Int(incomeRate);
        v.Group(name);
        v.Group(text2);
    }
};

// Five int columns. fund, level and item are stored exactly as written in the line; any load-time
// check on them belongs to CheckRow, not to this walk.
struct AchivementFundGiftRow : TableRowHead {
    TableInt fund = 0, level = 0, item = 0, spare4 = 0, spare5 = 0;
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(fund); v.Int(level); v.Int(item); v.Int(spare4); v.Int(spare5);
    }
};

struct AchivementHistoryRow : TableRowHead {
    TableFlag spare1 = 0;
    TableInt skillPoints = 0;
    TableInt flagNumber = 0;   // kind 1: a per-game flag number; the progress rules test it as a seen event id
    // kind decides how flagNumber is read. The note above it covers kind 1 only.
    TableInt kind = 0, spare5 = 0, enemy = 0, spare7 = 0;
    TableInt target = 0;
    TextGroup name;
    TextGroup description;
    std::u16string GetName() const { return PickLanguageText(language, name); }
    // GetText2 returns the description group. There is no getter named for a description, so
    // callers must use this one.
    std::u16string GetText2() const { return PickLanguageText(language, description); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1);
        // Columns 2 to 8 are ints in the order skillPoints, flagNumber, kind, spare5, enemy,
        // spare7, target. This agrees with the spareN numbers, so the names can be checked against
        // the file.
        v.Int(skillPoints); v.Int(flagNumber); v.Int(kind); v.Int(spare5); v.Int(enemy);
        v.Int(spare7); v.Int(target);
        v.Group(name);
        v.Group(description);
    }
};

struct AchivementHistoryKbRow : TableRowHead {
    TableFlag hasProgress = 0;
    TextGroup progress;   // a format with one integer conversion
    std::array<std::u16string, 14> spareText;   // spareText[6] .. spareText[13]
    // Returns the progress format for the current language. Because it holds one integer
    // conversion, a caller formats it with exactly one integer argument.
    std::u16string GetName() const { return PickLanguageText(language, progress); }
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(hasProgress);
        v.Group(progress);
        // spareText[6] .. spareText[13] are columns 6 to 13. The progress group between
        // hasProgress (column 1) and them therefore spans columns 2 to 5, which shows that a
        // TextGroup takes four columns.
        TextRange(v, spareText, 6, 13);
    }
};

struct AchivementMemoRow : TableRowHead {
    // openAtStart is read as an ordinary flag, so each line sets its starting value.
    TableFlag openAtStart = 0, spare2 = 0;
    TextGroup body;
    TextGroup title;
    // GetName returns the body and GetText2 the title, matching the order of the two groups in the
    // line.
    std::u16string GetName() const { return PickLanguageText(language, body); }
    std::u16string GetText2() const { return PickLanguageText(language, title); }
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(openAtStart); v.Flag(spare2);
        v.Group(body);
        v.Group(title);
    }
};

struct AchivementMissionRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0, spare3 = 0;
    TableInt spare4 = 0, spare5 = 0, spare6 = 0, spare7 = 0;
    // spare7 is column 7 and spareText9 is column 9, so ThreeLines gets its content from column 8
    // alone.
    ThreeLines spareLines8;
    std::u16string spareText9, spareText10;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2); v.Flag(spare3);
        v.Int(spare4); v.Int(spare5); v.Int(spare6); v.Int(spare7);
        v.Lines(spareLines8);
        v.Text(spareText9); v.Text(spareText10);
    }
};

// ---- Screen layout and debug ----

struct DesignScreenRow : TableRowHead {
    TableFlag spare1 = 0;
    // pageStepX and pageStepY are columns 2 and 3. x and y come last, at columns 9 and 10, after
    // five spare ints.
    TableInt pageStepX = 0, pageStepY = 0;
    TableInt spare4 = 0, spare5 = 0, spare6 = 0, spare7 = 0, spare8 = 0;
    TableInt x = 0, y = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1);
        v.Int(pageStepX); v.Int(pageStepY);
        v.Int(spare4); v.Int(spare5); v.Int(spare6); v.Int(spare7); v.Int(spare8);
        v.Int(x); v.Int(y);
    }
};

// Nineteen columns: two flags, then seventeen ints. The colour channels are far apart in the file:
// blue is column 3, green column 7 and red column 16.
struct DesignScreenChildRow : TableRowHead {
    TableFlag spare1 = 0;
    TableFlag alignRight = 0;
    TableInt colourBlue = 0;
    TableInt font = 0;
    TableInt digits = 0;
    TableInt numberFont = 0;
    TableInt colourGreen = 0;
    TableInt extraHeight = 0;
    TableInt image = 0;
    TableInt spare10 = 0, spare11 = 0;
    TableInt stepX = 0;
    TableInt spare13 = 0;
    TableInt stepY = 0;
    TableInt screen = 0;
    TableInt colourRed = 0;
    TableInt extraWidth = 0;
    TableInt x = 0, y = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(alignRight);
        // The order of these visits, not the order of the declarations, decides which column fills
        // which field. Moving a call would shift every column after it, and a swap between two int
        // visits changes the values without any read error.
        v.Int(colourBlue); v.Int(font); v.Int(digits); v.Int(numberFont); v.Int(colourGreen);
        v.Int(extraHeight); v.Int(image); v.Int(spare10); v.Int(spare11); v.Int(stepX);
        v.Int(spare13); v.Int(stepY); v.Int(screen); v.Int(colourRed); v.Int(extraWidth);
        v.Int(x); v.Int(y);
    }
};

struct DevDebugRow : TableRowHead {
    TableFlag spare1 = 0;
    TableInt spare2 = 0;
    ThreeLines lines;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        // Three columns, with the lines value last in column 3.
        v.Flag(spare1); v.Int(spare2); v.Lines(lines);
    }
};

// ---- Staging and effects ----

struct DirectRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0;
    std::u16string spareText3;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        // Three columns: two flags, then one text.
        v.Flag(spare1); v.Flag(spare2); v.Text(spareText3);
    }
};

// Seven columns: the flag, five ints, then the kind text in column 7. kind is stored as written;
// nothing in this row turns it into a number.
struct DirectInfoRow : TableRowHead {
    TableFlag hold = 0;
    TableInt direct = 0, spare3 = 0, value = 0, effectLife = 0, delay = 0;
    std::u16string kind;   // "BGM", "SE", "ME" or "EFFECT"
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(hold);
        v.Int(direct); v.Int(spare3); v.Int(value); v.Int(effectLife); v.Int(delay);
        v.Text(kind);
    }
};

struct EffectRow : TableRowHead {
    TableFlag spare1 = 0, looping = 0, centred = 0, spare4 = 0, alphaCurve = 0;
    // The four doubles are columns 6 to 9, and the end alpha is read before the start alpha.
    double spare6 = 0.0, spare7 = 0.0, alphaEnd = 0.0, alphaStart = 0.0;
    // blend is column 10, then the channels in the order blue, green, red (columns 11 to 13), then
    // image and life.
    TableInt blend = 0, blue = 0, green = 0, red = 0, image = 0, life = 0;
    std::u16string spareText16;
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(looping); v.Flag(centred); v.Flag(spare4); v.Flag(alphaCurve);
        v.Double(spare6); v.Double(spare7); v.Double(alphaEnd); v.Double(alphaStart);
        v.Int(blend); v.Int(blue); v.Int(green); v.Int(red); v.Int(image); v.Int(life);
        v.Text(spareText16);
    }
};

// Sixty-two columns: nine flags, twenty-six doubles and twenty-seven ints, with no text. Counting
// them gives spare47 its number: 9 + 26 = 35 columns come before blend, so blend is column 36,
// image is column 46 and spare47 is column 47.
struct EffectParticleEmitterRow : TableRowHead {
    TableFlag spare1 = 0, enabled = 0, fullScreen = 0, keepParticles = 0, uniformScale = 0;
    TableFlag randomImage = 0, jitter = 0, alphaCurve = 0, fadeLastQuarter = 0;
    double accelX = 0.0, accelY = 0.0;
    double scaleXEnd = 0.0, scaleXStart = 0.0, scaleYEnd = 0.0, scaleYStart = 0.0;
    double speedFactor = 0.0, speedAdd = 0.0;
    double emitterSpeedFactor = 0.0, emitterSpeedAdd = 0.0;
    double emitterSpeedHigh = 0.0, emitterSpeedLow = 0.0;
    // Each range pair is declared, and read, with the high bound before the low one.
    double directionHigh = 0.0, directionLow = 0.0;
    double rotationHigh = 0.0, rotationLow = 0.0;
    double spinHigh = 0.0, spinLow = 0.0;
    double baseScaleXHigh = 0.0, baseScaleXLow = 0.0, baseScaleYHigh = 0.0, baseScaleYLow = 0.0;
    double speedHigh = 0.0, speedLow = 0.0;
    double alphaEnd = 0.0, alphaStart = 0.0;
    TableInt blend = 0, effect = 0, shape = 0, emitterLife = 0;
    TableInt emitterAngleHigh = 0, emitterAngleLow = 0;
    TableInt emitDelayHigh = 0, emitDelayLow = 0, startDelayHigh = 0, startDelayLow = 0;
    TableInt image = 0, spare47 = 0, interval = 0, life = 0, count = 0;
    TableInt blueHigh = 0, blueLow = 0, greenHigh = 0, greenLow = 0, redHigh = 0, redLow = 0;
    TableInt offsetXHigh = 0, offsetXLow = 0, offsetYHigh = 0, offsetYLow = 0;
    TableInt delayHigh = 0, delayLow = 0;
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(enabled); v.Flag(fullScreen); v.Flag(keepParticles);
        v.Flag(uniformScale); v.Flag(randomImage); v.Flag(jitter); v.Flag(alphaCurve);
        v.Flag(fadeLastQuarter);
        // The doubles start at column 10. Every High/Low and End/Start pair is read with the high
        // or end value first, so a line written low-first puts each value into its partner field.
        v.Double(accelX); v.Double(accelY);
        v.Double(scaleXEnd); v.Double(scaleXStart); v.Double(scaleYEnd); v.Double(scaleYStart);
        v.Double(speedFactor); v.Double(speedAdd);
        v.Double(emitterSpeedFactor); v.Double(emitterSpeedAdd);
        v.Double(emitterSpeedHigh); v.Double(emitterSpeedLow);
        v.Double(directionHigh); v.Double(directionLow);
        v.Double(rotationHigh); v.Double(rotationLow);
        v.Double(spinHigh); v.Double(spinLow);
        v.Double(baseScaleXHigh); v.Double(baseScaleXLow);
        v.Double(baseScaleYHigh); v.Double(baseScaleYLow);
        v.Double(speedHigh); v.Double(speedLow);
        v.Double(alphaEnd); v.Double(alphaStart);
        // The ints start at column 36 with blend. The colour bounds are read blue, green, red,
        // with the high value of each first.
        v.Int(blend); v.Int(effect); v.Int(shape); v.Int(emitterLife);
        v.Int(emitterAngleHigh); v.Int(emitterAngleLow);
        v.Int(emitDelayHigh); v.Int(emitDelayLow); v.Int(startDelayHigh); v.Int(startDelayLow);
        v.Int(image); v.Int(spare47); v.Int(interval); v.Int(life); v.Int(count);
        v.Int(blueHigh); v.Int(blueLow); v.Int(greenHigh); v.Int(greenLow);
        v.Int(redHigh); v.Int(redLow);
        v.Int(offsetXHigh); v.Int(offsetXLow); v.Int(offsetYHigh); v.Int(offsetYLow);
        v.Int(delayHigh); v.Int(delayLow);
    }
};

// ---- Events ----

struct EventRow : TableRowHead {
    TableFlag eraseCharasAfter = 0, spare2 = 0, plain = 0, spare4 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        // Four flag columns and nothing else.
        v.Flag(eraseCharasAfter); v.Flag(spare2); v.Flag(plain); v.Flag(spare4);
    }
};

struct EventActionRow : TableRowHead {
    TableInt funds = 0, spare2 = 0, spare3 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        // Three int columns, with funds first.
        v.Int(funds); v.Int(spare2); v.Int(spare3);
    }
};

// Flags 1 to 4 and ints 5 to 17 put spareText18 at column 18 and the name group at columns 19 to
// 22, which is why the last two texts are numbered 23 and 24.
struct EventCharaRow : TableRowHead {
    TableFlag useAltPicture = 0;
    TableFlag available = 0;   // rewritten by every roster refresh
    TableFlag spare3 = 0, spare4 = 0;
    TableInt spare5 = 0, spare6 = 0, spare7 = 0, spare8 = 0, spare9 = 0;
    TableInt altPicture = 0, picture = 0;
    TableInt spare12 = 0, spare13 = 0, spare14 = 0, spare15 = 0;
    TableInt overlayFrame = 0;   // counts up while the game runs
    TableInt overlayFrames = 0;
    std::u16string spareText18;   // read: one text for every language, the class dialog's guide name
    TextGroup name;
    std::u16string spareText23, spareText24;
    // Only the name group has a getter. spareText18 holds one text for every language, so callers
    // read the field directly.
    std::u16string GetName() const { return PickLanguageText(language, name); }
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        // available and useAltPicture are plain flags, so the file provides their starting values.
        // overlayFrame is likewise read from column 16 before it starts counting.
        v.Flag(useAltPicture); v.Flag(available); v.Flag(spare3); v.Flag(spare4);
        v.Int(spare5); v.Int(spare6); v.Int(spare7); v.Int(spare8); v.Int(spare9);
        v.Int(altPicture); v.Int(picture);
        v.Int(spare12); v.Int(spare13); v.Int(spare14); v.Int(spare15);
        v.Int(overlayFrame); v.Int(overlayFrames);
        v.Text(spareText18);
        v.Group(name);
        v.Text(spareText23); v.Text(spareText24);
    }
};

// Sixteen columns. choiceEvent1 .. choiceEvent4 are columns 4 to 7 and label1 .. label4 are
// columns 12 to 15; event and label go together by their digit.
struct EventSelecterRow : TableRowHead {
    TableFlag spare1 = 0, hasFollowUp = 0;
    TableInt followUpEvent = 0;
    TableInt choiceEvent1 = 0, choiceEvent2 = 0, choiceEvent3 = 0, choiceEvent4 = 0;
    std::u16string spareText8, spareText9, spareText10, spareText11;
    // One text each, shown as written in every language.
    std::u16string label1, label2, label3, label4;
    std::u16string prompt;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(hasFollowUp);
        // followUpEvent is column 3, right after hasFollowUp in column 2.
        v.Int(followUpEvent);
        v.Int(choiceEvent1); v.Int(choiceEvent2); v.Int(choiceEvent3); v.Int(choiceEvent4);
        v.Text(spareText8); v.Text(spareText9); v.Text(spareText10); v.Text(spareText11);
        v.Text(label1); v.Text(label2); v.Text(label3); v.Text(label4);
        // prompt is the last column (16) and, like the labels, is a single text with no language
        // pick.
        v.Text(prompt);
    }
};

// ---- Fonts ----

struct FontRow : TableRowHead {
    // Twenty columns. Column 3 and columns 9 to 12 are run-time. Their file fields are skipped,
    // but each still takes up a column, so charWidth stays at column 4 and spare13 at column 13.
    TableFlag spare1 = 0, spare2 = 0;
    TableFlag glyphsLoaded = 0;
    TableInt charWidth = 0, spare5 = 0, lineHeight = 0, size = 0, spare8 = 0;
    // Four per-language font handles, one per language the texts come in. They are filled while
    // the game runs and start at 0.
    TableInt fontEnglish = 0, fontJapanese = 0;
    TableInt fontSimplifiedChinese = 0, fontTraditionalChinese = 0;
    TableInt spare13 = 0, spare14 = 0, spare15 = 0, spare16 = 0, spare17 = 0;
    std::u16string spareText18;
    std::u16string faceEnglish, faceJapanese;
    std::array<TableInt, 3000> glyphs{};   // picture slots; nothing fills them
    // The walk ends at faceJapanese (column 20). glyphs is not visited, so no line ever writes it.
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2);
        v.RunTimeFlag(glyphsLoaded);
        v.Int(charWidth); v.Int(spare5); v.Int(lineHeight); v.Int(size); v.Int(spare8);
        v.RunTimeInt(fontEnglish); v.RunTimeInt(fontJapanese);
        v.RunTimeInt(fontSimplifiedChinese); v.RunTimeInt(fontTraditionalChinese);
        v.Int(spare13); v.Int(spare14); v.Int(spare15); v.Int(spare16); v.Int(spare17);
        v.Text(spareText18);
        v.Text(faceEnglish); v.Text(faceJapanese);
    }
};

struct FontCacheRow : TableRowHead {
    // codeHigh is column 1 and codeLow column 2.
    TableInt codeHigh = 0, codeLow = 0;
    // Codes index a 65,536-entry table: a byte outside 0..255 drops the line.
    bool CheckRow(const TableLineOrigin& origin) const;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(codeHigh); v.Int(codeLow);
    }
};

// Seven columns: the run-time flag, then six ints. advance is column 7.
struct FontNumberRow : TableRowHead {
    TableFlag loaded = 0;
    TableInt spare2 = 0, digitHeight = 0, spare4 = 0, spare5 = 0, digitWidth = 0, advance = 0;
    std::array<TableInt, 10> digits{};   // digit pictures, digit 0 first
    // digits is not visited here, so it is neither read from a line nor touched by anything that
    // walks Columns.
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.RunTimeFlag(loaded);
        v.Int(spare2); v.Int(digitHeight); v.Int(spare4); v.Int(spare5); v.Int(digitWidth);
        v.Int(advance);
    }
};

// ---- Pictures ----

struct ImageRow : TableRowHead {
    TableInt graph = 0;
    // height through sourceY are columns 2 to 8. name is column 9.
    TableInt height = 0, column3 = 0, frames = 0, sheet = 0, width = 0, sourceX = 0, sourceY = 0;
    std::u16string name;   // rows of one sheet sharing a name are alternatives
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        // Column 1 is run-time, so graph starts at 0 whatever the file holds there.
        v.RunTimeInt(graph);
        v.Int(height); v.Int(column3); v.Int(frames); v.Int(sheet); v.Int(width);
        v.Int(sourceX); v.Int(sourceY);
        v.Text(name);
    }
};

// Eight columns. graph and graphF are the run-time columns 5 and 6, so only the four flags,
// column7 and tone come from the file.
struct ImageBackgroundRow : TableRowHead {
    TableFlag flag1 = 0, flag2 = 0, flag3 = 0, flag4 = 0;
    TableInt graph = 0, graphF = 0;
    TableInt column7 = 0, tone = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1); v.Flag(flag2); v.Flag(flag3); v.Flag(flag4);
        v.RunTimeInt(graph); v.RunTimeInt(graphF);
        v.Int(column7); v.Int(tone);
    }
};

// Nine columns: one flag, then eight ints. The frame sizes are columns 3 and 5.
struct ImageCharaDotRow : TableRowHead {
    TableFlag flag1 = 0;
    TableInt column2 = 0, frameHeight = 0, column4 = 0, frameWidth = 0;
    TableInt column6 = 0, column7 = 0, column8 = 0, column9 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1);
        v.Int(column2); v.Int(frameHeight); v.Int(column4); v.Int(frameWidth);
        v.Int(column6); v.Int(column7); v.Int(column8); v.Int(column9);
    }
};

// Sixteen columns. customNumber is column 4, the part and face values are columns 9 to 12, and the
// offsets are columns 15 and 16.
struct ImageCharaTatieRow : TableRowHead {
    TableFlag custom = 0, flag2 = 0, flag3 = 0;
    TableInt customNumber = 0;
    TableInt column5 = 0, column6 = 0, column7 = 0, column8 = 0;
    TableInt partHeight = 0, partWidth = 0, faceX = 0, faceY = 0;
    TableInt column13 = 0, column14 = 0;
    TableInt offsetX = 0, offsetY = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(custom); v.Flag(flag2); v.Flag(flag3);
        v.Int(customNumber);
        v.Int(column5); v.Int(column6); v.Int(column7); v.Int(column8);
        v.Int(partHeight); v.Int(partWidth); v.Int(faceX); v.Int(faceY);
        v.Int(column13); v.Int(column14);
        v.Int(offsetX); v.Int(offsetY);
    }
};

// Eight columns. The six face parts are ints in columns 2 to 7, and the label text is column 8.
struct ImageCharaTatieFaceRow : TableRowHead {
    TableFlag flag1 = 0;
    TableInt restMouth = 0, column3 = 0, eyes = 0, base = 0, brows = 0, mouth = 0;
    std::u16string label;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1);
        v.Int(restMouth); v.Int(column3); v.Int(eyes); v.Int(base); v.Int(brows); v.Int(mouth);
        v.Text(label);
    }
};

// Fifteen columns: six pose flags, then nine ints. Library and battle positions are columns 10 to
// 13.
struct ImageEnemyRow : TableRowHead {
    TableFlag pose1 = 0, pose2 = 0, pose3 = 0, pose4 = 0, pose5 = 0, pose6 = 0;
    TableInt motion = 0, column8 = 0, scale = 0;
    TableInt libraryX = 0, libraryY = 0, battleX = 0, battleY = 0;
    TableInt column14 = 0, column15 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(pose1); v.Flag(pose2); v.Flag(pose3); v.Flag(pose4); v.Flag(pose5); v.Flag(pose6);
        v.Int(motion); v.Int(column8); v.Int(scale);
        v.Int(libraryX); v.Int(libraryY); v.Int(battleX); v.Int(battleY);
        v.Int(column14); v.Int(column15);
    }
};

// Two columns. Only flag1 is taken from the file; graph is run-time and starts at 0.
struct ImageGuideRow : TableRowHead {
    TableFlag flag1 = 0;
    TableInt graph = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1); v.RunTimeInt(graph);
    }
};

// Eleven columns. graph and graphM are the run-time columns 5 and 6; the source rectangle comes
// after them in columns 7 to 10.
struct ImageIconRow : TableRowHead {
    TableFlag flag1 = 0, flag2 = 0, flag3 = 0;
    TableInt sheet = 0;
    TableInt graph = 0, graphM = 0;
    TableInt height = 0, width = 0, sourceX = 0, sourceY = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1); v.Flag(flag2); v.Flag(flag3);
        v.Int(sheet);
        v.RunTimeInt(graph); v.RunTimeInt(graphM);
        v.Int(height); v.Int(width); v.Int(sourceX); v.Int(sourceY);
    }
};

// The work pictures and the work screens share one row layout and loader.
struct ImageMakeGraphRow : TableRowHead {
    // The only column is run-time, so a line sets nothing beyond the head. Because of the alias
    // below, any change to this row also changes the work-screen table.
    TableInt graph = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) { v.RunTimeInt(graph); }
};
using ImageMakeScreenRow = ImageMakeGraphRow;

// Eight columns. graph is the run-time column 3, between column2 and the size and source values.
struct ImageMapTipObjectRow : TableRowHead {
    TableInt design = 0, column2 = 0;
    TableInt graph = 0;
    TableInt height = 0, kind = 0, width = 0, sourceX = 0, sourceY = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(design); v.Int(column2);
        v.RunTimeInt(graph);
        v.Int(height); v.Int(kind); v.Int(width); v.Int(sourceX); v.Int(sourceY);
    }
};

// Sixteen columns. graph[2] .. graph[14] are columns 2 to 14, all run-time. graph[0] and graph[1]
// belong to no column.
struct ImageMapTipQuarterRow : TableRowHead {
    TableInt group = 0;
    std::array<TableInt, 15> graph{};   // graph[2] .. graph[14]
    TableInt column15 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(group);
        // This is a plain loop because the range helpers call Int, Flag or Text and have no
        // run-time form.
        for (int i = 2; i <= 14; ++i) v.RunTimeInt(graph[static_cast<std::size_t>(i)]);
        v.Int(column15);
    }
};

// Thirty-eight columns. graph is the run-time column 7, path is column 10, and text[11] ..
// text[38] fill the rest.
struct ImageStillDetailRow : TableRowHead {
    TableFlag flag1 = 0, flag2 = 0, flag3 = 0;
    TableInt value4 = 0, value5 = 0, value6 = 0;
    TableInt graph = 0;
    TableInt value8 = 0, value9 = 0;
    std::u16string path;   // handed to the picture loader as written
    std::array<std::u16string, 39> text;   // text[11] .. text[38], never shown
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1); v.Flag(flag2); v.Flag(flag3);
        v.Int(value4); v.Int(value5); v.Int(value6);
        v.RunTimeInt(graph);
        v.Int(value8); v.Int(value9);
        v.Text(path);
        TextRange(v, text, 11, 38);
    }
};

// Sixty-four columns: two flags, value[3] .. value[63] (61 ints), then one text at column 64.
struct ImageStillDetailEventRow : TableRowHead {
    TableFlag flag1 = 0, flag2 = 0;
    std::array<TableInt, 64> value{};   // value[3] .. value[63]
    std::u16string text;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1); v.Flag(flag2);
        IntRange(v, value, 3, 63);
        v.Text(text);
    }
};

// ---- Map, scenario and scenes ----

struct MapRow : TableRowHead {
    // Five int columns.
    TableInt spare1 = 0, spare2 = 0, spare3 = 0, spare4 = 0, spare5 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(spare1); v.Int(spare2); v.Int(spare3); v.Int(spare4); v.Int(spare5);
    }
};

// Twenty-four columns: five flags, then nineteen ints, with no text. event is column 10, next is
// column 15, and progressSlot and progressValue are columns 20 and 21.
struct ScenarioEpisodeInfoRow : TableRowHead {
    TableFlag presetScene = 0, battleEpisode = 0, eventInBattle = 0;
    // The columns named spare are read by the town's episode rules, as noted.
    TableFlag spare4 = 0;   // condition kind 5 also holds once the floor has been reached
    TableFlag spare5 = 0;
    TableInt spare6 = 0, spare7 = 0, spare8 = 0;   // seen events that withhold the episode
    TableInt spare9 = 0;
    TableInt event = 0;
    TableInt spare11 = 0;   // AchivementFund id, 0 none
    TableInt spare12 = 0;   // the lowest level of that fund
    // spare13, the condition kind: 2 only on the floor; 5 on it, or past it
    // with spare4; else past it.
    TableInt spare13 = 0;
    TableInt spare14 = 0;   // 1 only while game flag 132 is clear, 2 only while set
    TableInt next = 0;
    TableInt spare16 = 0, spare17 = 0, spare18 = 0;   // events that must have been seen
    TableInt spare19 = 0;   // the town place that offers the episode
    // Episode table: a story progress counter and the value it reaches.
    // Progress rules: the dungeon whose open floors rise, and to how many.
    TableInt progressSlot = 0;
    // Read right after progressSlot; the two belong together as a pair.
    TableInt progressValue = 0;
    TableInt spare22 = 0;
    TableInt spare23 = 0, spare24 = 0;   // the dungeon and floor the condition kind looks at
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        // Several fields named spare carry episode rules, as noted beside them, so their visits
        // must stay in place like any other column.
        v.Flag(presetScene); v.Flag(battleEpisode); v.Flag(eventInBattle);
        v.Flag(spare4); v.Flag(spare5);
        v.Int(spare6); v.Int(spare7); v.Int(spare8); v.Int(spare9);
        v.Int(event);
        v.Int(spare11); v.Int(spare12); v.Int(spare13); v.Int(spare14);
        v.Int(next);
        v.Int(spare16); v.Int(spare17); v.Int(spare18); v.Int(spare19);
        v.Int(progressSlot); v.Int(progressValue);
        v.Int(spare22); v.Int(spare23); v.Int(spare24);
    }
};

// Seven columns. The five ints run from bgm to enemy, and battleName is a single text in column 7.
struct ScenarioEpisodeInfoBattleRow : TableRowHead {
    TableFlag spare1 = 0;
    TableInt bgm = 0, afterVictoryEvent = 0, startEvent = 0, levelBonus = 0, enemy = 0;
    std::u16string battleName;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1);
        v.Int(bgm); v.Int(afterVictoryEvent); v.Int(startEvent); v.Int(levelBonus);
        v.Int(enemy);
        v.Text(battleName);
    }
};

// Nineteen columns. spare[4] .. spare[15] are columns 4 to 15, lines is column 16, and the three
// texts are columns 17 to 19.
struct ScenarioSceneRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0, spare3 = 0;
    std::array<TableInt, 16> spare{};   // spare[4] .. spare[15]
    ThreeLines lines;
    std::u16string spareText17, spareText18, spareText19;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2); v.Flag(spare3);
        IntRange(v, spare, 4, 15);
        v.Lines(lines);
        v.Text(spareText17); v.Text(spareText18); v.Text(spareText19);
    }
};

// Nine columns. closeFrames is read before openFrames, and cgSheet before both.
struct SceneRow : TableRowHead {
    TableFlag spare1 = 0, drawCaptureWhileClosing = 0, keepCgSheet = 0, spare4 = 0, spare5 = 0;
    TableInt spare6 = 0, cgSheet = 0, closeFrames = 0, openFrames = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(drawCaptureWhileClosing); v.Flag(keepCgSheet);
        v.Flag(spare4); v.Flag(spare5);
        v.Int(spare6); v.Int(cgSheet); v.Int(closeFrames); v.Int(openFrames);
    }
};

// ---- Sound and voice ----

struct SoundBgmRow : TableRowHead {
    TableFlag keepLoaded = 0;   // from the file, then set by the preloads
    TableFlag spare2 = 0, spare3 = 0, spare4 = 0;
    // Column 5 is run-time, so playing starts clear.
    TableFlag playing = 0;
    TableInt resumePosition = 0;   // from the file, then the stop position
    // fadeLevel and handle are the run-time columns 7 and 8.
    TableInt fadeLevel = 0, handle = 0;
    TableInt spare9 = 0;
    TableInt loopStart = 0, loopStartIsTime = 0, volume = 0;
    std::u16string spareText13;
    // Thirteen columns. keepLoaded and resumePosition are read from the file, while playing,
    // fadeLevel and handle are not; all five still take up their columns.
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(keepLoaded); v.Flag(spare2); v.Flag(spare3); v.Flag(spare4);
        v.RunTimeFlag(playing);
        v.Int(resumePosition);
        v.RunTimeInt(fadeLevel); v.RunTimeInt(handle);
        v.Int(spare9);
        v.Int(loopStart); v.Int(loopStartIsTime); v.Int(volume);
        v.Text(spareText13);
    }
};

// Eleven columns. Four of them are run-time: playing (3), level (4), handle (5) and framesLeft
// (7). volume is column 10.
struct SoundMeRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0;
    TableFlag playing = 0;
    TableInt level = 0, handle = 0;
    TableInt spare6 = 0;
    TableInt framesLeft = 0;
    TableInt spare8 = 0, spare9 = 0;
    TableInt volume = 0;
    std::u16string spareText11;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2);
        v.RunTimeFlag(playing);
        v.RunTimeInt(level); v.RunTimeInt(handle);
        v.Int(spare6);
        v.RunTimeInt(framesLeft);
        v.Int(spare8); v.Int(spare9);
        v.Int(volume);
        v.Text(spareText11);
    }
};

// Nine columns. handle is the run-time column 4, and volume is column 8.
struct SoundSeRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0, spare3 = 0;
    TableInt handle = 0;
    TableInt spare5 = 0, spare6 = 0, spare7 = 0;
    TableInt volume = 0;
    std::u16string spareText9;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2); v.Flag(spare3);
        v.RunTimeInt(handle);
        v.Int(spare5); v.Int(spare6); v.Int(spare7);
        v.Int(volume);
        v.Text(spareText9);
    }
};

// Six columns. heard is read with Flag, not RunTimeFlag, so the file gives its starting value.
struct VoiceCommonRow : TableRowHead {
    TableFlag heard = 0;   // set the first time the situation asks for a line
    TableFlag spare2 = 0, spare3 = 0;
    TableInt enemy = 0, spare5 = 0, spare6 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(heard); v.Flag(spare2); v.Flag(spare3);
        v.Int(enemy); v.Int(spare5); v.Int(spare6);
    }
};

// Eight columns. anyMembers and enabled are flags 2 and 4, read from the file; situation is column
// 8.
struct VoiceCommonGroupRow : TableRowHead {
    TableFlag spare1 = 0, anyMembers = 0, spare3 = 0, enabled = 0;
    TableInt spare5 = 0, spare6 = 0, spare7 = 0;
    TableInt situation = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(anyMembers); v.Flag(spare3); v.Flag(enabled);
        v.Int(spare5); v.Int(spare6); v.Int(spare7);
        v.Int(situation);
    }
};

// Twelve columns. The text group sits at columns 8 to 11, directly before spareText12, which is
// the same four-column span seen in other rows.
struct VoiceCommonGroupInfoRow : TableRowHead {
    TableFlag spare1 = 0;
    TableInt speaker = 0, face = 0, group = 0, lineNumber = 0, sound = 0, spare7 = 0;
    TextGroup text;
    std::u16string spareText12;
    // GetText picks the line's text in the current language. spareText12 has no getter.
    std::u16string GetText() const { return PickLanguageText(language, text); }
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1);
        v.Int(speaker); v.Int(face); v.Int(group); v.Int(lineNumber); v.Int(sound); v.Int(spare7);
        v.Group(text);
        v.Text(spareText12);
    }
};

// ---- Stages and dungeons ----

struct StageRow : TableRowHead {
    // Two columns: the event id, then a label that is a single text.
    TableInt event = 0;
    std::u16string label;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(event); v.Text(label);
    }
};

// Fifteen int columns, then the name group. columns and rows are the last two ints, 14 and 15.
struct StageDungeonRow : TableRowHead {
    TableInt bgm = 0, enemyCount = 0, area = 0, floors = 0, titleImage = 0;
    TableInt column6 = 0, column7 = 0, column8 = 0;
    TableInt mapDesign = 0, deepLevel = 0, entryLevel = 0, roomCount = 0, listTab = 0;
    TableInt columns = 0, rows = 0;   // floor width and height in cells
    TextGroup name;
    std::u16string GetName() const { return PickLanguageText(language, name); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(bgm); v.Int(enemyCount); v.Int(area); v.Int(floors); v.Int(titleImage);
        v.Int(column6); v.Int(column7); v.Int(column8);
        v.Int(mapDesign); v.Int(deepLevel); v.Int(entryLevel); v.Int(roomCount); v.Int(listTab);
        v.Int(columns); v.Int(rows);
        v.Group(name);
    }
};

// Six columns. lastTenth is read before firstTenth.
struct StageDungeonEnemySettingRow : TableRowHead {
    TableFlag disabled = 0;
    TableInt dungeon = 0, lastTenth = 0, firstTenth = 0, column5 = 0, enemy = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(disabled);
        v.Int(dungeon); v.Int(lastTenth); v.Int(firstTenth); v.Int(column5); v.Int(enemy);
    }
};

// Eight columns: four flags, then four ints.
struct StageDungeonMapDesignRow : TableRowHead {
    TableFlag keepPassages = 0, solidPassages = 0, overlay = 0, flag4 = 0;
    TableInt background = 0, sheet = 0, band = 0, wallStyle = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(keepPassages); v.Flag(solidPassages); v.Flag(overlay); v.Flag(flag4);
        v.Int(background); v.Int(sheet); v.Int(band); v.Int(wallStyle);
    }
};

// The row is only two text groups, with no flag or int columns. GetText1 returns the label and
// GetText2 the unit.
struct StageDungeonResultRow : TableRowHead {
    TextGroup label;
    TextGroup unit;
    std::u16string GetText1() const { return PickLanguageText(language, label); }
    std::u16string GetText2() const { return PickLanguageText(language, unit); }
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Group(label); v.Group(unit);
    }
};

// ---- System messages and talk ----

struct SystemMessageRow : TableRowHead {
    // Two columns in the file: a flag, then one text group.
    TableFlag flag1 = 0;
    TextGroup text;
    std::u16string GetText() const { return PickLanguageText(language, text); }
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1); v.Group(text);
    }
};

// Twenty-eight columns: flags 1 to 6, ints 7 to 27, and the text at 28. Index 0 of each array
// belongs to no column.
struct TalkRow : TableRowHead {
    std::array<TableFlag, 7> flag{};     // flag[1] .. flag[6]
    std::array<TableInt, 28> value{};    // value[7] .. value[27]
    std::u16string text;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        FlagRange(v, flag, 1, 6);
        IntRange(v, value, 7, 27);
        v.Text(text);
    }
};

// Fifteen columns: the flag, value[2] .. value[14], and the text at 15.
struct TalkInfoRow : TableRowHead {
    TableFlag flag1 = 0;
    std::array<TableInt, 15> value{};    // value[2] .. value[14]
    std::u16string text;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(flag1);
        IntRange(v, value, 2, 14);
        v.Text(text);
    }
};

// One int column.
struct TalkReadMemoryRow : TableRowHead {
    TableInt value1 = 0;
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) { v.Int(value1); }
};

// ---- Town ----

struct TownPlaceRow : TableRowHead {
    // Nine flags come first; singleUnit and anyTime are the last two (columns 8 and 9).
    TableFlag spare1 = 0, spare2 = 0, spare3 = 0, spare4 = 0, spare5 = 0, spare6 = 0, spare7 = 0;
    TableFlag singleUnit = 0, anyTime = 0;
    TableInt background = 0, spare11 = 0, spare12 = 0, music = 0, host = 0, spare15 = 0;
    TableInt parent = 0;
    TextGroup group1;   // not shown
    // The place name; column 24 sits between the Simplified and the
    // Traditional Chinese text and is not part of it.
    std::u16string nameEnglish, nameJapanese, nameSimplifiedChinese;
    std::u16string spareText24;
    std::u16string nameTraditionalChinese;
    // GetText2 passes the four single texts to the four-string form of PickLanguageText and leaves
    // out spareText24. The row has no GetName.
    std::u16string GetText2() const {
        return PickLanguageText(language, nameEnglish, nameJapanese, nameSimplifiedChinese,
                                nameTraditionalChinese);
    }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2); v.Flag(spare3); v.Flag(spare4); v.Flag(spare5);
        v.Flag(spare6); v.Flag(spare7);
        v.Flag(singleUnit); v.Flag(anyTime);
        v.Int(background); v.Int(spare11); v.Int(spare12); v.Int(music); v.Int(host);
        v.Int(spare15); v.Int(parent);
        // group1 spans columns 17 to 20, which puts nameEnglish at column 21 and the spare text at
        // column 24.
        v.Group(group1);
        v.Text(nameEnglish); v.Text(nameJapanese); v.Text(nameSimplifiedChinese);
        v.Text(spareText24);
        v.Text(nameTraditionalChinese);
    }
};

// Seven columns in the file. needEvent is read before place.
struct TownPlaceCommandRow : TableRowHead {
    TableFlag disabled = 0;
    TableInt needEvent = 0, place = 0;
    TextGroup help;
    TextGroup caption;
    // GetName returns the help text and GetText2 the caption, in column order.
    std::u16string GetName() const { return PickLanguageText(language, help); }
    std::u16string GetText2() const { return PickLanguageText(language, caption); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(disabled);
        v.Int(needEvent); v.Int(place);
        v.Group(help); v.Group(caption);
    }
};

// Twenty-three columns. timeTypes is columns 6 to 10 and places is columns 12 to 16.
struct TownUnitRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0, spare3 = 0, spare4 = 0;
    TableInt chara = 0;
    std::array<TableInt, 5> timeTypes{};
    TableInt spare11 = 0;
    std::array<TableInt, 5> places{};
    TableInt spare17 = 0, spare18 = 0, spare19 = 0, spare20 = 0, spare21 = 0;
    std::u16string spareText22, spareText23;
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2); v.Flag(spare3); v.Flag(spare4);
        v.Int(chara);
        // These ranges start at 0, so all five slots of each array come from the file.
        IntRange(v, timeTypes, 0, 4);
        v.Int(spare11);
        IntRange(v, places, 0, 4);
        v.Int(spare17); v.Int(spare18); v.Int(spare19); v.Int(spare20); v.Int(spare21);
        v.Text(spareText22); v.Text(spareText23);
    }
};

// Twenty-one columns. blockedBy is columns 5 to 7, event is column 9, requires_ is columns 11 to
// 13, and place is column 15. stageMax (18) is read before stageMin (19).
struct TownUnitEventRow : TableRowHead {
    TableFlag noPicture = 0, once = 0, spare3 = 0;
    TableInt timeType = 0;
    std::array<TableInt, 3> blockedBy{};
    TableInt spare8 = 0;
    TableInt event = 0;
    TableInt spare10 = 0;
    // The trailing underscore is needed because requires is a keyword in C++20.
    std::array<TableInt, 3> requires_{};   // events that must all have been seen
    TableInt spare14 = 0;
    TableInt place = 0;
    TableInt spare16 = 0, spare17 = 0;
    TableInt stageMax = 0, stageMin = 0;
    TableInt unit = 0;
    std::u16string spareText21;
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(noPicture); v.Flag(once); v.Flag(spare3);
        v.Int(timeType);
        IntRange(v, blockedBy, 0, 2);
        v.Int(spare8);
        v.Int(event);
        v.Int(spare10);
        IntRange(v, requires_, 0, 2);
        v.Int(spare14);
        v.Int(place);
        v.Int(spare16); v.Int(spare17);
        v.Int(stageMax); v.Int(stageMin);
        v.Int(unit);
        v.Text(spareText21);
    }
};

// Three columns. untilEvent is read before fromEvent.
struct TownUnitUnDispRow : TableRowHead {
    TableInt untilEvent = 0, fromEvent = 0, unit = 0;
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(untilEvent); v.Int(fromEvent); v.Int(unit);
    }
};

// ---- Characters and classes ----

struct UnitCharaRow : TableRowHead {
    // Five columns: two flags, then three event-related ints.
    TableFlag excluded = 0, unlocked = 0;
    TableInt eventChara = 0, joinEvent = 0, triggerEvent = 0;
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(excluded); v.Flag(unlocked);
        v.Int(eventChara); v.Int(joinEvent); v.Int(triggerEvent);
    }
};

// Twenty columns. The name is split around the explanation: English and Japanese are columns 5 and
// 6, the explanation group is 7 to 10, and the Chinese texts are 11 and 12. Two more groups follow
// at 13 to 16 and 17 to 20.
struct UnitCharaGinouRow : TableRowHead {
    TableFlag selectable = 0;
    TableInt spare2 = 0, baseClass = 0, icon = 0;
    // The family name: English and Japanese come before the explanation,
    // the two Chinese texts after it.
    std::u16string nameEnglish, nameJapanese;
    TextGroup explanation;
    std::u16string nameSimplifiedChinese, nameTraditionalChinese;
    TextGroup group3;   // not shown
    TextGroup choiceLabel;
    // GetName puts the two halves of the name back together through the four-string form of
    // PickLanguageText.
    std::u16string GetName() const {
        return PickLanguageText(language, nameEnglish, nameJapanese, nameSimplifiedChinese,
                                nameTraditionalChinese);
    }
    std::u16string GetText2() const { return PickLanguageText(language, explanation); }
    std::u16string GetText4() const { return PickLanguageText(language, choiceLabel); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(selectable);
        v.Int(spare2); v.Int(baseClass); v.Int(icon);
        v.Text(nameEnglish); v.Text(nameJapanese);
        v.Group(explanation);
        v.Text(nameSimplifiedChinese); v.Text(nameTraditionalChinese);
        v.Group(group3);
        v.Group(choiceLabel);
    }
};

struct UnitCharaStatusRow : TableRowHead {
    TableInt scale = 0;   // a divisor for stats 3 and 4
    TableInt spare2 = 0;
    TextGroup name;
    std::u16string shortLabel;   // one text for every language
    std::u16string GetName() const { return PickLanguageText(language, name); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(scale); v.Int(spare2);
        v.Group(name);
        v.Text(shortLabel);
    }
};

// Sixteen flag and int columns, then three text groups.
struct UnitClassRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0;
    // Starting items, worn when the class is taken as main class: the weapon
    // in the weapon slot; startEquip1 in the record's first slot (5,168,
    // ahead of the weapon's), which the rules call the second as they count
    // the weapon first; startEquip3 and startEquip4 in the third and fourth.
    TableInt startWeapon = 0, startEquip1 = 0, startEquip3 = 0, startEquip4 = 0;
    TableInt ginou = 0;
    // The growth fields come in the file order 13, 15, 11, 16, 12. The numbers in their names are
    // not column positions; those are 8 to 12.
    TableInt growth13 = 0, growth15 = 0, growth11 = 0, growth16 = 0, growth12 = 0;
    TableInt unlockKind = 0;
    TableInt weaponKind1 = 0, weaponKind2 = 0, weaponKind3 = 0;
    TextGroup description;
    TextGroup hoverLine;
    TextGroup name;
    // GetName returns the description and GetText3 the name, following the order of the three
    // groups.
    std::u16string GetName() const { return PickLanguageText(language, description); }
    std::u16string GetText2() const { return PickLanguageText(language, hoverLine); }
    std::u16string GetText3() const { return PickLanguageText(language, name); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2);
        v.Int(startWeapon); v.Int(startEquip1); v.Int(startEquip3); v.Int(startEquip4);
        v.Int(ginou);
        v.Int(growth13); v.Int(growth15); v.Int(growth11); v.Int(growth16); v.Int(growth12);
        v.Int(unlockKind);
        v.Int(weaponKind1); v.Int(weaponKind2); v.Int(weaponKind3);
        v.Group(description); v.Group(hoverLine); v.Group(name);
    }
};

// Columns visits nothing, so a line sets only the head. The visitor parameter is unnamed because
// no call uses it.
struct UnitPartyRow : TableRowHead {
    template <class V> GALVORNE_FIELD_INLINE void Columns(V&) {}
};

// ---- Enemies and traps ----

struct UnitEnemyRow : TableRowHead {
    // Four columns: one flag, then three ints.
    TableFlag spare1 = 0;
    TableInt placement = 0, dot = 0, kind = 0;
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1);
        v.Int(placement); v.Int(dot); v.Int(kind);
    }
};

// Thirty-two flag and int columns, then two groups. resist is columns 21 to 27 and skills is 28 to
// 32, so description spans 33 to 36 and name 37 to 40.
struct UnitEnemyIndividRow : TableRowHead {
    TableFlag spare1 = 0, spare2 = 0;
    TableInt rank = 0, spare4 = 0, objectKind = 0, libraryGroup = 0, pose = 0, image = 0;
    TableInt groupMax = 0, groupMin = 0, targetWeight = 0, attackRate = 0, evasion = 0;
    TableInt criticalRate = 0, agility = 0, defenceRate = 0, spare17 = 0, hpRate = 0;
    // For example, a value of 3 here gives a speed of (3 + 5) × 10 = 80, and 0 gives 50.
    TableInt spare19 = 0;   // read: the battle unit's speed is (value + 5) x 10
    TableInt spare20 = 0;
    std::array<TableInt, 7> resist{};
    std::array<TableInt, 5> skills{};
    TextGroup description;
    TextGroup name;   // "-" = no enemy
    // GetName returns the description and GetText2 the name, which holds "-" when there is no
    // enemy.
    std::u16string GetName() const { return PickLanguageText(language, description); }
    std::u16string GetText2() const { return PickLanguageText(language, name); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2);
        v.Int(rank); v.Int(spare4); v.Int(objectKind); v.Int(libraryGroup); v.Int(pose);
        v.Int(image); v.Int(groupMax); v.Int(groupMin); v.Int(targetWeight);
        v.Int(attackRate); v.Int(evasion); v.Int(criticalRate); v.Int(agility);
        v.Int(defenceRate); v.Int(spare17); v.Int(hpRate); v.Int(spare19); v.Int(spare20);
        IntRange(v, resist, 0, 6);
        IntRange(v, skills, 0, 4);
        v.Group(description); v.Group(name);
    }
};

struct UnitTrapRow : TableRowHead {
    TableFlag seen = 0, showNotice = 0, detectByPassive86 = 0;
    // Once it has gone off, the result screen ends on its first page, the
    // spoils untaken, and the party leaves the dungeon.
    TableFlag skipsSecondPage = 0;
    // Columns 5 to 10, read after the four flags.
    TableInt damage = 0, detectDifficulty = 0, disarmDifficulty = 0, sound = 0, status = 0;
    TableInt targets = 0;
    TextGroup name;          // the trap's description, despite the name: the list's line under its label
    TextGroup description;   // the result line once it has gone off; may format the loss
    TextGroup label;         // the trap's name, shown on its panel of the chest list
    // The getters follow column order, so the trap's name comes from GetText3.
    std::u16string GetName() const { return PickLanguageText(language, name); }
    std::u16string GetText2() const { return PickLanguageText(language, description); }
    std::u16string GetText3() const { return PickLanguageText(language, label); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(seen); v.Flag(showNotice); v.Flag(detectByPassive86); v.Flag(skipsSecondPage);
        v.Int(damage); v.Int(detectDifficulty); v.Int(disarmDifficulty); v.Int(sound);
        v.Int(status); v.Int(targets);
        v.Group(name); v.Group(description); v.Group(label);
    }
};

// ---- Items and materials ----

struct UnitItemRow : TableRowHead {
    // Thirty-nine columns. The statN numbers do not follow the file: it reads 1, 4, price, 5, 7,
    // 9, 2, 13, 6, 3, 8, and stat10 comes last at column 35.
    TableFlag spare1 = 0, spare2 = 0, spare3 = 0, spare4 = 0;
    TableInt stat1 = 0, stat4 = 0, price = 0, stat5 = 0, stat7 = 0, stat9 = 0, stat2 = 0;
    TableInt stat13 = 0, stat6 = 0, stat3 = 0, stat8 = 0;
    TableInt icon = 0, kind = 0;
    // materials is columns 18 to 25 and materialCounts is columns 26 to 33, so materials[i] and
    // materialCounts[i] are eight columns apart.
    std::array<TableInt, 8> materials{};
    std::array<TableInt, 8> materialCounts{};
    TableInt rank = 0, stat10 = 0;
    TextGroup name;
    std::u16string GetName() const { return PickLanguageText(language, name); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2); v.Flag(spare3); v.Flag(spare4);
        v.Int(stat1); v.Int(stat4); v.Int(price); v.Int(stat5); v.Int(stat7); v.Int(stat9);
        v.Int(stat2); v.Int(stat13); v.Int(stat6); v.Int(stat3); v.Int(stat8);
        v.Int(icon); v.Int(kind);
        IntRange(v, materials, 0, 7);
        IntRange(v, materialCounts, 0, 7);
        v.Int(rank); v.Int(stat10);
        v.Group(name);
    }
};

// Twenty-one int columns, then two groups. spare[10] .. spare[18] fill columns 10 to 18, and
// attackSound is column 19.
struct UnitItemKbRow : TableRowHead {
    TableInt attackType = 0, category = 0, spare3 = 0, fundValue = 0;
    TableInt spare5 = 0, spare6 = 0, spare7 = 0;
    TableInt weightClass = 0;
    TableInt rankOnSale = 0;   // from the file, then rewritten from the fund levels
    std::array<TableInt, 19> spare{};   // spare[10] .. spare[18]
    TableInt attackSound = 0, attackStat1 = 0, attackStat2 = 0;
    TextGroup group1;   // not shown
    TextGroup kindName;
    std::u16string GetText2() const { return PickLanguageText(language, kindName); }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(attackType); v.Int(category); v.Int(spare3); v.Int(fundValue);
        v.Int(spare5); v.Int(spare6); v.Int(spare7);
        v.Int(weightClass); v.Int(rankOnSale);
        IntRange(v, spare, 10, 18);
        v.Int(attackSound); v.Int(attackStat1); v.Int(attackStat2);
        v.Group(group1); v.Group(kindName);
    }
};

// Two fields: an int column, then one text group.
struct UnitItemRankRow : TableRowHead {
    TableInt spare1 = 0;
    TextGroup group1;   // not shown
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(spare1); v.Group(group1);
    }
};

struct UnitMaterialRow : TableRowHead {
    // A first find of this category is announced by its first-find line alone.
    static constexpr int kCategoryWithoutSecondLine = 19;
    TableFlag spare1 = 0, spare2 = 0, spare3 = 0, spare4 = 0;
    TableInt listValue = 0;   // the item lists copy it; the library draws it as an icon id
    TableInt category = 0, level = 0;
    TableInt spare8 = 0, spare9 = 0, spare10 = 0, spare11 = 0;
    // The description: English and Japanese come before the first-find line,
    // the two Chinese texts after it.
    std::u16string descriptionEnglish, descriptionJapanese;
    TextGroup firstFindLine;
    std::u16string descriptionSimplifiedChinese, descriptionTraditionalChinese;
    TextGroup name;   // empty = never gathered
    std::u16string spareText24;
    // GetName returns the description, rebuilt from its split columns (12, 13, 18 and 19) through
    // the four-string form of PickLanguageText.
    std::u16string GetName() const {
        return PickLanguageText(language, descriptionEnglish, descriptionJapanese,
                                descriptionSimplifiedChinese, descriptionTraditionalChinese);
    }
    std::u16string GetText2() const { return PickLanguageText(language, firstFindLine); }
    // GetText3 returns the name group, which is empty for materials that are never gathered.
    std::u16string GetText3() const { return PickLanguageText(language, name); }
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2); v.Flag(spare3); v.Flag(spare4);
        v.Int(listValue); v.Int(category); v.Int(level);
        v.Int(spare8); v.Int(spare9); v.Int(spare10); v.Int(spare11);
        v.Text(descriptionEnglish); v.Text(descriptionJapanese);
        v.Group(firstFindLine);
        v.Text(descriptionSimplifiedChinese); v.Text(descriptionTraditionalChinese);
        v.Group(name);
        v.Text(spareText24);
    }
};

// ---- Skills and statuses ----

struct UnitSkillRow : TableRowHead {
    // Fifty-three columns. The flags and ints run to column 36, the three groups fill 37 to 48,
    // the name texts are 49 to 51 and 53, and spareText52 sits between them.
    TableFlag spare1 = 0, spare2 = 0, statusOnSelf = 0;
    TableInt action = 0, kind = 0, power = 0, evasionBonus = 0, criticalRate = 0;
    TableInt coolDown = 0, defenceBonus = 0, attackClass = 0, family = 0, accuracyClass = 0;
    TableInt icon = 0;
    TableInt spare15 = 0;   // read: the skill screen's connector cells, Image id, -1 the layout's default
    TableInt category = 0;
    // For example, a file value of 0 or -3 is shown as a maximum level of 1.
    TableInt maxLevel = 0;   // the skill screen raises a value below 1 to 1
    TableInt prerequisite1 = 0, prerequisite2 = 0, prerequisite3 = 0;
    // prerequisiteN goes with prerequisiteLevelN by digit. The ids are columns 18 to 20 and the
    // levels 21 to 23.
    TableInt prerequisiteLevel1 = 0, prerequisiteLevel2 = 0, prerequisiteLevel3 = 0;
    // valueMax is read before valueMin.
    TableInt passive = 0, valueMax = 0, valueMin = 0, grade = 0, specialHitRate = 0;
    TableInt status = 0, statusChance = 0, scope = 0;
    TableInt spare32 = 0, spare33 = 0, spare34 = 0, spare35 = 0, spare36 = 0;
    TextGroup description;   // a format of one or two integers
    TextGroup explanation;
    TextGroup battleLine;
    // The name: column 52 sits between the Simplified and the Traditional
    // Chinese text and is not part of it.
    std::u16string nameEnglish, nameJapanese, nameSimplifiedChinese;
    std::u16string spareText52;
    std::u16string nameTraditionalChinese;
    // GetName returns the description format and GetText4 the name, so code wanting the skill's
    // name must call GetText4.
    std::u16string GetName() const { return PickLanguageText(language, description); }
    std::u16string GetText2() const { return PickLanguageText(language, explanation); }
    std::u16string GetText3() const { return PickLanguageText(language, battleLine); }
    std::u16string GetText4() const {
        return PickLanguageText(language, nameEnglish, nameJapanese, nameSimplifiedChinese,
                                nameTraditionalChinese);
    }
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(spare2); v.Flag(statusOnSelf);
        v.Int(action); v.Int(kind); v.Int(power); v.Int(evasionBonus); v.Int(criticalRate);
        v.Int(coolDown); v.Int(defenceBonus); v.Int(attackClass); v.Int(family);
        v.Int(accuracyClass); v.Int(icon); v.Int(spare15); v.Int(category); v.Int(maxLevel);
        v.Int(prerequisite1); v.Int(prerequisite2); v.Int(prerequisite3);
        v.Int(prerequisiteLevel1); v.Int(prerequisiteLevel2); v.Int(prerequisiteLevel3);
        v.Int(passive); v.Int(valueMax); v.Int(valueMin); v.Int(grade); v.Int(specialHitRate);
        v.Int(status); v.Int(statusChance); v.Int(scope);
        v.Int(spare32); v.Int(spare33); v.Int(spare34); v.Int(spare35); v.Int(spare36);
        v.Group(description); v.Group(explanation); v.Group(battleLine);
        v.Text(nameEnglish); v.Text(nameJapanese); v.Text(nameSimplifiedChinese);
        v.Text(spareText52);
        v.Text(nameTraditionalChinese);
    }
};

struct UnitSkillActionRow : TableRowHead {
    TableFlag used = 0;   // set the first time the battle applies the action
    TableFlag spare2 = 0, spare3 = 0;
    TableInt healAmount = 0;
    // Four columns. used is read from the file as its starting value.
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(used); v.Flag(spare2); v.Flag(spare3);
        v.Int(healAmount);
    }
};

struct UnitSkillPassiveRow : TableRowHead {
    TableFlag spare1 = 0;
    TableFlag seen = 0;   // set the first time a rule finds the effect held
    TableFlag spare3 = 0, spare4 = 0;
    // skillKind through spare8 are columns 5 to 8, and the spare texts take columns 9 to 17.
    TableInt skillKind = 0, itemKind = 0, statRecord = 0, spare8 = 0;
    std::array<std::u16string, 18> spareText;   // spareText[9] .. spareText[17]
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(spare1); v.Flag(seen); v.Flag(spare3); v.Flag(spare4);
        v.Int(skillKind); v.Int(itemKind); v.Int(statRecord); v.Int(spare8);
        TextRange(v, spareText, 9, 17);
    }
};

// Seventeen columns: family, gridLine, then fifteen slots.
struct UnitSkillTreeRow : TableRowHead {
    TableInt family = 0, gridLine = 0;
    std::array<TableInt, 15> slots{};   // in grid-column order
    bool CheckRow(const TableLineOrigin& origin);
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Int(family); v.Int(gridLine);
        // The file lists the grid columns as 0, 9..14, 1..8.
        v.Int(slots[0]);
        IntRange(v, slots, 9, 14);
        IntRange(v, slots, 1, 8);
    }
};

// Nine flag and int columns, then five groups spanning columns 10 to 29. group1 has no getter, so
// the getters start at GetText2.
struct UnitStatusChangeRow : TableRowHead {
    TableFlag seen = 0;   // set the first time a rule finds the status in effect
    TableFlag spare2 = 0, spare3 = 0;
    TableInt kind = 0, spare5 = 0, skipTurnChance = 0, recoveryChance = 0, sound = 0;
    TableInt duration = 0;
    TextGroup group1;   // not shown
    TextGroup actionLost;
    TextGroup lands;   // one %s, the unit's name
    TextGroup ends;    // one %s, the unit's name
    TextGroup label;
    std::u16string GetText2() const { return PickLanguageText(language, actionLost); }
    std::u16string GetText3() const { return PickLanguageText(language, lands); }
    std::u16string GetText4() const { return PickLanguageText(language, ends); }
    // GetText5 returns the label, the last group in the line.
    std::u16string GetText5() const { return PickLanguageText(language, label); }
    template <class V> GALVORNE_FIELD_INLINE void Columns(V& v) {
        v.Flag(seen); v.Flag(spare2); v.Flag(spare3);
        v.Int(kind); v.Int(spare5); v.Int(skipTurnChance); v.Int(recoveryChance); v.Int(sound);
        v.Int(duration);
        v.Group(group1); v.Group(actionLost); v.Group(lands); v.Group(ends); v.Group(label);
    }
};
