// Item records: refine bonuses, the proficiency penalty, kind texts, and
// putting items into the inventory.
#include <cstring>
#include <string>

#include "field/party/item_info.h"
#include "tests/field/party/rules_fixture.h"

namespace {

// Weapons (category 1) take the refine bonus on stats 1 and 5; every other category takes it on
// stats 2 and 9.
struct RefineCase {
    int category;   // 1 weapon
    int base;       // stat 1 for weapons, stat 2 otherwise
    int refine;
    int expectedMain;   // stat 1 or stat 2
    int expectedSide;   // stat 5 or stat 9
};

class RefineCases : public RulesTest, public ::testing::WithParamInterface<RefineCase> {};

TEST_P(RefineCases, BonusFollowsTheFormulaStepByStep) {
    const RefineCase& c = GetParam();
    // Kind 1 takes the case's category, so item 10 is a weapon in some cases and not in others.
    Kind(1, c.category);
    UnitItemRow& row = Item(10, 1);
    row.name.english = u"Blade";
    if (c.category == 1) {
        row.stat1 = c.base;
        // The side stat starts at 2 in both branches. The cases expect weapons to add the refine
        // itself (refine 3 gives 5, refine 9 gives 11) and other items to add a third of it
        // (refine 3 gives 3, refine 9 gives 5).
        row.stat5 = 2;
    } else {
        row.stat2 = c.base;
        row.stat9 = 2;
    }
    ItemInfo info;
    info.itemId = 10;
    info.refine = c.refine;
    player_.item.MakeItemInfo(info);
    // stats is indexed by the stat number. Worked main stat: base 10 with refine 3 adds 9 to give
    // 19, while refine 9 adds 26 to base 5 (giving 31) and 27 to base 6 (giving 33).
    EXPECT_EQ(info.stats[c.category == 1 ? 1 : 2], c.expectedMain);
    EXPECT_EQ(info.stats[c.category == 1 ? 5 : 9], c.expectedSide);
    // The name gains "+" and the refine digit only when refine is above 0; building the digit from
    // u'0' holds for one-digit refines, which all cases use.
    EXPECT_EQ(info.name, c.refine > 0 ? u"Blade+" + std::u16string(1, char16_t(u'0' + c.refine)) : u"Blade");
}

// 9 x 0.3 x 10 is just under 27: it adds 26 to small bases and 27 from base 6 up.
INSTANTIATE_TEST_SUITE_P(Items, RefineCases,
                         ::testing::Values(RefineCase{1, 10, 0, 10, 2}, RefineCase{1, 10, 3, 19, 5},
                                           RefineCase{1, 0, 9, 26, 11}, RefineCase{1, 5, 9, 31, 11},
                                           RefineCase{1, 6, 9, 33, 11}, RefineCase{1, 40, 9, 67, 11},
                                           RefineCase{2, 10, 0, 10, 2}, RefineCase{2, 10, 3, 19, 3},
                                           RefineCase{2, 0, 9, 26, 5}, RefineCase{2, 6, 9, 33, 5}));

// value is written to each penalised stat, and expected is that stat's value after the penalty.
struct PenaltyCase {
    int value;
    int expected;
};

class PenaltyCases : public RulesTest, public ::testing::WithParamInterface<PenaltyCase> {};

// Worked bands: 1 stays 1, 2 becomes 1, 9 becomes 7, 10 becomes 8, 19 and 20 both become 15, 49
// becomes 36 and 50 becomes 35. The result can therefore drop as a value crosses into the next
// band.
TEST_P(PenaltyCases, ScalesEveryStatAboveOneByItsBand) {
    const PenaltyCase& c = GetParam();
    Kind(1, 1);
    UnitItemRow& row = Item(10, 1);
    // The chained assignment gives stats 1, 4, 13 and 10 the same value; stat 2 is left unset and
    // is expected to stay 0.
    row.stat1 = row.stat4 = row.stat13 = row.stat10 = c.value;
    Class(3, 1).weaponKind1 = 2;   // knows kind 2, not kind 1
    // Member 4 has class 3 as both main and sub class, so no class supplies kind 1 and
    // notProficient must be set.
    InUse(4, 3, 3);
    ItemInfo info;
    info.itemId = 10;
    info.owner = 4;
    player_.item.MakeItemInfo(info);
    EXPECT_TRUE(info.notProficient);
    for (int k : {1, 4, 10, 13}) EXPECT_EQ(info.stats[k], c.expected) << "stat " << k;
    EXPECT_EQ(info.stats[2], 0);
}

INSTANTIATE_TEST_SUITE_P(Items, PenaltyCases,
                         ::testing::Values(PenaltyCase{0, 0}, PenaltyCase{1, 1}, PenaltyCase{2, 1}, PenaltyCase{9, 7},
                                           PenaltyCase{10, 8}, PenaltyCase{19, 15}, PenaltyCase{20, 15},
                                           PenaltyCase{49, 36}, PenaltyCase{50, 35}));

TEST_F(RulesTest, ProficiencyComesFromEitherClassAndOnlyForWeapons) {
    Kind(1, 1);
    Kind(2, 3);
    Item(10, 1).stat1 = 20;
    Item(11, 2).stat2 = 20;
    Class(3, 1);
    // Class 3 lists no weapon kind, while class 4 lists kind 1 in its third kind field, so a sub
    // class alone is enough and any kind field counts.
    Class(4, 1).weaponKind3 = 1;
    InUse(0, 3, 4);
    ItemInfo weapon;
    weapon.itemId = 10;
    weapon.owner = 0;
    player_.item.MakeItemInfo(weapon);
    EXPECT_FALSE(weapon.notProficient);
    EXPECT_EQ(weapon.stats[1], 20);
    ItemInfo armour;
    armour.itemId = 11;
    armour.owner = 0;
    // With both classes now set to 3, no class knows any kind, yet armour of category 3 is still
    // not flagged, because the check applies to weapons only.
    CharaInt(M(0), CharaField::SubClass) = 3;
    player_.item.MakeItemInfo(armour);
    EXPECT_FALSE(armour.notProficient);
    // Nobody wears it: nothing to be proficient with.
    weapon.owner = -1;
    player_.item.MakeItemInfo(weapon);
    EXPECT_FALSE(weapon.notProficient);
}

// Rows 105, 466, 107 and 108 hold the texts the kind line is built from. The expected strings show
// that the weapon format takes the attack-type text, the two attack-stat labels and the penalty
// suffix, while a non-weapon uses the armour format with its kind name.
TEST_F(RulesTest, WeaponKindTextNamesTheDrivingRecordsAndThePenalty) {
    auto message = [this](int id, const char16_t* text) {
        SystemMessageRow& row = *data_->SystemMessage.Edit(id);
        row.valid = 1;
        row.text.english = text;
    };
    message(105, u"%s / %s+%s%s");
    message(466, u"Thrust");
    message(107, u" (clumsy)");
    message(108, u"Armour: %s");
    UnitItemKbRow& sword = Kind(1, 1);
    sword.weightClass = 2;
    sword.attackType = 2;
    sword.attackStat1 = 11;
    sword.attackStat2 = 13;
    data_->UnitCharaStatus.Edit(11)->shortLabel = u"STR";
    data_->UnitCharaStatus.Edit(13)->shortLabel = u"DEX";
    UnitItemKbRow& plate = Kind(2, 2);
    plate.kindName.english = u"Plate";
    Item(10, 1);
    Item(11, 2);
    Class(3, 1);
    // Class 3 lists no weapon kinds, so the sword is not proficient and the penalty suffix appears
    // in its text.
    InUse(0, 3, 3);
    ItemInfo info;
    info.itemId = 10;
    info.owner = 0;
    player_.item.MakeItemInfo(info);
    EXPECT_EQ(info.kindText, u"Thrust / STR+DEX (clumsy)");
    info.itemId = 11;
    player_.item.MakeItemInfo(info);
    EXPECT_EQ(info.kindText, u"Armour: Plate");
}

TEST_F(RulesTest, AddItemSkipsEntryZeroLeavesTheOwnerOpenAndReportsAFullInventory) {
    // Entry 1 is taken and entry 0 is expected to stay unused, so the first free index is 2.
    Block().inventory[1].item = 3;   // taken
    const int c = player_.item.AddItem(9, true);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(Block().inventory[2].item, 9);
    EXPECT_EQ(Block().inventory[2].owner, -1);
    EXPECT_EQ(Block().inventory[2].flag, 1);
    EXPECT_EQ(Block().inventory[0].item, -1);
    // Entries 1 and up are filled while entry 0 stays empty, and AddItem still reports a full
    // inventory.
    for (int i = 1; i < kInventorySize; ++i) Block().inventory[i].item = 1;
    const Player before = Block();
    EXPECT_EQ(player_.item.AddItem(9, false), -1);
    // memcmp over the whole block checks that a failed add writes nothing.
    EXPECT_EQ(std::memcmp(&before, &Block(), sizeof before), 0);
    // Id 300 has no valid row, so the lookup yields an empty name.
    EXPECT_EQ(player_.item.GetItemName(300), u"");
}

}  // namespace
