// A private working folder for one fuzz process: the game's file layer reads
// and writes relative to the working directory, so each process gets its
// own, removed again at exit. Entered at the first input, so a -jobs parent
// keeps its folder for the workers' logs; corpus paths must be absolute.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

inline void EnterFuzzFolder() {
    static std::filesystem::path folder;
    if (!folder.empty()) return;
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/galvorne-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("fuzz folder");
        std::abort();
    }
    folder = pattern;
    std::filesystem::current_path(folder);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
}

// Writes the bytes as a file below the working folder.
inline void WriteFuzzFile(const std::filesystem::path& path, const std::uint8_t* data,
                          std::size_t size) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
