// Load and save dialogs of a BoardGlyph: the file chooser, then the drawing file reader or
// writer, starting over after a warning when the file cannot be used.
#include <cstring>

#include "boardo/boardo.h"
#include "window/window.h"

namespace {

// The chooser may rewrite the ending the user types; each dialog keeps its own for the run.
char load_filter[80] = "GLY";
char save_filter[80] = "GLY";

enum { CHOSEN = 0, CANCELLED = 1, EXTRA_BUTTON = 2 };

/// Runs the chooser from the directory it showed last. The directory is passed as a copy
/// because the chooser writes its current directory while it reads the one it is given.
int choose(const char* extra_label, char* filter, char* results) {
    static char start_dir[HOST_PATH_MAX];
    std::memcpy(start_dir, dirpop.load_dir_name, sizeof start_dir);
    start_dir[sizeof start_dir - 1] = '\0';
    return dirpop.choose_file(start_dir, extra_label, filter, results, 1);
}

}  // namespace

int BoardGlyph::win_load() {
    static char name[HOST_PATH_MAX];
    for (;;) {
        name[0] = '\0';
        int r = choose("New Drawing", load_filter, name);
        if (r == CANCELLED) return 2;
        if (r == EXTRA_BUTTON) {
            deallocate(0);
            return 0;
        }
        deallocate(0);
        if (read_file(name) == 0) return 0;
        warnpop.popup("Unable to read the file", name, "(Not a BoardGlyph file?)");
    }
}

int BoardGlyph::win_save(int dumpit) {
    static char name[HOST_PATH_MAX];
    for (;;) {
        name[0] = '\0';
        int r = choose(nullptr, save_filter, name);
        if (r != CHOSEN) return 2;
        if (write_file(name, dumpit) == 0) return 0;
        warnpop.popup("Unable to write the file", name, "(No such directory?)");
    }
}
