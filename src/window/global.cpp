// Program-wide settings and the toolkit's single instances.
#include "window/global.h"

#include "window/window.h"

// Holds the storage for the shared settings and one instance each of WarnPop, ColorPop and DirPop;
// the path buffers start empty.
char maindir[HOST_PATH_MAX] = "";
char default_beast_glyph[HOST_PATH_MAX] = "";
char version[64] = "";
float zoom_fact = 1.5f;
float label_cutoff = 15.0f;
float io_cutoff = 25.0f;
float reps_cutoff = 30.0f;
float nprops_cutoff = 65.0f;

WarnPop warnpop;
ColorPop colorpop;
DirPop dirpop;
char DirPop_hitstring[HOST_PATH_MAX] = "";
