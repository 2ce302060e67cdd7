// The properties dialog of a BoardO and the widgets it shares with derived classes.
#include "boardo/boardo.h"
#include "platform/graphics.h"
#include "window/dialog.h"
#include "window/mouse.h"

// The first row is placed at (xx, yy) by start; each later row is hung under the one before it, so
// the order of these calls is the order on screen. A caller can go on calling under on the same
// list, as win_props does for its Done button.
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
    // Declared after the list, so it is destroyed first, while the list it refers to still exists.
    OwnedWidgets owner{list};
    fill_gbox_list(list, 0, 0, 600, 16);
    auto* done = new Button;
    list.under(done, 600, 20, "Done", 0, 0);

    draw_dialog(list);
    int buttons = 0;
    bool extended = false;
    for (;;) {
        restrict_mouse(0, getmaxx(), 0, getmaxy());
        mouse_on();
        const int previous = buttons;
        int mx, my;
        mouse_pos(&mx, &my, &buttons);
        const unsigned char c = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
        int redraw = 0;
        GBox* hit = list.process_mouse(mx, my, buttons, c, &redraw);

        // A click counts when the buttons go from down in the previous pass to up in this one, so
        // holding a button over Done does not close the dialog.
        const bool released = previous != 0 && buttons == 0;
        if (hit == done && (released || c != NO_KEY)) {
            list.give_all_cr();
            return;  // the widgets are freed by `owner`
        }
        if (c != NO_KEY) {
            if (extended && c == static_cast<unsigned char>(KEY_F1)) {
                help("boardo");
                redraw = 1;
            }
            // A function key arrives as two bytes, 0 and then its code, possibly in different
            // passes. Passes without a key leave the flag alone; the byte after the 0 clears it
            // again.
            extended = c == 0 && !extended;
        }
        if (redraw) draw_dialog(list);
    }
}
