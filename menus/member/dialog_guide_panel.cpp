/*
 * Draws the guide panel from design children in a fixed order. The panel picture comes first. Only
 * when a name is given, the guide's face is drawn next, cut by a mask image. The face and frame
 * pictures go over it, and the name and each line come last as design texts. A null name stands
 * for no hovered entry and ends the drawing after the frame pictures.
 */
#include "menus/member/dialog_guide_panel.h"

#include "framework/manager_graphic.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

namespace {
constexpr int kChildPanel = 316;
constexpr int kChildFace = 300;
constexpr int kChildFrame = 318;
constexpr int kChildName = 319;
constexpr int kChildLines = 302;
constexpr int kImageFaceMask = 172;
constexpr int kFaceW = 142;
constexpr int kFaceH = 109;
}  // namespace

void DialogGuidePanel::Draw(ManagerGraphic* graphic, const std::u16string* name, const std::u16string* lines,
                            int lineCount, int faceChara, int faceVariant) {
    if (graphic == nullptr || graphic->data == nullptr) return;
    graphic->DrawDesignImage(kChildPanel, 0, 0, -1, true, -1, -1, -1);
    const bool hovered = name != nullptr;
    if (hovered) {
        // The mask comes from an image and is switched off after the face, so it limits only the
        // face drawing.
        graphic->MaskFromImage(kImageFaceMask);
        const KitImageHandle face = graphic->GetCharaFace(faceChara, faceVariant);
        // A handle of 0 or below draws no face; the mask is still switched off afterwards.
        if (face > 0) {
            graphic->x1 = graphic->PlaceChildX(kChildFace, 0, -1);
            graphic->y1 = graphic->PlaceChildY(kChildFace, 0, -1);
            graphic->x2 = graphic->x1 + kFaceW;
            graphic->y2 = graphic->y1 + kFaceH;
            graphic->image = face;
            graphic->DrawRect();
        }
        KitSetMaskTest(0);
    }
    graphic->DrawDesignImage(kChildFace, 0, 0, -1, true, -1, -1, -1);
    graphic->DrawDesignImage(kChildFrame, 0, 0, -1, true, -1, -1, -1);
    if (!hovered) return;
    graphic->DrawDesignText({kChildName, *name, 0, 0, -1, 1, -1, -1});
    // Line i goes to row i of the lines child.
    for (int i = 0; i < lineCount; ++i) graphic->DrawDesignText({kChildLines, lines[i], 0, i, -1, 1, -1, -1});
}
