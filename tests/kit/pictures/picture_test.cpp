// Picture files: PNG and JPEG decoding, damaged files, the file reader.
#include "tests/kit/core_fixture.h"

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define PICTURE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTURE_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

class KitPictureTest : public KitCoreTest {
protected:
    void SetUp() override {
        KitCoreTest::SetUp();
        dir_ = fs::temp_directory_path() / ("kit_picture_" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "sub");
    }
    void TearDown() override {
        KitSetFileReader(nullptr);
        fs::remove_all(dir_);
        KitCoreTest::TearDown();
    }
    static std::vector<std::uint8_t> ReadAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteAll(const fs::path& p, const std::vector<std::uint8_t>& b) {
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    static int Load(const fs::path& p) { return KitLoadImageFile(kit::Utf8ToUtf16(p.string()).c_str(), 0); }
    // Pixels of a loaded picture, drawn opaque onto black and read back.
    std::uint32_t PicturePixel(int pic, int x, int y) {
        Fill(0, 0, 0);
        KitDrawImage(0, 0, pic, 0);
        Reread();
        return Px(x, y);
    }
    // A w x h sheet of distinct colours, every `every`th pixel of the given
    // alpha, the rest opaque; its path as the kit takes it.
    static std::u16string WriteSheet(const fs::path& file, int w, int h, int every, std::uint32_t alpha) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = (i % static_cast<std::size_t>(every) ? 0xff000000u : alpha) | (0x010203u * (i + 1));
        EXPECT_TRUE(KitWritePngFile(file.string(), w, h, px));
        return kit::Utf8ToUtf16(file.string());
    }
    // Until the one picture asked for ahead is decoded and waits.
    static void WaitDecodedAhead() {
        for (int wait = 0; wait < 500 && kit::PicturesDecodedAheadWaiting() == 0; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(kit::PicturesDecodedAheadWaiting(), 1u);
    }
    fs::path dir_;
};

TEST_F(KitPictureTest, PngRoundTrip) {
    std::vector<std::uint32_t> px = {0xffff0000, 0x8000ff00, 0x00123456, 0xff0000ff, 0xffffffff, 0xff000000};
    fs::path file = dir_ / "sub" / "six.png";
    ASSERT_TRUE(KitWritePngFile(file.string(), 3, 2, px));
    // Backslashes in the game's paths reach the plain file.
    std::string winPath = file.string();
    std::replace(winPath.begin(), winPath.end(), '/', '\\');
    int pic = KitLoadImageFile(kit::Utf8ToUtf16(winPath).c_str(), 0);
    ASSERT_GT(pic, 0);
    int w = 0, h = 0;
    KitQueryImageSize(pic, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    kit::Image* img = kit::LookupImage(pic);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->pixels[0], 0xffff0000u);
    EXPECT_EQ(img->pixels[1], 0x8000ff00u);
    EXPECT_EQ(img->pixels[2], 0u); // hidden pixels lose their colour
    EXPECT_EQ(img->pixels[5], 0xff000000u);
    EXPECT_TRUE(NearRgb(PicturePixel(pic, 1, 1), 0xffffff, 0));
    // The tools' reader gives the same pixels back, colour of hidden pixels included.
    int rw = 0, rh = 0;
    std::vector<std::uint32_t> back;
    ASSERT_TRUE(KitReadPngFile(file.string(), &rw, &rh, back));
    EXPECT_EQ(rw, 3);
    EXPECT_EQ(rh, 2);
    EXPECT_EQ(back, px);
    EXPECT_FALSE(KitReadPngFile((fs::path(GALVORNE_TEST_DATA) / "red16x8.jpg").string(), &rw, &rh, back));
    EXPECT_TRUE(NearRgb(PicturePixel(pic, 0, 1), 0x0000ff, 0));
}

// Parts cut straight from a file, whether decoded now or ahead (or asked
// ahead with no thread to decode it), hold the pixels (transparent ones
// cleared alike) and opacity KitCreateSubImage gives from the loaded
// picture; a part past an edge is refused alone.
TEST_F(KitPictureTest, PartsOfAFileMatchSubImagesOfTheLoadedPicture) {
    std::vector<std::uint32_t> px(5 * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = (i % 3 ? 0xff000000u : 0x00000000u) | (0x010203u * (i + 1));
    px[7] = 0x80a0b0c0u;
    const fs::path file = dir_ / "parts.png";
    ASSERT_TRUE(KitWritePngFile(file.string(), 5, 4, px));
    const std::u16string path = kit::Utf8ToUtf16(file.string());
    const KitImagePart parts[] = {{0, 0, 5, 4}, {1, 1, 3, 2}, {4, 3, 1, 1}, {3, 0, 3, 1}, {0, 0, 0, 1}};
    const int whole = Load(file);
    ASSERT_GT(whole, 0);
    // Asked for ahead with no thread to be had (out of threads or memory):
    // the load decodes the file itself.
    enum class Ahead { No, Decoded, NoThread };
    for (const Ahead ahead : {Ahead::No, Ahead::Decoded, Ahead::NoThread}) {
        SCOPED_TRACE(ahead == Ahead::No ? "decoded when loaded" : ahead == Ahead::Decoded ? "decoded ahead" : "no thread");
        if (ahead == Ahead::NoThread) {
            // The loading thread started before ends here.
            KitDropImagesDecodedAhead();
            KitLimitThreadStartsForTest(0);
        }
        if (ahead != Ahead::No) KitDecodeImageFileAhead(path.c_str());
        KitImageHandle cut[5] = {};
        EXPECT_EQ(KitLoadImageParts(path.c_str(), parts, 5, cut), 1);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE("part " + std::to_string(i));
            const KitImagePart& p = parts[i];
            const int sub = KitCreateSubImage(p.x, p.y, p.w, p.h, whole);
            if (sub == -1) {
                EXPECT_EQ(cut[i], -1);
                continue;
            }
            ASSERT_GT(cut[i], 0);
            const kit::Image* a = kit::LookupImage(cut[i]);
            const kit::Image* b = kit::LookupImage(sub);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(a->pixels, b->pixels);
            EXPECT_EQ(a->hasAlpha, b->hasAlpha);
            KitReleaseHandle(sub, 0);
            KitReleaseHandle(cut[i], 0);
        }
        if (ahead != Ahead::NoThread) continue;
        // Nothing waits to be decoded; the whole file loads as it is.
        EXPECT_EQ(KitImageDecodingAhead(path.c_str()), 0);
        KitDecodeImageFileAhead(path.c_str());
        const int again = KitLoadImageFile(path.c_str(), 0);
        ASSERT_GT(again, 0);
        EXPECT_EQ(kit::LookupImage(again)->pixels, kit::LookupImage(whole)->pixels);
        KitReleaseHandle(again, 0);
        KitLimitThreadStartsForTest(-1);
    }
    KitReleaseHandle(whole, 0);
    // A missing file refuses every part.
    KitImageHandle none[2] = {1, 1};
    EXPECT_EQ(KitLoadImageParts(kit::Utf8ToUtf16((dir_ / "none.png").string()).c_str(), parts, 2, none), 0);
    EXPECT_EQ(none[0], -1);
    EXPECT_EQ(none[1], -1);
    KitDropImagesDecodedAhead();
}

// A file cut ahead into parts hands them to a load of the same parts,
// each with the pixels a load that reads the file cuts; a load of a part
// not cut so, or of the whole file, reads the file anew.
TEST_F(KitPictureTest, PartsCutAheadAreTakenByALoadOfTheSameParts) {
    const fs::path file = dir_ / "cut.png";
    const std::u16string path = WriteSheet(file, 6, 4, 4, 0x40000000u);
    const KitImagePart parts[] = {{0, 0, 4, 4}, {4, 1, 2, 3}, {5, 0, 2, 1}};
    KitImageHandle read[3] = {};
    ASSERT_EQ(KitLoadImageParts(path.c_str(), parts, 3, read), 1);

    // Cut ahead, then the file goes: the parts come from the cut.
    KitDecodeImagePartsAhead(path.c_str(), parts, 3);
    WaitDecodedAhead();
    fs::rename(file, dir_ / "away.png");
    KitImageHandle cut[3] = {};
    ASSERT_EQ(KitLoadImageParts(path.c_str(), parts, 3, cut), 1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(cut[i], 0);
        EXPECT_EQ(kit::LookupImage(cut[i])->pixels, kit::LookupImage(read[i])->pixels);
        EXPECT_EQ(kit::LookupImage(cut[i])->hasAlpha, kit::LookupImage(read[i])->hasAlpha);
    }
    EXPECT_EQ(cut[2], -1) << "a part past the edge";
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);

    // Other parts, or the whole, are read from the file, here gone.
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "other parts");
        fs::rename(dir_ / "away.png", file);
        KitDecodeImagePartsAhead(path.c_str(), parts, 3);
        WaitDecodedAhead();
        fs::rename(file, dir_ / "away.png");
        const KitImagePart others[] = {parts[0], {1, 0, 2, 2}};
        KitImageHandle other[2] = {};
        EXPECT_EQ(whole ? KitLoadImageFile(path.c_str(), 0) : KitLoadImageParts(path.c_str(), others, 2, other), whole ? -1 : 0);
        EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);
    }
    KitDropImagesDecodedAhead();
}

// A sheet cut ahead is taken a few parts at a time, in any order, each
// part once (two rows may share one); what is taken last lets it go.
TEST_F(KitPictureTest, PartsCutAheadAreTakenAFewAtATime) {
    const fs::path file = dir_ / "sheet.png";
    const std::u16string path = WriteSheet(file, 8, 4, 3, 0u);
    const KitImagePart parts[] = {{0, 0, 4, 4}, {4, 0, 4, 2}, {4, 2, 4, 2}, {4, 0, 4, 2}};
    KitImageHandle read[4] = {};
    ASSERT_EQ(KitLoadImageParts(path.c_str(), parts, 4, read), 1);
    KitDecodeImagePartsAhead(path.c_str(), parts, 4);
    WaitDecodedAhead();
    fs::rename(file, dir_ / "away.png");

    KitImageHandle cut[4] = {};
    ASSERT_EQ(KitLoadImageParts(path.c_str(), parts + 2, 2, cut + 2), 1);
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 1u) << "two parts are left";
    ASSERT_EQ(KitLoadImageParts(path.c_str(), parts, 2, cut), 1);
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(cut[i], 0);
        const kit::Image* mine = kit::LookupImage(cut[i]);
        const kit::Image* theirs = kit::LookupImage(read[i]);
        EXPECT_EQ(mine->pixels, theirs->pixels);
        EXPECT_EQ(mine->hasAlpha, theirs->hasAlpha);
        EXPECT_TRUE(SDL_RectEquals(&mine->visible, &theirs->visible));
    }
    // Taken once: a third load of a shared part reads the file, now gone.
    KitImageHandle again = 0;
    EXPECT_EQ(KitLoadImageParts(path.c_str(), parts + 1, 1, &again), 0);
    KitDropImagesDecodedAhead();
}

// Once cut, a sheet holds only its parts' pixels, not the whole picture's,
// while it waits for its loads.
TEST_F(KitPictureTest, ASheetCutAheadHoldsOnlyItsParts) {
    const fs::path file = dir_ / "large.png";
    ASSERT_TRUE(KitWritePngFile(file.string(), 256, 256, std::vector<std::uint32_t>(256 * 256, 0xff102030u)));
    const std::u16string path = kit::Utf8ToUtf16(file.string());
    const KitImagePart parts[] = {{0, 0, 4, 4}, {8, 8, 2, 2}};
    KitDecodeImagePartsAhead(path.c_str(), parts, 2);
    WaitDecodedAhead();
    EXPECT_LT(kit::PixelsDecodedAheadHeld(), 256u) << "of the picture's 65,536";
    KitDropImagesDecodedAhead();
}

// The parts of a sheet cut ahead are made pictures a few at a time, never
// waiting for the decode; the load then gives those very pictures, the same
// as it would make, and what no load takes is let go with the rest.
TEST_F(KitPictureTest, PartsMadeAheadAreTheLoadsOwnPictures) {
    const fs::path file = dir_ / "made.png";
    const std::u16string path = WriteSheet(file, 8, 4, 3, 0x80000000u);
    const KitImagePart parts[] = {{0, 0, 4, 4}, {4, 0, 4, 2}, {4, 2, 4, 2}};
    KitImageHandle read[3] = {};
    ASSERT_EQ(KitLoadImageParts(path.c_str(), parts, 3, read), 1);
    const int before = kit::LiveHandleCount(kit::HandleKind::Image);

    // Not asked for: nothing to make.
    EXPECT_EQ(KitMakeImagePartsAheadPiece(path.c_str(), 1), 0);
    // Still decoding on a slow thread: left for a later frame.
    kit::SetLoadingThreadDelay(100);
    KitDecodeImagePartsAhead(path.c_str(), parts, 3);
    EXPECT_EQ(KitMakeImagePartsAheadPiece(path.c_str(), 1), 1);
    kit::SetLoadingThreadDelay(0);
    WaitDecodedAhead();
    // One part a call under a budget of one pixel, then none left.
    for (int made = 1; made <= 3; ++made) {
        SCOPED_TRACE(made);
        EXPECT_EQ(KitMakeImagePartsAheadPiece(path.c_str(), 1), made < 3 ? 1 : 0);
        EXPECT_EQ(kit::LiveHandleCount(kit::HandleKind::Image), before + made);
    }
    EXPECT_EQ(KitMakeImagePartsAheadPiece(path.c_str(), 1), 0);
    fs::rename(file, dir_ / "away.png");
    KitImageHandle cut[3] = {};
    ASSERT_EQ(KitLoadImageParts(path.c_str(), parts + 1, 2, cut + 1), 1);
    ASSERT_EQ(KitLoadImageParts(path.c_str(), parts, 1, cut), 1);
    EXPECT_EQ(kit::LiveHandleCount(kit::HandleKind::Image), before + 3) << "the loads took what was made";
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(cut[i], 0);
        const kit::Image* mine = kit::LookupImage(cut[i]);
        const kit::Image* theirs = kit::LookupImage(read[i]);
        EXPECT_EQ(mine->pixels, theirs->pixels);
        EXPECT_EQ(mine->hasAlpha, theirs->hasAlpha);
        EXPECT_TRUE(SDL_RectEquals(&mine->visible, &theirs->visible));
    }
    for (KitImageHandle h : cut) KitReleaseHandle(h, 0);

    // Made and never taken: let go when the rest is dropped, or when a
    // load asks for other parts and reads the file anew.
    fs::rename(dir_ / "away.png", file);
    for (bool drop : {true, false}) {
        SCOPED_TRACE(drop ? "dropped" : "other parts asked for");
        KitDecodeImagePartsAhead(path.c_str(), parts, 3);
        WaitDecodedAhead();
        EXPECT_EQ(KitMakeImagePartsAheadPiece(path.c_str(), 1u << 20), 0);
        EXPECT_EQ(kit::LiveHandleCount(kit::HandleKind::Image), before + 3);
        KitImageHandle other = 0;
        const KitImagePart whole = {0, 0, 8, 4};
        if (drop) KitDropImagesDecodedAhead();
        else ASSERT_EQ(KitLoadImageParts(path.c_str(), &whole, 1, &other), 1);
        EXPECT_EQ(kit::LiveHandleCount(kit::HandleKind::Image), before + (drop ? 0 : 1));
        if (!drop) KitReleaseHandle(other, 0);
    }
    KitDropImagesDecodedAhead();
}

// Many files asked for ahead and loaded in another order each give their
// own pixels, whether the loading thread has decoded them, is decoding
// them, or has not begun, and whether it keeps up or lags (a loaded
// machine): no load is left without its picture, none left waiting. A file
// asked for twice is loaded once, and then read anew.
TEST_F(KitPictureTest, PicturesDecodedAheadAreTakenByTheirOwnLoads) {
    constexpr int kFiles = 8;
    for (const int delay : {0, 40}) {
        SCOPED_TRACE("thread delay " + std::to_string(delay) + " ms");
        kit::SetLoadingThreadDelay(delay);
        std::vector<std::u16string> paths;
        for (int i = 0; i < kFiles; ++i) {
            const fs::path file = dir_ / ("ahead" + std::to_string(i) + ".png");
            ASSERT_TRUE(KitWritePngFile(file.string(), 64, 32 + i, std::vector<std::uint32_t>(64 * (32 + i), 0xff000000u | (i + 1))));
            paths.push_back(kit::Utf8ToUtf16(file.string()));
            KitDecodeImageFileAhead(paths.back().c_str());
            KitDecodeImageFileAhead(paths.back().c_str());
        }
        for (int i = kFiles - 1; i >= 0; --i) {
            SCOPED_TRACE(i);
            // The thread begins the first file at once, then one a frame.
            if (i % 2) kit::NextFrameForLoading();
            const int pic = KitLoadImageFile(paths[static_cast<std::size_t>(i)].c_str(), 0);
            ASSERT_GT(pic, 0);
            const kit::Image* img = kit::LookupImage(pic);
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img->h, 32 + i);
            EXPECT_EQ(img->pixels.front(), 0xff000000u | static_cast<std::uint32_t>(i + 1));
            KitReleaseHandle(pic, 0);
        }
        EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);
        KitDropImagesDecodedAhead();
    }
    // Taken once: the file changed since is read as it is now.
    const std::u16string first = kit::Utf8ToUtf16((dir_ / "ahead0.png").string());
    KitDecodeImageFileAhead(first.c_str());
    ASSERT_GT(KitLoadImageFile(first.c_str(), 0), 0);
    ASSERT_TRUE(KitWritePngFile((dir_ / "ahead0.png").string(), 2, 2, std::vector<std::uint32_t>(4, 0xff00ff00u)));
    const int again = KitLoadImageFile(first.c_str(), 0);
    ASSERT_GT(again, 0);
    EXPECT_EQ(kit::LookupImage(again)->pixels.front(), 0xff00ff00u);
}

// A picture asked for ahead and never loaded is let go once 600 frames
// have been presented since it was decoded; a load after that reads it anew.
TEST_F(KitPictureTest, APictureDecodedAheadAndNeverTakenIsLetGo) {
    const fs::path file = dir_ / "untaken.png";
    ASSERT_TRUE(KitWritePngFile(file.string(), 2, 2, std::vector<std::uint32_t>(4, 0xff0000ffu)));
    const std::u16string path = kit::Utf8ToUtf16(file.string());
    KitDecodeImageFileAhead(path.c_str());
    WaitDecodedAhead();
    for (int f = 0; f < 600; ++f) kit::NextFrameForLoading();
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 1u);
    kit::NextFrameForLoading();
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);
    const int pic = KitLoadImageFile(path.c_str(), 0);
    ASSERT_GT(pic, 0);
    EXPECT_EQ(kit::LookupImage(pic)->pixels.front(), 0xff0000ffu);
    KitReleaseHandle(pic, 0);
}

// A file asked for after some frames is not begun before they are
// presented, nor does it hold back one asked for at once after it; a load
// before its frames decodes it itself.
TEST_F(KitPictureTest, AFileAskedForAfterSomeFramesWaitsForThem) {
    std::vector<std::u16string> paths;
    for (int i = 0; i < 3; ++i) {
        const fs::path file = dir_ / ("later" + std::to_string(i) + ".png");
        ASSERT_TRUE(KitWritePngFile(file.string(), 2, 2, std::vector<std::uint32_t>(4, 0xff000000u | (i + 1))));
        paths.push_back(kit::Utf8ToUtf16(file.string()));
    }
    const auto waitFor = [](std::size_t n) {
        for (int wait = 0; wait < 500 && kit::PicturesDecodedAheadWaiting() < n; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    KitDecodeImageFileAheadAfter(paths[0].c_str(), 2);
    KitDecodeImageFileAheadAfter(paths[2].c_str(), 2);
    KitDecodeImageFileAhead(paths[1].c_str());
    waitFor(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 1u) << "only the file asked for at once";
    kit::NextFrameForLoading();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 1u);
    // Loaded before its frames: decoded here, and never by the thread.
    const int early = KitLoadImageFile(paths[2].c_str(), 0);
    ASSERT_GT(early, 0);
    EXPECT_EQ(kit::LookupImage(early)->pixels.front(), 0xff000003u);
    kit::NextFrameForLoading();
    waitFor(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 2u);
    for (int i : {0, 1}) {
        const int pic = KitLoadImageFile(paths[static_cast<std::size_t>(i)].c_str(), 0);
        ASSERT_GT(pic, 0);
        EXPECT_EQ(kit::LookupImage(pic)->pixels.front(), 0xff000000u | static_cast<std::uint32_t>(i + 1));
    }
    EXPECT_EQ(kit::PicturesDecodedAheadWaiting(), 0u);
    KitDropImagesDecodedAhead();
}

// A picture decoded ahead and not taken before the kit shuts down is not
// handed to a load after the next start: the file may have changed.
TEST_F(KitPictureTest, ShutDownLetsPicturesDecodedAheadGo) {
    const fs::path file = dir_ / "stale.png";
    ASSERT_TRUE(KitWritePngFile(file.string(), 2, 2, std::vector<std::uint32_t>(4, 0xff0000ffu)));
    const std::u16string path = kit::Utf8ToUtf16(file.string());
    KitDecodeImageFileAhead(path.c_str());
    KitShutDown();
    ASSERT_TRUE(KitWritePngFile(file.string(), 2, 2, std::vector<std::uint32_t>(4, 0xffff0000u)));
    ASSERT_EQ(KitStartUp(), 0);
    const int pic = KitLoadImageFile(path.c_str(), 0);
    ASSERT_GT(pic, 0);
    EXPECT_EQ(kit::LookupImage(pic)->pixels.front(), 0xffff0000u);
}

TEST_F(KitPictureTest, BackScreenSavesAsPng) {
    Fill(0, 0, 0);
    KitDrawRectangle(10, 20, 11, 21, KitMakeColor(1, 2, 3), 1);
    fs::path file = dir_ / "shot.png";
    ASSERT_TRUE(KitSaveBackScreenPng(file.string()));
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(KitReadPngFile(file.string(), &w, &h, px));
    ASSERT_EQ(w, 1280);
    ASSERT_EQ(h, 720);
    EXPECT_EQ(px[20 * 1280 + 10], 0xff010203u);
    EXPECT_EQ(px[0], 0xff000000u);
}

TEST_F(KitPictureTest, JpegFixtureDecodes) {
    int pic = Load(fs::path(GALVORNE_TEST_DATA) / "red16x8.jpg");
    ASSERT_GT(pic, 0);
    int w = 0, h = 0;
    KitQueryImageSize(pic, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_TRUE(NearRgb(PicturePixel(pic, 8, 4), 0xff0000, 6));
}

TEST_F(KitPictureTest, FileReaderHookServesTheBytes) {
    std::vector<std::uint8_t> jpeg = ReadAll(fs::path(GALVORNE_TEST_DATA) / "red16x8.jpg");
    std::u16string asked;
    KitSetFileReader([&](const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t) {
        asked = path;
        if (asked != u"resource\\bg\\bg001.jpg") return false;
        out = jpeg;
        return true;
    });
    EXPECT_GT(KitLoadImageFile(u"resource\\bg\\bg001.jpg", 0), 0);
    EXPECT_EQ(KitLoadImageFile(u"resource\\bg\\bg002.jpg", 0), -1);
    EXPECT_EQ(asked, u"resource\\bg\\bg002.jpg");
}

// PNG with a valid signature and IHDR claiming w x h, then nothing more.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
    };
    be32(w);
    be32(h);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    be32(static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17)));
    return b;
}

// A whole PNG of w x h black grey pixels: a few hundred KB at most,
// whatever it declares.
std::vector<std::uint8_t> BlackPng(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    auto be32 = [](std::vector<std::uint8_t>& to, std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) to.push_back(static_cast<std::uint8_t>(v >> s));
    };
    auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        be32(b, static_cast<std::uint32_t>(data.size()));
        const std::size_t from = b.size();
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data.begin(), data.end());
        be32(b, static_cast<std::uint32_t>(crc32(0, b.data() + from, static_cast<uInt>(b.size() - from))));
    };
    std::vector<std::uint8_t> head;
    be32(head, w);
    be32(head, h);
    head.insert(head.end(), {8, 0, 0, 0, 0});
    chunk("IHDR", head);
    // Rows of a filter byte and w zeros, deflated a row at a time.
    std::vector<std::uint8_t> row(w + 1, 0), packed;
    std::vector<std::uint8_t> out(1 << 16);
    z_stream z{};
    deflateInit(&z, 9);
    for (std::uint32_t y = 0; y <= h; ++y) {
        z.next_in = row.data();
        z.avail_in = y < h ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < h ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            packed.insert(packed.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return b;
}

// A small file may declare a picture of hundreds of MB: a PNG larger than
// the game's largest sheet (1280 x 7526) is refused with the line of an
// unreadable picture; that sheet still loads.
TEST_F(KitPictureTest, PngsPastTheLargestSheetAreRefused) {
    const struct {
        std::uint32_t w, h;
        bool loads;
    } cases[] = {{1280, 7526, true}, {4096, 4096, false}, {8192, 2048, false}, {1281, 8192, false}};
    // A file is named once a process: new names each time the test runs.
    static int run = 0;
    ++run;
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(size);
        const fs::path f = dir_ / ("black" + size + "-" + std::to_string(run) + ".png");
        WriteAll(f, BlackPng(c.w, c.h));
        ::testing::internal::CaptureStderr();
        const int pic = Load(f);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(pic > 0, c.loads);
        EXPECT_EQ(err.find("picture unreadable") != std::string::npos, !c.loads) << err;
        if (pic > 0) KitReleaseHandle(pic, 0);
    }
}

// Loads the largest sheet's size of black with the address space capped a
// little above what the process has mapped, as under `ulimit -v`, then ends.
void LoadUnderAMemoryLimit() {
    const std::vector<std::uint8_t> png = BlackPng(1280, 7526);
    KitSetFileReader([&png](const char16_t*, std::vector<std::uint8_t>& out, std::uint64_t) {
        out = png;
        return 1;
    });
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlimit cap{static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{8} << 20),
                     RLIM_INFINITY};
    if (pages <= 0 || ::setrlimit(RLIMIT_AS, &cap) != 0) std::_Exit(2);
    std::_Exit(KitLoadImageFile(u"resource\\black.png", 0) > 0 ? 1 : 0);
}

// Memory that runs out while a picture is read or decoded is named so, not
// taken for a damaged or too large file.
TEST_F(KitPictureTest, APictureMemoryCannotHoldIsNamedOutOfMemory) {
    KitSetFileReader([](const char16_t*, std::vector<std::uint8_t>&, std::uint64_t) -> int { throw std::bad_alloc(); });
    static int run = 0;   // a file is named once a process
    const std::string path = "resource\\read" + std::to_string(++run) + ".png";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KitLoadImageFile(kit::Utf8ToUtf16(path).c_str(), 0), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "kit: picture not loaded (out of memory): " + path + "\n");
#ifdef PICTURE_TEST_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer reports memory it cannot have instead of failing the allocation";
#endif
    // Decoded: its pixels, or libpng's own blocks, cannot be had.
    // The child starts afresh, not forked from a process with threads.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadUnderAMemoryLimit(), testing::ExitedWithCode(0),
                "^kit: picture not loaded \\(out of memory\\): resource\\\\black.png\n$");
    GTEST_FLAG_SET(death_test_style, style);
}

// A path the reader will not serve is told from a missing file.
TEST_F(KitPictureTest, ARefusedPathIsNotCalledMissing) {
    KitSetFileReader([](const char16_t* path, std::vector<std::uint8_t>&, std::uint64_t) {
        return std::u16string_view(path).starts_with(u"..") ? KitFileRefused : 0;
    });
    // A file is named once a process: new names each time the test runs.
    static int run = 0;
    const std::string n = std::to_string(++run);
    const std::string outside = "..\\..\\outside" + n + ".png", missing = "resource\\none" + n + ".png";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KitLoadImageFile(kit::Utf8ToUtf16(outside).c_str(), 0), -1);
    EXPECT_EQ(KitLoadImageFile(kit::Utf8ToUtf16(missing).c_str(), 0), -1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("picture refused (outside the game folder): " + outside + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find("picture not found: " + missing + "\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("picture not found: " + outside), std::string::npos) << err;
}

TEST_F(KitPictureTest, DamagedPicturesAreRefused) {
    fs::path good = dir_ / "good.png";
    std::vector<std::uint32_t> px(64 * 64, 0xff336699);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] ^= static_cast<std::uint32_t>(i * 2654435761u) & 0xffffff;
    ASSERT_TRUE(KitWritePngFile(good.string(), 64, 64, px));
    std::vector<std::uint8_t> png = ReadAll(good);
    std::vector<std::uint8_t> jpeg = ReadAll(fs::path(GALVORNE_TEST_DATA) / "red16x8.jpg");
    std::vector<std::uint8_t> hugeJpeg = jpeg;
    std::size_t sof = 0;
    for (std::size_t i = 0; i + 1 < hugeJpeg.size(); ++i)
        if (hugeJpeg[i] == 0xff && hugeJpeg[i + 1] == 0xc0) {
            sof = i;
            break;
        }
    ASSERT_GT(sof, 0u);
    hugeJpeg[sof + 5] = 0xfd; // height 65000
    hugeJpeg[sof + 6] = 0xe8;
    hugeJpeg[sof + 7] = 0xfd; // width 65000
    hugeJpeg[sof + 8] = 0xe8;
    // The small file declaring a big picture: its data runs out at once.
    const auto declaring = [&](int w, int h) {
        std::vector<std::uint8_t> b = jpeg;
        b[sof + 5] = static_cast<std::uint8_t>(h >> 8);
        b[sof + 6] = static_cast<std::uint8_t>(h);
        b[sof + 7] = static_cast<std::uint8_t>(w >> 8);
        b[sof + 8] = static_cast<std::uint8_t>(w);
        return b;
    };

    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", std::vector<std::uint8_t>(300, 0x5a)},
        {"png signature only", std::vector<std::uint8_t>(png.begin(), png.begin() + 8)},
        {"png cut in half", std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2))},
        {"png huge", PngHeaderOnly(100000, 100000)},
        {"png over the cap", PngHeaderOnly(8193, 4)},
        {"jpeg cut in half", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2))},
        {"jpeg header only", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 20)},
        {"jpeg cut in its picture data", std::vector<std::uint8_t>(jpeg.begin(), jpeg.end() - 6)},
        {"jpeg huge", hugeJpeg},
        {"jpeg past the pixel cap", declaring(5152, 4608)},
        {"jpeg whose data is corrupt after its first rows", declaring(64, 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path f = dir_ / "bad.bin";
        WriteAll(f, c.bytes);
        EXPECT_EQ(Load(f), -1);
    }
    EXPECT_EQ(Load(dir_ / "missing.png"), -1);
    EXPECT_GT(Load(good), 0); // and the intact file still loads
}

} // namespace
