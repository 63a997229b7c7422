// The staff roll: a picture fades in, eleven slides cross-fade by themselves,
// then three pages of credits and the play times; Decide turns the pages and
// the last one restarts the game.
#pragma once

#include <string>

#include "framework/scene_base.h"

class SceneCoverStaffRoll : public SceneBase {
public:
    static constexpr int kLastPage = 14;
    static constexpr int kSlidePages = 12;   // pages 0..11 are slides

    void Open() override;
    bool Command(int code) override;
    void Draw() override;
    void ResetStaffRoll();

    // A frame count at 60 a second as hours:minutes:seconds, hours at most 999.
    static std::u16string PlayTimeText(long long frames);
    // The backgrounds that page p fades from and to; 0 for none.
    static int PreviousSlide(int page);
    static int CurrentSlide(int page);

    int fadeIn = 0;
    double fadeInLength = 40.0;
    int pictureFade = 0;
    double pictureFadeLength = 40.0;
    int slideFade = 0, slideFadeLength = 30;
    int slideHold = 0, slideHoldLength = 240;
    int page = 0;
    int playTime = 0, totalPlayTime = 0;

private:
    void DrawSlides();
    void DrawCredits();
};
