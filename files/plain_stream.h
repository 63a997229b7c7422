// The plain-file set of stream operations: files on disk below the game
// folder, reached through GamePath. Each stream keeps its size from the
// open; reads take whole elements only.
#pragma once

#include "files/stream_functions.h"

namespace PlainStream {

const StreamFunctions& Set();

}  // namespace PlainStream
