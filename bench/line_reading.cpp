// Line reading throughput of the file layer on a 10 MB UTF-16LE text file
// of table-like lines, read the way the loaders read: AtEnd, ReadLine.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/file_layer.h"

namespace {

std::filesystem::path MakeFile() {
    // A fixed folder under the temp directory; remove_all deletes it after the run.
    const auto dir = std::filesystem::temp_directory_path() / "galvorne-bench-lines";
    std::filesystem::create_directories(dir);
    const auto path = dir / "lines.txt";
    // The FF FE byte order mark announces UTF-16LE.
    std::string bytes = "\xFF\xFE";
    const std::u16string line = u"1234\t\u6C34\u306E\u7CBE\tWater Spirit\t12\t-5\t<br>\t0\r\n";
    // Whole lines of 36 units (72 bytes) are appended until 10 MB is reached: 138889 lines,
    // 10,000,010 bytes with the mark.
    while (bytes.size() < 10'000'000) {
        for (char16_t c : line) {
            // Low byte first, then high byte, which is the little-endian order.
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
    }
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void BM_ReadLines(benchmark::State& state) {
    const auto path = MakeFile();
    const auto previous = std::filesystem::current_path();
    // Open is given a bare relative name, so the working folder is switched to the file's folder
    // and restored afterwards.
    std::filesystem::current_path(path.parent_path());
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    static char16_t buffer[4096];
    std::int64_t lines = 0;
    for (auto _ : state) {
        const FileHandle h = FileLayer::Open(u"lines.txt");
        while (FileLayer::AtEnd(h) == 0) {
            // A negative return ends this pass early instead of looping on an error.
            if (FileLayer::ReadLine(buffer, 4096, h) < 0) break;
            ++lines;
        }
        FileLayer::Close(h);
    }
    benchmark::DoNotOptimize(lines);
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(path.parent_path());
    // Each iteration counts the whole file size, mark included, as read.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
