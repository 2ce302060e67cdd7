// Load and save dialogs of a BoardGlyph: the file chooser, then the drawing file reader or
// writer, starting over after a warning when the file cannot be used.
#include <cstring>

#include "boardo/boardo.h"
#include "window/dialog.h"
#include "window/load_guard.h"

namespace {

// The chooser may rewrite the ending the user types; each dialog keeps its own for the run.
char load_filter[80] = "GLY";
char save_filter[80] = "GLY";

}  // namespace

int BoardGlyph::win_load() {
    static char name[HOST_PATH_MAX];
    for (;;) {
        name[0] = '\0';
        int r = choose_from_last_dir("New Drawing", load_filter, name, 1);
        if (r == CANCELLED) return 2;
        if (r == EXTRA_BUTTON) {
            deallocate(0);
            return 0;
        }
        // Read beside the drawing, so that running out of memory part way leaves it as it was;
        // any other failure empties it, as a read in place does.
        BoardGlyph loaded;
        bool out_of_memory = false;
        if (guarded_load([&] { return loaded.read_file(name); }, -1, out_of_memory) == 0) {
            swap(loaded);
            return 0;
        }
        if (!out_of_memory) deallocate(0);
        warnpop.popup("Unable to read the file", name,
                      out_of_memory ? OUT_OF_MEMORY_LINE : "(Not a BoardGlyph file?)");
    }
}

int BoardGlyph::win_save(int dumpit) {
    return save_with_chooser(save_filter,
                             [&](const char* name) { return write_file(name, dumpit); });
}
