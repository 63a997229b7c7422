/*
 * Shows the event log as a list of text rows over a dimmed backdrop, under a frame picture that
 * shrinks onto the screen after opening. SceneMessageLog::Open rebuilds the menu from the event
 * manager's log. Command turns input codes into scroll moves or closing. Draw paints backdrop,
 * rows and frame each frame under the scene's fade. MenuMessageLog keeps one row per log slot:
 * scroll picks the slot at the top, PlaceRows gives each row a target height from it, and Draw
 * moves each row toward its target.
 */
#include "scenario/scene_message_log.h"

#include <algorithm>

#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

namespace {
constexpr int kLogFont = 5;
constexpr int kBackdropImage = 142;
constexpr int kFrameImage = 144;
constexpr int kSeMove = 62;
constexpr int kSeClose = 17;
}  // namespace

void MenuMessageLog::Reset() {
    idleVoiceCountdown = 1200;
    // The page Draw lays out, from the first opening on: every opening alike.
    rowsPerPage = kRowsPerPage;
}

void MenuMessageLog::Build() {
    // Each row is cleared first, so a slot whose record is empty stays unused.
    for (MessageLogRow& row : rows) row = MessageLogRow{};
    rowCount = 0;
    if (context.event) {
        for (int k = ManagerEvent::kLogFirst; k <= ManagerEvent::kLogLast; ++k) {
            const MessageLogRecord& r = context.event->log[static_cast<std::size_t>(k)];
            if (r.kind == 0) continue;
            // Rows are stored at their log slot, not packed, so rowCount can be smaller than the
            // highest used slot.
            MessageLogRow& row = rows[static_cast<std::size_t>(k)];
            row.used = 1;
            row.id = k;
            row.label = r.text;
            row.chara = r.chara;
            ++rowCount;
        }
    }
    // For example, 40 rows and 25 a page give 40 - 1 + 8 - 25 = 22, while 23 rows or fewer give
    // the floor of 5.
    lastIndex = std::max(5, rowCount - 1 + 8 - rowsPerPage);
    scroll = lastIndex;
    // Jumping sets each row's current height at once, so the list opens already in place.
    PlaceRows(true);
}

void MenuMessageLog::PlaceRows(bool jump) {
    for (int k = 0; k < kRows; ++k) {
        MessageLogRow& row = rows[static_cast<std::size_t>(k)];
        // For example, slot 30 with scroll 22 targets 8 x 30 = 240.
        row.targetY = static_cast<double>((k - scroll) * kRowHeight);
        if (jump) row.y = row.targetY;
    }
}

void MenuMessageLog::MoveCursor(int delta) {
    const int wanted = scroll + delta;
    const int clamped = std::clamp(wanted, 0, lastIndex);
    // The move sound plays only when the move was not clamped: from scroll 2 a move of -4 lands
    // silently on 0.
    if (clamped == wanted && context.sound) context.sound->se.Play(kSeMove, 1.0);
    scroll = clamped;
    // Without jump, Draw moves each row toward its new target instead of snapping.
    PlaceRows(false);
}

void MenuMessageLog::Draw(double fadeAlpha) {
    // This is restored every frame, so the page moves in Command always step by kRowsPerPage.
    rowsPerPage = kRowsPerPage;
    ManagerGraphic* graphic = context.graphic;
    for (int k = 0; k < kRows; ++k) {
        MessageLogRow& row = rows[static_cast<std::size_t>(k)];
        const int d = k - scroll;
        Approach(&row.y, row.targetY, 3.0);
        Approach(&row.alpha, d < 6 ? 42.0 * d + 3 : 42.0 * (25 - d) + 87, 3.0);
        Approach(&row.alpha, 255.0, 3.0);
        // Rows outside the log's slot range, or with no graphic, still have their height and alpha
        // updated but are not drawn.
        if (k < ManagerEvent::kLogFirst || k > ManagerEvent::kLogLast || !graphic) continue;
        // Rows that lie wholly above the top edge or below 720 are not drawn.
        if (row.y < -kRowHeight || row.y > 720) continue;
        // Opacity is the scene fade times the row's alpha, kept within 0..255: a fade of 0.5 on
        // alpha 255 gives 127.5.
        ApplyBlendMode(KitBlendAlpha, std::clamp(fadeAlpha * 255 * row.alpha / 255, 0.0, 255.0));
        graphic->textColour = KitMakeColor(255, 255, 255);
        graphic->x1 = 120;
        graphic->y1 = static_cast<int>(row.y);
        graphic->DrawString(kLogFont, row.label, true, false);
    }
    if (graphic) graphic->InitColors();
}

void SceneMessageLog::Reset() {
    // Build, MoveCursor and Draw reach the event log, sound and graphics through this context.
    menu.SetContext(Context());
    menu.Reset();
}

void SceneMessageLog::Open() {
    SceneBase::Open();
    record->menuDepth = 2;
    // Rebuilt on every opening, so the list shows the log as it stands then, scrolled to
    // lastIndex.
    menu.Build();
    // Draw pulls both toward 0, so the stretched frame starts far larger than the 1280 x 720
    // screen and settles onto it.
    zoomX = 3840;
    zoomY = 2160;
}

bool SceneMessageLog::Command(int code) {
    switch (code) {
        case InputCode::Up: menu.MoveCursor(-4); break;
        case InputCode::Down: menu.MoveCursor(4); break;
        case InputCode::Left:
        case InputCode::Alt2:
        case InputCode::WheelUp: menu.MoveCursor(-menu.rowsPerPage); break;
        case InputCode::Right:
        case InputCode::Alt1:
        case InputCode::WheelDown: menu.MoveCursor(menu.rowsPerPage); break;
        case InputCode::Cancel:
            sound->se.Play(kSeClose, 1.0);
            Close();
            break;
        default: break;
    }
    // Every code counts as handled, including those that do nothing here.
    return true;
}

void SceneMessageLog::Draw() {
    DrawBlurredBackdrop();
    graphic->InitColors();
    const double fade = record->fadeAlpha;
    const ImageRow& backdrop = data->Image[kBackdropImage];
    // The backdrop picture is drawn at half the scene's fade.
    ApplyBlendMode(KitBlendAlpha, fade * 255 / 2);
    if (backdrop.graph > 0) KitDrawImage(0, 0, backdrop.graph, 1);
    ApplyBlendMode(KitBlendAlpha, fade * 255);
    menu.Draw(fade);
    Approach(&zoomX, 0, 2.0);
    Approach(&zoomY, 0, 2.0);
    const ImageRow& frame = data->Image[kFrameImage];
    ApplyBlendMode(KitBlendAlpha, fade * 255);
    if (frame.graph > 0) KitDrawImageStretched(-zoomX, -zoomY, 1280 + zoomX, 720 + zoomY, frame.graph, 1);
    KitSetBlendMode(KitBlendNone, 0);
}
