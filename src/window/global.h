// Program-wide settings and the hypertext help viewer.
#pragma once

/// Room for a host path: the main directory may be any directory of the host.
inline constexpr int HOST_PATH_MAX = 4096;

/// The main directory; help pages lie in maindir + "\help\".
extern char maindir[HOST_PATH_MAX];
/// Path of the drawing given to beasts added to a scene; the scenario editor sets it (a host
/// path may be as long as the main directory, so it has the same room).
extern char default_beast_glyph[HOST_PATH_MAX];
/// The title line.
extern char version[64];
/// Zoom step of the editors and the run loop.
extern float zoom_fact;
/// Canvas scales below which design glyphs leave out detail.
extern float label_cutoff;
extern float io_cutoff;
extern float reps_cutoff;
extern float nprops_cutoff;

/// Shows help page `subject` and follows links until the user is done.
void help(const char* subject);
/// Shows one page; `nextsub` (64 bytes) receives a link target, "BACK", "ERROR" or "".
void help_core(const char* subject, char* nextsub, int back_flag);

/// Help history: topic names of the pages left by following links, entry 0 the most recent.
extern char help_stack[8][32];
/// Draws the picture named by a help page's "<G name>" tag: the file of that name in the help
/// directory, through the drawer the application handed over. A name that leads out of the
/// help directory is left out, and so is every picture while no drawer is set.
void help_draw_picture(const char* name);

/// Draws the picture file at `path` over the help page. Pictures are drawings of the model,
/// which the toolkit does not know: the application hands the viewer this function.
using HelpPictureDrawer = void (*)(const char* path);
/// Sets the function that draws help pictures (nullptr: pictures are left out).
void set_help_picture_drawer(HelpPictureDrawer drawer);
