// Drawing the floor: corridor, floor and wall layers from the loaded tile
// set, the objects on their cells, and the click cursor.
#include "field/dungeon/auto_tile.h"
#include "field/dungeon/dungeon_floor.h"
#include "field/main/event_characters.h"
#include "field/dungeon/interface_dungeon.h"
#include "field/dungeon/map_tips.h"
#include <list>

#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {

// Row numbers into the gadget data tables: the design-screen child that places the fast-mode
// caption, the overlay picture and its child, and the plate under floating texts; then the two
// font numbers passed to DrawString.
constexpr int kFastModeChild = 728;
constexpr int kOverlayImage = 937;
constexpr int kOverlayChild = 292;
constexpr int kPlateImage = 934;
constexpr int kLabelFont = 1;
constexpr int kTextFont = 2;

}  // namespace

// Returns -1 off the grid, 1 for a type-1 cell when the loaded tile set draws corridors as a layer
// of their own, and 0 otherwise; the autotile mask treats -1 as joined, so the grid's border never
// shows an edge.
int InterfaceDungeon::IsCorridorLayer(int x, int y) const {
    if (!IsInBounds(x, y)) return -1;
    const bool layer = context.graphic != nullptr && context.graphic->mapTips.corridorLayer;
    return layer && Floor().Cell(x, y).type == 1;
}

// Rock is wall, and so is any cell whose area is missing or not yet revealed, so unexplored rooms
// draw as solid wall until their area opens.
int InterfaceDungeon::IsWallLayer(int x, int y) const {
    if (!IsInBounds(x, y)) return -1;
    DungeonFloor& f = Floor();
    const MapCell& c = f.Cell(x, y);
    if (c.type == 0) return 1;
    const MapArea* a = f.Area(c.area);
    return a == nullptr || !a->revealed;
}

// Judges a cell by the layer of the pass being drawn, so the neighbours in a mask are compared by
// one rule; in the floor pass, type-2 cells count, and so do type-1 cells when corridors have no
// layer of their own, which then take floor pieces.
int InterfaceDungeon::IsPassLayer(int x, int y) const {
    if (!IsInBounds(x, y)) return -1;
    if (drawPass == 0) return IsCorridorLayer(x, y);
    if (drawPass == 2) return IsWallLayer(x, y);
    const int type = Floor().Cell(x, y).type;
    const bool layer = context.graphic != nullptr && context.graphic->mapTips.corridorLayer;
    return type == 2 || (type == 1 && !layer);
}

// Draws the map, then effects, floating texts, the guide line, the fast-mode caption, the mini map
// and event characters, in that order so each lies over the last; when the battle transition
// covers the floor, or the floor is unbuilt or has no player, only the waiting background is
// drawn.
void InterfaceDungeon::Draw() {
    ManagerGraphic* g = context.graphic;
    if (g == nullptr) return;
    // Once the battle's opening transition runs, the floor is covered until the battle ends.
    const BattleRequest* battle = context.sceneParam != nullptr ? &context.sceneParam->battle : nullptr;
    const bool battleCovers = battle != nullptr && battle->BattleActive && battle->transitionStarted;
    if (battleCovers || !Floor().built || Floor().player == nullptr) {
        g->DrawBackground(kWaitingBackground);
        return;
    }
    DrawDungeonMap();
    InterfaceEffect& effect = direct.effect;
    // Set after DrawDungeonMap because that call recentres scrollX and scrollY on the party for
    // this frame.
    effect.scrollY = static_cast<int>(scrollY);
    effect.scrollX = static_cast<int>(scrollX);
    DrawMapOverlay();
    direct.Update();
    effect.Update();
    effect.DrawScreenEffects();
    effect.UpdateParticles();
    // The effects can leave a blend and a tint behind; both are reset before the texts and the
    // caption.
    KitSetBlendMode(KitBlendNone, 0);
    KitSetBrightness(255, 255, 255);
    DrawFloatingTexts();
    SceneParam& param = *context.sceneParam;
    // With no click pending, the guide's first line shows system message 84.
    if (clickTimer == 0) param.controlGuide.SetLine(0, player.GetSystemMessage(84));
    if (context.file != nullptr && context.file->systemSave.dungeonFastMode()) {
        KitSetBlendMode(KitBlendNone, 0);
        g->DrawDesignText({kFastModeChild, player.GetSystemMessage(85), 0, 0, -1, 1, -1, -1});
    }
    mapMini.Draw();
    if (context.sceneGadget != nullptr) {
        context.sceneGadget->background2.Update(true);
        if (context.file != nullptr) DrawEventCharacters(*context.sceneGadget, context.file->systemSave);
    }
}

// Places the overlay picture at its design screen's origin plus the child's offset, sized to the
// picture plus the child's extra width and height; nothing is drawn unless the tile set turns the
// overlay on.
void InterfaceDungeon::DrawMapOverlay() {
    ManagerGraphic& g = *context.graphic;
    if (!g.mapTips.overlay) return;
    const ManagerGadgetData& data = *context.data;
    const ImageRow& picture = data.Image[kOverlayImage];
    const DesignScreenChildRow& child = data.DesignScreenChild[kOverlayChild];
    const DesignScreenRow& screen = data.DesignScreen[child.screen];
    g.x1 = screen.x + child.x;
    g.y1 = screen.y + child.y;
    g.x2 = g.x1 + picture.width + child.extraWidth;
    g.y2 = g.y1 + picture.height + child.extraHeight;
    g.image = picture.graph;
    g.DrawRect();
    g.DrawRect();
    KitSetBrightness(255, 255, 255);
}

// Each text falls with a gravity of 0.2 per frame until it rests 30 pixels above its cell's top,
// while it fades in over up to 30 frames, holds at full alpha, fades out, and is then erased; with
// fadeIn at 15 the alpha is (1 - 15/30) × 255 = 127.5.
void InterfaceDungeon::DrawFloatingTexts() {
    ManagerGraphic& g = *context.graphic;
    const ImageRow& plate = context.data->Image[kPlateImage];
    std::list<FloatingText>& texts = Floor().floatingTexts;
    for (auto it = texts.begin(); it != texts.end();) {
        FloatingText& t = *it;
        // Cell pixels follow the map's layout: 72 per cell with a 100-pixel left margin, as in
        // DrawDungeonMap.
        const double bx = t.x * 72.0 + 100.0, by = t.y * 72.0;
        t.posY += t.velocity;
        t.velocity += 0.2;
        if (t.posY > by - 30) t.posY = by - 30;
        if (t.fadeIn >= 1) {
            t.fadeIn -= 1;
            ApplyBlendMode(KitBlendAlpha, (1.0 - t.fadeIn / 30.0) * 255);
        } else if (t.hold >= 1) {
            t.hold -= 1;
            KitSetBlendMode(KitBlendAlpha, 255);
        } else if (t.fadeOut >= 1) {
            t.fadeOut -= 1;
            ApplyBlendMode(KitBlendAlpha, t.fadeOut / 30.0 * 255);
        } else {
            // erase returns the next text, so the loop skips its own increment.
            it = texts.erase(it);
            continue;
        }
        // The plate starts 108 pixels left of the cell and 32 pixels above the text's height.
        int px = static_cast<int>(bx - 108 - scrollX);
        int py = static_cast<int>(static_cast<int>(t.posY) - 32 - scrollY);
        g.x1 = px;
        g.y1 = py;
        g.x2 = px + plate.width;
        g.y2 = py + plate.height;
        g.image = plate.graph;
        if (plate.graph > 0) g.DrawRect();
        py += 5;
        const int w = g.DrawString(kTextFont, t.text, false, false);
        // The width from the first call centres the text on a 217-pixel plate: a width of 117
        // starts it 50 pixels in.
        g.x1 = px + (217 - w) / 2;
        g.y1 = py;
        g.DrawString(kTextFont, t.text, true, false);
        ++it;
    }
    KitSetBlendMode(KitBlendNone, 0);
}

// Centres the view on the party (its pixel position minus 500 and 300) and draws the 18 by 14
// cells around it in six passes over the whole window, so each layer lies over all of the last:
// corridors, floor, walls with objects, then the objects again at alpha 100 so those covered by
// walls of lower rows show through. Passes 3 and 5 draw nothing, and the cursor box comes last.
void InterfaceDungeon::DrawDungeonMap() {
    ManagerGraphic& g = *context.graphic;
    DungeonFloor& f = Floor();
    MapObject& p = *f.player;
    // A tile sheet not opened for want of file handles is loaded again.
    if (g.mapTips.wanted) MapTips::Load(g, *context.data, g.mapTips.design);
    g.DrawBackground(g.mapTips.background == 0 ? kWaitingBackground : g.mapTips.background);
    scrollX = p.px - 500.0;
    scrollY = p.py - 300.0;
    AutoTile::KitRenderer renderer;
    const MapTipSet& tips = g.mapTips;
    for (int pass = 0; pass < 6; ++pass) {
        for (int row = p.y - 7; row <= p.y + 6; ++row) {
            for (int col = p.x - 9; col <= p.x + 8; ++col) {
                if (!IsInBounds(col, row)) continue;
                // Set before the mask is built, so IsPassLayer judges the neighbours by this
                // pass's layer.
                drawPass = pass;
                const int x = static_cast<int>(col * 72 + 100 - scrollX);
                const int y = static_cast<int>(row * 72 - scrollY);
                // One bit for each neighbour of the same layer or off the grid; AutoTile chooses
                // the pieces from these bits.
                auto mask = [&]() {
                    int m = 0;
                    const int bits[8][3] = {{-1, 0, AutoTile::L},  {1, 0, AutoTile::R},   {0, -1, AutoTile::U},
                                            {0, 1, AutoTile::D},   {-1, -1, AutoTile::UL}, {1, -1, AutoTile::UR},
                                            {-1, 1, AutoTile::DL}, {1, 1, AutoTile::DR}};
                    for (const auto& b : bits) {
                        if (IsPassLayer(col + b[0], row + b[1]) != 0) m |= b[2];
                    }
                    return m;
                };
                if (pass == 0 && IsCorridorLayer(col, row) == 1) {
                    if (tips.loaded) AutoTile::Draw(mask(), x, y, tips.corridorPieces, renderer);
                    ShadeHiddenCell(col, row, x, y);
                } else if (pass == 1 && IsPassLayer(col, row) == 1) {
                    if (tips.loaded) AutoTile::Draw(mask(), x, y, tips.floorPieces, renderer);
                    ShadeHiddenCell(col, row, x, y);
                } else if (pass == 2) {
                    if (IsWallLayer(col, row) == 1) {
                        // Wall styles 1 and 4 draw the wall one cell higher; the face below it
                        // still takes the cell's own y.
                        const int wy = (tips.wallShift == 1 || tips.wallShift == 4) ? y - 72 : y;
                        if (tips.loaded) AutoTile::Draw(mask(), x, wy, tips.wallPieces, renderer);
                        DrawWallEdge(col, row, x, y);
                    }
                    KitSetBlendMode(KitBlendAlpha, 255);
                    DrawMapObjects(col, row);
                } else if (pass == 4) {
                    KitSetBlendMode(KitBlendAlpha, 100);
                    DrawMapObjects(col, row);
                    KitSetBlendMode(KitBlendAlpha, 255);
                }
            }
        }
    }
    KitSetBlendMode(KitBlendAdd, 100);
    // The cursor box is lifted 24 pixels and added in orange at strength 100.
    const int cx = static_cast<int>(cursorPx - scrollX), cy = static_cast<int>(cursorPy - scrollY - 24);
    KitDrawRectangle(cx, cy, cx + 72, cy + 72, KitMakeColor(255, 200, 0), 1);
    KitSetBlendMode(KitBlendNone, 100);
}

// Piece 16 is the 12-pixel cut at row 1, column 1 of the six-by-six grid (9 + 6 × 1 + 1),
// stretched over the whole cell at alpha 200.
void InterfaceDungeon::ShadeHiddenCell(int x, int y, int sx, int sy) {
    const MapTipSet& tips = context.graphic->mapTips;
    if (!Floor().Cell(x, y).hidden || !tips.loaded) return;
    KitSetBlendMode(KitBlendAlpha, 200);
    KitDrawImageStretched(sx, sy, sx + 72, sy + 72, tips.wallPieces[16], 1);
    KitSetBlendMode(KitBlendAlpha, 255);
}

// Draws a wall's face only where the cell below reads 0; off the grid reads -1 and counts as wall.
// The piece is 67 with walls on both sides, 66 with none to the left, 68 with none to the right
// and 69 with neither, the last check winning; these are the four 24 by 48 strips along the
// block's bottom.
void InterfaceDungeon::DrawWallEdge(int x, int y, int sx, int sy) {
    const MapTipSet& tips = context.graphic->mapTips;
    if (!tips.loaded) return;
    const bool left = IsWallLayer(x - 1, y) != 0, right = IsWallLayer(x + 1, y) != 0;
    int piece = 67;
    if (!left) piece = 66;
    if (!right) piece = 68;
    if (!left && !right) piece = 69;
    if (IsWallLayer(x, y + 1) == 0) KitDrawImageStretched(sx, sy, sx + 72, sy + 72, tips.wallPieces[piece], 1);
}

// The order fixture, party, actor puts an actor over the party and both over a fixture; a hidden
// cell keeps its fixture and actor out of sight but still shows the party.
void InterfaceDungeon::DrawMapObjects(int x, int y) {
    DungeonFloor& f = Floor();
    const MapCell& c = f.Cell(x, y);
    if (!c.hidden) {
        if (MapObject* fixture = FixtureAt(c.fixtureId); fixture != nullptr && fixture->active) {
            // A fixture is put back on its cell's pixels at every draw.
            fixture->py = DungeonFloor::CellPixelY(y);
            fixture->px = DungeonFloor::CellPixelX(x);
            DrawObject(*fixture, x, y, true);
        }
    }
    if (f.player != nullptr && f.player->x == x && f.player->y == y && f.player->active) DrawObject(*f.player, x, y, false);
    if (!c.hidden) {
        if (MapObject* actor = ActorAt(c.actorId); actor != nullptr && actor->active) DrawObject(*actor, x, y, false);
    }
}

// The walk frame steps every 10 frames, or every 5 for the party while a click is pending, and 3
// reads as 1 for the cycle 0, 1, 2, 1: at frame count 37, 37 / 10 % 4 = 3, which becomes 1.
void InterfaceDungeon::DrawObject(MapObject& o, int x, int y, bool fixture) {
    ManagerGraphic& g = *context.graphic;
    const int frames = context.record != nullptr ? context.record->frames6000 : 0;
    int frame = (frames / 10) % 4;
    if (&o == Floor().player && clickTimer > 0) frame = (frames / 5) % 4;
    if (frame == 3) frame = 1;
    int direction = fixture ? 0 : o.facing;
    // -1 marks a position not yet set, and the cell's pixels are taken.
    if (o.py == -1) o.py = DungeonFloor::CellPixelY(y);
    if (o.px == -1) o.px = DungeonFloor::CellPixelX(x);
    const int sx = static_cast<int>(o.px - scrollX);
    // A 96-pixel sprite starts 48 above its position, so its lower 48 pixels lie on the cell;
    // stairs fill the cell from the position itself.
    int sy = static_cast<int>(o.py - scrollY) - 48;
    const int individ = o.groups[0].individ;
    const ManagerGadgetData& data = *context.data;
    // A symbol's second group, when it names an enemy, picks the picture.
    const int enemy = (!fixture && o.groups[1].enemy != 0) ? o.groups[1].enemy : o.groups[0].enemy;
    int sprite = data.UnitEnemy[enemy].dot;
    if (individ == kExitPoint && player.skill.MaxPartyPassive(49) == 0) sprite = 395;
    if (individ == kUpStairs) {
        KitDrawImageStretched(sx, sy + 48, sx + 72, sy + 120, g.mapTips.stairsUp, 1);
    } else if (individ == kDownStairs) {
        // Down stairs stay out of sight while episode foes remain, as on the floor map.
        if (Floor().episodeFoes.empty()) KitDrawImageStretched(sx, sy + 48, sx + 72, sy + 120, g.mapTips.stairsDown, 1);
    } else {
        // The bob offset moves one pixel back toward 0 each draw: a bob of 3 shows as 3, 2, 1, 0.
        sy += o.bob;
        if (o.bob > 0) --o.bob;
        else if (o.bob < 0) ++o.bob;
        if (o.tip == 0) {
            // Strong symbols that are not a boss are tinted red; the tint is reset after drawing.
            if (o.strong && !o.episodeBattle) KitSetBrightness(255, 36, 0);
            if (o.episodeBattle) direction = 2;
            // Sprites 386 to 394 always face direction 0.
            if (sprite >= 386 && sprite <= 394) direction = 0;
            const KitImageHandle piece = CharaDotPiece(sprite, direction, frame);
            if (piece > 0) KitDrawImageStretched(sx, sy, sx + 72, sy + 96, piece, 1);
        } else {
            // The node picture, three times enlarged, in the box's bottom-right.
            const ImageMapTipObjectRow& node = data.ImageMapTipObject[o.tip];
            const int w = node.width * 3, h = node.height * 3;
            if (node.graph > 0) KitDrawImageStretched(sx + 72 - w, sy + 96 - h, sx + 72, sy + 96, node.graph, 1);
        }
    }
    KitSetBrightness(255, 255, 255);
    KitSetBlendMode(KitBlendNone, 100);
    // Only symbols get a label; fixtures and the party return here.
    if (fixture || &o == Floor().player) return;
    // The symbol's label under its feet.
    const int lx = static_cast<int>(o.px - scrollX), ly = static_cast<int>(o.py - scrollY) + 16;
    g.y1 = ly;
    if (o.episodeBattle) {
        g.x1 = lx + 8;
        g.DrawString(kLabelFont, u"BOSS", true, false);
    } else if (o.strong) {
        g.x1 = lx + 16;
        g.DrawString(kLabelFont, u"FOE", true, false);
    } else {
        g.x1 = lx + 8;
        g.DrawString(kLabelFont, FormatText(u"Lv%d", {o.groups[0].level}), true, false);
    }
}

KitImageHandle InterfaceDungeon::CharaDotPiece(int sprite, int direction, int frame) {
    ManagerGraphic& g = *context.graphic;
    if (sprite < 0 || sprite >= 500 || direction < 0 || direction > 3 || frame < 0 || frame > 3) return 0;
    DotCacheEntry& entry = g.dotCache[sprite];
    if (entry.frames[0] == 0) {
        const ImageCharaDotRow& row = context.data->ImageCharaDot[sprite];
        // A row without frame sizes gives 0 and leaves the slot empty, so it is looked up again on
        // the next call.
        if (!row.valid || row.frameWidth <= 0 || row.frameHeight <= 0) return 0;
        const std::u16string path = FormatText(u"resource\\charadot\\dot%03d.png", {sprite});
        KitImageHandle sheet = KitLoadImageFile(path.c_str(), 0);
        if (sheet <= 0) {
            // Tried once; a file not opened for want of handles is tried again.
            entry.frames[0] = KeptLoad(-1);
            return 0;
        }
        for (int d = 0; d < 4; ++d) {
            for (int f = 0; f < 3; ++f) {
                // Direction d is sheet row d, and frame f is column f.
                entry.frames[d * 4 + f] = KitCreateSubImage(f * row.frameWidth, d * row.frameHeight, row.frameWidth,
                                                            row.frameHeight, sheet);
            }
            // The walk cycle 0, 1, 2, 1: frame 3 is its own copy of frame 1,
            // so releasing the cache never frees one picture twice.
            entry.frames[d * 4 + 3] = KitCreateSubImage(row.frameWidth, d * row.frameHeight, row.frameWidth,
                                                        row.frameHeight, sheet);
        }
        KitReleaseHandle(sheet);
    }
    return entry.frames[direction * 4 + frame];
}
