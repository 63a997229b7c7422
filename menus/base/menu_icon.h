// Icons of the icon sheets placed at a layout element, as the lists and the
// town's member panel draw them (inline: the field draws them too).
#pragma once

#include "framework/manager_graphic.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

// Draws ImageIcon iconId at layout child childId for (column, row), sized by
// the child's picture; grey 144 when not bright, tinted unless tint is -1.
inline void DrawMenuIcon(ManagerGraphic* graphic, int childId, int iconId, int column, int row, bool bright, int pageX,
                         int pageY, KitColor tint) {
    if (graphic == nullptr || graphic->data == nullptr) return;
    const ManagerGadgetData& data = *graphic->data;
    graphic->LoadIcons();
    const ImageIconRow& icon = data.ImageIcon[iconId];
    if (!icon.valid || icon.graph <= 0) return;
    const ImageRow& size = data.Image[data.DesignScreenChild[childId].image];
    graphic->PlaceChildX(childId, column, pageX);
    graphic->PlaceChildY(childId, row, pageY);
    graphic->x2 = graphic->x1 + (size.width > 0 ? size.width : icon.width);
    graphic->y2 = graphic->y1 + (size.height > 0 ? size.height : icon.height);
    graphic->image = icon.graph;
    if (!bright)
        KitSetBrightness(144, 144, 144);
    else if (tint != -1)
        KitSetBrightness((tint >> 16) & 0xFF, (tint >> 8) & 0xFF, tint & 0xFF);
    graphic->DrawRect();
    KitSetBrightness(255, 255, 255);
}
