// Town mode of the main scene. Until the town is built it takes the codes
// and draws the current place's background.
#include "field/player_fields.h"
#include "field/scene_main.h"
#include "framework/manager_file.h"
#include "framework/manager_graphic.h"
#include "tables/manager_gadget_data.h"

void SceneMain::TownCommand(int code) { (void)code; }

void SceneMain::DrawTown() {
    const int place = file->player.counters[PlayerCounter::CurrentTownPlace];
    graphic->DrawBackground(data->TownPlace[place].background);
}
