// The plain-file set of stream operations: files on disk below the game
// folder, reached through GamePath. Each stream keeps its size from the
// open; reads take whole elements only.
#pragma once

#include <cstdint>

#include "files/stream_functions.h"

namespace PlainStream {

const StreamFunctions& Set();
// The bytes at the position, from the read window (filled when needed).
std::size_t Peek(StreamHandle stream, const unsigned char** bytes);
// True when this thread's last open failed for want of a file handle (the
// process or the system has none left), not for want of the file.
bool LastOpenOutOfHandles();
// How many opens, of any thread, were not refused for want of a handle,
// those under the limit the last refusal met and within a second of it left
// out: the same before and after two refused opens means they met one want
// of handles.
std::uint64_t OpensGivenAHandle();

}  // namespace PlainStream
