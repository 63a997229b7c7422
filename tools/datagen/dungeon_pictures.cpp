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

// The three blocks of a band read apart by value, not by hue alone: the
// wall a middle-dark masonry of bricks, the corridor a lighter path of
// cobbles, the room floor the lightest, in large flags. Each block is the
// lone-cell picture, the inner corners and the 72 x 72 joining template
// with its edge on the outside.
enum class Block { Wall, Corridor, Floor };

void DrawBlockAt(Canvas& c, int bx, int by, std::uint32_t colour, Block kind) {
    const std::uint32_t edge = MixColour(colour, 0xff000000u, kind == Block::Wall ? 150 : 110);
    const std::uint32_t joint = MixColour(colour, 0xff000000u, kind == Block::Wall ? 120 : 60);
    const std::uint32_t light = MixColour(colour, 0xffffffffu, kind == Block::Wall ? 40 : 50);
    c.Fill(bx, by, 72, 96, colour);
    if (kind == Block::Wall) {
        // Brick courses 12 high, the joints shifted every other course.
        for (int y = by; y < by + 96; y += 12) {
            c.Fill(bx, y, 72, 2, joint);
            c.Fill(bx, y + 2, 72, 1, light);
            const int shift = ((y - by) / 12) % 2 ? 9 : 0;
            for (int x = bx + shift; x < bx + 72; x += 18) c.Fill(x, y, 2, 12, joint);
        }
    } else if (kind == Block::Corridor) {
        // Cobbles: round-cornered stones with dark gaps.
        for (int y = by; y < by + 96; y += 12)
            for (int x = bx + (((y - by) / 12) % 2) * 6 - 6; x < bx + 72; x += 12) {
                c.Frame(x, y, 12, 12, 1, joint);
                c.Fill(x + 3, y + 3, 3, 2, light);
            }
    } else {
        // Flags 24 wide with thin joints and a few light grains.
        for (int y = by; y < by + 96; y += 24) c.Fill(bx, y, 72, 1, joint);
        for (int y = by; y < by + 96; y += 24)
            for (int x = bx + (((y - by) / 24) % 2) * 12; x < bx + 72; x += 24) c.Fill(x, y, 1, 24, joint);
        for (int y = by + 5; y < by + 96; y += 16)
            for (int x = bx + 7 + (y % 3) * 5; x < bx + 72; x += 19) c.Fill(x, y, 2, 1, light);
    }
    c.Frame(bx, by + 24, 72, 72, 3, edge);
    c.Frame(bx, by, 24, 24, 3, edge);
    // Inner corners: the edge only in the corner toward the joined diagonal.
    c.Fill(bx + 48, by, 3, 3, edge);
    c.Fill(bx + 69, by, 3, 3, edge);
    c.Fill(bx + 48, by + 21, 3, 3, edge);
    c.Fill(bx + 69, by + 21, 3, 3, edge);
    if (kind == Block::Wall) {
        // Wall piece 16 also veils the cells not yet seen: the near-black of the unknown.
        c.Fill(bx + 12, by + 36, 12, 12, MixColour(colour, 0xff000000u, 225));
    }
}

// Drawn apart and pasted, so that no pattern spills into the next block.
void DrawBlock(Canvas& c, int bx, int by, std::uint32_t colour, Block kind) {
    Canvas block(72, 96, 0);
    DrawBlockAt(block, 0, 0, colour, kind);
    c.Paste(block, bx, by);
}

// The wall's front faces: the same bricks as its top, in shadow.
void DrawFaces(Canvas& c, int by, std::uint32_t colour) {
    const std::uint32_t face = MixColour(colour, 0xff000000u, 90);
    const std::uint32_t joint = MixColour(colour, 0xff000000u, 170);
    for (int i = 0; i < 4; ++i) {
        const int x = 24 * i;
        c.Fill(x, by + 96, 24, 48, face);
        for (int y = by + 96; y < by + 144; y += 12) {
            c.Fill(x, y, 24, 2, joint);
            c.Fill(x + (((y - by) / 12) % 2 ? 6 : 18), y, 2, 12, joint);
        }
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
void DrawDotShape(Canvas& c, int x, int y, int w, int h, int direction, int frame, std::uint32_t body,
                  std::uint32_t accent, bool outline) {
    const std::uint32_t dark = outline ? body : MixColour(body, 0xff000000u, 120);
    const int cx = x + w / 2;
    const int headR = w / 4;
    const int stride = frame == 0 ? -2 : frame == 2 ? 2 : 0;
    c.Fill(cx - w / 4 + stride, y + h - h / 6, w / 6, h / 6, dark);
    c.Fill(cx + w / 4 - w / 6 - stride, y + h - h / 6, w / 6, h / 6, dark);
    c.Fill(cx - w / 3, y + headR * 2, 2 * (w / 3), h - headR * 2 - h / 6, body);
    c.Disc(cx, y + headR + 1, headR, accent);
    if (outline) return;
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

// A symbol with a near-black outline, so that it stands off any floor.
void DrawDot(Canvas& c, int x, int y, int w, int h, int direction, int frame, std::uint32_t body,
             std::uint32_t accent) {
    Canvas shape(w, h, 0), dot(w, h, 0);
    DrawDotShape(shape, 0, 0, w, h, direction, frame, 0xff101010u, 0xff101010u, true);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) dot.Paste(shape, dx, dy);
    DrawDotShape(dot, 0, 0, w, h, direction, frame, body, accent, false);
    c.Paste(dot, x, y);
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
        DrawBlock(c, 0, by, wall, Block::Wall);
        DrawBlock(c, 72, by, ListColour(list, row, 3), Block::Corridor);
        DrawBlock(c, 144, by, ListColour(list, row, 4), Block::Floor);
        DrawFaces(c, by, wall);
        DrawStairs(c, 96, by + 96, true);
        DrawStairs(c, 120, by + 96, false);
    }
    for (const auto& [sheet, canvas] : sheets) out.SavePng(Numbered("resource/maptip_t/map_%02d.png", sheet), canvas);
}

}  // namespace
