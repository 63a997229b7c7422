// The base of every rule object and menu: the managers it works with.
#pragma once

#include "framework/game_context.h"

class InterfaceBase {
public:
    virtual ~InterfaceBase() = default;
    // Passes the context on to embedded rule objects and resets them.
    virtual void Reset() {}

    void SetContext(const GameContext& c) { context = c; }

    GameContext context;
};
