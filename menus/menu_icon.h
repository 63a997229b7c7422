// Icons of the icon sheets placed at a layout element, as the lists draw them.
#pragma once

#include "kit/kit.h"

class ManagerGraphic;

// Draws ImageIcon iconId at layout child childId for (column, row), sized by
// the child's picture; grey 144 when not bright, tinted unless tint is -1.
void DrawMenuIcon(ManagerGraphic* graphic, int childId, int iconId, int column, int row, bool bright, int pageX,
                  int pageY, KitColor tint);
