// The explored floor as a map of 16-pixel squares: the mini map of the
// dungeon view and the large map of the map dialog.
#include <algorithm>

#include "field/dungeon/dungeon_floor.h"
#include "field/party/interface_player.h"
#include "field/party/player_fields.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {

// Pixels per map square.
constexpr int kSquare = 16;
constexpr int kFrameIcon = 615;
constexpr int kFloorIcon = 613;
// Kind number of a hidden cell, and its index into kKindIcons.
constexpr int kHiddenKind = 6;
// Icons by kind: 0 the party, 1 a gathering point or other fixture, 3 a
// symbol, 5 stairs or the way out, 6 a hidden cell, 7 an exit point.
constexpr int kKindIcons[8] = {609, 611, -1, 610, -1, 612, 614, 740};
// Edges toward no cell: above, right, below, left.
constexpr int kEdgeIcons[4] = {605, 606, 607, 608};
// Steps in the order of kEdgeIcons: above, right, below, left.
constexpr int kEdgeStep[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
constexpr int kMapDrawOption = 100;   // set to 3 before every map
constexpr int kWideFrameSwitch = 1;

// Stretches an icon to w by h; an invalid row or a row without a picture draws nothing.
void DrawIcon(ManagerGraphic& g, const ManagerGadgetData& data, int icon, int x, int y, int w, int h) {
    const ImageIconRow& row = data.ImageIcon[icon];
    if (!row.valid || row.graph <= 0) return;
    g.x1 = x;
    g.y1 = y;
    g.x2 = x + w;
    g.y2 = y + h;
    g.image = row.graph;
    g.DrawRect();
}

}  // namespace

// Draws the 2a by 2b cells around the party, columns px - a to px + a - 1 and rows py - b to py +
// b - 1, each at x = (col - px + a) × 16 + 30 and y = (row - py + b + 5) × 16. With a = b = 6 the
// party's square is at (126, 176), the window spans 30..222 by 80..272, and the frame from (20,
// 70) to (232, 282) leaves 10 pixels around it.
void InterfacePlayer::DrawFloorMap(int a, int b, bool withFrame) {
    ManagerGraphic* graphic = context.graphic;
    if (graphic == nullptr || context.sceneParam == nullptr) return;
    ManagerGraphic& g = *graphic;
    const ManagerGadgetData& data = *context.data;
    SystemSave& system = context.file->systemSave;
    DungeonFloor& f = context.sceneParam->floor;
    const Player& block = PlayerBlock();
    // Set before the party check, so it holds even when nothing is drawn.
    system.options[kMapDrawOption] = 3;
    if (f.player == nullptr || !f.player->Placed()) return;
    const StageDungeonRow& stage = data.StageDungeon[block.counters[PlayerCounter::CurrentDungeon]];
    // The stage's sizes are clamped to 1..kSide, so a bad row never indexes off the grid.
    const int columns = std::clamp(stage.columns, 1, DungeonFloor::kSide);
    const int rows = std::clamp(stage.rows, 1, DungeonFloor::kSide);
    g.LoadIcons();

    int frameRight = 20 + 32 * a + 20, frameBottom = 70 + 32 * b + 20;
    // With the switch on, the frame fits the stage's whole size instead of the window.
    if (system.switches[kWideFrameSwitch]) {
        frameRight = 20 + kSquare * rows + 20;
        frameBottom = 70 + kSquare * columns + 20;
    }
    KitSetBlendMode(KitBlendAlpha, 200);
    if (withFrame) DrawIcon(g, data, kFrameIcon, 20, 70, frameRight - 20, frameBottom - 70);

    KitSetBlendMode(KitBlendAlpha, 150);
    const int px = f.player->x, py = f.player->y;
    const int frame = context.record != nullptr ? context.record->frames6000 : 0;
    for (int row = py - b; row <= py + b - 1; ++row) {
        for (int col = px - a; col <= px + a - 1; ++col) {
            if (col < 0 || col >= columns || row < 0 || row >= rows) continue;
            const int x = (col - px + a) * kSquare + 30;
            const int y = (row - py + b + 5) * kSquare;
            const MapCell& cell = f.Cell(col, row);
            const bool partyHere = col == px && row == py;
            if (partyHere) {
                // A pulsing green square under the party's own cell.
                ApplyBlendMode(KitBlendAdd, TriangleCurve(frame % 120, 120) * 200 * 0.2);
                g.x1 = x;
                g.y1 = y;
                g.x2 = x + kSquare;
                g.y2 = y + kSquare;
                g.DrawRectBox(true, KitMakeColor(0, 200, 100));
                KitSetBrightness(255, 255, 255);
                KitSetBlendMode(KitBlendNone, 0);
            }
            // Later rules win: a fixture gives 1, individ 101 or 108 gives 5 and 109 gives 7; then
            // an actor gives 3, a hidden cell 6 and the party's cell 0.
            int kind = -1;
            if (const MapObject* o = f.Fixture(cell.fixtureId); o != nullptr && cell.fixtureId != -1 && o->active) {
                const int individ = o->groups[0].individ;
                kind = 1;
                if (individ == 101 || individ == 108) kind = 5;
                if (individ == 109) kind = 7;
                // The ways on are kept off the map while a boss is left.
                if ((kind == 5 || kind == 7) && !f.episodeFoes.empty()) kind = -1;
            }
            if (const MapObject* o = f.Actor(cell.actorId); o != nullptr && cell.actorId != -1 && o->active) kind = 3;
            if (cell.hidden) kind = kHiddenKind;
            if (partyHere) kind = 0;
            // Rock gets no square or icon; the party's pulse is drawn before this check.
            if (cell.type == 0) continue;
            // The floor square comes before the area check, so unrevealed areas show their layout
            // as bare squares without icons or edges.
            if (kind != kHiddenKind) {
                ApplyBlendMode(KitBlendAlpha, 200);
                DrawIcon(g, data, kFloorIcon, x, y, kSquare, kSquare);
            }
            const MapArea* area = f.Area(cell.area);
            if (area == nullptr || !area->revealed) continue;
            if (kind != -1) {
                ApplyBlendMode(KitBlendAlpha, 255);
                DrawIcon(g, data, kKindIcons[kind], x, y, kSquare, kSquare);
                KitSetBrightness(255, 255, 255);
            }
            if (cell.hidden) continue;
            ApplyBlendMode(KitBlendAlpha, 200);
            for (int side = 0; side < 4; ++side) {
                const int nx = col + kEdgeStep[side][0], ny = row + kEdgeStep[side][1];
                if (map.CellExists(nx, ny)) continue;
                // Each edge icon is shifted one pixel toward its side.
                DrawIcon(g, data, kEdgeIcons[side], x + kEdgeStep[side][0], y + kEdgeStep[side][1], kSquare, kSquare);
            }
            // Seen floor opens the areas beside it on the map.
            for (int side = 0; side < 4; ++side) {
                const int nx = col + kEdgeStep[side][0], ny = row + kEdgeStep[side][1];
                if (!DungeonFloor::InGrid(nx, ny)) continue;
                // Areas are revealed while the map draws, so a neighbour later in scan order can
                // show in the same frame.
                const MapCell& next = f.Cell(nx, ny);
                if (next.type == 0) continue;
                if (MapArea* n = f.Area(next.area)) n->revealed = 1;
            }
        }
    }
}
