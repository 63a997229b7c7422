#include "field/interface_battle.h"

// The result panel with the chest is drawn by its own screen's code.
void InterfaceBattle::DrawChest() {}
