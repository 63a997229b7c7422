#include "framework/spine.h"

int main() { return GameMain(); }
