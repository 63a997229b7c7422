// The way home: the materials of the expedition go into the town store and
// are sold into the funds, then a band opens and the tally of the trip counts
// up line by line; after a hold the cover fades out and the town resumes.
#pragma once

#include <cstdint>

#include "framework/scene_base.h"

class ManagerGadgetData;
struct Player;

class SceneCoverDungeonResult : public SceneCoverBase {
public:
    static constexpr int kLines = 10;
    static constexpr int kFundsLine = 6;
    static constexpr int kDebtLine = 7;
    static constexpr int kAutoSaveFrames = 600;

    struct ResultLine {
        std::uint8_t present = 0;
        int target = 0;
        int wait = 0;
        int shown = 0;
    };

    void Open() override;
    bool Command(int code) override;
    void Draw() override;
    void Close() override;

    // The worth of one unit of a material of table level `level` gathered at a
    // mean level `meanLevel`, tripled by the merchants' flag.
    static double MaterialValue(int level, int meanLevel, bool tripled);
    double MaterialValue(int material) const;
    // Moves the trip's materials into the store; their worth in all.
    static double SellMaterials(Player& block, const ManagerGadgetData& data);
    // The next shown figure of a line counting up to its target.
    static int CountStep(int shown, int target);
    void DrawBand(int imageId, int child);

    ResultLine lines[kLines];
    int bandCounter = 0, bandLength = 10, bandHeight = 0;
    std::uint8_t countingStarted = 0;
};
