// Every kit picture kept between frames, and the draw state pictures go through.
#pragma once

#include <cstdint>

class ManagerGadgetData;

struct MapTipsRecord {
    int current = -1;
    std::uint8_t loaded = 0;
};

class ManagerGraphic {
public:
    ManagerGraphic();
    // Start-up step "Graphics".
    void Setup(ManagerGadgetData* data);
    // Chooses window or full screen; at start-up only the choice is made.
    void setFullScreen(bool initKit, bool fullScreen);
    void ReleaseAll();
    void LoadIcons();
    void LoadCgSheet(int sheet);
    void ClearDisplayModeBytes();

    ManagerGadgetData* data = nullptr;
    MapTipsRecord mapTips;
    std::uint8_t fullScreenStored = 0;
    std::uint8_t hardwareDrawing = 0;
    std::uint8_t recreateRequest = 0;
    std::uint8_t displayModeSpare = 0;
    int currentLanguage = 0;
};
