/*
 * Reads event scripts, one file per ten event ids, into per-event line vectors the first time an
 * event needs them, turns a started event into lines on the command queue, and keeps the message
 * log ring. LoadEventFile splits each tab-separated row into a ManagerEventDetail, has
 * ScriptFaults name problems on stderr, and files the line under its event id. StartEvent loads
 * the script, checks the seen flags, copies every stored line into the queue with its voice path
 * and split text, wraps non-plain events in actions, records the event as seen, and puts it on
 * pendingSelecterIds when its choice row is valid. Init must run first, because the queue helpers
 * and the loader read the save file through file.
 */
#include "scenario/manager_event.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "files/file_layer.h"
#include "framework/helpers.h"
#include "framework/manager_file.h"
#include "framework/sound_set.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_loader.h"
#include "tables/text_format.h"

namespace {

constexpr int kColumns = 17;
constexpr int kCommandColumn = 2;
constexpr int kEventColumn = 15;   // the event an EVENT line starts
// Buffer size in UTF-16 units, passed to ReadLine for each line.
constexpr int kLineCapacity = 4096;
// Upper bound on the units PlayerName scans, so a name without a terminating zero still stops.
constexpr int kNameUnits = 200;   // the name's 400 bytes
// A file's ten events can voice at most 10,000 lines each (numbers 0..9999):
// no real script comes near, and a damaged one of short lines stays bounded.
constexpr int kMostLinesAFile = 10 * 10000;

// A column past the end of a short row reads as an empty string.
std::u16string Column(const std::vector<std::u16string>& cells, int n) {
    return n < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(n)] : std::u16string();
}

int IntColumn(const std::vector<std::u16string>& cells, int n) { return ReadTableInt(Column(cells, n)); }

// Decimal text of n, used as the argument of the queued SE, ACTION, BG and BGM lines.
std::u16string Printed(int n) { return FormatText(u"%d", {n}); }

// Every word a script line may carry: the message kinds, the commands, and
// "MSG_PARTNER", which the runner drops by design.
bool IsKnownCommand(std::u16string_view word) {
    static constexpr std::u16string_view kWords[] = {
        u"MSG", u"MSG_LARGE", u"MSG_MAGIC", u"SYSTEM", u"MSG_PARTNER", u"END", u"BG", u"HCG", u"SETFLG",
        u"ALERT", u"MOVE", u"EVENT", u"CHARA_CLEAR", u"CHARA_ERASE", u"BGM", u"ME", u"GAMEOVER",
        u"FADEIN_BLACK", u"FADEIN_WHITE", u"FADEOUT", u"ACTION", u"SE", u"DIRECT"};
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

// The faults of one script file that would drop or misplace its talk
// without a word, each named on stderr as the file is read (once a run);
// a damaged file does not flood the log.
class ScriptFaults {
public:
    explicit ScriptFaults(std::u16string path) : path_(std::move(path)) {}
    // One summary line at the end of a file's read, for the faults cap_ counts as unnamed.
    ~ScriptFaults() {
        if (cap_.Unnamed() > 0)
            std::fprintf(stderr, "event script: %d more faults in %s not named\n", cap_.Unnamed(),
                         ToUtf8(path_).c_str());
    }
    ScriptFaults(const ScriptFaults&) = delete;
    ScriptFaults& operator=(const ScriptFaults&) = delete;

    // A line whose event id is out of range gets only that one fault, because LoadEventFile drops
    // it. Every other line goes through each check. Example: event 57 found in file 00006 fails 57
    // / 10 = 5 ≠ 6, but is still stored under event 57.
    void Check(const ManagerEventDetail& line, int fileNumber, int textLine, std::size_t columns) {
        const std::string where = " (event " + std::to_string(line.eventId) + " line " +
                                  std::to_string(line.lineNumber) + ")";
        if (!ManagerEvent::IsEventId(line.eventId)) {
            Name("event " + std::to_string(line.eventId) + " does not exist (" + ToUtf8(path_) + " line " +
                 std::to_string(textLine) + ")");
            return;
        }
        if (columns < static_cast<std::size_t>(kColumns))
            Name(std::to_string(columns) + " of " + std::to_string(kColumns) + " columns; the rest read as 0 or empty (" +
                 ToUtf8(path_) + " line " + std::to_string(textLine) + ")");
        // Both lines would play, with one voice file.
        if (!numbers_.insert({line.eventId, line.lineNumber}).second)
            Name("line number used twice" + where);
        if (line.eventId / 10 != fileNumber)
            Name("event " + std::to_string(line.eventId) + " does not belong in " + ToUtf8(path_) + " (line " +
                 std::to_string(textLine) + "); its lines join that event's");
        if (line.lineNumber < 0 || line.lineNumber > kLastLineNumber)
            Name("line number out of range 0.." + std::to_string(kLastLineNumber) + where);
        // A line cut before its command or the event it names is named
        // once, by its missing columns above.
        if (columns <= static_cast<std::size_t>(kCommandColumn)) return;
        if (!IsKnownCommand(line.command)) Name("unknown command `" + ToUtf8(line.command) + "`" + where);
        else if (line.command == u"EVENT" && columns > static_cast<std::size_t>(kEventColumn) && !ManagerEvent::IsEventId(line.eventArg))
            Name("EVENT names event " + std::to_string(line.eventArg) + ", which does not exist" + where);
    }

private:
    // The voice file names a line by four digits.
    static constexpr int kLastLineNumber = 9999;

    // Printed only while cap_.Take() allows it. The destructor reports the rest as a count.
    void Name(const std::string& fault) {
        if (cap_.Take()) std::fprintf(stderr, "event script: %s\n", fault.c_str());
    }

public:
    // Faults of the whole file, which the lines cannot show: always named.
    void NameFile(const std::string& fault) {
        std::fprintf(stderr, "event script: %s %s\n", ToUtf8(path_).c_str(), fault.c_str());
    }

private:
    std::u16string path_;
    FileFaultCap cap_;
    // Lives for one LoadEventFile call, so duplicate line numbers are found within a single file
    // only.
    std::set<std::pair<int, int>> numbers_;   // event and line number of each line read
};

}  // namespace

// Static and shared by all callers. The first 256 distinct (what, value) pairs are printed and a
// repeated pair is silent. The 256th prints the closing notice, and after that the early return
// keeps the set at 256.
void ReportIgnored(const char* what, int value) {
    // Bounded: a damaged script full of odd numbers neither floods the log
    // nor grows this list for the rest of the run.
    constexpr std::size_t kMostReports = 256;
    static std::set<std::pair<std::string, int>> reported;
    if (reported.size() >= kMostReports) return;
    if (!reported.insert({what, value}).second) return;
    std::fprintf(stderr, "galvorne: %s (%d), ignored\n", what, value);
    if (reported.size() == kMostReports) std::fprintf(stderr, "galvorne: further ignored values are not reported\n");
}

// The command becomes a single U+FFFF unit, which equals no command word, so IsMessage and
// IsKnownCommand both fail. eventId, lineNumber and language are also left unchanged.
void ManagerEventDetail::Reset() {
    voiceStarted = 0;
    command = std::u16string(1, u'\uFFFF');
    argument.clear();
    for (auto& l : lines) l.clear();
    for (auto& t : texts) t.clear();
    voicePath.clear();
    fileLine = param4 = 0;
    param5 = 0;
    chara = face = 0;
    read = parenthesised = 0;
    param13 = 0;
    talkFlag = hideName = holdInput = 0;
    showChara = 1;
    executed = 0;
}

// Languages 2 and 3 take texts[3] and texts[2], swapped against the index. A null language pointer
// or any other value gives empty text. Example: option 2 reads column 12.
std::u16string ManagerEventDetail::GetText() const {
    if (language == nullptr) return {};
    switch (*language) {
        case 0: return texts[0];
        case 1: return texts[1];
        case 2: return texts[3];
        case 3: return texts[2];
        default: return {};
    }
}

bool ManagerEventDetail::IsMessage() const {
    return command == u"MSG" || command == u"MSG_LARGE" || command == u"MSG_MAGIC" || command == u"SYSTEM";
}

// Sized so that any id passing IsEventId indexes it directly.
ManagerEvent::ManagerEvent() : eventLines(kEvents) {}

// Besides storing the four pointers, it forgets every loaded script and clears fileLoaded, so each
// file is read again on next use.
void ManagerEvent::Init(GadgetSet* g, ManagerGadgetData* d, ManagerFile* f, SoundSet* s) {
    gadget = g;
    data = d;
    file = f;
    sound = s;
    Reset();
    for (auto& lines : eventLines) lines.clear();
    fileLoaded.fill(0);
}

// Loaded scripts and currentSelecterId are kept.
void ManagerEvent::Reset() {
    EventCommandQueue.clear();
    EventMessageList.clear();
    pendingSelecterIds.clear();
    for (MessageLogRecord& r : log) r = MessageLogRecord{};
}

// Points into the live options, so a line reads the language in force when GetText runs. It is
// null without a file, and then GetText gives empty text.
const std::int32_t* ManagerEvent::Language() const {
    return file ? &file->systemSave.options[SystemSave::kOptionLanguage] : nullptr;
}

std::u16string ManagerEvent::PlayerName() const {
    if (!file) return {};
    const char16_t* name = file->player.playerName();
    std::u16string out;
    for (int i = 0; i < kNameUnits && name[i] != 0; ++i) out.push_back(name[i]);
    return out;
}

// ---- Queue operations ----

ManagerEventDetail& ManagerEvent::QueueLine(const char16_t* command, const std::u16string& argument) {
    // std::list keeps the returned reference valid as later lines are appended.
    ManagerEventDetail& line = EventCommandQueue.emplace_back();
    line.language = Language();
    line.command = command;
    line.argument = argument;
    return line;
}

void ManagerEvent::QueueSe(int n) { QueueLine(u"SE", Printed(n)); }
void ManagerEvent::QueueAction(int n) { QueueLine(u"ACTION", Printed(n)); }
void ManagerEvent::QueueBg(int n) { QueueLine(u"BG", Printed(n)); }
void ManagerEvent::QueueBgm(int n) { QueueLine(u"BGM", Printed(n)); }
// ALERT carries its text in lines[0], with an empty argument.
void ManagerEvent::QueueAlert(const std::u16string& text) { QueueLine(u"ALERT", u"").lines[0] = text; }
void ManagerEvent::QueueCommand(const std::u16string& word, const std::u16string& argument) {
    QueueLine(word.c_str(), argument);
}

// ---- Scripts ----

void ManagerEvent::LoadEventFile(int eventId, const std::int32_t* language) {
    if (eventId < 0) return;
    const int n = eventId / 10;
    // Event e lives in file e / 10. Example: 2345 reads file 234. Ids from 3010 up give n ≥ 301
    // and are refused; ids 0 to 9 map to file 0.
    if (n >= kFiles || fileLoaded[static_cast<std::size_t>(n)]) return;
    // Marked before opening: a missing file is never tried again.
    fileLoaded[static_cast<std::size_t>(n)] = 1;
    // Example: file 234 opens data\event\00234.txt.
    const std::u16string path = FormatText(u"data\\event\\%05d.txt", {n});
    const FileHandle handle = FileLayer::Open(path.c_str());
    if (handle == 0) return;
    ScriptFaults faults(path);
    // Measured before a line is read: a file no table could hold is not read.
    if (const std::int64_t size = FileLayer::Size(handle); size > kMostTableFileBytes) {
        faults.NameFile("holds " + std::to_string(size) + " bytes, more than any table; not read, its events have no lines");
        FileLayer::Close(handle);
        return;
    }
    std::u16string buffer(kLineCapacity, u'\0');
    int parsed = 0, textLine = 0;
    while (FileLayer::AtEnd(handle) == 0) {
        const int got = FileLayer::ReadLine(buffer.data(), kLineCapacity, handle);
        if (got < 0) break;
        // A stray last byte is no line of its own; it is named below.
        if (got == 0 && FileLayer::EndedInsideCharacter(handle)) break;
        // Nor is the nothing after a lone byte-order mark: the file is empty.
        if (got == 0 && textLine == 0 && FileLayer::AtEnd(handle) == 1) break;
        // Checked before a line is counted, so at most 100,000 lines are parsed. Rows skipped for
        // a leading tab do not count toward the limit.
        if (parsed == kMostLinesAFile) {
            faults.NameFile("holds more than " + std::to_string(kMostLinesAFile) + " lines; the rest are not read");
            break;
        }
        // Counts every physical line, skipped ones included, so fault messages point at the right
        // line in the file.
        ++textLine;
        const std::u16string text(buffer.data(), static_cast<std::size_t>(got));
        // A row starting with a tab is skipped and is not stored.
        if (!text.empty() && text[0] == u'\t') continue;
        // A short line reads its missing columns as empty or 0.
        const std::vector<std::u16string> cells = SplitText(text, u"\t");
        ManagerEventDetail line;
        line.language = language;
        // Zero-based order among the stored lines of this file.
        line.fileLine = parsed++;
        line.eventId = IntColumn(cells, 0);
        line.lineNumber = IntColumn(cells, 1);
        line.command = Column(cells, kCommandColumn);
        line.argument = Column(cells, 3);
        line.param4 = IntColumn(cells, 4);
        // param5 becomes 1 for any nonzero value. large, parenthesised and hideName become 1 only
        // for exactly 1, so 2 reads as 0.
        line.param5 = IntColumn(cells, 5) != 0 ? 1 : 0;
        line.chara = IntColumn(cells, 6);
        line.face = IntColumn(cells, 7);
        line.large = IntColumn(cells, 8) == 1 ? 1 : 0;
        for (int t = 0; t < 4; ++t) line.texts[t] = Column(cells, 9 + t);
        line.param13 = IntColumn(cells, 13);
        line.parenthesised = IntColumn(cells, 14) == 1 ? 1 : 0;
        line.eventArg = IntColumn(cells, kEventColumn);
        line.hideName = IntColumn(cells, kColumns - 1) == 1 ? 1 : 0;
        faults.Check(line, n, textLine, cells.size());
        // A line whose event belongs to another file is still filed under its own id. It sits
        // ahead of the lines that file adds when it loads.
        if (IsEventId(line.eventId)) eventLines[static_cast<std::size_t>(line.eventId)].push_back(std::move(line));
    }
    // No physical line was read: the file is empty or holds only a byte-order mark.
    if (textLine == 0) faults.NameFile("is empty; its events have no lines");
    if (FileLayer::EndedInsideCharacter(handle)) faults.NameFile("ends inside a character; its last bytes are not read");
    FileLayer::Close(handle);
}

// Only for events the player has not seen. Each BGM line's music is loaded and its table row
// marked keepLoaded. Id 0 is skipped silently; other ids that fail the check are reported.
void ManagerEvent::PreloadEventBgm(int eventId) {
    if (!IsEventId(eventId) || !file || !data || !sound) return;
    LoadEventFile(eventId, Language());
    if (file->player.eventSeen[eventId] != 0) return;
    for (const ManagerEventDetail& line : eventLines[static_cast<std::size_t>(eventId)]) {
        if (line.command != u"BGM") continue;
        const int id = ReadTableInt(line.argument);
        SoundBgmRow* row = data->SoundBgm.Edit(id);
        if (id < 1 || row == nullptr) {
            if (id != 0) ReportIgnored("event script: BGM music id out of range", id);
            continue;
        }
        sound->bgm.Load(id);
        row->keepLoaded = 1;
    }
}

// Searches both the waiting queue and the running message list.
bool ManagerEvent::IsEventQueued(int eventId) const {
    for (const auto* list : {&EventCommandQueue, &EventMessageList})
        for (const ManagerEventDetail& line : *list)
            if (line.eventId == eventId) return true;
    return false;
}

// Returns false, queuing nothing, when the id is refused, the script has no lines, or bit 0 of the
// player's seen byte is set without force.
bool ManagerEvent::StartEvent(int eventId, bool setSeen, bool applyReadFlag, bool force) {
    // Ids outside the arrays are refused before anything is loaded.
    if (!IsEventId(eventId) || eventId == kRefusedEvent || !file || !data) return false;
    LoadEventFile(eventId, Language());
    std::vector<ManagerEventDetail>& stored = eventLines[static_cast<std::size_t>(eventId)];
    if (stored.empty()) return false;
    if (!force && (file->player.eventSeen[eventId] & 1)) return false;

    // A system-wide seen byte, kept apart from the player's. It is copied into each stored line
    // before the copy, so on a first play every queued line has read 0.
    std::uint8_t& readByte = file->systemSave.eventSeen[eventId];
    for (ManagerEventDetail& line : stored) line.read = readByte;
    const EventRow& event = data->Event[eventId];
    const std::u16string playerName = PlayerName();

    // A non-plain event is wrapped: ACTION 4 before its lines, then ACTION 6 and CHARA_CLEAR after
    // them.
    if (!event.plain) QueueAction(4);
    for (const ManagerEventDetail& s : stored) {
        ManagerEventDetail& q = EventCommandQueue.emplace_back();
        q.language = s.language;
        q.eventId = s.eventId;
        q.command = s.command;
        q.lineNumber = s.lineNumber;
        q.argument = s.argument;
        q.param4 = s.param4;
        q.param5 = s.param5;
        q.chara = s.chara;
        q.face = s.face;
        q.large = s.large;
        q.eventArg = s.eventArg;
        q.hideName = s.hideName;
        q.fileLine = s.fileLine;
        q.param13 = s.param13;
        q.parenthesised = s.parenthesised;
        q.holdInput = 1;
        q.voicePath = FormatText(u"voice\\event\\vo%05d_%04d.wav", {eventId, s.lineNumber});
        // The text of the language in force now. Only the first three <br> pieces are kept, and
        // <pl> in each becomes the player's name.
        const std::vector<std::u16string> pieces = SplitText(s.GetText(), u"<br>");
        for (std::size_t i = 0; i < 3 && i < pieces.size(); ++i) {
            q.lines[i] = pieces[i];
            ReplaceAll(q.lines[i], u"<pl>", playerName.c_str());
        }
        q.read = applyReadFlag ? s.read : 0;
        if (event.plain) q.showChara = 0;
        if (q.command == u"BGM") {
            const int id = ReadTableInt(q.argument);
            // The load here is checked against the table size.
            if (id >= 1 && id < data->SoundBgm.size() && sound) sound->bgm.Load(id);
            else if (id != 0) ReportIgnored("event script: BGM music id out of range", id);
        }
    }
    if (!event.plain) {
        QueueAction(6);
        QueueCommand(u"CHARA_CLEAR", u"");
    }
    // Queued after the wrap, so the characters are erased and the music effect stopped only once
    // the talk has played.
    if (event.eraseCharasAfter) {
        QueueCommand(u"CHARA_ERASE", u"");
        // Stopped after the wrap, not while the talk before it still plays.
        QueueCommand(u"ME", u"0");
    }
    if (setSeen) file->player.eventSeen[eventId] = 1;
    // The system save is written only on the first play ever.
    if (readByte == 0) {
        readByte = 1;
        file->SaveSystem();
    }
    // Queued after the lines. The choice interface opens it once no talk runs.
    if (data->EventSelecter[eventId].valid) pendingSelecterIds.push_back(eventId);
    return true;
}

bool ManagerEvent::StartEventIfIdle(int eventId) {
    // Only the message list is checked. Lines waiting in the command queue do not stop a start.
    if (!EventMessageList.empty()) return false;
    return StartEvent(eventId, true, true, false);
}

// ---- Message log ----

void ManagerEvent::AddLogLine(const LogEntry& entry) {
    // Uses the first free record in 5 to 294. When none is free, records 6 to 294 move down one
    // place, the oldest at 5 is lost, and the entry goes into 294. Only kind, text and chara move;
    // the spare fields stay.
    int slot = -1;
    for (int i = kLogFirst; i <= kLogLast; ++i)
        if (log[static_cast<std::size_t>(i)].kind == 0) {
            slot = i;
            break;
        }
    if (slot < 0) {
        for (int i = kLogFirst; i < kLogLast; ++i) {
            MessageLogRecord& to = log[static_cast<std::size_t>(i)];
            MessageLogRecord& from = log[static_cast<std::size_t>(i + 1)];
            to.kind = from.kind;
            to.text = std::move(from.text);
            to.chara = from.chara;
        }
        slot = kLogLast;
    }
    MessageLogRecord& r = log[static_cast<std::size_t>(slot)];
    r.kind = entry.kind;
    r.text = entry.text;
    r.chara = entry.chara;
}

void ManagerEvent::LogMessageLine(const ManagerEventDetail& line, const std::u16string& name) {
    // MSG_LARGE and MSG_MAGIC are not logged.
    if (line.command != u"MSG" && line.command != u"SYSTEM") return;
    // A blank separator entry comes first, then the name if there is one, then each line that is
    // neither empty nor "-". Under a name each line is indented with an ideographic space.
    AddLogLine({u"", 2, 0});
    if (!name.empty()) AddLogLine({name, 2, line.chara});
    for (const std::u16string& text : line.lines) {
        if (text.empty() || text == u"-") continue;
        AddLogLine({name.empty() ? text : FormatText(u"\u3000%s", {text}), 2, line.chara});
    }
}
