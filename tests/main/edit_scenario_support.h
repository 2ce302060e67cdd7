// Scripting helpers for the scenario editor tests: the editor run on scripted input, small
// scenes written into the test directory, and where a world point lies under the mouse.
#pragma once

#include <string>

#include "edit_drawing_support.h"
#include "main/edit_scenario.h"
#include "scena/scena.h"
#include "support/test_support.h"

namespace sctest {

using edtest::EditorRun;

/// The first view: a canvas 512 x 349 at 25 pixels a unit centred on the origin, whose
/// drawing area starts 3 pixels in. Mouse pixel of world point (x, y), for points on the
/// 0.04 grid that lands on whole pixels.
inline int mouse_x(double x) {
    return 259 + static_cast<int>(x * 25.0 + (x < 0 ? -0.5 : 0.5));
}
inline int mouse_y(double y) {
    return 177 + static_cast<int>(y * 25.0 + (y < 0 ? -0.5 : 0.5));
}
inline std::string at(double x, double y) {
    return std::to_string(mouse_x(x)) + " " + std::to_string(mouse_y(y));
}
inline std::string click_at(double x, double y, int button = 1) {
    return "click " + at(x, y) + " " + std::to_string(button) + "\n";
}

/// The world point the editor reads at mouse pixel (mx, my) in the first view.
inline void world_at(int mx, int my, float& x, float& y) {
    Canvas can;
    can.set(0, 0, 512, 349);
    can.scale = 25.0f;
    can.center_at(0.0f, 0.0f);
    can.mouse_to_world(mx, my, x, y);
}

inline std::string widget(const std::string& caption) {
    return vtest::click_widget(caption);
}

/// Types into a panel field by its caption: clears it, types `text`, Enter.
inline std::string set_field(const std::string& caption, const std::string& text) {
    std::string s = widget(caption);
    for (char c : std::string(12, '\b') + text + "\n") {
        const std::string k = c == '\n' ? "\\n" : c == '\b' ? "\\x08" : std::string(1, c);
        s += "key " + k + "\n";
    }
    return s;
}

/// An extended key (a name of the script's ext step).
inline std::string ext(const std::string& name) {
    return "ext " + name + "\n";
}

/// The chooser's answer: NAME (the chooser adds the ending) in the test directory, typed.
inline std::string choose(const std::string& name) {
    return EditorRun::choose(name);
}

/// A square drawing of half side 0.5, in the owner's default colour, for board objects.
constexpr const char* SQUARE =
    "np 5 xyc -0.5 -0.5 -2\n xyc 0.5 -0.5 -2\n xyc 0.5 0.5 -2\n xyc -0.5 0.5 -2\n"
    " xyc -0.5 -0.5 -2\nendglyph\n";

/// An embedded board object section at (x, y) with radius `radi` and the unit square.
inline std::string boardo_section(double x, double y, double radi) {
    return "boardo\nxy " + std::to_string(x) + " " + std::to_string(y) + "\nradi " +
           std::to_string(radi) + "\nglyph\n" + SQUARE + "endboardo\n";
}

/// A scenario file of the given objects (sections or reference lines) on a 100 x 100 board.
inline std::string scene_text(const std::string& objects) {
    return "scenariofile\nmax 100 100\n" + objects + "endscenario\n";
}

/// Runs the editor on `sc` with the scripted input.
inline bool run_editor(EditorRun& ed, Scenario& sc, const std::string& script) {
    return ed.run_screen(script, [&sc] { edit_scenario_loop(sc); });
}

/// Number of objects in a list linked through `next`.
template <class T>
int count(const T* head) {
    int n = 0;
    for (const BoardO* bo = head; bo != nullptr; bo = bo->next) ++n;
    return n;
}

/// True when warning `w` of the run shows these lines (null: not checked).
inline bool warning_reads(const menutest::Frame& w, const char* l1, const char* l2 = nullptr,
                          const char* l3 = nullptr) {
    return edtest::warning_line(w, 0, l1) && (!l2 || edtest::warning_line(w, 1, l2)) &&
           (!l3 || edtest::warning_line(w, 2, l3));
}

}  // namespace sctest
