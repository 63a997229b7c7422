// An effect engine over hand-made Effect, EffectParticleEmitter and Image
// rows, on the headless kit: sheet 51 holds a white 32x32 square (Image 1),
// a red one (Image 2) and a green one (Image 3).
#pragma once

#include "field/effects/interface_direct.h"
#include "field/effects/interface_effect.h"
#include "framework/game_context.h"
#include "tests/framework/graphic_fixture.h"

class EffectTest : public GraphicTest {
protected:
    void SetUp() override {
        GraphicTest::SetUp();
        WritePng("resource/cg/imagearchive_51.png", 96, 32, [](int x, int) {
            return x < 32 ? Argb(255, 255, 255) : x < 64 ? Argb(255, 0, 0) : Argb(0, 255, 0);
        });
        for (int i = 0; i < 3; ++i) Image(1 + i, 51, 32 * i, 0, 32, 32).name = u"square";
        data_->Image.Edit(2)->name = u"red";
        SetupGraphic();
        effect_.SetContext(Context());
        effect_.Reset();
    }

    GameContext Context() {
        GameContext c;
        c.graphic = graphic_.get();
        c.data = data_.get();
        return c;
    }

    EffectRow& Effect(int id, int life) {
        EffectRow& r = *data_->Effect.Edit(id);
        r.valid = 1;
        r.id = id;
        r.life = life;
        return r;
    }
    // An enabled emitter row of one still particle a frame, opaque, white,
    // scale 1, drawing Image 1.
    EffectParticleEmitterRow& Emitter(int row, int effect) {
        EffectParticleEmitterRow& r = *data_->EffectParticleEmitter.Edit(row);
        r = EffectParticleEmitterRow{};
        r.valid = 1;
        r.id = row;
        r.enabled = 1;
        r.effect = effect;
        r.shape = 0;
        r.emitterLife = 10;
        r.life = 30;
        r.count = 1;
        r.image = 1;
        r.scaleXEnd = r.scaleXStart = r.scaleYEnd = r.scaleYStart = 1;
        r.baseScaleXHigh = r.baseScaleXLow = r.baseScaleYHigh = r.baseScaleYLow = 1;
        r.speedFactor = r.emitterSpeedFactor = 1;
        r.alphaStart = r.alphaEnd = 1;
        r.redHigh = r.redLow = r.greenHigh = r.greenLow = r.blueHigh = r.blueLow = 255;
        return r;
    }

    // One frame of an owner that shows effects.
    void Frame() {
        effect_.Update();
        effect_.DrawScreenEffects();
        effect_.UpdateParticles();
        KitSetBlendMode(KitBlendNone, 0);
        KitSetBrightness(255, 255, 255);
    }
    int BlendParameter() {
        int mode = 0, parameter = 0;
        KitGetBlendMode(&mode, &parameter);
        return parameter;
    }

    InterfaceEffect effect_;
};
