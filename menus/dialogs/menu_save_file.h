// The thirty save slots as a 3 x 5 grid: fifteen cells a page, each shown
// from a preview of its slot file. The save screen lists slots 0..14 on one
// page, the load screen all thirty on two.
#pragma once

#include <cstdint>
#include <string>

#include "framework/save_blocks.h"
#include "framework/ui_button.h"
#include "menus/base/menu_base_project.h"
#include "menus/base/menu_row.h"

// One slot: its caption lines and the game block read from its file.
struct SaveFileRow : MenuRow {
    std::uint8_t autosave = 0;   // slots 15..29
    std::uint8_t spare4 = 0;
    std::uint8_t loaded = 0;     // the preview has been read
    std::uint8_t spare5 = 0;
    std::uint8_t damaged = 0;    // the file is there but cut short, too long or with a wrong digest
    // No file handle was free to open it: shown as a slot that cannot be
    // read (never as damaged), and read again once the other slots are.
    std::uint8_t unopened = 0;
    // The preview is initialised just before its first read, not with the
    // row: sixty of them are 12 MB, built before the first frame and read
    // only once a save screen opens.
    std::uint8_t previewMade = 0;
    Player preview;              // empty flag set when the file is missing or damaged; read once loaded
};

class MenuSaveFile : public MenuBaseProject {
public:
    static constexpr int kSlots = 30;
    static constexpr int kCells = 15;
    static constexpr int kSceneLoad = 2;
    // The scenes a load closes, the start and the title.
    static constexpr int kScenesALoadCloses[] = {10, 4};
    static constexpr int kFlagUnusable = 128;   // a game with it set cannot be loaded
    static constexpr int kFramesPerHour = 216000;

    void Reset() override;
    void Draw() override;
    void Build(int listId, bool resetCursor) override;
    void Decide() override;

    // Reads the slot's file into its preview and marks the row loaded.
    void ReadPreview(int slot);
    void SyncPageFlag();
    void PageFromFlag();
    void MakeCaption(int slot);
    void DrawRow(int slot, int cell);

    bool IsLoadScreen() const;
    // Slots the screen shows: 30 on the load screen, 15 on the save screen.
    int SlotCount() const { return IsLoadScreen() ? kSlots : kCells; }
    // The slot under the cursor, or -1 when it is not one of the thirty.
    int CursorSlot() const;
    // Reads up to maxReads previews not loaded yet (the save screen skips
    // the automatic saves), or once all are, those not opened for want of
    // file handles; the number of rows loaded before this call.
    int LoadPreviews(int maxReads);
    // A slot that can be loaded: read, not empty, not marked unusable.
    bool Loadable(int slot) const;
    // A slot that shows a game: loadable and with play time.
    bool ShowsGame(int slot) const;
    // Writes the game block to the slot and to slot 0 (the latest save) and
    // refreshes both previews; false when a file was not written.
    bool SaveInto(int slot);

    // "PlayTime h:mm:ss" of a frame count; a negative count shows as 0.
    static std::u16string PlayTimeText(int frames);
    static void SplitFrames(int frames, int& hours, int& minutes, int& seconds);
    // The stored cursor, or 0 when it is not one of the fifteen cells.
    static int CursorFromSystem(int stored);

    SaveFileRow slots[kSlots];
    UIButton buttons[kCells];
    std::uint8_t ready = 0;          // every preview read: input is taken
    std::uint8_t loadConfirmed = 0;  // the player said yes to loading
    int chosenSlot = -1;             // the slot that loading takes

private:
    SystemSave& System() const;
    int Ask(const std::u16string& question);
};
