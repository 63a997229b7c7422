// A fixture over the sample data's cellar without the running game: the
// built game's tables, a fresh save block and scene parameters, and the
// dungeon rules wired to them, standing in dungeon 1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "field/dungeon/interface_dungeon.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"
#include "tables/manager_gadget_data.h"
#include "tests/common/sample_tables.h"

class SampleCellarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data_ = new ManagerGadgetData();
        log_ = new std::string(LoadSampleTables(data_, &language_));
    }
    static void TearDownTestSuite() {
        delete data_;
        delete log_;
        data_ = nullptr;
        log_ = nullptr;
    }
    void SetUp() override {
        file_ = std::make_unique<ManagerFile>();
        param_ = std::make_unique<SceneParam>();
        GameContext context;
        context.data = data_;
        context.file = file_.get();
        context.sceneParam = param_.get();
        dungeon_.SetContext(context);
        dungeon_.player.SetContext(context);
        dungeon_.player.Reset();
        file_->player.counters[PlayerCounter::CurrentDungeon] = 1;
    }

    static inline ManagerGadgetData* data_ = nullptr;
    static inline std::string* log_ = nullptr;   // what the tables' load said
    static inline std::int32_t language_ = 1;
    std::unique_ptr<ManagerFile> file_;
    std::unique_ptr<SceneParam> param_;
    InterfaceDungeon dungeon_;
};
