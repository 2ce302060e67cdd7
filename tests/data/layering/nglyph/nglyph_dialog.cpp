// The design glyphs reaching up into the program through an angle-bracket include.
#include <main/app.h>
#include <cstring>
// A name that climbs out of the source tree altogether.
#include "../../outside.h"
