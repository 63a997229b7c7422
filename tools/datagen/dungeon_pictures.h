// The dungeon's sample pictures.
#pragma once

#include "tools/datagen/output.h"

// pictures/maptips.tsv: tile sheets "resource/maptip_t/map_NN.png", one
// 192-pixel band per listed row: wall, corridor and floor blocks, wall front
// faces and the two stairs pictures.
// pictures/charadots.tsv: map symbols "resource/charadot/dotNNN.png", three
// walking frames by four directions (their ImageCharaDot rows are written
// by hand under tables/).
void MakeDungeonPictures(Output& out);
