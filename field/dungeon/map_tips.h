// Loading a floor's tile set: one band of a tile sheet cut into the wall,
// corridor and floor pieces, the two stairs pictures and the gathering-node
// pictures of the design.
#pragma once

#include "kit/kit.h"

class ManagerGraphic;
class ManagerGadgetData;

namespace MapTips {

inline constexpr int kPieces = 70;

// Makes design the loaded set; the same design again loads nothing. The
// sheet is kept with its pieces (MapTipSet::sheet). False when the row or
// sheet is missing.
bool Load(ManagerGraphic& graphic, ManagerGadgetData& data, int design);
// Cuts the 70 pieces of the 72-pixel block at (bx, by) of the sheet.
void CutPieces(KitImageHandle (&pieces)[kPieces], KitImageHandle sheet, int bx, int by);

}  // namespace MapTips
