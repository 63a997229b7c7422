// Event stills: full-screen pictures "resource/still/stNNN.png" that the
// script command HCG shows; their ImageStillDetail rows are written by hand.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tools/datagen/scenario_data.h"
#include "tools/datagen/table_convert.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A flat field with a disc and a caption; the corners keep the field colour.
Canvas StillPicture(std::uint32_t colour, std::uint32_t colour2, const std::string& label) {
    Canvas c(kWidth, kHeight, colour);
    c.Disc(kWidth / 2.0, kHeight / 2.0 - 40, 180, colour2);
    if (label != "-") {
        const int scale = Canvas::FitScale(label, kWidth - 200, 8);
        c.TextOutlined(kWidth / 2 - Canvas::TextWidth(label, scale) / 2, kHeight - 160, label, scale, 0xFFFFFFFF,
                       0xFF101010);
    }
    return c;
}

}  // namespace

void MakeStillPictures(Output& out) {
    const fs::path list = out.data / "pictures" / "stills.tsv";
    if (SourceParts(list.parent_path(), "stills").empty()) return;
    for (const TableRow& row : ReadListSource(list, 4)) {
        const int id = ListInt(list, row, 0);
        if (id < 1 || id >= 3000)
            throw std::runtime_error(row.file + ":" + std::to_string(row.line) + ": stills are 1..2999");
        out.SavePng(Numbered("resource/still/st%03d.png", id),
                    StillPicture(ListColour(list, row, 1), ListColour(list, row, 2), row.fields[3]));
    }
}
