// Fuzz target: any bytes as a table file, read by the table loader into one
// of the 78 tables. Byte 0 picks the table, byte 1 the language setting the
// rows point at (out-of-range values included); the rest is the file.
// Every row is then read back through the localised getters.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {

using Loader = void (*)(ManagerGadgetData&, const std::u16string&, const std::int32_t*);

#define GALVORNE_FUZZ_LOADER(name, row, capacity, fields)                                        \
    [](ManagerGadgetData& data, const std::u16string& path, const std::int32_t* language) { \
        ManagerGadgetData::Load##name(data.name, path, language);                           \
    },
constexpr Loader kLoaders[] = {GALVORNE_TABLES(GALVORNE_FUZZ_LOADER)};
#undef GALVORNE_FUZZ_LOADER
constexpr std::size_t kLoaderCount = sizeof kLoaders / sizeof kLoaders[0];

#define GALVORNE_FUZZ_NAME(name, row, capacity, fields) #name,
constexpr std::string_view kNames[] = {GALVORNE_TABLES(GALVORNE_FUZZ_NAME)};
#undef GALVORNE_FUZZ_NAME

constexpr std::size_t IndexOf(std::string_view name) {
    for (std::size_t i = 0; i < kLoaderCount; ++i)
        if (kNames[i] == name) return i;
    return kLoaderCount;
}
constexpr std::size_t kSystemMessage = IndexOf("SystemMessage");
constexpr std::size_t kEventChara = IndexOf("EventChara");
static_assert(kSystemMessage < kLoaderCount && kEventChara < kLoaderCount);

ManagerGadgetData& Data() {
    static auto data = std::make_unique<ManagerGadgetData>();
    return *data;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EnterFuzzFolder();
    if (size < 2) return 0;
    static std::int32_t language = 1;
    language = static_cast<std::int32_t>(data[1] % 7) - 1;   // -1..5
    WriteFuzzFile("Data/gadget/Fuzz.txt", data + 2, size - 2);
    ManagerGadgetData& tables = Data();
    const std::size_t which = data[0] % kLoaderCount;
    kLoaders[which](tables, u"Data\\gadget\\Fuzz.txt", &language);

    // The by-id getters over the rows just read, and message texts through
    // the checked formatter as the screens use them.
    if (which == kSystemMessage) {
        for (int id = -1; id <= 500; ++id) {
            const std::u16string text = tables.SystemMessageText(id);
            if (!text.empty()) FormatText(text, {id, u"name", 3});
        }
    } else if (which == kEventChara) {
        for (int id = -1; id <= 400; ++id) tables.CharaName(id);
    }
    return 0;
}
