/*
 * Runs table-driven effects as groups of emitters that throw particles. Start makes one group per
 * call and takes its emitters from a fixed pool, following the matching EffectParticleEmitter
 * rows. Update ages the groups and steps their emitters, which Emit particles into a second fixed
 * pool. UpdateParticles then moves, ages and draws the particles in pool order. A group ends when
 * its life runs out (unless it loops) or on Stop, and takes its emitter ids and its persisting
 * particles with it. Other particles live out their own life.
 */
#include "field/effects/interface_effect.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "field/effects/effect_math.h"
#include "framework/helpers.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kFirstEmitterRow = 1;
constexpr int kEmitterRows = 400;

// Emitters per shape: 0 one aimed emitter, 1, 2 and 5..8 rings, 3 and 4 random.
constexpr int kShapeCounts[9] = {1, 4, 8, 4, 8, 16, 32, 64, 128};
// For the ring shapes, count times step is 360, so the emitters go evenly round: shape 2 puts 8
// emitters at 0, 45, …, 315 degrees.
constexpr double kShapeSteps[9] = {0, 90, 45, 0, 0, 22.5, 11.25, 5.625, 2.8125};

}  // namespace

namespace {

// Zero bytes, as the system hands out fresh pages, never written here.
template <class T>
T* ZeroedBlock(int count) {
    // The assert limits this to types that may live in raw calloc storage and be freed by
    // FreeBlock without a destructor. A failed allocation throws as new would.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    auto* p = static_cast<T*>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

}  // namespace

InterfaceEffect::InterfaceEffect()
    : emitters(ZeroedBlock<EffectEmitter>(kEmitters)),
      particles(ZeroedBlock<EffectParticle>(kParticles)),
      emitterIds(kEmitters),
      particleIds(kParticles) {}

void InterfaceEffect::Reset() {
    frameCounter = 0;
    scrollY = 0;
    scrollX = 0;
    RefillRandom();
    candidates_.clear();
    candidatesMade_.clear();
    ClearAll();
}

void InterfaceEffect::RefillRandom() {
    // Every slot is redrawn from KitRandom. Update calls this at its end, so the draws of
    // DrawScreenEffects and UpdateParticles that follow read the fresh table.
    for (int& value : randomTable) value = KitRandom(100);
}

int InterfaceEffect::DrawRandom() {
    // The cursor moves before the read and wraps from 99 to 0, so from cursor 0 the first value
    // read is slot 1. A negative cursor restarts at 0.
    randomCursor = randomCursor >= kRandomValues - 1 ? 0 : randomCursor + 1;
    if (randomCursor < 0) randomCursor = 0;
    return randomTable[randomCursor];
}

int InterfaceEffect::RandomPercent(int a) {
    const int r = DrawRandom();
    // For example, a = 360 and a table value of 50 give EffectTrunc(180.0).
    return EffectTrunc(static_cast<double>(a) * r / 100.0);
}

void InterfaceEffect::Start(int effectId, int startDelay, int x, int y, int size, const double* anchorX,
                            const double* anchorY, int lifeOverride) {
    if (!context.data || !context.data->Effect.Contains(effectId)) return;
    const ManagerGadgetData& data = *context.data;
    const EffectRow& row = data.Effect[effectId];
    // A looping effect that is already running is not started again. Other effects may run as
    // several groups at once.
    if (row.looping) {
        for (const EffectGroup& running : groups)
            if (running.effectId == effectId) return;
    }
    DecodeSheetsAhead();
    EffectGroup group;
    group.effectId = effectId;
    group.lifeTotal = lifeOverride > 0 ? lifeOverride : row.life;
    group.life = group.lifeTotal;
    group.startDelay = startDelay;
    group.x = row.centred ? 640 : x;
    group.y = row.centred ? 360 : y;
    group.size = size;
    group.anchorX = anchorX;
    group.anchorY = anchorY;
    group.loop = row.looping;
    // Particles carry this serial, so ReleaseGroup frees only this group's persisting particles,
    // even when an earlier group had the same effect id.
    group.serial = ++nextSerial_;

    for (int r = kFirstEmitterRow; r < kEmitterRows; ++r) {
        const EffectParticleEmitterRow& e = data.EffectParticleEmitter[r];
        if (!e.valid || !e.enabled || e.effect != effectId) continue;
        // A shape outside the known ones makes no emitters.
        if (e.shape < 0 || e.shape > 8) continue;
        const int count = kShapeCounts[e.shape];
        for (int i = 0; i < count; ++i) {
            const int id = emitterIds.Alloc();
            // An exhausted emitter pool skips only this emitter. Later emitters and rows still
            // try, and the group simply keeps fewer emitters.
            if (id < 0) continue;
            EffectEmitter& em = emitters[static_cast<std::size_t>(id)];
            em.emitterRow = r;
            em.life = e.emitterLife;
            em.y = group.y;
            em.x = group.x;
            em.anchorY = anchorY;
            em.anchorX = anchorX;
            em.emitCountdown = 0;
            em.loop = group.loop;
            double degrees = 0;
            if (e.shape == 0)
                degrees = e.emitterAngleLow + RandomPercent(e.emitterAngleHigh - e.emitterAngleLow);
            else if (e.shape == 3 || e.shape == 4)
                degrees = RandomPercent(360);
            else
                degrees = kShapeSteps[e.shape] * i;
            const double radians = degrees * kEffectPi / 180.0;
            em.dirCos = std::cos(radians);
            em.dirSin = std::sin(radians);
            em.speed = CentiPair(e.emitterSpeedHigh, e.emitterSpeedLow, DrawRandom());
            em.startDelay = IntPair(e.startDelayHigh, e.startDelayLow, DrawRandom());
            em.holdDelay = IntPair(e.emitDelayHigh, e.emitDelayLow, DrawRandom());
            group.emitterIds.push_back(id);
        }
    }
    groups.push_back(std::move(group));
}

void InterfaceEffect::Update() {
    for (auto it = groups.begin(); it != groups.end();) {
        EffectGroup& group = *it;
        if (group.startDelay > 0) {
            --group.startDelay;
            ++it;
            continue;
        }
        // Life drops before the test. A life of 3 steps the emitters on two frames and is released
        // on the third. A looping group steps every frame and ends only through Stop or ClearAll.
        group.life -= 1;
        if (group.life > 0 || group.loop) {
            StepEmitters(group);
            ++it;
            continue;
        }
        ReleaseGroup(group, false);
        it = groups.erase(it);
    }
    RefillRandom();
}

void InterfaceEffect::StepEmitters(EffectGroup& group) {
    const ManagerGadgetData& data = *context.data;
    for (std::size_t k = 0; k < group.emitterIds.size();) {
        const int id = group.emitterIds[k];
        EffectEmitter& em = emitters[static_cast<std::size_t>(id)];
        if (em.startDelay > 0) {
            --em.startDelay;
            ++k;
            continue;
        }
        const EffectParticleEmitterRow& row = data.EffectParticleEmitter[em.emitterRow];
        // The emitter moves by its old speed before the speed changes, so the first step covers
        // the starting speed.
        em.y += em.dirSin * em.speed;
        em.x += em.dirCos * em.speed;
        em.speed = (em.speed + row.emitterSpeedAdd) * row.emitterSpeedFactor;
        // An emitter with life 3 moves and may emit on three steps. It is released on the fourth,
        // before emitting. A looping emitter stays at life 0 and keeps going.
        if (em.life < 1) {
            if (!em.loop) {
                emitterIds.Release(id);
                group.emitterIds.erase(group.emitterIds.begin() + static_cast<std::ptrdiff_t>(k));
                // k stays put because the erase moved the next id into this slot.
                continue;
            }
        } else {
            em.life -= 1;
        }
        if (em.holdDelay > 0) --em.holdDelay;
        ++k;
        // The emitter emits when the countdown is 0 and then waits interval steps. An interval of
        // 2 emits on steps 1, 4, 7 and so on.
        if (em.emitCountdown > 0) {
            --em.emitCountdown;
            continue;
        }
        em.emitCountdown = row.interval;
        // While holding, the countdown still restarts, so the first emission after a hold may come
        // up to interval steps late.
        if (em.holdDelay > 0) continue;
        Emit(em, id, group.serial);
    }
}

void InterfaceEffect::Emit(EffectEmitter& em, int emitterId, int groupSerial) {
    const EffectParticleEmitterRow& row = context.data->EffectParticleEmitter[em.emitterRow];
    for (int n = 0; n < row.count; ++n) {
        const int id = particleIds.Alloc();
        // With the particle pool full, the rest of this emission is dropped.
        if (id < 0) return;
        // Tracks the highest id used, so ClearAll wipes only that many slots.
        particlesWritten_ = std::max(particlesWritten_, id + 1);
        EffectParticle& p = particles[static_cast<std::size_t>(id)];
        p = EffectParticle{};   // what the pool's storage held is never read
        p.scaleX = p.scaleY = 1;
        p.driftX = p.driftY = 0;
        p.emitterId = emitterId;
        p.persist = row.keepParticles;
        p.groupSerial = groupSerial;
        p.emitterRow = em.emitterRow;
        p.lifeTotal = row.life;
        p.life = row.life;
        p.scaleFactorX = CentiPair(row.baseScaleXHigh, row.baseScaleXLow, DrawRandom());
        p.scaleFactorY = CentiPair(row.baseScaleYHigh, row.baseScaleYLow, DrawRandom());
        p.y = em.y + IntPair(row.offsetYHigh, row.offsetYLow, DrawRandom());
        p.x = em.x + IntPair(row.offsetXHigh, row.offsetXLow, DrawRandom());
        p.anchorY = em.anchorY;
        p.anchorX = em.anchorX;
        p.red = IntPair(row.redHigh, row.redLow, DrawRandom());
        p.green = IntPair(row.greenHigh, row.greenLow, DrawRandom());
        p.blue = IntPair(row.blueHigh, row.blueLow, DrawRandom());
        p.spin = CentiPair(row.spinHigh, row.spinLow, DrawRandom());
        p.angle = p.spin;
        p.picture = row.image;
        if (row.randomImage) {
            std::vector<int>& choices = RandomCandidates(row.image);
            if (!choices.empty()) p.picture = PickRandomInt(choices, false);
        }
        p.angle += DegreePair(row.rotationHigh, row.rotationLow, DrawRandom());
        const double radians = DegreePair(row.directionHigh, row.directionLow, DrawRandom()) * kEffectPi / 180.0;
        p.dirCos = std::cos(radians);
        p.dirSin = std::sin(radians);
        p.speed = CentiPair(row.speedHigh, row.speedLow, DrawRandom());
        p.startDelay = IntPair(row.delayHigh, row.delayLow, DrawRandom());
    }
}

std::vector<int>& InterfaceEffect::RandomCandidates(int imageId) {
    // For an id outside the table, the shared empty list comes back. It is cleared each time
    // because callers get it writable.
    static std::vector<int> none;
    const ManagerGadgetData& data = *context.data;
    if (!data.Image.Contains(imageId)) {
        none.clear();
        return none;
    }
    const auto rows = static_cast<std::size_t>(data.Image.size());
    // A change in the Image table's size throws the whole cache away, and it is built again.
    if (candidates_.size() != rows) {
        candidates_.assign(rows, {});
        candidatesMade_.assign(rows, 0);
    }
    const auto slot = static_cast<std::size_t>(imageId);
    if (!candidatesMade_[slot]) {
        // Made once per first row, not per particle: a scan of every row.
        const ImageRow& first = data.Image[imageId];
        for (int id = 0; id < data.Image.size(); ++id) {
            const ImageRow& row = data.Image[id];
            // The first row is in the list too when it is valid, because it matches its own sheet
            // and name.
            if (row.valid && row.sheet == first.sheet && row.name == first.name) candidates_[slot].push_back(id);
        }
        candidatesMade_[slot] = 1;
    }
    return candidates_[slot];
}

double InterfaceEffect::ParticleAlpha(const EffectParticleEmitterRow& row, double life, int lifeTotal) {
    // Lives of 0..3 frames would divide by lifeTotal / 4 or / 2 = 0: read as 1.
    const int total = std::max(1, lifeTotal);
    if (row.fadeLastQuarter) return life > 0.75 * total ? 1.0 : life / std::max(1, total / 4);
    if (row.alphaCurve) return row.alphaStart + EffectTriangle(life, total) * (row.alphaEnd - row.alphaStart);
    // Alpha runs linearly from alphaStart at full life to alphaEnd at 0. With lifeTotal 40 and
    // life 10, t = 0.75.
    const double t = 1.0 - life / total;
    return row.alphaStart + t * (row.alphaEnd - row.alphaStart);
}

void InterfaceEffect::UpdateParticles() {
    if (!context.data) return;
    const ManagerGadgetData& data = *context.data;
    // next is read before the particle may be released, so the walk carries on past a released id.
    for (int id = particleIds.First(), next = 0; id != 0; id = next) {
        next = particleIds.Next(id);
        EffectParticle& p = particles[static_cast<std::size_t>(id)];
        const EffectParticleEmitterRow& row = data.EffectParticleEmitter[p.emitterRow];
        p.y += p.dirSin * p.speed + p.driftY;
        p.x += p.dirCos * p.speed + p.driftX;
        p.driftY += row.accelY;
        p.driftX += row.accelX;
        p.speed = (p.speed + row.speedAdd) * row.speedFactor;
        p.angle += p.spin;
        // A waiting particle already moves, drifts and turns, but it neither ages nor is drawn.
        if (p.startDelay > 0) {
            --p.startDelay;
            continue;
        }
        // A life of n is drawn on n steps. A persisting particle stays at life 0 and is drawn
        // until ReleaseGroup frees it.
        if (p.life < 1) {
            if (!p.persist) {
                particleIds.Release(id);
                continue;
            }
        } else {
            p.life -= 1;
        }
        // A life of 0 in the table would divide by 0: read as 1.
        const int total = std::max(1, p.lifeTotal);
        // Life has already dropped above, so the first draw has t = 1 / lifeTotal, and t reaches 1
        // at life 0. t drives both the scale and the animation frame.
        const double t = 1.0 - p.life / total;
        p.scaleY = (row.scaleYStart + t * (row.scaleYEnd - row.scaleYStart)) * p.scaleFactorY;
        p.scaleX = (row.scaleXStart + t * (row.scaleXEnd - row.scaleXStart)) * p.scaleFactorX;
        if (row.uniformScale) p.scaleX = p.scaleY;

        const double alpha = ParticleAlpha(row, p.life, p.lifeTotal);
        const int blend = TableBlendToKit(row.blend);
        if (blend >= 0) ApplyBlendMode(blend, alpha * 255);
        KitSetBrightness(p.red, p.green, p.blue);

        int picture = row.image;
        if (row.randomImage) {
            picture = p.picture;
        } else {
            const int frames = data.Image[row.image].frames;
            // Animated pictures step through the rows after row.image: 5 frames, image 100 and t =
            // 0.5 give row 102.
            if (frames > 0) picture = EffectTrunc((frames - 1) * t + row.image);
        }

        double x = p.x - scrollX, y = p.y - scrollY;
        if (p.anchorX) x += *p.anchorX;
        if (p.anchorY) y += *p.anchorY;
        if (row.jitter) {
            // The shake shrinks with the life left. Each axis moves by the difference of two
            // table-scaled shares of 2 * life.
            const int reach = EffectTrunc(2 * p.life);
            const int r1 = DrawRandom(), r2 = DrawRandom(), r3 = DrawRandom(), r4 = DrawRandom();
            x += EffectTrunc(static_cast<double>(reach) * r1 / 100) - EffectTrunc(static_cast<double>(reach) * r2 / 100);
            y += EffectTrunc(static_cast<double>(reach) * r3 / 100) - EffectTrunc(static_cast<double>(reach) * r4 / 100);
        }

        // A picture outside the Image table (a bad row or an animation that
        // runs past the last row) is not drawn.
        if (!data.Image.Contains(picture)) continue;
        const KitImageHandle graph = data.Image[picture].graph;
        if (graph <= 0) continue;
        // Alpha, add and subtract at strength 0 change no pixel.
        if ((blend == KitBlendAlpha || blend == KitBlendAdd || blend == KitBlendSub) && EffectTrunc(alpha * 255) <= 0)
            continue;
        const ImageRow& pivot = data.Image[row.image];
        if (!row.fullScreen) {
            // Wholly off the screen, whatever the turn: nothing to draw.
            const ImageRow& drawn = data.Image[picture];
            const int px = pivot.width / 2, py = pivot.height / 2;
            // reach bounds the distance from the pivot to the far edges of the scaled picture,
            // plus 2, so the test holds at any angle.
            const double reach = std::max(px, std::abs(drawn.width - px)) * std::fabs(p.scaleX) +
                                 std::max(py, std::abs(drawn.height - py)) * std::fabs(p.scaleY) + 2;
            if (x + reach < 0 || x - reach > 1280 || y + reach < 0 || y - reach > 720) continue;
        }
        const double radians = p.angle * kEffectPi / 180.0;
        const auto draw = [&] {
            if (row.fullScreen)
                KitDrawImageStretched(0, 0, 1280, 720, graph, 1);
            else
                KitDrawImageRotatedAtPivotXY(EffectTrunc(x), EffectTrunc(y), pivot.width / 2, pivot.height / 2,
                                             p.scaleX, p.scaleY, radians, graph, 1, 0);
        };
        draw();
        // Table blend 4 adds a second, additive pass on top, at a third of the alpha.
        if (row.blend == 4) {
            ApplyBlendMode(KitBlendAdd, alpha / 3 * 255);
            draw();
        }
    }
}

void InterfaceEffect::ReleaseGroup(EffectGroup& group, bool clearEmitters) {
    // Persisting particles end with their group, also those of an emitter
    // whose own life ran out first (its id went back to the pool then).
    const auto listed = group.emitterIds.size();
    // order maps each listed emitter id to its first position in the group's list. Id 0 and ids
    // out of range stay at -1.
    std::vector<int> order(kEmitters, -1);
    for (std::size_t k = 0; k < listed; ++k) {
        const int id = group.emitterIds[k];
        if (id > 0 && id < kEmitters && order[static_cast<std::size_t>(id)] < 0)
            order[static_cast<std::size_t>(id)] = static_cast<int>(k);
    }
    // One walk over the particles; then the releases go emitter by emitter in
    // the group's order, which keeps the pool's order of ids.
    std::vector<std::pair<int, int>> persisting;
    for (int id = particleIds.First(); id != 0; id = particleIds.Next(id)) {
        const EffectParticle& p = particles[static_cast<std::size_t>(id)];
        // Only this group's persisting particles are freed here. The others live out their own
        // life.
        if (!p.persist || p.groupSerial != group.serial) continue;
        int k = -1;
        if (p.emitterId > 0 && p.emitterId < kEmitters) k = order[static_cast<std::size_t>(p.emitterId)];
        // Particles whose emitter is no longer listed are keyed as listed, so they sort after all
        // the listed ones.
        persisting.emplace_back(k < 0 ? static_cast<int>(listed) : k, id);
    }
    // The sort is stable, so the particles of one emitter keep the order of the pool walk.
    std::stable_sort(persisting.begin(), persisting.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t next = 0;
    for (std::size_t k = 0; k < listed; ++k) {
        const int id = group.emitterIds[k];
        emitterIds.Release(id);
        for (; next < persisting.size() && persisting[next].first == static_cast<int>(k); ++next)
            particleIds.Release(persisting[next].second);
        if (clearEmitters && id > 0 && id < kEmitters) {
            EffectEmitter& em = emitters[static_cast<std::size_t>(id)];
            em.startDelay = 0;
            em.holdDelay = 0;
            em.emitCountdown = 0;
            em.loop = 0;
        }
    }
    for (; next < persisting.size(); ++next) particleIds.Release(persisting[next].second);
    group.emitterIds.clear();
}

void InterfaceEffect::Stop(int effectId) {
    for (auto it = groups.begin(); it != groups.end();) {
        if (effectId != -1 && it->effectId != effectId) {
            ++it;
            continue;
        }
        // Unlike an end in Update, this also wipes the emitters' counters and loop flag.
        ReleaseGroup(*it, true);
        it = groups.erase(it);
    }
}

void InterfaceEffect::ClearAll() {
    groups.clear();
    emitterIds.Reset(kEmitters);
    particleIds.Reset(kParticles);
    // Only the counters and the loop flag are wiped here. Start writes every other field of an
    // emitter.
    for (int i = 0; i < kEmitters; ++i) {
        EffectEmitter& em = emitters[static_cast<std::size_t>(i)];
        em.startDelay = 0;
        em.holdDelay = 0;
        em.emitCountdown = 0;
        em.loop = 0;
    }
    // Past the particles ever emitted since the last clear they are clear still.
    for (int i = 0; i < particlesWritten_; ++i) particles[static_cast<std::size_t>(i)] = EffectParticle{};
    particlesWritten_ = 0;
}
