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

// One frame of a map symbol: a round head over a body, the eyes or the back
// of the head by direction, and the feet apart on the walking frames.
void DrawDot(Canvas& c, int x, int y, int w, int h, int direction, int frame, std::uint32_t body,
             std::uint32_t accent) {
    const std::uint32_t dark = MixColour(body, 0xff000000u, 120);
    const int cx = x + w / 2;
    const int headR = w / 4;
    const int stride = frame == 0 ? -2 : frame == 2 ? 2 : 0;
    c.Fill(cx - w / 4 + stride, y + h - h / 6, w / 6, h / 6, dark);
    c.Fill(cx + w / 4 - w / 6 - stride, y + h - h / 6, w / 6, h / 6, dark);
    c.Fill(cx - w / 3, y + headR * 2, 2 * (w / 3), h - headR * 2 - h / 6, body);
    c.Disc(cx, y + headR + 1, headR, accent);
    const int eyeY = y + headR;
    if (direction == 2) {
        c.Fill(cx - headR / 2 - 1, eyeY, 2, 2, 0xff101010u);
        c.Fill(cx + headR / 2 - 1, eyeY, 2, 2, 0xff101010u);
    } else if (direction == 1) {
        c.Fill(cx + headR / 2, eyeY, 2, 2, 0xff101010u);
    } else if (direction == 3) {
        c.Fill(cx - headR / 2 - 2, eyeY, 2, 2, 0xff101010u);
    }
}

void MakeTileSheets(Output& out);
void MakeCharaDots(Output& out);

}  // namespace

void MakeDungeonPictures(Output& out) {
    MakeTileSheets(out);
    MakeCharaDots(out);
}

namespace {

void MakeCharaDots(Output& out) {
    const fs::path list = out.data / "pictures" / "charadots.tsv";
    if (SourceParts(list.parent_path(), "charadots").empty()) return;
    for (const TableRow& row : ReadListSource(list, 5)) {
        const int id = ListInt(list, row, 0), w = ListInt(list, row, 1), h = ListInt(list, row, 2);
        const std::string where = row.file + ":" + std::to_string(row.line) + ": ";
        if (id < 0 || id >= 500) throw std::runtime_error(where + "dot sheets are ImageCharaDot rows 0..499");
        if (w < 8 || h < 8 || w > 200 || h > 200) throw std::runtime_error(where + "frames are 8..200 pixels");
        // Three frames side by side, a row per direction: up, right, down, left.
        Canvas c(3 * w, 4 * h, 0);
        for (int d = 0; d < 4; ++d)
            for (int f = 0; f < 3; ++f)
                DrawDot(c, f * w, d * h, w, h, d, f, ListColour(list, row, 3), ListColour(list, row, 4));
        out.SavePng(Numbered("resource/charadot/dot%03d.png", id), c);
    }
}

void MakeTileSheets(Output& out) {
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

}  // namespace
