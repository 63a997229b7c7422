// The managers and scenes of a running game, in a scratch folder of their own
// where tests write the event scripts they play.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "tests/common/empty_tables.h"
#include "tests/common/scene_world_test.h"
#include "tests/common/temp_dir.h"

// SetUp enters a fresh scratch folder and makes data/event before the base world is built, then
// resets the player, clears the event tables and wires the managers. TearDown undoes this in
// reverse order.
class ScenarioTest : public SceneWorldTest {
protected:
    void SetUp() override {
        // The directory current before the test is saved in previous_, so TearDown can return to
        // it.
        folder_ = EnterTempDir("galvorne-scenario", &previous_);
        ASSERT_FALSE(folder_.empty());
        std::filesystem::create_directories(folder_ / "data" / "event");
        // If the base SetUp fails, this stops SetUp before w is used.
        ASSERT_NO_FATAL_FAILURE(SceneWorldTest::SetUp());
        w->file.player.ResetPlayer();
        w->ClearEventTables();
        w->Wire();
    }
    void TearDown() override {
        // The world is torn down while the scratch folder is still the current directory, and only
        // then is the folder left.
        SceneWorldTest::TearDown();
        LeaveTempDir(folder_, previous_);
    }

    // Writes "data/event/NNNNN.txt" as UTF-16LE with a byte-order mark, CR LF.
    void WriteScript(int fileNumber, const std::vector<std::u16string>& lines) {
        // The number is zero-padded to five digits: 298 becomes "00298.txt".
        char name[32];
        std::snprintf(name, sizeof name, "%05d.txt", fileNumber);
        std::ofstream out(folder_ / "data" / "event" / name, std::ios::binary);
        out.write("\xFF\xFE", 2);
        for (const std::u16string& line : lines)
            for (char16_t c : line + u"\r\n") {
                // Each UTF-16 unit is written low byte first. For example, u'A' (0x41) becomes the
                // bytes 41 00.
                const char bytes[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
                out.write(bytes, 2);
            }
    }
    // A full 17-column line.
    static std::u16string Line(int id, int number, const std::u16string& command, const std::u16string& argument,
                               const std::u16string& english = u"-", int chara = 0, int face = 0, int p4 = 0,
                               int p5 = 0, int eventArg = 0) {
        // Turns an int into char16_t digits through its ASCII decimal form.
        auto n = [](int v) {
            std::u16string s;
            for (char c : std::to_string(v)) s.push_back(static_cast<char16_t>(c));
            return s;
        };
        // The column order is id, number, command, argument, p4, p5, chara, face, then fixed
        // fields, the English text and eventArg. p4 and p5 come before chara and face, even though
        // the parameters are listed in a different order.
        return n(id) + u"\t" + n(number) + u"\t" + command + u"\t" + argument + u"\t" + n(p4) + u"\t" + n(p5) +
               u"\t" + n(chara) + u"\t" + n(face) + u"\t0\t-\t" + english + u"\t-\t-\t0\t0\t" + n(eventArg) + u"\t0";
    }

    // Frames until no talk runs or is queued (at most limit).
    int RunUntilIdle(int limit) {
        // Returns 0 if the manager is already idle, and returns limit if it never becomes idle.
        for (int i = 0; i < limit; ++i) {
            if (w->event.IsIdle()) return i;
            Frame();
        }
        return limit;
    }
    std::vector<std::u16string> Commands() const {
        std::vector<std::u16string> out;
        // Command and argument are joined with a space, so a command with no argument ends in a
        // space.
        for (const ManagerEventDetail& l : w->event.EventCommandQueue) out.push_back(l.command + u" " + l.argument);
        return out;
    }
    std::vector<std::u16string> LogTexts() const {
        std::vector<std::u16string> out;
        for (const MessageLogRecord& r : w->event.log)
            if (r.kind != 0) out.push_back(r.text);
        return out;
    }
    std::uint8_t* Flags() { return w->file.player.gameFlags; }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
};
