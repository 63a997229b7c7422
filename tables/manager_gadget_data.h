// The container of the 78 data tables, filled once at start-up from
// "Data\gadget\<Table>.txt". Rows are indexed by id: data.UnitSkill[5].
#pragma once

#include <cstdint>
#include <string>

#include "tables/table_base.h"
#include "tables/table_rows.h"

// Every table in load order: name, row type, capacity, fields a line (id included).
#define GALVORNE_TABLES(X)                                                  \
    X(AchivementCgMode, AchivementCgModeRow, 100, 14)                       \
    X(AchivementCgModeInfo, AchivementCgModeInfoRow, 2500, 6)               \
    X(AchivementFund, AchivementFundRow, 20, 19)                            \
    X(AchivementFundGift, AchivementFundGiftRow, 200, 6)                    \
    X(AchivementHistory, AchivementHistoryRow, 300, 17)                     \
    X(AchivementHistoryKb, AchivementHistoryKbRow, 15, 14)                  \
    X(AchivementMemo, AchivementMemoRow, 50, 11)                            \
    X(AchivementMission, AchivementMissionRow, 150, 11)                     \
    X(DesignScreen, DesignScreenRow, 150, 11)                               \
    X(DesignScreenChild, DesignScreenChildRow, 1000, 20)                    \
    X(DevDebug, DevDebugRow, 30, 4)                                         \
    X(Direct, DirectRow, 202, 4)                                            \
    X(DirectInfo, DirectInfoRow, 400, 8)                                    \
    X(Effect, EffectRow, 200, 17)                                           \
    X(EffectParticleEmitter, EffectParticleEmitterRow, 400, 63)             \
    X(Event, EventRow, 3000, 5)                                             \
    X(EventAction, EventActionRow, 80, 4)                                   \
    X(EventChara, EventCharaRow, 400, 25)                                   \
    X(EventSelecter, EventSelecterRow, 10000, 17)                           \
    X(Font, FontRow, 30, 21)                                                \
    X(FontCache, FontCacheRow, 3000, 3)                                     \
    X(FontNumber, FontNumberRow, 30, 8)                                     \
    X(Image, ImageRow, 1400, 10)                                            \
    X(ImageBackground, ImageBackgroundRow, 140, 9)                          \
    X(ImageCharaDot, ImageCharaDotRow, 500, 10)                             \
    X(ImageCharaTatie, ImageCharaTatieRow, 500, 17)                         \
    X(ImageCharaTatieFace, ImageCharaTatieFaceRow, 50, 9)                   \
    X(ImageEnemy, ImageEnemyRow, 200, 16)                                   \
    X(ImageGuide, ImageGuideRow, 50, 3)                                     \
    X(ImageIcon, ImageIconRow, 1000, 11)                                    \
    X(ImageMakeGraph, ImageMakeGraphRow, 5, 2)                              \
    X(ImageMakeScreen, ImageMakeScreenRow, 5, 2)                            \
    X(ImageMapTipObject, ImageMapTipObjectRow, 300, 9)                      \
    X(ImageMapTipQuarter, ImageMapTipQuarterRow, 100, 16)                   \
    X(ImageStillDetail, ImageStillDetailRow, 3000, 39)                      \
    X(ImageStillDetailEvent, ImageStillDetailEventRow, 50, 65)              \
    X(Map, MapRow, 450, 6)                                                  \
    X(ScenarioEpisodeInfo, ScenarioEpisodeInfoRow, 1500, 25)                \
    X(ScenarioEpisodeInfoBattle, ScenarioEpisodeInfoBattleRow, 1500, 8)     \
    X(ScenarioScene, ScenarioSceneRow, 100, 20)                             \
    X(Scene, SceneRow, 100, 10)                                             \
    X(SoundBgm, SoundBgmRow, 150, 14)                                       \
    X(SoundMe, SoundMeRow, 15, 12)                                          \
    X(SoundSe, SoundSeRow, 120, 10)                                         \
    X(Stage, StageRow, 30, 3)                                               \
    X(StageDungeon, StageDungeonRow, 50, 20)                                \
    X(StageDungeonEnemySetting, StageDungeonEnemySettingRow, 500, 7)        \
    X(StageDungeonMapDesign, StageDungeonMapDesignRow, 20, 9)               \
    X(StageDungeonResult, StageDungeonResultRow, 10, 9)                     \
    X(SystemMessage, SystemMessageRow, 500, 6)                              \
    X(Talk, TalkRow, 6000, 29)                                              \
    X(TalkInfo, TalkInfoRow, 12000, 16)                                     \
    X(TalkReadMemory, TalkReadMemoryRow, 4000, 2)                           \
    X(TownPlace, TownPlaceRow, 80, 26)                                      \
    X(TownPlaceCommand, TownPlaceCommandRow, 30, 12)                        \
    X(TownUnit, TownUnitRow, 150, 24)                                       \
    X(TownUnitEvent, TownUnitEventRow, 1200, 22)                            \
    X(TownUnitUnDisp, TownUnitUnDispRow, 100, 4)                            \
    X(UnitChara, UnitCharaRow, 500, 6)                                      \
    X(UnitCharaGinou, UnitCharaGinouRow, 10, 21)                            \
    X(UnitCharaStatus, UnitCharaStatusRow, 20, 8)                           \
    X(UnitClass, UnitClassRow, 100, 29)                                     \
    X(UnitEnemy, UnitEnemyRow, 100, 5)                                      \
    X(UnitEnemyIndivid, UnitEnemyIndividRow, 200, 41)                       \
    X(UnitItem, UnitItemRow, 350, 40)                                       \
    X(UnitItemKb, UnitItemKbRow, 100, 30)                                   \
    X(UnitItemRank, UnitItemRankRow, 10, 6)                                 \
    X(UnitMaterial, UnitMaterialRow, 500, 25)                               \
    X(UnitParty, UnitPartyRow, 10, 1)                                       \
    X(UnitSkill, UnitSkillRow, 350, 54)                                     \
    X(UnitSkillAction, UnitSkillActionRow, 100, 5)                          \
    X(UnitSkillPassive, UnitSkillPassiveRow, 200, 18)                       \
    X(UnitSkillTree, UnitSkillTreeRow, 50, 18)                              \
    X(UnitStatusChange, UnitStatusChangeRow, 100, 30)                       \
    X(UnitTrap, UnitTrapRow, 20, 23)                                        \
    X(VoiceCommon, VoiceCommonRow, 200, 7)                                  \
    X(VoiceCommonGroup, VoiceCommonGroupRow, 6000, 9)                       \
    X(VoiceCommonGroupInfo, VoiceCommonGroupInfoRow, 6000, 13)

class ManagerGadgetData {
public:
    // Out of line: making and freeing the rows of 78 tables is a lot of code,
    // built once here rather than in every file that holds the tables.
    ManagerGadgetData();
    ~ManagerGadgetData();
    ManagerGadgetData(const ManagerGadgetData&) = delete;
    ManagerGadgetData& operator=(const ManagerGadgetData&) = delete;

#define GALVORNE_TABLE_MEMBER(name, row, capacity, fields) Table<row, capacity> name;
    GALVORNE_TABLES(GALVORNE_TABLE_MEMBER)
#undef GALVORNE_TABLE_MEMBER

    // Makes every table's empty rows ahead of the load, which makes those
    // not made yet itself.
    void MakeRows();

    // Reads all 78 tables in load order, writing "\nData速度チェック2\n" and
    // then one "<Table>\t<ms>\n" line per table to stderr. Never fails: a
    // missing file leaves its table cleared.
    void Load(const std::int32_t* language);

    // One loader per table; the work-picture loader serves both work tables.
#define GALVORNE_TABLE_LOADER(name, row, capacity, fields)                             \
    static void Load##name(Table<row, capacity>& table, const std::u16string& path,   \
                           const std::int32_t* language);
    GALVORNE_TABLES(GALVORNE_TABLE_LOADER)
#undef GALVORNE_TABLE_LOADER

    // The texts of the by-id accessors: empty for an id outside the table.
    // A row that is not there is named once on stderr.
    std::u16string SystemMessageText(int id) const;
    std::u16string CharaName(int id) const { return EventChara[id].GetName(); }
};

// For the rule objects: a null-safe form of the above (the character
// gadget's GadgetCharacter::GetCharaName is the other).
std::u16string GetSystemMessageText(const ManagerGadgetData* data, int id);
