// Fuzz target: any bytes as an event script file, read by the event manager,
// every event it holds started, then a few frames of the scene set's updates
// run the lines (commands executed, talk shown and advanced, events chained).
//   bytes 0-1: the file number (u16 LE, modulo the 301 files); the rest is
//   the file "data/event/NNNNN.txt" (UTF-16LE with a byte-order mark, as
//   the game's are, but any bytes go).
// The tables are empty but full-sized, as a game folder without data gives:
// every id inside a table is acted on with a blank row.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/archive_writer.h"
#include "kit/kit.h"
#include "tests/common/scene_world.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

// A chain of talk lines ends here; every line still runs through RunScript.
constexpr int kFrames = 12;
constexpr int kStarts = 12;

// Back to a fresh game: no script loaded, nothing queued, no scene open.
// Run after each input as well as before the first, so what an input
// allocated is freed within it: libFuzzer runs again, and leak-checks, every
// input that ends with more allocations than frees.
void ResetWorld(SceneWorld& w) {
    w.gadget.ClearRequests();
    // Held until the scene opens again: buttons, alert pages, log texts.
    for (int position = 1; position <= SceneCount; ++position)
        w.scenes.ScenesInDrawOrder(position)->ClearButtonGroups();
    w.scenes.sceneGadget.selecterAlert.pages.clear();
    w.scenes.Reset();
    w.event.Init(&w.gadget, &w.data, &w.file, &w.sound);
    for (auto& lines : w.event.eventLines) std::vector<ManagerEventDetail>().swap(lines);
    for (MessageLogRecord& r : w.event.log) {
        std::u16string().swap(r.text);
        std::u16string().swap(r.spare);
    }
    w.scenes.sceneGadget.Reset();
    w.scenes.param.Reset();
    w.file.player.ResetPlayer();
    // Every event counts as read before, so no start writes the system save.
    for (std::uint8_t& read : w.file.systemSave.eventSeen) read = 1;
}

SceneWorld& TheWorld() {
    static SceneWorld* world = [] {
        EnterFuzzFolder();
        // An empty data archive, as a shipped game folder has one: each script
        // is then looked up in it and read from the plain file, and the open
        // no longer searches the folders for archives that are not there.
        const std::vector<std::uint8_t> archive = BuildArchive(ArchiveNode{}, ArchiveWriteOptions{});
        WriteFuzzFile("data.DXA", archive.data(), archive.size());
        KitEnableHeadless(KitHeadlessOptions{});
        if (KitStartUp() != 0) std::abort();
        auto* w = new SceneWorld;
        w->ResetSystemSave();
        w->ClearEventTables();
        w->Wire();
        ResetWorld(*w);
        return w;
    }();
    return *world;
}

// A frame's updates without its drawing, which would cost a thousand times
// the rest: the lines run in the message scene's update.
void Tick(SceneWorld& w) {
    w.scenes.PumpEventQueue();
    w.gadget.controller.BuildCodes();
    w.gadget.controller.codesAvailable = 1;
    w.scenes.UpdateScenes();
    w.scenes.sceneGadget.charaGraph.TickFades();
    w.sound.bgm.Update();
    w.sound.me.Update();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // Set up at the first input, so a -jobs parent keeps its folder.
    SceneWorld& w = TheWorld();
    if (size < 2) return 0;
    const int fileNumber = (bytes[0] | bytes[1] << 8) % ManagerEvent::kFiles;
    char name[40];
    std::snprintf(name, sizeof name, "data/event/%05d.txt", fileNumber);
    WriteFuzzFile(name, bytes + 2, size - 2);

    w.event.LoadEventFile(fileNumber * 10, w.event.Language());
    int started = 0;
    for (int id = 1; id < ManagerEvent::kEvents && started < kStarts; ++id)
        if (!w.event.eventLines[static_cast<std::size_t>(id)].empty() && w.event.StartEvent(id, true, true, true))
            ++started;
    for (int frame = 0; frame < kFrames && !w.event.IsIdle(); ++frame) {
        Tick(w);
        // The shown talk is passed at once, as a player clicking through it would.
        w.scenes.message.Advance();
    }
    std::remove(name);
    ResetWorld(w);
    return 0;
}
