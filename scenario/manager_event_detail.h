// One event line: read from a script, composed from a talk text, or queued by code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ManagerEventDetail {
public:
    ManagerEventDetail() { Reset(); }
    ManagerEventDetail(const ManagerEventDetail&) = default;
    ManagerEventDetail& operator=(const ManagerEventDetail&) = default;
    virtual ~ManagerEventDetail() = default;

    virtual std::unique_ptr<ManagerEventDetail> Clone() const { return std::make_unique<ManagerEventDetail>(*this); }

    // Leaves large and eventArg as they are.
    void Reset();
    // The text of the current language; script columns run ja, en, zh-Hans, zh-Hant.
    std::u16string GetText() const;
    bool IsMessage() const;   // MSG, MSG_LARGE, MSG_MAGIC or SYSTEM

    const std::int32_t* language = nullptr;
    int eventId = 0;
    int voiceStarted = 0;
    std::u16string command;
    std::u16string argument;
    int fileLine = 0;
    int lineNumber = 0;
    int param4 = 0;
    std::uint8_t param5 = 0;
    int chara = 0;
    int face = 0;
    std::u16string lines[3];
    std::u16string texts[4];
    std::uint8_t read = 0;
    std::uint8_t large = 0;
    std::uint8_t parenthesised = 0;
    int param13 = 0;
    int eventArg = 0;
    std::uint8_t talkFlag = 0;
    std::uint8_t hideName = 0;
    std::uint8_t showChara = 1;
    std::uint8_t holdInput = 0;
    std::u16string voicePath;
    // A line that stays in front (GAMEOVER) acts on its first execution only.
    std::uint8_t executed = 0;
};
