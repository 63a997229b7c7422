#include "kit/draw/soft_bands.h"
#include "kit/kit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <mutex>
#include <thread>
#include <chrono>
#include <cstdio>

namespace kit {

namespace {

// std::llround without the library call, for |v| below 2^52: the whole
// part and the fraction are exact, halves go away from zero.
inline std::int64_t Round(double v) {
    const std::int64_t whole = static_cast<std::int64_t>(v);
    const double fraction = v - static_cast<double>(whole);
    // Without branches: the fraction is as likely above a half as below.
    return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

// The stretched picture's point under each pixel centre moves by (cs, -sn)
// per pixel, stepped in 32.32. The run inside the picture is found first,
// so the loop over it tests nothing. The runs of a few dozen rows are found
// together, then drawn together: the rows' sums do not wait on each
// other's pixels.
// Part: the runs are trimmed to the draw's shown part (see below).
template <bool Part>
void TurnedRows(const SoftDraw& d, const int* col, const int* rows, std::uint32_t* target, int pitch, int from, int to) {
    constexpr double kOne = 4294967296.0;
    const double cs = d.cs, sn = d.sn, cx = d.cx, cy = d.cy;
    const std::int64_t stepX = Round(cs * kOne), stepY = Round(-sn * kOne);
    // Trimmed to the shown part of the rectangle: pixels outside it draw
    // nothing. The run's first point is still rounded where the whole
    // rectangle's run would start it, so every pixel drawn takes the same point.
    const int shownX1 = Part ? std::max(d.shownX1, 0) : 0, shownY1 = Part ? std::max(d.shownY1, 0) : 0;
    const int shownX2 = Part ? std::min(d.shownX2, d.W) : d.W, shownY2 = Part ? std::min(d.shownY2, d.H) : d.H;
    // lo <= v < lo + span, as one unsigned comparison.
    const std::int64_t loX = static_cast<std::int64_t>(shownX1) << 32, loY = static_cast<std::int64_t>(shownY1) << 32;
    const std::uint64_t spanX = static_cast<std::uint64_t>(shownX2 - shownX1) << 32;
    const std::uint64_t spanY = static_cast<std::uint64_t>(shownY2 - shownY1) << 32;
    const auto inside = [=](std::int64_t lx, std::int64_t ly) {
        return static_cast<std::uint64_t>(lx - loX) < spanX && static_cast<std::uint64_t>(ly - loY) < spanY;
    };
    const std::uint32_t* px = d.px;
    const int x1 = d.x1, x2 = d.x2;
    // The run's ends are only estimated here (the exact ends are trimmed
    // below): a multiply by the step's inverse does for a division.
    const double invX = cs != 0 ? 1 / cs : 0, invY = sn != 0 ? 1 / -sn : 0;
    constexpr int kRuns = 64;
    SoftTurnedRun runs[kRuns];
    int count = 0;
    const auto flush = [&] {
        if (d.tinted)
            SoftPutTurnedTintedRuns(d.op, d.op2, d.then, runs, count, px, col, rows, stepX, stepY, d.tint);
        else
            SoftPutTurnedRuns(d.op, d.op2, runs, count, px, d.then ? d.px2 : nullptr, col, rows, stepX, stepY);
        count = 0;
    };
    for (int y = from; y < to; ++y) {
        std::uint32_t* drow = target + static_cast<std::size_t>(y) * pitch + x1;
        const double dy = y + 0.5 - cy;
        const double lx0 = (x1 + 0.5 - cx) * cs + dy * sn + cx - d.X0;
        const double ly0 = -(x1 + 0.5 - cx) * sn + dy * cs + cy - d.Y0;
        double lo = 0, hi = x2 - x1;
        const auto limit = [&lo, &hi](double start, double step, double inverse, double len) {
            // start + step * i within [0, len)
            if (step == 0) {
                if (start < 0 || start >= len) hi = -1;
                return;
            }
            double a = -start * inverse, b = (len - start) * inverse;
            if (a > b) std::swap(a, b);
            lo = std::max(lo, a);
            hi = std::min(hi, b);
        };
        limit(lx0, cs, invX, d.W);
        limit(ly0, -sn, invY, d.H);
        if (hi < lo) continue;
        // 0 <= lo <= hi <= x2 - x1: truncation is the floor, and one more
        // where a fraction is left the ceiling.
        const int low = static_cast<int>(lo), high = static_cast<int>(hi) + (static_cast<int>(hi) < hi);
        int i0 = std::max(0, low - 1);
        int i1 = std::min(x2 - x1, high + 1);
        std::int64_t lx = Round((lx0 + i0 * cs) * kOne), ly = Round((ly0 - i0 * sn) * kOne);
        if constexpr (Part) {
            // Where the shown part's run is estimated to start and end; the
            // points are stepped there exactly, and the trims below and the
            // checks after them make the ends exact.
            limit(lx0 - shownX1, cs, invX, shownX2 - shownX1);
            limit(ly0 - shownY1, -sn, invY, shownY2 - shownY1);
            if (hi + 1 < lo) continue;
            const int start = i0, till = i1;
            const int j0 = std::max(i0, static_cast<int>(lo) - 1);
            i1 = std::min(i1, static_cast<int>(hi) + 2);
            lx += (j0 - i0) * stepX, ly += (j0 - i0) * stepY;
            i0 = j0;
            while (i0 < i1 && !inside(lx, ly)) ++i0, lx += stepX, ly += stepY;
            while (i1 > i0 && !inside(lx + (i1 - 1 - i0) * stepX, ly + (i1 - 1 - i0) * stepY)) --i1;
            if (i1 <= i0) continue;
            while (i0 > start && inside(lx - stepX, ly - stepY)) --i0, lx -= stepX, ly -= stepY;
            while (i1 < till && inside(lx + (i1 - i0) * stepX, ly + (i1 - i0) * stepY)) ++i1;
        }
        // Each coordinate is a straight line in i, so the pixels inside
        // make one run: trim the ends the estimate above left out.
        while (i0 < i1 && !inside(lx, ly)) ++i0, lx += stepX, ly += stepY;
        while (i1 > i0 && !inside(lx + (i1 - 1 - i0) * stepX, ly + (i1 - 1 - i0) * stepY)) --i1;
        if (i1 <= i0) continue;
        runs[count++] = SoftTurnedRun{drow + i0, i1 - i0, lx, ly};
        if (count == kRuns) flush();
    }
    if (count > 0) flush();
}

// The largest part a draw thread makes a copy of for itself (see
// SoftBatch::List::Make): a particle's, not a screen's.
constexpr std::size_t kOwnPartPixels = std::size_t{1} << 16;

// ---- Draw threads ----
// One job handed to the threads: its bands are taken in turn by whichever
// thread comes free. A worker that wakes late, even after the job is done,
// only finds every band taken: nobody waits for a thread that has not begun.
struct BandJob {
    std::function<void(int, SoftBatch::BandCopies&)> band;
    int bands = 0;
    std::atomic<int> next{0}, done{0};

    // Draws bands until none is left to take; the last band done wakes
    // whoever waits for the job.
    void Work(SoftBatch::BandCopies& copies) {
        for (int b; (b = next.fetch_add(1, std::memory_order_relaxed)) < bands;) {
            band(b, copies);
            if (done.fetch_add(1, std::memory_order_release) + 1 == bands) done.notify_all();
        }
    }
    bool Finished() const { return done.load(std::memory_order_acquire) == bands; }
    // Sleeps until every band is done: spinning for the last bands would
    // burn a core the frame's other threads could use.
    void Wait() const {
        for (int seen; (seen = done.load(std::memory_order_acquire)) != bands;) done.wait(seen, std::memory_order_acquire);
    }
};

class DrawPool {
public:
    ~DrawPool() { Stop(); }

    void Configure(int threads, std::size_t minPixels) {
        Stop();
        asked_ = threads;
        minPixels_ = minPixels;
    }

    std::size_t MinPixels() const { return minPixels_; }
    // The copies of the thread that launches and finishes the jobs.
    SoftBatch::BandCopies& CallerCopies() { return callerCopies_; }

    // Threads a batch of this many pixels is drawn on.
    int ThreadsFor(std::size_t pixels) {
        if (pixels < minPixels_) return 1;
        if (wanted_ == 0) wanted_ = Wanted();
        return wanted_;
    }

    // Starts band(b) for b in 0..bands-1 on threads - 1 workers and
    // returns; Finish joins in.
    void Launch(int threads, int bands, std::function<void(int, SoftBatch::BandCopies&)> band) {
        Finish();
        Spawn(threads - 1);
        auto job = std::make_shared<BandJob>();
        job->band = std::move(band);
        job->bands = bands;
        {
            std::lock_guard<std::mutex> lock(m_);
            job_ = job;
            ++round_;
        }
        wake_.notify_all();
        running_ = std::move(job);
    }

    // Whether the job launched last is done, without waiting.
    bool Done() const { return !running_ || running_->Finished(); }

    // Takes the bands of the job launched last still to take, then waits
    // for those the workers took.
    void Finish() {
        if (!running_) return;
        running_->Work(callerCopies_);
        running_->Wait();
        running_.reset();
    }

    void Stop() {
        Finish();
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
            job_.reset();
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        copies_.clear();
        stop_ = false;
        wanted_ = 0;
    }

private:
    int Wanted() const {
        int n = asked_;
        if (n <= 0) {
            const char* env = std::getenv("GALVORNE_DRAW_THREADS");
            n = env ? std::atoi(env) : 0;
        }
        if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
        return std::clamp(n, 1, 8);
    }

    void Spawn(int workers) {
        if (static_cast<int>(workers_.size()) == workers) return;
        Stop();
        // Each starts from the round before the one it is started for. A
        // thread the system cannot give is not asked for again: the caller
        // draws the bands no worker takes, the same pixels. Its copies are
        // made here, not as the thread's own (a thread_local's destructor
        // that cannot be registered aborts the process). Room is reserved
        // first, so a thread started is always kept.
        try {
            workers_.reserve(static_cast<std::size_t>(workers));
            copies_.reserve(static_cast<std::size_t>(workers));
            for (int i = 0; i < workers; ++i) {
                auto copies = std::make_unique<SoftBatch::BandCopies>();
                std::thread worker;
                if (!KitStartThread(worker, [this, seen = round_, mine = copies.get()] { Loop(seen, *mine); },
                                    "drawing"))
                    break;
                copies_.push_back(std::move(copies));
                workers_.push_back(std::move(worker));
            }
        } catch (const std::bad_alloc&) {
        }
        wanted_ = static_cast<int>(workers_.size()) + 1;
    }

    void Loop(long seen, SoftBatch::BandCopies& copies) {
        for (;;) {
            std::shared_ptr<BandJob> job;
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [this, seen] { return stop_ || round_ != seen; });
                if (stop_) return;
                seen = round_;
                job = job_;
            }
            if (job) job->Work(copies);
        }
    }

    int asked_ = 0, wanted_ = 0;
    std::size_t minPixels_ = kThreadedBatchPixels;
    std::vector<std::thread> workers_;
    std::vector<std::unique_ptr<SoftBatch::BandCopies>> copies_; // each worker's
    SoftBatch::BandCopies callerCopies_;
    std::mutex m_;
    std::condition_variable wake_;
    long round_ = 0;
    bool stop_ = false;
    std::shared_ptr<BandJob> job_;     // the workers' latest job
    std::shared_ptr<BandJob> running_; // the job this thread has not finished
};

DrawPool& Pool() {
    static DrawPool pool;
    return pool;
}

// Recorded pixels worth handing to the threads while more are recorded:
// a tenth or so of a frame of particles.
constexpr std::size_t kSendPixels = std::size_t{1} << 18;

// Rows a band: a few bands a thread, handed out as threads come free, since
// particles crowd some rows more than others.
int BandRows(int threads, int height) { return std::max(8, (height + threads * 4 - 1) / (threads * 4)); }

} // namespace

void DrawSoftRows(const SoftDraw& d, const int* cols, const int* rows, std::uint32_t* target, int pitch, int from,
                  int to) {
    if (d.turned) {
        if (d.shownX1 > 0 || d.shownY1 > 0 || d.shownX2 < d.W || d.shownY2 < d.H)
            TurnedRows<true>(d, cols, rows, target, pitch, from, to);
        else
            TurnedRows<false>(d, cols, rows, target, pitch, from, to);
        return;
    }
    const int* col = cols + (d.x1 - d.X0);
    for (int y = from; y < to; ++y) {
        std::uint32_t* drow = target + static_cast<std::size_t>(y) * pitch + d.x1;
        const std::size_t r = static_cast<std::size_t>(y - d.Y0);
        // A copy stretched down the screen repeats the row above, when
        // that row was drawn here too.
        if (d.op == SoftOp::Copy && !d.then && y > from && rows[r] == rows[r - 1])
            std::copy_n(drow - pitch, d.x2 - d.x1, drow);
        else if (d.tinted)
            SoftPutTintedRow(d.op, d.op2, d.then, drow, d.px + rows[r], col, d.x2 - d.x1, d.tint);
        else if (d.then)
            SoftPutRowTwice(d.op, d.op2, drow, d.px + rows[r], d.px2 + rows[r], col, d.x2 - d.x1);
        else
            SoftPutRow(d.op, drow, d.px + rows[r], col, d.x2 - d.x1);
    }
}

void SoftBatch::List::Add(const SoftDraw& d, const int* cols, const int* rows) {
    const std::size_t at = tables.size();
    tables.insert(tables.end(), cols, cols + d.W);
    tables.insert(tables.end(), rows, rows + d.H);
    draws.push_back(Entry{d, at});
    spans.push_back(d.y1);
    spans.push_back(d.y2);
    pixels += static_cast<std::size_t>(d.x2 - d.x1) * static_cast<std::size_t>(d.y2 - d.y1);
}

bool SoftBatch::JoinLast(const SoftDraw& d, const int* cols, const int* rows) {
    List& l = lists_[recording_];
    if (l.draws.empty() || (d.op != SoftOp::Blend && d.op != SoftOp::Add)) return false;
    Entry& e = l.draws.back();
    const SoftDraw& a = e.d;
    if (a.then || (a.op != SoftOp::Blend && a.op != SoftOp::Add) || a.turned != d.turned || a.x1 != d.x1 ||
        a.y1 != d.y1 || a.x2 != d.x2 || a.y2 != d.y2 || a.X0 != d.X0 || a.Y0 != d.Y0 || a.W != d.W || a.H != d.H ||
        a.shownX1 != d.shownX1 || a.shownY1 != d.shownY1 || a.shownX2 != d.shownX2 || a.shownY2 != d.shownY2 ||
        a.cs != d.cs || a.sn != d.sn || a.cx != d.cx || a.cy != d.cy || a.tinted != d.tinted)
        return false;
    // Tinted as put, both from the same pixels in the same colour.
    if (d.tinted && (a.px != d.px || a.tint.mr != d.tint.mr || a.tint.mg != d.tint.mg || a.tint.mb != d.tint.mb ||
                     a.tint.useAlpha != d.tint.useAlpha))
        return false;
    const int* tables = l.tables.data() + e.tables;
    if (!std::equal(cols, cols + d.W, tables) || !std::equal(rows, rows + d.H, tables + d.W)) return false;
    e.d.then = true;
    e.d.op2 = d.op;
    e.d.px2 = d.px;
    e.d.part2 = d.part;
    e.d.tint.modA2 = d.tint.modA;
    return true;
}

void SoftBatch::List::ReadyParts() {
    if (madeRoom < parts.size()) {
        madeRoom = std::max(parts.size(), madeRoom * 2);
        made = std::make_unique<std::atomic<int>[]>(madeRoom);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) made[i].store(0, std::memory_order_relaxed);
}

void SoftBatch::List::MakeInto(int part, std::uint32_t* out) const {
    const SoftPart& p = parts[static_cast<std::size_t>(part)];
    SoftSourceRows(out + static_cast<std::size_t>(p.v1) * p.w + p.u1, p.w,
                   p.src + static_cast<std::size_t>(p.v1) * p.pitch + p.u1, p.pitch, p.u2 - p.u1, p.v2 - p.v1, p.op,
                   p.modA, p.mr, p.mg, p.mb, p.useAlpha);
}

const std::uint32_t* SoftBatch::List::Make(int part, const std::uint32_t* px, Buffer& own) const {
    std::atomic<int>& state = made[static_cast<std::size_t>(part)];
    if (state.load(std::memory_order_acquire) == 2) return px;
    int idle = 0;
    if (state.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
        MakeInto(part, parts[static_cast<std::size_t>(part)].out);
        state.store(2, std::memory_order_release);
        return px;
    }
    // Another thread is making it. Waiting costs about what making it
    // costs, and a wait on a busy machine may last a time slice: this
    // thread makes its own copy, the same pixels, and draws from that. A
    // large part (a picture over the screen) is waited for: each thread
    // would keep a copy of it.
    const SoftPart& p = parts[static_cast<std::size_t>(part)];
    const std::size_t size = static_cast<std::size_t>(p.v2) * static_cast<std::size_t>(p.w);
    if (px == p.out && size <= kOwnPartPixels) {
        if (own.size() < size) own.resize(size);
        MakeInto(part, own.data());
        return own.data();
    }
    while (state.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    return px;
}

void SoftBatch::List::MakePair(const SoftDraw& d, const std::uint32_t*& px, const std::uint32_t*& px2, Buffer& own,
                               Buffer& own2) const {
    const int part = d.part, part2 = d.part2;
    const SoftPart& p = parts[static_cast<std::size_t>(part)];
    const SoftPart& q = parts[static_cast<std::size_t>(part2)];
    const auto premultiplied = [](SoftOp op) { return op == SoftOp::Blend || op == SoftOp::Add; };
    // A glow's two parts: the same source and tint at two strengths.
    const bool twins = premultiplied(p.op) && premultiplied(q.op) && p.src == q.src && p.pitch == q.pitch && p.w == q.w &&
                       p.u1 == q.u1 && p.u2 == q.u2 && p.v1 == q.v1 && p.v2 == q.v2 && p.mr == q.mr && p.mg == q.mg &&
                       p.mb == q.mb && p.useAlpha == q.useAlpha;
    std::atomic<int>& state = made[static_cast<std::size_t>(part)];
    std::atomic<int>& state2 = made[static_cast<std::size_t>(part2)];
    int idle = 0, idle2 = 0;
    if (twins && state.load(std::memory_order_acquire) == 0 && state2.load(std::memory_order_acquire) == 0 &&
        state.compare_exchange_strong(idle, 1, std::memory_order_acq_rel)) {
        if (!state2.compare_exchange_strong(idle2, 1, std::memory_order_acq_rel)) {
            // Taken in between: each made on its own.
            state.store(0, std::memory_order_release);
        } else {
            const std::size_t at = static_cast<std::size_t>(p.v1) * p.w + p.u1;
            SoftSourceRowPairs(p.out + at, q.out + at, p.w, p.src + static_cast<std::size_t>(p.v1) * p.pitch + p.u1, p.pitch,
                               p.u2 - p.u1, p.v2 - p.v1, p.modA, q.modA, p.mr, p.mg, p.mb, p.useAlpha);
            state.store(2, std::memory_order_release);
            state2.store(2, std::memory_order_release);
            px = d.px, px2 = d.px2;
            return;
        }
    }
    px = Make(part, d.px, own);
    px2 = Make(part2, d.px2, own2);
}

void SoftBatch::List::DrawBand(std::uint32_t* target, int pitch, int from, int to, BandCopies& copies) const {
    Buffer &own = copies.own, &own2 = copies.own2;
    const int* span = spans.data();
    for (std::size_t k = 0, n = draws.size(); k < n; ++k) {
        const int y1 = std::max(span[2 * k], from), y2 = std::min(span[2 * k + 1], to);
        if (y1 >= y2) continue;
        const Entry& e = draws[k];
        const std::uint32_t* px = e.d.px;
        const std::uint32_t* px2 = e.d.px2;
        if (e.d.then && e.d.part >= 0 && e.d.part2 >= 0) {
            MakePair(e.d, px, px2, own, own2);
        } else {
            if (e.d.part >= 0) px = Make(e.d.part, px, own);
            if (e.d.then && e.d.part2 >= 0) px2 = Make(e.d.part2, px2, own2);
        }
        const int* cols = tables.data() + e.tables;
        if (px == e.d.px && px2 == e.d.px2) {
            DrawSoftRows(e.d, cols, cols + e.d.W, target, pitch, y1, y2);
        } else {
            SoftDraw d = e.d;
            d.px = px, d.px2 = px2;
            DrawSoftRows(d, cols, cols + e.d.W, target, pitch, y1, y2);
        }
    }
}

void SoftBatch::List::Clear() {
    draws.clear();
    spans.clear();
    tables.clear();
    parts.clear();
    pixels = 0;
}

SoftBatch::~SoftBatch() { Clear(); }

int SoftBatch::AddPart(const SoftPart& part) {
    std::vector<SoftPart>& parts = lists_[recording_].parts;
    parts.push_back(part);
    return static_cast<int>(parts.size() - 1);
}

void SoftBatch::Add(const SoftDraw& d, const int* cols, const int* rows) { lists_[recording_].Add(d, cols, rows); }

bool SoftBatch::Empty() const { return !flying_ && lists_[recording_].draws.empty(); }

std::size_t SoftBatch::Bytes() const {
    std::size_t n = 0;
    for (const List& l : lists_)
        n += l.draws.size() * sizeof(Entry) + (l.spans.size() + l.tables.size()) * sizeof(int) + l.parts.size() * sizeof(SoftPart);
    return n;
}

void SoftBatch::Land() {
    if (!flying_) return;
    Pool().Finish();
    lists_[1 - recording_].Clear();
    flying_ = false;
    drawnBefore_ = flyingRecording_ + 1;
}

bool SoftBatch::Send(std::uint32_t* target, int pitch, int height, bool full, bool wait) {
    DrawPool& pool = Pool();
    List& l = lists_[recording_];
    const std::size_t enough = std::max(kSendPixels, pool.MinPixels());
    if ((l.pixels < enough && !(full && l.pixels >= kSendPixels)) || (flying_ && !wait && !pool.Done())) return false;
    const int threads = pool.ThreadsFor(std::max(l.pixels, enough));
    if (threads <= 1) return false;
    Land();
    const int rowsPer = BandRows(threads - 1, height);
    l.ReadyParts();
    pool.Launch(threads, (height + rowsPer - 1) / rowsPer, [&l, target, pitch, height, rowsPer](int b, BandCopies& copies) {
        l.DrawBand(target, pitch, b * rowsPer, std::min(height, (b + 1) * rowsPer), copies);
    });
    flying_ = true;
    flyingRecording_ = recordings_;
    recording_ = 1 - recording_;
    ++recordings_;
    return true;
}

void SoftBatch::Draw(std::uint32_t* target, int pitch, int height) {
    Land();
    List& l = lists_[recording_];
    if (l.draws.empty()) return;
    ++recordings_;
    l.ReadyParts();
    DrawPool& pool = Pool();
    const int threads = pool.ThreadsFor(l.pixels);
    if (threads <= 1) {
        l.DrawBand(target, pitch, 0, height, pool.CallerCopies());
    } else {
        const int rowsPer = BandRows(threads, height);
        pool.Launch(threads, (height + rowsPer - 1) / rowsPer, [&l, target, pitch, height, rowsPer](int b, BandCopies& copies) {
            l.DrawBand(target, pitch, b * rowsPer, std::min(height, (b + 1) * rowsPer), copies);
        });
        pool.Finish();
    }
    l.Clear();
    drawnBefore_ = recordings_;
}

void SoftBatch::Clear() {
    Land();
    lists_[recording_].Clear();
    ++recordings_;
    drawnBefore_ = recordings_;
}

void SetDrawThreads(int threads, std::size_t minPixels) { Pool().Configure(threads, minPixels); }

void StopDrawThreads() { Pool().Stop(); }

} // namespace kit
