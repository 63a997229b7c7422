// The event manager: event scripts loaded on demand and queued as lines.
#pragma once

#include <list>
#include <string>

class GadgetSet;
class ManagerGadgetData;
class ManagerFile;
class SoundSet;

class ManagerEvent {
public:
    // Start-up step "Event".
    void Init(GadgetSet* gadget, ManagerGadgetData* data, ManagerFile* file, SoundSet* sound);
    // Restart step "Event": every queue and the message log are emptied.
    void Reset();
    // No talk runs: both the command queue and the message list are empty.
    bool IsIdle() const { return commands.empty() && messages.empty(); }

    GadgetSet* gadget = nullptr;
    ManagerGadgetData* data = nullptr;
    ManagerFile* file = nullptr;
    SoundSet* sound = nullptr;
    std::list<std::u16string> commands;
    std::list<std::u16string> messages;
    std::list<int> pendingChoices;
    std::list<int> pendingAlerts;
};
