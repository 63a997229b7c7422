// The generated sample game folder: table files in the game's format, pictures
// that match their rows, sounds with loop ranges, the files that start-up and
// the title screen name, the archive, and the converter's refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_phase.h"
#include "field/main/scene_main.h"
#include "files/file_layer.h"
#include "kit/sound/audio_decode.h"
#include "kit/kit.h"
#include "kit/kit_gfx.h"
#include "framework/scene_gadget.h"
#include "menus/title/scene_start.h"
#include "menus/town/menu_main_side.h"
#include "menus/title/scene_title.h"
#include "menus/town/menu_main_dungeon_list.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"
#include "tests/e2e/shot.h"
#include "tools/datagen/table_schema.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGame = GALVORNE_GAME_DIR;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += c < 128 ? char(c) : '?';
    return out;
}

// A table file cut into lines and fields the way the game reads it: CR LF
// ends a line, every tab separates two fields, a tab at the very end adds none.
struct TableFile {
    bool bom = false;
    bool crlfOnly = true;     // no lone CR or LF anywhere
    bool endsWithCrLf = true;
    std::vector<std::vector<std::u16string>> rows;
    std::map<int, std::size_t> byId;

    const std::vector<std::u16string>* Row(int id) const {
        const auto it = byId.find(id);
        return it == byId.end() ? nullptr : &rows[it->second];
    }
    int Int(int id, std::size_t column) const {
        const auto* row = Row(id);
        return row && column < row->size() ? std::stoi(Narrow((*row)[column])) : -1;
    }
};

TableFile ReadTableFile(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    TableFile file;
    file.bom = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(u"\r\n", start);
        std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (end == std::u16string::npos) file.endsWithCrLf = false;
        if (line.find(u'\r') != std::u16string::npos || line.find(u'\n') != std::u16string::npos)
            file.crlfOnly = false;
        start = end == std::u16string::npos ? text.size() : end + 2;
        if (line.empty()) continue;   // skipped, as the game skips it
        if (line.back() == u'\t') line.pop_back();
        std::vector<std::u16string> fields;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find(u'\t', from);
            fields.push_back(line.substr(from, tab == std::u16string::npos ? std::u16string::npos : tab - from));
            if (tab == std::u16string::npos) break;
            from = tab + 1;
        }
        file.byId[std::stoi(Narrow(fields[0]))] = file.rows.size();
        file.rows.push_back(std::move(fields));
    }
    return file;
}

const TableFile& GameTable(const std::string& name) {
    static std::map<std::string, TableFile> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.emplace(name, ReadTableFile(kGame / "Data" / "gadget" / (name + ".txt"))).first;
    return it->second;
}

struct PngPicture {
    int width = 0, height = 0;
};

PngPicture PngSize(const fs::path& path) {
    PngPicture p;
    std::vector<std::uint32_t> pixels;
    if (!KitReadPngFile(path.string(), &p.width, &p.height, pixels)) p = {};
    return p;
}

std::string Numbered(const char* pattern, int value) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

}  // namespace

TEST(SampleDataTables, EveryTableFileHasBomCrLfAndItsFieldCount) {
    int filled = 0;
#define CHECK_TABLE(name, row, capacity, fields)                                              \
    {                                                                                         \
        SCOPED_TRACE(#name);                                                                  \
        ASSERT_TRUE(fs::exists(kGame / "Data" / "gadget" / (#name ".txt")));                  \
        const TableFile& file = GameTable(#name);                                                 \
        EXPECT_TRUE(file.bom);                                                                \
        EXPECT_TRUE(file.crlfOnly);                                                           \
        EXPECT_TRUE(file.endsWithCrLf);                                                       \
        for (const auto& r : file.rows) {                                                     \
            EXPECT_EQ(r.size(), std::size_t(fields)) << "row " << Narrow(r[0]);               \
            const int id = std::stoi(Narrow(r[0]));                                           \
            EXPECT_TRUE(id >= 0 && id < capacity) << "row " << id;                            \
        }                                                                                     \
        EXPECT_EQ(file.byId.size(), file.rows.size()) << "an id appears twice";               \
        filled += file.rows.empty() ? 0 : 1;                                                  \
    }
    GALVORNE_TABLES(CHECK_TABLE)
#undef CHECK_TABLE
    EXPECT_GE(filled, 10);
}

TEST(SampleDataTables, ImageRowsLieInsideTheirSheets) {
    std::map<int, PngPicture> sheets;
    const TableFile& image = GameTable("Image");
    ASSERT_FALSE(image.rows.empty());
    for (const auto& [id, index] : image.byId) {
        SCOPED_TRACE("Image " + std::to_string(id));
        const int height = image.Int(id, 2), sheet = image.Int(id, 5), width = image.Int(id, 6);
        const int x = image.Int(id, 7), y = image.Int(id, 8);
        EXPECT_EQ(image.Int(id, 1), 0) << "the handle column must start at 0";
        if (!sheets.count(sheet))
            sheets[sheet] = PngSize(kGame / "resource" / "cg" / Numbered("imagearchive_%02d.png", sheet));
        const PngPicture page = sheets[sheet];
        ASSERT_GT(page.width, 0) << "sheet " << sheet << " is missing or unreadable";
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + width <= page.width && y + height <= page.height);
    }
}

// An Image row's pixels cut from its sheet, 0xAARRGGBB; empty when unreadable.
struct SheetCut {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

SheetCut CutFromPage(const fs::path& path, int left, int top, int width, int height) {
    SheetCut cut;
    int pageWidth = 0, pageHeight = 0;
    std::vector<std::uint32_t> page;
    if (!KitReadPngFile(path.string(), &pageWidth, &pageHeight, page) || left + width > pageWidth ||
        top + height > pageHeight)
        return cut;
    cut.width = width;
    cut.height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) cut.pixels.push_back(page[static_cast<std::size_t>(top + y) * pageWidth + left + x]);
    return cut;
}

SheetCut CutFromSheet(int id) {
    const TableFile& image = GameTable("Image");
    if (!image.byId.count(id)) return {};
    const fs::path sheet = kGame / "resource" / "cg" / Numbered("imagearchive_%02d.png", image.Int(id, 5));
    return CutFromPage(sheet, image.Int(id, 7), image.Int(id, 8), image.Int(id, 6), image.Int(id, 2));
}

SheetCut CutIcon(int id) {
    const TableFile& icon = GameTable("ImageIcon");
    if (!icon.byId.count(id)) return {};
    const fs::path sheet = kGame / "resource" / "icon" / Numbered("iconlist_%02d.png", icon.Int(id, 4));
    return CutFromPage(sheet, icon.Int(id, 9), icon.Int(id, 10), icon.Int(id, 8), icon.Int(id, 7));
}

// A rectangle on the screen, its right and bottom edges outside it.
struct LayoutRect {
    int x1, y1, x2, y2;
    bool Meets(const LayoutRect& o) const { return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2; }
};

// The contrast ratio of two colours by their relative luminance (sRGB).
double Contrast(std::uint32_t a, std::uint32_t b) {
    const auto luminance = [](std::uint32_t argb) {
        double sum = 0;
        const double weights[3] = {0.2126, 0.7152, 0.0722};
        for (int k = 0; k < 3; ++k) {
            const double c = ((argb >> (16 - 8 * k)) & 0xFF) / 255.0;
            sum += weights[k] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The title rolls its sky (Image 705) down over its own top while the
// opening runs: the picture's last rows must join its first, or a strip of
// the town shows along the top of the screen.
TEST(SampleDataTables, TheTitlesSkyEndsAsItBegins) {
    const SheetCut sky = CutFromSheet(705);
    ASSERT_GT(sky.height, 40);
    int apart = 0;
    for (int y = sky.height - 40; y < sky.height; ++y)
        for (int x = 0; x < sky.width; ++x) apart += !Near(sky.At(x, y), sky.At(x, 0), 6);
    // A star may touch the first row; the town would fill the rows.
    EXPECT_LT(apart, sky.width) << "pixels of the sky's last 40 rows unlike its first row";
}

// The opening rolls the sky up over its own top, so its last 480 rows come
// in above its first: every row is plain night sky with a star here and
// there, each row close to the next and the last close to the first, or a
// skyline or a seam shows at the top of the screen.
TEST(SampleDataTables, TheTitlesSkyRollsOverItsOwnTopWithoutASeam) {
    const SheetCut sky = CutFromSheet(705);
    ASSERT_GT(sky.height, 1);
    std::vector<std::uint32_t> plain;   // the colour most of each row has
    for (int y = 0; y < sky.height; ++y) {
        std::map<std::uint32_t, int> count;
        for (int x = 0; x < sky.width; ++x) ++count[sky.At(x, y) & 0xFFFFFFu];
        plain.push_back(std::max_element(count.begin(), count.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first);
    }
    int unplainRows = 0, seams = 0;
    for (int y = 0; y < sky.height; ++y) {
        int unlike = 0;
        for (int x = 0; x < sky.width; ++x) unlike += !Near(sky.At(x, y), plain[y], 8);
        unplainRows += unlike > sky.width / 20;
        seams += !Near(plain[y], plain[(y + 1) % sky.height], 3);
    }
    EXPECT_EQ(unplainRows, 0) << "rows of the sky with something standing in them";
    EXPECT_EQ(seams, 0) << "rows of the sky that part from the next, the last row's next being the first";
}

// The chest's four commands share one button picture and are drawn as
// pictures over it: each must tell itself apart across the bar, not only by
// a small tab at its left end.
TEST(SampleDataTables, TheChestsCommandsDifferAcrossTheirBars) {
    const int commands[] = {1088, 1085, 1087, 1086};   // open, inspect, disarm, leave
    const SheetCut button = CutFromSheet(1083);
    ASSERT_GT(button.width, 0);
    std::vector<SheetCut> cuts;
    for (int id : commands) {
        cuts.push_back(CutFromSheet(id));
        ASSERT_EQ(cuts.back().width, button.width) << "Image " << id << " spans its button";
        ASSERT_EQ(cuts.back().height, button.height) << "Image " << id;
    }
    // Past the tab, the right three quarters of the bar.
    const int from = button.width / 4;
    const auto marked = [&](const SheetCut& c, int x, int y) { return (c.pixels[static_cast<std::size_t>(y) * c.width + x] >> 24) != 0; };
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        int drawn = 0;
        for (int y = 0; y < button.height; ++y)
            for (int x = from; x < button.width; ++x) drawn += marked(cuts[i], x, y);
        EXPECT_GT(drawn, button.height * button.width / 40) << "Image " << commands[i] << " leaves its bar empty";
        for (std::size_t j = 0; j < i; ++j) {
            int differ = 0, either = 0;
            for (int y = 0; y < button.height; ++y)
                for (int x = from; x < button.width; ++x) {
                    const bool a = marked(cuts[i], x, y), b = marked(cuts[j], x, y);
                    differ += a != b;
                    either += a || b;
                }
            EXPECT_GT(differ * 5, either) << "Images " << commands[i] << " and " << commands[j] << " look alike";
        }
    }
}

// The floor's number and sign, which the field's frame draws over whatever
// the battle drew, stand clear of the chest screen's frames.
TEST(SampleDataTables, TheFloorLabelStandsClearOfTheChestScreen) {
    const TableFile& child = GameTable("DesignScreenChild");
    const TableFile& screen = GameTable("DesignScreen");
    const TableFile& number = GameTable("FontNumber");
    const auto origin = [&](int id, int column) { return screen.Int(child.Int(id, 15), column); };
    const auto picture = [&](int id) {
        const SheetCut cut = CutFromSheet(child.Int(id, 9));
        const int x = origin(id, 9) + child.Int(id, 18), y = origin(id, 10) + child.Int(id, 19);
        return LayoutRect{x, y, x + cut.width, y + cut.height};
    };
    const int font = child.Int(290, 6), digits = child.Int(290, 5);
    const int x = origin(290, 9) + child.Int(290, 18), y = origin(290, 10) + child.Int(290, 19);
    ASSERT_GT(number.Int(font, 6), 0);
    const LayoutRect floor[] = {
        {x, y, x + (digits - 1) * number.Int(font, 7) + number.Int(font, 6), y + number.Int(font, 3)}, picture(294)};
    for (int frame : {600, 602, 603}) {
        const LayoutRect q = picture(frame);
        for (const LayoutRect& r : floor)
            EXPECT_FALSE(r.Meets(q))
                << "the floor label at " << r.x1 << "," << r.y1 << " meets DesignScreenChild " << frame;
    }
}

// A picture reads the same in every language, so none carries a word: the
// labels painted into the sample pictures are marks ("@name"), digits or a
// lone letter, and the words are the texts the screens draw.
TEST(SampleDataTables, NoPictureCarriesAWord) {
    const fs::path pictures = fs::path(GALVORNE_TEST_DATA).parent_path().parent_path().parent_path() / "data" / "pictures";
    const std::set<std::string> labelled = {"solid", "tab", "command", "badge", "panel", "button", "frame", "band"};
    int read = 0;
    for (const auto& entry : fs::directory_iterator(pictures)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("images", 0) != 0) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> fields;
            std::stringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
            // The title's logo spells the game's name, a name in every language, and nothing more.
            if (fields.size() >= 9 && fields[4] == "logo") {
                EXPECT_EQ(fields[8], "GALVORNE") << name << ": picture " << fields[0];
                continue;
            }
            if (fields.size() < 9 || !labelled.count(fields[4])) continue;
            ++read;
            const std::string& label = fields[8];
            if (label.empty()) continue;
            if (label[0] == '@') {
                // Every line of a marked label is marks too.
                for (std::size_t bar = label.find('|'); bar != std::string::npos; bar = label.find('|', bar + 1))
                    EXPECT_EQ(label[bar + 1 < label.size() ? bar + 1 : bar], '@')
                        << name << ": picture " << fields[0] << " says \"" << label << "\"";
                continue;
            }
            for (std::size_t i = 0; i + 1 < label.size(); ++i)
                EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(label[i])) &&
                             std::isalpha(static_cast<unsigned char>(label[i + 1])))
                    << name << ": picture " << fields[0] << " says \"" << label << "\"";
        }
    }
    EXPECT_GT(read, 50);
}

// An icon drawn at its button's own place leaves the button's 2-pixel frame
// whole: the chest's four command icons over their button.
TEST(SampleDataTables, IconsOverAButtonStayInsideItsFrame) {
    struct Over {
        int button;
        std::vector<int> icons;
    };
    constexpr int kFrame = 2;
    for (const Over& over : {Over{1083, {1088, 1085, 1087, 1086}}}) {
        const SheetCut button = CutFromSheet(over.button);
        ASSERT_GT(button.height, 2 * kFrame);
        for (int id : over.icons) {
            const SheetCut icon = CutFromSheet(id);
            ASSERT_GT(icon.height, 0) << id;
            int onFrame = 0;
            for (int y = 0; y < icon.height; ++y)
                for (int x = 0; x < icon.width; ++x) {
                    const bool inside = x >= kFrame && y >= kFrame && x < button.width - kFrame &&
                                        y < button.height - kFrame;
                    onFrame += icon.At(x, y) >> 24 != 0 && !inside;
                }
            EXPECT_EQ(onFrame, 0) << "pixels of Image " << id << " over the frame of Image " << over.button;
        }
    }
}

// The save and load screens' five rows of cells end above the key guide's
// band, and the LATEST badge, drawn at its cell's corner, leaves the cell's
// first caption line (the play time, from 20,6) clear.
TEST(SampleDataTables, SaveCellsClearTheGuideAndTheBadgeClearsTheirCaption) {
    const TableFile& child = GameTable("DesignScreenChild");
    const int cellTop = child.Int(306, 19), cellStep = child.Int(306, 14);
    const SheetCut cell = CutFromSheet(child.Int(306, 9));
    EXPECT_LE(cellTop + 4 * cellStep + cell.height, child.Int(313, 19)) << "the last row reaches the guide";
    const SheetCut badge = CutFromSheet(729);
    int overCaption = 0;
    for (int y = 6; y < std::min(badge.height, 34); ++y)
        for (int x = 20; x < std::min(badge.width, 220); ++x) overCaption += badge.At(x, y) >> 24 != 0;
    EXPECT_EQ(overCaption, 0) << "badge pixels over the play time";
}

// Layout pictures that are shown at once and must not meet: the floor's
// sign under the description band, which a hovered battle command fills.
TEST(SampleDataTables, PicturesShownTogetherDoNotMeet) {
    const TableFile& child = GameTable("DesignScreenChild");
    const auto placed = [&child](int id) {
        const SheetCut picture = CutFromSheet(child.Int(id, 9));
        const int x = child.Int(id, 18), y = child.Int(id, 19);
        return LayoutRect{x, y, x + picture.width, y + picture.height};
    };
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{294, 280}}) {
        const LayoutRect r = placed(a), q = placed(b);
        EXPECT_FALSE(r.Meets(q)) << "DesignScreenChild " << a << " meets " << b;
    }
}

// The key guide's two rows (line 0, and line 3 under it while an ability
// of the member panel is hovered) and the description band along the top
// stand clear of the side panel's roster slots, its funds and its play time.
TEST(SampleDataTables, TheKeyGuidesRowsAndTheDescriptionBandClearTheSidePanel) {
    const TableFile& child = GameTable("DesignScreenChild");
    const auto placed = [&child](int id, int picture, int row) {
        const SheetCut cut = CutFromSheet(picture > 0 ? picture : child.Int(id, 9));
        const int x = child.Int(id, 18), y = child.Int(id, 19) + row * child.Int(id, 14);
        return LayoutRect{x, y, x + cut.width, y + cut.height};
    };
    std::vector<std::pair<std::string, LayoutRect>> panel = {{"the funds", placed(398, 0, 0)},
                                                             {"the play time", placed(326, 0, 0)}};
    for (int slot = 0; slot < 8; ++slot) panel.push_back({"roster slot " + std::to_string(slot), placed(321, 0, slot)});
    const std::pair<std::string, LayoutRect> over[] = {{"guide row 0", placed(313, 736, 0)},
                                                 {"guide row 1", placed(313, 817, 1)},
                                                 {"the description band", placed(280, 0, 0)}};
    for (const auto& [what, g] : over) {
        ASSERT_GT(g.y2, g.y1) << what;
        for (const auto& [name, r] : panel) {
            ASSERT_GT(r.y2, r.y1) << name;
            EXPECT_FALSE(g.Meets(r)) << what << " meets " << name;
        }
    }
}

// The description band (DesignScreenChild 280) shows along the top of the
// screen whenever what the pointer rests on has a help line: over the town,
// the floor, the battle and its chest, and every dialog (class change,
// skill actions, formation, tactics, the skill tree, the libraries, the
// options, save and load, ...). So no row, label or icon of any screen lies
// under it. Only the pictures behind a screen may: a dialog's band or the
// field's frame, as wide as the description band or wider, and the
// standing pictures of the member panel, the character dialog and the
// level-up dialog. A row's steps run right and down, so its first cell is
// the one nearest the band.
TEST(SampleDataTables, NoRowLabelOrIconLiesUnderTheDescriptionBand) {
    constexpr int kBand = 280;
    const std::set<int> standingPictures = {331, 345, 592};
    const TableFile& child = GameTable("DesignScreenChild");
    const TableFile& screen = GameTable("DesignScreen");
    const TableFile& image = GameTable("Image");
    const TableFile& font = GameTable("Font");
    const auto placed = [&](int id) {
        const int layout = child.Int(id, 15), picture = child.Int(id, 9);
        const int x = child.Int(id, 18) + std::max(0, screen.Int(layout, 9));
        const int y = child.Int(id, 19) + std::max(0, screen.Int(layout, 10));
        if (picture > 0) return LayoutRect{x, y, x + image.Int(picture, 6), y + image.Int(picture, 2)};
        // A text (or an icon the code picks) as tall as a line of the row's
        // font; a right-aligned one ends at x.
        const int line = std::max(1, font.Int(child.Int(id, 4), 7) * 3 / 2);
        return child.Int(id, 2) == 1 ? LayoutRect{x - 1, y, x, y + line} : LayoutRect{x, y, x + 1, y + line};
    };
    const LayoutRect band = placed(kBand);
    ASSERT_GT(band.x2 - band.x1, 0);
    ASSERT_GT(band.y2 - band.y1, 0);
    int checked = 0;
    for (const auto& [id, index] : child.byId) {
        if (child.Int(id, 15) == child.Int(kBand, 15) || standingPictures.count(id)) continue;
        const LayoutRect r = placed(id);
        if (child.Int(id, 9) > 0 && r.x2 - r.x1 >= band.x2 - band.x1) continue;
        SCOPED_TRACE("DesignScreenChild " + std::to_string(id) + " at " + std::to_string(r.x1) + "," +
                     std::to_string(r.y1));
        EXPECT_GE(child.Int(id, 12), 0);
        EXPECT_GE(child.Int(id, 14), 0);
        EXPECT_FALSE(r.Meets(band)) << "lies under the band";
        ++checked;
    }
    EXPECT_GT(checked, 150);
}

// A focused roster slot's position button (DesignScreenChild 711, drawn with
// Image 1203, or 1204 while hovered) stands inside its slot (321) and clear
// of the member's face at the slot's right end, of the first row of status
// names (726) and of the HP gauge (323).
TEST(SampleDataTables, ThePositionButtonStandsClearOfTheFaceInItsSlot) {
    const TableFile& child = GameTable("DesignScreenChild");
    const TableFile& image = GameTable("Image");
    const TableFile& font = GameTable("Font");
    const auto at = [&child](int id, int w, int h) {
        const int x = child.Int(id, 18), y = child.Int(id, 19);
        return LayoutRect{x, y, x + w, y + h};
    };
    const LayoutRect slot = at(321, image.Int(child.Int(321, 9), 6), image.Int(child.Int(321, 9), 2));
    const int faceRight = slot.x1 + MenuMainSide::kFaceRight, faceTop = slot.y1 + MenuMainSide::kFaceTop;
    const LayoutRect face{faceRight - MenuMainSide::kFaceSide, faceTop, faceRight, faceTop + MenuMainSide::kFaceSide};
    const LayoutRect statuses = at(726, 3 * child.Int(726, 12), font.Int(child.Int(726, 4), 7) * 3 / 2);
    const LayoutRect gauge = at(323, MenuMainSide::kGaugeWidth, MenuMainSide::kGaugeHeight);
    for (int picture : {1203, 1204}) {
        SCOPED_TRACE("Image " + std::to_string(picture));
        const LayoutRect button = at(711, image.Int(picture, 6), image.Int(picture, 2));
        ASSERT_GT(button.x2, button.x1);
        EXPECT_TRUE(button.x1 >= slot.x1 && button.y1 >= slot.y1 && button.x2 <= slot.x2 && button.y2 <= slot.y2)
            << "outside its slot";
        EXPECT_FALSE(button.Meets(face)) << "on the face";
        EXPECT_FALSE(button.Meets(statuses)) << "on the status names";
        EXPECT_FALSE(button.Meets(gauge)) << "on the HP gauge";
    }
}

// The bottom row of a band picture that its heading marks reach (the band
// itself is a vertical blend, the same across each row); 0 without one.
int HeadingBottom(const SheetCut& band) {
    int bottom = 0;
    for (int y = 0; y < band.height; ++y)
        for (int x = 0; x < band.width; ++x)
            if (!Near(band.At(x, y), band.At(0, y), 24)) bottom = y + 1;
    return bottom;
}

// The save, load and tally screens name themselves by a heading on their
// band, above the cells and the result lines laid out on it.
TEST(SampleDataTables, TheSaveLoadAndTallyBandsCarryAHeadingAboveTheirContents) {
    const TableFile& child = GameTable("DesignScreenChild");
    struct Screen {
        int band, bandChild, firstChild;
    };
    for (const Screen& s : {Screen{703, 305, 306}, Screen{225, 305, 306}, Screen{230, 305, 306}, Screen{583, 188, 191}}) {
        SCOPED_TRACE("Image " + std::to_string(s.band));
        const SheetCut band = CutFromSheet(s.band);
        ASSERT_GT(band.height, 0);
        const int heading = HeadingBottom(band);
        EXPECT_GT(heading, 16) << "no heading on the band";
        EXPECT_LE(child.Int(s.bandChild, 19) + heading, child.Int(s.firstChild, 19)) << "the heading meets what the band holds";
    }
}

// A caption laid on a cell stands inside the frame its cell shows when
// hovered: the character dialog's "Chara %d" on its cell. A line of Source
// Han Sans, ascent to descent, is under one and a half times its size in
// every language's face.
TEST(SampleDataTables, CellCaptionsStayInsideTheirCellsFrame) {
    const TableFile& child = GameTable("DesignScreenChild");
    const TableFile& font = GameTable("Font");
    struct Caption {
        int text, cell, frame, inset;
    };
    for (const Caption& c : {Caption{335, 330, 1120, 7}}) {
        SCOPED_TRACE("DesignScreenChild " + std::to_string(c.text));
        ASSERT_EQ(child.Int(c.text, 15), child.Int(c.cell, 15)) << "one screen";
        const SheetCut frame = CutFromSheet(c.frame);
        ASSERT_GT(frame.height, 2 * c.inset);
        const int line = font.Int(child.Int(c.text, 4), 7) * 3 / 2;
        const int left = child.Int(c.text, 18) - child.Int(c.cell, 18), top = child.Int(c.text, 19) - child.Int(c.cell, 19);
        EXPECT_GE(left, c.inset);
        EXPECT_GE(top, c.inset) << "over the frame's top";
        EXPECT_LE(top + line, frame.height - c.inset) << "over the frame's bottom";
    }
}

// The town's dungeon list: the dark backing under its eleven dungeon rows
// and eleven floor rows (8 pixels round the rows) ends above the talk
// window across the bottom of the screen, which would cut it off.
TEST(SampleDataTables, TheDungeonListEndsAboveTheTalkWindow) {
    constexpr int kBackingMargin = 8;
    const TableFile& child = GameTable("DesignScreenChild");
    const int window = child.Int(316, 19);
    ASSERT_GT(window, 0);
    for (const auto& [rows, picture] : {std::pair{526, 939}, {530, 942}}) {
        const SheetCut row = CutFromSheet(picture);
        ASSERT_GT(row.height, 0);
        const int bottom = child.Int(rows, 19) + (MenuMainDungeonList::kButtons - 1) * child.Int(rows, 14) + row.height;
        EXPECT_LE(bottom + kBackingMargin, window) << "DesignScreenChild " << rows << "'s backing reaches the talk window";
        EXPECT_GE(child.Int(rows, 14), row.height) << "rows of DesignScreenChild " << rows << " overlap";
    }
}

TEST(SampleDataTables, IconsAndDigitsLieInsideTheirPictures) {
    const TableFile& icon = GameTable("ImageIcon");
    ASSERT_FALSE(icon.rows.empty());
    for (const auto& [id, index] : icon.byId) {
        SCOPED_TRACE("ImageIcon " + std::to_string(id));
        const int sheet = icon.Int(id, 4);
        ASSERT_TRUE(sheet >= 1 && sheet <= 20);
        const PngPicture page = PngSize(kGame / "resource" / "icon" / Numbered("iconlist_%02d.png", sheet));
        const int h = icon.Int(id, 7), w = icon.Int(id, 8), x = icon.Int(id, 9), y = icon.Int(id, 10);
        EXPECT_TRUE(w > 0 && h > 0 && x >= 0 && y >= 0 && x + w <= page.width && y + h <= page.height);
    }
    const TableFile& number = GameTable("FontNumber");
    ASSERT_FALSE(number.rows.empty());
    for (const auto& [id, index] : number.byId) {
        SCOPED_TRACE("FontNumber " + std::to_string(id));
        const PngPicture strip = PngSize(kGame / "font" / Numbered("image_number_%02d.png", id));
        const int height = number.Int(id, 3), width = number.Int(id, 6), advance = number.Int(id, 7);
        EXPECT_GT(width, 0);
        EXPECT_GT(advance, 0);
        EXPECT_GE(strip.width, 10 * width);
        EXPECT_GE(strip.height, height);
    }
}

// The floor map's mark of the stairs and the way out (ImageIcon 612, drawn
// 16 pixels wide) reads at a glance on a floor square (613) and on a hidden
// one (614) alike: it fills a good part of its square, and most of it
// stands apart from the square by 3:1, the least contrast of a graphic
// that must be made out.
TEST(SampleDataTables, TheWayOutMarkStandsOutOnTheFloorMap) {
    constexpr int kMark = 612;
    const SheetCut mark = CutIcon(kMark);
    ASSERT_GT(mark.width, 0);
    std::vector<std::uint32_t> opaque;
    for (std::uint32_t p : mark.pixels)
        if (p >> 24 >= 200) opaque.push_back(p);
    EXPECT_GE(opaque.size() * 3, mark.pixels.size()) << "a speck";
    for (int square : {613, 614}) {
        const SheetCut cut = CutIcon(square);
        ASSERT_GT(cut.width, 0) << square;
        const std::uint32_t fill = cut.At(cut.width / 2, cut.height / 2);
        const auto apart =
            std::count_if(opaque.begin(), opaque.end(), [fill](std::uint32_t p) { return Contrast(p, fill) >= 3; });
        EXPECT_GE(apart * 5, std::ssize(opaque) * 2)
            << "on ImageIcon " << square << ": " << apart << " of " << opaque.size();
    }
}

// What the framework, its start-up and the title screen name: files and rows.
TEST(SampleDataFiles, FrameworkAndTitleFindEverythingTheyName) {
    const char* files[] = {
        "resource/bg/logo.png", "resource/bg/logo2.png", "font/SourceHanSans-Medium.otf",
        "resource/icon/iconlist_01.png", "resource/cg/imagearchive_00.png", "resource/cg/imagearchive_04.png",
        "resource/cg/imagearchive_13.png", "bgm/bgm037.ogg", "voice/sample.wav", "Data.dat",
    };
    for (const char* f : files) EXPECT_TRUE(fs::exists(kGame / f)) << f;
    for (const char* logo : {"resource/bg/logo.png", "resource/bg/logo2.png"}) {
        const PngPicture p = PngSize(kGame / logo);
        EXPECT_EQ(p.width, 1280) << logo;
        EXPECT_EQ(p.height, 720) << logo;
    }

    struct Needed {
        const char* table;
        std::vector<int> ids;
    };
    const Needed rows[] = {
        {"Font", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"FontNumber", {2, 3, 5, 6, 7, 8, 12, 13, 14, 15}},
        {"DesignScreenChild", {270, 275, 276, 279, 280, 313, 314}},
        {"Image", {705, 706, 707, 708, 709, 710, 711, 712, 713, 735, 736, 817, 183, 1212, 1213, 1214, 1224, 1225}},
        {"SystemMessage", {156, 157, 289, 344, 347, 348, 349, 350, 353, 354, 358}},
        {"SoundSe", {16, 17, 28, 29, 32, 46, 48, 58, 61, 62}},
        {"SoundBgm", {37}},
        {"Scene", {4}},
    };
    for (const Needed& n : rows)
        for (int id : n.ids) EXPECT_NE(GameTable(n.table).Row(id), nullptr) << n.table << " " << id;

    for (int id : rows[0].ids) {
        EXPECT_GT(GameTable("Font").Int(id, 7), 0) << "Font " << id << " needs a size";
        EXPECT_EQ((*GameTable("Font").Row(id))[20], u"SourceHanSans-Medium");
    }
    for (int id : rows[2].ids) {
        const int screen = GameTable("DesignScreenChild").Int(id, 15);
        EXPECT_NE(GameTable("DesignScreen").Row(screen), nullptr) << "child " << id << " lacks its screen " << screen;
        const int picture = GameTable("DesignScreenChild").Int(id, 9);
        if (picture > 0) {
            EXPECT_NE(GameTable("Image").Row(picture), nullptr) << "child " << id;
        }
    }
    for (int id : rows[5].ids) {
        EXPECT_EQ(GameTable("SoundSe").Int(id, 8), 100) << "SoundSe " << id;
        EXPECT_TRUE(fs::exists(kGame / "resource" / "se" / Numbered("se%03d.ogg", id))) << id;
    }
    EXPECT_EQ(GameTable("SoundBgm").Int(37, 12), 100);
    // The title's full-screen layers and the sheet its scene row names.
    for (int id : {705, 707}) {
        EXPECT_EQ(GameTable("Image").Int(id, 6), 1280) << id;
        EXPECT_EQ(GameTable("Image").Int(id, 2), 720) << id;
    }
    for (int id : {705, 706, 707, 708}) EXPECT_EQ(GameTable("Image").Int(id, 5), GameTable("Scene").Int(4, 7)) << id;
    // The background wipe's 24 tiles, all on the sheet its gadget loads.
    for (int id = 380; id <= 403; ++id) EXPECT_EQ(GameTable("Image").Int(id, 5), 14) << id;
}

TEST(SampleDataFiles, BackgroundsAreJpegFilesWithTheirRows) {
    const TableFile& background = GameTable("ImageBackground");
    ASSERT_FALSE(background.rows.empty());
    for (const auto& [id, index] : background.byId) {
        for (const char* pattern : {"bg%03d.jpg", "bg%03df.jpg"}) {
            const std::string bytes = ReadBytes(kGame / "resource" / "bg" / Numbered(pattern, id));
            ASSERT_GT(bytes.size(), 3u) << Numbered(pattern, id);
            EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << Numbered(pattern, id);
        }
        EXPECT_EQ(background.Int(id, 5), 0) << "the handle column must start at 0";
    }
}

TEST(SampleDataSounds, MusicAndEffectsDecodeWithTheirLoopRange) {
    struct Sound {
        std::string path;
        const char* format;
        bool loopTags;
    };
    std::vector<Sound> sounds{{"bgm/bgm037.ogg", "vorbis", true}, {"voice/sample.wav", "wav", false}};
    for (const auto& [id, index] : GameTable("SoundSe").byId)
        sounds.push_back({"resource/se/" + Numbered("se%03d.ogg", id), "vorbis", true});
    for (const Sound& s : sounds) {
        SCOPED_TRACE(s.path);
        const std::string bytes = ReadBytes(kGame / s.path);
        kit::audio::DecodedAudio audio;
        std::string error;
        ASSERT_TRUE(kit::audio::DecodeAudio(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                            audio, error))
            << error;
        EXPECT_STREQ(audio.format, s.format);
        EXPECT_GT(audio.frames, 0);
        if (!s.loopTags) continue;
        EXPECT_GE(audio.loopStart, 0);
        EXPECT_GT(audio.loopLength, 0);
        EXPECT_LE(audio.loopStart + audio.loopLength, audio.frames);
    }
}

namespace {

// A folder holding only the named entries of the game folder, for loading
// the tables from the plain files alone or from the archive alone.
class OnlyFolder {
public:
    explicit OnlyFolder(const std::vector<std::string>& entries) {
        char pattern[] = "/tmp/galvorne-sample-XXXXXX";
        path_ = mkdtemp(pattern);
        for (const std::string& e : entries) fs::create_symlink(kGame / e, path_ / e);
    }
    ~OnlyFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    // Loads every table from this folder, as start-up does.
    void Load(ManagerGadgetData& data, const std::int32_t* language, std::string& log) const {
        const fs::path before = fs::current_path();
        fs::current_path(path_);
        FileLayer::Initialize();
        FileLayer::SetArchiveExtension(u"dat");
        FileLayer::EnableArchives(1);
        std::u16string key;
        for (const char* c = GALVORNE_ARCHIVE_KEY; *c; ++c) key += char16_t(*c);
        FileLayer::SetArchiveKey(key.c_str());
        testing::internal::CaptureStderr();
        data.Load(language);
        log = testing::internal::GetCapturedStderr();
        FileLayer::Terminate();
        fs::current_path(before);
    }

private:
    fs::path path_;
};

}  // namespace

namespace {

// A game path ("bgm\bgm039.ogg") as a path under the game folder.
std::string GamePath(const std::u16string& path) {
    std::string out = Narrow(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string NamedPath(const char16_t* format, std::initializer_list<FormatArg> numbers) {
    return GamePath(FormatText(format, numbers));
}

// The lines of a generated event script, cut into fields.
std::vector<std::vector<std::u16string>> ScriptLines(const fs::path& path) {
    const std::string bytes = ReadBytes(path);
    std::u16string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += char16_t(std::uint8_t(bytes[i]) | (std::uint8_t(bytes[i + 1]) << 8));
    std::vector<std::vector<std::u16string>> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(u"\r\n", start);
        if (end == std::u16string::npos) end = text.size();
        const std::u16string line = text.substr(start, end - start);
        start = end + 2;
        if (line.empty() || line[0] == u'\t') continue;   // a comment
        std::vector<std::u16string>& fields = lines.emplace_back();
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find(u'\t', from);
            fields.push_back(line.substr(from, tab == std::u16string::npos ? std::u16string::npos : tab - from));
            if (tab == std::u16string::npos) break;
            from = tab + 1;
        }
    }
    return lines;
}

// The music the game plays by a fixed number, not by a row that names it:
// the title, the town's places, an episode that presets its scene, battles,
// FOE battles and the victory.
std::vector<int> MusicPlayedByNumber() {
    std::vector<int> ids{SceneTitle::kMusic, SceneGadgetEventTown::kPresetMusic, InterfaceBattlePhase::kBattleMusic,
                         InterfaceBattlePhase::kFoeBattleMusic, InterfaceBattlePhase::kVictoryMusic};
    for (std::size_t place = 1; place < std::size(SceneMain::kPlaceMusic); ++place)
        ids.push_back(SceneMain::kPlaceMusic[place]);
    return ids;
}

int ScriptInt(const std::vector<std::u16string>& fields, std::size_t column) {
    return column < fields.size() ? std::atoi(Narrow(fields[column]).c_str()) : 0;
}

// Every file named by the tables and the event scripts, with who names it.
std::map<std::string, std::string> FilesTheDataNames(const ManagerGadgetData& data) {
    std::map<std::string, std::string> named;
    const auto need = [&named](const std::string& path, const std::string& by) { named.emplace(path, by); };
    const auto row = [](const char* table, int id) {
        std::string by = table;
        by.append(" row ").append(std::to_string(id));
        return by;
    };
    for (int id = 1; id < data.Image.size(); ++id)
        if (data.Image[id].valid) need(NamedPath(u"resource\\cg\\imagearchive_%02d.png", {data.Image[id].sheet}), row("Image", id));
    for (int id = 1; id < data.ImageIcon.size(); ++id)
        if (data.ImageIcon[id].valid)
            need(NamedPath(u"resource\\icon\\iconlist_%02d.png", {data.ImageIcon[id].sheet}), row("ImageIcon", id));
    for (int id = 1; id < data.ImageBackground.size(); ++id)
        if (data.ImageBackground[id].valid)
            for (const char16_t* f : {u"resource\\bg\\bg%03d.jpg", u"resource\\bg\\bg%03df.jpg"})
                need(NamedPath(f, {id}), row("ImageBackground", id));
    for (int id = 1; id < data.FontNumber.size(); ++id)
        if (data.FontNumber[id].valid) need(NamedPath(u"font\\image_number_%02d.png", {id}), row("FontNumber", id));
    for (int id = 1; id < data.ImageCharaTatie.size(); ++id)
        if (data.ImageCharaTatie[id].valid) need(NamedPath(u"resource\\chara_t\\t%03d.png", {id}), row("ImageCharaTatie", id));
    for (int id = 1; id < data.EventChara.size(); ++id) {
        const EventCharaRow& chara = data.EventChara[id];
        if (!chara.valid) continue;
        need(NamedPath(u"resource\\chara_f\\i%03d_01.png", {id}), row("EventChara", id));
        if (chara.picture > 0) need(NamedPath(u"resource\\chara_s\\i%03d_01.png", {chara.picture}), row("EventChara", id));
    }
    for (int id = 1; id < data.ImageCharaDot.size(); ++id)
        if (data.ImageCharaDot[id].valid) need(NamedPath(u"resource\\charadot\\dot%03d.png", {id}), row("ImageCharaDot", id));
    for (int id = 1; id < data.UnitEnemyIndivid.size(); ++id) {
        const UnitEnemyIndividRow& enemy = data.UnitEnemyIndivid[id];
        if (!enemy.valid || enemy.image <= 0) continue;
        const ImageEnemyRow& picture = data.ImageEnemy[enemy.image];
        need(NamedPath(u"resource\\enemy\\shadow_%03d.png", {enemy.image}), row("UnitEnemyIndivid", id));
        const std::uint8_t poses[6] = {picture.pose1, picture.pose2, picture.pose3,
                                       picture.pose4, picture.pose5, picture.pose6};
        for (int k = 1; k <= 6; ++k)
            if (poses[k - 1])
                need(NamedPath(u"resource\\enemy\\%03d_%02d_%02d.png", {enemy.image, enemy.pose, k}),
                     row("UnitEnemyIndivid", id));
    }
    for (int id = 1; id < data.ImageStillDetail.size(); ++id)
        if (data.ImageStillDetail[id].valid) need(GamePath(data.ImageStillDetail[id].path), row("ImageStillDetail", id));
    for (int id = 1; id < data.StageDungeonMapDesign.size(); ++id)
        if (data.StageDungeonMapDesign[id].valid)
            need(NamedPath(u"resource\\maptip_t\\map_%02d.png", {data.StageDungeonMapDesign[id].sheet}),
                 row("StageDungeonMapDesign", id));
    for (int id = 1; id < data.SoundSe.size(); ++id)
        if (data.SoundSe[id].valid) need(NamedPath(u"resource\\se\\se%03d.ogg", {id}), row("SoundSe", id));
    for (int id = 1; id < data.SoundMe.size(); ++id)
        if (data.SoundMe[id].valid) need(NamedPath(u"resource\\me\\me%03d.ogg", {id}), row("SoundMe", id));
    const auto music = [&](int id, const std::string& by) {
        if (id > 0) need(NamedPath(u"bgm\\bgm%03d.ogg", {id}), by);
    };
    for (int id = 1; id < data.SoundBgm.size(); ++id)
        if (data.SoundBgm[id].valid) music(id, row("SoundBgm", id));
    for (int id = 1; id < data.TownPlace.size(); ++id)
        if (data.TownPlace[id].valid) music(data.TownPlace[id].music, row("TownPlace", id));
    for (int id = 1; id < data.StageDungeon.size(); ++id)
        if (data.StageDungeon[id].valid) music(data.StageDungeon[id].bgm, row("StageDungeon", id));
    for (int id = 1; id < data.ScenarioEpisodeInfoBattle.size(); ++id)
        if (data.ScenarioEpisodeInfoBattle[id].valid)
            music(data.ScenarioEpisodeInfoBattle[id].bgm, row("ScenarioEpisodeInfoBattle", id));
    for (int id : MusicPlayedByNumber()) music(id, "the game itself");
    for (int id = 0; id < data.UnitMaterial.size(); ++id) {
        const UnitMaterialRow& material = data.UnitMaterial[id];
        if (!material.valid || material.GetText3().empty()) continue;
        need(NamedPath(u"voice\\material_1\\vo%05d_1.wav", {id}), row("UnitMaterial", id));
        if (material.category != UnitMaterialRow::kCategoryWithoutSecondLine)
            need(NamedPath(u"voice\\material_2\\vo%05d_2.wav", {id}), row("UnitMaterial", id));
    }
    for (int id = 1; id < data.VoiceCommonGroupInfo.size(); ++id) {
        const VoiceCommonGroupInfoRow& line = data.VoiceCommonGroupInfo[id];
        if (line.valid)
            need(NamedPath(u"voice\\voice_common\\vo%05d_%04d.wav", {line.group, line.lineNumber}),
                 row("VoiceCommonGroupInfo", id));
    }
    std::set<int> scripts;
    for (int id = 1; id < data.Event.size(); ++id)
        if (data.Event[id].valid) scripts.insert(id / 10);
    for (int file : scripts) {
        const std::string path = NamedPath(u"Data\\event\\%05d.txt", {file});
        need(path, "Event rows " + std::to_string(file * 10) + ".." + std::to_string(file * 10 + 9));
        for (const auto& fields : ScriptLines(kGame / path)) {
            const int event = ScriptInt(fields, 0), line = ScriptInt(fields, 1), n = ScriptInt(fields, 3);
            const std::u16string command = fields.size() > 2 ? fields[2] : u"";
            const std::string by = "line " + std::to_string(line) + " of event " + std::to_string(event);
            // A line a character speaks is voiced and shows the face it asks
            // for; narration (no speaker) is silent.
            const int speaker = ScriptInt(fields, 6), face = ScriptInt(fields, 7);
            if (command.rfind(u"MSG", 0) == 0 && speaker > 0) {
                need(NamedPath(u"voice\\event\\vo%05d_%04d.wav", {event, line}), by);
                if (face > 0) need(NamedPath(u"resource\\chara_f\\i%03d_%02d.png", {speaker, face}), by);
            }
            if (n <= 0) continue;
            if (command == u"BGM") music(n, by);
            if (command == u"SE") need(NamedPath(u"resource\\se\\se%03d.ogg", {n}), by);
            if (command == u"ME") need(NamedPath(u"resource\\me\\me%03d.ogg", {n}), by);
            if (command == u"BG") need(NamedPath(u"resource\\bg\\bg%03d.jpg", {n}), by);
            if (command == u"HCG") need(data.ImageStillDetail[n].valid ? GamePath(data.ImageStillDetail[n].path)
                                                                       : "ImageStillDetail row " + std::to_string(n),
                                        by);
        }
    }
    return named;
}

}  // namespace

// A track the game plays by number but lacks is silence: a FOE battle
// stopped the floor's music and played none.
TEST(SampleDataSounds, EveryTrackTheGamePlaysByNumberHasItsRowAndFile) {
    for (int id : MusicPlayedByNumber()) {
        SCOPED_TRACE("music " + std::to_string(id));
        EXPECT_NE(GameTable("SoundBgm").Row(id), nullptr);
        EXPECT_TRUE(fs::exists(kGame / "bgm" / Numbered("bgm%03d.ogg", id)));
    }
    EXPECT_NE(GameTable("ImageBackground").Row(SceneGadgetEventTown::kPresetBackground), nullptr)
        << "the background of an episode that presets its scene";
}

// A talk line advances when its voice ends, so each voiced line's voice lasts
// as long as a new player takes to read the line in its longest language:
// a second to find it, then fifteen letters a second (a wide character, as in
// Japanese and Chinese, counting two).
TEST(SampleDataSounds, EachEventVoiceLastsAsLongAsItsLineTakesToRead) {
    int voiced = 0;
    for (const auto& entry : fs::directory_iterator(kGame / "Data" / "event")) {
        for (const auto& fields : ScriptLines(entry.path())) {
            if (fields.size() < 13 || fields[2].rfind(u"MSG", 0) != 0 || ScriptInt(fields, 6) <= 0) continue;
            double reading = 0;
            for (std::size_t column = 9; column <= 12; ++column) {
                std::u16string text = fields[column];
                for (std::size_t at; (at = text.find(u"<br>")) != std::u16string::npos;) text.erase(at, 4);
                int weight = 0;
                for (char16_t unit : text) weight += unit >= 0x1100 ? 2 : 1;
                reading = std::max(reading, 1.0 + weight / 15.0);
            }
            const std::string path = "voice/event/" + Numbered("vo%05d", ScriptInt(fields, 0)) +
                                     Numbered("_%04d.wav", ScriptInt(fields, 1));
            SCOPED_TRACE(path);
            const std::string bytes = ReadBytes(kGame / path);
            kit::audio::DecodedAudio audio;
            std::string error;
            ASSERT_TRUE(kit::audio::DecodeAudio(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                                audio, error))
                << error;
            ASSERT_GT(audio.rate, 0);
            EXPECT_GE(static_cast<double>(audio.frames) / audio.rate + 0.01, reading);
            ++voiced;
        }
    }
    EXPECT_GE(voiced, 20) << "the prologue's, the town's and the boss's voiced lines";
}

// A file the data names but the folder lacks is silence or a blank where
// the game meant a voice, a tune or a picture; start-up only looks for some.
TEST(SampleDataFiles, EveryFileTheDataNamesIsThereAndDecodes) {
    static ManagerGadgetData data;
    std::int32_t language = LanguageEnglish;
    std::string log;
    OnlyFolder({"Data"}).Load(data, &language, log);
    const std::map<std::string, std::string> named = FilesTheDataNames(data);
    EXPECT_GT(named.size(), 100u);
    for (const auto& [path, by] : named) {
        SCOPED_TRACE(path + " (named by " + by + ")");
        const std::string bytes = ReadBytes(kGame / path);
        if (bytes.empty()) {
            ADD_FAILURE() << "missing or empty";
            continue;
        }
        const std::string extension = fs::path(path).extension().string();
        if (extension == ".png" || extension == ".jpg") {
            int width = 0, height = 0;
            std::vector<std::uint32_t> pixels;
            EXPECT_TRUE(kit::DecodePicture(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &width, &height, pixels));
            EXPECT_GT(width * height, 0);
        } else if (extension == ".ogg" || extension == ".wav") {
            kit::audio::DecodedAudio audio;
            std::string error;
            EXPECT_TRUE(kit::audio::DecodeAudio(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                                audio, error))
                << error;
            EXPECT_GT(audio.frames, 0);
        } else {
            EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "a script is UTF-16LE with a byte-order mark";
        }
    }
}

namespace {

// The printf-style conversions of a text, in order, as FormatText reads them
// ("%%" is a plain percent), and its control codes ("<br>", "<src>", ...).
struct TextMarks {
    std::vector<std::u16string> conversions;
    std::multiset<std::u16string> codes;
    bool operator==(const TextMarks&) const = default;
};

TextMarks Marks(const std::u16string& text) {
    TextMarks marks;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'<') {
            const std::size_t end = text.find(u'>', i);
            if (end != std::u16string::npos) marks.codes.insert(text.substr(i, end + 1 - i));
            continue;
        }
        if (text[i] != u'%') continue;
        if (i + 1 < text.size() && text[i + 1] == u'%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && std::u16string_view(u"-+ #0.*0123456789hlLjztqwI").find(text[j]) !=
                                      std::u16string_view::npos)
            ++j;
        if (j < text.size()) ++j;
        marks.conversions.push_back(text.substr(i, j - i));
        i = j - 1;
    }
    return marks;
}

// True when FormatText fills every conversion of the text given an argument
// of the conversion's kind: the marks above are what the game fills.
bool FormatFillsAll(const std::u16string& text, const TextMarks& marks) {
    if (marks.conversions.size() > 4) return false;
    std::vector<FormatArg> args;
    for (const std::u16string& c : marks.conversions) {
        const char16_t kind = c.back();
        if (kind == u's' || kind == u'S') args.emplace_back(u"\x1");
        else if (std::u16string_view(u"fFeEgG").find(kind) != std::u16string_view::npos) args.emplace_back(0.5);
        else args.emplace_back(7);
    }
    args.resize(4, FormatArg(0));
    const std::u16string out = FormatText(text, {args[0], args[1], args[2], args[3]});
    for (const std::u16string& c : marks.conversions)
        if (out.find(c) != std::u16string::npos) return false;
    return true;
}

// A translation may equal the English only where the English holds no word:
// "-", "10 G" and two-letter labels read the same in every language.
bool HasWord(const std::u16string& text) {
    int run = 0;
    for (char16_t c : text) {
        run = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

bool HasKanaOrHanzi(const std::u16string& text) {
    for (char16_t c : text)
        if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF)) return true;
    return false;
}

}  // namespace

// Every text the sample data gives is written in all four languages, and a
// translation keeps the English text's conversions (in order) and control codes.
TEST(SampleDataTexts, EveryTextIsTranslatedAndKeepsItsPlaceholders) {
    static const char* const kLanguages[4] = {"English", "Japanese", "Simplified Chinese", "Traditional Chinese"};
    int texts = 0;
    for (const TableSchema& table : AllTables()) {
        if (table.texts.empty()) continue;
        const TableFile& file = GameTable(std::string(table.name));
        for (const auto& row : file.rows) {
            for (const auto& columns : table.texts) {
                std::u16string text[4];
                for (int k = 0; k < 4; ++k)
                    if (std::size_t(columns[std::size_t(k)]) < row.size()) text[k] = row[std::size_t(columns[std::size_t(k)])];
                if (text[0].empty()) continue;
                SCOPED_TRACE(std::string(table.name) + " row " + Narrow(row[0]) + " column " +
                             std::to_string(columns[0]) + ": " + Narrow(text[0]));
                const TextMarks english = Marks(text[0]);
                EXPECT_TRUE(FormatFillsAll(text[0], english));
                // Catches a text written into a neighbour's columns.
                EXPECT_FALSE(HasKanaOrHanzi(text[0])) << "the English column holds Japanese or Chinese";
                for (int k = 1; k < 4; ++k) {
                    SCOPED_TRACE(kLanguages[k]);
                    EXPECT_FALSE(text[k].empty());
                    EXPECT_FALSE(text[k] == text[0] && HasWord(text[0])) << "still the English text";
                    EXPECT_TRUE(Marks(text[k]) == english) << "placeholders or control codes differ";
                }
                ++texts;
            }
        }
    }
    EXPECT_GT(texts, 300);
}

TEST(SampleDataTexts, MarksFollowTheFormatter) {
    EXPECT_EQ(Marks(u"Achieved %.1f%% (%d of %d)").conversions,
              (std::vector<std::u16string>{u"%.1f", u"%d", u"%d"}));
    EXPECT_EQ(Marks(u"%sは%sで<br>攻撃").conversions, (std::vector<std::u16string>{u"%s", u"%s"}));
    EXPECT_EQ(Marks(u"<src> bites<br>").codes, (std::multiset<std::u16string>{u"<br>", u"<src>"}));
    EXPECT_TRUE(Marks(u"100%% sure").conversions.empty());
    EXPECT_TRUE(FormatFillsAll(u"%5.1f%% %-3d %ls", Marks(u"%5.1f%% %-3d %ls")));
    EXPECT_FALSE(HasWord(u"10,000 G"));
    EXPECT_FALSE(HasWord(u"Sl"));
    EXPECT_TRUE(HasWord(u"Not now"));
    EXPECT_FALSE(HasKanaOrHanzi(u"Click: walk\u3000X: floor map"));
    EXPECT_TRUE(HasKanaOrHanzi(u"苔を見つけた！"));
}

TEST(SampleDataLoader, TablesLoadTheSameFromTheArchiveAsFromPlainFiles) {
    static ManagerGadgetData plain, packed;
    std::int32_t language = LanguageEnglish;
    std::string plainLog, packedLog;
    OnlyFolder({"Data"}).Load(plain, &language, plainLog);
    OnlyFolder({"Data.dat"}).Load(packed, &language, packedLog);
    EXPECT_EQ(plainLog.find("warning"), std::string::npos) << plainLog;
    EXPECT_EQ(packedLog.find("warning"), std::string::npos) << packedLog;

    int rows = 0;
    for (int id = 0; id < 500; ++id) {
        ASSERT_EQ(plain.SystemMessage[id].valid, packed.SystemMessage[id].valid) << id;
        EXPECT_EQ(plain.SystemMessage[id].GetText(), packed.SystemMessage[id].GetText()) << id;
        rows += plain.SystemMessage[id].valid;
    }
    EXPECT_GT(rows, 10);
    for (int id = 0; id < 1400; ++id) {
        const ImageRow &a = plain.Image[id], &b = packed.Image[id];
        ASSERT_EQ(a.valid, b.valid) << id;
        EXPECT_TRUE(a.width == b.width && a.height == b.height && a.sheet == b.sheet && a.sourceX == b.sourceX &&
                    a.sourceY == b.sourceY && a.name == b.name)
            << id;
    }
    EXPECT_TRUE(packed.Image[705].valid);
    EXPECT_EQ(packed.Font[3].faceEnglish, u"SourceHanSans-Medium");
    EXPECT_EQ(packed.SoundBgm[37].volume, 100);

    // Written in four languages, and English copied where only English is given.
    language = LanguageJapanese;
    EXPECT_EQ(packed.SystemMessage[348].GetText(), u"はじめから");
    EXPECT_EQ(packed.SystemMessage[344].GetText(), u"プロローグをスキップしますか？");
    EXPECT_EQ(packed.SystemMessage[338].GetText(), u"-");
    language = LanguageSimplifiedChinese;
    EXPECT_EQ(packed.SystemMessage[348].GetText(), u"新游戏");
    language = LanguageTraditionalChinese;
    EXPECT_EQ(packed.SystemMessage[348].GetText(), u"新遊戲");
}

namespace {

struct Conversion {
    int status = -1;
    std::string err;
    fs::path out;
};

// Runs the generator's table converter on a folder of the given sources.
Conversion Convert(const std::map<std::string, std::string>& sources, const fs::path& work) {
    fs::create_directories(work / "src");
    for (const auto& [name, text] : sources) std::ofstream(work / "src" / name, std::ios::binary) << text;
    const fs::path tool = kGame.parent_path() / "tools" / "datagen" / "galvorne-datagen";
    const std::string command = "'" + tool.string() + "' --tables '" + (work / "src").string() + "' '" +
                                (work / "out").string() + "' 2> '" + (work / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    Conversion c;
    c.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    c.err = ReadBytes(work / "err.txt");
    c.out = work / "out";
    return c;
}

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/galvorne-convert-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

TEST(SampleDataConverter, RefusesABadSourceNamingFileAndLine) {
    struct Case {
        const char* file;
        std::string text;
        const char* where;
        const char* what;
    };
    const Case cases[] = {
        {"Scene.tsv", "# scenes\n1\t0\t1\n", "Scene.tsv:2:", "3 fields"},
        {"SystemMessage.tsv", "1\t0\tOne\n\n600\t0\tToo far\n", "SystemMessage.tsv:3:", "outside"},
        {"SystemMessage.tsv", "5\t0\tA\n5\t0\tB\n", "SystemMessage.tsv:2:", "twice"},
        {"SystemMessage.tsv", "5\t0\t\xFF\xFE\n", "SystemMessage.tsv:1:", "UTF-8"},
        {"SystemMessage.tsv", "x5\t0\tA\n", "SystemMessage.tsv:1:", "not a plain number"},
        {"SystemMessage.tsv", "5\t0\tA\tB\n", "SystemMessage.tsv:1:", "4 fields"},
        {"Sytsem.tsv", "1\t0\n", "Sytsem.tsv", "no table has this name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        const Conversion result = Convert({{c.file, c.text}}, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.where), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.what), std::string::npos) << result.err;
    }
}

TEST(SampleDataConverter, WidensEnglishOnlyRowsAndKeepsAnEmptyLastText) {
    TempDir dir;
    const Conversion result = Convert(
        {{"SystemMessage.tsv", "# comment\r\n\r\n7\t0\tHello\r\n8\t0\tA\tB\tC\t\n"}}, dir.path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string bytes = ReadBytes(result.out / "Data" / "gadget" / "SystemMessage.txt");
    std::string expected = "\xFF\xFE";
    for (char c : std::string("7\t0\tHello\tHello\tHello\tHello\r\n8\t0\tA\tB\tC\t\t\r\n")) {
        expected += c;
        expected += '\0';
    }
    EXPECT_EQ(bytes, expected);
    // A table without a source still gets its file, of one empty line.
    EXPECT_EQ(ReadBytes(result.out / "Data" / "gadget" / "UnitSkill.txt"), std::string("\xFF\xFE\r\0\n\0", 6));
}

namespace {

// Runs the generator on the sample sources into `game`; its exit status, and
// its stderr in err.txt beside the folder.
int Generate(const fs::path& game) {
    const fs::path sources = fs::path(GALVORNE_TEST_DATA).parent_path().parent_path().parent_path() / "data";
    const fs::path tool = kGame.parent_path() / "tools" / "datagen" / "galvorne-datagen";
    const std::string command = "'" + tool.string() + "' '" + sources.string() + "' '" + game.string() + "' 2> '" +
                                (game.parent_path() / "err.txt").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// A second run over the same sources gives the same bytes as the build did:
// no dates, random serials or other drift end up in the files.
TEST(SampleDataGenerator, MakesTheSameFilesEveryRun) {
    TempDir dir;
    const fs::path game = dir.path() / "game";
    ASSERT_EQ(Generate(game), 0) << ReadBytes(dir.path() / "err.txt");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), game);
        EXPECT_TRUE(ReadBytes(entry.path()) == ReadBytes(kGame / relative)) << relative.string();
        ++files;
    }
    EXPECT_GT(files, 100);
}

// A rebuild makes the folder again under games and tests that read it: a
// file made the same is left as it was (not removed and written again), a
// changed one is replaced whole, one no longer made goes, others stay.
TEST(SampleDataGenerator, ARebuildTouchesOnlyWhatChanged) {
    TempDir dir;
    const fs::path game = dir.path() / "game";
    fs::copy(kGame, game, fs::copy_options::recursive);
    const fs::path changed = "resource/enemy/001_01_01.png", stale = "resource/enemy/099_01_01.png";
    std::ofstream(game / changed, std::ios::binary | std::ios::trunc) << "cut short";
    std::ofstream(game / stale, std::ios::binary) << "no longer made";
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::map<fs::path, std::uint64_t> inodes;
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
        if (!entry.is_regular_file()) continue;
        fs::last_write_time(entry.path(), old);
        struct stat st {};
        ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
        inodes[fs::relative(entry.path(), game)] = st.st_ino;
    }
    ASSERT_EQ(Generate(game), 0) << ReadBytes(dir.path() / "err.txt");

    EXPECT_TRUE(ReadBytes(game / changed) == ReadBytes(kGame / changed));
    EXPECT_FALSE(fs::exists(game / stale));
    int kept = 0;
    for (const auto& [relative, inode] : inodes) {
        if (relative == changed || relative == stale) continue;
        SCOPED_TRACE(relative.string());
        struct stat st {};
        ASSERT_EQ(::stat((game / relative).c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_TRUE(fs::last_write_time(game / relative) == old);
        ++kept;
    }
    EXPECT_GT(kept, 100);
    // Nothing is left beside the folder but what was there.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "game" || entry.path().filename() == "err.txt") << entry.path();
}

// A chest's trap tells what it did ("A trap! %s"): no trap of the sample
// data answers with a placeholder in any language.
TEST(SampleDataTexts, EveryChestTrapSaysWhatItDid) {
    const TableFile& traps = GameTable("UnitTrap");
    int rows = 0;
    for (const auto& row : traps.rows) {
        const int id = std::stoi(Narrow(row[0]));
        if (id < 1) continue;
        ++rows;
        for (std::size_t column = 15; column <= 18; ++column) {
            ASSERT_LT(column, row.size());
            EXPECT_NE(row[column], u"-") << "trap " << id << " column " << column;
            EXPECT_FALSE(row[column].empty()) << "trap " << id << " column " << column;
        }
    }
    EXPECT_GE(rows, 9);
}

// The battle's auto and speed switches turn by the wheel alone, a click does
// nothing: their help lines say so with the word the speed's guide line uses
// for the wheel ("Wheel: change the setting"), in every language.
TEST(SampleDataTexts, TheWheelSwitchesHelpNamesTheWheel) {
    constexpr int kSpeedHelp = 24, kWheelGuide = 25;
    const TableFile& messages = GameTable("SystemMessage");
    const std::vector<std::u16string>* guide = messages.Row(kWheelGuide);
    ASSERT_NE(guide, nullptr);
    const auto lower = [](std::u16string text) {
        for (char16_t& c : text)
            if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
        return text;
    };
    for (int row : {InterfaceBattle::AutoHelpRow(0), InterfaceBattle::AutoHelpRow(1), InterfaceBattle::AutoHelpRow(2),
                    kSpeedHelp}) {
        const std::vector<std::u16string>* help = messages.Row(row);
        ASSERT_NE(help, nullptr) << row;
        for (std::size_t column = 2; column <= 5; ++column) {
            const std::u16string& line = (*guide)[column];
            const std::u16string wheel = line.substr(0, std::min(line.find(u':'), line.find(u'\uFF1A')));
            ASSERT_FALSE(wheel.empty() || wheel == line) << "column " << column << " of the guide line";
            EXPECT_NE(lower((*help)[column]).find(lower(wheel)), std::u16string::npos)
                << "SystemMessage " << row << " column " << column << ": " << Narrow((*help)[column]);
        }
    }
}

// Looking a chest over marks the suspect traps red on the disarm list's
// buttons; the message typed after the inspection sends the player there,
// in every language.
TEST(SampleDataTexts, TheChestsInspectionPointsToTheDisarmList) {
    constexpr int kInspected = 31;
    const std::vector<std::u16string>* row = GameTable("SystemMessage").Row(kInspected);
    ASSERT_NE(row, nullptr);
    const auto holdsOne = [](const std::u16string& text, std::initializer_list<const char16_t*> words) {
        return std::any_of(words.begin(), words.end(), [&text](const char16_t* w) { return text.find(w) != text.npos; });
    };
    for (std::size_t column = 2; column <= 5; ++column) {
        const std::u16string& text = (*row)[column];
        EXPECT_TRUE(holdsOne(text, {u"disarm list", u"解除の一覧", u"解除列表"})) << Narrow(text);
        EXPECT_TRUE(holdsOne(text, {u"red", u"赤", u"红", u"紅"})) << Narrow(text);
    }
}

// The player is named with the first member, made in the town: the prologue
// and every event it leads to play before, so none of their lines names
// the player ("<pl>" would read as an empty name) in any language.
TEST(SampleDataTexts, NoLineBeforeTheFirstMemberNamesThePlayer) {
    const TableFile& choices = GameTable("EventSelecter");
    std::set<int> reached;
    std::vector<int> next = {SceneStart::kPrologue};
    int lines = 0;
    while (!next.empty()) {
        const int event = next.back();
        next.pop_back();
        if (event <= 0 || !reached.insert(event).second) continue;
        // The event's follow-up and the events of its answers.
        for (std::size_t column = 3; column <= 7; ++column)
            if (choices.Row(event)) next.push_back(choices.Int(event, column));
        for (const auto& fields : ScriptLines(kGame / NamedPath(u"Data\\event\\%05d.txt", {event / 10}))) {
            if (ScriptInt(fields, 0) != event) continue;
            ++lines;
            if (fields.size() > 2 && fields[2] == u"EVENT") next.push_back(ScriptInt(fields, 15));
            for (std::size_t column = 9; column <= 12 && column < fields.size(); ++column)
                EXPECT_TRUE(fields[column].find(u"<pl>") == std::u16string::npos)
                    << "line " << ScriptInt(fields, 1) << " of event " << event << ": " << Narrow(fields[column]);
        }
    }
    EXPECT_GE(reached.size(), 3u) << "the prologue and its two answers";
    EXPECT_GE(lines, 10);
}
