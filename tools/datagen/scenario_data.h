// The scenario's sample files: event scripts, the speakers' pictures and the stills.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/datagen/output.h"

// data/events/NNNNN.txt (UTF-8, tab-separated, '#' lines dropped) to
// "Data/event/NNNNN.txt" as UTF-16LE with a byte-order mark and CR LF.
void MakeEventScripts(Output& out);
// The four texts (Japanese, English, Simplified, Traditional Chinese) of every
// script line, by event id and line number.
std::map<std::pair<int, int>, std::vector<std::string>> EventLineTexts(const Output& out);
// pictures/charas.tsv: standing pictures "resource/chara_t/tNNN.png" and
// faces "resource/chara_f/iNNN_NN.png" of each speaker listed.
void MakeCharaPictures(Output& out);
// pictures/stills.tsv: event stills "resource/still/stNNN.png" (1280x720).
void MakeStillPictures(Output& out);
