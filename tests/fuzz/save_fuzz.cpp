// Fuzz target: save files, system and slot, read by the game's own reader
// from the save folder. The input edits a good file the real writer made
// (overwrite, cut, append), or is a whole file on its own; it may re-seal
// the digest so the edited block is accepted and its values reach the code
// that reads them: the play-time counters, the sound levels, the pad buttons
// and the language. An accepted slot goes through the load pass and the
// party rules' refresh over blank tables, as a load into the game does. An
// accepted block must survive a save and a reload.
//   byte 0: bit 0 slot file (else system), bit 1 re-seal the digest,
//           bit 2 the rest is the whole file (no edits)
//   then edits: op (u8), offset (u24 LE), length (u8), bytes
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "field/party/interface_player.h"
#include "framework/gadget_controller.h"
#include "framework/gadget_sound.h"
#include "framework/manager_file.h"
#include "framework/scene_param.h"
#include "framework/sha256.h"
#include "tables/manager_gadget_data.h"
#include "tables/table_base.h"
#include "tests/common/empty_tables.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

constexpr int kSlot = 7;

struct GoodFiles {
    std::vector<std::uint8_t> system, slot;
};

std::vector<std::uint8_t> ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

const GoodFiles& Good() {
    static const GoodFiles good = [] {
        auto files = std::make_unique<ManagerFile>();
        files->systemSave.SetSystemDefaults();
        files->systemSave.options[SystemSave::kOptionTotalPlayTime] = 123456;
        files->systemSave.eventSeen[12] = 1;
        files->player.counters[Player::kPlayFrames] = 4321;
        files->player.roster[0].name[0] = u'A';
        if (!files->SaveSystem() || !files->SaveSlot(kSlot)) std::abort();
        GoodFiles out{ReadWhole("save/savesys.dat"), ReadWhole("save/save7.dat")};
        std::filesystem::remove_all("save");
        return out;
    }();
    return good;
}

void ApplyEdits(std::vector<std::uint8_t>& file, const std::uint8_t* p, std::size_t n) {
    while (n >= 5) {
        const std::uint8_t op = p[0];
        const std::size_t offset = p[1] | p[2] << 8 | static_cast<std::size_t>(p[3]) << 16;
        std::size_t length = p[4];
        p += 5;
        n -= 5;
        length = length < n ? length : n;
        switch (op % 3) {
            case 0:   // overwrite, clipped to the file
                if (!file.empty()) {
                    const std::size_t at = offset % file.size();
                    const std::size_t count = std::min(length, file.size() - at);
                    std::memcpy(file.data() + at, p, count);
                }
                break;
            case 1:   // cut
                file.resize(offset % (file.size() + 1));
                break;
            default:  // append
                file.insert(file.end(), p, p + length);
                break;
        }
        p += length;
        n -= length;
    }
}

// The digest field made right for whatever follows the header.
void Reseal(std::vector<std::uint8_t>& file) {
    if (file.size() < kSaveHeaderBytes) return;
    const std::u16string hex = Sha256Hex(file.data() + kSaveHeaderBytes,
                                         file.size() - kSaveHeaderBytes);
    for (std::size_t i = 0; i < kSaveDigestBytes / 2 && i < hex.size(); ++i) {
        file[14 + 2 * i] = static_cast<std::uint8_t>(hex[i] & 0xFF);
        file[14 + 2 * i + 1] = static_cast<std::uint8_t>(hex[i] >> 8);
    }
}

void UseSystemBlock(ManagerFile& files) {
    for (int i = 0; i < 3; ++i) files.CountPlayFrame();
    SystemSave& s = files.systemSave;
    for (int v : {s.bgmVolume(), s.meVolume(), s.seVolume(), s.voiceVolume()}) {
        SoundOptionLevel(v, (s.mute() & 1) != 0);
    }
    GadgetController controller;
    controller.file = &files;
    for (int id = 0; id < 40; ++id) controller.ButtonMask(id);
    PickLanguageText(&s.language(), u"en", u"ja", u"zh-hans", u"zh-hant");
}

// The party rules over blank tables, wired to the given files.
void LoadIntoGame(ManagerFile& files) {
    static std::int32_t language = 1;
    static auto data = [] {
        auto made = std::make_unique<ManagerGadgetData>();
        ClearEveryTable(*made, &language);
        return made;
    }();
    static auto param = std::make_unique<SceneParam>();
    static InterfacePlayer player;
    GameContext context;
    context.data = data.get();
    context.file = &files;
    context.sceneParam = param.get();
    player.SetContext(context);
    player.Reset();
    player.ClampLoadedBlock();
    player.Refresh();
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "save_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnterFuzzFolder();
    if (size < 1) return 0;
    const bool slot = (data[0] & 1) != 0;
    std::vector<std::uint8_t> file;
    if ((data[0] & 4) != 0) {
        file.assign(data + 1, data + size);
    } else {
        file = slot ? Good().slot : Good().system;
        ApplyEdits(file, data + 1, size - 1);
    }
    if ((data[0] & 2) != 0) Reseal(file);
    WriteFuzzFile(slot ? "save/save7.dat" : "save/savesys.dat", file.data(), file.size());

    // Kept from input to input: a load fills or resets every byte it reads.
    static auto files = std::make_unique<ManagerFile>();
    static auto again = std::make_unique<ManagerFile>();
    if (slot) {
        const bool loaded = files->player.LoadSlot(kSlot);
        Check(loaded || files->player.isEmpty == 1, "a refused slot is not marked empty");
        if (loaded) {
            LoadIntoGame(*files);
            files->CountPlayFrame();
            Check(files->SaveSlot(kSlot), "an accepted slot cannot be saved again");
            Check(again->player.LoadSlot(kSlot), "a slot saved again does not load");
            Check(std::memcmp(&again->player, &files->player, sizeof(Player)) == 0,
                  "a slot changed on its way through a save");
        }
    } else {
        if (files->LoadSystem()) {
            UseSystemBlock(*files);
            Check(files->SaveSystem(), "an accepted system file cannot be saved again");
            Check(again->LoadSystem(), "a system file saved again does not load");
            Check(std::memcmp(&again->systemSave, &files->systemSave, sizeof(SystemSave)) == 0,
                  "the system block changed on its way through a save");
        } else {
            // Defaults in place, and the damaged file kept aside.
            Check(files->systemSave.language() == 1, "no defaults after a refused system file");
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all("save", ignored);
    return 0;
}
