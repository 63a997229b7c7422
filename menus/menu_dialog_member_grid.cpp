/*
 * Binds the member grid's columns and rows on reset and returns the member selected in its
 * context.
 */
#include "menus/menu_dialog_member_grid.h"

#include "menus/dialog_exchange.h"

void MenuDialogMemberGrid::Reset() { BindGrid(kColumns, kRows); }

PlayerChara* MenuDialogMemberGrid::Member() const { return SelectedChara(context); }
