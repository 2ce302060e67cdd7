// The run loop's breakpoints: the per-tick check and the dialog.
#include "main/run_breakpoints.h"

#include <cstdio>

#include "beast/beast.h"
#include "platform/graphics.h"
#include "scena/scena.h"
#include "window/dialog.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/window.h"

// Decides after each tick of a run whether it should pause, and lets the user choose the reasons.
// BreakWatch::before keeps a picture of the scene, and after compares the scene with it through
// TickEvents, so the two must be called in pairs around each tick. The dialog's widgets are bound
// to the fields of the same Breakpoints that after reads. any() leaves out only_followed and
// fat_value because they merely qualify the other settings and stop nothing alone.
bool Breakpoints::any() const {
    return death || eat || bite || bitten || fat_below || neuron >= 0;
}

// ---------------------------------------------------------------------------------------------
// The check

void BreakWatch::before(const Scenario& sc) {
    before_ = BeastsBefore(sc);
}

namespace {

// The format must take the long first and the double, if it uses one, second; a format without the
// double simply ignores it. For example, index 2 and value 0.1 give "beast 2 fat below 0.1".
std::string said(const char* fmt, long index, double value = 0.0) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, index, value);
    return text;
}

}  // namespace

// Gives only the first reason found. The neuron is tested before any beast event; then beasts are
// taken in index order, so beast 0 biting is reported ahead of beast 1 dying.
std::string BreakWatch::after(const Scenario& sc, const Breakpoints& bp,
                              const BoardO* followed) const {
    const TickEvents events(before_, sc);
    // The neuron of the followed beast.
    if (bp.neuron >= 0) {
        for (std::size_t i = 0; i < events.size(); ++i)
            if (events.beast(i) == followed && events.fired(i, bp.neuron))
                return said("neuron %ld fired", bp.neuron);
    }
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Skipped beasts still count in the index, so the message gives the beast's place among
        // all of them.
        if (bp.only_followed && events.beast(i) != followed) continue;
        const long index = static_cast<long>(i);
        if (events.died(i)) {
            if (bp.death) return said("beast %ld died", index);
            // A beast that died is tested for nothing else, even with the death breakpoint off:
            // one that ate and died in the same tick does not trigger the eat breakpoint.
            continue;
        }
        if (bp.eat && events.ate(i)) return said("beast %ld ate", index);
        if (bp.bitten && events.bitten(i)) return said("beast %ld was bitten", index);
        if (bp.bite && events.bit(i)) return said("beast %ld bit", index);
        if (bp.fat_below && events.fat_fell_below(i, bp.fat_value))
            return said("beast %ld fat below %g", index, bp.fat_value);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// The dialog

namespace {

constexpr int kRowW = 600;
constexpr int kRowH = 20;

/// Null when `followed` is a beast with neuron `n`; else what is wrong.
const char* neuron_problem(const BoardO* followed, int n) {
    if (followed == nullptr) return "Follow a beast first (click on it).";
    auto* bo = const_cast<BoardO*>(followed);
    // The type is tested before the cast below, since ncount belongs to Beast and other objects
    // can be followed too.
    if (bo->class_type() != 1) return "The followed object is not a beast.";
    // Valid numbers run from 0 to ncount - 1: with 10 neurons, 9 passes and 10 is refused. A
    // negative n is not tested, so the caller must ask only about 0 and above.
    if (n >= static_cast<const Beast*>(followed)->ncount) return "It is not in the followed beast.";
    return nullptr;
}

}  // namespace

void edit_breakpoints(Breakpoints& bp, const BoardO* followed) {
    GBoxList list;
    // Declared after the list, so it is destroyed first, while the list still exists. The widgets
    // made with new below are not deleted in this function.
    OwnedWidgets owner{list};
    struct Row {
        int* flag;
        const char* label;
    };
    const Row rows[] = {
        {&bp.death, "Stop when a beast dies: "},
        {&bp.eat, "Stop when a beast eats: "},
        {&bp.bite, "Stop when a beast bites another: "},
        {&bp.bitten, "Stop when a beast is bitten: "},
        {&bp.fat_below, "Stop when a beast's fat falls below the fat value: "},
    };
    list.start(bound_check_box(bp.only_followed), 3, 3, kRowW, kRowH, "Only the followed beast: ");
    for (const Row& r : rows) list.under(bound_check_box(*r.flag), kRowW, kRowH, r.label, 0, 0);
    list.under(bound_field<FloatI>(bp.fat_value), kRowW, kRowH, "Fat value: %s\xB0", 0, 0);
    IntI* neuron_field = bound_field<IntI>(bp.neuron);
    list.under(neuron_field, kRowW, kRowH,
               "Neuron of the followed beast to stop at (-1 none): %s\xB0", 0, 0);
    auto* done = new Button;
    list.add(done, 3, getmaxy() - 23, kRowW, kRowH, "Done");

    draw_dialog(list);
    int buttons = 0, previous = 0, mx = 0, my = 0;
    bool extended = false;
    for (;;) {
        restrict_mouse(0, getmaxx(), 0, getmaxy());
        mouse_on();
        previous = buttons;
        mouse_pos(&mx, &my, &buttons);
        const unsigned char key = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
        // An extended key arrives as a 0 and then its code, one per pass. F1 is therefore tested
        // against the flag left by the earlier key, before the next line updates it; a plain key
        // with the same code is not taken for F1.
        const bool f1 = key != NO_KEY && extended && key == static_cast<unsigned char>(KEY_F1);
        if (key != NO_KEY) extended = key == 0 && !extended;
        int redraw = 0;
        GBox* hit = list.process_mouse(mx, my, buttons, key, &redraw);
        if (f1) {
            help("rscene");
            redraw = 1;
        }
        if (previous != 0 && buttons == 0 && hit == done) {
            // The fields get their carriage return before bp.neuron is read, so that a number
            // still being typed is part of the check.
            list.give_all_cr();
            if (bp.neuron < -1) bp.neuron = -1;
            const char* problem = bp.neuron >= 0 ? neuron_problem(followed, bp.neuron) : nullptr;
            if (problem == nullptr) break;
            warnpop.popup("No such neuron to watch:", problem, nullptr, "OK");
            // The value and the field's text are reset together, and the dialog stays open so the
            // user sees the change.
            bp.neuron = -1;
            neuron_field->set_value(-1);
            redraw = 1;
        }
        if (redraw) draw_dialog(list);
    }
    mouse_off();
}
