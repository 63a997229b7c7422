// The speakers' pictures: a standing picture with its expression parts, its
// alternative in travelling clothes, the faces shown in the talk window and
// the small portrait of the member lists. Members and most speakers share one
// figure in their own colours; a clerk (Nell) has a look of her own, so that
// she is not taken for one of the player's members: copper hair in a bun,
// spectacles, and an apron over a dark dress.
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
constexpr std::uint32_t kCopperHair = 0xFFB4582C;
constexpr std::uint32_t kApron = 0xFFF4EEE2;

// Who a picture shows: the clothes' colour, the skin's, and whether it is
// the clerk's own look rather than the shared figure.
struct Look {
    std::uint32_t colour = 0, skin = 0;
    bool clerk = false;
};

std::uint32_t HairOf(const Look& look) {
    return look.clerk ? kCopperHair : MixColour(look.colour, 0xFF241810, 170);
}

// A head: the hair behind and over the top, the face below it. The clerk
// wears hers in a bun, with locks beside the cheeks and a straight fringe.
void DrawHead(Canvas& c, double cx, double cy, double r, const Look& look) {
    const std::uint32_t hair = HairOf(look);
    if (look.clerk) {
        c.Disc(cx, cy - r * 1.02, r * 0.46, hair);
        for (double side : {-1.0, 1.0}) c.Disc(cx + side * r * 0.8, cy + r * 0.42, r * 0.34, hair);
    }
    c.Disc(cx, cy - r * 0.12, r * 1.08, hair);
    c.Disc(cx, cy + r * 0.08, r * 0.92, look.skin);
    if (look.clerk) c.Disc(cx, cy - r * 0.72, r * 0.56, hair);
}

// Eyes and a mouth on a face of radius r centred at (cx, cy); the kind of
// mouth (0 plain, 1 smile, 2 open) and closed eyes vary the expression. The
// clerk looks through round spectacles.
void DrawFeatures(Canvas& c, double cx, double cy, double r, int mouth, bool closed, const Look& look) {
    const double ex = r * 0.36, ey = cy - r * 0.05, er = std::max(2.0, r * 0.085);
    if (look.clerk) {
        const double lens = er * 2.3, rim = std::max(1.5, r * 0.035);
        c.Line(cx - ex + lens, ey, cx + ex - lens, ey, rim, kInk);
        for (double side : {-1.0, 1.0}) {
            c.Disc(cx + side * ex, ey, lens, kInk);
            c.Disc(cx + side * ex, ey, lens - rim, MixColour(look.skin, 0xFFFFFFFF, 120));
        }
    }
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
// and hands, a collar and a belt; the clerk's dress has narrower shoulders,
// a bow at the neck and an apron in place of collar and belt. scale 1 is a
// head of radius 60.
void DrawFigure(Canvas& c, int cx, int top, double scale, const Look& look) {
    const std::uint32_t colour = look.colour, skin = look.skin;
    const double head = 60 * scale;
    const int shoulder = top + static_cast<int>(head * 2.1);
    const int width = static_cast<int>(head * (look.clerk ? 2.3 : 2.8)), round = static_cast<int>(head / 3);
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
    if (look.clerk) {
        // The apron with its bib and pocket, and a bow at the neck.
        const int bib = static_cast<int>(head * 0.9), skirt = static_cast<int>(head * 1.9);
        c.Fill(cx - bib / 2, shoulder + static_cast<int>(head * 0.5), bib, static_cast<int>(head * 1.4), kApron);
        c.Fill(cx - skirt / 2, shoulder + static_cast<int>(head * 1.8), skirt, bottom, kApron);
        c.Fill(cx - skirt / 4, shoulder + static_cast<int>(head * 2.4), skirt / 2, static_cast<int>(head * 0.5),
               MixColour(kApron, colour, 40));
        for (double side : {-1.0, 1.0}) c.Disc(cx + side * head * 0.2, shoulder + head * 0.1, head * 0.16, trim);
        c.Disc(cx, shoulder + head * 0.1, head * 0.08, sleeve);
    } else {
        // The collar, the buttons and the belt.
        c.Line(cx - head * 0.55, shoulder, cx, shoulder + head * 0.8, head * 0.12, trim);
        c.Line(cx + head * 0.55, shoulder, cx, shoulder + head * 0.8, head * 0.12, trim);
        for (int b = 1; b <= 3; ++b) c.Disc(cx, shoulder + head * (0.8 + 0.45 * b), head * 0.06, trim);
        c.Fill(left, shoulder + static_cast<int>(head * 2.6), width, static_cast<int>(head * 0.22), sleeve);
    }
    DrawHead(c, cx, top + head, head, look);
}

Canvas StandingPicture(int partWidth, int partHeight, const Look& look, const std::string& label) {
    Canvas c(kBodyWidth + 6 * partWidth, std::max(kBodyHeight, 6 * partHeight));
    Canvas body(kBodyWidth, kBodyHeight);
    DrawFigure(body, kBodyWidth / 2, 120, 2.0, look);
    // The body keeps a face of its own: the parts are drawn over it only
    // while the picture is opaque, and it must not stand faceless in a fade.
    DrawFeatures(body, kBodyWidth / 2.0, 240 + 0.08 * 120, 0.92 * 120, 0, false, look);
    body.TextOutlined(kBodyWidth / 2 - Canvas::TextWidth(label, 5) / 2, 760, label, 5, 0xFFFFFFFF, 0xFF101010);
    c.Paste(body, 0, 0);
    // Expression parts: base, mouth and four eye columns, six rows each; each
    // part is the middle of the face (it is drawn over the face at 590,200),
    // a row per expression.
    const double faceX = kBodyWidth / 2.0 - 590, faceY = 120 + 120 + 0.08 * 120 - 200, faceR = 0.92 * 120;
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 6; ++row) {
            Canvas part(partWidth, partHeight, look.skin);
            DrawFeatures(part, faceX * partWidth / 120.0, faceY * partHeight / 120.0, faceR * partWidth / 120.0,
                         row % 3, false, look);
            c.Paste(part, kBodyWidth + column * partWidth, row * partHeight);
        }
    return c;
}

// The alternative standing picture (travelling clothes): a dark cloak over
// the figure, the same size as the body.
Canvas TravelPicture(const Look& look, const std::string& label) {
    Canvas c(kBodyWidth, kBodyHeight);
    Look cloaked = look;
    cloaked.colour = MixColour(look.colour, 0xFF302418, 150);
    DrawFigure(c, kBodyWidth / 2, 120, 2.0, cloaked);
    c.Fill(kBodyWidth / 2 - 180, 360, 360, 40, 0xFF6A4A2A);   // the cloak's collar
    DrawFeatures(c, kBodyWidth / 2.0, 240 + 0.08 * 120, 0.92 * 120, 0, false, look);
    c.TextOutlined(kBodyWidth / 2 - Canvas::TextWidth(label, 5) / 2, 760, label, 5, 0xFFFFFFFF, 0xFF101010);
    return c;
}

// Head and shoulders on a face of radius r centred at (cx, cy), the
// shoulders standing on the row `bottom`: the talk window's faces and the
// member lists' portraits are the same bust.
void DrawBust(Canvas& c, double cx, double cy, double r, int bottom, int mouth, const Look& look) {
    const double unit = r / 36, shoulders = look.clerk ? 46 : 56;
    c.Fill(static_cast<int>(cx - shoulders * unit), bottom - static_cast<int>(22 * unit),
           static_cast<int>(2 * shoulders * unit), static_cast<int>(22 * unit), look.colour);
    c.Disc(cx - (shoulders - 12) * unit, bottom - 10 * unit, 14 * unit, look.colour);
    c.Disc(cx + (shoulders - 12) * unit, bottom - 10 * unit, 14 * unit, look.colour);
    if (look.clerk) {
        // The apron's bib under a bow.
        c.Fill(static_cast<int>(cx - 14 * unit), bottom - static_cast<int>(14 * unit), static_cast<int>(28 * unit),
               static_cast<int>(14 * unit), kApron);
        const std::uint32_t bow = MixColour(look.colour, 0xFFFFFFFF, 110);
        for (double side : {-1.0, 1.0}) c.Disc(cx + side * 6 * unit, bottom - 19 * unit, 5 * unit, bow);
    }
    DrawHead(c, cx, cy, r, look);
    DrawFeatures(c, cx, cy + r * 0.08, r * 0.92, mouth, false, look);
}

// The small portrait of the side panel and the member dialogs: the talk
// window's bust with its calm look, in a square as high as the portrait at the
// left, the figure's colour fading out behind the label.
Canvas Portrait(const Look& look) {
    const std::uint32_t colour = look.colour;
    Canvas c(kPortraitWidth, kPortraitHeight);
    c.GradientRectH(0, 0, kPortraitWidth, kPortraitHeight, colour, MixColour(colour, 0x00000000, 255));
    c.GradientRect(0, 0, kPortraitHeight, kPortraitHeight, MixColour(colour, 0xFFFFFFFF, 90),
                   MixColour(colour, 0xFF000000, 90));
    const double r = 21;
    DrawBust(c, kPortraitHeight / 2.0, kPortraitHeight - 61 * r / 36, r, kPortraitHeight, 0, look);
    return c;
}

// A face of the talk window: head and shoulders; the variants change the expression.
Canvas Face(int variant, const Look& look) {
    Canvas c(kFaceWidth, kFaceHeight);
    c.GradientRect(0, 0, kFaceWidth, kFaceHeight, MixColour(look.colour, 0xFFFFFFFF, 90),
                   MixColour(look.colour, 0xFF000000, 90));
    DrawBust(c, kFaceWidth / 2.0, 48, 36, kFaceHeight, (variant - 1) % 3, look);
    return c;
}

}  // namespace

void MakeCharaPictures(Output& out) {
    const fs::path list = out.data / "pictures" / "charas.tsv";
    if (SourceParts(list.parent_path(), "charas").empty()) return;
    for (const TableRow& row : ReadListSource(list, 8)) {
        const int id = ListInt(list, row, 0), faces = ListInt(list, row, 1);
        const int partWidth = ListInt(list, row, 2), partHeight = ListInt(list, row, 3);
        const std::string where = row.file + ":" + std::to_string(row.line) + ": ";
        if (id < 1 || id >= 400) throw std::runtime_error(where + "speakers are EventChara rows 1..399");
        if (faces < 1 || faces > 50) throw std::runtime_error(where + "faces are 1..50");
        if (partWidth < 1 || partHeight < 1) throw std::runtime_error(where + "parts need a size");
        const std::string& kind = row.fields[7];
        if (kind != "member" && kind != "clerk")
            throw std::runtime_error(where + "the look is member or clerk, not \"" + kind + "\"");
        const Look look{ListColour(list, row, 4), ListColour(list, row, 5), kind == "clerk"};
        out.SavePng(Numbered("resource/chara_t/t%03d.png", id),
                    StandingPicture(partWidth, partHeight, look, row.fields[6]));
        out.SavePng(Numbered("resource/chara_s/i%03d_01.png", id), Portrait(look));
        out.SavePng(Numbered("resource/chara_t_eki/eki%03d_1.png", id), TravelPicture(look, row.fields[6]));
        for (int f = 1; f <= faces; ++f)
            out.SavePng(Numbered("resource/chara_f/i%03d_", id) + Numbered("%02d.png", f), Face(f, look));
    }
}
