// The beast's load, save and properties dialogs.
#include <cstring>

#include "beast/beast.h"
#include "platform/graphics.h"
#include "window/dialog.h"
#include "window/load_guard.h"
#include "window/mouse.h"

namespace {

// The chooser may rewrite the ending the user types; each dialog keeps its own for the run.
char load_filter[80] = "BST";
char save_filter[80] = "BST";
char glyph_filter[80] = "GLY";

/// The two widgets the beast adds to the board-object rows: the first one built is the
/// "Glyph File:" field, the list's head afterwards is "Choose Glyph".
struct GlyphRows {
    TextI* file = nullptr;
    Button* choose = nullptr;
};

GlyphRows glyph_rows(GBoxList& list) {
    GlyphRows rows;
    rows.choose = dynamic_cast<Button*>(list.list);
    if (rows.choose != nullptr) rows.file = dynamic_cast<TextI*>(rows.choose->next);
    return rows;
}

/// Lets the user pick a drawing file; on a good one it becomes the body drawing.
void choose_body_drawing(Beast& b, TextI& field) {
    static char name[HOST_PATH_MAX];
    name[0] = '\0';
    if (choose_from_last_dir(nullptr, glyph_filter, name, 0) != CHOSEN) return;
    BoardGlyph scratch;
    bool out_of_memory = false;
    if (guarded_load([&] { return scratch.read_file(name); }, -1, out_of_memory) == 0) {
        // The drawing just read is the one the user saw in the chooser: take it as it is
        // rather than reading the file a second time.
        b.glyph.swap(scratch);
        field.set_data(b.glyph.from_file);
    } else {
        warnpop.popup(name, out_of_memory ? "Not enough memory." : "Not a Glyph File.", nullptr,
                      "OK - Revert to Original");
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Load and save

int Beast::win_load(int foredit) {
    return load_with_chooser(
        "New Beast", load_filter, "(Not a Beast file?)", [this] { deallocate(0); },
        [this, foredit](const char* name) {
            // Read beside this beast, so that running out of memory part way leaves it as it was.
            Beast loaded;
            loaded.start_like(*this);
            const int r = loaded.read_file(name, foredit);
            if (r == FILE_OK) swap_contents(loaded);
            // A file that opens but is no beast leaves an empty beast, as a read in place does.
            if (r == FILE_BAD) deallocate(1);
            return r;
        });
}

int Beast::win_save(int dumpit) {
    return save_with_chooser(save_filter,
                             [&](const char* name) { return write_file(name, dumpit); });
}

// ---------------------------------------------------------------------------------------------
// Properties

void Beast::fill_gbox_list(GBoxList& gbl, int xx, int yy, int ww, int hh) {
    BoardO::fill_gbox_list(gbl, xx, yy, ww, hh);
    // The field shows the body drawing's file; it is changed only through "Choose Glyph", so
    // it is not bound to the name (a long path would not survive the field's short buffer).
    auto* file = new TextI;
    file->set_data(glyph.from_file);
    gbl.under(file, ww, hh, "Glyph File: %s\xB0", 0, 0);
    gbl.under(new Button, ww, hh, "Choose Glyph", 0, 0);
}

void Beast::win_props() {
    GBoxList list;
    OwnedWidgets owner{list};
    fill_gbox_list(list, 0, 0, 600, 16);
    const GlyphRows rows = glyph_rows(list);
    auto* done = new Button;
    list.under(done, 600, 20, "Done", 0, 0);

    DialogLoop(list).run([&](const DialogInput& in) {
        bool redraw = false;
        if (in.hit != nullptr && (in.released || in.key != NO_KEY)) {
            if (in.hit == done) {
                list.give_all_cr();
                return DialogStep::Close;  // the widgets are freed by `owner`
            }
            if (in.hit == rows.choose && rows.file != nullptr) {
                choose_body_drawing(*this, *rows.file);
                redraw = true;
            } else if (in.hit == rows.file) {
                warnpop.popup("One must use the Choose Glyph", "Button to change the glyph file",
                              nullptr, "OK");
                rows.file->set_data(glyph.from_file);
                // Nothing typed there would be kept: the field gives up the keyboard.
                if (GBox_has_keyboard == rows.file) GBox_has_keyboard = nullptr;
                redraw = true;
            }
        }
        if (in.f1) {
            help("beast");
            redraw = true;
        }
        return redraw ? DialogStep::Redraw : DialogStep::Stay;
    });
}
