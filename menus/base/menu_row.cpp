/*
 * Returns a row to its empty state: unused, index and value -1, and texts blank except the last
 * two detail lines.
 */
#include "menus/base/menu_row.h"

void MenuRow::Clear() {
    id = 0;
    index = -1;
    value = -1;
    used = 0;
    spare1 = 0;
    icon = 0;
    label.clear();
    for (int i = 0; i < 3; ++i) details[i].clear();
    for (std::u16string& t : extraTexts) t.clear();
    isNew = 0;
    masked = 0;
    spare2 = 0;
    hasDetails = 0;
    number = 0;
    spare3 = 0;
}
