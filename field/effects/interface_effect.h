// The effect engine: table-driven effect groups whose emitters throw
// particles that move, turn, scale, fade and are drawn as Image pictures,
// and the screen-wide layers of the running groups.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <vector>

#include "field/effects/id_pool.h"
#include "framework/interface_base.h"

// One running effect.
struct EffectGroup {
    int effectId = 0;
    double life = 0;
    int lifeTotal = 0;
    int startDelay = 0;
    double y = 0, x = 0;
    const double* anchorY = nullptr;   // added to every drawn particle position
    const double* anchorX = nullptr;
    std::uint8_t captured = 0;         // the capture effects hold a copy of the screen
    int size = 0;                      // final edge of the table-driven picture
    std::vector<int> emitterIds;
    std::uint8_t loop = 0;
    int serial = 0;   // tells the group's particles from those of an earlier group
};

struct EffectEmitter {
    int emitterRow = 0;
    double life = 0;
    double y = 0, x = 0;
    const double* anchorY = nullptr;
    const double* anchorX = nullptr;
    int emitCountdown = 0;
    double dirSin = 0, dirCos = 0;
    double speed = 0;
    int startDelay = 0;
    int holdDelay = 0;   // moves but does not emit while above 0
    std::uint8_t loop = 0;
};

struct EffectParticle {
    int emitterRow = 0;
    int emitterId = 0;
    double life = 0;
    int lifeTotal = 0;
    int startDelay = 0;
    int red = 0, green = 0, blue = 0;
    double y = 0, x = 0;
    const double* anchorY = nullptr;
    const double* anchorX = nullptr;
    double driftY = 0, driftX = 0;
    double speed = 0;
    double dirSin = 0, dirCos = 0;
    double scaleFactorX = 0, scaleFactorY = 0;
    double scaleX = 1, scaleY = 1;
    double angle = 0;
    double spin = 0;
    std::uint8_t persist = 0;
    int picture = 0;
    int groupSerial = 0;   // persisting particles end with this group
};

struct EffectParticleEmitterRow;

class InterfaceEffect : public InterfaceBase {
public:
    static constexpr int kEmitters = 250;
    static constexpr int kParticles = 7000;
    static constexpr int kRandomValues = 100;

    InterfaceEffect();

    // Frame counter and scroll back to 0, a fresh random table, then ClearAll.
    void Reset() override;
    // Decodes the picture sheets the first draw of a group loads, ahead on
    // the loading thread, so that draw only takes them.
    void DecodeSheetsAhead();
    // Starts a group of an Effect row; lifeOverride <= 0 keeps the row's life.
    void Start(int effectId, int startDelay, int x, int y, int size, const double* anchorX,
               const double* anchorY, int lifeOverride);
    // Once a frame: groups and emitters advance and emit.
    void Update();
    // Once a frame after Update: the screen-wide layers of the running groups.
    void DrawScreenEffects();
    // True while a group that captures the screen under it runs or waits.
    bool CopiesScreen() const;
    // Once a frame after DrawScreenEffects: particles move, age and are drawn.
    void UpdateParticles();
    // Every group of the effect (all for -1) ends; loose particles fly on.
    void Stop(int effectId);
    void ClearAll();
    // 0..a from the next value of the random table.
    int RandomPercent(int a);
    // A particle's opacity (1 opaque) at the life it has left.
    static double ParticleAlpha(const EffectParticleEmitterRow& row, double life, int lifeTotal);

    int randomTable[kRandomValues] = {};
    int randomCursor = 0;
    std::list<EffectGroup> groups;
    int frameCounter = 0;
    // Fixed pools made once with the object: ids index them directly. Their
    // storage comes zeroed from the system and is written only as ids are
    // handed out (Start and Emit write every field): six effects' pools are
    // megabytes that the first frame should not wait for.
    struct FreeBlock {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<EffectEmitter[], FreeBlock> emitters;
    std::unique_ptr<EffectParticle[], FreeBlock> particles;
    IdPool emitterIds;
    IdPool particleIds;
    int scrollY = 0, scrollX = 0;

private:
    int DrawRandom();
    void RefillRandom();
    void StepEmitters(EffectGroup& group);
    void Emit(EffectEmitter& emitter, int emitterId, int groupSerial);
    // Gives the group's emitter ids back with their persisting particles.
    void ReleaseGroup(EffectGroup& group, bool clearEmitters);
    void DrawTablePicture(EffectGroup& group);
    void DrawFlashFreeze(EffectGroup& group);
    void DrawRedAlarm(EffectGroup& group);
    void DrawShake(EffectGroup& group);
    void CaptureOnce(EffectGroup& group, int work);
    // The Image rows a random-picture emitter chooses from, per first row.
    std::vector<int>& RandomCandidates(int imageId);

    int nextSerial_ = 0;
    // Particles from 0 up to this one may have been emitted since the last
    // clear; the pool starts clear.
    int particlesWritten_ = 0;
    std::vector<std::vector<int>> candidates_;
    std::vector<std::uint8_t> candidatesMade_;
};
