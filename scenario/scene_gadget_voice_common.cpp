// The common voice lines: party members comment on a situation.
#include <vector>

#include "framework/helpers.h"
#include "framework/scene_gadget.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

// Plays a common voice line set for a situation, but only when the event manager is idle and the
// situation has a row. It marks that row heard, even when no group qualifies. It then collects the
// enabled groups for the situation; unless a group allows any members, every speaker above zero in
// its rows must be in the character table and available. One group is picked with PickRandomInt.
// Each of its rows is queued as a talk in the info table's order, after its sound effect if one is
// set, with a voice file named from the group id and line number.
bool SceneGadgetVoiceCommon::Play(int situation) {
    if (!event || !data) return false;
    // A request while a talk runs or waits is dropped, not deferred.
    if (!event->IsIdle()) return false;
    VoiceCommonRow* played = data->VoiceCommon.Edit(situation);
    if (played == nullptr) {
        ReportIgnored("common voice situation out of range", situation);
        return false;
    }
    played->heard = 1;
    std::vector<int> candidates;
    for (const VoiceCommonGroupRow& group : data->VoiceCommonGroup) {
        if (!group.valid || group.situation != situation || !group.enabled) continue;
        bool heard = true;
        if (!group.anyMembers) {
            for (const VoiceCommonGroupInfoRow& info : data->VoiceCommonGroupInfo) {
                if (!info.valid || info.group != group.id || info.speaker <= 0) continue;
                // Speakers outside the character table cannot be heard.
                if (!data->EventChara.Contains(info.speaker) || !data->EventChara[info.speaker].available) {
                    heard = false;
                    break;
                }
            }
        }
        if (heard) candidates.push_back(group.id);
    }
    if (candidates.empty()) return false;
    const int chosen = PickRandomInt(candidates, false);
    for (const VoiceCommonGroupInfoRow& info : data->VoiceCommonGroupInfo) {
        if (!info.valid || info.group != chosen) continue;
        if (info.sound != 0) event->QueueSe(info.sound);
        TalkRequest talk;
        talk.text = info.GetText();
        talk.speaker = info.speaker;
        talk.face = info.face;
        talk.voice = FormatText(u"voice\\voice_common\\vo%05d_%04d.wav", {chosen, info.lineNumber});
        event->QueueTalk(std::move(talk));
    }
    return true;
}
