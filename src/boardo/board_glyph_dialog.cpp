// Load and save dialogs of a BoardGlyph: the file chooser, then the drawing file reader or
// writer, starting over after a warning when the file cannot be used.
#include <cstring>

#include "boardo/boardo.h"
#include "platform/paths.h"
#include "window/dialog.h"
#include "window/load_guard.h"

namespace {

// The chooser may rewrite the ending the user types; each dialog keeps its own for the run.
char load_filter[80] = "GLY";
char save_filter[80] = "GLY";

}  // namespace

int BoardGlyph::win_load() {
    return load_with_chooser(
        "New Drawing", load_filter, "(Not a BoardGlyph file?)", [this] { deallocate(0); },
        [this](const char* name) {
            // Read beside the drawing, so that running out of memory part way leaves it as it
            // was; any other failure empties it, as a read in place does.
            BoardGlyph loaded;
            const int r = loaded.read_file(name);
            if (r == FILE_OK)
                swap(loaded);
            else
                deallocate(0);
            return r;
        });
}

int BoardGlyph::win_save(int dumpit) {
    return save_with_chooser(save_filter,
                             [&](const char* name) { return write_file(name, dumpit); });
}
