// Turned and stretched pictures for the CPU copy of the target, recorded in
// draw order and drawn later by a few threads, each over its own bands of
// rows. Each pixel is still drawn by one thread, picture after picture in
// draw order, so the pixels are those of one thread drawing each picture
// as it comes.
#pragma once

#include "kit/draw/soft_blend.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

// A source part made by the first draw that reads it, on whichever thread
// draws that: the picture's rows v1..v2 and columns u1..u2 (src, `pitch`
// pixels a row) made by SoftSourceRow into out, `w` pixels a row: for a
// copy, a multiply, or a picture stretched past twice its size (smaller
// blends and adds are tinted as they are put, see SoftDraw::tinted).
struct SoftPart {
    const std::uint32_t* src = nullptr;
    int pitch = 0;
    std::uint32_t* out = nullptr;
    int w = 0;
    int u1 = 0, u2 = 0, v1 = 0, v2 = 0;
    SoftOp op = SoftOp::Copy;
    int modA = 255, mr = 255, mg = 255, mb = 255;
    bool useAlpha = false;
};

// One picture as the software renderer's drawing decided it: the target's
// x1..x2 x y1..y2 drawn from the source part px, stretched over the W x H
// rectangle at X0, Y0 by its column and row tables (a row's entry is its
// offset in px). Turned, each pixel centre is turned back by (cs, sn) about
// (cx, cy) onto that rectangle.
struct SoftDraw {
    SoftOp op = SoftOp::Copy;
    bool turned = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int X0 = 0, Y0 = 0, W = 0, H = 0;
    // The columns and rows of that rectangle whose source pixels may show
    // (alpha above 0): turned, the runs are trimmed to them.
    int shownX1 = 0, shownY1 = 0, shownX2 = 1 << 30, shownY2 = 1 << 30;
    const std::uint32_t* px = nullptr;
    int part = -1; // the recorded part px is made by, or -1 when made already
    double cs = 1, sn = 0, cx = 0, cy = 0;
    // A second picture drawn over the same pixels right after this one (a
    // glow's added copy): each pixel takes op then then2 from px2, as two
    // draws give it, with the points found once.
    bool then = false;
    SoftOp op2 = SoftOp::Blend;
    const std::uint32_t* px2 = nullptr;
    int part2 = -1;
    // Blended or added from the picture's own pixels (px, and px2 the
    // same), tinted as they are put (see SoftTint): no part to make.
    bool tinted = false;
    SoftTint tint;
};

// Draws the draw's rows from..to (inside its y1..y2) into the target,
// `pitch` pixels a row.
void DrawSoftRows(const SoftDraw& d, const int* cols, const int* rows, std::uint32_t* target, int pitch, int from,
                  int to);

// Draws waiting for the CPU copy. While more are recorded, those recorded
// so far are drawn on the draw threads (Send); their source parts must stay
// as they are until the batch is drawn.
class SoftBatch {
public:
    SoftBatch() = default;
    SoftBatch(const SoftBatch&) = delete;
    SoftBatch& operator=(const SoftBatch&) = delete;
    ~SoftBatch();

    // Records a part to make; its number for the draws that read it, good
    // while Recording() stays the same.
    int AddPart(const SoftPart& part);
    // Changes whenever the draws recorded so far go to be drawn: a part
    // recorded under an earlier number is made before any draw recorded now.
    long Recording() const { return recordings_; }
    // Every draw recorded while Recording() was below this is drawn (or
    // forgotten): the parts they read may change.
    long DrawnBefore() const { return drawnBefore_; }
    // Keeps the draw and a copy of its tables (W columns, H row offsets).
    void Add(const SoftDraw& d, const int* cols, const int* rows);
    // Joins a blend or add to the draw recorded last when it covers the
    // same pixels from the same points and nothing came between; false
    // when it cannot (Add it then).
    bool JoinLast(const SoftDraw& d, const int* cols, const int* rows);
    // Hands the draws recorded so far to the draw threads, if there are
    // enough (or `full`: they hold much memory) and the threads are done
    // with the ones handed before (or `wait`: once they are). False when
    // they stay (too few, or threads are not worth it).
    bool Send(std::uint32_t* target, int pitch, int height, bool full = false, bool wait = false);
    // Nothing is waiting to be drawn.
    bool Empty() const;
    // Memory held by the waiting draws.
    std::size_t Bytes() const;
    // Draws every waiting draw in order into the target (`pitch` pixels a
    // row, `height` rows), on the draw threads when it is worth it, and
    // empties the batch.
    void Draw(std::uint32_t* target, int pitch, int height);
    // Forgets the draws not handed to the threads yet.
    void Clear();

    // Copies of parts a thread made for itself while another was making
    // them (see List::Make), kept for its next bands. Each draw thread has
    // its own, made by the thread that starts it, and so has the caller: a
    // copy that cannot grow fails where the thread's work is caught.
    struct BandCopies {
        std::vector<std::uint32_t> own, own2;
    };

private:
    using Buffer = std::vector<std::uint32_t>;
    struct Entry {
        SoftDraw d;
        std::size_t tables; // where its columns start in tables, its rows after them
    };
    struct List {
        std::vector<Entry> draws;
        std::vector<int> spans; // each draw's y1 and y2, all a band scans
        std::vector<int> tables;
        std::vector<SoftPart> parts;
        // Each part's state: 0 to make, 1 being made, 2 made.
        std::unique_ptr<std::atomic<int>[]> made;
        std::size_t madeRoom = 0;
        std::size_t pixels = 0;
        void Add(const SoftDraw& d, const int* cols, const int* rows);
        void ReadyParts();
        // Makes the part unless made, and gives where a draw that reads
        // it at px reads it from (px, or `own` where another thread is
        // making it).
        const std::uint32_t* Make(int part, const std::uint32_t* px, Buffer& own) const;
        void MakeInto(int part, std::uint32_t* out) const;
        // Make for both parts of a glow's pair, the source read once.
        void MakePair(const SoftDraw& d, const std::uint32_t*& px, const std::uint32_t*& px2, Buffer& own,
                      Buffer& own2) const;
        void DrawBand(std::uint32_t* target, int pitch, int from, int to, BandCopies& copies) const;
        void Clear();
    };
    // Waits for the draws handed to the threads.
    void Land();

    List lists_[2];
    int recording_ = 0;  // the list Add fills; the other is with the threads while flying_
    bool flying_ = false;
    long recordings_ = 0;
    long flyingRecording_ = 0; // Recording() of the list with the threads
    long drawnBefore_ = 0;
};

// Threads cost CPU of their own (waking, waiting, sharing the memory bus):
// a scene's batch (a floor's tiles, a battle's particles, about a million
// pixels or less) is drawn on one core; only batches a core cannot draw
// within a frame go to the threads.
inline constexpr std::size_t kThreadedBatchPixels = std::size_t{1} << 21;

// Threads that draw a batch, the caller's included: GALVORNE_DRAW_THREADS
// when set, else the processor's cores, at most 8. A batch of fewer than
// minPixels pixels is drawn on the caller's thread alone. Tests set both;
// threads 0 goes back to the default.
void SetDrawThreads(int threads, std::size_t minPixels = kThreadedBatchPixels);
// Ends the draw threads (at shut-down); the next large batch starts them again.
void StopDrawThreads();

} // namespace kit
