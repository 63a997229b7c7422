/*
 * Loads, caches, releases and draws the game's pictures: cut CG sheets, icons, backgrounds,
 * standing pictures, enemy poses, faces, portraits, stills, captures and off-screen screens.
 * Handles live in the rows of the ManagerGadgetData tables kept in `data`, or in this class's own
 * slots; 0 there means not made yet, -1 a file that failed, and a positive value a picture. A load
 * refused for want of file handles leaves 0 and sets a wanted flag or queue entry, and
 * MakeAskedPictures, run once a frame, retries those and makes the queued backgrounds, standing
 * pictures, enemy files and one-off tasks a few at a time once the loading thread has decoded
 * them. Setup must run first, since nearly every method does nothing without `data`. The release
 * methods clear the loaded flags and queue entries, so a later ask makes the pictures again.
 */
#include "framework/manager_graphic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "framework/debug_output.h"
#include "framework/helpers.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"
#include "tables/text_format.h"

namespace {

// Ids 1..1399 of the Image table are scanned for a sheet's rows; row 0 is never cut.
constexpr int kImageRows = 1400;
constexpr int kIconRows = 1000;
// Icon sheets are numbered 1..20; the arrays below hold one extra entry so they can be indexed by
// sheet number directly.
constexpr int kIconSheets = 20;
constexpr int kBackgrounds = 140;   // ids 1..139 are drawn
// The body occupies the left 1300x840 of a standing-picture sheet, so every part is cut from x =
// 1300 onwards.
constexpr int kBodyWidth = 1300;
constexpr int kBodyHeight = 840;

// Every resource path is built through FormatText with the given arguments, relative to the
// working folder and using backslashes.
std::u16string PathOf(const char16_t* format, std::initializer_list<FormatArg> args) {
    return FormatText(format, args);
}

std::u16string BackgroundPath(int id) { return PathOf(u"resource\\bg\\bg%03d.jpg", {id}); }
std::u16string TatiePath(int chara) { return PathOf(u"resource\\chara_t\\t%03d.png", {chara}); }
std::u16string TatieAltPath(int chara) { return PathOf(u"resource\\chara_t_eki\\eki%03d_1.png", {chara}); }
std::u16string TatieCustomPath(const ImageCharaTatieRow& row) {
    return PathOf(u"custom\\chara_t\\%03d.png", {row.customNumber});
}
std::u16string EnemyShadowPath(int id) { return PathOf(u"resource\\enemy\\shadow_%03d.png", {id}); }
std::u16string EnemyPosePath(int id, int set, int pose) {
    return PathOf(u"resource\\enemy\\%03d_%02d_%02d.png", {id, set, pose});
}

// -1 for a file that failed, 0 for one not opened for want of handles.
KitImageHandle Load(const std::u16string& path) { return KeptLoad(KitLoadImageFile(path.c_str(), 0)); }

// A standing picture's sheet in the order its parts are cut: the body, then
// base and mouth frames row by row, then the eye columns.
std::vector<KitImagePart> TatieSheetParts(int w, int h) {
    // With w = 100 and h = 120 this gives the body {0,0,1300,840}, then base {1300,0,100,120} and
    // mouth {1400,0,100,120} for row 0, and so on down to row 3, then eyes from x = 1500 to 1800
    // in six rows each: 1 + 8 + 24 = 33 parts. MakeTatieSheet and DecodeCharaTatieAhead both
    // depend on this exact order.
    std::vector<KitImagePart> parts{{0, 0, kBodyWidth, kBodyHeight}};
    for (int i = 0; i < 4; ++i) {
        parts.push_back({kBodyWidth, i * h, w, h});
        parts.push_back({kBodyWidth + w, i * h, w, h});
    }
    for (int c = 2; c <= 5; ++c)
        for (int r = 0; r < 6; ++r) parts.push_back({kBodyWidth + c * w, r * h, w, h});
    return parts;
}

// Cuts a file's parts into out; true when the file was not opened for want of
// file handles: nothing is known of it, and its parts are asked for again.
bool PartsWantedHandles(const std::u16string& path, const KitImagePart* parts, std::size_t count,
                        KitImageHandle* out) {
    // KitLoadImageParts is nonzero on success. An ordinary failure returns false here; callers
    // fill `out` with -1 beforehand, so entries the kit does not write read as failed.
    return !KitLoadImageParts(path.c_str(), parts, static_cast<int>(count), out) && KitLoadWantedHandles();
}

// A cut from a sheet that failed to load is a failed picture too.
KitImageHandle Cut(int x, int y, int w, int h, KitImageHandle sheet) {
    // A cut is asked only of a sheet that actually loaded; a failed or unread sheet yields a
    // failed icon rather than a call on a bad handle.
    if (sheet == -1 || sheet == 0) return -1;
    return KitCreateSubImage(x, y, w, h, sheet);
}

// N is deduced from the array, so one helper serves the faces, eyes, poses and screen arrays
// alike.
template <std::size_t N>
void ReleaseEach(KitImageHandle (&handles)[N]) {
    for (KitImageHandle& h : handles) ReleaseImageHandle(&h);
}

// Collects, in ascending id order, each row on `sheet` whose graph is not yet a picture (0 or -1),
// pushing ids and parts together so index i of one matches index i of the other. The template lets
// it read both the game's table and ReadAhead's local copy.
template <class ImageTable>
void SheetRows(const ImageTable& image, int sheet, std::vector<int>& ids, std::vector<KitImagePart>& parts) {
    ids.clear();
    parts.clear();
    for (int id = 1; id < kImageRows; ++id) {
        const ImageRow& row = image[id];
        // Rows that already hold a picture are left out, so a sheet cut in pieces, or loaded
        // again, cuts only what is still missing.
        if (row.sheet != sheet || row.graph > 0) continue;
        ids.push_back(id);
        parts.push_back(KitImagePart{row.sourceX, row.sourceY, row.width, row.height});
    }
}

// Rounded to ten places, 1 - 0.8^2 is stored as 0.36.
double RoundTo10Places(double v) { return std::round(v * 1e10) / 1e10; }

}  // namespace

ManagerGraphic::ManagerGraphic() = default;

// The table pointer is stored first so that the release calls below act on these tables.
void ManagerGraphic::Setup(ManagerGadgetData* d) {
    data = d;
    for (int n = 0; n < 100; ++n) {
        // curveA grows as 0, 0.2, 0.36, 0.488... and curveB as 0, 0.5, 0.75, 0.875...; EaseOffset
        // picks one per edge of a shaken rectangle.
        curveA[n] = RoundTo10Places(1.0 - std::pow(0.8, n));
        curveB[n] = RoundTo10Places(1.0 - std::pow(0.5, n));
    }
    offsetX = 0;
    offsetY = 0;
    language = 0;
    CreateFonts();
    // The releases run before the flags are cleared; UnloadCgSheet also clears the sheet flags,
    // which the loops below clear again, including sheet 0.
    ReleaseNumberFonts(-1);
    UnloadStill(-1);
    UnloadCgSheet(-1);
    textScale = 1.0;
    iconsLoaded = 0;
    for (auto& f : sheetLoaded) f = 0;
    for (auto& f : sheetWanted) f = 0;
    for (auto& f : tileSetLoaded) f = 0;
    for (auto& f : flags) f = 0;
    ReleaseMapTipQuarter(-1);
    ReleaseFaces();
    ReleaseCharaTatie(-1);
    ReleaseEnemyGraph(-1);
}

void ManagerGraphic::setFullScreen(bool initKit, bool fullScreen) {
    // Compares the requested mode with the stored byte, so calling twice with the same value
    // releases nothing.
    const bool changed = (fullScreenStored != 0) != fullScreen;
    fullScreenStored = fullScreen ? 1 : 0;
    // Entering full screen forces hardware drawing on; leaving it does not turn it off.
    if (fullScreen) {
        hardwareDrawing = 1;
        KitSetHardwareDrawing(1);
    }
    DebugOutput(u"setFullScreen\n");
    // At kit start-up nothing has been made yet, so pictures are released and remade only when a
    // running game really switches mode.
    const bool recreate = !initKit && changed;
    if (recreate) {
        DebugOutput(u"setFullScreen-Delete\n");
        ReleaseAll();
    }
    // The kit takes 1 for windowed, the opposite of the stored byte.
    KitChangeWindowMode(fullScreenStored == 0 ? 1 : 0);
    DebugOutput(u"setFullScreen\n");
    if (recreate) {
        DebugOutput(u"setFullScreen-Delete\n");
        // Raised after the switch so the pictures released above can be made again in the new
        // mode.
        recreateRequest = 1;
    }
}

// Resets the four stored display bytes without telling the kit.
void ManagerGraphic::ClearDisplayModeBytes() {
    fullScreenStored = 0;
    displayModeSpare = 0;
    hardwareDrawing = 0;
    recreateRequest = 0;
}

// ---- Loading ----

void ManagerGraphic::CgSheetRows(int sheet, std::vector<int>& ids, std::vector<KitImagePart>& parts) const {
    // The outputs are emptied even without tables, so callers always see an empty list then.
    ids.clear();
    parts.clear();
    if (data) SheetRows(data->Image, sheet, ids, parts);
}

void ManagerGraphic::LoadCgSheet(int sheet) {
    // sheetLoaded is set before any work, so a sheet with no rows or a file that failed is not
    // looked at again; only a want of handles clears it again below.
    if (sheet < 0 || sheet >= kSheets || sheetLoaded[sheet]) return;
    sheetLoaded[sheet] = 1;
    if (!data) return;
    // A sheet no row is cut from is not read at all (scenes ask for the
    // sheet of their own id, which most have not). The rows are cut straight
    // from the decoded sheet: the whole sheet is never made a picture of its own.
    std::vector<int> ids;
    std::vector<KitImagePart> parts;
    CgSheetRows(sheet, ids, parts);
    if (ids.empty()) return;
    KitSetImageLoadFlag(1);
    std::vector<KitImageHandle> cuts(parts.size(), -1);
    if (PartsWantedHandles(CgSheetPath(sheet), parts.data(), parts.size(), cuts.data())) {
        // Not read, so no result: loaded again once handles are free.
        sheetLoaded[sheet] = 0;
        sheetWanted[sheet] = 1;
        return;
    }
    sheetWanted[sheet] = 0;
    // On an ordinary failure the cuts are still -1, so each row is marked failed and is not read
    // again until UnloadCgSheet.
    for (std::size_t i = 0; i < ids.size(); ++i) data->Image.Edit(ids[i])->graph = cuts[i];
}

// Each retry clears or sets its own wanted flag again, so a sheet still short of handles stays
// wanted for the next frame.
void ManagerGraphic::RetryLoadsWanted() {
    if (fontsWanted) MakeFonts();
    for (int sheet = 0; sheet < kSheets; ++sheet)
        if (sheetWanted[sheet]) LoadCgSheet(sheet);
}

// Cuts a sheet a few rows per call, with *next as the cursor id. It returns true when the sheet is
// done, has nothing to do, or is left to a later load for want of handles, and false when rows
// remain. Without tables no rows are found, so the sheet is marked loaded at once.
bool ManagerGraphic::LoadCgSheetPiece(int sheet, int* next, std::size_t pixels) {
    if (sheet < 0 || sheet >= kSheets || sheetLoaded[sheet]) return true;
    std::vector<int> ids;
    std::vector<KitImagePart> parts;
    CgSheetRows(sheet, ids, parts);
    // The rows from *next on, as many as the pixels allow.
    const auto first = std::lower_bound(ids.begin(), ids.end(), *next);
    std::size_t begin = static_cast<std::size_t>(first - ids.begin());
    std::size_t end = begin;
    // At least one row is always taken, even when it alone exceeds the budget; rows are then added
    // while the running area is under `pixels`. With pixels = 1000 and rows of 600 each, the first
    // row brings the total to 600 and the second to 1200, so two rows are cut.
    for (std::size_t spent = 0; end < ids.size() && (end == begin || spent < pixels); ++end)
        spent += static_cast<std::size_t>(std::max(parts[end].w, 0)) * static_cast<std::size_t>(std::max(parts[end].h, 0));
    // Only a call that finds no rows left marks the sheet loaded; the call that cuts the last rows
    // still returns false.
    if (begin == end) {
        sheetLoaded[sheet] = 1;
        return true;
    }
    KitSetImageLoadFlag(1);
    std::vector<KitImageHandle> cuts(end - begin, -1);
    if (PartsWantedHandles(CgSheetPath(sheet), parts.data() + begin, end - begin, cuts.data())) {
        // Not read: the rows left are cut by the load, once handles are free.
        sheetWanted[sheet] = 1;
        return true;
    }
    for (std::size_t i = begin; i < end; ++i) data->Image.Edit(ids[i])->graph = cuts[i - begin];
    *next = ids[end - 1] + 1;
    return false;
}

bool ManagerGraphic::MakeAheadPiece(int sheet, std::size_t pixels) {
    // True only when the kit returns 0.
    return KitMakeImagePartsAheadPiece(CgSheetPath(sheet).c_str(), pixels) == 0;
}

void ManagerGraphic::ReadAhead(std::initializer_list<int> sheets) {
    // The Image table is read into a local table so the sheets can be decoded before the game's
    // tables exist.
    KitRegisterFontFile(kFontFile);
    // The sheets are cut on the loading thread into the rows the start-up
    // will cut, read here from a table of their own: the game's tables are
    // loaded later, by the "Data" step, which reads and reports this one again.
    const std::int32_t language = 0;
    const auto image = std::make_unique<Table<ImageRow, kImageRows>>();
    {
        // The quiet object lives only for this read, so reports are held back just here and the
        // "Data" step reports the table as usual.
        QuietTableReports quiet;
        LoadTable(*image, u"Data\\gadget\\Image.txt", &language);
    }
    std::vector<int> ids;
    std::vector<KitImagePart> parts;
    for (int sheet : sheets) {
        // The same rows LoadCgSheet will later cut, so the parts decoded ahead match the parts
        // asked for then.
        SheetRows(*image, sheet, ids, parts);
        if (!parts.empty())
            KitDecodeImagePartsAhead(CgSheetPath(sheet).c_str(), parts.data(), static_cast<int>(parts.size()));
    }
}

void ManagerGraphic::DecodeCgSheetAhead(int sheet) {
    // Nothing is decoded for a sheet already loaded or out of range.
    if (sheet < 0 || sheet >= kSheets || sheetLoaded[sheet] || !data) return;
    std::vector<int> ids;
    std::vector<KitImagePart> parts;
    CgSheetRows(sheet, ids, parts);
    if (!ids.empty())
        KitDecodeImagePartsAhead(CgSheetPath(sheet).c_str(), parts.data(), static_cast<int>(parts.size()));
}

std::u16string ManagerGraphic::CgSheetPath(int sheet) {
    return PathOf(u"resource\\cg\\imagearchive_%02d.png", {sheet});
}

// iconsLoaded is set first and cleared only when a sheet was not read for want of handles, so the
// next call cuts just the icons still at 0.
void ManagerGraphic::LoadIcons() {
    if (iconsLoaded || !data) return;
    iconsLoaded = 1;
    // Only the sheets an icon is still to be cut from: the others are no
    // part of the game's data, and looking for them would name them as
    // missing; those cut before a want of handles stopped the rest are kept.
    bool used[kIconSheets + 1] = {};
    for (int id = 0; id < kIconRows; ++id) {
        const ImageIconRow& row = data->ImageIcon[id];
        // A sheet is opened only when one of its rows has graph 0; icons already cut or already
        // failed keep their handles.
        if (row.sheet >= 1 && row.sheet <= kIconSheets && row.graph == 0) used[row.sheet] = true;
    }
    KitImageHandle sheets[kIconSheets + 1] = {};
    for (int n = 1; n <= kIconSheets; ++n) {
        if (!used[n]) continue;
        sheets[n] = Load(PathOf(u"resource\\icon\\iconlist_%02d.png", {n}));
        // Not read: its icons are cut at a later call, once handles are free.
        if (sheets[n] == 0) iconsLoaded = 0;
    }
    for (int id = 0; id < kIconRows; ++id) {
        ImageIconRow* row = data->ImageIcon.Edit(id);
        const int n = row->sheet;
        // A row naming no valid sheet is marked failed on every call.
        if (n < 1 || n > kIconSheets) {
            row->graph = -1;
        } else if (used[n] && sheets[n] != 0) {
            row->graph = Cut(row->sourceX, row->sourceY, row->width, row->height, sheets[n]);
        }
    }
    // Once the icons are cut the whole sheets are released.
    for (int n = 1; n <= kIconSheets; ++n) ReleaseImageHandle(&sheets[n]);
}

void ManagerGraphic::LoadBackground(int id) {
    // Only ids 1..139 are kept. A failed load stays -1 and is not looked for again, while a 0 from
    // a want of handles is tried again at the next call.
    if (!data || id < 1 || id >= kBackgrounds) return;
    ImageBackgroundRow* row = data->ImageBackground.Edit(id);
    if (row->graph == 0) row->graph = Load(BackgroundPath(id));
}

void ManagerGraphic::DecodeBackgroundAhead(int id) {
    if (!data || id < 1 || id >= kBackgrounds || data->ImageBackground[id].graph != 0) return;
    KitDecodeImageFileAhead(BackgroundPath(id).c_str());
}

// Queues a background so MakeAskedFile makes it on a later frame once the loading thread has
// decoded it. A duplicate ask still asks for the decode, but is not queued twice.
void ManagerGraphic::AskBackground(int id) {
    if (!data || id < 1 || id >= kBackgrounds || data->ImageBackground[id].graph != 0) return;
    DecodeBackgroundAhead(id);
    if (std::find(backdropsAsked.begin(), backdropsAsked.end(), id) != backdropsAsked.end()) return;
    // The first entry in either queue, backgrounds or standing pictures, sets the shared frame at
    // which making begins.
    if (backdropsAsked.empty() && tatieAsked.empty()) askedMakeAt = frames + kTatieMakeFrames;
    backdropsAsked.push_back(id);
}

// Loads the "f" file of the same id into graphF, with the same rules as LoadBackground.
void ManagerGraphic::LoadBackgroundF(int id) {
    if (!data || id < 1 || id >= kBackgrounds) return;
    ImageBackgroundRow* row = data->ImageBackground.Edit(id);
    if (row->graphF == 0) row->graphF = Load(PathOf(u"resource\\bg\\bg%03df.jpg", {id}));
}

// Draws stretched to the 1280x720 screen, and only when a picture exists; a failed or unread
// background draws nothing.
void ManagerGraphic::DrawBackground(int id) {
    if (!data || id < 1 || id >= kBackgrounds) return;
    LoadBackground(id);
    const KitImageHandle h = data->ImageBackground[id].graph;
    if (h > 0) KitDrawImageStretched(0, 0, 1280, 720, h, 0);
}

void ManagerGraphic::DrawBackgroundF(int id) {
    if (!data || id < 1 || id >= kBackgrounds) return;
    LoadBackgroundF(id);
    const KitImageHandle h = data->ImageBackground[id].graphF;
    if (h > 0) KitDrawImageStretched(0, 0, 1280, 720, h, 0);
}

// Makes a standing picture's sheet from its file. A custom picture is one file with no parts and
// no second body, so altLoaded is set at once. Otherwise the geometry is copied from its row and
// the parts are cut in one read.
void ManagerGraphic::MakeTatieSheet(int chara) {
    TatieSlot& slot = tatieSlots[chara];
    const ImageCharaTatieRow& row = data->ImageCharaTatie[chara];
    if (row.custom) {
        slot.body = Load(TatieCustomPath(row));
        // An ordinary failure (-1) goes on and marks the slot loaded, so a custom file that failed
        // is not looked for again.
        if (slot.body == 0) return;   // not read for want of handles: asked again
        slot.altLoaded = 1;
    } else {
        const int w = row.partWidth, h = row.partHeight;
        slot.partWidth = w;
        slot.partHeight = h;
        slot.faceX = row.faceX;
        slot.faceY = row.faceY;
        slot.shiftX = row.offsetX;
        slot.shiftY = row.offsetY;
        // The body and the parts are cut straight from the decoded sheet:
        // the whole sheet is never made a picture of its own.
        const std::vector<KitImagePart> parts = TatieSheetParts(w, h);
        // The pointers are pushed in TatieSheetParts' order, so cut i goes to the matching part.
        std::vector<KitImageHandle*> into{&slot.body};
        for (int i = 0; i < 4; ++i) {
            into.push_back(&slot.base[i]);
            into.push_back(&slot.mouth[i]);
        }
        for (int e = 0; e < 24; ++e) into.push_back(&slot.eyes[e]);
        std::vector<KitImageHandle> cuts(parts.size(), -1);
        if (PartsWantedHandles(TatiePath(chara), parts.data(), parts.size(), cuts.data()))
            return;   // asked again, by the next draw or the asked makes
        // On an ordinary failure every part becomes -1 and the slot is still marked loaded.
        for (std::size_t i = 0; i < cuts.size(); ++i) *into[i] = cuts[i];
        // The second body is begun the frame after: decoded alongside, it
        // would land on the frame that makes the parts above.
        if (!slot.altLoaded) KitDecodeImageFileAheadAfter(TatieAltPath(chara).c_str(), 1);
    }
    int w = 0, h = 0;
    // The body's size is read only from a real picture; otherwise the earlier values stay.
    if (slot.body > 0 && KitQueryImageSize(slot.body, &w, &h) == 0) {
        slot.bodyWidth = w;
        slot.bodyHeight = h;
    }
    slot.loaded = 1;
}

// Makes the second body by cutting the 1300x840 body area from its file. A failed file still sets
// altLoaded, so it is not looked for again; only a want of handles leaves it to be made later.
void ManagerGraphic::MakeTatieAlt(int chara) {
    TatieSlot& slot = tatieSlots[chara];
    // The alternative body is kept only when its file was read.
    const KitImagePart whole{0, 0, kBodyWidth, kBodyHeight};
    KitImageHandle alt = -1;
    if (KitLoadImageParts(TatieAltPath(chara).c_str(), &whole, 1, &alt)) slot.bodyAlt = alt;
    else if (KitLoadWantedHandles()) return;   // not read: made again later
    slot.altLoaded = 1;
}

TatieSlot* ManagerGraphic::LoadCharaTatie(int chara) {
    if (chara < 0 || chara >= kTatieSlots) return nullptr;
    TatieSlot& slot = tatieSlots[chara];
    // The stamp keeps the slot from ReleaseIdleCharaTatie as long as it is asked for.
    slot.lastAsked = frames;
    if (slot.loaded || !data) return &slot;
    // The sheet is made at once, because the caller needs it now; only the second body goes to the
    // queue.
    MakeTatieSheet(chara);
    if (!slot.altLoaded) AskCharaTatie(chara);
    return &slot;
}

void ManagerGraphic::AskCharaTatie(int chara) {
    if (chara < 0 || chara >= kTatieSlots || !data) return;
    TatieSlot& slot = tatieSlots[chara];
    // Stamped even when already made, so an asked picture is not released as idle.
    slot.lastAsked = frames;
    if (slot.loaded && slot.altLoaded) return;
    DecodeCharaTatieAhead(chara);
    if (std::find(tatieAsked.begin(), tatieAsked.end(), chara) != tatieAsked.end()) return;
    if (backdropsAsked.empty() && tatieAsked.empty()) askedMakeAt = frames + kTatieMakeFrames;
    tatieAsked.push_back(chara);
}

// Runs once a frame. Retries come first. Enemy files follow, up to kEnemyFilesAFrame of them once
// enemyMakeAt is reached; a make stopped for want of handles returns its whole limit and so ends
// the loop. Then one queued file is made, and only when none was made, and oneOffAt has passed,
// one one-off task runs.
void ManagerGraphic::MakeAskedPictures() {
    if (!data) return;
    RetryLoadsWanted();
    for (int left = kEnemyFilesAFrame; frames >= enemyMakeAt && left > 0 && !enemiesAsked.empty();)
        left -= MakeEnemyFiles(enemiesAsked.front(), left);
    if (MakeAskedFile() || oneOffsAsked.empty() || frames < oneOffAt) return;
    // The task is moved out and erased before it runs, so it may queue further tasks without
    // disturbing this entry.
    const std::function<void()> make = std::move(oneOffsAsked.front());
    oneOffsAsked.erase(oneOffsAsked.begin());
    make();
}

void ManagerGraphic::AskOneOff(std::function<void()> make, std::int64_t after) {
    // The delay counts from the first task queued; later tasks run one per frame behind it.
    if (oneOffsAsked.empty()) oneOffAt = frames + after;
    oneOffsAsked.push_back(std::move(make));
}

void ManagerGraphic::AskDesignImageReady(int child, int imageId) {
    AskOneOff([this, child, imageId] {
        if (!data) return;
        // -1 takes the child's own image, read when the task runs rather than when it is asked.
        const int picture = imageId == -1 ? data->DesignScreenChild[child].image : imageId;
        KitReadyImage(data->Image[picture].graph);
    });
}

void ManagerGraphic::AskMaskReady(int imageId) {
    // Made before the scenes draw, each of which sets its own mask first.
    AskOneOff([this, imageId] {
        MaskFromImage(imageId);
        KitReadyMask();
        KitSetMaskTest(0);
    });
}

// Returns true when this frame's one make is spent or must wait for the loading thread, and false
// when no queued file needs this frame, which lets a one-off task run.
bool ManagerGraphic::MakeAskedFile() {
    if (frames < askedMakeAt) return false;
    // A file the loading thread is still decoding is made on a later frame:
    // made now, this frame would wait for the thread's work as well as do
    // its own (frames faster than the decode, a question waiting).
    const auto decoding = [](const std::u16string& path) { return KitImageDecodingAhead(path.c_str()) != 0; };
    while (!backdropsAsked.empty()) {
        const int id = backdropsAsked.front();
        // A front entry still decoding holds the whole queue, the standing pictures included,
        // until a later frame.
        if (data->ImageBackground[id].graph == 0 && decoding(BackgroundPath(id))) return true;
        backdropsAsked.erase(backdropsAsked.begin());
        // An entry already made, for example by a direct draw, is dropped without using the frame.
        if (data->ImageBackground[id].graph != 0) continue;
        LoadBackground(id);
        // Its first draw's copy in the screen's format, made next.
        oneOffsAsked.insert(oneOffsAsked.begin(), [this, id] {
            if (data) KitReadyImage(data->ImageBackground[id].graph);
        });
        askedMakeAt = frames + kTatieMakeFrames;
        return true;
    }
    while (!tatieAsked.empty()) {
        const int chara = tatieAsked.front();
        TatieSlot& slot = tatieSlots[chara];
        const bool making = !slot.loaded || !slot.altLoaded;
        const ImageCharaTatieRow& row = data->ImageCharaTatie[chara];
        // Checks whichever file would be made next: the sheet, custom or not, until it is loaded,
        // then the second body.
        if (making && decoding(!slot.loaded ? (row.custom ? TatieCustomPath(row) : TatiePath(chara)) : TatieAltPath(chara)))
            return true;
        if (!slot.loaded) {
            MakeTatieSheet(chara);
        } else if (!slot.altLoaded) {
            MakeTatieAlt(chara);
        }
        // An entry stays at the front until both halves are made, including when a make was
        // refused for want of handles.
        if (slot.loaded && slot.altLoaded) tatieAsked.erase(tatieAsked.begin());
        if (making) {
            // A second body left to make is begun on the loading thread only
            // now (see MakeTatieSheet): it is given a whole make's frames.
            askedMakeAt = frames + (slot.altLoaded ? kTatieMakeFrames : kTatieAltMakeFrames);
            return true;
        }
    }
    return false;
}

void ManagerGraphic::DecodeCharaTatieAhead(int chara) {
    // Only ids 1..kTatieSlots-1 are decoded ahead; id 0 is never.
    if (chara <= 0 || chara >= kTatieSlots || !data) return;
    const TatieSlot& slot = tatieSlots[chara];
    const ImageCharaTatieRow& row = data->ImageCharaTatie[chara];
    if (row.custom) {
        if (!slot.loaded) KitDecodeImageFileAhead(TatieCustomPath(row).c_str());
        return;
    }
    // Cut on the loading thread too: the frame that makes it only makes the pictures.
    // The second body only once the sheet is made (see MakeTatieSheet).
    if (!slot.loaded) {
        const std::vector<KitImagePart> parts = TatieSheetParts(row.partWidth, row.partHeight);
        KitDecodeImagePartsAhead(TatiePath(chara).c_str(), parts.data(), static_cast<int>(parts.size()));
    } else if (!slot.altLoaded) {
        KitDecodeImageFileAhead(TatieAltPath(chara).c_str());
    }
}

KitImageHandle ManagerGraphic::GetCharaFace(int chara, int variant) {
    // Variants 1..50 go into faces[0..49] for charas 0..499. A handle of -1 is kept and returned;
    // 0 is loaded again at the next call.
    if (variant < 1 || variant > 50 || chara < 0 || chara >= 500) return -1;
    KitImageHandle& h = faceCache[chara].faces[variant - 1];
    if (h == 0) h = Load(PathOf(u"resource\\chara_f\\i%03d_%02d.png", {chara, variant}));
    return h;
}

// Reads its row from the tables passed in, not from `data`.
KitImageHandle ManagerGraphic::GetCharaPortrait(const ManagerGadgetData& tables, int portraitIndex) {
    if (portraitIndex < 0 || portraitIndex >= kCharaPortraits) return -1;
    KitImageHandle& h = charaPortraits[portraitIndex];
    if (h != 0) return h;
    const ImageCharaTatieRow& row = tables.ImageCharaTatie[portraitIndex];
    const std::u16string path = row.custom ? PathOf(u"custom\\chara_s\\%03d.jpg", {row.customNumber})
                                           : PathOf(u"resource\\chara_s\\i%03d_%02d.png", {portraitIndex, 1});
    h = KitLoadImageFile(path.c_str(), 0);
    // A file that failed and one not opened are treated alike here, and ReleaseCharaPortraits
    // keeps non-positive handles, so the portrait is not looked for again.
    if (h <= 0) h = KeptLoad(-1);
    return h;
}

void ManagerGraphic::LoadEnemyGraph(int id) {
    if (id < 0 || id >= kEnemySlots) return;
    EnemySlot& slot = enemySlots[id];
    // Marks the set in use for ReleaseUnusedEnemyGraphs, even when it is already loaded.
    slot.requested = 1;
    if (slot.loaded || !data) return;
    // 61 is the shadow plus 10 sets of 6 poses, so one call makes every file unless handles run
    // out.
    MakeEnemyFiles(id, 1 + 10 * 6);
}

// Loads the missing files of an enemy set, at most `limit` of them, and returns how many it made.
// Poses whose flag in the row is 0 are skipped. Hitting the limit returns early with the slot not
// loaded. With limit 3: the shadow, set 1 pose 1 and pose 2 are made, then the next pose returns
// 3.
int ManagerGraphic::MakeEnemyFiles(int id, int limit) {
    EnemySlot& slot = enemySlots[id];
    int made = 0;
    // A file not read for want of handles ends this make: the set stays
    // asked for, and its files not made are made on a later frame.
    if (slot.shadow == 0) {
        if (made == limit) return made;
        slot.shadow = Load(EnemyShadowPath(id));
        ++made;
        if (slot.shadow == 0) return WantedEnemyFiles(id, limit);
    }
    const ImageEnemyRow& row = data->ImageEnemy[id];
    const std::uint8_t poses[6] = {row.pose1, row.pose2, row.pose3, row.pose4, row.pose5, row.pose6};
    for (int s = 1; s <= 10; ++s) {
        for (int k = 1; k <= 6; ++k) {
            KitImageHandle& h = slot.poses[s - 1][k - 1];
            if (!poses[k - 1] || h != 0) continue;
            if (made == limit) return made;
            h = Load(EnemyPosePath(id, s, k));
            ++made;
            if (h == 0) return WantedEnemyFiles(id, limit);
            int w = 0, ht = 0;
            // Width and height come from the last pose that loaded, not from the shadow.
            if (h != -1 && KitQueryImageSize(h, &w, &ht) == 0) {
                slot.width = w;
                slot.height = ht;
            }
        }
    }
    // Reached only when every wanted file has a handle, so the set leaves the queue.
    slot.loaded = 1;
    std::erase(enemiesAsked, id);
    return made;
}

// Queues the set once and returns the whole limit, so the frame's budget in MakeAskedPictures is
// used up.
int ManagerGraphic::WantedEnemyFiles(int id, int limit) {
    if (std::find(enemiesAsked.begin(), enemiesAsked.end(), id) == enemiesAsked.end()) enemiesAsked.push_back(id);
    return limit;
}

// The individual's row names the image; both rows must be valid before the set is loaded.
void ManagerGraphic::LoadEnemyGraphForIndivid(int n) {
    if (!data) return;
    const UnitEnemyIndividRow& row = data->UnitEnemyIndivid[n];
    if (row.valid && data->ImageEnemy[row.image].valid) LoadEnemyGraph(row.image);
}

// Asks for the decode of each missing file, starting kEnemyDecodeFrames later, and queues the set
// so MakeAskedPictures makes it.
void ManagerGraphic::DecodeEnemyGraphAhead(int id) {
    if (id < 0 || id >= kEnemySlots || enemySlots[id].loaded || !data) return;
    const EnemySlot& slot = enemySlots[id];
    const auto ask = [](const std::u16string& path) { KitDecodeImageFileAheadAfter(path.c_str(), kEnemyDecodeFrames); };
    if (slot.shadow == 0) ask(EnemyShadowPath(id));
    const ImageEnemyRow& row = data->ImageEnemy[id];
    const std::uint8_t poses[6] = {row.pose1, row.pose2, row.pose3, row.pose4, row.pose5, row.pose6};
    for (int s = 1; s <= 10; ++s)
        for (int k = 1; k <= 6; ++k)
            if (poses[k - 1] && slot.poses[s - 1][k - 1] == 0) ask(EnemyPosePath(id, s, k));
    if (std::find(enemiesAsked.begin(), enemiesAsked.end(), id) != enemiesAsked.end()) return;
    // The first set queued sets the frame at which enemy files start being made.
    if (enemiesAsked.empty()) enemyMakeAt = frames + kEnemyMakeFrames;
    enemiesAsked.push_back(id);
}

void ManagerGraphic::DecodeEnemyGraphForIndividAhead(int n) {
    if (!data) return;
    const UnitEnemyIndividRow& row = data->UnitEnemyIndivid[n];
    const int id = row.image;
    if (!row.valid || !data->ImageEnemy[id].valid || id < 0 || id >= kEnemySlots) return;
    // Marked in use before the decode is asked, just as LoadEnemyGraph does.
    enemySlots[id].requested = 1;
    DecodeEnemyGraphAhead(id);
}

KitImageHandle ManagerGraphic::GetCapture(int index) {
    if (index < 0 || index >= kCaptures) return -1;
    // Each capture is a blank 1280x720 picture made on first use.
    if (captures[index] == 0) captures[index] = KitCreateBlankImage(1280, 720);
    return captures[index];
}

void ManagerGraphic::ReleaseCapture(int index) {
    // -1 releases every capture.
    if (index == -1) {
        ReleaseEach(captures);
        return;
    }
    if (index >= 0 && index < kCaptures) ReleaseImageHandle(&captures[index]);
}

KitImageHandle ManagerGraphic::GetMakeGraph(int row) {
    // A null row from Edit, or missing tables, gives -1.
    ImageMakeGraphRow* r = data ? data->ImageMakeGraph.Edit(row) : nullptr;
    if (!r) return -1;
    if (r->graph == 0) r->graph = KitCreateBlankImage(1280, 720);
    return r->graph;
}

KitScreenHandle ManagerGraphic::GetMakeScreen(int row) {
    ImageMakeScreenRow* r = data ? data->ImageMakeScreen.Edit(row) : nullptr;
    if (!r) return -1;
    // Made on first use at screen size; the third argument differs from GetWorkScreen's.
    if (r->graph == 0) r->graph = KitCreateScreenImage(1280, 720, 1);
    return r->graph;
}

KitScreenHandle ManagerGraphic::GetWorkScreen(int slot) {
    if (slot < 0 || slot >= kWorkScreens) return -1;
    if (workScreens[slot] == 0) {
        workScreens[slot] = KitCreateScreenImage(1280, 720, 0);
        // The slot's key is reset whenever its screen is made again.
        workScreenKeys[slot] = 0;
    }
    return workScreens[slot];
}

void ManagerGraphic::LoadStill(int still) {
    ImageStillDetailRow* row = data ? data->ImageStillDetail.Edit(still) : nullptr;
    // A still that failed keeps -1 and is not looked for again; see UnloadStill.
    if (row == nullptr || row->graph != 0) return;
    row->graph = KeptLoad(KitLoadImageFile(row->path.c_str()));
}

void ManagerGraphic::DrawStill(int still, int unused, int grow, KitImageHandle override, bool mosaic) {
    (void)unused;
    // Stills 0 and -1 mean none are to be drawn.
    if (still == 0 || still == -1 || !data || !data->ImageStillDetail.Contains(still)) return;
    LoadStill(still);
    const KitImageHandle handle = data->ImageStillDetail[still].graph;
    if (handle <= 0) return;
    // The override is drawn in place of the still, but only once the still itself loaded.
    const KitImageHandle picture = override != 0 ? override : handle;
    if (!mosaic) {
        // The size grows with `grow`: with 40 the far corner is (1300, 760).
        KitDrawImageStretched(0, 0, 1280 + grow / 2, 720 + grow, picture, 1);
        return;
    }
    KitSetBlendMode(KitBlendNone, 0);
    constexpr int kBlock = 64;
    // Each 64-pixel block is filled with the one source pixel at its top-left corner. 720 is not a
    // multiple of 64, so the last of the 12 rows reaches y = 768.
    for (int y = 0; y < 720; y += kBlock)
        for (int x = 0; x < 1280; x += kBlock)
            KitDrawImagePartStretched(x, y, x + kBlock, y + kBlock, x, y, 1, 1, picture, 1);
}

// ---- Releasing ----

void ManagerGraphic::UnloadCgSheet(int sheet) {
    if (!data) return;
    // Sheets 1..kSheets-1 are released; sheet 0's rows are not touched here.
    for (int s = 1; s < kSheets; ++s) {
        if (sheet != -1 && sheet != s) continue;
        for (ImageRow& row : data->Image)
            if (row.sheet == s) ReleaseImageHandle(&row.graph);
        sheetLoaded[s] = 0;
        // Both flags are cleared, so the sheet loads again when asked and any pending retry is
        // dropped.
        sheetWanted[s] = 0;
    }
}

void ManagerGraphic::ReleaseIcons() {
    if (data) {
        for (ImageIconRow& row : data->ImageIcon) {
            ReleaseImageHandle(&row.graph);
            ReleaseImageHandle(&row.graphM);
        }
    }
    // Clearing the flag lets LoadIcons run again for every sheet.
    iconsLoaded = 0;
}

void ManagerGraphic::UnloadBackground(int id) {
    // The queue is emptied first, so MakeAskedFile does not load back a background just released;
    // this happens even without tables.
    if (id == -1) {
        backdropsAsked.clear();
    } else {
        std::erase(backdropsAsked, id);
    }
    if (!data) return;
    for (int i = 1; i < kBackgrounds; ++i)
        if (id == -1 || id == i) ReleaseImageHandle(&data->ImageBackground.Edit(i)->graph);
}

void ManagerGraphic::UnloadBackgroundF(int id) {
    if (!data) return;
    for (int i = 1; i < kBackgrounds; ++i)
        if (id == -1 || id == i) ReleaseImageHandle(&data->ImageBackground.Edit(i)->graphF);
}

void ManagerGraphic::UnloadStill(int id) {
    if (!data) return;
    for (int i = 1; i < data->ImageStillDetail.size(); ++i)
        if (id == -1 || id == i) {
            // A still that failed keeps its -1: its file is not looked for again.
            KitImageHandle& handle = data->ImageStillDetail.Edit(i)->graph;
            if (handle != -1) ReleaseImageHandle(&handle);
        }
}

void ManagerGraphic::ReleaseGuides(int id) {
    if (!data) return;
    for (int i = 1; i < data->ImageGuide.size(); ++i)
        if (id == -1 || id == i) ReleaseImageHandle(&data->ImageGuide.Edit(i)->graph);
}

// Releases the tiles of the six groups, 0..5, that are loaded; a row id releases its own group
// only.
void ManagerGraphic::ReleaseMapTipQuarter(int row) {
    // An unknown row would read as group 0 and release the wrong tiles.
    if (!data || (row != -1 && !data->ImageMapTipQuarter.Contains(row))) return;
    for (int group = 0; group < 6; ++group) {
        if (row != -1 && data->ImageMapTipQuarter[row].group != group) continue;
        if (!tileSetLoaded[group]) continue;
        tileSetLoaded[group] = 0;
        for (ImageMapTipQuarterRow& r : data->ImageMapTipQuarter) {
            if (r.group != group) continue;
            // Only graph entries 2..14 are released; 0 and 1 are kept.
            for (int i = 2; i <= 14; ++i) ReleaseImageHandle(&r.graph[static_cast<std::size_t>(i)]);
        }
    }
}

void ManagerGraphic::ReleaseMapTips() {
    ReleaseEach(mapTips.floorPieces);
    ReleaseEach(mapTips.wallPieces);
    ReleaseEach(mapTips.corridorPieces);
    ReleaseImageHandle(&mapTips.stairsUp);
    ReleaseImageHandle(&mapTips.stairsDown);
    ReleaseImageHandle(&mapTips.sheet);
    mapTips.loaded = 0;
    mapTips.wanted = 0;
    // -1 marks that no design's tiles are held.
    mapTips.design = -1;
}

void ManagerGraphic::ReleaseMapTipObjects() {
    ReleaseMapTips();
    if (!data) return;
    for (ImageMapTipObjectRow& row : data->ImageMapTipObject) ReleaseImageHandle(&row.graph);
}

void ManagerGraphic::ReleaseCharaTatie(int id) {
    if (id == -1) {
        tatieAsked.clear();
    } else {
        std::erase(tatieAsked, id);
    }
    // Slot 0 is never released. Slots with neither half made are skipped, as they hold nothing.
    for (int i = 1; i < kTatieSlots; ++i) {
        if (id != -1 && id != i) continue;
        TatieSlot& s = tatieSlots[i];
        if (!s.loaded && !s.altLoaded) continue;
        ReleaseImageHandle(&s.body);
        ReleaseImageHandle(&s.bodyAlt);
        ReleaseImageHandle(&s.appearance);
        ReleaseEach(s.base);
        ReleaseEach(s.eyes);
        ReleaseEach(s.mouth);
        ReleaseEach(s.further);
        ReleaseImageHandle(&s.topLayer);
        s.loaded = 0;
        s.altLoaded = 0;
    }
}

void ManagerGraphic::ReleaseIdleCharaTatie() {
    for (int i = 1; i < kTatieSlots; ++i)
        if ((tatieSlots[i].loaded || tatieSlots[i].altLoaded) && frames - tatieSlots[i].lastAsked > kTatieIdleFrames)
            ReleaseCharaTatie(i);
}

void ManagerGraphic::ReleaseEnemyGraph(int id) {
    // Slot 0 is never released. Each slot released also leaves the queue, so its files are not
    // made again unasked.
    for (int i = 1; i < kEnemySlots; ++i) {
        if (id != -1 && id != i) continue;
        EnemySlot& s = enemySlots[i];
        std::erase(enemiesAsked, i);
        ReleaseImageHandle(&s.shadow);
        for (auto& set : s.poses) ReleaseEach(set);
        s.width = 0;
        s.height = 0;
        s.requested = 0;
        s.loaded = 0;
    }
}

// Call this before a scene's Load or Decode calls mark their sets, then call
// ReleaseUnusedEnemyGraphs; in any other order sets still in use would be released.
void ManagerGraphic::ClearEnemyGraphRequests() {
    for (EnemySlot& s : enemySlots) s.requested = 0;
}

void ManagerGraphic::ReleaseUnusedEnemyGraphs() {
    for (int i = 1; i < kEnemySlots; ++i)
        if (!enemySlots[i].requested && enemySlots[i].loaded) ReleaseEnemyGraph(i);
}

void ManagerGraphic::ReleaseCharaDots() {
    for (DotCacheEntry& e : dotCache) ReleaseEach(e.frames);
}

void ManagerGraphic::ReleaseFaces() {
    for (FaceCacheEntry& e : faceCache) {
        ReleaseEach(e.faces);
        ReleaseImageHandle(&e.extra);
    }
}

void ManagerGraphic::ReleaseCharaPortraits() {
    for (KitImageHandle& h : charaPortraits)
        if (h > 0) ReleaseImageHandle(&h);
}

void ManagerGraphic::ReleaseMakeGraphs() {
    if (data)
        for (ImageMakeGraphRow& row : data->ImageMakeGraph) ReleaseImageHandle(&row.graph);
    ReleaseCapture(-1);
}

void ManagerGraphic::ReleaseMakeScreens() {
    if (data)
        for (ImageMakeScreenRow& row : data->ImageMakeScreen) ReleaseImageHandle(&row.graph);
    ReleaseEach(workScreens);
    for (std::uint64_t& key : workScreenKeys) key = 0;
}

void ManagerGraphic::ReleaseAll() {
    // Queued tasks are dropped first so none runs against pictures released below; the background,
    // standing-picture and enemy queues are emptied by their own release calls.
    oneOffsAsked.clear();
    ReleaseIcons();
    UnloadBackground(-1);
    UnloadBackgroundF(-1);
    ReleaseNumberFonts(-1);
    UnloadStill(-1);
    UnloadCgSheet(-1);
    ReleaseMapTipQuarter(-1);
    ReleaseFaces();
    ReleaseCharaPortraits();
    ReleaseCharaDots();
    ReleaseCharaTatie(-1);
    ReleaseEnemyGraph(-1);
    ReleaseGuides(-1);
    ReleaseMakeGraphs();
    ReleaseMakeScreens();
    ReleaseMapTipObjects();
}

// ---- Draw state ----

void ManagerGraphic::ResetDrawState() {
    // easeFast 1 selects curveB for every edge.
    easeStep = 0;
    easeStepSpare = 0;
    userValueA = 0;
    userValueB = 0;
    for (int e = 0; e < 4; ++e) {
        easeAmplitude[e] = 0;
        easeFast[e] = 1;
    }
    KitSetBlendMode(KitBlendNone, 0);
    KitSetBrightness(255, 255, 255);
}

void ManagerGraphic::InitColors() {
    textColour = KitMakeColor(255, 255, 255);
    edgeColour = KitMakeColor(155, 255, 144);
    textScale = 1.0;
}

void ManagerGraphic::Reset() {
    ResetDrawState();
    InitColors();
}

// Turns a step into a shrinking offset. At step 1 the index is 0 and the curve 0, so the full
// amplitude is used. With amplitude 10 at step 3, curveA gives (1 - 0.36) * 10 = 6.4, cut to 6,
// and curveB gives 2.5, cut to 2. Steps below 1 clamp to index 0, and steps past 100 to index 99,
// where the offset is about 0.
int ManagerGraphic::EaseOffset(double step, int amplitude, bool fast) const {
    double k = step - 1;
    int index = k < 0 ? 0 : (k > 99 ? 99 : static_cast<int>(k));
    const double* curve = fast ? curveB : curveA;
    return static_cast<int>((1.0 - curve[index]) * amplitude);
}

// All four edges share one step, but each has its own amplitude and curve.
void ManagerGraphic::ShakeRect(int* left, int* top, int* right, int* bottom) const {
    *left = x1 + EaseOffset(easeStep, easeAmplitude[0], easeFast[0] != 0);
    *top = y1 + EaseOffset(easeStep, easeAmplitude[1], easeFast[1] != 0);
    *right = x2 + EaseOffset(easeStep, easeAmplitude[2], easeFast[2] != 0);
    *bottom = y2 + EaseOffset(easeStep, easeAmplitude[3], easeFast[3] != 0);
}

void ManagerGraphic::DrawRect() {
    int l, t, r, b;
    ShakeRect(&l, &t, &r, &b);
    // The rectangle and `image` are set by the caller, as DrawImage does; the screen offset is
    // added after the shake.
    KitDrawImageStretched(l + offsetX, t + offsetY, r + offsetX, b + offsetY, image, 1);
}

bool ManagerGraphic::RedrawChangesNothing() const {
    int mode = KitBlendNone, strength = 0;
    KitGetBlendMode(&mode, &strength);
    // An opaque picture copied, or blended at full strength, replaces its
    // place whatever lay there.
    return KitImageIsOpaque(image) && (mode == KitBlendNone || (mode == KitBlendAlpha && strength == 255));
}

void ManagerGraphic::DrawRectBox(bool filled, KitColor colour) {
    int l, t, r, b;
    ShakeRect(&l, &t, &r, &b);
    KitDrawRectangle(l + offsetX, t + offsetY, r + offsetX, b + offsetY, colour, filled ? 1 : 0);
}

// Clips before the screen offset is added, taking the source from the same pixel amounts. With l =
// 90, r = 300, clipLeft = 100 and clipRight = 250: srcX = 10, drawX = 100, w = 200 then 150.
void ManagerGraphic::DrawRectClipped() {
    int l, t, r, b;
    ShakeRect(&l, &t, &r, &b);
    int srcX = 0, w = r - l, drawX = l;
    if (l < clipLeft) {
        srcX = clipLeft - l;
        w -= srcX;
        drawX = clipLeft;
    }
    if (drawX + w > clipRight) w = clipRight - drawX;
    int srcY = 0, h = b - t, drawY = t;
    if (t < clipTop) {
        srcY = clipTop - t;
        h -= srcY;
        drawY = clipTop;
    }
    if (drawY + h > clipBottom) h = clipBottom - drawY;
    if (w <= 0 || h <= 0) return;
    KitDrawImagePartStretched(drawX + offsetX, drawY + offsetY, drawX + w + offsetX, drawY + h + offsetY,
                              srcX, srcY, w, h, image, 1);
}

void ManagerGraphic::DrawImage(int imageId) {
    if (!data) return;
    const ImageRow& row = data->Image[imageId];
    image = row.graph;
    // The far corner comes from the row's size, so the picture is drawn at its own size from (x1,
    // y1).
    x2 = x1 + row.width;
    y2 = y1 + row.height;
    DrawRect();
}

void ManagerGraphic::MaskFromImage(int imageId) {
    // The whole screen is filled with 1 and the image's rectangle with 0, then the image is drawn
    // into the mask and the mask test turned on.
    KitMaskFillRectangle(0, 0, 1280, 720, 1);
    if (data) {
        const ImageRow& row = data->Image[imageId];
        KitMaskFillRectangle(0, 0, row.width, row.height, 0);
        if (row.graph > 0) KitMaskDrawImage(0, 0, row.graph);
    }
    KitSetMaskTest(1);
}

void ManagerGraphic::SetPulseAddBlend(bool pulse, double strength, int frame) {
    if (pulse) {
        // The frame is folded into 0..119, so -1 becomes 119 and 250 becomes 10, before the
        // triangle scales the strength.
        int f = frame % 120;
        if (f < 0) f += 120;
        ApplyBlendMode(KitBlendAdd, strength * 200.0 * TriangleCurve(f, 120));
    } else {
        ApplyBlendMode(KitBlendAdd, strength * 100.0);
    }
}
