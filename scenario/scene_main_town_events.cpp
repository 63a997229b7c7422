// The town check: which event, greeting, achievement or fund notice comes
// next, by place and time. At most once every 60 frames for the slow checks.
#include "field/party/player_fields.h"
#include "field/main/scene_main.h"
#include "menus/base/dialog_exchange.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// Reset value of townCheckCountdown: with one decrement per call, 60 calls run it down to 0, and
// the next call resets it and runs the slow checks.
constexpr int kCheckFrames = 60;
constexpr int kCharaRows = 500;

}  // namespace

bool SceneMain::CheckTownEvents() {
    Player& p = file->player;
    if (!record->takesInput || p.gameFlags[TownFlag::ResultCoverShowing]) return false;
    const int place = p.counters[PlayerCounter::CurrentTownPlace];
    // Short-circuit order: each later check runs only when the earlier ones return false, so at
    // most one of them acts per call.
    const auto periodicChecks = [this] {
        return player.CheckAchivementHistory(true) || player.CollectFundRewards() || player.CollectFundIncome();
    };

    if (place == 1) {
        // A story event started here skips the greeting; the achievement
        // and fund checks below still run.
        bool skipToPeriodicChecks = false;
        if (EventSeen(p, 2341)) {
            if (event->StartEventIfIdle(2342)) skipToPeriodicChecks = true;
            // 2364 is tried only when 2342 did not start and nine or more characters are unlocked.
            if (!skipToPeriodicChecks && p.counters[PlayerCounter::UnlockedCharaCount] >= 9 &&
                event->StartEventIfIdle(2364))
                skipToPeriodicChecks = true;
        }
        if (!skipToPeriodicChecks) {
            bool anyMember = false;
            for (const PlayerChara& m : p.roster)
                if (CharaInt(m, CharaField::Status) == kMemberStatusInUse) anyMember = true;
            // Greeting 1645 when any roster member is in use, else 1644; starting it ends the
            // call.
            if (event->StartEvent(anyMember ? 1645 : 1644, true, true, false)) return true;
        }
        if (EventSeen(p, 87) && event->IsIdle()) {
            // This branch shares townCheckCountdown with the slow path below, so in this place one
            // call can lower it twice.
            if (townCheckCountdown > 0) {
                --townCheckCountdown;
            } else {
                townCheckCountdown = kCheckFrames;
                if (periodicChecks()) return true;
            }
        }
    } else if (place == 2) {
        switch (TownCommand()) {
            case 12: event->StartEventIfIdle(2359); break;
            case 13: event->StartEventIfIdle(2362); break;
            case 14: event->StartEventIfIdle(2360); break;
            default: break;
        }
    } else if (place == 4 && p.gameFlags[181]) {
        p.gameFlags[181] = 0;
        bool standing = false;
        for (int i = 0; i < kPartySize; ++i)
            if (CharaInt(p.roster[i], CharaField::Status) == kMemberStatusInUse &&
                StatusValue(p.roster[i], kStatusHp, StatusField::Current) > 0)
                standing = true;
        const bool seven = player.IsCharaUnlocked(7);
        // Situation 48 when someone stands and character 7 is unlocked, 21 when someone stands
        // without it, 51 when nobody stands with it, else 59; standing means in use among the
        // first kPartySize roster members with current HP above 0.
        sceneGadget->voiceCommon.Play(standing ? (seven ? 48 : 21) : (seven ? 51 : 59));
    }

    if (townCheckCountdown > 0) {
        --townCheckCountdown;
        return false;
    }
    townCheckCountdown = kCheckFrames;

    if (place == 1) {
        for (int c = 0; c < kCharaRows; ++c) {
            const UnitCharaRow& row = data->UnitChara[c];
            // Only rows whose trigger event is seen and whose join event is not are candidates, so
            // each join starts once; the first one that starts ends the call after its alert,
            // refresh and side-list rebuild.
            if (!row.valid || row.excluded || row.unlocked || row.joinEvent == 0 || row.triggerEvent == 0) continue;
            if (!EventSeen(p, row.triggerEvent) || EventSeen(p, row.joinEvent)) continue;
            // A refused event lets the later rows have their turn.
            if (!event->StartEvent(row.joinEvent, true, true, false)) continue;
            event->QueueAlert(FormatText(player.GetSystemMessage(307), {data->EventChara[row.eventChara].GetName()}));
            player.Refresh();
            side.Build(MenuMainSide::kSideList, true);
            return true;
        }
    }

    SceneGadgetEventTown& places = sceneGadget->eventTown;
    // On each slow check the visit marks and placed-unit count are zeroed, and the current place's
    // episodes, units and badges are rebuilt before its next episode is tried.
    for (PlaceRecord& visited : p.placeVisited) visited.visited = 0;
    places.unitsPlaced = 0;
    places.RebuildPlaceEpisodes();
    places.PlaceTownUnits();
    places.RebuildPlaceBadges();
    places.QueuePlaceEpisodes(place, false);
    if (places.StartNextEpisode()) return true;

    if (place == 1 && EventSeen(p, 87) && event->IsIdle() && periodicChecks()) return true;
    return false;
}
