// The speakers' pictures: a standing picture with its expression parts, its
// alternative in travelling clothes, the faces shown in the talk window and
// the small portrait of the member lists.
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tools/datagen/scenario_data.h"
#include "tools/datagen/table_convert.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBodyWidth = 1300;
constexpr int kBodyHeight = 840;
constexpr int kFaceWidth = 142;
constexpr int kFaceHeight = 109;
constexpr int kPortraitWidth = 230;
constexpr int kPortraitHeight = 70;

constexpr std::uint32_t kInk = 0xFF2A1E1A;

std::uint32_t HairOf(std::uint32_t colour) { return MixColour(colour, 0xFF241810, 170); }

// A head: the hair behind and over the top, the face below it.
void DrawHead(Canvas& c, double cx, double cy, double r, std::uint32_t hair, std::uint32_t skin) {
    c.Disc(cx, cy - r * 0.12, r * 1.08, hair);
    c.Disc(cx, cy + r * 0.08, r * 0.92, skin);
}

// Eyes and a mouth on a face of radius r centred at (cx, cy); the kind of
// mouth (0 plain, 1 smile, 2 open) and closed eyes vary the expression.
void DrawFeatures(Canvas& c, double cx, double cy, double r, int mouth, bool closed) {
    const double ex = r * 0.36, ey = cy - r * 0.05, er = std::max(2.0, r * 0.085);
    for (double side : {-1.0, 1.0}) {
        if (closed) {
            c.Line(cx + side * ex - er, ey, cx + side * ex + er, ey, std::max(2.0, er * 0.45), kInk);
        } else {
            c.Disc(cx + side * ex, ey, er, kInk);
            c.Disc(cx + side * ex - er * 0.3, ey - er * 0.35, er * 0.35, 0xFFFFFFFF);
        }
    }
    const double my = cy + r * 0.45, mw = r * 0.22, t = std::max(2.0, r * 0.04);
    if (mouth == 1) {
        c.Line(cx - mw, my - t, cx, my + t * 1.5, t, kInk);
        c.Line(cx, my + t * 1.5, cx + mw, my - t, t, kInk);
    } else if (mouth == 2) {
        c.Disc(cx, my, mw * 0.55, 0xFF8A3A34);
    } else {
        c.Line(cx - mw, my, cx + mw, my, t, kInk);
    }
}

// A standing figure in the clothes' colour: head, neck, shoulders, sleeves
// and hands, a collar and a belt. scale 1 is a head of radius 60.
void DrawFigure(Canvas& c, int cx, int top, double scale, std::uint32_t colour, std::uint32_t skin) {
    const double head = 60 * scale;
    const int shoulder = top + static_cast<int>(head * 2.1);
    const int width = static_cast<int>(head * 2.8), round = static_cast<int>(head / 3);
    const int left = cx - width / 2, bottom = c.height;
    const std::uint32_t sleeve = MixColour(colour, 0xFF000000, 60), trim = MixColour(colour, 0xFFFFFFFF, 110);
    // Sleeves with the hands at their ends.
    for (int side : {-1, 1}) {
        const int ax = side < 0 ? left - round : left + width;
        c.Disc(ax + round / 2.0, shoulder + round, round * 1.1, sleeve);
        c.Fill(ax - round / 2, shoulder + round, round * 2, static_cast<int>(head * 2.4), sleeve);
        c.Disc(ax + round / 2.0, shoulder + round + head * 2.5, round * 0.9, skin);
    }
    // The body with rounded shoulders.
    c.Fill(left, shoulder + round, width, bottom - shoulder - round, colour);
    c.Fill(left + round, shoulder, width - 2 * round, round, colour);
    c.Disc(left + round, shoulder + round, round, colour);
    c.Disc(left + width - round, shoulder + round, round, colour);
    c.Fill(cx - static_cast<int>(head * 0.3), shoulder - static_cast<int>(head * 0.4), static_cast<int>(head * 0.6),
           static_cast<int>(head * 0.6), skin);
    // The collar, the buttons and the belt.
    c.Line(cx - head * 0.55, shoulder, cx, shoulder + head * 0.8, head * 0.12, trim);
    c.Line(cx + head * 0.55, shoulder, cx, shoulder + head * 0.8, head * 0.12, trim);
    for (int b = 1; b <= 3; ++b) c.Disc(cx, shoulder + head * (0.8 + 0.45 * b), head * 0.06, trim);
    c.Fill(left, shoulder + static_cast<int>(head * 2.6), width, static_cast<int>(head * 0.22), sleeve);
    DrawHead(c, cx, top + head, head, HairOf(colour), skin);
}

Canvas StandingPicture(int partWidth, int partHeight, std::uint32_t colour, std::uint32_t colour2,
                       const std::string& label) {
    Canvas c(kBodyWidth + 6 * partWidth, std::max(kBodyHeight, 6 * partHeight));
    Canvas body(kBodyWidth, kBodyHeight);
    DrawFigure(body, kBodyWidth / 2, 120, 2.0, colour, colour2);
    // The body keeps a face of its own: the parts are drawn over it only
    // while the picture is opaque, and it must not stand faceless in a fade.
    DrawFeatures(body, kBodyWidth / 2.0, 240 + 0.08 * 120, 0.92 * 120, 0, false);
    body.TextOutlined(kBodyWidth / 2 - Canvas::TextWidth(label, 5) / 2, 760, label, 5, 0xFFFFFFFF, 0xFF101010);
    c.Paste(body, 0, 0);
    // Expression parts: base, mouth and four eye columns, six rows each; each
    // part is the middle of the face (it is drawn over the face at 590,200),
    // a row per expression.
    const double faceX = kBodyWidth / 2.0 - 590, faceY = 120 + 120 + 0.08 * 120 - 200, faceR = 0.92 * 120;
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 6; ++row) {
            Canvas part(partWidth, partHeight, colour2);
            DrawFeatures(part, faceX * partWidth / 120.0, faceY * partHeight / 120.0, faceR * partWidth / 120.0,
                         row % 3, false);
            c.Paste(part, kBodyWidth + column * partWidth, row * partHeight);
        }
    return c;
}

// The alternative standing picture (travelling clothes): a dark cloak over
// the figure, the same size as the body.
Canvas TravelPicture(std::uint32_t colour, std::uint32_t colour2, const std::string& label) {
    Canvas c(kBodyWidth, kBodyHeight);
    DrawFigure(c, kBodyWidth / 2, 120, 2.0, MixColour(colour, 0xFF302418, 150), colour2);
    c.Fill(kBodyWidth / 2 - 180, 360, 360, 40, 0xFF6A4A2A);   // the cloak's collar
    DrawFeatures(c, kBodyWidth / 2.0, 240 + 0.08 * 120, 0.92 * 120, 0, false);
    c.TextOutlined(kBodyWidth / 2 - Canvas::TextWidth(label, 5) / 2, 760, label, 5, 0xFFFFFFFF, 0xFF101010);
    return c;
}

// Head and shoulders on a face of radius r centred at (cx, cy), the
// shoulders standing on the row `bottom`: the talk window's faces and the
// member lists' portraits are the same bust.
void DrawBust(Canvas& c, double cx, double cy, double r, int bottom, int mouth, std::uint32_t colour,
              std::uint32_t colour2) {
    const double unit = r / 36;
    c.Fill(static_cast<int>(cx - 56 * unit), bottom - static_cast<int>(22 * unit), static_cast<int>(112 * unit),
           static_cast<int>(22 * unit), colour);
    c.Disc(cx - 44 * unit, bottom - 10 * unit, 14 * unit, colour);
    c.Disc(cx + 44 * unit, bottom - 10 * unit, 14 * unit, colour);
    DrawHead(c, cx, cy, r, HairOf(colour), colour2);
    DrawFeatures(c, cx, cy + r * 0.08, r * 0.92, mouth, false);
}

// The small portrait of the side panel and the member dialogs: the talk
// window's bust with its calm look, in a square as high as the portrait at the
// left, the figure's colour fading out behind the label.
Canvas Portrait(std::uint32_t colour, std::uint32_t colour2) {
    Canvas c(kPortraitWidth, kPortraitHeight);
    c.GradientRectH(0, 0, kPortraitWidth, kPortraitHeight, colour, MixColour(colour, 0x00000000, 255));
    c.GradientRect(0, 0, kPortraitHeight, kPortraitHeight, MixColour(colour, 0xFFFFFFFF, 90),
                   MixColour(colour, 0xFF000000, 90));
    const double r = 21;
    DrawBust(c, kPortraitHeight / 2.0, kPortraitHeight - 61 * r / 36, r, kPortraitHeight, 0, colour, colour2);
    return c;
}

// A face of the talk window: head and shoulders; the variants change the expression.
Canvas Face(int variant, std::uint32_t colour, std::uint32_t colour2) {
    Canvas c(kFaceWidth, kFaceHeight);
    c.GradientRect(0, 0, kFaceWidth, kFaceHeight, MixColour(colour, 0xFFFFFFFF, 90), MixColour(colour, 0xFF000000, 90));
    DrawBust(c, kFaceWidth / 2.0, 48, 36, kFaceHeight, (variant - 1) % 3, colour, colour2);
    return c;
}

}  // namespace

void MakeCharaPictures(Output& out) {
    const fs::path list = out.data / "pictures" / "charas.tsv";
    if (SourceParts(list.parent_path(), "charas").empty()) return;
    for (const TableRow& row : ReadListSource(list, 7)) {
        const int id = ListInt(list, row, 0), faces = ListInt(list, row, 1);
        const int partWidth = ListInt(list, row, 2), partHeight = ListInt(list, row, 3);
        const std::string where = row.file + ":" + std::to_string(row.line) + ": ";
        if (id < 1 || id >= 400) throw std::runtime_error(where + "speakers are EventChara rows 1..399");
        if (faces < 1 || faces > 50) throw std::runtime_error(where + "faces are 1..50");
        if (partWidth < 1 || partHeight < 1) throw std::runtime_error(where + "parts need a size");
        const std::uint32_t colour = ListColour(list, row, 4), colour2 = ListColour(list, row, 5);
        out.SavePng(Numbered("resource/chara_t/t%03d.png", id),
                    StandingPicture(partWidth, partHeight, colour, colour2, row.fields[6]));
        out.SavePng(Numbered("resource/chara_s/i%03d_01.png", id), Portrait(colour, colour2));
        out.SavePng(Numbered("resource/chara_t_eki/eki%03d_1.png", id),
                    TravelPicture(colour, colour2, row.fields[6]));
        for (int f = 1; f <= faces; ++f)
            out.SavePng(Numbered("resource/chara_f/i%03d_", id) + Numbered("%02d.png", f), Face(f, colour, colour2));
    }
}
