/*
 * Draws full-screen dialogs, runs their poll loop and wraps the file chooser for saving and
 * loading. In DialogLoop::run each pass polls the mouse and keyboard, lets the widgets react, then
 * asks the caller's function whether to stay, redraw or close. The button state and the
 * extended-key flag carry over from one pass to the next, and poll alone changes them. The save
 * and load functions return to the chooser until a file works or the user cancels.
 */
#include "window/dialog.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/graphics.h"
#include "platform/paths.h"
#include "window/load_guard.h"
#include "window/mouse.h"

void draw_framed_screen() {
    // Hidden while the screen is painted; DialogLoop::poll shows the pointer again.
    mouse_off();
    setactivepage(0);
    setvisualpage(0);
    const int maxx = getmaxx();
    const int maxy = getmaxy();
    setviewport(0, 0, maxx, maxy, 1);
    setwritemode(COPY_PUT);
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, maxx, maxy);
    setcolor(LIGHTBLUE);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    rectangle(0, 0, maxx, maxy);
    rectangle(2, 2, maxx - 2, maxy - 2);
}

void draw_dialog(GBoxList& list) {
    draw_framed_screen();
    list.draw();
}

// The default drawing refers to the caller's list, which must outlive the loop.
DialogLoop::DialogLoop(GBoxList& list) : list_(list), draw_([&list] { draw_dialog(list); }) {}

DialogLoop& DialogLoop::drawn_by(std::function<void()> draw) {
    draw_ = std::move(draw);
    return *this;
}

DialogLoop& DialogLoop::pointer_within(int xmin, int xmax, int ymin, int ymax) {
    xmin_ = xmin;
    xmax_ = xmax;
    ymin_ = ymin;
    ymax_ = ymax;
    return *this;
}

void DialogLoop::run(const std::function<DialogStep(const DialogInput&)>& pass) {
    bool redraw_pending = true;
    for (;;) {
        if (redraw_pending) draw_();
        int redraw = 0;
        const DialogInput in = poll(redraw);
        const DialogStep step = pass(in);
        if (step == DialogStep::Close) return;
        // A widget's request and the caller's are joined here; Close has already returned, so it
        // wins over both.
        redraw_pending = redraw != 0 || step == DialogStep::Redraw;
    }
}

DialogInput DialogLoop::poll(int& redraw) {
    // Set again on each pass because something opened from `pass`, such as a help page, may have
    // changed the bounds.
    restrict_mouse(xmin_, xmax_ < 0 ? getmaxx() : xmax_, ymin_, ymax_ < 0 ? getmaxy() : ymax_);
    mouse_on();
    // Taken before mouse_pos overwrites buttons_. Going from 1 to 0 counts as a release, from 3 to
    // 1 does not.
    const int previous = buttons_;
    int mx = 0, my = 0;
    mouse_pos(&mx, &my, &buttons_);
    DialogInput in;
    in.key = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;
    in.released = previous != 0 && buttons_ == 0;
    if (in.key != NO_KEY) {
        in.f1 = extended_ && in.key == static_cast<unsigned char>(KEY_F1);
        // F1 comes as two keys: 0 sets the flag, and the next key is compared with KEY_F1 and
        // clears it. A second 0 in a row ends the pair instead of starting another. Passes without
        // a key leave the flag alone.
        extended_ = in.key == 0 && !extended_;
    }
    in.hit = list_.process_mouse(mx, my, buttons_, in.key, &redraw);
    return in;
}

CheckBox* bound_check_box(int& member) {
    auto* box = new CheckBox;
    box->state = member;
    // The box keeps the address of `member`, which must therefore outlive it.
    box->datap = reinterpret_cast<char*>(&member);
    return box;
}

int save_with_chooser(char* filter, const std::function<int(const char*)>& write) {
    static char name[HOST_PATH_MAX];
    for (;;) {
        name[0] = '\0';
        if (choose_from_last_dir(nullptr, filter, name, 1) != CHOSEN) return DIALOG_CANCELLED;
        if (write(name) == FILE_OK) return DIALOG_DONE;
        // The reason of the call that failed; the old guess only when none is known.
        const std::string& reason = paths::last_save_error();
        const std::string why = reason.empty() ? "(No such directory?)" : "(" + reason + ")";
        warnpop.popup("Unable to write the file", name, why.c_str());
    }
}

int load_with_chooser(const char* new_label, char* filter, const char* not_a,
                      const std::function<void()>& start_new,
                      const std::function<int(const char*)>& read) {
    static char name[HOST_PATH_MAX];
    for (;;) {
        name[0] = '\0';
        const int r = choose_from_last_dir(new_label, filter, name, 1);
        if (r == CANCELLED) return DIALOG_CANCELLED;
        if (r == EXTRA_BUTTON) {
            start_new();
            return DIALOG_DONE;
        }
        if (r != CHOSEN) continue;
        // `read` loads beside the object it replaces, so running out of memory part way
        // drops only the half-read copy.
        bool out_of_memory = false;
        if (guarded_load([&] { return read(name); }, FILE_BAD, out_of_memory) == FILE_OK)
            return DIALOG_DONE;
        // The flag is declared anew in each round, so an earlier shortage of memory cannot change
        // the message for the next file.
        warnpop.popup("Unable to read the file", name, out_of_memory ? OUT_OF_MEMORY_LINE : not_a);
    }
}

int choose_from_last_dir(const char* extra_label, char* filter, char* results, int create) {
    static char start_dir[HOST_PATH_MAX];
    // Copies the full buffer size whatever the string's length, so load_dir_name must have at
    // least HOST_PATH_MAX bytes.
    std::memcpy(start_dir, dirpop.load_dir_name, sizeof start_dir);
    start_dir[sizeof start_dir - 1] = '\0';
    return dirpop.choose_file(start_dir, extra_label, filter, results, create);
}
