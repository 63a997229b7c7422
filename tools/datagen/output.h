// Where the generator writes: the game folder, a scratch folder for files
// that outside tools turn into game files, and the rows made on the way.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/datagen/canvas.h"
#include "tools/datagen/table_convert.h"

struct Output {
    std::filesystem::path data;      // readable sources
    std::filesystem::path game;      // where the game folder's files are made, moved in at the end
    std::filesystem::path scratch;   // intermediate files, removed at the end
    std::map<std::string, std::vector<TableRow>> tables;   // generated rows by table

    // Throw std::runtime_error with a message naming the file.
    void SavePng(const std::string& relative, const Canvas& canvas) const;
    void SaveJpeg(const std::string& relative, const Canvas& canvas) const;
    void SaveBytes(const std::string& relative, const std::string& bytes) const;
    std::filesystem::path GamePath(const std::string& relative) const;
};

// Runs a command line; throws std::runtime_error naming it when it fails.
void RunTool(const std::string& command);
std::string Quote(const std::filesystem::path& path);
// "%02d"-style numbering without printf at every call site.
std::string Numbered(const char* pattern, int value);

// Pictures: sheets and Image rows, icons, number digits, backgrounds, title.
void MakePictures(Output& out);
// Music, jingles, effects and voices with their rows.
void MakeSounds(Output& out);
