// A fresh temporary folder made the current directory for one test, and
// the previous directory restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Makes a fresh folder below /tmp, named from `stem`, the working folder;
// empty where none could be made. *previous gets the one it replaced.
inline std::filesystem::path EnterTempDir(const std::string& stem, std::filesystem::path* previous) {
    *previous = std::filesystem::current_path();
    std::string pattern = "/tmp/" + stem + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    std::filesystem::current_path(pattern);
    return pattern;
}

// Back to the previous working folder; the temporary one is removed.
inline void LeaveTempDir(const std::filesystem::path& dir, const std::filesystem::path& previous) {
    std::filesystem::current_path(previous);
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = EnterTempDir("galvorne-files", &previous_);
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { LeaveTempDir(dir_, previous_); }

    static void WriteFile(const std::string& path, const std::string& bytes) {
        const std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Temporary files a save left in the folder: "<name>.tmp..." beside the target.
    static int TempFilesOf(const std::string& folder, const std::string& name) {
        int n = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().filename().string().rfind(name + ".tmp", 0) == 0) ++n;
        return n;
    }

    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
