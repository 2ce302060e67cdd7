// A beast reaching up into the scene that holds it.
#include "boardo/world.h"
#include "scena/scena.h"
