// Loading all 78 tables with every row filled, against reading the same
// files' bytes raw; the last line gives the ratio of the two.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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
        }
        std::filesystem::current_path(root_);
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

void BM_LoadAllTables(benchmark::State& state) {
    DataSet& data = Data();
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
}
BENCHMARK(BM_LoadAllTables)->Unit(benchmark::kMillisecond)->MinTime(1.0);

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

// Runs both and prints the ratio of their mean times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double seconds = run.GetAdjustedRealTime() /
                                   benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.benchmark_name().find("ReadRawBytes") != std::string::npos) raw_ = seconds;
            if (run.benchmark_name().find("LoadAllTables") != std::string::npos) load_ = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (raw_ > 0.0 && load_ > 0.0) {
            std::printf("load %.1f ms, raw read %.1f ms: load takes %.1fx the raw read\n",
                        load_ * 1e3, raw_ * 1e3, load_ / raw_);
        }
    }

private:
    double raw_ = 0.0;
    double load_ = 0.0;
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
