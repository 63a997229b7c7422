// Enemy pictures for the battle: "resource/enemy/NNN_SS_PP.png" (set NNN,
// variant SS 1..10, pose PP: 1 normal, 2 hurt) and "resource/enemy/shadow_NNN.png".
// Their ImageEnemy rows are written by hand under tables/.
#include "tools/datagen/enemy_pictures.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/datagen/canvas.h"
#include "tools/datagen/table_convert.h"

namespace fs = std::filesystem;

namespace {

// Opaque near-black for rims, pupils, shut eyes and seams.
constexpr std::uint32_t kInk = 0xFF18120Eu;

// A filled ellipse, lit from the top left: lighter above, darker below, with a rim of ink.
void Ellipse(Canvas& c, double cx, double cy, double rx, double ry, std::uint32_t colour, bool outline = true) {
    // The highlight and shadow tones are the fill moved 70 and 110 parts of 255 toward white and
    // black.
    const std::uint32_t light = MixColour(colour, 0xFFFFFFFFu, 70);
    const std::uint32_t dark = MixColour(colour, 0xFF000000u, 110);
    // The box reaches 3 pixels past each radius so the rim, which lies outside the ellipse, is not
    // cut off.
    for (int y = int(cy - ry) - 3; y <= int(cy + ry) + 3; ++y)
        for (int x = int(cx - rx) - 3; x <= int(cx + rx) + 3; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double d = dx * dx + dy * dy;
            // The rim comes to 3 pixels on the shorter axis. With rx 60 and ry 24 it is 0.125, so
            // ink reaches 1.125 radii: 3 pixels deep at top and bottom and 7.5 at the sides.
            const double rim = outline ? 3.0 / std::min(rx, ry) : 0;
            if (d > (1 + rim) * (1 + rim)) continue;
            if (d > 1) {
                c.Set(x, y, kInk);
                continue;
            }
            // Light from the upper left.
            const double lit = std::clamp(0.5 - 0.45 * dy - 0.2 * dx, 0.0, 1.0);
            // lit is 0.5 at the centre, which gives the plain colour, 0.95 at the top edge and
            // 0.05 at the bottom. Each half of its range is stretched to 0..255, so 0.95 mixes 229
            // toward the highlight.
            c.Set(x, y, lit > 0.5 ? MixColour(colour, light, int((lit - 0.5) * 2 * 255))
                                  : MixColour(dark, colour, int(lit * 2 * 255)));
        }
}

void Eye(Canvas& c, double x, double y, double r, bool hurt) {
    if (hurt) {
        // Squeezed shut.
        c.Line(x - r, y - r * 0.6, x + r, y, 3, kInk);
        c.Line(x - r, y + r * 0.6, x + r, y, 3, kInk);
        return;
    }
    // Discs are laid largest first, each covering part of the last: white, a red iris shifted
    // right, the pupil, then a highlight up and to the left.
    c.Disc(x, y, r, 0xFFF8F0E0u);
    c.Disc(x + r * 0.25, y, r * 0.6, 0xFFC01818u);
    c.Disc(x + r * 0.35, y - r * 0.1, r * 0.3, kInk);
    c.Disc(x - r * 0.2, y - r * 0.4, r * 0.2, 0xFFFFFFFFu);
}

// Scratches and a drop of sweat on a hurt creature.
void Wounds(Canvas& c, double x, double y, double s) {
    // Three red strokes 10 * s apart, each running 22 * s right and 26 * s down; the sweat drop
    // sits up and to the left of them.
    for (int i = 0; i < 3; ++i)
        c.Line(x + i * 10 * s, y, x + i * 10 * s + 22 * s, y + 26 * s, 3, 0xFFB01010u);
    c.Disc(x - 30 * s, y - 50 * s, 7 * s, 0xFFA0D8F8u);
}

// A fat cellar rat facing left: tail, body, head with ears, whiskers and teeth.
void DrawRat(Canvas& c, std::uint32_t fur, std::uint32_t skin, bool hurt) {
    const double w = c.width, h = c.height;
    // Lengths are given for a 280-pixel-wide picture and scaled by s, so a 560-wide picture
    // doubles them all.
    const double s = w / 280.0;
    const double ground = h - 14 * s;
    // The hurt pose lowers the body by 10 * s (y grows downward) and the head by one and a half
    // times that.
    const double lean = hurt ? 10 * s : 0;
    // Tail: a curling pink stroke.
    double px = w - 60 * s, py = ground - 60 * s;
    // The tail is twenty strokes. Along it x moves 52 * s right while y rises by sin(3.4 t) * 50 *
    // s, highest near t 0.46, and the width thins from 7 * s + 1 to 2 * s + 1.
    for (int i = 1; i <= 20; ++i) {
        const double t = i / 20.0;
        const double nx = w - 60 * s + t * 52 * s, ny = ground - 60 * s - std::sin(t * 3.4) * 50 * s;
        c.Line(px, py, nx, ny, (7 - 5 * t) * s + 1, skin);
        px = nx;
        py = ny;
    }
    // Legs.
    for (double lx : {95.0, 135.0, 185.0, 215.0}) c.Line(lx * s, ground - 30 * s, lx * s - 6 * s, ground, 9 * s, MixColour(fur, kInk, 90));
    for (double lx : {95.0, 135.0, 185.0, 215.0}) Ellipse(c, lx * s - 8 * s, ground - 2 * s, 10 * s, 5 * s, skin, false);
    // Body and belly.
    Ellipse(c, 160 * s, ground - 70 * s + lean, 95 * s, 62 * s, fur);
    Ellipse(c, 150 * s, ground - 42 * s + lean, 60 * s, 24 * s, MixColour(fur, 0xFFFFF0D8u, 120), false);
    // Head, ears, snout.
    const double hx = 72 * s, hy = ground - 92 * s + lean * 1.5;
    // The ear is drawn before the head so the head hides its foot.
    Ellipse(c, hx + 38 * s, hy - 42 * s, 22 * s, 26 * s, fur);
    Ellipse(c, hx + 38 * s, hy - 40 * s, 13 * s, 17 * s, skin, false);
    Ellipse(c, hx, hy, 52 * s, 40 * s, fur);
    Ellipse(c, hx - 46 * s, hy + 12 * s, 22 * s, 16 * s, fur);
    c.Disc(hx - 66 * s, hy + 8 * s, 7 * s, 0xFF301010u);
    Eye(c, hx - 12 * s, hy - 8 * s, 9 * s, hurt);
    // Whiskers and teeth.
    for (int i = -1; i <= 1; ++i) c.Line(hx - 50 * s, hy + 14 * s, hx - 88 * s, hy + 6 * s + i * 12 * s, 1.5, 0xFFE8E0D0u);
    c.Fill(int(hx - 54 * s), int(hy + 26 * s), int(6 * s), int(10 * s), 0xFFF8F4E8u);
    c.Fill(int(hx - 46 * s), int(hy + 26 * s), int(6 * s), int(10 * s), 0xFFF8F4E8u);
    if (hurt) Wounds(c, 150 * s, ground - 100 * s, s);
}

// A moss beetle seen from the front-left: a split shell with spore spots, horns and six legs.
void DrawBeetle(Canvas& c, std::uint32_t shell, std::uint32_t moss, bool hurt) {
    const double w = c.width, h = c.height;
    const double s = w / 280.0;
    const double ground = h - 14 * s;
    const double cx = w / 2;
    const std::uint32_t leg = MixColour(shell, kInk, 160);
    for (int side : {-1, 1})
        for (int i = 0; i < 3; ++i) {
            // Each leg is a thigh out to a knee and a shin down. Rear knees sit further out, and
            // only the last pair reaches the ground; the others stop 8 * s above it.
            const double ky = ground - 70 * s + i * 22 * s;
            const double kx = cx + side * (70 + i * 10) * s;
            c.Line(cx + side * 40 * s, ky - 10 * s, kx, ky - 24 * s, 7 * s, leg);
            c.Line(kx, ky - 24 * s, kx + side * 20 * s, ground - (i == 2 ? 0 : 8) * s, 6 * s, leg);
        }
    // Shell halves with a seam; the hurt one is cracked open a little.
    const double gap = hurt ? 8 * s : 2 * s;
    // Each half moves out by gap, so the hurt pose opens the seam from 4 * s to 16 * s.
    Ellipse(c, cx - 44 * s - gap, ground - 88 * s, 58 * s, 78 * s, shell);
    Ellipse(c, cx + 44 * s + gap, ground - 88 * s, 58 * s, 78 * s, shell);
    c.Line(cx, ground - 166 * s, cx, ground - 12 * s, 3 * s, kInk);
    // Moss and spores on the shell.
    const double spots[6][3] = {{-60, -120, 14}, {-30, -70, 10}, {-70, -60, 8},
                                {50, -130, 12},  {70, -80, 15},  {30, -40, 9}};
    // Each spot gives an offset from the centre and the ground, then a radius, in 280-wide units;
    // spot heights are 0.8 of their widths.
    for (const auto& p : spots) Ellipse(c, cx + p[0] * s, ground + p[1] * s, p[2] * s, p[2] * 0.8 * s, moss, false);
    // Head with horns and eyes.
    Ellipse(c, cx, ground - 176 * s, 40 * s, 26 * s, MixColour(shell, kInk, 90));
    c.Line(cx - 22 * s, ground - 190 * s, cx - 44 * s, ground - 226 * s, 6 * s, leg);
    c.Line(cx + 22 * s, ground - 190 * s, cx + 44 * s, ground - 226 * s, 6 * s, leg);
    c.Disc(cx - 44 * s, ground - 226 * s, 5 * s, moss);
    c.Disc(cx + 44 * s, ground - 226 * s, 5 * s, moss);
    Eye(c, cx - 18 * s, ground - 178 * s, 8 * s, hurt);
    Eye(c, cx + 18 * s, ground - 178 * s, 8 * s, hurt);
    if (hurt) Wounds(c, cx + 10 * s, ground - 120 * s, s);
}

// Only alpha varies, falling as 1 - d from 140 at the centre: half way out d is 0.25 and alpha is
// 105.
Canvas Shadow(int w, int h) {
    Canvas c(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            const double d = dx * dx + dy * dy;
            if (d < 1) c.Set(x, y, (std::uint32_t(std::lround((1 - d) * 140)) << 24));
        }
    return c;
}

}  // namespace

void MakeEnemyPictures(Output& out) {
    const fs::path list = out.data / "pictures" / "enemies.tsv";
    // When SourceParts finds nothing for "enemies" beside the list, nothing is read or written.
    if (SourceParts(list.parent_path(), "enemies").empty()) return;
    for (const TableRow& row : ReadListSource(list, 6)) {
        const int id = ListInt(list, row, 0);
        const std::string& shape = row.fields[1];
        const int w = ListInt(list, row, 2), h = ListInt(list, row, 3);
        const std::string where = row.file + ":" + std::to_string(row.line) + ": ";
        if (id < 0 || id >= 200) throw std::runtime_error(where + "enemy sets are ImageEnemy rows 0..199");
        if (w < 64 || h < 64 || w > 1024 || h > 720) throw std::runtime_error(where + "pictures are 64..1024 by 64..720");
        if (shape != "rat" && shape != "beetle") throw std::runtime_error(where + "shapes are rat and beetle");
        const std::string stem = Numbered("resource/enemy/%03d", id);
        // Variant 1 in the listed colours; the other nine tinted toward a hue of their own.
        static constexpr std::uint32_t kTints[10] = {0,           0xFFC04030u, 0xFF3060C0u, 0xFFD0B040u, 0xFF40A050u,
                                                     0xFF8040A0u, 0xFF303030u, 0xFFE0E0E0u, 0xFF40B0B0u, 0xFFB06020u};
        for (int variant = 1; variant <= 10; ++variant) {
            // Colours are read afresh for each variant so tints never compound; kTints[0] goes
            // unused because variant 1 stays untinted.
            std::uint32_t main = ListColour(list, row, 4), second = ListColour(list, row, 5);
            if (variant > 1) main = MixColour(main, kTints[variant - 1], 110);
            for (int pose = 1; pose <= 2; ++pose) {
                Canvas c(w, h, 0);
                // The shadow is pasted first so the creature covers it; on a 280-wide picture it
                // is 210 by 28, placed at x 35.
                c.Paste(Shadow(w * 3 / 4, 28), w / 8, h - 30);
                if (shape == "rat") DrawRat(c, main, second, pose == 2);
                else DrawBeetle(c, main, second, pose == 2);
                // Variants get two digits, so 3 gives "03" and 10 stays "10", and names read like
                // "007_03_02.png".
                const std::string v = variant < 10 ? "0" + std::to_string(variant) : std::to_string(variant);
                out.SavePng(stem + "_" + v + "_0" + std::to_string(pose) + ".png", c);
            }
        }
        // One full-width shadow per set, 40 pixels high, is written beside the set's 20 pose
        // pictures.
        out.SavePng(Numbered("resource/enemy/shadow_%03d.png", id), Shadow(w, 40));
    }
}
