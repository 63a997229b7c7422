// The result panel after a won battle: the chest, the header with the
// inspection's chance, the typed message of the step the player is in, the
// chest and trap buttons, and the materials taken.
#include <algorithm>

#include "field/battle/interface_battle.h"
#include "field/battle/interface_battle_chest.h"
#include "framework/manager_graphic.h"
#include "framework/scene_param.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kChildChest = 600;
constexpr int kChildMessageFrame = 602;
constexpr int kChildHeaderFrame = 603;
constexpr int kChildHeader1 = 604;
constexpr int kChildHeader2 = 605;
constexpr int kChildChestButton = 606;
constexpr int kChildTrapButton = 608;
constexpr int kChildTrapName = 609;
constexpr int kChildDrop = 611;
constexpr int kImageChestClosed = 1080;
constexpr int kImageChestOpen = 1081;
constexpr int kImageButton = 1083;
constexpr int kImageButtonHovered = 1084;
constexpr int kImageTrap = 1089;
constexpr int kImageTrapHovered = 1090;
constexpr int kImageTrapSuspected = 1092;
constexpr int kChestIcons[4] = {1088, 1085, 1087, 1086};   // open, inspect, disarm, leave
constexpr int kChestHelp = 33;                             // rows 33..36
constexpr double kRevealCap = 1000;

// A picture at its own size in a layout cell, drawn twice as frames are.
void DrawPictureAt(ManagerGraphic& g, int child, int column, int row, int imageId) {
    g.PlaceChildX(child, column, -1);
    g.PlaceChildY(child, row, -1);
    g.DrawImage(imageId);
    g.DrawImage(imageId);
}

void DrawFrame(ManagerGraphic& g, int child) { g.DrawDesignImage(child, 0, 0, -1, true, -1, -1, -1); }

}  // namespace

void InterfaceBattle::DrawChest() {
    ManagerGraphic* graphic = context.graphic;
    if (graphic == nullptr || graphic->data == nullptr || chest == nullptr || context.record == nullptr) return;
    ManagerGraphic& g = *graphic;
    const InterfaceBattleChest& box = *chest;
    const int depth = context.record->menuDepth;
    const int cursor = context.record->cursor[kResultList][0];
    const bool arrived = resultOffset == 0;

    DrawFrame(g, kChildChest);
    KitSetBrightness(255, 255, 255);
    chestReveal = std::min(chestReveal + 1, kRevealCap);

    if (!box.chestOpened)
        DrawPictureAt(g, kChildChest, 0, 0, kImageChestClosed);
    else if (!box.forcedLeave && !box.partyWiped && !box.trapShown)
        DrawPictureAt(g, kChildChest, 0, 0, kImageChestOpen);

    if (arrived) {
        DrawFrame(g, kChildHeaderFrame);
        g.BeginTextBox(kChildHeaderFrame, 0, 0, -1);
        g.DrawDesignText({kChildHeader1, box.HeaderLine(0), 0, 0, -1, 1, -1, -1});
        g.DrawDesignText({kChildHeader2, box.HeaderLine(1), 0, 0, -1, 1, -1, -1});
        ManagerGraphic::EndTextBox();
    }

    // The panel still rising shows only its frame and the chest.
    if (depth == 0 && !arrived) return;
    const InterfaceBattleChest::StepText message = box.StepMessage(depth, cursor);
    // Every step that shows a message shows it in the message frame.
    if (message.child != 0) {
        DrawFrame(g, kChildMessageFrame);
        g.DrawDesignText({message.child, TypeText(message.text, chestReveal, &chestTextDone), 0, 0, -1, 1, -1, -1});
    }

    if (depth == 0) {
        for (int i = 0; i < 4; ++i) {
            UIButton& b = buttons5[i];
            // Once inspected the chest offers no second look: its cell stays empty.
            if (i == 1 && box.chestInspected) continue;
            b.Place(&g, kChildChestButton, b.focused ? kImageButtonHovered : kImageButton, i % 2, i / 2, true, -1,
                    -1);
            if (b.focused && context.sceneParam != nullptr)
                context.sceneParam->upperLog.Set(player.GetSystemMessage(kChestHelp + i));
            DrawPictureAt(g, kChildChestButton, i % 2, i / 2, kChestIcons[i]);
        }
    } else if (depth == 1 && cursor == 2) {
        for (int j = 0; j < InterfaceBattleChest::kCandidates; ++j) {
            UIButton& b = buttons6[j];
            const TrapCandidate& c = box.candidates[j];
            const int picture = b.focused ? kImageTrapHovered : c.suspected ? kImageTrapSuspected : kImageTrap;
            b.Place(&g, kChildTrapButton, picture, j % 3, j / 3, true, -1, -1);
            if (b.focused && context.sceneParam != nullptr) context.sceneParam->upperLog.Set(c.description);
            g.DrawDesignText({kChildTrapName, c.name, j % 3, j / 3, -1, 1, -1, -1});
        }
    } else if (depth == 2 && cursor == 0 && !box.partyWiped && !box.trapShown) {
        for (int k = 0; k < InterfaceBattleChest::kDrops; ++k) {
            const BattleDrop& d = box.drops[k];
            if (d.valid && d.obtained) g.DrawDesignText({kChildDrop, d.name, k % 4, k / 4, -1, 1, -1, -1});
        }
    }
    KitSetBrightness(255, 255, 255);
}
