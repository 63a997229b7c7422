// galvorne-datagen DATA_DIR GAME_DIR: makes the sample game data from the
// readable sources in DATA_DIR: pictures, sounds and the 78 table files.
// galvorne-datagen --tables SOURCE_DIR OUT_DIR: only converts the table
// sources in SOURCE_DIR into OUT_DIR/Data/gadget.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>

#include "tools/datagen/output.h"
#include "tools/datagen/dungeon_pictures.h"
#include "tools/datagen/enemy_pictures.h"
#include "tools/datagen/scenario_data.h"
#include "tools/datagen/table_schema.h"

namespace fs = std::filesystem;

namespace {

// Every table gets a file, empty or not, so the game finds all 78.
void WriteTables(Output& out, const fs::path& sources) {
    std::set<std::string> known;
    for (const TableSchema& table : AllTables()) {
        const std::vector<fs::path> parts = SourceParts(sources, std::string(table.name));
        for (const fs::path& part : parts) known.insert(part.filename().string());
        std::vector<TableRow> rows;
        const auto generated = out.tables.find(std::string(table.name));
        if (generated != out.tables.end()) {
            if (!parts.empty())
                throw std::runtime_error(parts.front().string() + ": " + std::string(table.name) +
                                         " is made by the generator from its own list; remove this file");
            CheckGeneratedRows(generated->second, table);
            rows = generated->second;
        } else {
            rows = ReadTableSources(parts, table);
        }
        out.SaveBytes("Data/gadget/" + std::string(table.name) + ".txt", EncodeTableFile(rows));
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sources, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".tsv" && !known.count(name))
            throw std::runtime_error(entry.path().string() + ": no table has this name");
    }
}

// Files left from an earlier run whose list line has since gone would linger
// in the game folder; only files of the kinds made here are removed.
void RemoveEarlierOutput(const fs::path& game) {
    const std::pair<const char*, const char*> made[] = {
        {"Data/gadget", ".txt"}, {"resource/cg", ".png"}, {"resource/icon", ".png"}, {"resource/bg", ".jpg"},
        {"resource/se", ".ogg"}, {"resource/me", ".ogg"},  {"bgm", ".ogg"},           {"font", ".png"},
        {"Data/event", ".txt"},  {"resource/chara_t", ".png"}, {"resource/chara_f", ".png"},
        {"resource/still", ".png"}, {"resource/enemy", ".png"}, {"voice", ".wav"},
        {"voice/event", ".wav"},    {"voice/material_1", ".wav"}, {"voice/material_2", ".wav"},
    };
    for (const auto& [folder, extension] : made) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(game / folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == extension) fs::remove(entry.path(), ec);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const bool tablesOnly = argc == 4 && std::strcmp(argv[1], "--tables") == 0;
    if (argc != 3 && !tablesOnly) {
        std::fprintf(stderr,
                     "usage: galvorne-datagen DATA_DIR GAME_DIR\n"
                     "       galvorne-datagen --tables SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    Output out;
    out.data = argv[tablesOnly ? 2 : 1];
    out.game = argv[tablesOnly ? 3 : 2];
    out.scratch = fs::temp_directory_path() / ("galvorne-datagen-" + std::to_string(::getpid()));
    int status = 0;
    try {
        fs::create_directories(out.scratch);
        if (tablesOnly) {
            WriteTables(out, out.data);
        } else {
            RemoveEarlierOutput(out.game);
            MakePictures(out);
            MakeSounds(out);
            MakeEventScripts(out);
            MakeCharaPictures(out);
            MakeStillPictures(out);
            MakeDungeonPictures(out);
            MakeEnemyPictures(out);
            WriteTables(out, out.data / "tables");
        }
    } catch (const TableError& e) {
        std::fprintf(stderr, "galvorne-datagen: %s\n", e.message.c_str());
        status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "galvorne-datagen: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(out.scratch, ec);
    return status;
}
