// galvorne-datagen DATA_DIR GAME_DIR: makes the sample game data from the
// readable sources in DATA_DIR: pictures, sounds and the 78 table files.
// galvorne-datagen --tables SOURCE_DIR OUT_DIR: only converts the table
// sources in SOURCE_DIR into OUT_DIR/Data/gadget.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (!fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(y), std::istreambuf_iterator<char>());
}

// Files left from an earlier run whose list line has since gone would linger
// in the game folder; only files of the kinds made here, and not made this
// run, are removed.
void RemoveEarlierOutput(const fs::path& game, const std::set<fs::path>& made) {
    const std::pair<const char*, const char*> kinds[] = {
        {"Data/gadget", ".txt"}, {"resource/cg", ".png"}, {"resource/icon", ".png"}, {"resource/bg", ".jpg"},
        {"resource/se", ".ogg"}, {"resource/me", ".ogg"},  {"bgm", ".ogg"},           {"font", ".png"},
        {"Data/event", ".txt"},  {"resource/chara_t", ".png"}, {"resource/chara_f", ".png"},
        {"resource/still", ".png"}, {"resource/enemy", ".png"}, {"voice", ".wav"},
        {"voice/event", ".wav"},    {"voice/material_1", ".wav"}, {"voice/material_2", ".wav"},
    };
    for (const auto& [folder, extension] : kinds) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(game / folder, ec))
            if (entry.is_regular_file() && entry.path().extension() == extension &&
                !made.count(entry.path().lexically_relative(game)))
                fs::remove(entry.path(), ec);
    }
}

// Games, soaks and tests read the game folder while a rebuild makes it
// again: each file made lands whole, in one rename, and only when its bytes
// changed, so a reader never finds one missing or cut short.
void Publish(const fs::path& staging, const fs::path& game, bool removeEarlier) {
    std::set<fs::path> made;
    for (const auto& entry : fs::recursive_directory_iterator(staging))
        if (entry.is_regular_file()) made.insert(entry.path().lexically_relative(staging));
    for (const fs::path& relative : made) {
        const fs::path target = game / relative;
        if (SameBytes(staging / relative, target)) continue;
        fs::create_directories(target.parent_path());
        fs::rename(staging / relative, target);
    }
    if (removeEarlier) RemoveEarlierOutput(game, made);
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
    fs::path game = fs::absolute(argv[tablesOnly ? 3 : 2]).lexically_normal();
    if (game.filename().empty()) game = game.parent_path();
    // Made beside the game folder, so that each file moves in by a rename.
    out.game = game.parent_path() / ("." + game.filename().string() + ".datagen-" + std::to_string(::getpid()));
    out.scratch = fs::temp_directory_path() / ("galvorne-datagen-" + std::to_string(::getpid()));
    int status = 0;
    try {
        fs::create_directories(out.scratch);
        fs::create_directories(out.game);
        if (tablesOnly) {
            WriteTables(out, out.data);
        } else {
            MakePictures(out);
            MakeSounds(out);
            MakeEventScripts(out);
            MakeCharaPictures(out);
            MakeStillPictures(out);
            MakeDungeonPictures(out);
            MakeEnemyPictures(out);
            WriteTables(out, out.data / "tables");
        }
        Publish(out.game, game, !tablesOnly);
    } catch (const TableError& e) {
        std::fprintf(stderr, "galvorne-datagen: %s\n", e.message.c_str());
        status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "galvorne-datagen: %s\n", e.what());
        status = 1;
    }
    std::error_code ec;
    fs::remove_all(out.scratch, ec);
    fs::remove_all(out.game, ec);
    return status;
}
