/*
 * Draws the framed floor map of the 12 by 12 cells around the party, then clears the blend.
 */
#include "field/dungeon/menu_map_mini.h"

#include "kit/kit.h"

void MenuMapMini::Draw() {
    player.DrawFloorMap(6, 6, true);
    KitSetBlendMode(KitBlendNone, 100);
}
