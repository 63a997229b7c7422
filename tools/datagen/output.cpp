/*
 * Writes generated files under the game folder. GamePath builds each target path and makes its
 * folders, and the three Save methods go through it, throwing when a write fails. SaveJpeg first
 * writes a PNG to the scratch folder, then has the external convert command turn it into the JPEG,
 * with Quote guarding both paths and RunTool running the line.
 */
#include "tools/datagen/output.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "kit/kit.h"

namespace fs = std::filesystem;

fs::path Output::GamePath(const std::string& relative) const {
    const fs::path path = game / relative;
    std::error_code ec;
    // Errors are ignored here; a missing folder shows up when the file cannot be written.
    fs::create_directories(path.parent_path(), ec);
    return path;
}

void Output::SavePng(const std::string& relative, const Canvas& canvas) const {
    const fs::path path = GamePath(relative);
    if (!KitWritePngFile(path.string(), canvas.width, canvas.height, canvas.pixels))
        throw std::runtime_error("cannot write " + path.string());
}

void Output::SaveJpeg(const std::string& relative, const Canvas& canvas) const {
    const fs::path png = scratch / (fs::path(relative).stem().string() + ".png");
    if (!KitWritePngFile(png.string(), canvas.width, canvas.height, canvas.pixels))
        throw std::runtime_error("cannot write " + png.string());
    // -strip keeps the file free of dates, so a rebuild gives the same bytes.
    RunTool("convert " + Quote(png) + " -strip -quality 90 -sampling-factor 2x2 " + Quote(GamePath(relative)));
}

void Output::SaveBytes(const std::string& relative, const std::string& bytes) const {
    const fs::path path = GamePath(relative);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    if (!file.good()) throw std::runtime_error("cannot write " + path.string());
}

std::string Quote(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string()) {
        // Each quote ends the quoted run, adds an escaped quote and reopens the run: it's becomes
        // 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

void RunTool(const std::string& command) {
    const int status = std::system((command + " > /dev/null").c_str());
    if (status != 0) throw std::runtime_error("this command failed (is the tool installed?): " + command);
}

std::string Numbered(const char* pattern, int value) {
    char buffer[256];
    // Results longer than 255 characters are cut short.
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}
