// Achievements: their states follow the player's figures, and can be lost
// again when a game with lower progress is loaded.
#include <algorithm>

#include "field/party/interface_player.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"

namespace {

// Enemy ids run from 1 to kEnemyCount - 1 in every loop below, so id 0 is never read by them.
constexpr int kEnemyCount = 200;
constexpr int kMaterialCount = 500;
constexpr int kAchievementCount = 300;
// This voice and sound effect play together, once per announcing check that sets at least one new
// achievement.
constexpr int kAchievedVoice = 31;
constexpr int kAchievedSound = 112;


// Enemies that count toward the kill figures.
bool CountedEnemy(const ManagerGadgetData& data, int id) {
    // An enemy counts only when its row is valid, the kind of its object is 4, its library group
    // is nonzero and its rank is not 4. The same test feeds both the percent and the kill total.
    const UnitEnemyIndividRow& row = data.UnitEnemyIndivid[id];
    return row.valid && data.UnitEnemy[row.objectKind].kind == 4 && row.libraryGroup != 0 && row.rank != 4;
}

}  // namespace

// Integer percent of counted enemy kinds killed at least once, truncated: 3 of 7 met gives 300 / 7
// = 42. When no kinds are counted it returns 0 instead of dividing by zero.
int InterfacePlayer::EnemyPercent() const {
    const Player& player = PlayerBlock();
    int counted = 0, met = 0;
    for (int id = 1; id < kEnemyCount; ++id) {
        if (!CountedEnemy(*context.data, id)) continue;
        ++counted;
        if (player.kills[id] > 0) ++met;
    }
    return counted == 0 ? 0 : met * 100 / counted;
}

// Same rule for materials: valid rows obtained at least once over all valid rows, truncated, and 0
// when no row is valid.
int InterfacePlayer::MaterialPercent() const {
    const Player& player = PlayerBlock();
    int valid = 0, obtained = 0;
    for (int m = 0; m < kMaterialCount; ++m) {
        if (!context.data->UnitMaterial[m].valid) continue;
        ++valid;
        if (player.materials[m].obtained) ++obtained;
    }
    return valid == 0 ? 0 : obtained * 100 / valid;
}

// Every figure is gathered once, then each achievement row is scored against it. A row's state is
// rewritten on every call, so a row reached earlier is cleared again when the loaded game's figure
// falls short. Only a move from unset to set counts as new. With announce false the states still
// change, but nothing is saved or played.
bool InterfacePlayer::CheckAchivementHistory(bool announce) {
    const ManagerGadgetData& data = *context.data;
    const Player& player = PlayerBlock();
    long long totalKills = 0;
    for (int id = 1; id < kEnemyCount; ++id)
        if (CountedEnemy(data, id)) totalKills += player.kills[id];
    long long totalMaterials = 0;
    for (int m = 0; m < kMaterialCount; ++m)
        if (data.UnitMaterial[m].valid) totalMaterials += player.materials[m].totalGathered;
    long long highestLevel = 0, levelSum = 0;
    bool first = true;
    for (const PlayerChara& m : player.roster) {
        const int level = CharaInt(m, CharaField::Level);
        // The first roster entry seeds the maximum, so a roster whose levels are all negative
        // still yields its true highest, and an empty roster leaves 0. The maximum covers every
        // entry; the sum covers only members in use.
        highestLevel = first ? level : std::max<long long>(highestLevel, level);
        first = false;
        if (CharaInt(m, CharaField::Status) == kMemberStatusInUse) levelSum += level;
    }
    const int enemyPercent = EnemyPercent();
    const int materialPercent = MaterialPercent();

    bool newlyAchieved = false;
    for (int r = 1; r < kAchievementCount; ++r) {
        const AchivementHistoryRow& row = data.AchivementHistory[r];
        // Rows with no second text are not scored and keep whatever state they already hold.
        if (!row.valid || row.GetText2().empty()) continue;
        long long figure = 0;
        switch (row.kind) {
            case 1: figure = 0; break;
            case 2: figure = highestLevel; break;
            case 3: figure = levelSum; break;
            case 4: figure = totalKills; break;
            case 5: figure = totalMaterials; break;
            case 6: figure = player.counters[PlayerCounter::TrapsDisarmed]; break;
            case 7: figure = enemyPercent; break;
            case 8: figure = materialPercent; break;
            case 9: figure = row.enemy >= 0 && row.enemy < kEnemyCount ? player.kills[row.enemy] : 0; break;
            // A row of an unknown kind leaves its stored state untouched.
            default: continue;
        }
        // Progress holds what is still missing: target 50 with figure 38 stores 12, while a figure
        // of 60 leaves -10, which counts as reached.
        long long remaining = row.target - figure;
        if (row.kind == 1) {
            const int e = row.flagNumber;
            // Kind 1 is all or nothing on one event flag; a flag number outside the table counts
            // as unseen.
            remaining = (e >= 0 && e < kEventCount && player.eventSeen[e]) ? 0 : 1;
        }
        AchievementState& state = context.file->systemSave.achievements[r];
        state.progress = Saturate(remaining);
        if (remaining > 0) {
            state.achieved = 0;
        } else if (!state.achieved) {
            state.achieved = 1;
            newlyAchieved = true;
        }
    }
    if (!announce || !newlyAchieved) return false;
    context.file->SaveSystem();
    if (context.sceneGadget) context.sceneGadget->voiceCommon.Play(kAchievedVoice);
    if (context.sound) context.sound->se.Play(kAchievedSound, 1.0);
    return true;
}
