// The roster refresh: wearers, mirrors, linked pairs, open slots, the stage,
// the funds and debt, and a hostile save block.
#include <cstdlib>
#include <cstring>

#include "tests/field/party/rules_fixture.h"

namespace {

// One item in three members' slots stays only with roster member 2, the lowest index. The others'
// slots become -1, and the owner is set to 2 in both the save block and the cache. Only member 2
// gains the item's stat2 of 7.
TEST_F(RulesTest, ASharedItemIsWornByTheLowestRosterIndexOnly) {
    Kind(1, 2);
    Item(3, 1).stat2 = 7;
    const int c = Give(3);
    InUse(2);
    InUse(5);
    InUse(9);
    CharaInt(M(5), CharaField::SecondSlot) = c;
    CharaInt(M(2), CharaField::FourthSlot) = c;
    CharaInt(M(9), CharaField::WeaponSlot) = c;
    player_.Refresh();
    EXPECT_EQ(CharaInt(M(2), CharaField::FourthSlot), c);
    EXPECT_EQ(CharaInt(M(5), CharaField::SecondSlot), -1);
    EXPECT_EQ(CharaInt(M(9), CharaField::WeaponSlot), -1);
    EXPECT_EQ(Block().inventory[c].owner, 2);
    EXPECT_EQ(Cache().itemInfo[c].owner, 2);
    EXPECT_EQ(StatusValue(M(2), 2, StatusField::Final), 7);
    EXPECT_EQ(StatusValue(M(5), 2, StatusField::Final), 0);
}

// Member 9 has classes 1 and 2, skill 50 and a weapon giving stat 1 thirty points.
TEST_F(RulesTest, AMirrorCopiesItsLinkAndKeepsTheCopiedSlots) {
    Kind(1, 1);
    Item(3, 1).stat1 = 30;
    Class(1, 3).weaponKind1 = 1;
    Class(2, 4);
    Skill(50, 3);
    PlayerChara& leader = InUse(9, 1, 2);
    leader.skills[50].value = 2;
    leader.skills[50].flag = 1;
    leader.skills[50].cooldown = 4;   // not copied
    CharaInt(leader, CharaField::ActionSlot) = 50;
    const int weapon = Give(3);
    CharaInt(leader, CharaField::WeaponSlot) = weapon;
    // Mirrors before and after their link in the roster; the first wears something of its own.
    PlayerChara& before = InUse(0);
    CharaInt(before, CharaField::Link) = 9;
    CharaInt(before, CharaField::ThirdSlot) = Give(3);
    PlayerChara& after = InUse(12);
    CharaInt(after, CharaField::Link) = 9;
    player_.Refresh();
    // Each mirror copies classes, action slot, weapon, and skill value and flag, but not the
    // cooldown. Its own third slot is emptied, and the weapon still counts for its equipment stat.
    for (PlayerChara* mirror : {&before, &after}) {
        EXPECT_EQ(CharaInt(*mirror, CharaField::MainClass), 1);
        EXPECT_EQ(CharaInt(*mirror, CharaField::SubClass), 2);
        EXPECT_EQ(CharaInt(*mirror, CharaField::ActionSlot), 50);
        EXPECT_EQ(CharaInt(*mirror, CharaField::WeaponSlot), weapon);
        EXPECT_EQ(CharaInt(*mirror, CharaField::ThirdSlot), -1);
        EXPECT_EQ(mirror->skills[50].value, 2);
        EXPECT_EQ(mirror->skills[50].flag, 1);
        EXPECT_EQ(mirror->skills[50].cooldown, 0);
        EXPECT_EQ(StatusValue(*mirror, 1, StatusField::Equipment), 30);
    }
    // The link is the weapon's wearer.
    EXPECT_EQ(CharaInt(leader, CharaField::WeaponSlot), weapon);
    // The link keeps ownership, although mirror 0 has the lower index.
    EXPECT_EQ(Block().inventory[weapon].owner, 9);
}

TEST_F(RulesTest, LinkedPartyMembersAreSeparatedBeforeTheRosterIsRecomputed) {
    Kind(1, 2);
    Item(3, 1);
    PlayerChara& two = InUse(2);
    CharaInt(two, CharaField::Link) = 5;
    PlayerChara& five = InUse(5);
    CharaInt(five, CharaField::Level) = 7;
    const int c = Give(3);
    CharaInt(five, CharaField::WeaponSlot) = c;
    // With members 8..11 in use, 12 is the first empty reserve slot.
    for (int r = 8; r < 12; ++r) InUse(r);   // the first empty reserve is 12
    player_.Refresh();
    // Member 5 moves to slot 12 with its level and weapon, and slot 5 is left empty. The roster
    // index fields follow the new places, and member 2's link points at 12.
    EXPECT_EQ(CharaInt(M(5), CharaField::Status), 0);   // the empty slot
    EXPECT_EQ(CharaInt(M(12), CharaField::Level), 7);
    EXPECT_EQ(CharaInt(M(12), CharaField::RosterIndex), 12);
    EXPECT_EQ(CharaInt(M(5), CharaField::RosterIndex), 5);
    EXPECT_EQ(CharaInt(M(2), CharaField::Link), 12);
    // The wearer is named by where the member stands after the move.
    EXPECT_EQ(CharaInt(M(12), CharaField::WeaponSlot), c);
    EXPECT_EQ(CharaInt(M(2), CharaField::WeaponSlot), c);
    EXPECT_EQ(Block().inventory[c].owner, 12);
    EXPECT_EQ(Cache().itemInfo[c].owner, 12);
}

TEST_F(RulesTest, LinkedPairStaysWhenNoReserveSlotIsEmpty) {
    InUse(2);
    CharaInt(InUse(5), CharaField::Link) = 2;
    // With every reserve from 8 up in use, no slot is free, so the pair stays as it is.
    for (int r = 8; r < kRosterSize; ++r) InUse(r);
    player_.SeparateLinkedPair();
    EXPECT_EQ(CharaInt(M(5), CharaField::Link), 2);
    EXPECT_EQ(CharaInt(M(5), CharaField::Status), kMemberStatusInUse);
}

// Member 4 links to 3, and 3 links to 1.
TEST_F(RulesTest, SwappingFollowsLinksAndSwappingWithItselfChangesNothing) {
    InUse(1);
    CharaInt(InUse(3), CharaField::Link) = 1;
    CharaInt(InUse(4), CharaField::Link) = 3;
    const Player before = Block();
    player_.SwapChara(3, 3);
    // Swapping a member with itself must leave the whole block byte-for-byte the same.
    EXPECT_EQ(std::memcmp(&before, &Block(), sizeof before), 0);
    player_.SwapChara(1, 3);
    // After members 1 and 3 swap, the links are rewritten to follow them: 4 now points at 1.
    EXPECT_EQ(CharaInt(M(1), CharaField::Link), 3);
    EXPECT_EQ(CharaInt(M(4), CharaField::Link), 1);
}

TEST_F(RulesTest, OpenSlotsMatchTheUnlockedCharactersNotYetMade) {
    auto chara = [this](int id, int unlocked, int excluded, int joinEvent, int triggerEvent) {
        UnitCharaRow& row = *data_->UnitChara.Edit(id);
        row.valid = 1;
        row.unlocked = static_cast<TableFlag>(unlocked);
        row.excluded = static_cast<TableFlag>(excluded);
        row.joinEvent = joinEvent;
        row.triggerEvent = triggerEvent;
        row.eventChara = id + 100;
    };
    // Characters 1 and 5 are unlocked, and 2 is unlocked by the seen event 40. Character 3 waits
    // on event 41, and character 4 is excluded. That makes 3 unlocked.
    chara(1, 1, 0, 0, 0);
    chara(2, 0, 0, 40, 1);   // unlocked by event 40
    chara(3, 0, 0, 41, 1);   // event 41 not seen
    chara(4, 1, 1, 0, 0);    // excluded
    chara(5, 1, 0, 0, 0);
    Block().eventSeen[40] = 1;
    InUse(0);
    CharaInt(M(3), CharaField::Status) = 1;
    player_.Refresh();
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::UnlockedCharaCount), 3);
    int open = 0;
    // With three unlocked and member 0 in use, the test expects two open slots, at roster 1 and 2.
    // The stale open slot at 3 is cleared, and only character 2's event character, 102, is marked
    // available.
    for (int r = 0; r < kRosterSize; ++r) open += CharaInt(M(r), CharaField::Status) == 1;
    EXPECT_EQ(open, 2);
    EXPECT_EQ(CharaInt(M(1), CharaField::Status), 1);
    EXPECT_EQ(CharaInt(M(2), CharaField::Status), 1);
    EXPECT_EQ(CharaInt(M(3), CharaField::Status), 0);
    EXPECT_EQ(data_->EventChara[102].available, 1);
    EXPECT_EQ(data_->EventChara[103].available, 0);
    EXPECT_EQ(data_->EventChara[104].available, 0);
}

TEST_F(RulesTest, RefreshKeepsFundsDebtAndProgressInRange) {
    PlayerInt(Block(), PlayerCounter::Funds) = 123456789;
    PlayerInt(Block(), PlayerCounter::Debt) = -40;
    data_->Stage.Edit(3)->event = 77;
    Block().eventSeen[77] = 1;
    Block().funds[4].accruedIncome = 1e12;
    Block().funds[4].invested = 2000000000;
    player_.Refresh();
    // Funds are capped at `kFundsCap` and a negative debt rises to 0. The chapter comes from stage
    // 3, whose event 77 is seen, and that event is copied into the system save.
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Funds), kFundsCap);
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Debt), 0);
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Chapter), 3);
    EXPECT_EQ(file_->systemSave.eventSeen[77], 1);
    EXPECT_EQ(Block().dungeons[1].storyFloors, 1);
    EXPECT_EQ(Block().memoUnlocked[1], 1);
    // Accrued income is capped at 99999999 and the invested amount at `kFundsCap`; negative funds
    // are raised to 0.
    EXPECT_DOUBLE_EQ(Block().funds[4].accruedIncome, 99999999.0);
    EXPECT_EQ(Block().funds[4].invested, kFundsCap);
    PlayerInt(Block(), PlayerCounter::Funds) = -5;
    player_.Refresh();
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Funds), 0);
}

TEST_F(RulesTest, SkillPointsAreSharedFromOneTotal) {
    AchivementHistoryRow& row = *data_->AchivementHistory.Edit(6);
    row.skillPoints = 10;
    file_->systemSave.achievements[6].achieved = 1;
    Class(1, 3);
    Skill(60, 3).grade = 1;   // level p costs 2p
    PlayerChara& m = InUse(0, 1, 1);
    m.skills[60].value = 3;   // 2 + 4 + 6
    player_.Refresh();
    // Achievement 6 adds its 10 points to a total of 17. Member 0's skill at level 3 costs 2 + 4 +
    // 6 = 12, leaving 5, while member 1 spends nothing and keeps all 17.
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::SkillPointsTotal), 17);
    EXPECT_EQ(CharaInt(m, CharaField::FreeSkillPoints), 5);
    EXPECT_EQ(CharaInt(M(1), CharaField::FreeSkillPoints), 17);
}

// Levels near the int's limit: the sum saturates instead of wrapping.
TEST_F(RulesTest, SkillPointsSaturateOverHugeLevelsAndGrades) {
    Class(1, 3);
    Skill(60, 3).grade = 2147483647;
    Skill(61, 3);
    PlayerChara& m = InUse(0, 1, 1);
    m.skills[60].value = 0x7F7F7F7F;
    m.skills[61].value = 0x7F7F7F7F;
    player_.CalcSkillPoints();
    // The expected free points are INT32_MIN, the lowest int, from the saturating sum.
    EXPECT_EQ(CharaInt(m, CharaField::FreeSkillPoints), INT32_MIN);
}

// A slot filled with 0x7F or 0xFF: the load pass brings each ranged field
// into its range and leaves fields already in range alone.
TEST_F(RulesTest, LoadPassBringsHostileFieldsIntoRange) {
    // Skill 60's top is 5. Skill 61's top of 0 is read as 1.
    Skill(60, 3, 5);
    Skill(61, 3, 0);
    data_->UnitChara.Edit(4)->valid = 1;
    // Each fill byte fills the roster, inventory, counters, `keep400` and materials, and the same
    // checks must hold for each fill.
    for (const std::uint8_t fill : {std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
        std::memset(Block().roster, fill, sizeof Block().roster);
        std::memset(Block().inventory, fill, sizeof Block().inventory);
        std::memset(Block().counters, fill, sizeof Block().counters);
        std::memset(Block().keep400, fill, sizeof Block().keep400);
        std::memset(Block().materials, fill, sizeof Block().materials);
        player_.ClampLoadedBlock();
        for (const PlayerChara& m : Block().roster) {
            EXPECT_GE(m.skills[60].value, 0);
            EXPECT_LE(m.skills[60].value, 5);
            EXPECT_LE(m.skills[61].value, 1) << "a top below 1 reads as 1";
            EXPECT_EQ(m.skills[0].value, 0);
            for (int slot : kEquipSlots) EXPECT_TRUE(CharaInt(m, slot) == -1 || InInventory(CharaInt(m, slot)));
            EXPECT_GE(CharaInt(m, CharaField::Link), -1);
            EXPECT_LT(CharaInt(m, CharaField::Link), kRosterSize);
            EXPECT_GE(CharaInt(m, CharaField::PortraitY), -120);
            EXPECT_LE(CharaInt(m, CharaField::PortraitY), 720);
            EXPECT_LE(std::abs(CharaInt(m, CharaField::PortraitX)), 1000000);
            EXPECT_EQ(m.name[15], 0);
        }
        // The load pass also empties inventory slot 0, sets the town place to 1, keeps funds and
        // debt in range and ends the player's name with 0.
        EXPECT_EQ(Block().inventory[0].item, -1);
        EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentTownPlace), 1);
        EXPECT_GE(PlayerInt(Block(), PlayerCounter::Funds), 0);
        EXPECT_LE(PlayerInt(Block(), PlayerCounter::Funds), kFundsCap);
        EXPECT_GE(PlayerInt(Block(), PlayerCounter::Debt), 0);
        EXPECT_EQ(Block().playerName()[Player::kPlayerNameUnits - 1], 0);
        for (const MaterialRecord& r : Block().materials) {
            EXPECT_GE(r.tripCount, 0);
            EXPECT_LE(r.tripCount, kCarriedMaterialCap);
            EXPECT_GE(r.storedCount, 0);
        }
        // Refresh must then run over the clamped block without trouble.
        player_.Refresh();
    }
    // In range: untouched.
    PlayerChara& m = InUse(2, 0, 0);
    m.skills[60].value = 4;
    // A PortraitX of -3000 lies inside ±1000000 and PortraitY -120 lies on its bound, so both are
    // kept.
    CharaInt(m, CharaField::PortraitX) = -3000;
    CharaInt(m, CharaField::PortraitY) = -120;
    CharaInt(m, CharaField::Appearance) = 4;
    PlayerInt(Block(), PlayerCounter::CurrentTownPlace) = 7;
    Block().materials[4].tripCount = kCarriedMaterialCap;
    Block().materials[5].tripCount = 0;
    player_.ClampLoadedBlock();
    EXPECT_EQ(m.skills[60].value, 4);
    EXPECT_EQ(CharaInt(m, CharaField::PortraitX), -3000);
    EXPECT_EQ(CharaInt(m, CharaField::PortraitY), -120);
    EXPECT_EQ(CharaInt(m, CharaField::Appearance), 4);
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentTownPlace), 7);
    EXPECT_EQ(Block().materials[4].tripCount, kCarriedMaterialCap);
    EXPECT_EQ(Block().materials[5].tripCount, 0);
}

// A slot on a dungeon whose row is not defined would stand on a floor with
// no tiles, stairs or exit: it goes to the town, as an id past the table does.
TEST_F(RulesTest, LoadPassSendsASlotOnAnUndefinedDungeonToTheTown) {
    data_->StageDungeon.Edit(3)->valid = 1;
    const struct {
        std::int32_t dungeon, loaded;
    } cases[] = {{3, 3}, {0, 0}, {2, 0}, {49, 0}, {50, 0}, {-1, 0}};
    for (const auto& c : cases) {
        PlayerInt(Block(), PlayerCounter::CurrentDungeon) = c.dungeon;
        player_.ClampLoadedBlock();
        EXPECT_EQ(PlayerInt(Block(), PlayerCounter::CurrentDungeon), c.loaded) << c.dungeon;
    }
}

TEST_F(RulesTest, ItemRanksFollowTheFundLevels) {
    // Fund 3 at level 4, with valid rank rows 0, 2 and 5, gives its two item kinds rank 2. Kind 5,
    // named by no fund, stays at -1.
    for (int id : {0, 2, 5}) data_->UnitItemRank.Edit(id)->valid = 1;
    AchivementFundRow& fund = *data_->AchivementFund.Edit(3);
    fund.itemKind1 = 4;
    fund.itemKind3 = 6;
    Block().funds[3].level = 4;
    player_.Refresh();
    EXPECT_EQ(data_->UnitItemKb[4].rankOnSale, 2);
    EXPECT_EQ(data_->UnitItemKb[6].rankOnSale, 2);
    EXPECT_EQ(data_->UnitItemKb[5].rankOnSale, -1);
}

TEST_F(RulesTest, NewGameGivesItsFundsOnce) {
    player_.StartNewGame();
    // The first start sets funds to 100. A second start leaves the spent 30 alone.
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Funds), 100);
    PlayerInt(Block(), PlayerCounter::Funds) = 30;
    player_.StartNewGame();
    EXPECT_EQ(PlayerInt(Block(), PlayerCounter::Funds), 30);
}

// Indices read from a hostile save block name nothing and are read as empty.
TEST_F(RulesTest, HostileSaveBlockIsReadAsEmptyWithoutOverruns) {
    Kind(1, 1);
    Item(3, 1).stat1 = 5;
    const int good = Give(3);
    // Classes 9999 and -3 lie outside their tables.
    PlayerChara& m = InUse(0, 9999, -3);
    // Slots 300, -7 and INT32_MAX name no inventory entry and read as empty (-1). The valid slot
    // keeps its item.
    CharaInt(m, CharaField::WeaponSlot) = 300;
    CharaInt(m, CharaField::SecondSlot) = -7;
    CharaInt(m, CharaField::ThirdSlot) = good;
    CharaInt(m, CharaField::FourthSlot) = 2147483647;
    CharaInt(m, CharaField::Link) = 40;
    CharaInt(m, CharaField::ActionSlot) = 5000;
    CharaInt(m, CharaField::ActionSlot + 1) = -9;
    CharaInt(m, CharaField::Appearance) = 99999;
    CharaInt(m, CharaField::Level) = 2147483647;
    StatusValue(m, 12, StatusField::Invested) = 2147483647;
    StatusValue(m, 11, StatusField::Invested) = -2147483647;
    FamilyPoints(m, 5) = 2147483647;
    PlayerChara& other = InUse(1);
    CharaInt(other, CharaField::Link) = -40;
    // `other` wears the same item, so the lower-index member 0 keeps it.
    CharaInt(other, CharaField::WeaponSlot) = good;
    Block().inventory[7].item = 99999;
    Block().inventory[good].refine = 2147483647;
    // Member 2's slot 7 holds an item id past its table, yet member 2 is still recorded as its
    // owner.
    CharaInt(InUse(2), CharaField::FourthSlot) = 7;
    player_.Refresh();
    player_.chara.Recalc(m, true);
    player_.chara.Recalc(other, true);
    EXPECT_EQ(CharaInt(m, CharaField::WeaponSlot), -1);
    EXPECT_EQ(CharaInt(m, CharaField::SecondSlot), -1);
    EXPECT_EQ(CharaInt(m, CharaField::FourthSlot), -1);
    EXPECT_EQ(CharaInt(m, CharaField::ThirdSlot), good);
    EXPECT_EQ(CharaInt(other, CharaField::WeaponSlot), -1);   // worn by member 0
    EXPECT_EQ(CharaInt(m, CharaField::ActionSlot), 0);
    EXPECT_EQ(CharaInt(m, CharaField::ActionSlot + 1), 0);
    EXPECT_GE(Hp(m), 0);
    EXPECT_EQ(Block().inventory[good].owner, 0);
    EXPECT_EQ(Block().inventory[7].owner, 2);
    (void)player_.chara.CalcEscapeScore(m);
    // After clamping, current HP is no higher than the member's HP.
    player_.ClampStatus(m);
    EXPECT_LE(StatusValue(m, kStatusHp, StatusField::Current), Hp(m));
}

}  // namespace
