// The scenario's sample files: event scripts and the speakers' pictures.
#pragma once

#include "tools/datagen/output.h"

// data/events/NNNNN.txt (UTF-8, tab-separated, '#' lines dropped) to
// "Data/event/NNNNN.txt" as UTF-16LE with a byte-order mark and CR LF.
void MakeEventScripts(Output& out);
// pictures/charas.tsv: standing pictures "resource/chara_t/tNNN.png" and
// faces "resource/chara_f/iNNN_NN.png" of each speaker listed.
void MakeCharaPictures(Output& out);
