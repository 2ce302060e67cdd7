// Scripting helpers for the drawing editor tests: where the editor's widgets are, how a
// drawing point maps to the mouse in the first view, and a runner that watches the screen.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "boardo/boardo.h"
#include "main/app.h"
#include "main/edit_drawing.h"
#include "menu_support.h"
#include "platform/graphics.h"
#include "support/test_support.h"
#include "window/global.h"
#include "window/window.h"

namespace edtest {

// The panel's widgets by caption (a field's caption ends before its value).
constexpr const char *LOAD = "Load...", *SAVE = "Save...", *DEF_COLOR = "Def. Color...",
                     *BACK_COLOR = "Back Color...", *DRAW_COLOR = "Draw Color...";
constexpr const char *SHOW_RADIUS = "Show Radius", *GRID_FIELD = "Grid:", *SHOW_GRID = "Show Grid",
                     *SNAP = "Snap to Grid";
constexpr const char *PICK_SEG = "Pick Seg", *PICK_PT = "Pick Pt.", *NEW_PT = "New Pt.";
constexpr const char *DELETE = "Delete", *ROTATE = "Try Rotate",
                     *SCALE_FIELD = "Scale:", *SCALE = "Scale", *QUIT = "Quit";

// The file chooser's "New Drawing". The editor reads the mouse once as it starts; the wait
// keeps a following press from arriving with that reading.
inline const std::string NEW_DRAWING = vtest::click_widget("New Drawing") + "wait 1\n";
inline const std::string CANCEL_CHOOSER = vtest::click_widget("Cancel");

// The warning box is centred: 300 x 70 at (169, 139), lines 15 apart from y = 159.
constexpr int WARN_X = 169, WARN_Y = 139;
/// Answers the warning on the screen through its button `caption`.
inline std::string answer(const char* caption) {
    return vtest::click_widget(caption);
}
// A warning without buttons goes at any click. The click waits for the box to be drawn: the
// box confines the mouse only once it is up, and a pointer moved before that would be held in
// the range of the screen before it.
constexpr const char* WARN_ANY = "wait 1\nclick 320 170\n";

inline std::string click(int x, int y, int button = 1) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(button) +
           "\n";
}

/// Clicks a panel widget once the editor polls (see vtest::click_widget).
inline std::string panel(const char* caption) {
    return vtest::click_widget(caption);
}

/// Mouse position of drawing point (x, y) in the first view: the drawing area starts 3 pixels
/// into a canvas 512 pixels wide at 128 pixels a unit, centred on the origin.
inline int mouse_x(double x) {
    return 3 + static_cast<int>((x + 2.0) * 128.0);
}
inline int mouse_y(double y) {
    return 3 + static_cast<int>((y + 174.0 / 128.0) * 128.0);
}
inline std::string at(double x, double y) {
    return std::to_string(mouse_x(x)) + " " + std::to_string(mouse_y(y));
}
inline std::string click_at(double x, double y, int button = 1) {
    return "click " + at(x, y) + " " + std::to_string(button) + "\n";
}
/// A right-button drag between two drawing points, passing half way; the wait keeps the next
/// mouse step from arriving with the editor's reading after the drag.
inline std::string drag(double x0, double y0, double x1, double y1) {
    return "move " + at(x0, y0) + "\npress 2\nmove " + at((x0 + x1) / 2, (y0 + y1) / 2) +
           "\nmove " + at(x1, y1) + "\nrelease 2\nwait 1\n";
}

/// The colour chooser's cell for a colour code (-1 Clear, -2 Default): 34-pixel cells from 5.
inline std::string color_cell(int code) {
    const int cell = code == -1 ? 16 : code == -2 ? 17 : code;
    return click(5 + cell * 34 + 17, 150);
}

/// Clicks (x, y) and types `text` there one key per poll, the pointer kept in place;
/// '\n' is Enter and '\b' Backspace.
inline std::string type_at(int x, int y, const std::string& text) {
    const std::string pos = std::to_string(x) + " " + std::to_string(y) + "\n";
    std::string script = "click " + pos;
    for (char c : text) {
        const std::string k = c == '\n' ? "\\n" : c == '\b' ? "\\x08" : std::string(1, c);
        script += "key " + k + "\nmove " + pos;
    }
    return script;
}

/// Replaces a number field's text: clears its (at most 12) characters, types, Enter, one
/// key per poll with the pointer left on the field.
inline std::string set_field(const char* caption, const std::string& text) {
    std::string script = panel(caption);
    for (char c : std::string(12, '\b') + text + "\n") {
        script += c == '\n'   ? "key \\n\n"
                  : c == '\b' ? "key \\x08\n"
                              : "key " + std::string(1, c) + "\n";
    }
    return script;
}

/// True while page 0 shows the warning box.
inline bool warning_shown(const menutest::Frame& f) {
    return menutest::pixel(f, WARN_X, WARN_Y) == BLACK &&
           menutest::pixel(f, WARN_X + 1, WARN_Y + 1) == YELLOW;
}
/// Line `n` (0-2) of a shown warning reads `text`.
inline bool warning_line(const menutest::Frame& f, int n, const char* text) {
    return menutest::text_at(f, WARN_X + 10, WARN_Y + 15 * (n + 1) + 5, text, BLACK);
}

/// True when every pixel the font draws for `text` at (x, y) has `color` in the frame (other
/// pixels of the text's box may hold anything, such as grid dots).
inline bool ink_at(const menutest::Frame& f, int x, int y, const char* text, int color) {
    const gfx::SnapshotPtr saved = gfx::take_snapshot();
    setactivepage(1);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    setfillstyle(SOLID_FILL, BLACK);
    bar(x, y, x + textwidth(text) - 1, y + textheight(text) - 1);
    setcolor(WHITE);
    outtextxy(x, y, text);
    bool all = true;
    for (int yy = y; yy < y + textheight(text); ++yy)
        for (int xx = x; xx < x + textwidth(text); ++xx)
            if (gfx::page_pixel(1, xx, yy) == WHITE)
                all = all && menutest::pixel(f, xx, yy) == color;
    gfx::restore_snapshot(*saved);
    return all;
}

/// Runs the editor on scripted input, keeping the warnings it shows and letting a test look
/// at every screen the editor polls on.
class EditorRun {
  public:
    EditorRun() {
        dir = vtest::temp_dir();
        std::snprintf(dirpop.load_dir_name, sizeof dirpop.load_dir_name, "%s", dir.c_str());
        std::snprintf(maindir, HOST_PATH_MAX, "%s", VORLAN_DIST_DIR);
        unsaved_work = 0;
    }
    ~EditorRun() { maindir[0] = '\0'; }

    /// True when the editor returned, false when the script ran out while it still polled.
    bool run(BoardGlyph& bg, const std::string& script) {
        return run_screen(script, [&bg] { edit_board_glyph_loop(bg); });
    }
    /// The same for any screen of the program, such as the mode menu.
    bool run_screen(const std::string& script, const std::function<void()>& screen) {
        probe = &menutest::start_probe(script);
        probe->on_read = [this] { watch_screen(); };
        probe->on_delay = [this] {
            if (on_delay) on_delay();
        };
        try {
            screen();
        } catch (const host::ScriptEnded&) {
            return false;
        }
        return true;
    }

    /// Writes a drawing file into the test directory; returns its path.
    std::string drawing_file(const std::string& name, const std::string& section) {
        const std::string path = dir + "/" + name;
        vtest::write_text(path, "glyphfile\n" + section);
        return path;
    }

    /// The file chooser: NAME.GLY in the test directory, by typing its name.
    static std::string choose(const std::string& name) {
        return type_at(300, 8, "/" + name + "\n") + "wait 1\n";
    }

    std::string dir;
    menutest::ProbeBackend* probe = nullptr;
    /// Each warning as first seen, with unsaved_work at that moment.
    std::vector<menutest::Frame> warnings;
    std::vector<int> unsaved_at_warning;
    /// Called on every mouse reading with the visual page.
    std::function<void(const menutest::Frame&)> on_screen;
    /// Called on every timed wait of the program.
    std::function<void()> on_delay;

  private:
    void watch_screen() {
        const menutest::Frame now = menutest::copy_page(getvisualpage());
        const bool shown = warning_shown(now);
        if (shown && !in_warning_) {
            warnings.push_back(now);
            unsaved_at_warning.push_back(unsaved_work);
        }
        in_warning_ = shown;
        if (on_screen) on_screen(now);
    }
    bool in_warning_ = false;
};

}  // namespace edtest
