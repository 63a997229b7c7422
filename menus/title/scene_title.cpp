#include "menus/title/scene_title.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/gadget_controller.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_selecter.h"
#include "framework/scene_gadget_set.h"
#include "framework/sound_set.h"
#include "framework/spine.h"
#include "kit/kit.h"
#include "scenario/manager_event.h"
#include "tables/manager_gadget_data.h"

namespace {

constexpr int kImageSky = 705, kImageShutter = 706, kImageLogo = 707, kImageLight = 708;
constexpr int kChildNotice = 270, kChildPrompt = 275, kChildVersion = 276;
constexpr int kTextQuestion = 347, kTextNewGame = 348, kTextLoad = 349, kTextQuit = 350;
constexpr int kTextPrompt = 353, kTextNotice = 354, kTextOptions = 358;
constexpr int kQuestionSound = 61, kDecideSound = 16, kShutterSound = 32;
constexpr int kSceneLoad = 2, kSceneOptions = 3, kSceneStart = 10;
constexpr int kScreenW = 1280, kScreenH = 720, kMiddle = 360;
constexpr int kSkyTravel = 480, kLightHeight = 1600, kLightTravel = -680;

}  // namespace

void SceneTitle::Reset() {
    record->menuDepth = 0;
    debug.SetContext(Context());
    debug.Reset();
}

void SceneTitle::Open() {
    StartOpen();
    record->lastIndex[0][0] = 3;
    shutter = shutterLength = kShutterFrames;
    glow = glowLength = kGlowFrames;
    textFade = textFadeLength = kTextFrames;
    logoSpeed = 1.0;
    logoPosition = -kScreenH;
    // The work screens the still layers are kept on are made now, with the
    // title's sheets, not on the frame the glow ends in the middle of play.
    if (graphic) {
        graphic->GetWorkScreen(0);
        graphic->GetWorkScreen(1);
    }
    if (sound && data) {
        // Whatever plays fades out through the music player's own update.
        for (SoundBgmRow& row : data->SoundBgm) {
            if (row.handle == 0) continue;
            row.playing = 0;
            const std::int64_t position = KitGetSoundPlayPosition(row.handle);
            if (position >= 0) row.resumePosition = static_cast<TableInt>(std::min<std::int64_t>(position, INT32_MAX));
        }
        sound->bgm.currentId = 0;
        sound->bgm.ApplyVolume();
        sound->bgm.Load(kMusic);
        if (SoundBgmRow* row = data->SoundBgm.Edit(kMusic)) row->keepLoaded = 1;
    }
    if (event) event->Reset();
}

bool SceneTitle::Command(int code) {
    switch (code) {
        case InputCode::None:
            if (glow > 0) --glow;
            if (glow <= 1 && sound) sound->bgm.Play(kMusic, 1, false, 1);
            break;
        case InputCode::Decide:
        case InputCode::Cancel:
        case InputCode::Extra1:
        case InputCode::Extra2:
            if (!OpeningDone()) {
                shutter = glow = textFade = 0;
                break;
            }
            AskTitleMenu();
            break;
        default: break;
    }
    return true;
}

void SceneTitle::AskTitleMenu() {
    SceneGadgetSelecterFlex& selecter = sceneGadget->selecterMenu;
    selecter.Begin(1, 1, 1, 1);
    selecter.SetTitle(player.GetSystemMessage(kTextQuestion), kQuestionSound, -1);
    for (const auto& [text, value] : {std::pair{kTextNewGame, kNewGame}, std::pair{kTextLoad, kLoad},
                                      std::pair{kTextOptions, kOptions}, std::pair{kTextQuit, kQuit}}) {
        SelecterChoice choice;
        choice.label = player.GetSystemMessage(text);
        choice.value = value;
        choice.decideSound = kDecideSound;
        selecter.AddChoice(choice);
    }
    switch (selecter.Ask(*record, 0)) {
        case kNewGame: param->records[kSceneStart].openRequest = 1; break;
        case kLoad: param->records[kSceneLoad].openRequest = 1; break;
        case kOptions: param->records[kSceneOptions].openRequest = 1; break;
        case kQuit: Close(); break;
        default: break;  // still open, or cancelled
    }
}

void SceneTitle::DrawLayer(int imageId, int x1, int y1, int x2, int y2, double glowAlpha, bool ontoBlack,
                           bool byRows) {
    const KitImageHandle picture = data->Image[imageId].graph;
    // Wholly off the screen, as the logo is until it falls: no pixel to change.
    if (x2 <= 0 || y2 <= 0 || x1 >= kScreenW || y1 >= kScreenH) return;
    graphic->x1 = x1;
    graphic->y1 = y1;
    graphic->x2 = x2;
    graphic->y2 = y2;
    graphic->image = picture;
    // Adding an opaque picture onto black gives its own pixels: a copy.
    if (ontoBlack && KitImageIsOpaque(picture)) KitSetBlendMode(KitBlendNone, 0);
    else KitSetBlendMode(KitBlendAdd, 255);
    DrawLayerRows(byRows);
    ApplyBlendMode(KitBlendAlpha, glowAlpha * 255);
    DrawLayerRows(byRows);
}

// While the glow runs the layers move each frame: one stretched a whole
// power of two taller is drawn from the source rows that reach the screen,
// each landing on the same screen rows as in the whole stretch, so the rows
// off the screen cost nothing. At full glow the blend is SDL's own scaled
// one, whose steps differ for a part: the still layers, drawn once, are
// drawn whole.
void SceneTitle::DrawLayerRows(bool byRows) {
    if (glow < 1 || !byRows) {
        graphic->DrawRect();
        return;
    }
    int l, t, r, b, width = 0, height = 0;
    graphic->ShakeRect(&l, &t, &r, &b);
    l += graphic->offsetX, r += graphic->offsetX;
    t += graphic->offsetY, b += graphic->offsetY;
    const int scale = KitQueryImageSize(graphic->image, &width, &height) == 0 && height > 0 && r - l == width &&
                              (b - t) % height == 0 ? (b - t) / height : 1;
    if (scale <= 1 || (scale & (scale - 1)) != 0 || (t >= 0 && b <= kScreenH)) {
        graphic->DrawRect();
        return;
    }
    const int first = std::max(0, -t / scale);
    const int last = std::min(height, (kScreenH - t + scale - 1) / scale);
    if (first >= last) return;
    KitDrawImagePartStretched(l, t + first * scale, r, t + last * scale, 0, first, width, last - first, graphic->image, 1);
}

// What the still layers look like: their pictures, glow and whether the
// logo is among them. Tagged so no other user of the work screen can
// match it.
std::uint64_t SceneTitle::LayerKey(int glow255, bool withLogo) const {
    std::uint64_t key = withLogo ? 0x7469746cull : 0x736b796cull; // "titl", "skyl"
    for (int id : {kImageSky, kImageLight, kImageLogo})
        key = key * 1000003u + static_cast<std::uint32_t>(data->Image[id].graph);
    return key * 1000003u + static_cast<std::uint32_t>(glow255);
}

void SceneTitle::Draw() {
    if (shutter > 0) --shutter;
    const double t1 = glowLength > 0 ? static_cast<double>(glow) / glowLength : 0.0;
    const double g = std::min(1.0, 1.0 - t1);
    const double d = std::min(1.0, t1);
    record->fadeAlpha = g;

    // The logo falls once the glow is over and bounces, each bounce half the last.
    if (glow >= 1) {
        logoSpeed = 1.0;
        logoPosition = -kScreenH;
    } else {
        if (textFade > 0) --textFade;
        logoSpeed += 2;
        logoPosition += logoSpeed;
        if (logoPosition > 0) {
            logoPosition = 0;
            logoSpeed = -logoSpeed * 0.5;
        }
    }
    // Layer one rises from 480 to 0 and glows in; layer two, stretched tall,
    // slides up to rest at the top; then the logo.
    const int skyY = static_cast<int>(std::trunc(d * kSkyTravel));
    const int lightTop = std::min(0, static_cast<int>(std::trunc(d * kLightTravel)));
    const int logoY = static_cast<int>(std::trunc(logoPosition));
    const auto drawBackLayers = [&] {
        // The sky's two copies meet without overlapping, each onto black.
        // With the kit's shortcuts off (tests comparing both roads) the
        // target is never known to be black and every layer is drawn whole.
        const ImageRow& sky = data->Image[kImageSky];
        const bool shortcuts = KitDrawTargetIsCleared() != 0;
        for (int y : {skyY, skyY - kScreenH})
            DrawLayer(kImageSky, 0, y, sky.width, y + sky.height, g, shortcuts && sky.height <= kScreenH, shortcuts);
        DrawLayer(kImageLight, 0, lightTop, kScreenW, lightTop + kLightHeight, g, false, shortcuts);
    };
    const auto drawLogo = [&] { DrawLayer(kImageLogo, 0, logoY, kScreenW, logoY + kScreenH, g, false, false); };
    // Once the glow is over the sky and the light stand still while the
    // logo bounces, and once it rests nothing moves: what stands still is
    // drawn once on black into a work screen, then copied, which gives the
    // same pixels when nothing is under them yet. The layers with the
    // resting logo have a screen of their own, so each bounce costs no
    // drawing anew.
    const bool still = glow < 1 && graphic->offsetX == 0 && graphic->offsetY == 0;
    const bool cached = still && KitDrawTargetIsCleared() && graphic->GetWorkScreen(0) > 0 &&
                        graphic->GetWorkScreen(1) > 0;
    if (cached) {
        const bool logoRests = logoY == 0;
        const int glow255 = static_cast<int>(g * 255);
        const auto fill = [&](int slot, std::uint64_t key, const auto& draw) {
            if (graphic->workScreenKeys[slot] == key) return;
            const int target = KitGetDrawTarget();
            KitSetDrawTarget(graphic->workScreens[slot]);
            KitClearDrawTarget(nullptr);
            draw();
            KitSetDrawTarget(target);
            graphic->workScreenKeys[slot] = key;
        };
        const std::uint64_t backKey = LayerKey(glow255, false);
        fill(0, backKey, drawBackLayers);
        if (logoRests)
            fill(1, LayerKey(glow255, true), [&] {
                KitSetBlendMode(KitBlendNone, 0);
                KitDrawImage(0, 0, graphic->workScreens[0], 0);
                drawLogo();
            });
        KitSetBlendMode(KitBlendNone, 0);
        KitDrawImage(0, 0, graphic->workScreens[logoRests ? 1 : 0], 0);
        if (!logoRests) drawLogo();
    } else {
        drawBackLayers();
        drawLogo();
    }

    const double f = textFadeLength > 0 ? 1.0 - static_cast<double>(textFade) / textFadeLength : 1.0;
    const std::array<TextPlacement, 3> texts = Texts();
    ApplyBlendMode(KitBlendAlpha, (100 + 155 * TriangleCurve(record->frames600 % 60, 60)) * f);
    graphic->DrawDesignText(texts[0]);
    ApplyBlendMode(KitBlendAlpha, f * 255);
    graphic->DrawDesignText(texts[1]);
    graphic->DrawDesignText(texts[2]);

    if (shutter >= 1) DrawShutter();
    KitSetBlendMode(KitBlendNone, 0);
    KitSetBrightness(255, 255, 255);
}

// The prompt, the notice and the version, in the order they are drawn.
std::array<TextPlacement, 3> SceneTitle::Texts() {
    std::array<TextPlacement, 3> texts;
    texts[0].child = kChildPrompt;
    texts[0].text = player.GetSystemMessage(kTextPrompt);
    texts[1].child = kChildNotice;
    texts[1].text = player.GetSystemMessage(kTextNotice);
    texts[2].child = kChildVersion;
    texts[2].text = GameVersion;
    return texts;
}

void SceneTitle::ReadyFirstFrame() {
    if (!graphic) return;
    for (const TextPlacement& text : Texts()) graphic->ReadyDesignText(text);
    // The sky is copied onto black from the first frame on.
    if (data) KitReadyImage(data->Image[kImageSky].graph);
}

void SceneTitle::DrawShutter() {
    if (shutter == shutterLength - 1 && sound) sound->se.Play(kShutterSound, 1.0);
    KitSetBlendMode(KitBlendAlpha, 255);
    graphic->image = data->Image[kImageShutter].graph;
    const double keptStep = graphic->easeStep;
    int kept[4];
    std::copy(std::begin(graphic->easeAmplitude), std::end(graphic->easeAmplitude), kept);
    graphic->easeStep = shutterLength > 0 ? (shutterLength - shutter) * 100.0 / shutterLength : 100.0;
    // The top half: its bottom edge withdraws from the middle to the top.
    std::fill(std::begin(graphic->easeAmplitude), std::end(graphic->easeAmplitude), 0);
    graphic->easeAmplitude[3] = kMiddle;
    graphic->x1 = 0;
    graphic->x2 = kScreenW;
    graphic->y1 = 0;
    graphic->y2 = 0;
    graphic->DrawRect();
    // The bottom half: its top edge withdraws from the middle to the bottom.
    graphic->easeAmplitude[3] = 0;
    graphic->easeAmplitude[1] = -kMiddle;
    graphic->y1 = kScreenH;
    graphic->y2 = kScreenH;
    graphic->DrawRect();
    std::copy(std::begin(kept), std::end(kept), graphic->easeAmplitude);
    graphic->easeStep = keptStep;
}
