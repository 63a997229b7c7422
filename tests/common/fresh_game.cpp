// The game's process-wide objects as a process starts them: the globals
// made anew in place (the start-up wires them to one another by address),
// and the state kept beside them in functions and files.
#include <new>

#include "field/battle/battle_random.h"
#include "framework/globals.h"
#include "framework/sha256.h"
#include "tests/common/fresh_process.h"

namespace {

template <class T>
void Renew(T& object) {
    object.~T();
    ::new (static_cast<void*>(&object)) T();
}

void ResetGame() {
    // The save folder's lock first: a game that ended early still holds it.
    ManagerFile::ReleaseSaveFolder();
    // In the order globals.cpp makes them.
    Renew(g_soundSet);
    Renew(g_gadgetSet);
    Renew(g_managerEvent);
    Renew(g_sceneSet);
    Renew(g_managerGraphic);
    Renew(g_managerFile);
    Renew(g_managerGadgetData);
    BattleRandom::SetSource(nullptr);
    GflSHA256::UseShaInstructions(true);
}

const bool gameReset = ResetBeforeEachTest(&ResetGame);

}  // namespace
