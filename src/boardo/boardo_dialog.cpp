// The properties dialog of a BoardO and the widgets it shares with derived classes.
#include "boardo/boardo.h"
#include "platform/graphics.h"
#include "window/dialog.h"

// Stacks widgets bound to the object's own fields in one column, then win_props adds a button
// beneath them and runs the dialog loop until that button closes it.
void BoardO::fill_gbox_list(GBoxList& gbl, int xx, int yy, int ww, int hh) {
    gbl.start(bound_field<FloatI>(x), xx, yy, ww, hh, "X: %s\xB0");
    gbl.under(bound_field<FloatI>(y), ww, hh, "Y: %s\xB0", 0, 0);
    gbl.under(bound_check_box(can_collide), ww, hh, "Can Collide", 0, 0);
    gbl.under(bound_check_box(hide_it), ww, hh, "Hide It", 0, 0);
    gbl.under(bound_field<FloatI>(dammage), ww, hh, "Dammage: %s\xB0", 0, 0);
    gbl.under(bound_field<FloatI>(armor), ww, hh, "Armor: %s\xB0", 0, 0);
    gbl.under(bound_field<DoubleI>(heading), ww, hh, "Heading: %s (radians)\xB0", 0, 0);
    gbl.under(bound_field<IntI>(default_color), ww, hh, "Default Color: %s\xB0", 0, 0);
    gbl.under(bound_check_box(display_class), ww, hh, "Display Class Label", 0, 0);
}

void BoardO::win_props() {
    GBoxList list;
    // Declared after `list`, so it is destroyed first, while the list it refers to still exists.
    OwnedWidgets owner{list};
    fill_gbox_list(list, 0, 0, 600, 16);
    auto* done = new Button;
    list.under(done, 600, 20, "Done", 0, 0);

    DialogLoop(list).run([&](const DialogInput& in) {
        // A press alone on Done falls through to Stay; the release, or a key while Done is hit,
        // closes.
        if (in.hit == done && (in.released || in.key != NO_KEY)) {
            // Has to precede Close, since the widgets are gone once win_props returns.
            list.give_all_cr();
            return DialogStep::Close;  // the widgets are freed by `owner`
        }
        if (in.f1) {
            help("boardo");
            return DialogStep::Redraw;
        }
        return DialogStep::Stay;
    });
}
