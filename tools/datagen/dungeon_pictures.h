// The dungeon's sample pictures.
#pragma once

#include "tools/datagen/output.h"

// pictures/maptips.tsv: tile sheets "resource/maptip_t/map_NN.png", one
// 192-pixel band per listed row: wall, corridor and floor blocks, wall front
// faces and the two stairs pictures.
void MakeDungeonPictures(Output& out);
