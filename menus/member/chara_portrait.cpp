#include "menus/member/chara_portrait.h"

#include <array>

#include "field/party/player_fields.h"
#include "tables/manager_gadget_data.h"
#include "tables/text_format.h"

namespace {
constexpr int kPortraits = 500;

std::array<KitImageHandle, kPortraits>& Cache() {
    static std::array<KitImageHandle, kPortraits> cache{};
    return cache;
}
}  // namespace

void ForgetCharaPortraits() { Cache().fill(0); }

KitImageHandle ManagerGraphic::GetCharaPortrait(const ManagerGadgetData& tables, int portraitIndex) {
    std::array<KitImageHandle, kPortraits>& cache = Cache();
    if (portraitIndex < 0 || portraitIndex >= kPortraits) return -1;
    KitImageHandle& h = cache[static_cast<std::size_t>(portraitIndex)];
    if (h != 0) return h;
    const ImageCharaTatieRow& row = tables.ImageCharaTatie[portraitIndex];
    const std::u16string path = row.custom ? FormatText(u"custom\\chara_s\\%03d.jpg", {row.customNumber})
                                           : FormatText(u"resource\\chara_s\\i%03d_%02d.png", {portraitIndex, 1});
    h = KitLoadImageFile(path.c_str(), 0);
    if (h <= 0) h = -1;
    return h;
}

int MemberPortraitIndex(const ManagerGadgetData& data, const PlayerChara& member) {
    const int eventChara = data.UnitChara[CharaInt(member, CharaField::Appearance)].eventChara;
    return data.EventChara[eventChara].picture;
}
