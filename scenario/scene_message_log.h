// The message log: the last 290 logged talk lines, newest in view, scrolled
// by lines and pages.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "framework/interface_base.h"
#include "framework/scene_base.h"

struct MessageLogRow {
    std::uint8_t used = 0;
    int id = 0;
    std::u16string label;
    int chara = 0;
    double y = 0;
    double targetY = 0;
    double alpha = 255;
};

class MenuMessageLog : public InterfaceBase {
public:
    static constexpr int kRows = 300;
    static constexpr int kRowHeight = 30;
    static constexpr int kRowsPerPage = 25;

    void Reset() override;
    void Build();
    // Up -4, Down +4, Left and Right a page; clamped to the list.
    void MoveCursor(int delta);
    void Draw(double fadeAlpha);
    void PlaceRows(bool jump);

    std::array<MessageLogRow, kRows> rows;
    int rowCount = 0;
    int rowsPerPage = kRowsPerPage;
    int lastIndex = 5;
    int scroll = 0;
    int idleVoiceCountdown = 1200;
};

class SceneMessageLog : public SceneBase {
public:
    void Reset() override;
    bool Command(int code) override;
    void Draw() override;
    bool DrawsBackdropFirst() const override { return true; }
    bool DrawReadsScreen() const override { return BackdropReadsScreen(); }
    void Open() override;

    MenuMessageLog menu;
    int zoomX = 0;
    int zoomY = 0;
};
