#include "tools/datagen/dungeon_pictures.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "tools/datagen/canvas.h"
#include "tools/datagen/table_convert.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSheetWidth = 240;   // the floor block's front faces reach x 240
constexpr int kBand = 192;

// One 72-pixel block: the lone-cell picture, the inner corners and the
// 72 x 72 joining template with its edge on the outside.
void DrawBlock(Canvas& c, int bx, int by, std::uint32_t colour) {
    const std::uint32_t edge = MixColour(colour, 0xff000000u, 110);
    const std::uint32_t light = MixColour(colour, 0xffffffffu, 60);
    c.Fill(bx, by, 72, 96, colour);
    for (int y = by + 24; y < by + 96; y += 12)
        for (int x = bx + ((y / 12) % 2) * 6; x < bx + 72; x += 12) c.Fill(x + 2, y + 4, 3, 2, light);
    c.Frame(bx, by + 24, 72, 72, 3, edge);
    c.Frame(bx, by, 24, 24, 3, edge);
    // Inner corners: the edge only in the corner toward the joined diagonal.
    c.Fill(bx + 48, by, 3, 3, edge);
    c.Fill(bx + 69, by, 3, 3, edge);
    c.Fill(bx + 48, by + 21, 3, 3, edge);
    c.Fill(bx + 69, by + 21, 3, 3, edge);
}

void DrawFaces(Canvas& c, int by, std::uint32_t colour) {
    const std::uint32_t dark = MixColour(colour, 0xff000000u, 140);
    for (int i = 0; i < 4; ++i) {
        const int x = 24 * i;
        c.Fill(x, by + 96, 24, 48, dark);
        for (int y = by + 100; y < by + 144; y += 8) c.Fill(x, y, 24, 1, colour);
        // 66 left side open, 67 both closed, 68 right side open, 69 both open.
        if (i == 1 || i == 2) c.Fill(x, by + 96, 2, 48, 0xff101010u);
        if (i == 0 || i == 1) c.Fill(x + 22, by + 96, 2, 48, 0xff101010u);
    }
}

void DrawStairs(Canvas& c, int x, int y, bool up) {
    c.Fill(x, y, 24, 24, 0xff202020u);
    for (int s = 0; s < 4; ++s) {
        const int w = up ? 24 - 5 * s : 4 + 5 * s;
        c.Fill(x + (24 - w) / 2, y + 2 + 5 * s, w, 4, up ? 0xffe0d8b0u : 0xff8890a0u);
    }
}

}  // namespace

void MakeDungeonPictures(Output& out) {
    const fs::path list = out.data / "pictures" / "maptips.tsv";
    if (SourceParts(list.parent_path(), "maptips").empty()) return;
    std::map<int, Canvas> sheets;
    for (const TableRow& row : ReadListSource(list, 5)) {
        const int sheet = ListInt(list, row, 0), band = ListInt(list, row, 1);
        const std::string where = row.file + ":" + std::to_string(row.line) + ": ";
        if (sheet < 0 || sheet > 99) throw std::runtime_error(where + "tile sheets are 0..99");
        if (band < 0 || band > 20) throw std::runtime_error(where + "bands are 0..20");
        auto it = sheets.find(sheet);
        if (it == sheets.end()) it = sheets.emplace(sheet, Canvas(kSheetWidth, kBand, 0)).first;
        Canvas& c = it->second;
        if (c.height < (band + 1) * kBand) {
            Canvas taller(kSheetWidth, (band + 1) * kBand, 0);
            taller.Paste(c, 0, 0);
            c = taller;
        }
        const int by = band * kBand;
        const std::uint32_t wall = ListColour(list, row, 2);
        DrawBlock(c, 0, by, wall);
        DrawBlock(c, 72, by, ListColour(list, row, 3));
        DrawBlock(c, 144, by, ListColour(list, row, 4));
        DrawFaces(c, by, wall);
        DrawStairs(c, 96, by + 96, true);
        DrawStairs(c, 120, by + 96, false);
    }
    for (const auto& [sheet, canvas] : sheets) out.SavePng(Numbered("resource/maptip_t/map_%02d.png", sheet), canvas);
}
