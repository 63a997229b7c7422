/*
 * Binds the shared member grid to its four by twelve cells and reads the selected member from the
 * menu context.
 */
#include "menus/member/menu_dialog_member_grid.h"

#include "menus/base/dialog_exchange.h"

void MenuDialogMemberGrid::Reset() { BindGrid(kColumns, kRows); }

PlayerChara* MenuDialogMemberGrid::Member() const { return SelectedChara(context); }
