// The game kit: window, drawing, pictures, fonts, sound, input and clock.
// The game calls only these operations; SDL, FreeType and the decoders stay
// behind this header. Handles are ints: -1 is failure, 0 is "not loaded".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using KitImageHandle = int;
using KitScreenHandle = int;
using KitSoundHandle = int;
using KitFontHandle = int;
using KitPadBits = std::uint32_t;

// 0x00RRGGBB, so white never equals -1 ("no colour given").
using KitColor = int;

enum KitBlendMode : int {
    KitBlendNone = 0,
    KitBlendAlpha = 1,
    KitBlendAdd = 2,
    KitBlendSub = 3,
    KitBlendMul = 4,
};

// Key codes are PC set-1 scan codes (1 Escape, 28 Return, 64 F6, ...).
using KitKeyCode = int;
namespace KitKey {
inline constexpr int Escape = 1, Num1 = 2, Num0 = 11, Backspace = 14, Tab = 15,
    Q = 16, W = 17, E = 18, R = 19, T = 20, Y = 21, U = 22, I = 23, O = 24, P = 25,
    Return = 28, LControl = 29, A = 30, S = 31, D = 32, F = 33, G = 34, H = 35,
    J = 36, K = 37, L = 38, LShift = 42, Z = 44, X = 45, C = 46, V = 47, B = 48,
    N = 49, M = 50, RShift = 54, LAlt = 56, Space = 57, F1 = 59, F2 = 60, F3 = 61,
    F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67, F10 = 68, F11 = 87,
    F12 = 88, RControl = 157, Up = 200, PageUp = 201, Left = 203, Right = 205,
    Down = 208, PageDown = 209, Home = 199, End = 207, Insert = 210, Delete = 211;
}

// Pad bits of KitReadPadButtons.
namespace KitPad {
inline constexpr KitPadBits Down = 0x1, Left = 0x2, Right = 0x4, Up = 0x8;
inline constexpr KitPadBits Button1 = 0x10; // buttons 1..8 are 0x10 << (n - 1)
inline constexpr int InputKeyPad1 = 4097;   // pad 1 with the keyboard merged in
inline constexpr int InputPad1 = 1;
}

inline constexpr int KitBackScreen = -2;

// ---- Settings made before KitStartUp ----
int KitSetWindowTitle(const char16_t* title);
int KitSetWindowIcon(int resourceId);
int KitSetWindowStyle(int style);
int KitSetDesktopCompositionOff(int off);
int KitShowMouseCursor(int show);
int KitSetRunWhenInactive(int run);
int KitSetLogFile(int on);
int KitSetHardwareDrawing(int on);
int KitChangeWindowMode(int windowed);   // 1 window, 0 full screen
int KitSetScreenFormat(int width, int height, int bits, int hertz);
int KitSetWaitForVSync(int on);

// ---- Life of the kit ----
int KitStartUp();                 // 0, or -1 when the window or renderer fails
int KitShutDown();
int KitPumpMessages();            // 0, or -1 once the window was closed
int KitPresent();                 // shows the back screen; pumps events too
int KitIsWindowActive();
int KitPendingLoadCount();        // always 0: a load returns its picture made (taking what was decoded ahead)
// Takes a fault now for each page of the process's own memory (not a
// file's) that is in memory: after a fork (SDL's start may launch a helper
// process) each page written before it faults again on its next write, one
// by one, in whatever step writes it first. Pages not in memory stay out;
// no byte changes. For a thread with time to spare.
void KitUnshareWrittenPages();

// ---- Threads, and memory that runs out ----
// Starts `work` on a thread of its own in `thread` (an empty one), which
// names what it does (`doing`) for the line below. False, with nothing
// started, when the system has no thread to give (out of threads or
// memory): the caller does the work itself.
bool KitStartThread(std::thread& thread, std::function<void()> work, const char* doing);
// Tests: only this many more threads start; the starts after them fail as
// when the system has no thread to give. Negative: no limit (the default).
void KitLimitThreadStartsForTest(int starts);
// From now on an allocation that fails where nothing catches it, on any
// thread, ends the process with one line on stderr and this exit status
// instead of an abort (saves are written whole before they replace the old).
inline constexpr int KitOutOfMemoryExit = 3;
void KitEndOnOutOfMemory();
// Called before any thread starts. Ends the process the same way when the
// address space the system allows it (`ulimit -v`, or the data limit) is
// below `bytes`: some libraries the kit uses (libvorbis) do not check their
// own allocations and would crash short of memory instead of failing. Under
// such a limit, caps glibc's malloc arenas at those whose 64 MB reservations
// fit above `bytes` (one arena where none does): `bytes` is measured on one.
// With no limit, glibc's arenas stay as they are: one arena shared by every
// thread slows the frame on some machines.
void KitKeepWithinAddressSpace(std::uint64_t bytes);

// ---- Clock and random numbers ----
int KitNowMilliseconds(int reserved = 0);
// Sleeps (or, on the virtual clock, jumps) until the clock reads at least ms.
void KitWaitUntil(int ms);
// 0..n inclusive; n below 0 answers 0.
int KitRandom(int n);
void KitSeedRandom(std::uint32_t seed);
// The local date and time. On the virtual clock it is 1 January 2026, 0:00,
// moved on by the clock, so that a replay saves the same bytes every run.
struct KitDateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;   // month 1..12
};
KitDateTime KitLocalTime();

// ---- Pictures ----
KitImageHandle KitLoadImageFile(const char16_t* path, int flags = 0);
int KitSetImageLoadFlag(int flag);
KitImageHandle KitCreateSubImage(int x, int y, int w, int h, KitImageHandle parent);
// Parts of a picture file, each as KitCreateSubImage would cut it from the
// loaded picture, without making the whole picture; a part that does not
// fit is -1. 0 (every part -1) when the file cannot be read.
struct KitImagePart {
    int x, y, w, h;
};
int KitLoadImageParts(const char16_t* path, const KitImagePart* parts, int count, KitImageHandle* out);
// Starts decoding a picture file on one of the kit's loading threads and
// returns at once, for a later load of the same path to take: the load
// waits for a decode under way, and decodes itself one not begun, so what
// it gives never depends on the threads' timing. A path already asked for
// is not decoded twice. What no load has taken in 600 presented frames is
// let go (a later load decodes it itself), and all of it by
// KitDropImagesDecodedAhead (and at shut-down), which waits for the
// threads. Safe from any thread.
void KitDecodeImageFileAhead(const char16_t* path);
// The same, cut on that thread into parts, for KitLoadImageParts with the
// same parts to take (a load of the whole file reads it anew).
void KitDecodeImagePartsAhead(const char16_t* path, const KitImagePart* parts, int count);
// Makes pictures of such parts now, up to about `pixels` pixels (at least
// one part), for the load to take as they are: the same pictures it would
// make, paid for in a frame with time to spare. Main thread only; a file
// still decoding is not waited for. 1 while parts remain to make, 0 once
// none do (or the file was not cut ahead).
int KitMakeImagePartsAheadPiece(const char16_t* path, std::size_t pixels);
// The same, begun no sooner than `frames` presented frames from now: a
// frame busy with other work is left to it.
void KitDecodeImageFileAheadAfter(const char16_t* path, int frames);
// 1 while a loading thread is decoding the file (a load of it now would
// wait for the thread), else 0.
int KitImageDecodingAhead(const char16_t* path);
void KitDropImagesDecodedAhead();
KitImageHandle KitCreateBlankImage(int w, int h);
KitScreenHandle KitCreateScreenImage(int w, int h, int alpha);
int KitQueryImageSize(KitImageHandle h, int* w, int* h2);
// Makes now what a loaded picture's first draws would make of it: for one
// without transparency its copy in the target's format, for one with it
// the boxes of its visible parts; for a frame that only draws it later.
// 1 when it made something, 0 when the picture was ready, -1 for a handle
// of no loaded picture.
int KitReadyImage(KitImageHandle h);
// 1 when every pixel of a loaded picture is fully opaque, else 0.
int KitImageIsOpaque(KitImageHandle h);
// Releases a picture, sound or font handle. 0 and -1 are refused harmlessly.
int KitReleaseHandle(int handle, int reserved = 0);

// ---- Drawing ----
int KitSetDrawTarget(int handle);             // KitBackScreen or a screen image
int KitGetDrawTarget();
int KitClearDrawTarget(const void* rect = nullptr);
// 1 while nothing has touched the draw target since its last full clear
// (so it is known to be black), else 0.
int KitDrawTargetIsCleared();
int KitSetBlendMode(int mode, int param);     // param clamped to 0..255
int KitGetBlendMode(int* mode, int* param);
int KitSetBrightness(int r, int g, int b);    // per-channel multiply, 0..255
int KitDrawImage(int x, int y, KitImageHandle h, int trans);
int KitDrawImageStretched(int x1, int y1, int x2, int y2, KitImageHandle h, int trans);
int KitDrawImagePartStretched(int x1, int y1, int x2, int y2, int srcX, int srcY,
                              int srcW, int srcH, KitImageHandle h, int trans);
// Centre (cx, cy); angles in radians, clockwise on screen.
int KitDrawImageRotated(int cx, int cy, double scale, double angle, KitImageHandle h,
                        int trans, int mirror = 0);
// (x, y) is where the picture's pivot (px, py) lands.
int KitDrawImageRotatedAtPivot(int x, int y, int px, int py, double scale, double angle,
                               KitImageHandle h, int trans, int mirror = 0);
int KitDrawImageRotatedAtPivotXY(int x, int y, int px, int py, double scaleX, double scaleY,
                                 double angle, KitImageHandle h, int trans, int mirror = 0);
int KitDrawRectangle(int x1, int y1, int x2, int y2, KitColor color, int filled);
int KitCopyDrawTargetToImage(int x1, int y1, int x2, int y2, KitImageHandle image);
// The last presented frame into a 1280x720 blank or screen picture; -1
// before the first present.
int KitCopyShownFrameToImage(KitImageHandle image);
// 1 once a frame was presented, so that there is a shown frame to copy.
int KitHasShownFrame();
// Blurs a blank or screen picture in place, about as three box passes of
// 2 x radius + 1 pixels each way would; the result is opaque.
int KitBlurImage(KitImageHandle image, int radius);
// KitCopyShownFrameToImage then KitBlurImage, reading the shown frame
// straight into the blur: one whole-screen copy less. The frame is taken as
// it stood before its overlays drew (see KitBeginOverlayDraws); -1 when
// that cannot be had.
int KitBlurShownFrameToImage(KitImageHandle image, int radius);
// Mark off the frame's overlays: the draws on the back screen between the
// two calls, which come last. The rows they drew over in the frame before
// are kept as they stand at the first call, so that the frame, once shown,
// can be blurred without them.
int KitBeginOverlayDraws();
int KitEndOverlayDraws();
// 1 when the frame shown can be had as it stood before its overlays drew:
// they drew only over rows kept, nothing drew over those after them, and
// the frame marked them off (or no frame ever did). Otherwise a backdrop
// must be taken of the screen drawn so far.
int KitShownFrameUnderOverlays();
// Makes the buffers the drawing reuses frame after frame (read backs, the
// mask's, the blur's, a spare screen-sized picture) at their full size now,
// while nothing is timed, instead of on their first use in play.
int KitPrepareFrameBuffers();
// One piece of that (a buffer, the blur's, a screen), for a frame with time
// to spare: 1 while pieces remain, 0 once all are made.
int KitPrepareFrameBufferPiece();
// While on, draws on the back screen are left out: the caller promises
// that the first thing drawn there once it is off is a picture replacing
// every pixel (a dialog's backdrop over the scenes under it). A frame that
// breaks the promise misses those draws; it is reported on stderr.
int KitHideBackScreenDraws(int on);
inline constexpr KitColor KitMakeColor(int r, int g, int b) {
    return ((r & 255) << 16) | ((g & 255) << 8) | (b & 255);
}

// ---- Screen mask: 1 = visible, 0 = hidden ----
int KitMaskFillRectangle(int x1, int y1, int x2, int y2, int visible);
int KitMaskDrawImage(int x, int y, KitImageHandle h);   // opaque pixels become visible
int KitSetMaskTest(int on);
// Makes now the mask set since the last whole-screen fill, with its boxes,
// for a later frame that sets the same mask to take it from the masks kept
// instead of making it; a frame before the one that first draws under it.
int KitReadyMask();

// ---- Fonts and text ----
int KitRegisterFontFile(const char16_t* path);          // 0, -1 when unreadable
KitFontHandle KitCreateFont(const char16_t* face, int size, int thick, int edge);
int KitDrawText(int x, int y, const std::u16string& text, KitColor color, KitFontHandle font,
                KitColor edgeColor = -1);
// Where a text lands, for checks that every text fits: the rectangle in the
// draw target's pixels, the target (KitBackScreen or a screen picture) and the text.
struct KitTextExtent {
    int x = 0, y = 0, width = 0, height = 0;
    int target = 0;
    int frame = 0;   // frames presented before it
    std::u16string text;
    // The box the drawing code set for it (KitSetTextBox); width 0: none.
    int boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
};
void KitSetTextWatch(std::function<void(const KitTextExtent&)> watch);   // empty: off
// The box, in the draw target's pixels, that the texts drawn next belong to,
// for the watch alone; width 0 ends it.
void KitSetTextBox(int x, int y, int width, int height);
int KitMeasureText(const char16_t* text, int length, KitFontHandle font);
// Makes now the glyphs a first KitDrawText of the text would make, for a
// frame that only draws it later. 0, -1 for no such font.
int KitReadyText(const std::u16string& text, KitFontHandle font);
// Modal text entry; returns 0 confirmed, -1 cancelled. buffer holds max + 1 units.
int KitInputTextModal(int x, int y, int maxChars, char16_t* buffer, int cancelAllowed);

// ---- Sound ----
KitSoundHandle KitLoadSoundFile(const char16_t* path, int buffers = 3);
// Decodes a sound file on the calling thread (a worker, while the logo
// plays) for a later load of the same path to take; what no load has taken
// is let go by KitDropSoundsDecodedAhead. Safe while the main thread does
// not read files.
void KitDecodeSoundFileAhead(const char16_t* path);
void KitDropSoundsDecodedAhead();
int KitStartSound(KitSoundHandle h, int looped, int fromStart);
int KitHaltSound(KitSoundHandle h);
int KitIsSoundPlaying(KitSoundHandle h);                // 1, 0, or -1 for a bad handle
int KitSetSoundVolume(int volume, KitSoundHandle h);    // 0..255, above clamps
std::int64_t KitGetSoundPlayPosition(KitSoundHandle h); // sample frames
int KitSetSoundPlayPosition(std::int64_t frames, KitSoundHandle h);
int KitSetSoundLoopStartTime(int ms, KitSoundHandle h);
int KitSetSoundLoopStartSample(std::int64_t frames, KitSoundHandle h);

// ---- Input ----
int KitIsKeyDown(KitKeyCode code);
KitPadBits KitReadPadButtons(int inputType);
int KitReadPadStick(int* x, int* y, int inputType);     // -1000..1000
int KitReadPadHat(int inputType, int hat);              // -1 centred, else 1/100 degree
int KitGetMousePosition(int* x, int* y);                // picture coordinates
int KitReadMouseButtons();                              // left 0x1, right 0x2
int KitReadMouseWheel(int clear);

// ---- Where the kit's loaders get their bytes (the game's file layer) ----
// A reader answers 1 (true) with the bytes read, 0 (false) when there is no
// such file or it cannot be read, KitFileRefused for a path it will not
// serve wherever the files lie (one that would leave the game folder),
// KitFileTooLarge for a file of more than `most` bytes, refused before
// anything is allocated, KitFileNoHandles for a file not opened for want of
// file handles (which says nothing of the file): the reader names that want
// itself, once for all the files it stops, and the loaders say nothing.
inline constexpr int KitFileRefused = -1;
inline constexpr int KitFileTooLarge = -2;
inline constexpr int KitFileNoHandles = -3;
using KitFileReader =
    std::function<int(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most)>;
void KitSetFileReader(KitFileReader reader);
// Why a read gave no bytes: no such file, a path refused, a file its
// loader cannot use (larger than `most`), more than memory can hold now, or
// no file handle left to open it (already named by the reader).
enum class KitFileFault { None, Missing, Refused, Unreadable, OutOfMemory, NoHandles };
// True with the bytes read (at most `most`); *fault (when given) tells why not.
bool KitReadFileBytes(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most,
                      KitFileFault* fault = nullptr);
// The same, for a file read ahead of its load: what fails is left to the
// load, which reads the file again, so the reader names nothing of it.
bool KitReadFileBytesAhead(const char16_t* path, std::vector<std::uint8_t>& out, std::uint64_t most);
// True on a thread while the reader serves a read ahead.
bool KitReadingAhead();
// True when the last picture, sound or font file load of this thread
// (KitLoadImageFile, KitLoadImageParts, KitLoadSoundFile, KitRegisterFontFile)
// failed only because no file handle was free to open its file: nothing is
// known of the file, so what keeps loads asks for it again.
bool KitLoadWantedHandles();

// ---- Headless mode, for tests and the replay driver ----
struct KitHeadlessOptions {
    std::uint32_t seed = 5489;
    bool virtualClock = true;
    // Drawn in a real window by SDL's accelerated renderer, as a player with
    // a GPU sees it (a virtual display will do), to check that renderer
    // against the software one; input and clock stay the headless ones.
    bool accelerated = false;
    // Drawn in a real window by the renderer a player gets (the kit's pick,
    // or the one SDL_RENDER_DRIVER names), for benchmarks of what a player
    // pays; input and clock stay the headless ones.
    bool window = false;
    // Off: the software renderer's frames reach the present hook only, not
    // the dummy window nobody sees. For tests that read frames back; the
    // benchmarks keep the copy a real window costs.
    bool copyToWindow = true;
};
// Must be called before KitStartUp: dummy video and audio drivers, the
// software renderer, a virtual clock and a fixed seed.
void KitEnableHeadless(const KitHeadlessOptions& options);
bool KitIsHeadless();
// Shuts the kit down if it is started and puts back what a process has
// before its first KitStartUp: the settings, handle numbering, random
// numbers, file reader, text watch, draw threads, thread starts and
// whatever was decoded ahead. For test processes that run many tests one after another.
void KitResetToLaunch();
// The name of the renderer drawing the frames ("software", "opengl", ...),
// empty before KitStartUp.
std::string KitRendererName();
// The OpenGL renderer string of the device behind it ("llvmpipe (LLVM 15.0.6,
// 256 bits)"), empty for a renderer that is not OpenGL.
std::string KitRendererDevice();
// What the kit draws with where SDL's accelerated renderer is `accelerated`
// ("opengl", "direct3d11", ...) on the OpenGL device `device` (empty when it
// is not OpenGL): a GPU keeps it, a rasterizer on the CPU gives way to the
// software renderer, whose own loops and draw threads are faster there.
enum class KitRendererPick { Accelerated, Software };
KitRendererPick KitPickRenderer(std::string_view accelerated, std::string_view device);
// Whether `devices` (the system's "/dev") holds a GPU to draw with: a DRM
// card or render node, an NVIDIA device, or WSL's GPU. Without one OpenGL
// can only rasterize on the CPU, and the software renderer is taken at once.
bool KitGpuDeviceFound(const std::string& devices);
void KitAdvanceClock(int ms);
void KitInjectKey(KitKeyCode code, bool down);
void KitInjectMouseMove(int x, int y);
void KitInjectMouseButton(int button, bool down);     // 1 left, 2 right
void KitInjectMouseWheel(int notches);
void KitInjectPadButton(int bit, bool down);          // one KitPad bit, pad 1
void KitInjectText(const std::u16string& text);
void KitInjectQuit();
// Called from KitPresent with the number of frames presented so far,
// before the frame is shown: the replay driver feeds its script here.
void KitSetPresentHook(std::function<void(int frame)> hook);
// The back screen as 0xAARRGGBB pixels, 1280x720 row by row.
bool KitReadBackScreen(std::vector<std::uint32_t>& pixels);
// Reads of pixels back from the renderer since KitStartUp, for tests and
// benchmarks: on a GPU each one waits for the drawing queued before it and
// copies pixels across. KitReadBackScreen's own are not counted.
long KitReadBacksSinceStart();
// Screen-sized target pictures whose texture was made fresh, not taken from
// the kept spares, since KitStartUp, for tests: a fresh one costs the
// frame that makes it milliseconds of memory the system hands out.
long KitScreensMadeSinceStart();
bool KitSaveBackScreenPng(const std::string& path);
// Times draws left out by KitHideBackScreenDraws were not covered as
// promised (or the back screen was read over them), since KitStartUp.
long KitUncoveredHiddenDraws();

// ---- Picture files for tools and tests ----
// Writes 0xAARRGGBB pixels as a PNG file (plain path, not through the file layer).
bool KitWritePngFile(const std::string& path, int width, int height,
                     const std::vector<std::uint32_t>& pixels);
// Reads a PNG file into 0xAARRGGBB pixels; false when it is not a readable PNG.
bool KitReadPngFile(const std::string& path, int* width, int* height,
                    std::vector<std::uint32_t>& pixels);
