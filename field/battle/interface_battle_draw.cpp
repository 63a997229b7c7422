// The battle picture: the opening transition out of the dungeon view, the
// blurred background, the enemy groups and the panels sliding in and out.
#include <algorithm>

#include "field/battle/interface_battle.h"
#include "framework/damage_number.h"
#include "framework/helpers.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "kit/kit.h"

namespace {

constexpr int kScreenW = 1280;
constexpr int kScreenH = 720;
constexpr int kWindowMask = 893;
constexpr int kArrivalSound = 47;
constexpr double kSlideDivisor = 3;
constexpr int kIntroFrames = 10;
constexpr int kBackgroundBlur = 7;   // about the spread of shifts of 10 pixels each way

// The slides in the order of their arrival-sound bytes.
enum Slide { kUnits, kInfo, kList, kLog, kCommand, kResult };

}  // namespace

void InterfaceBattle::Draw() {
    ManagerGraphic* graphic = context.graphic;
    if (graphic == nullptr || context.sceneParam == nullptr || !Request().drawReady) return;
    BeginTransition();
    graphic->offsetX = graphic->offsetY = 0;
    DrawTransition();
    KitSetBlendMode(KitBlendNone, 0);

    // Plays the arrival sound of a slide once, when its test first holds.
    auto arrive = [this](Slide slide, bool arrived) {
        std::uint8_t& played = slideSoundPlayed[slide];
        if (!arrived || played) return;
        played = 1;
        if (context.sound != nullptr) context.sound->se.Play(kArrivalSound, 1.0);
    };
    auto atX = [graphic](int x) {
        graphic->offsetX = x;
        graphic->offsetY = 0;
    };

    if (!panelsLeaving) {
        // One after another: each panel starts once the one before has all but arrived.
        Approach(&unitsOffset, 0, kSlideDivisor);
        arrive(kUnits, unitsOffset >= -1);
        atX(unitsOffset);
        DrawEnemyGroups();
        DrawEnemyDetail();
        if (unitsOffset >= -9) {
            Approach(&listOffset, 0, kSlideDivisor);
            arrive(kList, listOffset < 2);
        }
        atX(listOffset);
        DrawEnemyList();
        if (listOffset < 10) {
            Approach(&logOffset, 0, kSlideDivisor);
            arrive(kLog, logOffset >= -1);
        }
        atX(logOffset);
        script.DrawLog();
        if (logOffset >= -9) {
            Approach(&commandOffset, 0, kSlideDivisor);
            arrive(kCommand, commandOffset < 2);
        }
        atX(commandOffset);
        DrawCommands();
    } else {
        Approach(&unitsOffset, -1000, kSlideDivisor);
        atX(unitsOffset);
        DrawEnemyGroups();
        DrawEnemyDetail();
        if (unitsOffset < -990) Approach(&listOffset, 1000, kSlideDivisor);
        atX(listOffset);
        DrawEnemyList();
        if (listOffset > 990) Approach(&logOffset, -1000, kSlideDivisor);
        atX(logOffset);
        script.DrawLog();
        if (logOffset < -990) Approach(&commandOffset, 1000, kSlideDivisor);
        atX(commandOffset);
        DrawCommands();
        if (commandOffset > 990) {
            Approach(&resultOffset, 0, kSlideDivisor);
            arrive(kResult, resultOffset < 1);
        }
        graphic->offsetX = 0;
        graphic->offsetY = resultOffset;
        DrawChest();
    }
    graphic->offsetX = graphic->offsetY = 0;
    DrawEffects();
    // The damage numbers rise above all of this: the main scene draws them
    // after the battle, once a frame.
}

void InterfaceBattle::DrawEffects() {
    // The presentation's hits, criticals and misses start cues here; they are
    // counted and drawn as the overlay does its own.
    direct.StepAndDraw();
    KitSetBlendMode(KitBlendNone, 0);
    KitSetBrightness(255, 255, 255);
}

bool InterfaceBattle::OpeningCapturesField() const {
    if (context.sceneParam == nullptr) return false;
    const BattleRequest& request = Request();
    return request.drawReady && !request.transitionStarted && request.BattleActive;
}

void InterfaceBattle::AskOpeningScreensAhead() {
    if (openingScreensAsked || context.graphic == nullptr) return;
    openingScreensAsked = 1;
    context.graphic->AskOneOff(
        [this] {
            context.graphic->GetMakeGraph(kCaptureGraph);
            context.graphic->GetMakeScreen(kBackgroundScreen);
            if (tintedBackground <= 0) tintedBackground = KitCreateScreenImage(kScreenW, kScreenH, 0);
        },
        1);
}

bool InterfaceBattle::CoversField() const {
    if (context.graphic == nullptr || context.sceneParam == nullptr) return false;
    const BattleRequest& request = Request();
    // Past the opening's building frames DrawTransition copies it first,
    // unblended; before it only the swelling view and its veil.
    return request.drawReady && request.BattleActive && request.transitionStarted && introFrame > kIntroFrames &&
           tintedBackground > 0;
}

void InterfaceBattle::BeginTransition() {
    BattleRequest& request = Request();
    if (request.transitionStarted) return;
    KitSetMaskTest(0);
    request.transitionStarted = 1;
    request.transitionLength = request.episodeBattle ? 60 : 40;
    request.transitionCounter = request.transitionLength;
    ManagerGraphic& graphic = *context.graphic;
    if (request.BattleActive) {
        const KitImageHandle capture = graphic.GetMakeGraph(kCaptureGraph);
        if (capture > 0) KitCopyDrawTargetToImage(0, 0, kScreenW, kScreenH, capture);
    }
    graphic.MaskFromImage(kWindowMask);
}

void InterfaceBattle::DrawTransition() {
    BattleRequest& request = Request();
    ManagerGraphic& graphic = *context.graphic;
    const KitImageHandle view = graphic.GetMakeGraph(kCaptureGraph);
    const int length = std::max(1, request.transitionLength);
    int& c = request.transitionCounter;
    if (c > 0) {
        // The dungeon view swells and bleaches out. The view thinned over
        // its own copy would change no pixel, so it is copied once.
        KitDrawImageStretched(0, 0, kScreenW, kScreenH, view, 0);
        --c;
        ApplyBlendMode(KitBlendAlpha, static_cast<double>(c) / length * 155);
        const int d = (length - c) * kScreenW / length;
        const int e = (length - c) * kScreenH / length;
        KitDrawImageStretched(-d, -e, kScreenW + d, kScreenH + e, view, 0);
        if (c > 0) KitDrawRectangle(0, 0, kScreenW, kScreenH, KitMakeColor(255, 255, 255), 1);
    }

    if (introFrame > kIntroFrames) {
        // The background shows and the captured view fades out over it.
        const double x = introFadeTotal > 0 ? 1.0 - static_cast<double>(introFade) / introFadeTotal : 1.0;
        if (introFade > 0) --introFade;
        ApplyBlendMode(KitBlendNone, x * 255);
        KitDrawImageStretched(0, 0, kScreenW, kScreenH, tintedBackground, 0);
        const int a = static_cast<int>((1.0 - x) * 255);
        ApplyBlendMode(KitBlendAlpha, a);
        if (a > 0) KitDrawImageStretched(0, 0, kScreenW, kScreenH, view, 0);
        return;
    }
    // The background is a blurred copy of the view, made over the first
    // three of the ten building frames (copy, blur, tint: no frame pays for
    // all three) and shown only after them. Faint shifted copies summed over
    // the ten frames left a mesh of the shifts and, blended in steps of
    // 10/255, stopped up to 25 levels short of the picture in blocks.
    const int step = introFrame++;
    if (step == 0) {
        const KitScreenHandle background = graphic.GetMakeScreen(kBackgroundScreen);
        KitSetBlendMode(KitBlendNone, 0);
        KitSetDrawTarget(background);
        KitDrawImageStretched(0, 0, kScreenW, kScreenH, view, 0);
        KitSetDrawTarget(KitBackScreen);
    } else if (step == 1) {
        KitBlurImage(graphic.GetMakeScreen(kBackgroundScreen), kBackgroundBlur);
    } else if (step == 2) {
        int blend = KitBlendNone, blendParam = 0;
        KitGetBlendMode(&blend, &blendParam);
        KitSetBlendMode(KitBlendNone, 0);
        if (tintedBackground <= 0) tintedBackground = KitCreateScreenImage(kScreenW, kScreenH, 0);
        KitSetDrawTarget(tintedBackground);
        KitSetBrightness(200, 255, 255);
        KitDrawImageStretched(0, 0, kScreenW, kScreenH, graphic.GetMakeScreen(kBackgroundScreen), 0);
        KitSetBrightness(255, 255, 255);
        KitSetDrawTarget(KitBackScreen);
        KitSetBlendMode(blend, blendParam);
    }
    KitSetBrightness(255, 255, 255);
}

void InterfaceBattle::DrawEnemyGroups() {
    // No enemy pictures while they slide.
    if (unitsOffset != 0) return;
    ManagerGraphic& graphic = *context.graphic;
    enemyGraph.NextFrame();
    for (int g : {0, 2, 1}) {
        BattleUnit* shown = nullptr;
        BattleUnit* group = &enemyUnits[g * kEnemyGroupSlots];
        for (int j = 0; j < kEnemyGroupSlots && shown == nullptr; ++j)
            if (group[j].Living()) shown = &group[j];
        // The hit rules blink the unit that was hit; its group's picture shows it.
        for (int j = 0; j < kEnemyGroupSlots; ++j) {
            BattleUnit& u = group[j];
            if (shown != nullptr && &u != shown && u.blinkRemaining > shown->blinkRemaining) {
                shown->blinkRemaining = u.blinkRemaining;
                shown->blinkTotal = u.blinkTotal;
            }
        }
        if (shown != nullptr) {
            graphic.ResetDrawState();
            graphic.InitColors();
            enemyGraph.Draw(*shown, g);
        }
        for (int j = 0; j < kEnemyGroupSlots; ++j) {
            BattleUnit& u = group[j];
            if (u.blinkRemaining > 0) --u.blinkRemaining;
        }
    }
    enemyGraph.TickGroups();
}
