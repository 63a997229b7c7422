// Event scripts: readable UTF-8 sources become the game's UTF-16 script files.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/datagen/scenario_data.h"
#include "tools/datagen/table_convert.h"

namespace fs = std::filesystem;

namespace {

constexpr int kColumns = 17;

[[noreturn]] void Fail(const fs::path& path, int line, const std::string& message) {
    throw std::runtime_error(path.string() + ":" + std::to_string(line) + ": " + message);
}

void AppendUtf16(std::string& bytes, const std::u16string& text) {
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
}

std::string ConvertScript(const fs::path& path, int fileNumber) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, 0, "cannot be read");
    std::string bytes = "\xFF\xFE";
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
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
        if (id < 1 || id > 2999 || id / 10 != fileNumber)
            Fail(path, lineNo, "event " + std::to_string(id) + " does not belong in this file");
        std::u16string wide;
        if (!Utf8ToUtf16(text, wide)) Fail(path, lineNo, "not UTF-8");
        AppendUtf16(bytes, wide);
        AppendUtf16(bytes, u"\r\n");
    }
    return bytes;
}

}  // namespace

void MakeEventScripts(Output& out) {
    const fs::path folder = out.data / "events";
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".txt") sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    for (const fs::path& source : sources) {
        const std::string stem = source.stem().string();
        if (stem.size() != 5 || !std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))
            Fail(source, 0, "script files are named by their five-digit file number (event id / 10)");
        const int number = std::stoi(stem);
        if (number > 300) Fail(source, 0, "file numbers are 0..300");
        out.SaveBytes("Data/event/" + stem + ".txt", ConvertScript(source, number));
    }
}
