#include "framework/spine.h"

#if defined(__SANITIZE_ADDRESS__)
#define GALVORNE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GALVORNE_LEAK_CHECKED 1
#endif
#endif

#ifdef GALVORNE_LEAK_CHECKED
// Under a real display SDL opens the session bus through libdbus, which
// keeps its connection data to the end of the process and never frees it:
// a leak of the library's own, reported at exit by the sanitized game and
// not one the game can free. Only frames inside libdbus are suppressed; the
// headless runs of the tests never load it, so every leak of the game's own
// is still reported there.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif

int main() { return GameMain(); }
