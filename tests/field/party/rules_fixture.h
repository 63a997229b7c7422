// The party rules over hand-made table rows and a fresh game block.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "field/party/interface_player.h"
#include "field/party/player_fields.h"
#include "field/party/roster_cache.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"
#include "tables/manager_gadget_data.h"
#include "tests/common/empty_tables.h"

// Each test gets a fresh fixture: SetUp builds new tables, a new game block and new scene
// parameters, so rows edited in one test never reach another.
class RulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::make_unique<ManagerGadgetData>();
        // Every table starts empty, and the helpers below mark as valid only the rows a test
        // needs.
        ClearEveryTable(*data_, &language_);
        file_ = std::make_unique<ManagerFile>();
        param_ = std::make_unique<SceneParam>();
        // The context holds only pointers into the objects built above, so SetContext runs after
        // they exist and before Reset.
        player_.SetContext(Context());
        player_.Reset();
    }
    // The rows, the game block and the scene parameters, for what the rules drive.
    GameContext Context() {
        // The fixture keeps ownership through its unique_ptr members; the context only borrows
        // them.
        GameContext context;
        context.data = data_.get();
        context.file = file_.get();
        context.sceneParam = param_.get();
        return context;
    }

    Player& Block() { return file_->player; }
    // Returns the roster entry by reference, so edits made through it are the values the rules
    // later read.
    PlayerChara& M(int r) { return file_->player.roster[r]; }
    RosterCache& Cache() { return file_->rosterCache; }

    // A member in use with the given classes.
    PlayerChara& InUse(int r, int mainClass = 0, int subClass = 0) {
        PlayerChara& m = M(r);
        CharaInt(m, CharaField::Status) = kMemberStatusInUse;
        // Kind 1 gives a member that is recomputed normally; the chara tests set kind 500 to get
        // one that is skipped.
        CharaInt(m, CharaField::Kind) = 1;
        CharaInt(m, CharaField::MainClass) = mainClass;
        CharaInt(m, CharaField::SubClass) = subClass;
        return m;
    }
    UnitClassRow& Class(int id, int family) {
        UnitClassRow& row = *data_->UnitClass.Edit(id);
        row.valid = 1;
        row.id = id;
        // The family goes into ginou, and the skill tests match a skill's family against it for
        // either class of a member.
        row.ginou = family;
        return row;
    }
    UnitSkillRow& Skill(int id, int family, int maxLevel = 5) {
        UnitSkillRow& row = *data_->UnitSkill.Edit(id);
        row.valid = 1;
        row.id = id;
        row.family = family;
        // The default of 5 suits most tests; one skill test passes 0 to cover a row without a
        // maximum level.
        row.maxLevel = maxLevel;
        return row;
    }
    UnitItemKbRow& Kind(int id, int category) {
        UnitItemKbRow& row = *data_->UnitItemKb.Edit(id);
        row.valid = 1;
        row.id = id;
        row.category = category;
        return row;
    }
    UnitItemRow& Item(int id, int kind) {
        UnitItemRow& row = *data_->UnitItem.Edit(id);
        row.valid = 1;
        row.id = id;
        // The kind is a UnitItemKb id, so tests usually call Kind first to give the item its
        // category.
        row.kind = kind;
        return row;
    }
    // Puts an item into the inventory and returns its index.
    int Give(int itemId, int refine = 0) {
        // The returned index is the inventory entry, which tests store in a member's slot fields;
        // the item tests show that the second argument ends up in the entry's flag.
        const int c = player_.item.AddItem(itemId, false);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; refine is
        // written only when an entry was found.
        EXPECT_NE(c, -1);
        if (c != -1) Block().inventory[c].refine = refine;
        return c;
    }
    // Reads the Final field, which holds the computed maximum, not the Current value.
    static int Hp(const PlayerChara& m) { return StatusValue(m, kStatusHp, StatusField::Final); }

    std::int32_t language_ = LanguageEnglish;
    std::unique_ptr<ManagerGadgetData> data_;
    std::unique_ptr<ManagerFile> file_;
    std::unique_ptr<SceneParam> param_;
    // Declared last so it is destroyed first, before the objects its context points at.
    InterfacePlayer player_;
};
