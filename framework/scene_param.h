// The scene records and the run-time state that scenes hand each other.
#pragma once

#include <cstdint>

struct SceneRecord {
    std::uint8_t openRequest = 0;
    std::uint8_t closeRequest = 0;
    std::uint8_t open = 0;
    std::uint8_t backdropCaptured = 0;
    std::uint8_t captureExtra = 0;
    void Reset() { *this = SceneRecord{}; }
};

class SceneParam {
public:
    SceneRecord records[100];
    // Restart step "SceneParam": the state after the records.
    void Reset() {}
};
