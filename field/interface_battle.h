// Battle mode of the main scene. Until battles are built it takes the codes
// and draws nothing; its buttons already take their place among the scene's.
#pragma once

#include "framework/interface_base.h"
#include "framework/ui_button.h"

class InterfaceBattle : public InterfaceBase {
public:
    void Reset() override {}
    void Command(int code) { (void)code; }
    void Draw() {}

    // The six button groups of the battle screen, in the order they are registered.
    UIButton buttons1[3];
    UIButton buttons2[3];
    UIButton buttons3[1];
    UIButton buttons4[1];
    UIButton buttons5[4];
    UIButton buttons6[9];
};
