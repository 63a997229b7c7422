// The file layer as a process starts it: nothing open, archives on with the
// default extension and no key.
#include "files/file_layer.h"
#include "tests/common/fresh_process.h"

namespace {
const bool filesReset = ResetBeforeEachTest(&FileLayer::ResetToLaunch);
}  // namespace
