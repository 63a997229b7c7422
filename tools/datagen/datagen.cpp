// galvorne-datagen GAME_DIR: draws the sample data's pictures into the game folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/kit.h"
#include "tools/datagen/canvas.h"

namespace fs = std::filesystem;

namespace {

bool Save(const fs::path& root, const std::string& relative, const Canvas& canvas) {
    const fs::path path = root / relative;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (!KitWritePngFile(path.string(), canvas.width, canvas.height, canvas.pixels)) {
        std::fprintf(stderr, "galvorne-datagen: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// The studio card shown first, then the title card that fades in over it.
Canvas StudioLogo() {
    Canvas c(1280, 720);
    c.Gradient(0xFF101820, 0xFF203040);
    c.Frame(440, 250, 400, 220, 6, 0xFFE0C070);
    c.TextCentred(640, 300, "SAMPLE", 10, 0xFFF0E0B0);
    c.TextCentred(640, 400, "WORKS", 6, 0xFFB0C8E0);
    return c;
}

Canvas TitleLogo() {
    Canvas c(1280, 720);
    c.Gradient(0xFF301020, 0xFF100818);
    c.Fill(0, 330, 1280, 4, 0xFFE0A040);
    c.TextCentred(640, 240, "GALVORNE", 14, 0xFFFFE8B0);
    c.TextCentred(640, 370, "A DUNGEON TOWN TALE", 5, 0xFFE0C0A0);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: galvorne-datagen GAME_DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    bool ok = true;
    ok &= Save(root, "resource/bg/logo.png", TitleLogo());
    ok &= Save(root, "resource/bg/logo2.png", StudioLogo());
    return ok ? 0 : 1;
}
