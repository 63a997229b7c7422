// The battle's sample enemy pictures.
#pragma once

#include "tools/datagen/output.h"

// pictures/enemies.tsv: per ImageEnemy set, a creature drawn in its normal
// and hurt poses ("resource/enemy/NNN_01_01.png", "..._01_02.png") and its
// shadow ("shadow_NNN.png").
void MakeEnemyPictures(Output& out);
