// The base of every menu: a list the player moves a cursor through. The
// cursor itself lives in the owning scene's record, so it outlasts the menu's
// scene closing.
#pragma once

#include "framework/interface_base.h"

class MenuBase : public InterfaceBase {
public:
    virtual void Draw() = 0;
    virtual void Build(int listId, bool resetCursor) = 0;
    virtual void MoveCursor(int code, int depth) = 0;
    virtual void Decide() = 0;
    virtual void Cancel() = 0;
    virtual void Extra() {}
};
