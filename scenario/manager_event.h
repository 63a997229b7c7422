// The event manager: event scripts loaded on demand, the queue of lines
// waiting for the message scene, the lines it runs, pending choices and the
// message log.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "scenario/manager_event_detail.h"

class GadgetSet;
class ManagerGadgetData;
class ManagerFile;
class SoundSet;

// One record of the message log ring.
struct MessageLogRecord {
    int kind = 0;   // 0 free
    std::u16string spare;
    std::u16string text;
    int spareInt = 0;
    int chara = 0;
};

struct LogEntry {
    std::u16string text;
    int kind = 0;
    int chara = 0;
};

// A talk composed by code (common voices, notices): see QueueTalk.
struct TalkRequest {
    std::u16string text;
    int speaker = 0;   // EventChara id; -1 a system text
    int face = 0;
    std::u16string name;   // "" takes the speaker's name
    std::uint8_t parenthesised = 0;
    std::uint8_t brackets = 0;
    std::uint8_t talkFlag = 0;
    std::uint8_t showChara = 0;
    std::u16string voice;
};

struct TalkNotice {
    std::u16string text;
    int speaker = 0;
    int face = 0;
    std::u16string name;
};

class ManagerEvent {
public:
    static constexpr int kEvents = 3000;
    static constexpr int kFiles = 301;
    static constexpr int kLogRecords = 300;
    static constexpr int kLogFirst = 5;     // records 5..294 hold the log
    static constexpr int kLogLast = 294;
    static constexpr int kRefusedEvent = 2350;

    ManagerEvent();
    ManagerEvent(const ManagerEvent&) = delete;
    ManagerEvent& operator=(const ManagerEvent&) = delete;

    // Start-up step "Event": also forgets every loaded script.
    void Init(GadgetSet* gadget, ManagerGadgetData* data, ManagerFile* file, SoundSet* sound);
    // Restart, new game, loaded game, title: queues, pending choices and the log emptied.
    void Reset();
    // No talk runs: both the command queue and the message list are empty.
    bool IsIdle() const { return EventCommandQueue.empty() && EventMessageList.empty(); }

    // ---- Queue operations ----
    void QueueSe(int n);
    void QueueAction(int n);
    void QueueBg(int n);
    void QueueBgm(int n);
    void QueueAlert(const std::u16string& text);
    void QueueCommand(const std::u16string& word, const std::u16string& argument);

    // ---- Scripts and event start ----
    void LoadEventFile(int eventId, const std::int32_t* language);
    void PreloadEventBgm(int eventId);
    bool StartEvent(int eventId, bool setSeen, bool applyReadFlag, bool force);
    bool StartEventIfIdle(int eventId);
    // True when a line of the event waits in the queue or runs.
    bool IsEventQueued(int eventId) const;

    // ---- Talk composer ----
    void QueueTalk(TalkRequest request);
    void QueueTalkWithoutVoice(const TalkNotice& notice);

    // ---- Message log ----
    void AddLogLine(const LogEntry& entry);
    void LogMessageLine(const ManagerEventDetail& line, const std::u16string& name);

    static bool IsEventId(int id) { return id >= 1 && id < kEvents; }
    const std::int32_t* Language() const;
    std::u16string PlayerName() const;

    ManagerGadgetData* data = nullptr;
    ManagerFile* file = nullptr;
    GadgetSet* gadget = nullptr;
    SoundSet* sound = nullptr;
    std::vector<std::vector<ManagerEventDetail>> eventLines;   // by event id
    std::list<ManagerEventDetail> EventCommandQueue;
    std::list<ManagerEventDetail> EventMessageList;
    std::list<int> pendingSelecterIds;
    int currentSelecterId = 0;
    std::array<std::uint8_t, kFiles> fileLoaded{};
    std::array<MessageLogRecord, kLogRecords> log;

private:
    ManagerEventDetail& QueueLine(const char16_t* command, const std::u16string& argument);
};

// A number from a script or a table that cannot be acted on (outside its
// range, an event already running): nothing happens, and each (what, value)
// pair is reported once.
void ReportIgnored(const char* what, int value);
