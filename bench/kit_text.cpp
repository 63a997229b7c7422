// Text on the headless kit (software renderer): glyphs drawn per second
// with a warm glyph cache, and texts measured per second.
#include "kit/kit.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Latin and CJK text together, so both kinds of glyph are drawn; kLine.size() counts UTF-16 units
// and serves as the glyph count below.
const std::u16string kLine = u"The guild pays 1200 gold. ギルドへようこそ、冒険者さん！";

bool StartKitWithFont() {
    // The static flag makes the kit start once for both benchmarks and every Arg; nothing here
    // shuts it down.
    static bool started = false;
    if (started) return true;
    KitEnableHeadless({});
    if (KitStartUp() != 0) return false;
    // The reader ignores the requested path and always returns one system font file's bytes; an
    // empty or missing file returns false, which leads to the error skip.
    KitSetFileReader([](const char16_t*, std::vector<std::uint8_t>& out, std::uint64_t) {
        std::ifstream f("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", std::ios::binary);
        out.assign(std::istreambuf_iterator<char>(f), {});
        return !out.empty();
    });
    // The registered name is resolved through the reader above, so it loads the system font.
    if (KitRegisterFontFile(u"font\\SourceHanSans-Medium.otf") != 0) return false;
    KitSetDrawTarget(KitBackScreen);
    KitSetBlendMode(KitBlendAlpha, 255);
    started = true;
    return true;
}

void BM_DrawTextWarm(benchmark::State& state) {
    if (!StartKitWithFont()) {
        state.SkipWithError("no kit or no font");
        return;
    }
    int font = KitCreateFont(u"SourceHanSans-Medium", int(state.range(0)), 10, 1);
    // One untimed draw before the loop fills the glyph cache, so the timed draws measure the warm
    // path.
    KitDrawText(0, 0, kLine, 0xFFFFFF, font, 0);   // fills the cache
    int y = 0;
    for (auto _ : state) {
        KitDrawText(10, y, kLine, 0xFFFFFF, font, 0);
        // Rows step by 37 pixels and wrap at 600: 0, 37, 74 and so on.
        y = (y + 37) % 600;
    }
    std::vector<std::uint32_t> px;
    KitReadBackScreen(px);   // the renderer has really drawn everything
    state.SetItemsProcessed(state.iterations() * std::int64_t(kLine.size()));
    KitReleaseHandle(font);
}
BENCHMARK(BM_DrawTextWarm)->Arg(24)->Arg(40);

void BM_MeasureText(benchmark::State& state) {
    if (!StartKitWithFont()) {
        state.SkipWithError("no kit or no font");
        return;
    }
    int font = KitCreateFont(u"SourceHanSans-Medium", 24, 10, 1);
    for (auto _ : state) benchmark::DoNotOptimize(KitMeasureText(kLine.c_str(), int(kLine.size()), font));
    state.SetItemsProcessed(state.iterations());
    KitReleaseHandle(font);
}
BENCHMARK(BM_MeasureText);

} // namespace

BENCHMARK_MAIN();
