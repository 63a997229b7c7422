/*
 * Turns a direct id into timed cues, one for each valid DirectInfo row with that id, queued in
 * table order. Update counts the queue down and hands each due cue to FireCue, which plays music,
 * a jingle or a sound effect, or starts an effect. StepAndDraw runs two such steps, then drives
 * the owned InterfaceEffect in its Update, DrawScreenEffects, UpdateParticles order.
 */
#include "field/effects/interface_direct.h"

#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"

void InterfaceDirect::Reset() {
    effect.SetContext(context);
    effect.Reset();
    Clear();
}

void InterfaceDirect::Clear() {
    cues.clear();
    effect.ClearAll();
}

void InterfaceDirect::Start(int directId, int x, int y, int size) {
    if (!context.data) return;
    const auto& table = context.data->DirectInfo;
    // Cues go to the back of the list, so a second Start queues behind the first, and a holding
    // row of the first holds its cues too.
    for (int index = 0; index < table.size(); ++index) {
        const DirectInfoRow& row = table[index];
        if (!row.valid || row.direct != directId) continue;
        DirectCue cue;
        cue.rowIndex = index;
        cue.directId = directId;
        cue.delay = row.delay;
        cue.lifeOverride = row.effectLife;
        cue.rowId = row.id;
        cue.x = x;
        cue.y = y;
        cue.size = size;
        cues.push_back(cue);
        // Its effect's pictures are decoded while the cues before it wait.
        if (row.kind == u"EFFECT") effect.DecodeSheetsAhead();
    }
}

void InterfaceDirect::DecodeAhead(int directId) {
    if (!context.data) return;
    for (const DirectInfoRow& row : context.data->DirectInfo)
        if (row.valid && row.direct == directId && row.kind == u"EFFECT") {
            effect.DecodeSheetsAhead();
            return;
        }
}

void InterfaceDirect::StepAndDraw() {
    Update();
    Update();
    effect.Update();
    effect.DrawScreenEffects();
    effect.UpdateParticles();
}

bool InterfaceDirect::Update() {
    for (auto it = cues.begin(); it != cues.end();) {
        // The count drops before the test, so delays of 0 and 1 both fire on the first Update, and
        // a delay of 3 fires on the third.
        if (it->delay > 0) --it->delay;
        if (it->delay > 0) {
            // A holding row keeps the cues behind it from counting.
            if (context.data && context.data->DirectInfo[it->rowIndex].hold) return true;
            ++it;
            continue;
        }
        // The cue is copied out because erase destroys the list element that a reference would
        // name.
        const DirectCue cue = *it;
        it = cues.erase(it);
        FireCue(cue);
    }
    return !cues.empty();
}

void InterfaceDirect::FireCue(const DirectCue& cue) {
    if (!context.data) return;
    const ManagerGadgetData& data = *context.data;
    const DirectInfoRow& row = data.DirectInfo[cue.rowIndex];
    const int value = row.value;
    // An id outside its table plays nothing.
    if (row.kind == u"BGM") {
        if (context.sound && data.SoundBgm.Contains(value)) context.sound->bgm.Play(value, 1, false, 1);
    } else if (row.kind == u"SE") {
        if (context.sound && data.SoundSe.Contains(value)) context.sound->se.Play(value, 1.0);
    } else if (row.kind == u"ME") {
        if (context.sound && data.SoundMe.Contains(value)) context.sound->me.Play(value, 600);
    } else if (row.kind == u"EFFECT") {
        if (data.Effect.Contains(value))
            effect.Start(value, 0, cue.x, cue.y, cue.size, nullptr, nullptr, cue.lifeOverride);
    }
}
