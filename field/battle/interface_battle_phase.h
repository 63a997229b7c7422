// The battle's phase machine and input: the command buttons start a turn
// (chosen by the tactics rules) or try to escape, the group buttons pick the
// enemy group the party aims at, the wheel sets the battle speed and the
// automatic mode. Each tick plays the battle music, offers the battle's
// events and advances the phase kept in the main scene's record.
#pragma once

#include <cstdint>

#include "field/battle/battle_unit.h"
#include "field/battle/interface_battle_chest.h"
#include "field/battle/interface_battle_end.h"
#include "field/battle/interface_battle_script.h"
#include "field/party/interface_player.h"

class InterfaceBattle;

class InterfaceBattlePhase : public InterfaceBase, public BattleScriptUnits {
public:
    // The music of a battle, of a FOE battle and of the victory.
    static constexpr int kBattleMusic = 41, kFoeBattleMusic = 42, kVictoryMusic = 56;

    void Reset() override;
    void Bind(InterfaceBattle* owner);

    // The battle's input entry; always true.
    bool Command(int code);
    void UpdatePhase();
    void OnDecide();
    void StartTurn();
    void TryEscape();
    int CalcEscapeChance();
    // 1 when the enemies stand more than five levels above the party, 2 when
    // more than five below, else 0.
    int LevelGap() const;
    void EndCheckAndFinish();
    void PlayBattleBgm();
    bool OfferBattleEvents();
    // True while the presentation or the actions still hold entries for the
    // party; the formation must not change then.
    bool PartyBusy() const;

    // The presentation's runner, on the battle's queue.
    bool RunScript();
    // What the presentation's hit point, level and blink entries do to a unit.
    void ShowHp(BattleUnit& unit, int hp) override;
    void ShowLevel(BattleUnit& unit, int level) override;
    void ShowBlink(BattleUnit& unit, int frames) override;

    // The episode's forced events are offered once per battle.
    std::uint8_t episodeEventsOffered = 0;

    InterfaceBattleChest chest;
    InterfaceBattleEnd end;
    InterfacePlayer player;
    InterfaceBattle* battle = nullptr;

private:
    // Steps a wheel setting within 0..2; true when it changed.
    bool WheelSetting(int option, int step);
    int Phase() const;
    void SetPhase(int phase);
};
