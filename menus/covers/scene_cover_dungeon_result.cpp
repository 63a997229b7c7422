/*
 * Shows the tally at the end of a dungeon trip and settles its sales. Open moves each material's
 * trip count into storage, adds a tenth of the sale's worth to the funds, and sets each result
 * line's target from the floor counters, adding the funds gained and the debt removed to their
 * lines. Command advances the transition once a frame: fade-in, band opening, a hold that falls
 * only while Draw has the lines counting, and a fade-out that waits for the resume list before
 * Close. Draw opens the band and reveals the lines one after another.
 */
#include "menus/covers/scene_cover_dungeon_result.h"

#include <algorithm>
#include <cmath>

#include "field/party/player_fields.h"
#include "menus/base/dialog_exchange.h"
#include "framework/gadget_controller.h"
#include "framework/gadget_set.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/scene_gadget_set.h"
#include "framework/scene_param.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {
constexpr int kFadeFrames = 20, kHoldFrames = 240;
constexpr int kLineWait = 30;
constexpr int kBandFrames = 10;
constexpr int kMaterials = 500;
constexpr int kMerchantsFlag = 126;
constexpr int kTownGreetingFlag = 181;
constexpr int kBackground = 8;
constexpr int kImageBand = 583;
constexpr int kChildBand = 188;
constexpr int kChildLabel = 191;
constexpr int kChildFigure = 197;
constexpr int kChildUnit = 497;
constexpr int kBandSound = 103;
constexpr int kCountSound = 102;
constexpr int kCountSteps = 25;
// Worth beyond this is not told apart; it keeps the arithmetic exact.
constexpr double kMaxWorth = 1e15;
}  // namespace

double SceneCoverDungeonResult::MaterialValue(int level, int meanLevel, bool tripled) {
    const long long L = level;
    const long long n = std::max(1, meanLevel);
    // Worth is trunc((L² + 1.5) × n × (L + 1) × 5), where n is the mean level (at least 1). It is
    // tripled when kMerchantsFlag is set, clamped, and rounded down to a step. Level 2 with mean
    // level 3 gives 5.5 × 45 = 247.5, truncated to 247 and stepped to 245.
    double x = std::trunc((static_cast<double>(L * L) + 1.5) * static_cast<double>(n * (L + 1) * 5));
    if (tripled) x *= 3;
    x = std::clamp(x, -kMaxWorth, kMaxWorth);
    // Steps are 5 up to 1,000, 10 up to 10,000, 100 up to 100,000, then 1,000, and any worth ends
    // at least 1.
    const double step = x <= 1000 ? 5 : x <= 10000 ? 10 : x <= 100000 ? 100 : 1000;
    return std::max(1.0, std::trunc(x / step) * step);
}

double SceneCoverDungeonResult::MaterialValue(int material) const {
    const Player& block = file->player;
    const bool tripled = block.gameFlags[kMerchantsFlag] != 0;
    return MaterialValue(data->UnitMaterial[material].level, block.materials[material].meanLevel, tripled);
}

double SceneCoverDungeonResult::SellMaterials(Player& block, const ManagerGadgetData& data) {
    const bool tripled = block.gameFlags[kMerchantsFlag] != 0;
    double total = 0.0;
    for (int m = 0; m < kMaterials; ++m) {
        MaterialRecord& record = block.materials[m];
        const int count = record.tripCount;
        // Only materials gathered this trip are sold. Each is added to storage with saturation and
        // its trip count cleared, so a second call sells nothing.
        if (count == 0) continue;
        const double value = MaterialValue(data.UnitMaterial[m].level, record.meanLevel, tripled);
        record.storedCount = Saturate(static_cast<long long>(record.storedCount) + count);
        record.tripCount = 0;
        total += value * count;
    }
    return total;
}

int SceneCoverDungeonResult::CountStep(int shown, int target) {
    if (shown == target) return shown;
    // Each step is a 25th of the target, at least 1, and the last one stops on the target:
    // counting from 0 toward 100 goes 4, 8, … and arrives after 25 calls.
    const long long next = static_cast<long long>(shown) + std::max(1, target / kCountSteps);
    return static_cast<int>(std::min<long long>(next, target));
}

void SceneCoverDungeonResult::Open() {
    StartOpen();
    param->FieldResume = 0;
    param->CoverResume = 0;
    fadeIn = hold = fadeOut = 0;
    fadeInLength = holdLength = fadeOutLength = 0;
    transition.Start(u"", kFadeFrames, kHoldFrames, kFadeFrames);
    for (int k = 0; k < kLines; ++k) {
        ResultLine& line = lines[k];
        line.wait = kLineWait;
        line.shown = 0;
        line.present = data->StageDungeonResult[k].valid;
        line.target = param->floor.Counter(k);
    }
    Player& block = file->player;
    const long long fundsBefore = PlayerInt(block, PlayerCounter::Funds);
    const long long debtBefore = PlayerInt(block, PlayerCounter::Debt);
    const double total = SellMaterials(block, *data);
    player.AddFunds(TruncSaturate(total / 10));
    // Funds and debt are read back after AddFunds, so the lines add what the funds actually gained
    // and what the debt actually lost.
    lines[kFundsLine].target = Saturate(lines[kFundsLine].target + PlayerInt(block, PlayerCounter::Funds) - fundsBefore);
    lines[kDebtLine].target = Saturate(lines[kDebtLine].target + debtBefore - PlayerInt(block, PlayerCounter::Debt));
    bandCounter = kBandFrames;
    bandLength = kBandFrames;
    bandHeight = 0;
    countingStarted = 0;
    // The music stops where it is, to resume from there later.
    if (sound) sound->bgm.StopTrack(-1, false);
    sceneGadget->autoSaver.countdown = kAutoSaveFrames;
    block.gameFlags[TownFlag::ResultCoverShowing] = 1;
}

bool SceneCoverDungeonResult::Command(int code) {
    UpdateTimers();
    // The scenes below get no keys while the tally shows.
    gadget->controller.codesAvailable = 0;
    // Each call drops ids outside 0–99 and ids whose record is no longer visible; the fade-out
    // waits until none remain.
    param->resumeList.remove_if(
        [this](int id) { return id < 0 || id >= 100 || !param->records[id].isVisible; });
    if (!record->isOpen) return false;
    if (code == InputCode::None) {
        InterfaceTransition& t = transition;
        if (t.fadeIn > 0) {
            --t.fadeIn;
        } else if (t.hold > 0) {
            // The band's countdown runs before the hold, with the band sound on the frame it
            // reaches 1.
            if (bandCounter > 0) {
                --bandCounter;
                if (bandCounter == 1 && sound) sound->se.Play(kBandSound, 1.0);
                return true;
            }
            param->FieldResume = 1;
            // The hold falls only on frames after Draw found no line still waiting.
            if (countingStarted) --t.hold;
        } else if (t.fadeOut > 0 && param->resumeList.empty()) {
            if (--t.fadeOut == 0) Close();
        }
    } else if (code == InputCode::Decide || code == InputCode::Cancel) {
        hold = 0;   // the base hold is already 0: the tally cannot be skipped
    }
    // While FieldResume is 0, every code is reported handled; once it is set, only real key codes
    // are.
    if (param->FieldResume == 0) return true;
    return code != InputCode::None;
}

void SceneCoverDungeonResult::Close() {
    StartClose();
    param->CoverResume = 1;
    Player& block = file->player;
    block.gameFlags[kTownGreetingFlag] = 1;
    block.gameFlags[GameFlag::MaterialGiftTaken] = 0;
    block.gameFlags[TownFlag::ResultCoverShowing] = 0;
}

void SceneCoverDungeonResult::Draw() {
    const InterfaceTransition& t = transition;
    double opacity = 0;
    // Opacity rises over the fade-in, stays full through the hold and falls over the fade-out.
    if (t.fadeIn >= 1)
        opacity = 1.0 - t.fadeIn / t.fadeInLength;
    else if (t.hold > 0)
        opacity = 1.0;
    else if (t.fadeOut >= 1)
        opacity = t.fadeOut / t.fadeOutLength;
    ApplyBlendMode(KitBlendAlpha, opacity * 255);
    if (t.fadeIn > 0) return;
    graphic->DrawBackground(kBackground);
    param->FieldResume = 1;
    DrawBand(kImageBand, kChildBand);
    // Lines stay hidden until the band countdown ends, and DrawBand keeps that countdown from
    // ending until the band is full height.
    if (bandCounter > 0 || t.fadeIn > 0) return;

    countingStarted = 1;
    int row = 0;
    for (int k = 1; k < kLines; ++k) {
        ResultLine& line = lines[k];
        if (!line.present) continue;
        // A waiting line stops the loop, so each line's 30-frame wait begins only once the lines
        // before it are shown, and the hold cannot advance meanwhile.
        if (line.wait > 0) {
            // The lines after this one wait their turn.
            --line.wait;
            countingStarted = 0;
            return;
        }
        if (line.shown != line.target) {
            line.shown = CountStep(line.shown, line.target);
            if (graphic->animationCounter % 2 == 0 && sound) sound->se.Play(kCountSound, 1.0);
        }
        const KitColor colour = line.target == 0 ? KitMakeColor(144, 144, 144) : KitMakeColor(255, 255, 255);
        const StageDungeonResultRow& texts = data->StageDungeonResult[k];
        graphic->DrawDesignText({kChildLabel, texts.GetText1(), 0, row, colour, 1, -1, -1});
        graphic->DrawDesignText({kChildFigure, FormatText(u"%d", {line.shown}), 0, row, colour, 1, -1, -1});
        graphic->DrawDesignText({kChildUnit, texts.GetText2(), 0, row, colour, 1, -1, -1});
        ++row;
    }
}

void SceneCoverDungeonResult::DrawBand(int imageId, int child) {
    const ImageRow& picture = data->Image[imageId];
    const int h = picture.height;
    // The band opens as bandCounter runs from bandLength down to 0. At 5 of 10 the target is half
    // the picture's height, which bandHeight then approaches.
    const double open = bandLength > 0 ? 1.0 - static_cast<double>(bandCounter) / bandLength : 1.0;
    Approach(&bandHeight, static_cast<int>(open * h), 3.0);
    // The tick keeps counting down until the band is fully open.
    if (bandHeight < h && bandCounter < 1) bandCounter = 1;
    const DesignScreenChildRow& c = data->DesignScreenChild[child];
    // The band is centred where the picture would stand at the layout child, and it spans the full
    // 1280 width.
    const int centre = c.y + data->DesignScreen[c.screen].y + h / 2;
    graphic->x1 = 0;
    graphic->x2 = 1280;
    graphic->y1 = centre - bandHeight / 2;
    graphic->y2 = graphic->y1 + bandHeight;
    graphic->image = picture.graph;
    graphic->DrawRect();
}
