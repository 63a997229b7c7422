// The frame loop's request bytes and the input, character and wait gadgets.
#pragma once

#include <cstdint>
#include <string>

#include "field/battle/battle_unit_store.h"
#include "framework/gadget_controller.h"

class ManagerFile;
class ManagerGadgetData;

class GadgetCharacter : public GadgetBase {
public:
    void initResource() override {}
    // The speaker name of a talk line: EventChara row id's name in the current
    // language, empty without tables. Static: the event manager and the
    // message scene pass the tables they hold.
    static std::u16string GetCharaName(const ManagerGadgetData* tables, int id);
};

class GadgetWait : public GadgetBase {
public:
    void initResource() override { Clear(); }
    void Clear();

    int values[3] = {};
    double counters[200] = {};
};

class GadgetSet {
public:
    GadgetController controller;  // first member: the set's address serves as the controller
    GadgetCharacter character;
    GadgetWait wait;
    BattleUnitStore battleUnits;

    std::uint8_t RestartRequest = 0;
    std::uint8_t CoverRequest = 0;
    std::uint8_t QuitRequest = 0;
    std::uint8_t QuitRequest2 = 0;

    // The start-up and restart step "Gadget".
    void ClearRequests();
};
