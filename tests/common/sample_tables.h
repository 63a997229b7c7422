// The built game's tables, loaded as the game loads them, for tests that
// need the sample data without running the game.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "files/file_layer.h"
#include "tables/manager_gadget_data.h"

// Loads every table of the game folder into `data`; returns what the load
// said on stderr.
inline std::string LoadSampleTables(ManagerGadgetData* data, const std::int32_t* language) {
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(GALVORNE_GAME_DIR);
    FileLayer::Initialize();
    testing::internal::CaptureStderr();
    data->Load(language);
    std::string said = testing::internal::GetCapturedStderr();
    FileLayer::Terminate();
    std::filesystem::current_path(before);
    return said;
}
