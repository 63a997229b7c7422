// A headless kit, a graphics manager over small hand-made tables, and a
// temporary folder (the current directory) for the picture files a test writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/manager_graphic.h"
#include "kit/kit.h"
#include "tables/manager_gadget_data.h"

// Packs an opaque pixel, e.g. Argb(10, 20, 30) is 0xff0a141e; channels are not masked, so each
// must be 0 to 255.
inline std::uint32_t Argb(int r, int g, int b) {
    return 0xff000000u | (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

// Each test runs with a fresh temporary directory as its current directory, a headless kit drawing
// to the back screen, and empty tables that tests fill before SetupGraphic.
class GraphicTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        // mkdtemp fills in the X's in place, so the pattern must be a writable array; the folder
        // becomes current before the kit starts, so every relative path a test writes lands inside
        // it.
        char pattern[] = "/tmp/galvorne-graphic-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        std::filesystem::current_path(dir_);
        KitHeadlessOptions options;
        KitEnableHeadless(options);
        ASSERT_EQ(KitStartUp(), 0);
        KitSetFileReader(nullptr);
        KitSetDrawTarget(KitBackScreen);
        data_ = std::make_unique<ManagerGadgetData>();
        graphic_ = std::make_unique<ManagerGraphic>();
        ClearScreen();
    }
    void TearDown() override {
        // graphic_ is released before data_, since Setup hands it data_.get(); the folder is
        // removed only after leaving it, and the error_code form keeps a failed removal from
        // throwing.
        graphic_.reset();
        data_.reset();
        KitShutDown();
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Binds the manager; with a font the test's fonts are made too.
    void SetupGraphic() { graphic_->Setup(data_.get()); }

    static void WritePng(const std::string& path, int w, int h,
                         const std::function<std::uint32_t(int x, int y)>& pixel) {
        const std::filesystem::path p(path);
        if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
        // Row-major, one ARGB word per pixel, at index y * w + x.
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px[static_cast<std::size_t>(y) * w + x] = pixel(x, y);
        // A failed write fails the test but returns only from this helper, so the caller goes on.
        ASSERT_TRUE(KitWritePngFile(path, w, h, px));
    }
    static void WriteSolid(const std::string& path, int w, int h, std::uint32_t argb) {
        WritePng(path, w, h, [argb](int, int) { return argb; });
    }
    // The game's font file, played by a system font.
    static bool InstallFont() {
        // Copies a system font under the game's font name; false when that font is absent, which
        // callers turn into a skip.
        const char* source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        if (!std::filesystem::exists(source)) return false;
        std::filesystem::create_directories("font");
        std::filesystem::copy_file(source, "font/SourceHanSans-Medium.otf",
                                   std::filesystem::copy_options::overwrite_existing);
        return true;
    }

    // Marks row id valid and gives it its sheet and source rectangle; the reference is returned
    // for further edits.
    ImageRow& Image(int id, int sheet, int x, int y, int w, int h) {
        ImageRow& r = *data_->Image.Edit(id);
        r.valid = 1;
        r.id = id;
        r.sheet = sheet;
        r.sourceX = x;
        r.sourceY = y;
        r.width = w;
        r.height = h;
        return r;
    }
    // Number font row with digit i coloured DigitColour(i), digits w x h.
    void NumberFont(int row, int w, int h, int advance) {
        FontNumberRow& r = *data_->FontNumber.Edit(row);
        r.valid = 1;
        r.id = row;
        r.digitWidth = w;
        r.digitHeight = h;
        r.advance = advance;
        char name[64];
        std::snprintf(name, sizeof name, "font/image_number_%02d.png", row);
        // The strip is ten digits wide: digit d fills columns d*w to d*w+w-1, e.g. with w 3, digit
        // 2 is columns 6 to 8.
        WritePng(name, w * 10, h, [w](int x, int) { return DigitColour(x / w); });
    }
    static std::uint32_t DigitColour(int d) { return Argb(20 + 20 * d, 255, 200); }
    // The digit a probed pixel shows at full brightness, or -1.
    static int DigitOf(std::uint32_t px) {
        const int r = static_cast<int>((px >> 16) & 255), g = static_cast<int>((px >> 8) & 255);
        // Inverse of DigitColour: green must be 255 and red must be 20 or more in steps of 20,
        // e.g. red 80 gives digit 3.
        if (g != 255) return -1;
        if ((r - 20) % 20 != 0 || r < 20) return -1;
        return (r - 20) / 20;
    }

    static void ClearScreen() {
        // Blending is turned off and brightness set to full first, so the black fill replaces
        // every pixel instead of mixing with what was there.
        KitSetBlendMode(KitBlendNone, 0);
        KitSetBrightness(255, 255, 255);
        KitDrawRectangle(0, 0, 1280, 720, KitMakeColor(0, 0, 0), 1);
    }
    std::uint32_t Px(int x, int y) {
        std::vector<std::uint32_t> back;
        EXPECT_TRUE(KitReadBackScreen(back));
        // Reads the whole back screen for each pixel, indexes it at 1280 pixels a row, and drops
        // the alpha byte.
        return back[static_cast<std::size_t>(y) * 1280 + x] & 0xffffff;
    }
    std::vector<std::uint32_t> Screen() {
        std::vector<std::uint32_t> back;
        EXPECT_TRUE(KitReadBackScreen(back));
        for (auto& p : back) p &= 0xffffff;
        return back;
    }
    static int R(std::uint32_t p) { return static_cast<int>((p >> 16) & 255); }
    static int G(std::uint32_t p) { return static_cast<int>((p >> 8) & 255); }
    static int B(std::uint32_t p) { return static_cast<int>(p & 255); }

    std::unique_ptr<ManagerGadgetData> data_;
    std::unique_ptr<ManagerGraphic> graphic_;
    // The temporary folder, and the directory to return to before the folder is removed.
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};
