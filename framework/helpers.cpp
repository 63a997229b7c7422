/*
 * Standalone text, animation, kit and random helpers. SplitText is the base that SplitBr and
 * LineBlock::SplitLines build on to turn "<br>"-separated cells into lines, with "-" as the filler
 * for absent lines. The curve and Approach helpers compute per-frame values, the Apply and Release
 * functions narrow values for kit calls, and ToUtf8 and FromUtf8 pass through GamePath.
 */
#include "framework/helpers.h"

#include <cmath>
#include <cstdlib>

#include "files/game_path.h"

std::vector<std::u16string> SplitText(std::u16string text, std::u16string delimiter) {
    std::vector<std::u16string> pieces;
    // Text shorter than a non-empty delimiter, the empty string included, comes back as one piece.
    if (text.size() < delimiter.size()) {
        pieces.push_back(text);
        return pieces;
    }
    if (text.empty()) return pieces;  // both empty
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = text.find(delimiter, start);
        if (p == std::u16string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, p - start));
        start = p + delimiter.size();
        // Stopping here drops the empty piece after a trailing delimiter, so "a<br>b<br>" gives
        // "a","b", while "a<br><br>b" still gives "a","","b".
        if (start >= text.size()) break;
    }
    return pieces;
}

void SplitBr(std::u16string text, std::u16string* lines, int count) {
    if (count <= 0) return;
    // The suffix ensures at least two extra pieces: "x" gives "x","-","-", and any later index
    // past the pieces also reads "-".
    const std::vector<std::u16string> pieces = SplitText(text + u"<br>-<br>-", u"<br>");
    lines[0] = pieces.empty() ? std::u16string() : pieces[0];
    for (int i = 1; i < count; ++i)
        lines[i] = static_cast<std::size_t>(i) < pieces.size() ? pieces[static_cast<std::size_t>(i)] : u"-";
}

void ReplaceAll(std::u16string& text, const std::u16string& pattern, const char16_t* replacement) {
    if (pattern.empty()) return;
    const std::u16string with = replacement ? replacement : u"";
    std::size_t pos = 0;
    for (;;) {
        const std::size_t found = text.find(pattern, pos);
        if (found == std::u16string::npos) return;
        text.replace(found, pattern.size(), with);
        // Searching resumes after the inserted text, so a replacement that contains the pattern is
        // not matched again.
        pos = found + with.size();
    }
}

std::u16string MaskName(std::u16string name) {
    if (name.empty()) return {};
    if (name == u"-") return u"-";
    // Five characters give two "?", and one character still gives one.
    const std::size_t n = name.size() / 2;
    return std::u16string(n < 1 ? 1 : n, u'?');
}

double TriangleCurve(int a, int period) {
    const int h = period / 2;
    if (h <= 0) return 0.0;  // a period below 2 has no pulse
    // With period 10, h is 5: a of 0 or 10 gives 0, and a of 5 gives 1. An a outside 0..period
    // goes negative.
    return static_cast<double>(h - std::abs(h - a)) / h;
}

double TriangleCurve(double a, int period) {
    const int h = period / 2;
    if (h <= 0) return 0.0;
    return (h - std::fabs(h - a)) / h;
}

void Approach(int* value, int target, double divisor) {
    // The gap in double: a value and target far apart overflow an int.
    if (divisor > 0) *value = static_cast<int>(*value - (static_cast<double>(*value) - target) / divisor);
    // The unit step ensures a small gap still closes. With value 0, target 10 and divisor 4, the
    // fraction step gives 2, and this step gives 3. A divisor of 0 or less leaves only the unit
    // step.
    if (*value > target)
        *value -= 1;
    else if (*value < target)
        *value += 1;
}

void Approach(double* value, double target, double divisor) {
    if (divisor > 0) *value = *value - (*value - target) / divisor;
    if (*value > target) *value -= 1;
    if (*value < target) *value += 1;
}

void ApplyBlendMode(int mode, double parameter) {
    // Out-of-range values are the kit's to clamp; keep the cast defined.
    if (parameter > 1e6) parameter = 1e6;
    if (parameter < -1e6) parameter = -1e6;
    KitSetBlendMode(mode, static_cast<int>(parameter));
}

void ApplyBrightness(double r, double g, double b) {
    KitSetBrightness(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
}

void ReleaseImageHandle(KitImageHandle* handle) {
    // A handle of 0 holds nothing; zeroing it afterwards makes a second release do nothing.
    if (*handle == 0) return;
    KitReleaseHandle(*handle, 0);
    *handle = 0;
}

int KeptLoad(int handle) { return handle == -1 && KitLoadWantedHandles() ? 0 : handle; }

int PickRandomInt(std::vector<int>& list, bool remove) {
    if (list.empty()) return 0;
    const int n = static_cast<int>(list.size());
    int index = KitRandom(n);
    // The index is capped at the last element, whatever KitRandom returns.
    if (index > n - 1) index = n - 1;
    const int picked = list[static_cast<std::size_t>(index)];
    if (remove) list.erase(list.begin() + index);
    return picked;
}

std::u16string PickRandomText(std::vector<std::u16string>& list, bool remove) {
    if (list.empty()) return {};
    const int n = static_cast<int>(list.size());
    int index = KitRandom(n - 1);
    if (index > n - 1) index = n - 1;
    std::u16string picked = list[static_cast<std::size_t>(index)];
    if (remove) list.erase(list.begin() + index);
    return picked;
}

void LineBlock::SplitLines(const std::u16string& text) {
    source = text;
    lines.clear();
    for (std::u16string& line : SplitText(text, u"<br>"))
        if (!line.empty() && line != u"-") lines.push_back(std::move(line));
    changed = 1;
}

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    if (GamePath::ToUtf8(text, out)) return out;
    // Unpaired surrogates become U+FFFD; everything else is converted as is.
    std::u16string clean(text);
    for (std::size_t i = 0; i < clean.size(); ++i) {
        const char16_t c = clean[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
        // A valid high-low pair is skipped whole, so only a lone surrogate is replaced.
        if (high && i + 1 < clean.size() && clean[i + 1] >= 0xDC00 && clean[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            clean[i] = u'\uFFFD';
    }
    GamePath::ToUtf8(clean, out);
    return out;
}

std::u16string FromUtf8(std::string_view text) { return GamePath::ToUtf16(text); }
