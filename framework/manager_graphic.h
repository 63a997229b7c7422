// Every kit picture kept between frames, the fonts, and the draw state
// pictures and texts go through.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "kit/kit.h"

class ManagerGadgetData;
struct FontRow;

// The current dungeon tile set; field play fills it.
// The 70 pieces cut from one 72-pixel block of a tile sheet.
using MapTipPieces = KitImageHandle[70];

struct MapTipSet {
    MapTipPieces floorPieces = {};
    MapTipPieces wallPieces = {};
    MapTipPieces corridorPieces = {};
    std::uint8_t loaded = 0;
    std::uint8_t wanted = 0;   // the sheet was not opened for want of file handles
    KitImageHandle stairsUp = 0, stairsDown = 0;
    // The sheet the pieces are cut from, kept: on a GPU the pieces are
    // drawn from its texture, one draw for a run of pieces.
    KitImageHandle sheet = 0;
    // StageDungeonMapDesign row loaded; none at start, so design 0 loads too.
    int design = -1;
    int wallShift = 0;
    std::uint8_t corridorLayer = 0;
    std::uint8_t keepCorridors = 0;
    std::uint8_t overlay = 0;
    int background = 7;
};

struct FaceCacheEntry {
    std::uint8_t unused = 0;
    KitImageHandle faces[50] = {};   // variants 1..50
    KitImageHandle extra = 0;
};

struct DotCacheEntry {
    std::uint8_t flag = 0;
    KitImageHandle frames[16] = {};   // 4 x 4
};

// One character's standing picture and the expression parts cut beside it.
struct TatieSlot {
    static constexpr int kBaseParts = 4;    // part column 0
    static constexpr int kEyeParts = 24;    // part columns 2..5, six rows each
    static constexpr int kMouthParts = 4;   // part column 1: brows and mouth frames

    std::uint8_t loaded = 0;      // the body and its parts, what a draw needs
    std::uint8_t altLoaded = 0;   // the alternative body's file read (kept, never drawn)
    int faceX = 0, faceY = 0;
    int partWidth = 0, partHeight = 0;
    KitImageHandle body = 0;
    KitImageHandle bodyAlt = 0;
    KitImageHandle appearance = 0;
    KitImageHandle base[4] = {};
    KitImageHandle eyes[30] = {};
    KitImageHandle mouth[4] = {};
    KitImageHandle further[6] = {};
    KitImageHandle topLayer = 0;
    int shiftX = 0, shiftY = 0;
    int bodyHeight = 0, bodyWidth = 0;
    std::int64_t lastAsked = 0;   // ManagerGraphic::frames when last drawn or asked for
};

struct EnemySlot {
    std::uint8_t requested = 0;
    std::uint8_t loaded = 0;   // every file made (a file not made yet has handle 0)
    KitImageHandle shadow = 0;
    KitImageHandle poses[10][6] = {};   // picture set 1..10, pose 1..6
    int width = 0, height = 0;
};

// Where and how ManagerGraphic::DrawDesignText places one text.
struct TextPlacement {
    int child = 0;              // DesignScreenChild row
    std::u16string text;
    int column = 0;
    int row = 0;
    KitColor colour = -1;       // -1: the child row's colour
    std::uint8_t bright = 1;
    int pageX = -1;             // -1: no paging
    int pageY = -1;
    int font = -1;              // -1: the child row's font
};

class ManagerGraphic {
public:
    static constexpr int kSheets = 100;
    static constexpr const char16_t* kFontFile = u"font\\SourceHanSans-Medium.otf";
    static constexpr int kTatieSlots = 500;
    static constexpr int kEnemySlots = 200;
    static constexpr int kCaptures = 100;
    static constexpr int kCharaPortraits = 500;
    static constexpr int kTatieIdleFrames = 600;

    ManagerGraphic();
    ManagerGraphic(const ManagerGraphic&) = delete;
    ManagerGraphic& operator=(const ManagerGraphic&) = delete;

    // Start-up step "Graphics".
    void Setup(ManagerGadgetData* data);
    // Chooses window or full screen; at start-up only the choice is made.
    void setFullScreen(bool initKit, bool fullScreen);
    void ClearDisplayModeBytes();

    // ---- Loading and caching ----
    void LoadCgSheet(int sheet);
    // A sheet loaded a few rows at a time, over frames with time to spare:
    // cuts its next rows from row id *next on, about `pixels` pixels of them
    // (one row at least), and moves *next past them; true once the sheet is
    // loaded.
    bool LoadCgSheetPiece(int sheet, int* next, std::size_t pixels);
    // Decodes and cuts a sheet not loaded yet on the loading thread, for
    // its LoadCgSheet on a later frame to take.
    void DecodeCgSheetAhead(int sheet);
    static std::u16string CgSheetPath(int sheet);
    // What start-up will need first, read and decoded on a worker thread
    // before and while the logo plays: the font file and the given picture
    // sheets, cut into the rows the Image table gives them.
    static void ReadAhead(std::initializer_list<int> sheets);
    // Makes pictures of a sheet's parts cut ahead, about `pixels` pixels at
    // a time, for its load to take; true once none is left to make (a
    // sheet still decoding has some left).
    static bool MakeAheadPiece(int sheet, std::size_t pixels);
    void LoadIcons();
    void LoadBackground(int id);
    // Decodes a backdrop not loaded yet now, for its load on a later frame
    // to make into a picture: a frame that must do much else loads less.
    void DecodeBackgroundAhead(int id);
    // A backdrop a scene about to open will show: decoded ahead and made by
    // MakeAskedPictures, before the standing pictures asked for.
    void AskBackground(int id);
    void LoadBackgroundF(int id);
    void DrawBackground(int id);
    void DrawBackgroundF(int id);
    // The body and parts of a standing picture, made now when not loaded;
    // its alternative body, which no draw shows, is asked for and made by
    // MakeAskedPictures. Null for an id outside the slots.
    TatieSlot* LoadCharaTatie(int chara);
    // A standing picture a talk will show: decoded ahead and made by
    // MakeAskedPictures over the frames after.
    void AskCharaTatie(int chara);
    // Called once a frame: makes one file of the backdrops, then of the
    // standing pictures asked for, the oldest first, every kTatieMakeFrames
    // frames, the first that many frames after the ask, so the loading
    // thread has decoded it by then. A file not decoded yet is waited for,
    // whatever the thread did.
    void MakeAskedPictures();
    // Called by MakeAskedPictures: loads again the sheets and the font file
    // whose load met a want of file handles (scenes load their sheets only
    // as they open, the fonts are made once at start-up).
    void RetryLoadsWanted();
    // A one-off make the first frame of a scene about to open would do
    // (readying a picture, a capture screen): made by MakeAskedPictures one
    // a frame, on the frames it makes no file, in the order asked, from
    // kOneOffFrames after the ask (the frame after it opens what asked,
    // a question and its blurred backdrop). A backdrop it makes is readied
    // on the frame after.
    // `after`: the frames from the ask to the first one-off, when none waits.
    void AskOneOff(std::function<void()> make, std::int64_t after = kOneOffFrames);
    static constexpr std::int64_t kOneOffFrames = 2;
    // The picture of DesignScreenChild row `child` (imageId when not -1),
    // readied (KitReadyImage) as a one-off.
    void AskDesignImageReady(int child, int imageId = -1);
    // The mask MaskFromImage(imageId) sets, made (KitReadyMask) as a one-off
    // and kept, for the first frame that sets it to take.
    void AskMaskReady(int imageId);
    // A sheet of a standing picture takes the loading thread two or three
    // frames' time to decode.
    static constexpr std::int64_t kTatieMakeFrames = 4;
    // The second body, decoded from the frame after its sheet is made, is
    // made this long after the sheet: the frames between are often light
    // (a question waiting), and the decode may outlast a make's frames.
    static constexpr std::int64_t kTatieAltMakeFrames = 2 * kTatieMakeFrames;
    // Standing pictures are the largest the game keeps (a body, its second
    // pose and thirty-odd parts, some 20 MB): one no scene has asked for in
    // kTatieIdleFrames is let go, and loaded again when a talk asks for it.
    void ReleaseIdleCharaTatie();
    // The files of a standing picture not loaded yet, decoded on the kit's
    // loading thread for LoadCharaTatie on a later frame to take: the sheet,
    // then its second body from the frame after the sheet is made.
    void DecodeCharaTatieAhead(int chara);
    KitImageHandle GetCharaFace(int chara, int variant);
    // The small member portrait of the town's member dialogs, loaded once per
    // index, failures included; -1 for an index outside 0..499 or a picture
    // that could not be loaded, 0 for one not opened for want of file handles
    // (asked again at the next call). Reads the tables it is given.
    KitImageHandle GetCharaPortrait(const ManagerGadgetData& tables, int portraitIndex);
    void LoadEnemyGraph(int id);
    // The picture set of UnitEnemyIndivid row n; nothing for a row that is
    // not loaded or names no ImageEnemy row.
    void LoadEnemyGraphForIndivid(int n);
    // Decodes ahead, off the frame, an enemy's picture set, while a battle
    // opens; MakeAskedPictures makes its files over the frames after.
    void DecodeEnemyGraphAhead(int id);
    // An encounter's twenty-odd enemy files are decoded from kEnemyDecodeFrames
    // after the ask, once the battle's opening has captured, blurred and
    // tinted its background (its frames 0 to 2), and made kEnemyFilesAFrame
    // a frame from kEnemyMakeFrames after it, as the loading thread decodes
    // them (it begins two small files a frame), not all on the battle's
    // first draw of them.
    static constexpr int kEnemyDecodeFrames = 4;
    static constexpr int kEnemyFilesAFrame = 2;
    static constexpr std::int64_t kEnemyMakeFrames = 6;
    // The picture set of UnitEnemyIndivid row n, asked for as LoadEnemyGraphForIndivid
    // asks (the floor's sweep keeps it) but decoded ahead, for its first draw to load.
    void DecodeEnemyGraphForIndividAhead(int n);
    KitImageHandle GetCapture(int index);
    KitImageHandle GetMakeGraph(int row);
    KitScreenHandle GetMakeScreen(int row);
    // Opaque 1280x720 screens for pictures that stay the same frame after
    // frame: drawn once, then copied. workScreenKeys name what each holds
    // (0: nothing yet) and go back to 0 when the screens are let go.
    static constexpr int kWorkScreens = 2;
    KitScreenHandle GetWorkScreen(int slot = 0);
    // Event stills (ImageStillDetail rows): loaded once; a failed load stays
    // -1, one not opened for want of file handles 0 (loaded at its next draw).
    void LoadStill(int still);
    // Over the whole screen, or as 64-pixel blocks with the mosaic option.
    void DrawStill(int still, int unused, int grow, KitImageHandle override, bool mosaic);

    // ---- Releasing: an id, or -1 for all ----
    void UnloadCgSheet(int sheet);
    void ReleaseIcons();
    void UnloadBackground(int id);
    void UnloadBackgroundF(int id);
    void UnloadStill(int id);
    void ReleaseGuides(int id);
    void ReleaseMapTipQuarter(int row);
    void ReleaseMapTips();
    void ReleaseMapTipObjects();
    void ReleaseCharaTatie(int id);
    // A scene's screen capture, once nothing is drawn from it any more.
    void ReleaseCapture(int index);
    // A new floor's sweep: its in-use flags cleared before it is populated,
    // then every enemy slot the floor did not ask for released.
    void ClearEnemyGraphRequests();
    void ReleaseUnusedEnemyGraphs();
    void ReleaseEnemyGraph(int id);
    void ReleaseCharaDots();
    void ReleaseFaces();
    // The portraits loaded; one that failed keeps its -1.
    void ReleaseCharaPortraits();
    void ReleaseMakeGraphs();
    void ReleaseMakeScreens();
    void ReleaseAll();

    // ---- Draw state ----
    void ResetDrawState();
    void InitColors();
    void Reset();
    int EaseOffset(double step, int amplitude, bool fast) const;
    void ShakeRect(int* left, int* top, int* right, int* bottom) const;
    void DrawRect();
    // True when DrawRect again, in the same state, would give the pixels
    // already there.
    bool RedrawChangesNothing() const;
    void DrawRectBox(bool filled, KitColor colour);
    void DrawRectClipped();
    void DrawImage(int imageId);
    void SetPulseAddBlend(bool pulse, double strength, int frame);
    // Mask test on: drawing then reaches the whole screen except where the
    // picture, placed at the top left, is transparent.
    void MaskFromImage(int imageId);

    // ---- Fonts, text, numbers and layout ----
    void CreateFonts();
    // The face a font row is made with in a language: the Chinese languages
    // share the CJK face, the others name theirs in the row.
    static const char16_t* FaceOf(const FontRow& row, int language);
    // Gives the fonts back to the kit, whose handles are few: a game that
    // stops before it starts needs one for its last line.
    void ReleaseFonts();
    // The fonts a row draws and measures with in the language; false for none.
    bool FontsOf(int fontRow, KitFontHandle* drawFont, KitFontHandle* measureFont) const;
    int DrawText(int fontRow, const std::u16string& text, bool draw, int shift);
    int DrawTextAligned(int fontRow, const std::u16string& text, bool draw, bool rightAligned);
    int DrawString(int fontRow, const std::u16string& text, bool draw, bool rightAligned);
    void LoadNumberFont(int row);
    void ReleaseNumberFonts(int row);
    void DrawNumber(int row, int value, int minDigits, bool zeroPad, int oldValue, int rollFrame,
                    int rollLength);
    int PlaceChildX(int child, int column, int pageX);
    int PlaceChildY(int child, int row, int pageY);
    void DrawDesignImage(int child, int column, int row, int imageId, bool bright, int pulseFrame,
                         int pageX, int pageY);

    void DrawDesignText(TextPlacement placement);
    // Makes now the glyphs DrawDesignText would make of a placement, for a
    // frame that only draws it later.
    void ReadyDesignText(const TextPlacement& placement);
    // The same for DrawText of a text in a font row.
    void ReadyText(int fontRow, const std::u16string& text);
    // Breaks a line into lines no wider than width in a font row: at spaces,
    // or between any two characters where a line has none (CJK).
    std::vector<std::u16string> WrapText(int fontRow, const std::u16string& text, int width);
    // The first of the font rows, largest first, that sets the text no wider
    // than width; the last when none does.
    int FittingFont(std::initializer_list<int> fontRows, const std::u16string& text, int width);
    // The texts drawn until EndTextBox belong to the picture of a layout
    // child (its own picture, or imageId), for the check that texts fit.
    void BeginTextBox(int child, int column, int row, int imageId);
    static void EndTextBox();

    // ---- Members ----
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    KitImageHandle image = 0;
    double easeStep = 0;
    double easeStepSpare = 0;
    int easeAmplitude[4] = {};        // left, top, right, bottom
    std::uint8_t easeFast[4] = {1, 1, 1, 1};
    double curveA[100] = {};
    double curveB[100] = {};
    int animationCounter = 0;
    int longAnimationCounter = 0;
    std::int64_t frames = 0;   // frames run, never wrapped
    int offsetX = 0, offsetY = 0;
    ManagerGadgetData* data = nullptr;
    int userValueA = 0, userValueB = 0;
    int language = 0;
    KitColor textColour = KitMakeColor(255, 255, 255);
    KitColor edgeColour = KitMakeColor(155, 255, 144);
    double textScale = 1.0;
    std::uint8_t iconsLoaded = 0;
    std::uint8_t sheetLoaded[kSheets] = {};
    std::uint8_t sheetWanted[kSheets] = {};   // its file not opened for want of handles
    std::uint8_t fontsWanted = 0;             // the same for the font file
    std::uint8_t tileSetLoaded[6] = {};
    FaceCacheEntry faceCache[500];
    KitImageHandle charaPortraits[kCharaPortraits] = {};   // by portrait index; -1 failed
    std::uint8_t flags[6] = {};
    DotCacheEntry dotCache[500];
    TatieSlot tatieSlots[kTatieSlots];
    std::vector<int> backdropsAsked; // backdrop ids to make, oldest first
    std::vector<int> tatieAsked;     // slots with a file still to make, oldest first
    std::int64_t askedMakeAt = 0;    // the first frame the next asked file may be made on
    std::vector<std::function<void()>> oneOffsAsked; // oldest first
    std::int64_t oneOffAt = 0;       // the first frame the next one-off may be made on
    std::vector<int> enemiesAsked;   // enemy picture sets with files still to make, oldest first
    std::int64_t enemyMakeAt = 0;    // the first frame the next enemy files may be made on
    std::u16string fieldText;
    EnemySlot enemySlots[kEnemySlots];
    KitImageHandle captures[kCaptures] = {};
    KitScreenHandle workScreens[kWorkScreens] = {};
    std::uint64_t workScreenKeys[kWorkScreens] = {};
    MapTipSet mapTips;
    std::uint8_t fullScreenStored = 0;
    std::uint8_t displayModeSpare = 0;
    std::uint8_t hardwareDrawing = 0;
    std::uint8_t recreateRequest = 0;

private:
    // The image rows cut from a sheet that have no picture yet, and their parts.
    void CgSheetRows(int sheet, std::vector<int>& ids, std::vector<KitImagePart>& parts) const;
    // The font file registered and every row's fonts made (CreateFonts).
    void MakeFonts();
    void DrawBackgroundHandle(int* handle, const char16_t* format, int id);
    // A standing picture's two files, each made into its pictures on its own.
    void MakeTatieSheet(int chara);
    void MakeTatieAlt(int chara);
    // Makes the next asked backdrop or standing picture file when its frame
    // has come; false when it made none.
    bool MakeAskedFile();
    // Makes up to limit files of enemy picture set id not made yet, in the
    // order a whole load makes them; how many it made.
    int MakeEnemyFiles(int id, int limit);
    // A file of set id not read for want of handles: the set stays asked for,
    // and the frame's makes end (limit returned).
    int WantedEnemyFiles(int id, int limit);
};
