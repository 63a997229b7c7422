// Screen navigation helpers; embedded beside the player rules.
#pragma once

#include "framework/interface_base.h"

class InterfaceNavigation : public InterfaceBase {
public:
    void Reset() override {}
};
