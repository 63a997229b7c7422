#include "field/interface_player.h"

#include "tables/manager_gadget_data.h"

std::u16string InterfacePlayer::GetSystemMessage(int id) const {
    return GetSystemMessageText(context.data, id);
}
