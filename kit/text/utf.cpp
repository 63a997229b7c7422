// UTF-16, as the game holds its text, to UTF-8, as SDL and FreeType take
// it, and back.
#include "kit/kit_internal.h"

namespace kit {

// A null pointer gives an empty string. Conversion stops at the first zero unit, which also keeps
// the read of p[1] after a high surrogate inside the string.
std::string Utf16ToUtf8(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (const char16_t* p = text; *p; ++p) {
        std::uint32_t c = *p;
        // A high surrogate followed by a low one forms one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, encoded in four bytes.
        if (c >= 0xd800 && c < 0xdc00 && p[1] >= 0xdc00 && p[1] < 0xe000) {
            c = 0x10000 + ((c - 0xd800) << 10) + (p[1] - 0xdc00);
            ++p;
        } else if (c >= 0xd800 && c < 0xe000) {
            c = 0xfffd; // lone surrogate
        }
        // Each code point takes one to four bytes by range; the U+FFFD that replaces a lone
        // surrogate takes three.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) { return Utf16ToUtf8(text.c_str()); }

// Each bad lead byte, truncated or broken sequence, value above 0x10FFFF or encoded surrogate
// gives one U+FFFD and advances a single byte, so the bytes after it are read again as possible
// leads.
std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    std::size_t i = 0, n = text.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(text[i]);
        std::uint32_t c;
        int extra;
        if (b < 0x80) { c = b; extra = 0; }
        else if ((b & 0xe0) == 0xc0) { c = b & 0x1f; extra = 1; }
        else if ((b & 0xf0) == 0xe0) { c = b & 0x0f; extra = 2; }
        else if ((b & 0xf8) == 0xf0) { c = b & 0x07; extra = 3; }
        else { out += u'\xfffd'; ++i; continue; }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) { ok = false; break; }
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
        }
        if (!ok || c > 0x10ffff || (c >= 0xd800 && c < 0xe000)) {
            out += u'\xfffd';
            ++i;
            continue;
        }
        i += extra + 1;
        // Code points above 0xFFFF become a high and a low surrogate, built from the top and
        // bottom ten bits of c - 0x10000.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xd800 + (c >> 10));
            out += static_cast<char16_t>(0xdc00 + (c & 0x3ff));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

} // namespace kit
