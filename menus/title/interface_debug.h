// The title's debugging rules and their staging queue.
#pragma once

#include <cstdint>

#include "field/effects/interface_direct.h"

class InterfaceDebug : public InterfaceBase {
public:
    // Gives the embedded direct this interface's context before resetting it, then sets values 2
    // and 4 to 1 and zeroes values 0 and 1, later, flag and bytes.
    void Reset() override {
        direct.SetContext(context);
        direct.Reset();
        values[2] = 1;
        values[4] = 1;
        values[0] = values[1] = 0;
        later[0] = later[1] = 0;
        flag = 0;
        bytes[0] = bytes[1] = 0;
    }

    int values[5] = {};
    std::uint8_t flag = 0;
    InterfaceDirect direct;
    int later[2] = {};
    std::uint8_t bytes[2] = {};
};
