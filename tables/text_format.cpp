/*
 * Formats UTF-16 text printf-style without ever passing the caller's format to printf. FormatText
 * walks the format, copies plain text, and parses each % sequence into a Directive of flags, width
 * and precision, skipping any length modifier. Numbers are printed through a narrow directive
 * rebuilt from the parsed parts with a fixed argument type, and the ASCII result is widened. %c
 * and %s are truncated and padded by hand in UTF-16. A conversion without a matching argument is
 * copied as written and consumes nothing, so later conversions still pair with arguments in order.
 */
#include "tables/text_format.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Flags hold only the five characters IsFlag accepts, so they pass into the narrow directive
// unchanged.
struct Directive {
    std::string flags;
    int width = -1;       // -1 = none
    int precision = -1;   // -1 = none
    char conversion = 0;
};

bool IsFlag(char16_t c) {
    return c == u'-' || c == u'+' || c == u' ' || c == u'#' || c == u'0';
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a decimal count, saturating well above the cap.
int ReadCount(std::u16string_view format, std::size_t& j) {
    int value = 0;
    while (j < format.size() && IsDigit(format[j])) {
        // Digits after the value reaches 1000000 are read but ignored, so the result stays at most
        // 9999999 and cannot overflow int; callers then cap it to kFormatMaxWidth.
        if (value < 1000000) value = value * 10 + (format[j] - u'0');
        ++j;
    }
    return value;
}

// Skips a length modifier; the argument's own kind decides the width.
void SkipLength(std::u16string_view format, std::size_t& j) {
    // Yields NUL past the end, so the two-unit lookahead below never reads out of range.
    auto at = [&](std::size_t k) { return k < format.size() ? format[k] : u'\0'; };
    switch (at(j)) {
    case u'h':
        j += at(j + 1) == u'h' ? 2 : 1;
        break;
    case u'l':
        j += at(j + 1) == u'l' ? 2 : 1;
        break;
    case u'L': case u'j': case u'z': case u't': case u'q': case u'w':
        ++j;
        break;
    case u'I':
        // Only "I64" and "I32" skip three units; a bare "I" skips one.
        if (at(j + 1) == u'6' && at(j + 2) == u'4') j += 3;
        else if (at(j + 1) == u'3' && at(j + 2) == u'2') j += 3;
        else ++j;
        break;
    default:
        break;
    }
}

void AppendAscii(std::u16string& out, const std::string& text) {
    // Each byte becomes one UTF-16 unit, which fits the ASCII digits and signs the numeric
    // conversions produce.
    for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

// For example, flags "-", width 5, precision 2, length "ll" and conversion 'd' give "%-5.2lld".
std::string NarrowDirective(const Directive& directive, const char* length) {
    std::string s = "%" + directive.flags;
    if (directive.width >= 0) s += std::to_string(directive.width);
    if (directive.precision >= 0) s += "." + std::to_string(directive.precision);
    s += length;
    s += directive.conversion;
    return s;
}

template <class T>
std::string Print(const std::string& narrow, T value) {
    // A first call with a null buffer measures the length without the terminator; zero or a
    // negative error result yields an empty string.
    const int size = std::snprintf(nullptr, 0, narrow.c_str(), value);
    if (size <= 0) return {};
    // One extra byte holds snprintf's terminator, which the resize then drops.
    std::string out(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(out.data(), out.size(), narrow.c_str(), value);
    out.resize(static_cast<std::size_t>(size));
    return out;
}

void AppendPadded(std::u16string& out, std::u16string_view text, const Directive& directive) {
    // A width of zero or less, including none (-1), adds no padding.
    const std::size_t width = directive.width > 0 ? static_cast<std::size_t>(directive.width) : 0;
    const std::size_t pad = width > text.size() ? width - text.size() : 0;
    const bool left = directive.flags.find('-') != std::string::npos;
    if (!left) out.append(pad, u' ');
    out.append(text);
    if (left) out.append(pad, u' ');
}

void AppendText(std::u16string& out, std::u16string_view text, const Directive& directive) {
    if (directive.precision >= 0 && text.size() > static_cast<std::size_t>(directive.precision)) {
        std::size_t keep = static_cast<std::size_t>(directive.precision);
        // Never keep half of a surrogate pair.
        if (keep > 0 && text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
        text = text.substr(0, keep);
    }
    AppendPadded(out, text, directive);
}

void AppendChar(std::u16string& out, std::int64_t code, const Directive& directive) {
    std::u16string unit;
    // Code 0, negative codes and codes above 0x10FFFF leave the unit empty, so only padding is
    // appended.
    if (code > 0 && code < 0x10000) {
        unit += static_cast<char16_t>(code);
    } else if (code >= 0x10000 && code <= 0x10FFFF) {
        // For example, 0x1F600 gives v = 0xF600, a high unit of 0xD800 + 0x3D = 0xD83D and a low
        // unit of 0xDC00 + 0x200 = 0xDE00.
        const std::int64_t v = code - 0x10000;
        unit += static_cast<char16_t>(0xD800 + (v >> 10));
        unit += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
    AppendPadded(out, unit, directive);
}

}  // namespace

std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArg> args) {
    std::u16string out;
    out.reserve(format.size() + 16);
    // next is the first argument not yet consumed; it advances only when a conversion succeeds.
    const FormatArg* next = args.begin();
    const FormatArg* const last = args.end();
    std::size_t i = 0;
    while (i < format.size()) {
        const char16_t c = format[i];
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        // Parse the whole conversion first; arguments are taken only if every
        // part of it matches.
        std::size_t j = i + 1;
        Directive directive;
        // A tentative cursor: '*' width and precision advance it, and it is committed only if the
        // conversion is done.
        const FormatArg* arg = next;
        bool ok = true;
        while (j < format.size() && IsFlag(format[j])) {
            directive.flags += static_cast<char>(format[j]);
            ++j;
        }
        if (j < format.size() && format[j] == u'*') {
            ++j;
            if (arg != last && arg->kind() == FormatArg::Kind::Int) {
                std::int64_t w = arg->integer();
                ++arg;
                // A negative '*' width means left-justified, as in printf; -5 becomes flag '-'
                // with width 5.
                if (w < 0) {
                    directive.flags += '-';
                    w = -w;
                }
                directive.width = static_cast<int>(std::min<std::int64_t>(w, kFormatMaxWidth));
            } else {
                ok = false;
            }
        } else if (j < format.size() && IsDigit(format[j])) {
            directive.width = std::min(ReadCount(format, j), kFormatMaxWidth);
        }
        if (ok && j < format.size() && format[j] == u'.') {
            ++j;
            if (j < format.size() && format[j] == u'*') {
                ++j;
                if (arg != last && arg->kind() == FormatArg::Kind::Int) {
                    const std::int64_t p = arg->integer();
                    ++arg;
                    // A negative '*' precision means no precision.
                    directive.precision = p < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(p, kFormatMaxWidth));
                } else {
                    ok = false;
                }
            } else {
                directive.precision = std::min(ReadCount(format, j), kFormatMaxWidth);
            }
        }
        SkipLength(format, j);
        // A conversion cut off by the end is copied from the % onward.
        if (j >= format.size()) {
            out.append(format.substr(i));   // a conversion cut off by the end
            break;
        }
        const char16_t conv = format[j];
        ++j;   // the sequence now spans i..j
        const bool haveArg = ok && arg != last;
        // Text is only a placeholder when no argument is left; haveArg stays false, so nothing is
        // printed from it.
        const FormatArg::Kind kind = haveArg ? arg->kind() : FormatArg::Kind::Text;
        const bool integer = kind == FormatArg::Kind::Int || kind == FormatArg::Kind::Int64;
        bool done = false;
        // Conversion units outside ASCII never match, so they are copied as written.
        if (haveArg && conv < 0x80) {
            directive.conversion = static_cast<char>(conv);
            switch (conv) {
            case u'd': case u'i':
                if (integer) {
                    // Every integer goes to printf as long long with "ll", so the printf type
                    // always matches whatever length modifier the format had.
                    AppendAscii(out, Print(NarrowDirective(directive, "ll"), static_cast<long long>(arg->integer())));
                    done = true;
                }
                break;
            case u'u': case u'o': case u'x': case u'X':
                if (integer) {
                    // An int prints as the 32-bit pattern printf would show.
                    const unsigned long long v =
                        kind == FormatArg::Kind::Int
                            ? static_cast<unsigned long long>(static_cast<std::uint32_t>(arg->integer()))
                            : static_cast<unsigned long long>(arg->integer());
                    AppendAscii(out, Print(NarrowDirective(directive, "ll"), v));
                    done = true;
                }
                break;
            case u'f': case u'F': case u'e': case u'E': case u'g': case u'G':
                if (kind == FormatArg::Kind::Double) {
                    AppendAscii(out, Print(NarrowDirective(directive, ""), arg->real()));
                    done = true;
                }
                break;
            case u'c': case u'C':
                if (integer) {
                    AppendChar(out, arg->integer(), directive);
                    done = true;
                }
                break;
            case u's': case u'S':
                if (kind == FormatArg::Kind::Text) {
                    AppendText(out, arg->text(), directive);
                    done = true;
                }
                break;
            default:
                break;
            }
        }
        if (done) {
            // Commits this conversion's argument along with any taken by '*'.
            next = arg + 1;
        } else {
            // Any '*' arguments taken for this sequence are released. For "%*d" with one int left,
            // the width takes it, none remains for %d, so "%*d" is copied and the int stays
            // available.
            out.append(format.substr(i, j - i));
        }
        i = j;
    }
    return out;
}
