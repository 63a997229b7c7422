// Loading all 78 tables with every row filled, from plain files and from
// Data.dat, against reading the same files' bytes raw; the last lines give
// each load's speed as a share of the raw read's.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "files/archive_file_system.h"
#include "files/archive_writer.h"
#include "files/file_layer.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"

namespace {

struct TableInfo {
    const char* name;
    int capacity;
    int fields;
};

const std::vector<TableInfo>& Tables() {
    static const std::vector<TableInfo> tables = {
#define TABLE_INFO(name, row, capacity, fields) {#name, capacity, fields},
        GALVORNE_TABLES(TABLE_INFO)
#undef TABLE_INFO
    };
    return tables;
}

// A folder of generated table files, made once for the whole run.
class DataSet {
public:
    DataSet() {
        char pattern[] = "/tmp/galvorne_bench_tables_XXXXXX";
        root_ = ::mkdtemp(pattern);
        std::filesystem::create_directories(root_ / "Data" / "gadget");
        ArchiveNode gadget;
        gadget.name = "gadget";
        gadget.folder = true;
        for (const TableInfo& t : Tables()) {
            const auto path = root_ / "Data" / "gadget" / (std::string(t.name) + ".txt");
            paths_.push_back(path);
            std::u16string content;
            lines_.emplace_back();
            for (int id = 0; id < t.capacity; ++id) {
                const std::size_t lineStart = content.size();
                content += Number(id);
                for (int k = 1; k < t.fields; ++k) {
                    content += u'\t';
                    // A number small enough to be a valid id of any table, then
                    // text enough to need storage of its own.
                    content += Number(k % 9 + 1) + u" text of a cell";
                }
                lines_.back().push_back(content.substr(lineStart));
                content += u"\r\n";
            }
            std::ofstream out(path, std::ios::binary);
            out.put(static_cast<char>(0xFF));
            out.put(static_cast<char>(0xFE));
            std::string bytes;
            bytes.reserve(content.size() * 2);
            for (char16_t c : content) {
                bytes += static_cast<char>(c & 0xFF);
                bytes += static_cast<char>(c >> 8);
            }
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            totalBytes_ += static_cast<std::int64_t>(bytes.size()) + 2;
            ArchiveNode file;
            file.name = std::string(t.name) + ".txt";
            file.data.push_back(0xFF);
            file.data.push_back(0xFE);
            file.data.insert(file.data.end(), bytes.begin(), bytes.end());
            gadget.children.push_back(std::move(file));
        }
        // The same files packed the way the game's data is packed, kept
        // beside the folder under another name until an archive run.
        ArchiveNode root;
        root.folder = true;
        root.children.push_back(std::move(gadget));
        ArchiveWriteOptions options;
        options.keyString = GALVORNE_ARCHIVE_KEY;
        const std::vector<std::uint8_t> archive = BuildArchive(root, options);
        std::ofstream(root_ / "Packed.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        std::filesystem::current_path(root_);
        FileLayer::SetArchiveExtension(u"dat");
        FileLayer::SetArchiveKey(u"" GALVORNE_ARCHIVE_KEY);
    }
    // Puts Data.dat in place (the archive serves the tables) or takes it away
    // (the plain files do).
    void UseArchive(bool on) {
        std::error_code ignored;
        if (on) std::filesystem::rename(root_ / "Packed.dat", root_ / "Data.dat", ignored);
        else std::filesystem::rename(root_ / "Data.dat", root_ / "Packed.dat", ignored);
        // An archive opened before stays open; drop it with its key.
        ArchiveFileSystem::Sweep();
    }
    ~DataSet() {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    const std::vector<std::filesystem::path>& paths() const { return paths_; }
    std::int64_t totalBytes() const { return totalBytes_; }
    // The lines of table t (load order), without their line ends.
    const std::vector<std::u16string>& lines(std::size_t t) const { return lines_[t]; }

private:
    static std::u16string Number(int n) {
        std::u16string s;
        for (char c : std::to_string(n)) s += static_cast<char16_t>(c);
        return s;
    }
    std::filesystem::path root_;
    std::vector<std::filesystem::path> paths_;
    std::vector<std::vector<std::u16string>> lines_;
    std::int64_t totalBytes_ = 0;
};

DataSet& Data() {
    static DataSet data;
    return data;
}

// Keeps the per-table timing lines off the terminal while loading.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
    }

private:
    int saved_ = -1;
};

void BM_ReadRawBytes(benchmark::State& state) {
    DataSet& data = Data();
    std::vector<char> buffer;
    for (auto _ : state) {
        for (const auto& path : data.paths()) {
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            buffer.resize(static_cast<std::size_t>(in.tellg()));
            in.seekg(0);
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * data.totalBytes());
}
BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void LoadAllTables(benchmark::State& state, bool fromArchive) {
    DataSet& data = Data();
    data.UseArchive(fromArchive);
    const std::int32_t language = 1;
    auto tables = std::make_unique<ManagerGadgetData>();
    {
        QuietStderr quiet;
        for (auto _ : state) {
            tables->Load(&language);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * data.totalBytes());
    int valid = 0;
    for (const auto& row : tables->TalkInfo) valid += row.valid;
    state.counters["talkInfoRows"] = valid;
    data.UseArchive(false);
}

void BM_LoadAllTables(benchmark::State& state) { LoadAllTables(state, false); }
BENCHMARK(BM_LoadAllTables)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LoadAllTablesFromArchive(benchmark::State& state) { LoadAllTables(state, true); }
BENCHMARK(BM_LoadAllTablesFromArchive)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The loader's own share: the same lines parsed from memory, no file layer.
void BM_ParseLinesFromMemory(benchmark::State& state) {
    DataSet& data = Data();
    QuietStderr quiet;
    const std::int32_t language = 1;
    auto tables = std::make_unique<ManagerGadgetData>();
    for (auto _ : state) {
        std::size_t t = 0;
#define PARSE_TABLE(name, row, capacity, fields)                              \
        tables->name.Clear(&language);                                        \
        for (const auto& line : data.lines(t)) {                              \
            ApplyTableLine(tables->name, line, {u"" #name, 1});               \
        }                                                                     \
        ++t;
        GALVORNE_TABLES(PARSE_TABLE)
#undef PARSE_TABLE
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * data.totalBytes());
}
BENCHMARK(BM_ParseLinesFromMemory)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Prints each load's time beside the raw read's, and its speed as a share
// of the raw read's speed (the goal is 25 % or better).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double seconds = run.GetAdjustedRealTime() /
                                   benchmark::GetTimeUnitMultiplier(run.time_unit);
            const std::string name = run.benchmark_name();
            if (name.find("ReadRawBytes") != std::string::npos) raw_ = seconds;
            else if (name.find("LoadAllTablesFromArchive") != std::string::npos) archive_ = seconds;
            else if (name.find("LoadAllTables") != std::string::npos) plain_ = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Line("plain files", plain_);
        Line("Data.dat   ", archive_);
    }

private:
    void Line(const char* source, double load) const {
        if (raw_ <= 0.0 || load <= 0.0) return;
        const double share = 100.0 * raw_ / load;
        std::printf("load from %s %.1f ms, raw read %.1f ms: %.1fx the raw read, %.1f%% of its speed "
                    "(goal 25%%: %s)\n",
                    source, load * 1e3, raw_ * 1e3, load / raw_, share, share >= 25.0 ? "met" : "missed");
    }
    double raw_ = 0.0;
    double plain_ = 0.0;
    double archive_ = 0.0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Data();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
