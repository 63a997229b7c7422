// Event scripts: readable UTF-8 sources become the game's UTF-16 script files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/datagen/scenario_data.h"
#include "tools/datagen/table_convert.h"

namespace fs = std::filesystem;

namespace {

// Every script line has this many tab-separated columns; EventLineTexts relies on that when it
// reads columns 0, 1 and 9..12.
constexpr int kColumns = 17;

[[noreturn]] void Fail(const fs::path& path, int line, const std::string& message) {
    throw std::runtime_error(path.string() + ":" + std::to_string(line) + ": " + message);
}

// The output is little-endian, with each unit's low byte first, so 'A' (0x0041) becomes 0x41 0x00.
void AppendUtf16(std::string& bytes, const std::u16string& text) {
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
}

// The script lines of a source, checked: 17 columns, an event id of this file.
std::vector<std::string> ReadScript(const fs::path& path, int fileNumber) {
    // The file is opened in binary so a trailing '\r' survives getline and is stripped by hand.
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, 0, "cannot be read");
    std::vector<std::string> lines;
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // Blank and '#' lines are skipped but still counted, so reported line numbers match the
        // file.
        if (text.empty() || text[0] == '#') continue;
        const int columns = static_cast<int>(std::count(text.begin(), text.end(), '\t')) + 1;
        if (columns != kColumns) Fail(path, lineNo, "a script line has 17 tab-separated columns, this one " +
                                                       std::to_string(columns));
        std::size_t used = 0;
        int id = 0;
        try {
            id = std::stoi(text.substr(0, text.find('\t')), &used);
        } catch (...) {
            Fail(path, lineNo, "the first column is the event id");
        }
        // An event belongs to file id / 10: event 1234 must sit in the file numbered 123.
        if (id < 1 || id > 2999 || id / 10 != fileNumber)
            Fail(path, lineNo, "event " + std::to_string(id) + " does not belong in this file");
        std::u16string wide;
        // The line is converted here only to reject bad UTF-8; the UTF-8 text is what is kept.
        if (!Utf8ToUtf16(text, wide)) Fail(path, lineNo, "not UTF-8");
        lines.push_back(text);
    }
    return lines;
}

std::string ConvertScript(const fs::path& path, int fileNumber) {
    // FF FE marks UTF-16 little-endian, the byte order AppendUtf16 writes; every line then ends
    // with a UTF-16 CR LF.
    std::string bytes = "\xFF\xFE";
    for (const std::string& text : ReadScript(path, fileNumber)) {
        std::u16string wide;
        Utf8ToUtf16(text, wide);
        AppendUtf16(bytes, wide);
        AppendUtf16(bytes, u"\r\n");
    }
    return bytes;
}

// The script sources in file order with their file numbers.
std::vector<std::pair<fs::path, int>> ScriptSources(const Output& out) {
    const fs::path folder = out.data / "events";
    std::error_code ec;
    std::vector<std::pair<fs::path, int>> sources;
    // A missing events folder means no scripts, not an error.
    if (!fs::is_directory(folder, ec)) return sources;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".txt") sources.emplace_back(entry.path(), 0);
    // Sorting by path makes the order independent of how the directory lists its entries.
    std::sort(sources.begin(), sources.end());
    for (auto& [source, number] : sources) {
        const std::string stem = source.stem().string();
        if (stem.size() != 5 || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Fail(source, 0, "script files are named by their five-digit file number (event id / 10)");
        number = std::stoi(stem);
        // Five digits cannot be negative, so only the upper bound needs checking: "00123" gives
        // 123.
        if (number > 300) Fail(source, 0, "file numbers are 0..300");
    }
    return sources;
}

}  // namespace

void MakeEventScripts(Output& out) {
    for (const auto& [source, number] : ScriptSources(out))
        out.SaveBytes("Data/event/" + source.stem().string() + ".txt", ConvertScript(source, number));
}

// Maps the pair (event id, number in column 1) to columns 9..12; a later line with the same pair
// replaces the earlier one.
std::map<std::pair<int, int>, std::vector<std::string>> EventLineTexts(const Output& out) {
    std::map<std::pair<int, int>, std::vector<std::string>> texts;
    for (const auto& [source, number] : ScriptSources(out))
        for (const std::string& line : ReadScript(source, number)) {
            std::vector<std::string> columns;
            std::size_t from = 0;
            for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
                columns.push_back(line.substr(from, tab - from));
            columns.push_back(line.substr(from));
            int lineNumber = 0;
            try {
                lineNumber = std::stoi(columns[1]);
            } catch (...) {
                continue;   // a line without a number speaks no voice
            }
            // Column 0 was already parsed as an id in ReadScript, so this stoi cannot fail.
            texts[{std::stoi(columns[0]), lineNumber}] = {columns.begin() + 9, columns.begin() + 13};
        }
    return texts;
}
