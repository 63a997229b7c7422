// Font files registered with the kit, kept in memory, and face lookup.
#pragma once

#include "kit/text/font.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit::text {

struct FontFile {
    struct Face {
        int index = 0;                    // face index inside the file (collections)
        std::vector<std::string> names;   // PostScript, family and full names, UTF-8
    };
    std::vector<std::uint8_t> bytes;      // FreeType reads the faces from here
    std::string label;                    // the path, for messages
    std::vector<Face> faces;
};

// Registers a font file's bytes; 0, -1 when FreeType cannot read them, or
// kFontOutOfMemory when it ran short of memory reading them.
inline constexpr int kFontOutOfMemory = -2;
int RegisterFontBytes(std::vector<std::uint8_t>&& bytes, const std::string& label);
// Whether a file was registered under this label since the kit started.
bool IsFontFileRegistered(const std::string& label);
// A file refused since the kit started (missing, too large, not a font) is
// named once: true the first time for each label, false after.
bool FirstRefusalOf(const std::string& label);
// Fonts that find no file are named once since the kit started, and not at
// all once a refused file was named: true when this one is to be named.
bool NameFontWithoutFile();
// The face registered under the name, else the first registered face; false
// when nothing is registered.
bool FindFace(const std::string& name, std::shared_ptr<const FontFile>* file, int* faceIndex);

} // namespace kit::text
