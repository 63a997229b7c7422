// One busy frame on the software renderer: a full-screen background, 200
// interface pictures and 60 lines of text, then the present that flushes it.
// Reports the median and 99th percentile frame time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/manager_graphic.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

std::uint32_t Argb(int r, int g, int b) {
    return 0xff000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

// Writes a checkerboard of 16-pixel tiles, alternating an opaque colour gradient with
// half-transparent white (alpha 0x80).
void WritePicture(const std::string& path, int w, int h) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = ((x / 16 + y / 16) % 2) ? Argb(x % 256, y % 256, 120)
                                                                            : 0x80ffffffu;
    KitWritePngFile(path, w, h, px);
}

void BM_FrameDraw(benchmark::State& state) {
    // Restored after the run, before the temporary folder is removed.
    const auto previous = std::filesystem::current_path();
    char pattern[] = "/tmp/galvorne-bench-frame-XXXXXX";
    if (!::mkdtemp(pattern)) {
        state.SkipWithError("no temp folder");
        return;
    }
    // The pictures and font written below land in the temporary folder.
    std::filesystem::current_path(pattern);
    KitHeadlessOptions options;
    KitEnableHeadless(options);
    if (KitStartUp() != 0) {
        state.SkipWithError("kit did not start");
        return;
    }
    KitSetDrawTarget(KitBackScreen);

    WritePicture("resource/bg/bg001.jpg", 1280, 720);
    WritePicture("resource/cg/imagearchive_05.png", 640, 640);
    std::filesystem::create_directories("font");
    std::error_code ec;
    // The error_code overload means a missing font is ignored rather than thrown.
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                               "font/SourceHanSans-Medium.otf", ec);

    auto data = std::make_unique<ManagerGadgetData>();
    for (int id = 1; id <= 200; ++id) {
        ImageRow& row = *data->Image.Edit(id);
        row.valid = 1;
        row.sheet = 5;
        // Ten pictures to a row of the sheet: for example, id 37 takes x 448, y 96.
        row.sourceX = (id % 10) * 64;
        row.sourceY = (id / 10) * 32;
        row.width = 64;
        row.height = 32;
    }
    // Row 2 is the font that DrawString(2, ...) uses below; both faces are the same, so the chosen
    // language does not change the font.
    FontRow& font = *data->Font.Edit(2);
    font.valid = 1;
    font.size = 20;
    font.faceEnglish = u"DejaVu Sans";
    font.faceJapanese = u"DejaVu Sans";
    auto graphic = std::make_unique<ManagerGraphic>();
    graphic->Setup(data.get());
    graphic->language = 1;
    graphic->LoadCgSheet(5);
    const std::u16string line = u"Galvorne: 1234 gold, the party rests at the inn tonight.";

    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        graphic->DrawBackground(1);
        for (int id = 1; id <= 200; ++id) {
            // Wrapping at 1216 = 1280 - 64 and 688 = 720 - 32 keeps each 64×32 picture on screen;
            // for example, id 20 lands at 724, 372.
            graphic->x1 = (id * 97) % 1216;
            graphic->y1 = (id * 53) % 688;
            graphic->DrawImage(id);
        }
        for (int i = 0; i < 60; ++i) {
            graphic->x1 = 20 + (i % 2) * 640;
            graphic->y1 = (i / 2) * 24;
            graphic->DrawString(2, line, true, i % 2 == 1);
        }
        graphic->InitColors();
        KitPresent();
        // Wall time of the whole frame, the present included.
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        // With 300 sorted times, the index is min(299, 297) = 297, the 298th smallest.
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
    }
    // Pictures are released and the kit is shut down before the working folder is left and
    // deleted.
    graphic->ReleaseAll();
    graphic.reset();
    data.reset();
    KitShutDown();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(pattern, ec);
}
// A fixed count of 300 frames gives every run the same sample size for the percentiles.
BENCHMARK(BM_FrameDraw)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
