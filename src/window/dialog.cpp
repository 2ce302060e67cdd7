#include "window/dialog.h"

#include <cstring>
#include <string>

#include "platform/graphics.h"
#include "platform/paths.h"
#include "window/mouse.h"

void draw_dialog(GBoxList& list) {
    mouse_off();
    setactivepage(0);
    setvisualpage(0);
    const int maxx = getmaxx();
    const int maxy = getmaxy();
    setviewport(0, 0, maxx, maxy, 1);
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, maxx, maxy);
    setcolor(LIGHTBLUE);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    rectangle(0, 0, maxx, maxy);
    rectangle(2, 2, maxx - 2, maxy - 2);
    list.draw();
}

CheckBox* bound_check_box(int& member) {
    auto* box = new CheckBox;
    box->state = member;
    box->datap = reinterpret_cast<char*>(&member);
    return box;
}

int save_with_chooser(char* filter, const std::function<int(const char*)>& write) {
    static char name[HOST_PATH_MAX];
    for (;;) {
        name[0] = '\0';
        if (choose_from_last_dir(nullptr, filter, name, 1) != CHOSEN) return 2;
        if (write(name) == 0) return 0;
        // The reason of the call that failed; the old guess only when none is known.
        const std::string& reason = paths::last_save_error();
        const std::string why = reason.empty() ? "(No such directory?)" : "(" + reason + ")";
        warnpop.popup("Unable to write the file", name, why.c_str());
    }
}

int choose_from_last_dir(const char* extra_label, char* filter, char* results, int create) {
    static char start_dir[HOST_PATH_MAX];
    std::memcpy(start_dir, dirpop.load_dir_name, sizeof start_dir);
    start_dir[sizeof start_dir - 1] = '\0';
    return dirpop.choose_file(start_dir, extra_label, filter, results, create);
}
