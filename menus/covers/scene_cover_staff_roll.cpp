/*
 * Plays the ending sequence. Command counts down a black fade-in, one step per code it receives.
 * After that, Draw fades in a still picture frame by frame and then cross-fades twelve slide pages
 * on their own timers. Pages 12 and 13 show the thanks and cast credits and page 14 the play
 * times. Only Decide moves past a page, so it can also skip slides, and Decide on page 14 closes
 * the cover and raises the controller's restart request. Extra1 restarts the whole roll from the
 * top.
 */
#include "menus/covers/scene_cover_staff_roll.h"

#include <algorithm>

#include "field/party/player_fields.h"
#include "framework/gadget_controller.h"
#include "framework/gadget_set.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "framework/sound_set.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {
constexpr int kFadeInFrames = 40;
constexpr int kPictureFadeFrames = 40;
constexpr int kImagePicture = 686;
constexpr int kChildCredits = 616;
constexpr int kChildTimeLabels = 248;
constexpr int kChildTimes = 250;
constexpr int kChildClosing = 251;
constexpr int kBackgroundThanks = 131;
constexpr int kBackgroundCast = 132;
constexpr int kFinalChapter = 8;
constexpr long long kFramesPerHour = 216000;
constexpr long long kMaxHours = 999;

// Page by page, the background faded from and the one faded to.
constexpr int kSlides[SceneCoverStaffRoll::kSlidePages][2] = {
    {0, 120},   {120, 121}, {121, 122}, {122, 123}, {123, 124}, {124, 125},
    {125, 126}, {126, 130}, {130, 128}, {128, 129}, {129, 127}, {127, 0},
};

// The thanks page: SystemMessage rows by text row.
constexpr int kThanks[][2] = {{178, 0}, {179, 2}, {180, 3}, {181, 4}, {182, 5}};
// The cast page; each row on a line of its own.
constexpr int kCast[][2] = {{183, 0}, {185, 3}, {186, 4}, {187, 5}, {188, 7}, {189, 8}};
constexpr int kCastUnknownRow = 2;

void DrawScreenBox(ManagerGraphic* g, KitColor colour) {
    g->x1 = 0;
    g->y1 = 0;
    g->x2 = 1280;
    g->y2 = 720;
    g->DrawRectBox(true, colour);
}
}  // namespace

// Any page outside 0..11, the credit pages included, gives background 0 both ways.
int SceneCoverStaffRoll::PreviousSlide(int p) { return p >= 0 && p < kSlidePages ? kSlides[p][0] : 0; }
int SceneCoverStaffRoll::CurrentSlide(int p) { return p >= 0 && p < kSlidePages ? kSlides[p][1] : 0; }

std::u16string SceneCoverStaffRoll::PlayTimeText(long long frames) {
    // Negative counts print as 0:00:00. Minutes and seconds come from the seconds left within the
    // hour. For example, 223260 frames is 3721 seconds, which is 1 hour with 121 seconds left,
    // shown as 1:02:01. Past 999 hours the hour figure stays at 999 while the rest keeps counting.
    frames = std::max(0LL, frames);
    const long long hours = frames / kFramesPerHour;
    const long long rest = frames / 60 - 3600 * hours;
    return FormatText(u"%d:%02d:%02d", {std::min(hours, kMaxHours), rest / 60, rest % 60});
}

// Rewinds every timer and the page, then takes this run's play time and the lifetime total from
// the save data. Without a file the two times keep what they held.
void SceneCoverStaffRoll::ResetStaffRoll() {
    fadeIn = kFadeInFrames;
    pictureFade = kPictureFadeFrames;
    slideFade = slideFadeLength;
    slideHold = slideHoldLength;
    page = 0;
    if (sound) sound->me.Stop(-1);
    if (file) {
        playTime = file->player.counters[Player::kPlayFrames];
        totalPlayTime = file->systemSave.options[SystemSave::kOptionTotalPlayTime];
    }
}

void SceneCoverStaffRoll::Open() {
    StartOpen();
    ResetStaffRoll();
}

bool SceneCoverStaffRoll::Command(int code) {
    if (!record->isOpen) return false;
    if (code == InputCode::Extra1) {
        ResetStaffRoll();
        return true;
    }
    // The black fade-in advances one step per code received, not per drawn frame, and input does
    // nothing else until it ends.
    if (fadeIn > 0) {
        --fadeIn;
        return true;
    }
    // Past the fade-in only Decide acts: it moves one page on, even during the automatic slides.
    if (code != InputCode::Decide) return true;
    if (page < kLastPage) {
        ++page;
    } else {
        Close();
        gadget->RestartRequest = 1;
    }
    return true;
}

void SceneCoverStaffRoll::Draw() {
    graphic->textColour = KitMakeColor(255, 255, 255);
    graphic->edgeColour = KitMakeColor(155, 255, 144);
    graphic->textScale = 1.0;
    // fadeIn is an int and fadeInLength a double, so the share is fractional. The black box rises
    // from clear to opaque as fadeIn counts down to 0.
    ApplyBlendMode(KitBlendAlpha, (1.0 - fadeIn / fadeInLength) * 255);
    DrawScreenBox(graphic, KitMakeColor(0, 0, 0));
    if (fadeIn >= 1) return;
    ApplyBlendMode(KitBlendAlpha, (1.0 - pictureFade / pictureFadeLength) * 255);
    graphic->x1 = 0;
    graphic->y1 = 0;
    graphic->DrawImage(kImagePicture);
    // This fade runs per drawn frame; slides and credits wait until it ends.
    if (pictureFade >= 1) {
        --pictureFade;
        return;
    }
    DrawSlides();
    DrawCredits();
}

void SceneCoverStaffRoll::DrawSlides() {
    // g is the share of the cross-fade still to run. The outgoing slide is drawn at g and the
    // incoming one at 1 - g, so with 15 of 30 frames left both are at half.
    const double g = slideFadeLength > 0 ? static_cast<double>(slideFade) / slideFadeLength : 0.0;
    if (slideFade >= 1) {
        --slideFade;
        ApplyBlendMode(KitBlendAlpha, g * 255);
        graphic->DrawBackgroundF(PreviousSlide(page));
    }
    ApplyBlendMode(KitBlendAlpha, (1.0 - g) * 255);
    graphic->DrawBackground(CurrentSlide(page));
    // A page lasts its hold and one frame more: the fade runs within the hold.
    if (slideHold < 1 && page < kSlidePages) {
        // Automatic paging stops once page reaches 12, the first credits page; from there only
        // Decide turns pages.
        ++page;
        slideFade = slideFadeLength;
        slideHold = slideHoldLength;
    } else if (slideHold > 0) {
        --slideHold;
    }
}

void SceneCoverStaffRoll::DrawCredits() {
    const InterfacePlayer& texts = player;
    // In English the thanks and cast pages are pictures; other languages print the texts.
    const bool pictured = file->systemSave.options[SystemSave::kOptionLanguage] == LanguageEnglish;
    if (page == kSlidePages) {
        KitSetBlendMode(KitBlendNone, 0);
        if (pictured) {
            graphic->DrawBackground(kBackgroundThanks);
            return;
        }
        for (const auto& [message, row] : kThanks)
            graphic->DrawDesignText({kChildCredits, texts.GetSystemMessage(message), 0, row, -1, 1, -1, -1});
    } else if (page == kSlidePages + 1) {
        KitSetBlendMode(KitBlendNone, 0);
        if (pictured) {
            graphic->DrawBackground(kBackgroundCast);
            return;
        }
        for (const auto& [message, row] : kCast)
            graphic->DrawDesignText({kChildCredits, texts.GetSystemMessage(message), 0, row, -1, 1, -1, -1});
        graphic->DrawDesignText({kChildCredits, u"？？？", 0, kCastUnknownRow, -1, 1, -1, -1});
    } else if (page >= kLastPage) {
        KitSetBlendMode(KitBlendAlpha, 255);
        graphic->DrawDesignText({kChildTimeLabels, texts.GetSystemMessage(190), 0, 0, -1, 1, -1, -1});
        graphic->DrawDesignText({kChildTimes, PlayTimeText(playTime), 0, 0, -1, 1, -1, -1});
        graphic->DrawDesignText({kChildTimeLabels, texts.GetSystemMessage(191), 0, 1, -1, 1, -1, -1});
        graphic->DrawDesignText({kChildTimes, PlayTimeText(totalPlayTime), 0, 1, -1, 1, -1, -1});
        // The closing message is left blank only when the chapter counter equals kFinalChapter.
        const bool finalChapter = file->player.counters[PlayerCounter::Chapter] == kFinalChapter;
        graphic->DrawDesignText(
            {kChildClosing, finalChapter ? std::u16string() : texts.GetSystemMessage(192), 0, 0, -1, 1, -1, -1});
    }
}
