// galvorne-replay SCRIPT: plays the game headless from a script of inputs.
//
//   seed N                 the random seed
//   renderer accelerated   draw in a real window with SDL's accelerated
//                          renderer (needs a display; a virtual one will do)
//   at F key down|up CODE  a kit key code
//   at F mouse X Y         move the mouse (picture coordinates)
//   at F click left|right  press at frame F, release at F + 1
//   at F wheel N           wheel notches (> 0 away from the player)
//   at F shot FILE.png     save frame F as presented
//   at F quit              close the window
//   at F event N           start event N (for tests; no road of play needed)
//   at F handles none|back no file handle left to open (the soft limit
//                          lowered to the lowest free one), or the limit
//                          the run began with again
//
// Frames count every presented picture from 0, the logo's included. Each
// frame takes 17 ms of a virtual clock. The run ends after the last line.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/globals.h"
#include "framework/spine.h"
#include "scenario/manager_event.h"
#include "kit/kit.h"

namespace {

struct Action {
    enum Kind { KeyDown, KeyUp, Mouse, ButtonDown, ButtonUp, Wheel, Shot, Quit, Event, Open, Handles } kind;
    int a = 0, b = 0;
    std::string file;
    int line = 0;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "galvorne-replay: %s\n", message.c_str());
    return 2;
}

bool ParseInt(const std::string& text, int* out) {
    try {
        std::size_t used = 0;
        const long value = std::stol(text, &used, 10);
        if (used != text.size() || value < -1000000000L || value > 1000000000L) return false;
        *out = static_cast<int>(value);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: galvorne-replay SCRIPT");
    std::ifstream in(argv[1]);
    if (!in) return Fail(std::string("cannot read the script ") + argv[1]);

    std::multimap<int, Action> actions;
    std::uint32_t seed = 5489;
    bool accelerated = false;
    int lastFrame = 0;
    std::string text;
    for (int lineNo = 1; std::getline(in, text); ++lineNo) {
        if (const auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        if (w[0] == "seed") {
            int value = 0;
            if (w.size() != 2 || !ParseInt(w[1], &value)) return Fail(where + "expected: seed N");
            seed = static_cast<std::uint32_t>(value);
            continue;
        }
        if (w[0] == "renderer") {
            if (w.size() != 2 || (w[1] != "accelerated" && w[1] != "software"))
                return Fail(where + "expected: renderer accelerated|software");
            accelerated = w[1] == "accelerated";
            continue;
        }
        int frame = 0;
        if (w[0] != "at" || w.size() < 3 || !ParseInt(w[1], &frame) || frame < 0)
            return Fail(where + "expected: at FRAME COMMAND ...");
        Action act{};
        act.line = lineNo;
        const std::string& cmd = w[2];
        bool ok = true;
        if (cmd == "key" && w.size() == 5 && (w[3] == "down" || w[3] == "up")) {
            act.kind = w[3] == "down" ? Action::KeyDown : Action::KeyUp;
            ok = ParseInt(w[4], &act.a);
        } else if (cmd == "mouse" && w.size() == 5) {
            act.kind = Action::Mouse;
            ok = ParseInt(w[3], &act.a) && ParseInt(w[4], &act.b);
        } else if (cmd == "click" && w.size() == 4 && (w[3] == "left" || w[3] == "right")) {
            act.kind = Action::ButtonDown;
            act.a = w[3] == "left" ? 1 : 2;
            Action up = act;
            up.kind = Action::ButtonUp;
            actions.emplace(frame + 1, up);
            lastFrame = std::max(lastFrame, frame + 1);
        } else if (cmd == "wheel" && w.size() == 4) {
            act.kind = Action::Wheel;
            ok = ParseInt(w[3], &act.a);
        } else if (cmd == "shot" && w.size() == 4) {
            act.kind = Action::Shot;
            act.file = w[3];
        } else if (cmd == "event" && w.size() == 4) {
            act.kind = Action::Event;
            ok = ParseInt(w[3], &act.a);
        } else if (cmd == "open" && w.size() == 4) {
            // Opens a scene by id, as a menu not built yet would.
            act.kind = Action::Open;
            ok = ParseInt(w[3], &act.a) && act.a >= 0 && act.a < 100;
        } else if (cmd == "handles" && w.size() == 4 && (w[3] == "none" || w[3] == "back")) {
            act.kind = Action::Handles;
            act.a = w[3] == "none" ? 1 : 0;
        } else if (cmd == "quit" && w.size() == 3) {
            act.kind = Action::Quit;
        } else {
            ok = false;
        }
        if (!ok) return Fail(where + "cannot read \"" + text + "\"");
        actions.emplace(frame, act);
        lastFrame = std::max(lastFrame, frame);
    }

    KitHeadlessOptions options;
    options.seed = seed;
    options.accelerated = accelerated;
    // Shots and the hook read the back screen; the dummy window shows nothing.
    options.copyToWindow = false;
    KitEnableHeadless(options);

    rlimit startLimit{};
    ::getrlimit(RLIMIT_NOFILE, &startLimit);
    const auto setHandles = [&startLimit](bool none) {
        rlimit limit = startLimit;
        if (none) {
            const int next = ::dup(0);
            if (next < 0) return;
            ::close(next);
            limit.rlim_cur = static_cast<rlim_t>(next);
        }
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };

    bool shotFailed = false;
    int framesSeen = 0;
    std::string renderer;
    KitSetPresentHook([&](int frame) {
        if (frame == 0) renderer = KitRendererName();
        framesSeen = frame + 1;
        const auto [first, end] = actions.equal_range(frame);
        for (auto it = first; it != end; ++it) {
            const Action& act = it->second;
            switch (act.kind) {
                case Action::KeyDown: KitInjectKey(act.a, true); break;
                case Action::KeyUp: KitInjectKey(act.a, false); break;
                case Action::Mouse: KitInjectMouseMove(act.a, act.b); break;
                case Action::ButtonDown: KitInjectMouseButton(act.a, true); break;
                case Action::ButtonUp: KitInjectMouseButton(act.a, false); break;
                case Action::Wheel: KitInjectMouseWheel(act.a); break;
                case Action::Quit: KitInjectQuit(); break;
                case Action::Event: g_managerEvent.StartEvent(act.a, true, true, false); break;
                case Action::Open: g_sceneSet.param.records[act.a].openRequest = 1; break;
                case Action::Handles: setHandles(act.a != 0); break;
                case Action::Shot:
                    if (!KitSaveBackScreenPng(act.file)) {
                        std::fprintf(stderr, "galvorne-replay: line %d: cannot write %s\n", act.line,
                                     act.file.c_str());
                        shotFailed = true;
                    }
                    break;
            }
        }
        // The script has run to its end: close the window.
        if (frame >= lastFrame) KitInjectQuit();
    });

    const int result = GameMain();
    if (result != 0) return Fail("the game did not start (the kit failed)");
    if (shotFailed) return 1;
    if (const long missed = KitUncoveredHiddenDraws(); missed > 0) {
        std::fprintf(stderr, "galvorne-replay: %ld frames missed draws left out under a dialog's backdrop\n", missed);
        return 1;
    }
    if (framesSeen <= lastFrame)
        std::fprintf(stderr, "galvorne-replay: the game ended by itself at frame %d\n", framesSeen);
    std::fprintf(stderr, "galvorne-replay: %d frames presented by the %s renderer\n", framesSeen, renderer.c_str());
    return 0;
}
