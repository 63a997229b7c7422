// Shared by the table tests: a fresh working folder and UTF-16LE table files.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

// Moves into a new empty folder for the life of the object; table files are
// written below it as "Data/gadget/<name>.txt".
class TempDataFolder {
public:
    TempDataFolder() {
        previous_ = std::filesystem::current_path();
        char pattern[] = "/tmp/galvorne_tables_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        root_ = made != nullptr ? made : "/tmp";
        std::filesystem::current_path(root_);
        std::filesystem::create_directories(root_ / "Data" / "gadget");
    }
    ~TempDataFolder() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    // Writes the units as UTF-16LE after a byte-order mark; lines are joined
    // by the caller (CR LF ends a line).
    void WriteTable(const std::string& name, const std::u16string& content) const {
        std::ofstream out(root_ / "Data" / "gadget" / (name + ".txt"), std::ios::binary);
        out.put(static_cast<char>(0xFF));
        out.put(static_cast<char>(0xFE));
        for (char16_t c : content) {
            out.put(static_cast<char>(c & 0xFF));
            out.put(static_cast<char>(c >> 8));
        }
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

// Lines joined by CR LF, each line ended by one.
inline std::u16string JoinLines(std::initializer_list<std::u16string> lines) {
    std::u16string out;
    for (const auto& line : lines) {
        out += line;
        out += u"\r\n";
    }
    return out;
}

// "1\tc1\tc2...": the id, then every field holding its own column number.
inline std::u16string NumberedLine(int id, int fields) {
    std::u16string line;
    for (char c : std::to_string(id)) line += static_cast<char16_t>(c);
    for (int k = 1; k < fields; ++k) {
        line += u"\tc";
        for (char c : std::to_string(k)) line += static_cast<char16_t>(c);
    }
    return line;
}
