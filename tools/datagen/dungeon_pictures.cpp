#include "tools/datagen/dungeon_pictures.h"

#include <algorithm>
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

// The blocks of a band read apart at a glance by value and by shape: the
// wall's top is dark rock, rough and ringed by a light ledge where it meets
// open ground, its front faces are lit bricks; the room floor is the
// lightest, in large flags; the corridor a path of cobbles between them.
// Each block is the lone-cell picture, the inner corners and the 72 x 72
// joining template with its edge on the outside.
enum class Block { Wall, Corridor, Floor };

// The veil of the cells not yet seen (wall piece 16, laid over them at alpha
// 200): a cool slate that dims the floor under it, so its flags still show
// and it reads apart from the warm, rough rock of the walls.
constexpr std::uint32_t kVeil = 0xff3a4458u;

void DrawRock(Canvas& c, int bx, int by, int w, int h, std::uint32_t colour) {
    const std::uint32_t dark = MixColour(colour, 0xff000000u, 90), grain = MixColour(colour, 0xffffffffu, 22);
    c.Fill(bx, by, w, h, colour);
    // Irregular pits and grains a few pixels across: rough, with no courses
    // or joints that could be taken for a floor's pattern.
    std::uint32_t seed = 977u;
    for (int i = 0; i < w * h / 40; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int x = int((seed >> 8) % std::uint32_t(w)), y = int((seed >> 16) % std::uint32_t(h));
        c.Fill(bx + x, by + y, 2, 1, (seed >> 28) % 2 ? dark : grain);
    }
}

void DrawBlockAt(Canvas& c, int bx, int by, std::uint32_t colour, Block kind) {
    const bool wall = kind == Block::Wall;
    const std::uint32_t edge = wall ? MixColour(colour, 0xffffffffu, 120) : MixColour(colour, 0xff000000u, 110);
    const std::uint32_t joint = MixColour(colour, 0xff000000u, 60);
    const std::uint32_t light = MixColour(colour, 0xffffffffu, 50);
    if (wall) {
        DrawRock(c, bx, by, 72, 96, colour);
    } else if (kind == Block::Corridor) {
        c.Fill(bx, by, 72, 96, colour);
        // Cobbles: round-cornered stones with dark gaps.
        for (int y = by; y < by + 96; y += 12)
            for (int x = bx + (((y - by) / 12) % 2) * 6 - 6; x < bx + 72; x += 12) {
                c.Frame(x, y, 12, 12, 1, joint);
                c.Fill(x + 3, y + 3, 3, 2, light);
            }
    } else {
        c.Fill(bx, by, 72, 96, colour);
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
    if (wall) c.Fill(bx + 12, by + 36, 12, 12, kVeil);
}

// Drawn apart and pasted, so that no pattern spills into the next block.
void DrawBlock(Canvas& c, int bx, int by, std::uint32_t colour, Block kind) {
    Canvas block(72, 96, 0);
    DrawBlockAt(block, 0, 0, colour, kind);
    c.Paste(block, bx, by);
}

// The wall's front faces, drawn over a wall cell with open ground below: lit
// bricks under a light ledge, between the dark rock and the light floor.
void DrawFaces(Canvas& c, int by, std::uint32_t colour) {
    const std::uint32_t face = MixColour(colour, 0xffc8a070u, 120);
    const std::uint32_t joint = MixColour(face, 0xff000000u, 110);
    const std::uint32_t ledge = MixColour(colour, 0xffffffffu, 120);
    for (int i = 0; i < 4; ++i) {
        const int x = 24 * i;
        c.Fill(x, by + 96, 24, 48, face);
        for (int y = by + 100; y < by + 140; y += 8) {
            c.Fill(x, y, 24, 1, joint);
            c.Fill(x + (((y - by) / 8) % 2 ? 5 : 17), y, 1, 8, joint);
        }
        c.Fill(x, by + 96, 24, 3, ledge);
        c.Fill(x, by + 141, 24, 3, MixColour(face, 0xff000000u, 150));
        // 66 left side open, 67 both closed, 68 right side open, 69 both open.
        if (i == 0 || i == 3) c.Fill(x, by + 96, 2, 48, 0xff101010u);
        if (i == 2 || i == 3) c.Fill(x + 22, by + 96, 2, 48, 0xff101010u);
    }
}

// Stairs in a gold frame that no floor, wall or veil has: the way up light
// steps on a warm ground, the way down steps sinking into a black pit.
void DrawStairs(Canvas& c, int x, int y, bool up) {
    c.Fill(x, y, 24, 24, up ? 0xff6a4a28u : 0xff080606u);
    c.Frame(x, y, 24, 24, 2, 0xffe8b838u);
    for (int s = 0; s < 4; ++s) {
        const int w = up ? 8 + 3 * s : 18 - 3 * s;
        const std::uint32_t step = up ? 0xfff8f0d0u : MixColour(0xffd8c8a0u, 0xff080606u, 55 * s);
        c.Fill(x + (24 - w) / 2, y + 3 + 5 * s, w, 3, step);
    }
}

// One frame of a map symbol, by its shape: "figure", the party, a round head
// over a body; "beast", a wandering foe, low and wide with ears and a glare;
// "node", a gathering point, a glowing cluster of crystals that twinkles.
// Eyes (or the glare) turn with the direction; feet step on the walk frames.
void DrawDotShape(Canvas& c, int x, int y, int w, int h, int direction, int frame, std::uint32_t body,
                  std::uint32_t accent, bool outline, const std::string& shape) {
    const std::uint32_t dark = outline ? body : MixColour(body, 0xff000000u, 120);
    const int cx = x + w / 2;
    const int stride = frame == 0 ? -2 : frame == 2 ? 2 : 0;
    if (shape == "node") {
        const int base = y + h - h / 8;
        c.Disc(cx, base, w / 2.4, dark);
        c.Fill(x, base, w, h / 8, 0);
        const int heights[3] = {h / 2, h * 3 / 4, h / 2 + 2};
        for (int k = 0; k < 3; ++k) {
            const int kx = cx + (k - 1) * w / 4, top = base - heights[k];
            for (int j = top; j < base; ++j) {
                const int half = std::max(1, (j - top) * (w / 8) / std::max(1, heights[k] / 3));
                c.Fill(kx - std::min(half, w / 8), j, 2 * std::min(half, w / 8) + 1, 1, k == 1 ? accent : body);
            }
        }
        if (outline) return;
        // A twinkle that moves from crystal to crystal as the frames run.
        const int tx = cx + (frame - 1) * w / 4, ty = base - heights[frame] + 3;
        c.Fill(tx - 3, ty, 7, 1, 0xffffffffu);
        c.Fill(tx, ty - 3, 1, 7, 0xffffffffu);
        return;
    }
    if (shape == "beast") {
        const int top = y + h / 3;
        c.Fill(cx - w / 4 + stride, y + h - h / 8, w / 6, h / 8, dark);
        c.Fill(cx + w / 4 - w / 6 - stride, y + h - h / 8, w / 6, h / 8, dark);
        c.Disc(cx, top + (h - h / 8 - top) / 2 + 1, w / 2 - 1, body);
        for (int side : {-1, 1})
            for (int k = 0; k < w / 5; ++k) c.Fill(cx + side * w / 4 - k / 2, top - w / 5 + k, k + 1, 1, body);
        if (outline) return;
        const int eyeY = top + h / 8;
        const std::uint32_t glare = accent;
        if (direction != 0) {
            const int shift = direction == 1 ? w / 8 : direction == 3 ? -w / 8 : 0;
            c.Fill(cx - w / 6 + shift - 1, eyeY, 3, 2, glare);
            c.Fill(cx + w / 6 + shift - 1, eyeY, 3, 2, glare);
            c.Fill(cx - w / 8 + shift, eyeY + h / 6, w / 4, 1, 0xff101010u);
        }
        return;
    }
    const int headR = w / 4;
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
             std::uint32_t accent, const std::string& shape) {
    Canvas outline(w, h, 0), dot(w, h, 0);
    DrawDotShape(outline, 0, 0, w, h, direction, frame, 0xff101010u, 0xff101010u, true, shape);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) dot.Paste(outline, dx, dy);
    DrawDotShape(dot, 0, 0, w, h, direction, frame, body, accent, false, shape);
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
    for (const TableRow& row : ReadListSource(list, 6)) {
        const int id = ListInt(list, row, 0), w = ListInt(list, row, 1), h = ListInt(list, row, 2);
        const std::string where = row.file + ":" + std::to_string(row.line) + ": ";
        const std::string& shape = row.fields[5];
        if (id < 0 || id >= 500) throw std::runtime_error(where + "dot sheets are ImageCharaDot rows 0..499");
        if (w < 8 || h < 8 || w > 200 || h > 200) throw std::runtime_error(where + "frames are 8..200 pixels");
        if (shape != "figure" && shape != "beast" && shape != "node")
            throw std::runtime_error(where + "a symbol's shape is figure, beast or node");
        // Three frames side by side, a row per direction: up, right, down, left.
        Canvas c(3 * w, 4 * h, 0);
        for (int d = 0; d < 4; ++d)
            for (int f = 0; f < 3; ++f)
                DrawDot(c, f * w, d * h, w, h, d, f, ListColour(list, row, 3), ListColour(list, row, 4), shape);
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
