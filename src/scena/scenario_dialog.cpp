// The scenario's dialogs: load, save, add an object from a file, scene properties and
// display flags.
#include <cstring>
#include <memory>
#include <numbers>
#include <tuple>

#include "boardo/vector.h"
#include "kwfile/kwfile.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "scena/scena.h"
#include "window/dialog.h"
#include "window/load_guard.h"
#include "window/mouse.h"

namespace {

// The chooser may rewrite the ending the user types; each dialog keeps its own for the run.
char load_filter[80] = "SCN";
char save_filter[80] = "SCN";
char beast_filter[80] = "BST";
char glyph_filter[80] = "GLY";

// `bound` becomes the field's data pointer, and null leaves the field tied to no variable, so its
// dialog has to read `d` itself, as the degrees row in Scenario::win_props does.
DoubleI* double_field(double value, double* bound) {
    auto* field = new DoubleI;
    field->set_value(value);
    field->datap = reinterpret_cast<char*>(bound);
    return field;
}

constexpr int ROW_W = 600;
constexpr int ROW_H = 20;

/// Adds the "Quit" button at the foot of the screen.
Button* add_quit(GBoxList& list) {
    auto* quit = new Button;
    // With rows 20 high, an offset of 23 leaves 3 pixels under the button, the same margin the
    // first row has at the top: if getmaxy() is 479, the row runs from 456 to 476.
    list.add(quit, 3, getmaxy() - 23, ROW_W, ROW_H, "Quit");
    return quit;
}

/// Reads the first word of a file; empty when it cannot be opened.
bool first_word(const char* name, char* word, int size) {
    // False means the file could not be opened, and then `word` is not written at all. The result
    // of read_word is not looked at, so a file without a word still gives true and is left to the
    // caller's keyword test; ending the buffer first gives that test a string to look at.
    FILE* fp = paths::open_for_reading(name);
    if (fp == nullptr) return false;
    word[0] = '\0';
    kw::read_word(fp, word, size);
    std::fclose(fp);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Display flags

void DispFlags::win_props() {
    GBoxList list;
    // Declared after the list and so destroyed before it, on every way out of the dialog.
    OwnedWidgets owner{list};
    struct Row {
        int* flag;
        const char* label;
    };
    // The order here is the order on the screen. Row 0 opens the list and the others are placed
    // under it, so the table must keep at least one row.
    const Row rows[] = {
        {&show_circles, "Show Circles: "},   {&show_smell, "Show Smell Particles: "},
        {&show_fat, "Show Fat Particles: "}, {&show_status, "Show Beast's Status: "},
        {&show_sound, "Show Sound: "},       {&hear_sound, "Hear Sound: "},
        {&show_sight, "Show Sight Lines: "}, {&show_probes, "Show Probe Info: "},
    };
    list.start(bound_check_box(*rows[0].flag), 3, 3, ROW_W, ROW_H, rows[0].label);
    for (std::size_t i = 1; i < std::size(rows); ++i) {
        list.under(bound_check_box(*rows[i].flag), ROW_W, ROW_H, rows[i].label, 0, 0);
    }
    Button* quit = add_quit(list);

    DialogLoop(list).run([&](const DialogInput& in) {
        const bool asked_for_help = in.f1;
        if (asked_for_help) help("scnflg");
        if (in.released && in.hit == quit) {
            list.give_all_cr();
            return DialogStep::Close;
        }
        return asked_for_help ? DialogStep::Redraw : DialogStep::Stay;
    });
}

// ---------------------------------------------------------------------------------------------
// Scene properties

void Scenario::win_props() {
    GBoxList list;
    OwnedWidgets owner{list};
    // Two fields show one angle. Only the radians field is bound to the member; the degrees field
    // is a converted copy, and the loop below keeps the two in step.
    DoubleI* radians = double_field(optical_min_angle, &optical_min_angle);
    list.start(radians, 3, 3, ROW_W, ROW_H, "Optical Min Angle(radians): %s\xB0");
    DoubleI* degrees = double_field(optical_min_angle * 180.0 / std::numbers::pi, nullptr);
    list.under(degrees, ROW_W, ROW_H, "Optical Min Angle(degrees): %s\xB0", 0, 0);
    list.under(double_field(xmax, &xmax), ROW_W, ROW_H, "X Max: %s\xB0", 0, 0);
    list.under(double_field(ymax, &ymax), ROW_W, ROW_H, "Y Max: %s\xB0", 0, 0);
    auto* flags = new Button;
    list.under(flags, ROW_W, ROW_H, "Edit Scene Properties List", 0, 0);
    Button* quit = add_quit(list);

    DialogLoop(list).run([&](const DialogInput& in) {
        bool redraw = false;
        if (in.f1) {
            help("scnprp");
            redraw = true;
        }
        if (in.hit == radians) {
            degrees->set_value(optical_min_angle * 180.0 / std::numbers::pi);
            redraw = true;
        } else if (in.hit == degrees) {
            // The unbound field's value is carried over by hand: 90 degrees are stored as 90 * pi
            // / 180, about 1.5708, and the radians field is then set from the member.
            optical_min_angle = degrees->d * std::numbers::pi / 180.0;
            radians->set_value(optical_min_angle);
            redraw = true;
        } else if (in.released && in.hit == quit) {
            list.give_all_cr();
            return DialogStep::Close;
        } else if (in.released && in.hit == flags) {
            dispflags.win_props();
            redraw = true;
        }
        return redraw ? DialogStep::Redraw : DialogStep::Stay;
    });
}

// ---------------------------------------------------------------------------------------------
// Load and save

int Scenario::win_load() {
    return load_with_chooser(
        "New Scenario", load_filter, "(Not a Scenario file?)",
        [this] {
            // Only the contents go; colours, bounds and display flags stay. The saved run is
            // cleared with them, or win_save_run would write the next run with the random state of
            // the old one.
            deallocate(0);
            saved_run = {};
        },
        [this](const char* name) {
            // Read beside the scene, which a file that fails to read leaves as it was.
            Scenario loaded{NoWind{}};
            // The reader sets only what the file mentions, so a setting without a line in the file
            // keeps the present scene's value when take_contents copies everything back.
            loaded.copy_file_settings(*this);
            const int r = loaded.read_file(name);
            if (r == FILE_OK) take_contents(loaded);
            return r;
        });
}

int Scenario::win_save_run(long tick) {
    return save_with_chooser(save_filter, [&](const char* name) {
        // The random state the run goes on with: the one it stopped with, when it is known.
        const std::uint32_t now = random_state();
        if (saved_run.random) set_random_state(*saved_run.random);
        const int r = write_run_file(name, tick);
        // Put back whatever the write returned, so that saving does not change the numbers the
        // program draws next.
        set_random_state(now);
        return r;
    });
}

// With `dumpit` 0 an object that came from a file is written as that file's name; otherwise it is
// written out in full.
int Scenario::win_save(int dumpit) {
    return save_with_chooser(save_filter,
                             [&](const char* name) { return write_file(name, dumpit); });
}

// These are the settings read_file takes from plain keywords. A new one must be added here too, or
// win_load would read it and then lose it.
void Scenario::copy_file_settings(const Scenario& other) {
    back_color = other.back_color;
    optical_min_angle = other.optical_min_angle;
    xmax = other.xmax;
    ymax = other.ymax;
    dispflags = other.dispflags;
}

// Moves everything `other` owns into this scene, after freeing what was here. `other` must be a
// different scenario, since the first step would empty it.
void Scenario::take_contents(Scenario& other) {
    deallocate(0);
    copy_file_settings(other);
    boardos = other.boardos;
    // Both scenarios delete their lists when destroyed, so each object may hang on only one of
    // them.
    other.boardos = nullptr;
    beasts = other.beasts;
    other.beasts = nullptr;
    // A saved run brings its particles, wind and random state: Run... goes on from there.
    // A plain scene has no particles and leaves the wind as it was.
    for (auto [store, head, num, other_store, other_head, other_num] :
         {std::tuple{&smell_store, &smells, &num_smells, &other.smell_store, &other.smells,
                     &other.num_smells},
          std::tuple{&fat_store, &fat, &num_fat, &other.fat_store, &other.fat, &other.num_fat}}) {
        store->nodes = std::move(other_store->nodes);  // the nodes stay where they are
        *head = *other_head;
        *num = *other_num;
        // A moved-from container may hold anything valid; clearing makes it surely empty, to match
        // the null head and zero count.
        other_store->nodes.clear();
        *other_head = nullptr;
        *other_num = 0;
    }
    smells_changed();
    saved_run = other.saved_run;
    if (saved_run.random) set_wind(other.wind_dir);
}

// ---------------------------------------------------------------------------------------------
// Adding an object from a file

int Scenario::pop_add_BoardO(float px, float py, int do_beast) {
    static char name[HOST_PATH_MAX];
    for (;;) {
        // The buffer is static and the loop may come round again, so the last choice is wiped
        // before the chooser opens.
        name[0] = '\0';
        const int r =
            choose_from_last_dir(nullptr, do_beast ? beast_filter : glyph_filter, name, 1);
        if (r == CANCELLED) return DIALOG_CANCELLED;
        if (r == EXTRA_BUTTON) return DIALOG_DONE;
        if (r != CHOSEN) continue;

        char word[32];
        if (!first_word(name, word, sizeof word)) {
            warnpop.popup("Unable to read the file", name);
            continue;
        }
        // The first word tells the kind of file before any object is built, and a wrong kind leads
        // back to the chooser instead of ending the dialog.
        if (do_beast == 0 && !kw::is_word(word, "glyphfile")) {
            warnpop.popup("The file", name, "is not a glyph file.");
            continue;
        }
        if (do_beast == 1 && !kw::is_word(word, "beastfile")) {
            warnpop.popup("The file", name, "is not a beast file.");
            continue;
        }
        break;
    }

    bool out_of_memory = false;
    if (do_beast == 0) {
        // Owned here until it is linked in, so a failed load frees the half-read object and leaves
        // the scene untouched.
        auto bo = std::make_unique<BoardO>();
        if (guarded_load([&] { return bo->glyph.read_file(name); }, FILE_BAD, out_of_memory) !=
            FILE_OK) {
            warnpop.popup("Load of BoardO Glyph", name,
                          out_of_memory ? "failed: not enough memory." : "failed.");
            return DIALOG_FAILED;
        }
        bo->x = px;
        bo->y = py;
        // read_object multiplies a drawing by its radius after reading; with a radius of 1 that
        // would change nothing, so the step is not needed here.
        bo->radi = 1.0f;
        bo->next = boardos;
        boardos = bo.release();
        return DIALOG_DONE;
    }
    auto b = std::make_unique<Beast>();
    if (guarded_load([&] { return b->read_file(name, 0); }, FILE_BAD, out_of_memory) != FILE_OK) {
        warnpop.popup("Load of Beast", name,
                      out_of_memory ? "failed: not enough memory." : "failed.");
        return DIALOG_FAILED;
    }
    // Set after the read, so they replace any position and radius the file gave.
    b->x = px;
    b->y = py;
    b->radi = 1.0f;
    b->next = beasts;
    beasts = b.release();
    // Walks the beast list, so the new beast must be linked first. One dropped at x = 0.2 with
    // radius 1 is moved to x = 1.
    check_all_beasts_in_bounds();
    return DIALOG_DONE;
}
