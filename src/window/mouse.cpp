// Mouse and keyboard services over the host backend.
#include "window/mouse.h"

#include "platform/host.h"
#include "window/polled_widgets.h"

// Turns the backend's polled mouse and keyboard into blocking waits and a remembered pointer
// state. The waits loop over mouse_pos, which also answers the window's close button and reports
// each new reading to polled_widgets, so a loop that bypasses it would miss both. mouse_state
// mirrors the pointer's visibility: repeated calls do not nest, and one mouse_on undoes several
// mouse_off calls.
int mouse_state = 0;

int mouse_exists() {
    // A reset leaves the cursor hidden; the backends always provide a pointer.
    host::backend().set_cursor_visible(false);
    mouse_state = 0;
    return 1;
}

int get_mouse_state() {
    return mouse_state;
}

void mouse_on() {
    if (mouse_state == 1) return;
    host::backend().set_cursor_visible(true);
    mouse_state = 1;
}

void mouse_off() {
    if (mouse_state == 0) return;
    host::backend().set_cursor_visible(false);
    mouse_state = 0;
}

void mouse_pos(int* x, int* y, int* buts) {
    // Every poll loop passes through here, so the window's close button is answered here.
    host::check_close_request();
    host::backend().read_mouse(*x, *y, *buts);
    polled_widgets::new_reading();
}

namespace {
int range_xmin = 0, range_xmax = 639, range_ymin = 0, range_ymax = 349;
}  // namespace

// Keeps its own copy of the limits, from which get_mouse_range answers without asking the backend.
void restrict_mouse(int xmin, int xmax, int ymin, int ymax) {
    range_xmin = xmin;
    range_xmax = xmax;
    range_ymin = ymin;
    range_ymax = ymax;
    host::backend().restrict_x(xmin, xmax);
    host::backend().restrict_y(ymin, ymax);
}

void get_mouse_range(int* xmin, int* xmax, int* ymin, int* ymax) {
    *xmin = range_xmin;
    *xmax = range_xmax;
    *ymin = range_ymin;
    *ymax = range_ymax;
}

int kbhit() {
    host::check_close_request();
    return host::backend().key_waiting() ? 1 : 0;
}

int getch() {
    return host::backend().read_key();
}

int wait_mouse_up(int* mx, int* my) {
    int buts = 0;
    mouse_pos(mx, my, &buts);
    // The result is the button state at entry, 0 when nothing was held, while mx and my end up at
    // the last position read.
    const int at_entry = buts;
    while (buts != 0) mouse_pos(mx, my, &buts);
    return at_entry;
}

int wait_mouse_down(int* mx, int* my) {
    int buts = 0;
    do {
        mouse_pos(mx, my, &buts);
    } while (buts == 0);
    return buts;
}

// A result of 0 means either a key, stored in c, or no button held; in the second case c is left
// untouched.
int wait_mouse_up_or_kb(int* mx, int* my, char* c) {
    int buts = 0;
    mouse_pos(mx, my, &buts);
    if (kbhit()) {
        *c = static_cast<char>(getch());
        return 0;
    }
    const int at_entry = buts;
    while (buts != 0) mouse_pos(mx, my, &buts);
    return at_entry;
}

int wait_mouse_down_or_kb(int* mx, int* my, char* c) {
    for (;;) {
        int buts = 0;
        mouse_pos(mx, my, &buts);
        // A key waiting in the same pass wins over the button.
        if (kbhit()) {
            *c = static_cast<char>(getch());
            return 0;
        }
        if (buts != 0) return buts;
    }
}

int get_mouse_hit(int* mx, int* my) {
    mouse_on();
    // A button still held from before must come up first, or it would count as the new press.
    wait_mouse_up(mx, my);
    wait_mouse_down(mx, my);
    return wait_mouse_up(mx, my);
}

// Keys typed before the call are thrown away, so an old one cannot answer a new question.
int get_mouse_hit_or_key(int* mx, int* my, char* c) {
    mouse_on();
    wait_mouse_up(mx, my);
    while (kbhit()) getch();
    if (wait_mouse_down_or_kb(mx, my, c) == 0) return 0;
    return wait_mouse_up(mx, my);
}
