// Archive reading speed: the LZ decoder against zlib's inflate on the same
// data, and a tree of files read through an archive against plain files.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "files/archive_file_system.h"
#include "files/archive_writer.h"
#include "files/file_layer.h"
#include "files/lz.h"
#include "files/stream_functions.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Table-like text with some binary mixed in, about 4 MB.
Bytes SampleData() {
    // The fixed seed makes every run build the same bytes, so the ratios and speeds of separate
    // runs can be compared.
    std::mt19937 rng(42);
    const char* words[] = {"sword", "shield", "potion", "goblin", "cave", "town", "quest", "gold", "<br>", "-"};
    Bytes out;
    int row = 0;
    // Stops at the first row that takes the size past 4u << 20 = 4,194,304 bytes, so the result is
    // that size plus less than one row.
    while (out.size() < (4u << 20)) {
        std::string line = std::to_string(row++);
        for (int col = 0; col < 12; ++col) {
            line += '\t';
            // One column in three, on average, gets a number below 1000; the rest get one of the
            // ten words.
            if (rng() % 3 == 0) line += std::to_string(rng() % 1000);
            else line += words[rng() % 10];
        }
        line += "\r\n";
        out.insert(out.end(), line.begin(), line.end());
        // Every 500th row is followed by 2000 random bytes, runs that neither decoder can shrink
        // much.
        if (row % 500 == 0)
            for (int i = 0; i < 2000; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
    }
    return out;
}

const Bytes& Data() {
    // The function-local static is built once, on the first call, and then shared by every
    // benchmark; each benchmark calls this before its timed loop, so building the data is never
    // timed.
    static const Bytes data = SampleData();
    return data;
}

void LzDecode(benchmark::State& state) {
    const Bytes& data = Data();
    // Encoding happens once, outside the loop, so only decoding is timed.
    const Bytes packed = Lz::Encode(data.data(), data.size());
    Bytes out(data.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(Archive::Decompress(packed.data(), packed.size(), out.data(), out.size()));
        // Keeps the writes into out from being dropped, since out is not otherwise read until
        // after the loop.
        benchmark::ClobberMemory();
    }
    // Checks only the output of the last iteration.
    if (out != data) state.SkipWithError("LZ round trip differs");
    // Counts decompressed bytes, so LZ and zlib report throughput on the same scale.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    // Packed size over original size: for example, 1 MB packed from 4 MB gives 0.25.
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}
BENCHMARK(LzDecode)->Unit(benchmark::kMillisecond);

void ZlibInflate(benchmark::State& state) {
    const Bytes& data = Data();
    // compressBound is the worst-case size; compress2 overwrites packedSize with the size it
    // wrote, and the resize below trims to that.
    uLongf packedSize = compressBound(data.size());
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, data.data(), data.size(), Z_BEST_COMPRESSION);
    packed.resize(packedSize);
    Bytes out(data.size());
    for (auto _ : state) {
        // Reset each iteration, because uncompress overwrites it with the number of bytes
        // produced.
        uLongf outSize = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &outSize, packed.data(), packed.size()));
        benchmark::ClobberMemory();
    }
    if (out != data) state.SkipWithError("zlib round trip differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
    state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);

void LzEncode(benchmark::State& state) {
    const Bytes& data = Data();
    for (auto _ : state) benchmark::DoNotOptimize(Lz::Encode(data.data(), data.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(LzEncode)->Unit(benchmark::kMillisecond);

// ---- A game folder with the same tree as Data.dat and as plain files ----

struct GameFolder {
    std::filesystem::path dir;
    std::vector<std::u16string> archived, plain;
    std::int64_t bytes = 0;

    GameFolder() {
        // mkdtemp replaces the XXXXXX in pattern in place with a new folder's name.
        char pattern[] = "/tmp/galvorne-bench-XXXXXX";
        dir = ::mkdtemp(pattern);
        // The relative paths below ("Plain/...", "Data.dat") and the layer's reads resolve in this
        // folder.
        std::filesystem::current_path(dir);
        std::mt19937 rng(7);
        ArchiveNode root;
        root.folder = true;
        const Bytes& data = Data();
        // 8 folders of 40 files each make 320 files.
        for (int f = 0; f < 8; ++f) {
            ArchiveNode folder;
            folder.folder = true;
            folder.name = "folder" + std::to_string(f);
            for (int i = 0; i < 40; ++i) {
                ArchiveNode file;
                file.name = "Table" + std::to_string(i) + ".txt";
                // Each file is 1000 to 60,999 bytes long.
                const std::size_t size = 1000 + rng() % 60000;
                // The start lies below data.size() - size, so every slice stays inside the sample
                // data.
                const std::size_t at = rng() % (data.size() - size);
                file.data.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                                 data.begin() + static_cast<std::ptrdiff_t>(at + size));
                const std::string inner = folder.name + "/" + file.name;
                std::filesystem::create_directories("Plain/" + folder.name);
                std::ofstream("Plain/" + inner, std::ios::binary)
                    .write(reinterpret_cast<const char*>(file.data.data()), static_cast<std::streamsize>(size));
                // The same relative path serves both lists; widening each char works because the
                // names are ASCII, and backslashes replace the '/' used on disk.
                archived.push_back(u"Data\\" + std::u16string(inner.begin(), inner.end()));
                plain.push_back(u"Plain\\" + std::u16string(inner.begin(), inner.end()));
                // Total of all file sizes, the bytes one pass over either list reads.
                bytes += static_cast<std::int64_t>(size);
                folder.children.push_back(std::move(file));
            }
            root.children.push_back(std::move(folder));
        }
        ArchiveWriteOptions o;
        o.keyString = GALVORNE_ARCHIVE_KEY;
        const Bytes archive = BuildArchive(root, o);
        std::ofstream("Data.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        // Sends reads of .dat archives through the archive file system, with the key matching the
        // writer's.
        FileLayer::SetArchiveStreamFunctions(&ArchiveFileSystem::Set());
        FileLayer::SetStreamFunctions(nullptr);
        FileLayer::SetArchiveExtension(u"dat");
        // The u"" prefix joined to the macro's literal makes a UTF-16 copy of the same key.
        FileLayer::SetArchiveKey(u"" GALVORNE_ARCHIVE_KEY);
    }
    ~GameFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(dir, ec);
    }
};

GameFolder& Folder() {
    // Built on the first call, which comes before ReadTree starts its timed loop.
    static GameFolder folder;
    return folder;
}

void ReadTree(benchmark::State& state, const std::vector<std::u16string>& paths) {
    Bytes out;
    for (auto _ : state) {
        for (const std::u16string& p : paths) {
            // out is reused for every file; the first file that is not fully read ends the
            // benchmark with an error.
            if (FileLayer::ReadAllBytes(p.c_str(), out, UINT64_MAX) != FileLayer::WholeRead::Read) {
                state.SkipWithError("a file could not be read");
                return;
            }
        }
    }
    // One iteration reads all 320 files, so bytes per iteration is the folder's total.
    state.SetBytesProcessed(state.iterations() * Folder().bytes);
}

void TreeFromArchive(benchmark::State& state) { ReadTree(state, Folder().archived); }
BENCHMARK(TreeFromArchive)->Unit(benchmark::kMillisecond);

void TreeFromPlainFiles(benchmark::State& state) { ReadTree(state, Folder().plain); }
BENCHMARK(TreeFromPlainFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
