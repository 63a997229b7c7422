// The managers and scenes of a running game, in a scratch folder of their own
// where tests write the event scripts they play.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/gadget_set.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_set.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

struct ScenarioWorld {
    ManagerFile file;
    ManagerGadgetData data;
    GadgetSet gadget;
    ManagerEvent event;
    ManagerGraphic graphic;
    SoundSet sound;
    SceneSet scenes;
};

class ScenarioTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/galvorne-scenario-XXXXXX";
        folder_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        std::filesystem::create_directories(folder_ / "data" / "event");
        KitEnableHeadless(KitHeadlessOptions{});
        ASSERT_EQ(KitStartUp(), 0);
        w = std::make_unique<ScenarioWorld>();
        w->file.systemSave.ClearSystemSave();
        w->file.systemSave.SetSystemDefaults();
        w->file.player.ResetPlayer();
        w->data.Event.Clear(&w->file.systemSave.language());
        w->data.EventSelecter.Clear(&w->file.systemSave.language());
        w->data.EventChara.Clear(&w->file.systemSave.language());
        w->gadget.controller.file = &w->file;
        w->graphic.Setup(&w->data);
        w->sound.Setup(&w->file, &w->data);
        w->event.Init(&w->gadget, &w->data, &w->file, &w->sound);
        w->scenes.Setup(&w->gadget, &w->event, &w->graphic, &w->sound, &w->file, &w->data);
    }
    void TearDown() override {
        w.reset();
        KitShutDown();
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    // Writes "data/event/NNNNN.txt" as UTF-16LE with a byte-order mark, CR LF.
    void WriteScript(int fileNumber, const std::vector<std::u16string>& lines) {
        char name[32];
        std::snprintf(name, sizeof name, "%05d.txt", fileNumber);
        std::ofstream out(folder_ / "data" / "event" / name, std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (const std::u16string& line : lines)
            for (char16_t c : line + u"\r\n") {
                const char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
                out.write(bytes, 2);
            }
    }
    // A full 17-column line.
    static std::u16string Line(int id, int number, const std::u16string& command, const std::u16string& argument,
                               const std::u16string& english = u"-", int chara = 0, int face = 0, int p4 = 0,
                               int p5 = 0, int eventArg = 0) {
        auto n = [](int v) {
            std::u16string s;
            for (char c : std::to_string(v)) s.push_back(static_cast<char16_t>(c));
            return s;
        };
        return n(id) + u"\t" + n(number) + u"\t" + command + u"\t" + argument + u"\t" + n(p4) + u"\t" + n(p5) +
               u"\t" + n(chara) + u"\t" + n(face) + u"\t0\t-\t" + english + u"\t-\t-\t0\t0\t" + n(eventArg) + u"\t0";
    }

    void Frame() {
        KitPumpMessages();
        KitClearDrawTarget(nullptr);
        w->scenes.Frame();
        w->gadget.controller.Poll();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until no talk runs or is queued (at most limit).
    int RunUntilIdle(int limit) {
        for (int i = 0; i < limit; ++i) {
            if (w->event.IsIdle()) return i;
            Frame();
        }
        return limit;
    }
    std::vector<std::u16string> Commands() const {
        std::vector<std::u16string> out;
        for (const ManagerEventDetail& l : w->event.EventCommandQueue) out.push_back(l.command + u" " + l.argument);
        return out;
    }
    std::vector<std::u16string> LogTexts() const {
        std::vector<std::u16string> out;
        for (const MessageLogRecord& r : w->event.log)
            if (r.kind != 0) out.push_back(r.text);
        return out;
    }
    SceneRecord& Rec(int id) { return w->scenes.param.records[id]; }
    std::uint8_t* Flags() { return w->file.player.gameFlags; }
    const std::filesystem::path& Folder() const { return folder_; }

    std::unique_ptr<ScenarioWorld> w;

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};
