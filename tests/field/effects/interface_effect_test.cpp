// The effect engine: emission, motion, lives, alpha, pictures and stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "tests/field/effects/effect_fixture.h"

namespace {

// The colour the tests expect where a particle or picture is drawn; 0 is expected where nothing
// is.
constexpr std::uint32_t kWhite = 0xffffff;

// Adds nothing: `effect_`, Effect, Emitter, Frame, Px and ClearScreen all come from EffectTest.
class InterfaceEffectTest : public EffectTest {};

TEST_F(InterfaceEffectTest, AParticleIsDrawnAtItsPositionLessScrollPlusAnchor) {
    Effect(10, 60);
    Emitter(1, 10);
    effect_.Start(10, 0, 200, 150, 0, nullptr, nullptr, 0);
    Frame();
    EXPECT_EQ(Px(200, 150), kWhite);
    // A 32×32 square centred on (200,150) covers 184..215, so 185 is inside and 220 is outside.
    EXPECT_EQ(Px(185, 135), kWhite);   // a 32x32 square centred on its position
    EXPECT_EQ(Px(220, 150), 0u);

    // Centred off the screen, half of it still shows.
    ClearScreen();
    effect_.ClearAll();
    // Centred at x = -10, the square spans about -26..5, so pixel 4 is still covered.
    effect_.Start(10, 0, -10, 700, 0, nullptr, nullptr, 0);
    Frame();
    EXPECT_EQ(Px(4, 700), kWhite);

    ClearScreen();
    const double anchorX = 50, anchorY = 20;
    effect_.ClearAll();
    effect_.scrollX = 100;
    // The drawn x is 200 − 100 scroll + 50 anchor = 150, and the drawn y is 150 + 20 = 170, so the
    // unshifted spot stays dark.
    effect_.Start(10, 0, 200, 150, 0, &anchorX, &anchorY, 0);
    Frame();
    EXPECT_EQ(Px(150, 170), kWhite);
    EXPECT_EQ(Px(200, 150), 0u);
}

// A clear leaves every particle as the pool began, each time.
TEST_F(InterfaceEffectTest, ClearAllEmptiesEveryParticleEmitted) {
    Effect(10, 60);
    Emitter(1, 10).emitterLife = 50;
    // Both rounds must leave every slot zeroed, so a second round checks that the pool is fully
    // reset after reuse.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        effect_.Start(10, 0, 100 + round, 100, 0, nullptr, nullptr, 0);
        for (int f = 0; f < 5; ++f) Frame();
        ASSERT_GT(effect_.particleIds.UsedCount(), 0);
        effect_.ClearAll();
        // Walks the whole pool of `kParticles` slots, not only the ids that were used.
        for (int id = 0; id < InterfaceEffect::kParticles; ++id) {
            const EffectParticle& p = effect_.particles[static_cast<std::size_t>(id)];
            ASSERT_TRUE(p.life == 0 && p.lifeTotal == 0 && p.x == 0 && p.y == 0 && p.picture == 0 && p.groupSerial == 0)
                << "particle " << id;
        }
    }
}

// Interval 0 emits every frame (1, 2, 3, 4 alive). Interval 2 emits on frames 1, 4 and 7, one
// emission every interval + 1 = 3 frames, with the first on the first active frame.
TEST_F(InterfaceEffectTest, EmittersEmitOnTheirFirstActiveFrameThenEveryIntervalPlusOne) {
    struct Case {
        int interval;
        std::vector<int> counts;   // particles alive after frames 1, 2, ...
    } cases[] = {{0, {1, 2, 3, 4}}, {2, {1, 1, 1, 2, 2, 2, 3}}};
    for (const Case& c : cases) {
        effect_.ClearAll();
        Effect(10, 60);
        Emitter(1, 10).interval = c.interval;
        data_->EffectParticleEmitter.Edit(1)->emitterLife = 50;
        effect_.Start(10, 0, 100, 100, 0, nullptr, nullptr, 0);
        for (std::size_t f = 0; f < c.counts.size(); ++f) {
            Frame();
            EXPECT_EQ(effect_.particleIds.UsedCount(), c.counts[f]) << "interval " << c.interval << ", frame " << f + 1;
        }
    }
}

// The eight emitter directions are stored as cosine and sine pairs of i × 45 degrees, in the order
// of the group's emitter ids.
TEST_F(InterfaceEffectTest, ShapeTwoMakesEightEmittersFortyFiveDegreesApart) {
    Effect(10, 60);
    Emitter(1, 10).shape = 2;
    effect_.Start(10, 0, 100, 100, 0, nullptr, nullptr, 0);
    ASSERT_EQ(effect_.groups.size(), 1u);
    const std::vector<int>& ids = effect_.groups.front().emitterIds;
    ASSERT_EQ(ids.size(), 8u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const EffectEmitter& em = effect_.emitters[static_cast<std::size_t>(ids[i])];
        const double radians = 45.0 * static_cast<double>(i) * 3.14159265358979 / 180.0;
        EXPECT_NEAR(em.dirCos, std::cos(radians), 1e-6) << i;
        EXPECT_NEAR(em.dirSin, std::sin(radians), 1e-6) << i;
    }
}

// Shapes 0..8 map to the counts in the table. Shapes -1 and 9 still make a group, since `front()`
// is read, but it has no emitters.
TEST_F(InterfaceEffectTest, ShapesMakeTheirCountsAndUnknownShapesMakeNone) {
    const int counts[] = {1, 4, 8, 4, 8, 16, 32, 64, 128};
    for (int shape = -1; shape <= 9; ++shape) {
        effect_.ClearAll();
        Effect(10, 60);
        Emitter(1, 10).shape = shape;
        effect_.Start(10, 0, 100, 100, 0, nullptr, nullptr, 0);
        const int expected = shape >= 0 && shape <= 8 ? counts[shape] : 0;
        EXPECT_EQ(static_cast<int>(effect_.groups.front().emitterIds.size()), expected) << "shape " << shape;
    }
}

// The second Start of a running looping effect adds no group. Twenty frames, four times its life
// of 5, leave it running; only Stop by id removes it.
TEST_F(InterfaceEffectTest, ALoopingEffectStartedTwiceRunsOnceAndOnlyStopEndsIt) {
    Effect(10, 5).looping = 1;
    effect_.Start(10, 0, 0, 0, 0, nullptr, nullptr, 0);
    effect_.Start(10, 0, 0, 0, 0, nullptr, nullptr, 0);
    EXPECT_EQ(effect_.groups.size(), 1u);
    for (int f = 0; f < 20; ++f) Frame();
    EXPECT_EQ(effect_.groups.size(), 1u);
    effect_.Stop(10);
    EXPECT_TRUE(effect_.groups.empty());
}

// An emitter life of 1 gives a single particle. The test expects it drawn on frames 1 through 30
// and gone on frame 31, with its id returned to the pool.
TEST_F(InterfaceEffectTest, AParticleOfLifeThirtyIsDrawnOnThirtyFramesThenRemoved) {
    Effect(10, 100);
    Emitter(1, 10).emitterLife = 1;
    effect_.Start(10, 0, 300, 300, 0, nullptr, nullptr, 0);
    for (int f = 1; f <= 31; ++f) {
        ClearScreen();
        Frame();
        EXPECT_EQ(Px(300, 300), f <= 30 ? kWhite : 0u) << "frame " << f;
    }
    EXPECT_EQ(effect_.particleIds.UsedCount(), 0);
}

// A life of 1..3 frames (or 0 in the table) divides by lifeTotal / 2 and
// lifeTotal / 4: the blend strength must stay a real number.
TEST_F(InterfaceEffectTest, ShortLivesDrawWithFiniteAlpha) {
    enum Mode { Pulse, LastQuarter };
    struct Case {
        int life;
        Mode mode;
        std::vector<int> params;   // blend strength on each frame drawn
    } cases[] = {
        {1, Pulse, {0}},       {2, Pulse, {255, 0}},       {3, Pulse, {0, 255, 0}},
        {1, LastQuarter, {0}}, {2, LastQuarter, {255, 0}}, {3, LastQuarter, {255, 255, 0}},
    };
    // Each frame first sets the blend parameter to 77, so the value read back is the one the
    // particle's own draw set that frame. With a start alpha of 0 and an end alpha of 1, the
    // strength runs from 0 to 255.
    for (const Case& c : cases) {
        effect_.ClearAll();
        Effect(10, 100);
        EffectParticleEmitterRow& row = Emitter(1, 10);
        row.emitterLife = 1;
        row.life = c.life;
        row.alphaStart = 0;
        row.alphaEnd = 1;
        (c.mode == Pulse ? row.alphaCurve : row.fadeLastQuarter) = 1;
        effect_.Start(10, 0, 300, 300, 0, nullptr, nullptr, 0);
        for (std::size_t f = 0; f < c.params.size(); ++f) {
            KitSetBlendMode(KitBlendNone, 77);
            effect_.Update();
            effect_.UpdateParticles();
            EXPECT_EQ(BlendParameter(), c.params[f]) << "life " << c.life << " mode " << c.mode << " frame " << f + 1;
        }
    }
}

// Mode 0 uses neither curve, 1 the pulse and 2 the last-quarter fade. For each total of 0..3, the
// lives tried run from total − 1 down to 0, plus life 0 when the total is 0. Every result must be
// finite and within 0..2.
TEST(ParticleAlpha, LivesOfZeroToThreeFramesGiveRealOpacities) {
    for (int mode = 0; mode < 3; ++mode) {
        EffectParticleEmitterRow row;
        row.alphaStart = 0;
        row.alphaEnd = 1;
        row.alphaCurve = mode == 1;
        row.fadeLastQuarter = mode == 2;
        for (int total = 0; total <= 3; ++total)
            for (int life = std::max(0, total - 1); life >= 0; --life) {   // the lives drawn
                const double a = InterfaceEffect::ParticleAlpha(row, life, total);
                EXPECT_TRUE(std::isfinite(a) && a >= 0 && a <= 2) << "mode " << mode << " total " << total << " life " << life;
            }
    }
}

// Life 0 with `keepParticles` keeps the one particle alive, and each frame draws it at blend 0,
// the fade's end. Without the flag, the particle is removed within the first frame.
TEST_F(InterfaceEffectTest, ALifeOfZeroThatPersistsDrawsAtItsEndState) {
    Effect(10, 100);
    EffectParticleEmitterRow& row = Emitter(1, 10);
    row.emitterLife = 1;
    row.life = 0;
    row.keepParticles = 1;
    row.fadeLastQuarter = 1;
    effect_.Start(10, 0, 300, 300, 0, nullptr, nullptr, 0);
    for (int f = 0; f < 3; ++f) {
        KitSetBlendMode(KitBlendNone, 77);
        effect_.Update();
        effect_.UpdateParticles();
        EXPECT_EQ(BlendParameter(), 0);
    }
    EXPECT_EQ(effect_.particleIds.UsedCount(), 1);
    // Without persist it is gone before it is drawn.
    effect_.ClearAll();
    row.keepParticles = 0;
    effect_.Start(10, 0, 300, 300, 0, nullptr, nullptr, 0);
    Frame();
    EXPECT_EQ(effect_.particleIds.UsedCount(), 0);
}

// Three frames give three particles for each effect, 6 in all. Stop(-1) ends every group and
// emitter and takes effect 10's persisting particles, but the loose particles of effect 11 keep
// moving.
TEST_F(InterfaceEffectTest, StopEndsGroupsAndPersistingParticlesWhileLooseOnesFlyOn) {
    Effect(10, 100);
    Effect(11, 100);
    Emitter(1, 10).keepParticles = 1;
    EffectParticleEmitterRow& loose = Emitter(2, 11);
    loose.speedHigh = loose.speedLow = 5;   // direction 0: to the right
    effect_.Start(10, 0, 100, 100, 0, nullptr, nullptr, 0);
    effect_.Start(11, 0, 100, 400, 0, nullptr, nullptr, 0);
    for (int f = 0; f < 3; ++f) Frame();
    ASSERT_EQ(effect_.particleIds.UsedCount(), 6);
    effect_.Stop(-1);
    EXPECT_TRUE(effect_.groups.empty());
    EXPECT_EQ(effect_.emitterIds.UsedCount(), 0);
    EXPECT_EQ(effect_.particleIds.UsedCount(), 3);   // the three of effect 11
    ClearScreen();
    Frame();
    // The first loose particle is expected at 100 + 4 × 5 = 120 on the frame after the stop.
    EXPECT_EQ(Px(100 + 4 * 5, 400), kWhite);   // the first one, four steps on
    EXPECT_EQ(Px(100, 100), 0u);
}

// Group life 5: four frames make four persisting particles, and the fifth frame ends the group and
// frees them. Ids start at 1, so the next allocations hand back 1 and 2.
TEST_F(InterfaceEffectTest, AGroupRunsOutAndTakesItsPersistingParticlesWithIt) {
    Effect(10, 5);
    Emitter(1, 10).keepParticles = 1;
    effect_.Start(10, 0, 100, 100, 0, nullptr, nullptr, 0);
    for (int f = 0; f < 4; ++f) Frame();
    EXPECT_EQ(effect_.particleIds.UsedCount(), 4);
    Frame();
    EXPECT_TRUE(effect_.groups.empty());
    EXPECT_EQ(effect_.particleIds.UsedCount(), 0);
    // The ids come back emitter by emitter, in the order they were used.
    EXPECT_EQ(effect_.particleIds.Alloc(), 1);
    EXPECT_EQ(effect_.particleIds.Alloc(), 2);
}

// The first group's emitter (life 1) frees its id after frame 2, and group 11, started then,
// reuses emitter id 1. The persisting particle still carries the first group's serial. When that
// group's life of 8 runs out, only particles with its serial go.
TEST_F(InterfaceEffectTest, PersistingParticlesEndWithTheirGroupAfterTheirEmitterIsGone) {
    Effect(10, 8);
    EffectParticleEmitterRow& row = Emitter(1, 10);
    row.keepParticles = 1;
    row.emitterLife = 1;
    row.life = 2;
    effect_.Start(10, 0, 100, 100, 0, nullptr, nullptr, 0);
    Effect(11, 100);
    Emitter(2, 11).emitterLife = 50;
    for (int f = 0; f < 7; ++f) {
        Frame();
        // The first group's emitter is gone after frame 2; a new group takes its id.
        if (f == 2) effect_.Start(11, 0, 300, 300, 0, nullptr, nullptr, 0);
    }
    ASSERT_TRUE(effect_.emitterIds.InUse(1));
    const int firstSerial = effect_.groups.front().serial;
    ASSERT_EQ(effect_.particles[1].groupSerial, firstSerial);
    Frame();   // the first group's life is spent
    EXPECT_EQ(effect_.groups.size(), 1u);
    for (int id : effect_.particleIds.Used())
        EXPECT_NE(effect_.particles[static_cast<std::size_t>(id)].groupSerial, firstSerial) << id;
}

// Only Update is called, so particles are emitted without drawing. Over 200 updates, the random
// pictures come only from image rows 1 and 3.
TEST_F(InterfaceEffectTest, RandomPicturesComeFromRowsOfTheSameSheetAndName) {
    Effect(10, 300);
    EffectParticleEmitterRow& row = Emitter(1, 10);
    row.randomImage = 1;
    row.emitterLife = 250;
    effect_.Start(10, 0, 100, 100, 0, nullptr, nullptr, 0);
    std::set<int> seen;
    for (int f = 0; f < 200; ++f) effect_.Update();
    for (int id : effect_.particleIds.Used()) seen.insert(effect_.particles[static_cast<std::size_t>(id)].picture);
    EXPECT_EQ(seen, (std::set<int>{1, 3}));
}

TEST_F(InterfaceEffectTest, AnAnimationRunningPastTheLastImageRowDrawsNothing) {
    Image(1399, 51, 0, 0, 32, 32).frames = 5;
    Effect(10, 100);
    EffectParticleEmitterRow& row = Emitter(1, 10);
    row.image = 1399;
    row.emitterLife = 1;
    // Clearing the loaded flag before LoadCgSheet makes sheet 51 load again with the new row 1399
    // in place.
    graphic_->sheetLoaded[51] = 0;
    graphic_->LoadCgSheet(51);
    effect_.Start(10, 0, 300, 300, 0, nullptr, nullptr, 0);
    // Frame f shows row trunc(4 t + 1399), t = f / 30: past the table from frame 8.
    for (int f = 1; f <= 12; ++f) {
        ClearScreen();
        Frame();
        // Frames 1..7 stay inside the table, and frame 8 reaches trunc(4 × 8/30 + 1399) = 1400,
        // past row 1399.
        EXPECT_EQ(Px(300, 300), f < 8 ? kWhite : 0u) << "frame " << f;
    }
}

TEST_F(InterfaceEffectTest, TheTablePictureGrowsFromNothingToItsSize) {
    EffectRow& row = Effect(30, 20);
    row.image = 1;
    row.alphaStart = row.alphaEnd = 1;
    row.red = row.green = row.blue = 255;
    // The fifth argument, 100, is the picture's full size; the life of 20 sets how fast it grows.
    effect_.Start(30, 0, 400, 300, 100, nullptr, nullptr, 0);
    ClearScreen();
    // At t = 1/20 the square is 5 pixels across, about 398..402, so 405 stays dark.
    Frame();   // t = 1/20: a 5-pixel square
    EXPECT_EQ(Px(400, 300), kWhite);
    EXPECT_EQ(Px(405, 300), 0u);
    for (int f = 2; f <= 10; ++f) {
        ClearScreen();
        Frame();
    }
    // t = 1/2: 50 pixels, 375..424.
    EXPECT_EQ(Px(376, 300), kWhite);
    EXPECT_EQ(Px(424, 324), kWhite);
    EXPECT_EQ(Px(430, 300), 0u);
}

TEST_F(InterfaceEffectTest, AScreenPictureOutsideTheImageTableIsNotDrawn) {
    EffectRow& row = Effect(30, 20);
    row.image = 5000;
    row.centred = 1;
    row.alphaStart = row.alphaEnd = 1;
    effect_.Start(30, 0, 0, 0, 0, nullptr, nullptr, 0);
    ClearScreen();
    Frame();
    // The centre of the 1280×720 area, where a centred picture would fall.
    EXPECT_EQ(Px(640, 360), 0u);
}

TEST_F(InterfaceEffectTest, ScreenEffectsWaitForTheStartDelayAndCountOnlyWhileGroupsRun) {
    Effect(15, 100);
    Frame();
    // With no group running, frames do not advance the counter.
    EXPECT_EQ(effect_.frameCounter, 0);
    // A start delay of 5: five frames pass with nothing drawn, yet each one counts because a group
    // exists.
    effect_.Start(15, 5, 0, 0, 0, nullptr, nullptr, 0);
    for (int f = 0; f < 5; ++f) {
        ClearScreen();
        Frame();
        EXPECT_EQ(Px(640, 360), 0u);
    }
    EXPECT_EQ(effect_.frameCounter, 5);
}

// A white flash on frames 10 and 30, with black at frame 20 between the two peaks.
TEST_F(InterfaceEffectTest, FlashesPeakOnTheTenthAndThirtiethFrames) {
    Effect(15, 100);
    effect_.Start(15, 0, 0, 0, 0, nullptr, nullptr, 0);
    for (int f = 1; f <= 30; ++f) {
        ClearScreen();
        Frame();
        if (f == 10 || f == 30) {
            EXPECT_EQ(Px(5, 5), kWhite) << "frame " << f;
        }
        if (f == 20) {
            EXPECT_EQ(Px(5, 5), 0u);
        }
    }
}

// A looping flash-and-freeze of 40 frames, and a looping effect whose life
// column is 0, reach divisors of 0: everything drawn stays finite.
TEST_F(InterfaceEffectTest, LoopingScreenEffectsWithZeroDivisorsStayFinite) {
    Effect(15, 100).looping = 1;
    Effect(16, 0).looping = 1;
    EffectRow& picture = Effect(30, 0);
    picture.looping = 1;
    picture.image = 1;
    picture.alphaCurve = 1;
    // The last argument, 40, gives the flash-and-freeze its length. Fifty frames carry all three
    // looping effects past that length and past their zero lives; every blend parameter must stay
    // within 0..255, and no group ends.
    effect_.Start(15, 0, 0, 0, 0, nullptr, nullptr, 40);
    effect_.Start(16, 0, 0, 0, 0, nullptr, nullptr, 0);
    effect_.Start(30, 0, 300, 300, 64, nullptr, nullptr, 0);
    for (int f = 0; f < 50; ++f) {
        effect_.Update();
        effect_.DrawScreenEffects();
        const int p = BlendParameter();
        EXPECT_TRUE(p >= 0 && p <= 255) << f;
        effect_.UpdateParticles();
    }
    EXPECT_EQ(effect_.groups.size(), 3u);
}

TEST_F(InterfaceEffectTest, AStartOutsideTheEffectTableDoesNothing) {
    // Id -1 is below the table and id 200 is past it; neither start makes a group.
    effect_.Start(-1, 0, 0, 0, 0, nullptr, nullptr, 0);
    effect_.Start(200, 0, 0, 0, 0, nullptr, nullptr, 0);
    EXPECT_TRUE(effect_.groups.empty());
}

TEST_F(InterfaceEffectTest, FullPoolsRefuseQuietly) {
    Effect(10, 100);
    EffectParticleEmitterRow& row = Emitter(1, 10);
    // Two starts would ask for 256 emitters and 50 particles from each emitter per frame. The test
    // expects the pools to stop at 249 emitters and 6999 particles, and the second frame adds
    // none.
    row.shape = 8;   // 128 emitters a start
    row.count = 50;
    row.emitterLife = 100;
    effect_.Start(10, 0, 0, 0, 0, nullptr, nullptr, 0);
    effect_.Start(10, 0, 0, 0, 0, nullptr, nullptr, 0);
    EXPECT_EQ(effect_.emitterIds.UsedCount(), 249);
    Frame();
    EXPECT_EQ(effect_.particleIds.UsedCount(), 6999);
    Frame();
    EXPECT_EQ(effect_.particleIds.UsedCount(), 6999);
}

}  // namespace
