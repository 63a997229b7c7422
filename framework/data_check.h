// The files the data tables name, looked for once at start-up, so that a
// player or maintainer sees at once what the game folder lacks.
#pragma once

class ManagerGadgetData;

// Names each missing file on stderr ("missing: <path> (<table> row <id>)",
// "damaged: ..." for one its archive holds but cannot give whole) and
// returns how many were missing or damaged.
// A file that could not be looked for, no file handle being free, is
// looked for again by LookAgainForUnlookedGameFiles.
int ReportMissingGameFiles(const ManagerGadgetData& data);
// Called once a frame: the files the check left unlooked, looked for again
// until handles are free; a missing one is named as the check names it.
// How many of them were missing or damaged.
int LookAgainForUnlookedGameFiles();

#include <string>

// The tables the game cannot start without (texts, pictures, layouts,
// fonts) that hold no row: their names, comma-separated, or empty.
std::string MissingCoreTables(const ManagerGadgetData& data);
// The line the game stops with when those tables hold no row, saying why:
// their files are missing, the archive that holds them cannot be read, no
// file handle is left to open them with, or the files are there and hold
// no row (empty).
std::u16string CoreTablesStopLine(const std::string& missing);
