// The managers a town dialog runs on, headless and over empty tables that
// each test fills with the rows it needs.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

// SetUp runs the kit headless before starting it and stops the test if the start fails. The data
// manager is built before the graphic manager, which is set up from it. Both selecters are pointed
// at the shared SceneParam, and the player and the system save are cleared.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        file = std::make_unique<ManagerFile>();
        data = std::make_unique<ManagerGadgetData>();
        gadget = std::make_unique<GadgetSet>();
        graphic = std::make_unique<ManagerGraphic>();
        sceneGadget = std::make_unique<SceneGadgetSet>();
        param = std::make_unique<SceneParam>();
        graphic->Setup(data.get());
        sceneGadget->selecterMenu.param = param.get();
        sceneGadget->selecterAlert.param = param.get();
        file->player.ResetPlayer();
        file->systemSave.ClearSystemSave();
    }
    // The graphic manager is destroyed while the kit still runs. The other managers are destroyed
    // with the fixture, after the shutdown.
    void TearDown() override {
        graphic.reset();
        KitShutDown();
    }
    // Scene `id` wired to these managers, with no event manager and no sound.
    template <class Scene>
    std::unique_ptr<Scene> MakeScene(int id) {
        // The caller owns the scene. The nullptrs stand in for the event manager and the sound.
        auto scene = std::make_unique<Scene>();
        scene->Setup(id, gadget.get(), nullptr, graphic.get(), nullptr, file.get(), data.get(), sceneGadget.get(),
                     param.get());
        return scene;
    }
    // The row points at the fixture's language field, so it reads the fixture's language and must
    // not outlive the fixture.
    void Message(int id, const char16_t* text) {
        SystemMessageRow* row = data->SystemMessage.Edit(id);
        row->valid = 1;
        row->language = &language;
        row->text.english = text;
    }

    std::int32_t language = LanguageEnglish;
    std::unique_ptr<ManagerFile> file;
    std::unique_ptr<ManagerGadgetData> data;
    std::unique_ptr<GadgetSet> gadget;
    std::unique_ptr<ManagerGraphic> graphic;
    std::unique_ptr<SceneGadgetSet> sceneGadget;
    std::unique_ptr<SceneParam> param;
};
