/*
 * Loads a map design's tile sheet: the design row supplies the sheet number, the band and the
 * drawing flags, then three 72-pixel blocks of the band become the wall, corridor and floor piece
 * sets, and the design's node pictures and the two stairs pictures are cut from the same sheet. A
 * sheet not opened for want of handles leaves the set wanted, so the floor drawing calls Load
 * again.
 */
#include "field/dungeon/map_tips.h"

#include <cstdio>
#include <string>

#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace MapTips {

namespace {

// A source rectangle, in pixels from the block's origin.
struct Cut {
    int x, y, w, h;
};

// Source rectangles of pieces 45..65 relative to the block origin.
constexpr Cut kSingles[] = {
    {0, 0, 24, 24},                                    // 45
    {0, 24, 12, 24},  {60, 24, 12, 24},                // 46, 47
    {48, 24, 24, 12}, {48, 84, 24, 12},                // 48, 49
    {0, 72, 12, 24},  {60, 72, 12, 24},                // 50, 51
    {0, 24, 24, 12},  {0, 84, 24, 12},                 // 52, 53
    {0, 48, 12, 24},  {60, 48, 12, 24},                // 54, 55
    {24, 24, 24, 12}, {24, 84, 24, 12},                // 56, 57
    {0, 48, 12, 12},  {12, 48, 12, 12}, {0, 60, 12, 12}, {12, 60, 12, 12},  // 58..61
    {48, 0, 12, 12},  {60, 0, 12, 12},  {48, 12, 12, 12}, {60, 12, 12, 12}, // 62..65
};

}  // namespace

// Pieces 0..8 are the 3 by 3 grid of 24-pixel squares starting 24 down, 9..44 the 6 by 6 grid of
// 12-pixel squares over the same area, 45..65 the single cuts and 66..69 four 24 by 48 strips at
// 96 down; piece 4, for one, is the square at (bx + 24, by + 48).
void CutPieces(KitImageHandle (&pieces)[kPieces], KitImageHandle sheet, int bx, int by) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) pieces[3 * r + c] = KitCreateSubImage(bx + 24 * c, by + 24 + 24 * r, 24, 24, sheet);
    }
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 6; ++c) pieces[9 + 6 * r + c] = KitCreateSubImage(bx + 12 * c, by + 24 + 12 * r, 12, 12, sheet);
    }
    int i = 45;
    for (const Cut& cut : kSingles) pieces[i++] = KitCreateSubImage(bx + cut.x, by + cut.y, cut.w, cut.h, sheet);
    for (int k = 0; k < 4; ++k) pieces[66 + k] = KitCreateSubImage(bx + 24 * k, by + 96, 24, 48, sheet);
}

bool Load(ManagerGraphic& graphic, ManagerGadgetData& data, int design) {
    MapTipSet& set = graphic.mapTips;
    // The same loaded design returns at once; any other design first calls ReleaseMapTips on the
    // loaded set.
    if (design == set.design && set.loaded) return true;
    if (set.loaded) graphic.ReleaseMapTips();
    const StageDungeonMapDesignRow& row = data.StageDungeonMapDesign[design];
    if (!row.valid) {
        std::fprintf(stderr, "dungeon: no StageDungeonMapDesign row %d\n", design);
        return false;
    }
    const std::u16string path = FormatText(u"resource\\maptip_t\\map_%02d.png", {row.sheet});
    KitImageHandle sheet = KeptLoad(KitLoadImageFile(path.c_str(), 0));
    set.design = design;
    set.corridorLayer = row.solidPassages;
    set.keepCorridors = row.keepPassages;
    set.overlay = row.overlay;
    set.wallShift = row.wallStyle;
    // A background of 0 in the row becomes 7.
    set.background = row.background == 0 ? 7 : row.background;
    // Not opened for want of file handles: loaded again as the floor draws.
    set.wanted = sheet == 0 ? 1 : 0;
    if (set.wanted) return false;
    // Only a negative handle reaches here, and it is not tried again.
    if (sheet <= 0) {
        std::fprintf(stderr, "dungeon: tile sheet %d of map design %d cannot be loaded\n", row.sheet, design);
        return false;
    }
    // Each band is 192 pixels tall, so band 2 starts at y 384; walls, corridors and floor are the
    // blocks at x 0, 72 and 144.
    const int by = row.band * 192;
    CutPieces(set.wallPieces, sheet, 0, by);
    CutPieces(set.corridorPieces, sheet, 72, by);
    CutPieces(set.floorPieces, sheet, 144, by);
    for (ImageMapTipObjectRow& node : data.ImageMapTipObject) {
        if (!node.valid || node.design != design) continue;
        // A node's previous picture is released before its new cut.
        ReleaseImageHandle(&node.graph);
        node.graph = KitCreateSubImage(node.sourceX, node.sourceY, node.width, node.height, sheet);
    }
    // The stairs sit beside the four strips, at x 96 and 120.
    set.stairsUp = KitCreateSubImage(96, by + 96, 24, 24, sheet);
    set.stairsDown = KitCreateSubImage(120, by + 96, 24, 24, sheet);
    // loaded and the sheet are set only once every piece has been cut.
    set.loaded = 1;
    set.sheet = sheet;
    return true;
}

}  // namespace MapTips
