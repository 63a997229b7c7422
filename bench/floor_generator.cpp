// Laying out a new floor: a dungeon-sized 30 x 30 and the largest 100 x 100
// grid with many rooms. Reports the median of many layouts.
#include <benchmark/benchmark.h>

#include <memory>

#include "field/dungeon/dungeon_floor.h"
#include "field/dungeon/floor_generator.h"
#include "kit/kit.h"

namespace {

void GenerateFloor(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    const int rooms = static_cast<int>(state.range(1));
    auto floor = std::make_unique<DungeonFloor>();
    KitSeedRandom(1);
    for (auto _ : state) {
        FloorGenerator(*floor).GenerateFloor(side, side, rooms, true);
        benchmark::DoNotOptimize(floor->areaCount);
    }
}
BENCHMARK(GenerateFloor)->Args({30, 6})->Args({100, 35})->Args({100, 100})->Repetitions(9)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
