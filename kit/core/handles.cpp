// The handle registry: every picture, sound, font and file the game holds
// is an int that finds its object, or misses once the object is gone.
#include "kit/kit.h"
#include "kit/kit_internal.h"

#include <deque>
#include <memory>
#include <vector>

namespace kit {
namespace {

// The handle is built from three fields: kind from bit 28, an 11-bit generation from bit 17, and a
// 17-bit slot index. Kind 2, generation 3 and index 5 give 0x20060005.
constexpr int kKindShift = 28;
constexpr int kGenShift = 17;
constexpr int kGenMask = 0x7ff;
constexpr int kIndexMask = 0x1ffff;

struct Slot {
    HandleKind kind = HandleKind::None;
    int gen = 0;
    std::unique_ptr<HandleObject> obj;
};

struct Registry {
    std::vector<Slot> slots;
    // Oldest freed slot first: spreads reuse so generations wrap late.
    std::deque<int> freeList;
};

Registry& Reg() {
    static Registry r;
    return r;
}

Slot* SlotOf(int handle) {
    // Zero and negative values find nothing, so the -1 from RegisterHandle misses.
    if (handle <= 0) return nullptr;
    int kind = (handle >> kKindShift) & 0x7;
    int gen = (handle >> kGenShift) & kGenMask;
    int index = handle & kIndexMask;
    auto& slots = Reg().slots;
    if (index >= static_cast<int>(slots.size())) return nullptr;
    Slot& s = slots[index];
    // A released slot has a null object and a newer generation, so an old handle to it misses.
    if (!s.obj || static_cast<int>(s.kind) != kind || s.gen != gen) return nullptr;
    return &s;
}

} // namespace

// ---- Registry ----
int RegisterHandle(HandleKind kind, std::unique_ptr<HandleObject> obj) {
    if (!obj || kind == HandleKind::None) return -1;
    Registry& r = Reg();
    int index;
    if (!r.freeList.empty()) {
        index = r.freeList.front();
        r.freeList.pop_front();
    } else {
        // The index field holds 0x20000 slots; once all are in use, registration returns -1.
        if (r.slots.size() > static_cast<std::size_t>(kIndexMask)) return -1;
        index = static_cast<int>(r.slots.size());
        r.slots.emplace_back();
    }
    Slot& s = r.slots[index];
    s.kind = kind;
    s.obj = std::move(obj);
    // The generation is the slot's current one, which was raised by its last release.
    return (static_cast<int>(kind) << kKindShift) | (s.gen << kGenShift) | index;
}

HandleObject* LookupHandle(int handle, HandleKind kind) {
    Slot* s = SlotOf(handle);
    return s && s->kind == kind ? s->obj.get() : nullptr;
}

HandleKind KindOfHandle(int handle) {
    Slot* s = SlotOf(handle);
    return s ? s->kind : HandleKind::None;
}

bool ReleaseHandleOf(int handle, HandleKind kind) {
    Slot* s = SlotOf(handle);
    if (!s || s->kind != kind) return false;
    // Take the object out first: its destructor may look at the registry.
    std::unique_ptr<HandleObject> obj = std::move(s->obj);
    s->kind = HandleKind::None;
    // The generation wraps after 2048 releases of one slot, so a handle that old matches again.
    s->gen = (s->gen + 1) & kGenMask;
    // The index goes to the back of the queue, and the oldest freed slot is reused first.
    Reg().freeList.push_back(handle & kIndexMask);
    obj.reset();
    return true;
}

void ReleaseAllHandles(HandleKind kind) {
    auto& slots = Reg().slots;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (!s.obj || (kind != HandleKind::None && s.kind != kind)) continue;
        // The handle is rebuilt from the slot's own fields so each release goes through
        // ReleaseHandleOf.
        int handle = (static_cast<int>(s.kind) << kKindShift) | (s.gen << kGenShift) | static_cast<int>(i);
        ReleaseHandleOf(handle, s.kind);
    }
}

void ForgetAllHandles() {
    ReleaseAllHandles(HandleKind::None);
    // After the release the registry is replaced, so slots are reused from index 0 and generations
    // start over.
    Reg() = Registry{};
}

int LiveHandleCount(HandleKind kind) {
    int n = 0;
    for (const Slot& s : Reg().slots)
        if (s.obj && (kind == HandleKind::None || s.kind == kind)) ++n;
    return n;
}

void ForEachLiveHandle(HandleKind kind, const std::function<void(const HandleObject&)>& visit) {
    for (const Slot& s : Reg().slots)
        if (s.obj && (kind == HandleKind::None || s.kind == kind)) visit(*s.obj);
}

} // namespace kit

using namespace kit;

int KitReleaseHandle(int handle, int) {
    if (handle <= 0) return -1;
    // The kind is read from the handle itself, so a handle of any kind is released; this returns 0
    // on success and -1 on a miss.
    return ReleaseHandleOf(handle, KindOfHandle(handle)) ? 0 : -1;
}
