/*
 * Builds and draws the achievement history and the memo list as paged grids. Each Build packs the
 * valid table rows into entries and greys and masks the labels of those not achieved or not
 * unlocked. Each Draw lays them out through DrawGridCells and shows the hovered entry's text.
 * Hovering sets seen or read flags in the system save, which the NEW badge checks read.
 * CancelDialog plays a sound, calls UpdateNewBadges and closes, and the memo dialog also writes
 * the system save.
 */
#include "menus/dialogs/scene_dialog_history.h"

#include <vector>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "menus/dialogs/completion_caption.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

constexpr int kHistoryIdleSituation = 37;
constexpr int kHistoryIntroEvent = 2354;
constexpr int kMemoIntroEvent = 2356;
constexpr int kKillKind = 9;
constexpr int kTextCompletion = 210;
constexpr int kCancelSound = 17;
constexpr int kImageEmpty = 819;
constexpr KitColor kGrey = KitMakeColor(144, 144, 144);
// History layout.
constexpr int kChildHistoryButton = 416;
constexpr int kChildHistoryLabel = 417;
constexpr int kChildHistoryCompletion = 418;
constexpr int kChildHistoryNew = 618;
constexpr int kImageHistoryButton = 837, kImageHistoryHovered = 838;
// Memo layout.
constexpr int kChildMemoButton = 403;
constexpr int kChildMemoLabel = 406;
constexpr int kChildMemoBody = 407;
constexpr int kChildMemoNew = 421;
constexpr int kChildMemoFrame = 423;
constexpr int kImageMemoButton = 841, kImageMemoHovered = 842;

// The per-frame start of a dialog's draw: page guide and an empty description.
void BeginListDraw(SceneParam& param, int page, int lastPage) {
    // The page guide and the description line are reset every frame, so the line stays empty
    // unless a hovered cell sets it.
    param.controlGuide.SetPageChange(page, lastPage);
    param.upperLog.Clear();
}

}  // namespace

// ---- Achievement history ----

void MenuDialogAchivementHistory::Build(int list, bool resetCursor) {
    ClearList(list);
    player.Refresh();
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    const SystemSave& system = context.file->systemSave;
    int n = 0;
    achievedCount = 0;
    // Row 0 is skipped, and invalid rows leave no gap: n counts only valid rows, so
    // entries[0..n-1] are packed.
    for (int i = 1; i < kEntries; ++i) {
        const AchivementHistoryRow& source = data.AchivementHistory[i];
        if (!source.valid) continue;
        MenuRow& row = entries[n++];
        row.used = 1;
        row.index = i;
        row.label = source.GetText2();
        row.details[0] = source.GetName();
        const AchievementState& state = system.achievements[i];
        // An achieved entry keeps its plain label and details. The rest fall through to be greyed
        // and masked.
        if (state.achieved) {
            ++achievedCount;
            continue;
        }
        row.masked = 1;
        row.label = MaskName(row.label);
        const AchivementHistoryKbRow& kind = data.AchivementHistoryKb[source.kind];
        // For a kind with progress, the kind's text formatted with the progress number is appended
        // after a space to the details.
        if (kind.hasProgress)
            row.details[0] = FormatText(u"%s %s", {row.details[0], FormatText(kind.GetName(), {state.progress})});
        // The foe index is range-checked before kills is read. A kill achievement whose foe is out
        // of range or has zero kills also has its details masked.
        const bool unknownFoe = source.enemy < 0 || source.enemy >= static_cast<int>(std::size(block.kills)) ||
                                block.kills[source.enemy] == 0;
        if (source.kind == kKillKind && unknownFoe) row.details[0] = MaskName(row.details[0]);
    }
    // totalCount counts every valid row, achieved or not, so the caption reads achieved out of all
    // listed.
    totalCount = n;
    EndList(n, resetCursor);
    completion = CompletionCaption(player.GetSystemMessage(kTextCompletion), achievedCount, totalCount,
                                   block.counters[PlayerCounter::SkillPointsTotal]);
}

void MenuDialogAchivementHistory::Draw() {
    ManagerGraphic* g = context.graphic;
    SceneParam& param = *context.sceneParam;
    SystemSave& system = context.file->systemSave;
    BeginListDraw(param, page, lastPage);
    DrawListBacking(kChildHistoryButton, kImageHistoryButton, columns - 1, rows - 1);
    const GridCellLook look{kChildHistoryButton, kImageEmpty, kImageHistoryButton, kImageHistoryHovered};
    DrawGridCells(entries, kEntries, buttons, kButtons, look, [&](const GridCell& cell) {
        const MenuRow& item = entries[cell.entry];
        // Taken as non-const because hovering writes the seen flag into the system save.
        AchievementState& state = system.achievements[item.index];
        if (cell.hovered) {
            param.upperLog.Set(item.details[0]);
            // Only an achieved entry is seen, so the NEW badge still shows once the rest is achieved.
            if (state.achieved) state.seen = 1;
        }
        g->DrawDesignText(
            {kChildHistoryLabel, item.label, cell.column, cell.row, item.masked ? kGrey : -1, 1, -1, -1});
        // The NEW badge shows only for an achieved entry not yet hovered.
        if (state.achieved && !state.seen)
            g->DrawDesignImage(kChildHistoryNew, cell.column, cell.row, -1, true, -1, -1, -1);
    });
    g->DrawDesignText({kChildHistoryCompletion, completion, 0, 0, -1, 1, -1, -1});
}

void SceneDialogHistory::Tick() {
    // The intro event is requested before the base tick, every tick, and starts only when the
    // event manager is idle.
    if (event != nullptr) event->StartEventIfIdle(kHistoryIntroEvent);
    SceneDialogBase::Tick();
    list.TickIdleVoice(kHistoryIdleSituation);
}

void SceneDialogHistory::CancelDialog() {
    if (sound) sound->se.Play(kCancelSound, 1.0);
    // The seen bytes are written with the next system save.
    player.UpdateNewBadges();
    Close();
}

// ---- Memos ----

void MenuDialogAchivementMemo::Build(int list, bool resetCursor) {
    ClearList(list);
    player.Refresh();
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    int n = 0;
    // Packed like the history: row 0 skipped, invalid rows leave no gap.
    for (int i = 1; i < kEntries; ++i) {
        const AchivementMemoRow& source = data.AchivementMemo[i];
        if (!source.valid) continue;
        MenuRow& row = entries[n++];
        row.used = 1;
        row.index = i;
        row.label = source.GetText2();
        // A memo not unlocked in the live block is greyed and its label masked.
        if (!block.memoUnlocked[i]) {
            row.masked = 1;
            row.label = MaskName(row.label);
        }
    }
    EndList(n, resetCursor);
}

void MenuDialogAchivementMemo::Draw() {
    ManagerGraphic* g = context.graphic;
    SceneParam& param = *context.sceneParam;
    const ManagerGadgetData& data = *context.data;
    const Player& block = context.file->player;
    SystemSave& system = context.file->systemSave;
    BeginListDraw(param, page, lastPage);
    DrawListBacking(kChildMemoButton, kImageMemoButton, columns - 1, rows - 1);
    const GridCellLook look{kChildMemoButton, kImageEmpty, kImageMemoButton, kImageMemoHovered};
    DrawGridCells(entries, kEntries, buttons, kButtons, look, [&](const GridCell& cell) {
        const MenuRow& item = entries[cell.entry];
        const bool obtained = block.memoUnlocked[item.index] != 0;
        // A locked memo shows no body when hovered and is never marked read.
        if (cell.hovered && obtained) {
            // Each line of the body is wrapped to the frame, which keeps the
            // body's own margin on its right as on its left.
            const DesignScreenChildRow& body = data.DesignScreenChild[kChildMemoBody];
            const DesignScreenChildRow& frame = data.DesignScreenChild[kChildMemoFrame];
            // The wrap width is the frame image's width less the body's left margin taken twice.
            // For example, a 600-pixel frame with the body 20 pixels in gives 560.
            const int width = data.Image[frame.image].width - 2 * (body.x - frame.x);
            std::vector<std::u16string> lines;
            // Each "<br>" starts a paragraph that is wrapped separately, and lines past kBodyLines
            // (17) are dropped.
            for (const std::u16string& line : SplitText(data.AchivementMemo[item.index].GetName(), u"<br>"))
                for (std::u16string& part : g->WrapText(body.font, line, width)) lines.push_back(std::move(part));
            g->BeginTextBox(kChildMemoFrame, 0, 0, -1);
            for (int k = 0; k < static_cast<int>(lines.size()) && k < kBodyLines; ++k)
                g->DrawDesignText({kChildMemoBody, lines[static_cast<std::size_t>(k)], 0, k, -1, 1, -1, -1});
            ManagerGraphic::EndTextBox();
            // Marking it read here means the NEW badge below is already gone on the frame it is
            // first hovered.
            system.memoRead[item.index] = 1;
        }
        if (obtained && !system.memoRead[item.index])
            g->DrawDesignImage(kChildMemoNew, cell.column, cell.row, -1, true, -1, -1, -1);
        g->DrawDesignText({kChildMemoLabel, item.label, cell.column, cell.row, item.masked ? kGrey : -1, 1, -1, -1});
    });
    // The frame image is drawn after the grid, so it lies on top of the cells.
    g->DrawDesignImage(kChildMemoFrame, 0, 0, -1, true, -1, -1, -1);
}

void SceneDialogMemo::Tick() {
    if (event != nullptr) event->StartEventIfIdle(kMemoIntroEvent);
    SceneDialogBase::Tick();
}

void SceneDialogMemo::CancelDialog() {
    if (sound) sound->se.Play(kCancelSound, 1.0);
    // Unlike the history, the memo dialog writes the system save on closing, so the read flags set
    // while hovering are stored at once.
    if (file) file->SaveSystem();
    player.UpdateNewBadges();
    Close();
}
