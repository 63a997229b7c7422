/*
 * Runs the save and load grid. Build resets every slot row and restores the cursor and page.
 * LoadPreviews then reads a limited number of slot files per call into each row's preview Player,
 * and Draw turns those previews into captions cell by cell. Decide maps the cursor to a slot and
 * asks a yes/no question. On the load screen a yes only records the slot and stops input. On the
 * save screen a yes stamps the time, writes the slot and slot 0, and saves the system data.
 */
#include "menus/dialogs/menu_save_file.h"

#include <algorithm>

#include "field/main/scene_main.h"
#include "field/party/player_fields.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_base.h"
#include "tables/text_format.h"

namespace {

constexpr int kColumns = 3, kRowsPerPage = 5;
constexpr int kChildCell = 306, kChildSlotZeroText = 639;
constexpr int kImageCellLatest = 728, kImageCellSaved = 727, kImageCellFocused = 715, kImageCell = 726;
constexpr int kImageLatestBadge = 729;
constexpr int kTextTotalTime = 201, kTextSlotZero = 202, kTextReading = 203, kTextEmpty = 204;
constexpr int kTextPower = 206, kTextFunds = 207, kTextSaveFailed = 205, kTextDamaged = 483;
constexpr int kTextAskSave = 198, kTextAskLoad = 199;
constexpr int kQuestionSound = 61, kYesSound = 46, kNoSound = 16;
constexpr int kCaptionFont = 5;
constexpr int kCaptionX = 20;
constexpr int kCaptionY[3] = {6, 31, 56};
constexpr int kSaveCursorOption = 82;      // SystemSave 52,212
const KitColor kWhite = KitMakeColor(255, 255, 255);

// A file that is there but cannot be used, as against no file at all.
std::uint8_t SlotDamaged(SaveReadResult r) {
    return r == SaveReadResult::Damaged || r == SaveReadResult::Unreadable ? 1 : 0;
}

}  // namespace

SystemSave& MenuSaveFile::System() const { return context.file->systemSave; }

// With no scene record this counts as the save screen.
bool MenuSaveFile::IsLoadScreen() const { return context.record && context.record->sceneId == kSceneLoad; }

void MenuSaveFile::Reset() {
    BindGrid(kColumns, kRowsPerPage);
    page = 0;
}

// A stored cursor outside the page's cells falls back to the first cell.
int MenuSaveFile::CursorFromSystem(int stored) { return stored >= 0 && stored < kCells ? stored : 0; }

void MenuSaveFile::Build(int, bool resetCursor) {
    listId = 0;
    loadConfirmed = 0;
    chosenSlot = -1;
    // Every row goes back to unread, so previews are read afresh after each build; rows from
    // kAutoSaveFirst on are marked as autosaves.
    for (int slot = 0; slot < kSlots; ++slot) {
        SaveFileRow& row = slots[slot];
        row.Clear();
        row.loaded = 0;
        row.damaged = 0;
        row.unopened = 0;
        row.autosave = slot >= kAutoSaveFirst ? 1 : 0;
    }
    // When the loop ends, lastIndex holds the last used slot, SlotCount() - 1.
    for (int slot = 0; slot < SlotCount(); ++slot) {
        slots[slot].used = 1;
        slots[slot].index = slot;
        context.record->lastIndex[0][0] = slot;
    }
    UpdatePages(resetCursor, 0);
    context.record->cursor[0][0] = CursorFromSystem(System().options[kSaveCursorOption]);
    // Only the load screen keeps its page, through a system switch; the save screen always opens
    // on page 0.
    if (IsLoadScreen())
        PageFromFlag();
    else
        page = 0;
}

void MenuSaveFile::SyncPageFlag() {
    System().switches[SystemSave::kSwitchSavePage] = IsLoadScreen() && page == 1 ? 1 : 0;
}

void MenuSaveFile::PageFromFlag() {
    page = IsLoadScreen() && System().switches[SystemSave::kSwitchSavePage] == 1 ? 1 : 0;
}

int MenuSaveFile::CursorSlot() const {
    const int cell = context.record->cursor[0][0];
    if (cell < 0 || cell >= kCells) return -1;
    // On page 1, cell 2 maps to slot kCells + 2. A slot past the end gives -1, like an
    // out-of-range cell.
    const int slot = page * kCells + cell;
    return slot >= 0 && slot < kSlots ? slot : -1;
}

int MenuSaveFile::LoadPreviews(int maxReads) {
    // The return value is the count of rows already read when the call starts; reads made here
    // only show in the next call.
    int before = 0;
    for (const SaveFileRow& row : slots) before += row.loaded;
    int reads = 0;
    for (int slot = 0; slot < kSlots && reads < maxReads; ++slot) {
        SaveFileRow& row = slots[slot];
        // On the save screen autosave rows are never read; Decide refuses them there.
        if (row.loaded || (!IsLoadScreen() && row.autosave)) continue;
        ReadPreview(slot);
        ++reads;
    }
    // Only when no unread row is left does the call spend its reads retrying slots whose file
    // could not be opened. Such slots are retried on each later call until they open.
    if (reads > 0) return before;
    for (int slot = 0; slot < kSlots && reads < maxReads; ++slot) {
        if (!slots[slot].unopened) continue;
        ReadPreview(slot);
        ++reads;
    }
    return before;
}

void MenuSaveFile::ReadPreview(int slot) {
    SaveFileRow& row = slots[slot];
    // The preview Player is set up once per row and reused by later reads.
    if (!row.previewMade) {
        row.preview.InitPlayer();
        row.previewMade = 1;
    }
    const SaveReadResult read = ManagerFile::LoadSlotDetailed(row.preview, slot);
    // loaded is set whatever the outcome. damaged and unopened then tell a bad or unopened file
    // apart from an empty one.
    row.damaged = SlotDamaged(read);
    row.unopened = read == SaveReadResult::NotOpened ? 1 : 0;
    row.loaded = 1;
}

bool MenuSaveFile::Loadable(int slot) const {
    if (slot < 0 || slot >= kSlots) return false;
    const SaveFileRow& row = slots[slot];
    // A row is loadable only when it has been read, holds a game and that game's unusable flag is
    // clear.
    return row.loaded && row.preview.isEmpty == 0 && row.preview.gameFlags[kFlagUnusable] == 0;
}

bool MenuSaveFile::ShowsGame(int slot) const {
    // A game with zero play frames is listed as empty.
    return Loadable(slot) && slots[slot].preview.counters[Player::kPlayFrames] != 0;
}

void MenuSaveFile::SplitFrames(int frames, int& hours, int& minutes, int& seconds) {
    frames = std::max(0, frames);
    // Minutes and seconds come from the running total: 223260 frames is 3721 seconds, which shows
    // as 02 minutes and 01 seconds whatever the hours.
    hours = std::min(999, frames / kFramesPerHour);
    minutes = frames / 3600 % 60;
    seconds = frames / 60 % 60;
}

std::u16string MenuSaveFile::PlayTimeText(int frames) {
    int h = 0, m = 0, s = 0;
    SplitFrames(frames, h, m, s);
    return FormatText(u"PlayTime %d:%02d:%02d", {h, m, s});
}

void MenuSaveFile::MakeCaption(int slot) {
    SaveFileRow& row = slots[slot];
    row.label.clear();
    row.details[0].clear();
    row.details[2].clear();
    // The checks run in order, so an unread row says it is reading and a damaged one reports
    // damage before the empty test.
    if (!row.loaded) {
        row.details[1] = player.GetSystemMessage(kTextReading);
    } else if (row.damaged) {
        row.details[1] = player.GetSystemMessage(kTextDamaged);
    } else if (!ShowsGame(slot)) {
        row.details[1] = player.GetSystemMessage(kTextEmpty);
    } else {
        const Player& p = row.preview;
        row.details[0] = PlayTimeText(p.counters[Player::kPlayFrames]);
        row.details[1] = FormatText(player.GetSystemMessage(kTextPower), {p.counters[PlayerCounter::PartyPower]});
        row.details[2] = FormatText(player.GetSystemMessage(kTextFunds), {p.counters[PlayerCounter::Funds]});
    }
}

void MenuSaveFile::Draw() {
    int h = 0, m = 0, s = 0;
    SplitFrames(System().options[SystemSave::kOptionTotalPlayTime], h, m, s);
    // The total play time from the system data heads the screen on every draw.
    context.sceneParam->upperLog.Set(FormatText(player.GetSystemMessage(kTextTotalTime), {h, m, s}));
    context.sceneParam->upperLog.shown = 1;
    for (int cell = 0; cell < kCells; ++cell) {
        const int slot = cell + kCells * page;
        if (slot < kSlots) DrawRow(slot, cell);
    }
}

void MenuSaveFile::DrawRow(int slot, int cell) {
    ManagerGraphic* g = context.graphic;
    const int column = cell % kColumns, row = cell / kColumns;
    UIButton& button = buttons[cell];
    const bool isCursor = context.record->cursor[0][0] == cell;
    int picture = kImageCell;
    // A cell showing a game keeps its saved picture under the cursor; only cells without one
    // switch to the focused picture.
    if (ShowsGame(slot))
        picture = slot == 0 ? kImageCellLatest : kImageCellSaved;
    else if (button.focused || isCursor)
        picture = kImageCellFocused;
    const double alpha = context.record->fadeAlpha * 255;

    if (!IsLoadScreen() && cell == 0 && page == 0) {
        // Slot 0 is written by every save; it is no button here, but the
        // keys still reach it.
        button.visible = 0;
        g->DrawDesignImage(kChildCell, column, row, kImageCell, true, -1, -1, -1);
        TextPlacement text;
        text.child = kChildSlotZeroText;
        text.text = player.GetSystemMessage(kTextSlotZero);
        g->DrawDesignText(text);
        return;
    }
    button.Place(g, kChildCell, picture, column, row, true, -1, -1);
    const int x = button.x1 - g->offsetX, y = button.y1 - g->offsetY;
    KitSetBlendMode(KitBlendAlpha, static_cast<int>(alpha));
    if (picture == kImageCellLatest) {
        g->x1 = x;
        g->y1 = y;
        g->DrawImage(kImageLatestBadge);
    }
    MakeCaption(slot);
    const SaveFileRow& r = slots[slot];
    g->BeginTextBox(kChildCell, column, row, picture);
    for (int line = 0; line < 3; ++line) {
        const std::u16string& text = (line == 1 && r.details[0].empty()) ? r.details[1] : r.details[line];
        // Without a play time the first line is dropped, and the status or power text still goes
        // on the second line.
        if (line == 0 && r.details[0].empty()) continue;
        g->x1 = x + kCaptionX;
        g->y1 = y + kCaptionY[line];
        g->textColour = kWhite;
        g->DrawString(kCaptionFont, text, true, false);
    }
    // The text box, colours and brightness are reset so the next cell draws from the defaults.
    ManagerGraphic::EndTextBox();
    g->InitColors();
    KitSetBrightness(255, 255, 255);
}

int MenuSaveFile::Ask(const std::u16string& question) {
    return context.sceneGadget->selecterMenu.AskYesNo(
        *context.record, player, {.text = question, .yesSound = kYesSound, .noSound = kNoSound, .townLook = false});
}

void MenuSaveFile::Decide() {
    const int slot = CursorSlot();
    // A cursor outside the grid or past the last slot does nothing.
    if (slot < 0) return;
    if (IsLoadScreen()) {
        if (!Loadable(slot)) return;
        // The town this game opens on shows its backdrop and standing picture
        // on its first two frames: they are made while the question is asked.
        if (context.graphic != nullptr && context.data != nullptr) {
            SceneMain::AskTownPicturesAhead(*context.graphic, *context.data, slots[slot].preview);
            // So are the captures the scenes it closes take of their last frame.
            for (int scene : kScenesALoadCloses) {
                // The lambda holds the pointers and scene id by value because it runs after this
                // call. It takes a capture only if that scene is visible and none was taken yet.
                context.graphic->AskOneOff([param = context.sceneParam, graphic = context.graphic, scene] {
                    if (param != nullptr && param->records[scene].isVisible && !param->records[scene].captureTaken)
                        graphic->GetCapture(scene);
                });
            }
        }
        // Anything but a yes leaves the dialog as it was. A yes stops the record taking input and
        // leaves loading to whatever reads loadConfirmed and chosenSlot.
        if (Ask(player.GetSystemMessage(kTextAskLoad)) != 1) return;
        loadConfirmed = 1;
        chosenSlot = slot;
        context.record->takesInput = 0;
        return;
    }
    // Autosave slots cannot be saved into from this screen.
    if (slots[slot].autosave) return;
    if (Ask(FormatText(player.GetSystemMessage(kTextAskSave), {slot + 1})) != 1) return;
    Player& live = context.file->player;
    const KitDateTime now = KitLocalTime();
    // The stamp goes into the live game before writing, so the saved file carries it.
    live.counters[Player::kStampDay] = now.day;
    live.counters[Player::kStampHour] = now.hour;
    live.counters[Player::kStampMinute] = now.minute;
    live.counters[Player::kStampMonth] = now.month;
    live.counters[Player::kStampYear] = now.year;
    // A failed write shows an alert and returns before the system data is saved.
    if (!SaveInto(slot)) {
        // Never shown as saved: the player is told, the cursor stays.
        context.sceneGadget->selecterAlert.AddText(player.GetSystemMessage(kTextSaveFailed), kQuestionSound, -1);
        return;
    }
    // After a successful save the stored cursor goes back to cell 0.
    System().options[kSaveCursorOption] = 0;
    System().savedOnce() = 1;
    context.file->SaveSystem();
}

bool MenuSaveFile::SaveInto(int slot) {
    const bool ok = context.file->SaveSlotAndLatest(slot);
    // Both cells show what their files now hold.
    for (int s : {slot, 0}) ReadPreview(s);
    return ok;
}
