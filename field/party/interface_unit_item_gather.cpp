// What a gathering point yields: a material of the dungeon's level, recorded
// in the party's material book and announced when it is a first find.
#include <algorithm>
#include <vector>

#include "field/battle/battle_random.h"
#include "field/party/interface_unit_item.h"
#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// Speaker and face of the talk queued when a material is found for the first time.
constexpr int kFinderSpeaker = 51;
constexpr int kFinderFace = 4;

}  // namespace

// The pool holds valid rows with a non-empty third text and a level at or below the limit. Row 0
// counts like any other row.
int PickGatherMaterial(const ManagerGadgetData& data, int levelLimit) {
    std::vector<int> pool;
    for (int m = 0; m < data.UnitMaterial.size(); ++m) {
        const UnitMaterialRow& row = data.UnitMaterial[m];
        if (row.valid && !row.GetText3().empty() && row.level <= levelLimit) pool.push_back(m);
    }
    // The battle's source, so that a scripted or seeded battle replays its drops.
    return pool.empty() ? -1 : BattleRandom::Pick(pool, false);
}

// Enemy, bonus and level are ignored, so the pick depends only on the limit.
int InterfaceUnitItem::PickGatherMaterial(int enemy, bool bonus, int level, int limit) const {
    (void)enemy;
    (void)bonus;
    (void)level;
    // Gathering and the battle's drops draw from the same pool.
    return ::PickGatherMaterial(*context.data, limit);
}

int InterfaceUnitItem::GatherMaterial(int enemy, bool bonus, int level, int unused, int limit) {
    (void)unused;
    const int m = PickGatherMaterial(enemy, bonus, level, limit);
    if (m < 0) return -1;
    const ManagerGadgetData& data = *context.data;
    MaterialRecord& rec = PlayerBlock().materials[m];
    DungeonFloor& floor = context.sceneParam->floor;
    const bool first = rec.obtained == 0;
    std::vector<int> voices;
    // A first find adds to the floor's new-material count. A repeat offers voice 13, plus 14 after
    // more than 30 gathers on the floor, or 15 after more than 60. For example, 45 gathered gives
    // {13, 14}, and one is played at random.
    if (first) {
        floor.newMaterialCount += 1;
    } else {
        voices.push_back(13);
        const int gathered = floor.gatheredCount;
        if (gathered > 60) voices.push_back(15);
        else if (gathered > 30) voices.push_back(14);
    }
    ManagerEvent* event = context.event;
    SceneGadgetSet* gadgets = context.sceneGadget;
    // Voices and talks happen only when an event manager exists and has no message pending. The
    // record below is updated either way.
    if (event != nullptr && event->EventMessageList.empty()) {
        if (!voices.empty() && gadgets != nullptr) gadgets->voiceCommon.Play(PickRandomInt(voices, false));
        if (first) {
            const UnitMaterialRow& row = data.UnitMaterial[m];
            TalkRequest talk;
            talk.speaker = kFinderSpeaker;
            talk.face = kFinderFace;
            talk.text = FormatText(u"%s", {row.GetText2()});
            // Voice files are named by the material index padded to five digits, for example 42
            // becomes vo00042_1.wav.
            talk.voice = FormatText(u"voice\\material_1\\vo%05d_1.wav", {m});
            event->QueueTalk(talk);
            if (gadgets != nullptr) gadgets->voiceCommon.Play(12);
            // A second talk with the material's name reuses the same speaker and face.
            if (row.category != UnitMaterialRow::kCategoryWithoutSecondLine) {
                talk.text = FormatText(u"%s", {row.GetName()});
                talk.voice = FormatText(u"voice\\material_2\\vo%05d_2.wav", {m});
                event->QueueTalk(talk);
            }
        }
    }
    rec.obtained = 1;
    // The carried count stops at kCarriedMaterialCap, and the total saturates instead of wrapping.
    rec.tripCount = std::min(rec.tripCount + 1, kCarriedMaterialCap);
    rec.totalGathered = Saturate(1LL * rec.totalGathered + 1);
    // The new level is averaged with the stored one, not with all finds. For example, 10 and then
    // a level-20 find gives 15, so recent finds weigh more.
    rec.meanLevel = static_cast<std::int32_t>((1LL * level + rec.meanLevel) / 2);
    floor.gatheredCount += 1;
    return m;
}
