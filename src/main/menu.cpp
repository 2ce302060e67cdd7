// The title screen and the mode menu.
#include <cstdio>
#include <cstring>
#include <string>

#include "beast/beast.h"
#include "boardo/boardo.h"
#include "main/app.h"
#include "main/edit_beast.h"
#include "main/edit_drawing.h"
#include "main/edit_scenario.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "scena/scena.h"
#include "window/dialog.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/tstamp.h"
#include "window/window.h"

// Shows the title, then runs the menu that starts the drawing, scenario and beast editors.
// do_intro fills version, which draw_menu prints again, so it has to run before main_loop for the
// title to appear there. Each editor works on one global object that is deallocated when its loop
// returns, and the next visit uses that same object. main_loop returns only when Quit is clicked.
char main_banner[256];

namespace {

constexpr int BUTTON_W = 140;
constexpr int BUTTON_H = 40;
constexpr int FIRST_X = 100;
constexpr int FIRST_Y = 100;
constexpr int BUTTON_GAP = 10;

void draw_menu(GBoxList& menu) {
    draw_framed_screen();
    const int maxy = getmaxy();
    setcolor(LIGHTGRAY);
    outtextxy(250, 60, "Choose a mode.");
    outtextxy(250, 72, "The F1 Key gets help.");

    menu.draw();

    setcolor(LIGHTBLUE);
    outtextxy(5, maxy - 60, version);
    // The figure is taken when the menu is drawn, so it does not change while the menu waits.
    std::snprintf(main_banner, sizeof main_banner, "Available memory: %ld", available_memory());
    outtextxy(5, maxy - 12, main_banner);
}

}  // namespace

BoardGlyph edp_bg;
Scenario esp_sc;

void edit_drawing_proc() {
    edit_board_glyph_loop(edp_bg);
    edp_bg.deallocate(1);
}

void edit_scenario_proc() {
    edit_scenario_loop(esp_sc);
    esp_sc.deallocate(1);
}

Beast ebp_b;

void edit_beast_proc() {
    // Passes 0 for this standalone beast, where the scenario editor passes 1 for one that belongs
    // to its scene.
    edit_beast_loop(ebp_b, 0);
    ebp_b.deallocate(1);
}

void main_loop() {
    Button quit, drawing, scenario, beast;
    GBoxList menu;
    // Five pixels free between Quit and the right and bottom screen edges: the screen is
    // getmaxx() + 1 pixels wide, so on 640 x 350 Quit stands at (495, 305).
    menu.start(&quit, getmaxx() + 1 - BUTTON_W - 5, getmaxy() + 1 - BUTTON_H - 5, BUTTON_W,
               BUTTON_H, "Quit");
    menu.add(&drawing, FIRST_X, FIRST_Y, BUTTON_W, BUTTON_H, "Edit Drawing");
    menu.right_of(&scenario, BUTTON_W, BUTTON_H, "Edit/Run Scenario", BUTTON_GAP, 0);
    menu.right_of(&beast, BUTTON_W, BUTTON_H, "Edit Beast", BUTTON_GAP, 0);

    // Each action ends the loop; the menu then starts afresh, drawn again.
    for (;;) {
        // The handler's result can only keep or close the dialog, so Quit is reported through this
        // flag, which starts false for each new dialog.
        bool leave = false;
        DialogLoop(menu).drawn_by([&menu] { draw_menu(menu); }).run([&](const DialogInput& in) {
            if (in.released && in.hit != nullptr) {
                if (in.hit == &quit) leave = true;
                if (in.hit == &drawing) edit_drawing_proc();
                if (in.hit == &scenario) edit_scenario_proc();
                if (in.hit == &beast) edit_beast_proc();
                return DialogStep::Close;
            }
            if (in.f1) {
                help("main");
                return DialogStep::Close;
            }
            return DialogStep::Stay;
        });
        if (leave) return;
    }
}

// Types the text out by drawing ever longer prefixes at the same place: "abc" appears as "", "a",
// "ab" and, after the loop, "abc". An empty text skips the loop and is drawn once.
void slow_outtextxy(int x, int y, const char* s) {
    const std::string text(s);
    for (std::size_t i = 0; i < text.size(); ++i) {
        outtextxy(x, y, text.substr(0, i).c_str());
        host::backend().present();
        delay(10);
    }
    outtextxy(x, y, text.c_str());
    host::backend().present();
}

void do_intro() {
    std::snprintf(version, sizeof version, "%s", VORLAN_TITLE);
    mouse_off();
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, BLACK);
    bar(0, 0, getmaxx(), getmaxy());
    setcolor(LIGHTBLUE);
    const int h = textheight("A");
    // With a text height of 8 on a 640 x 350 screen the title starts at (203, 150).
    slow_outtextxy(getmaxx() / 2 - 116, getmaxy() / 2 - 2 * (h + 4), version);
    sleep_seconds(3);
}
