// The speakers' pictures: a standing picture with its expression parts, its
// alternative in travelling clothes, the faces shown in the talk window and
// the small portrait of the member lists.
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

void DrawFigure(Canvas& c, int cx, int top, double scale, std::uint32_t colour, std::uint32_t colour2) {
    const double head = 60 * scale;
    c.Disc(cx, top + head, head, colour2);
    c.Fill(cx - static_cast<int>(head * 1.4), top + static_cast<int>(head * 2.1), static_cast<int>(head * 2.8),
           static_cast<int>(head * 5), colour);
}

Canvas StandingPicture(int partWidth, int partHeight, std::uint32_t colour, std::uint32_t colour2,
                       const std::string& label) {
    Canvas c(kBodyWidth + 6 * partWidth, std::max(kBodyHeight, 6 * partHeight));
    DrawFigure(c, kBodyWidth / 2, 120, 2.0, colour, colour2);
    c.TextOutlined(kBodyWidth / 2 - Canvas::TextWidth(label, 5) / 2, 760, label, 5, 0xFFFFFFFF, 0xFF101010);
    // Expression parts: base, mouth and four eye columns, six rows each.
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 6; ++row) {
            const int x = kBodyWidth + column * partWidth, y = row * partHeight;
            c.Fill(x, y, partWidth, partHeight, colour2);
            c.Fill(x + partWidth / 4, y + partHeight / 2, partWidth / 2, std::max(2, partHeight / 10),
                   0xFF302020);
        }
    return c;
}

// The alternative standing picture (travelling clothes): a dark cloak over
// the figure, the same size as the body.
Canvas TravelPicture(std::uint32_t colour, std::uint32_t colour2, const std::string& label) {
    Canvas c(kBodyWidth, kBodyHeight);
    DrawFigure(c, kBodyWidth / 2, 120, 2.0, MixColour(colour, 0xFF302418, 150), colour2);
    c.Fill(kBodyWidth / 2 - 180, 360, 360, 40, 0xFF6A4A2A);   // the cloak's collar
    c.TextOutlined(kBodyWidth / 2 - Canvas::TextWidth(label, 5) / 2, 760, label, 5, 0xFFFFFFFF, 0xFF101010);
    return c;
}

// The small portrait of the side panel and the member dialogs: the head on
// the figure's colour with the name beside it.
Canvas Portrait(std::uint32_t colour, std::uint32_t colour2, const std::string& label) {
    Canvas c(kPortraitWidth, kPortraitHeight, colour);
    c.Disc(kPortraitHeight / 2.0, kPortraitHeight / 2.0, kPortraitHeight / 2.0 - 6, colour2);
    c.Disc(kPortraitHeight / 2.0 - 9, kPortraitHeight / 2.0 - 2, 3, 0xFF202020);
    c.Disc(kPortraitHeight / 2.0 + 9, kPortraitHeight / 2.0 - 2, 3, 0xFF202020);
    c.TextOutlined(kPortraitHeight + 8, kPortraitHeight / 2 - 10, label, 3, 0xFFFFFFFF, 0xFF101010);
    return c;
}

Canvas Face(int variant, std::uint32_t colour, std::uint32_t colour2) {
    Canvas c(kFaceWidth, kFaceHeight, colour);
    c.Disc(kFaceWidth / 2.0, kFaceHeight / 2.0 + 4, 40, colour2);
    c.Disc(kFaceWidth / 2.0 - 14, kFaceHeight / 2.0, 5, 0xFF202020);
    c.Disc(kFaceWidth / 2.0 + 14, kFaceHeight / 2.0, 5, 0xFF202020);
    c.Text(6, 6, std::to_string(variant), 2, 0xFFFFFFFF);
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
        out.SavePng(Numbered("resource/chara_s/i%03d_01.png", id), Portrait(colour, colour2, row.fields[6]));
        out.SavePng(Numbered("resource/chara_t_eki/eki%03d_1.png", id),
                    TravelPicture(colour, colour2, row.fields[6]));
        for (int f = 1; f <= faces; ++f)
            out.SavePng(Numbered("resource/chara_f/i%03d_", id) + Numbered("%02d.png", f), Face(f, colour, colour2));
    }
}
