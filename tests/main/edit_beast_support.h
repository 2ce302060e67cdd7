// Scripting helpers for the beast editor tests: where a world point of the first view lies on
// the screen, the gestures of the drawing area, and the runner of the drawing editor's tests
// (which watches every screen and keeps the warnings) pointed at the beast editor.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "beast/beast.h"
#include "edit_drawing_support.h"
#include "main/edit_beast.h"

namespace betest {

using edtest::EditorRun;

// The first view: the drawing area is 512 x 349 at 17 pixels a world unit (512 / 30), centred
// on the origin; its inner viewport starts 3 pixels in. World (0, 0) is mouse pixel (259, 177).
constexpr int ORIGIN_X = 259, ORIGIN_Y = 177;
constexpr float FIRST_SCALE = 17.0f;

inline int px(double x) {
    return ORIGIN_X + static_cast<int>(std::lround(x * FIRST_SCALE));
}
inline int py(double y) {
    return ORIGIN_Y + static_cast<int>(std::lround(y * FIRST_SCALE));
}
inline std::string at(double x, double y) {
    return std::to_string(px(x)) + " " + std::to_string(py(y));
}

/// The chooser's "New Beast"; the wait keeps the next mouse step from arriving with the
/// reading the editor takes as it starts.
inline const std::string NEW_BEAST = vtest::click_widget("New Beast") + "wait 1\n";
inline const std::string CANCEL_CHOOSER = vtest::click_widget("Cancel");

inline std::string widget(const std::string& caption) {
    return vtest::click_widget(caption);
}
/// Left click at a world point: selects the nearest glyph.
inline std::string pick(double x, double y) {
    return "click " + at(x, y) + " 1\n";
}
/// Right click at a world point: places a group, starts, continues or ends a net.
inline std::string right(double x, double y) {
    return "click " + at(x, y) + " 2\n";
}
/// A right-button drag through the listed world points, one mouse step each.
inline std::string drag(const std::vector<std::pair<double, double>>& path) {
    std::string s = "move " + at(path.front().first, path.front().second) + "\npress 2\n";
    for (std::size_t i = 1; i < path.size(); ++i)
        s += "move " + at(path[i].first, path[i].second) + "\n";
    return s + "release 2\nwait 1\n";
}
/// Places a new group with its corner near (x, y).
inline std::string new_group(double x, double y) {
    return widget("New Neuron") + right(x, y);
}
/// Saves into NAME.BST of the test directory.
inline std::string save_as(const std::string& name) {
    return widget("Save...") + EditorRun::choose(name);
}
/// Replaces the text of the range dialog's field and closes the dialog.
inline std::string range_dialog(const std::string& text) {
    std::string s = widget("Range:") + "key ";
    for (int i = 0; i < 80; ++i) s += "\\x08";
    return s + text + "\\n\n" + widget("Done");
}

/// Runs the beast editor on `b` with the script; true when it returned.
inline bool run_editor(EditorRun& ed, Beast& b, const std::string& script, int skip_load = 0) {
    return ed.run_screen(script, [&b, skip_load] { edit_beast_loop(b, skip_load); });
}

/// The groups of a design in list order.
inline std::vector<NGlyph*> groups(const Beast& b) {
    std::vector<NGlyph*> out;
    for (DGlyph* g = b.n_design; g; g = g->next) out.push_back(static_cast<NGlyph*>(g));
    return out;
}
inline std::vector<CGlyph*> nets(const Beast& b) {
    std::vector<CGlyph*> out;
    for (DGlyph* g = b.c_design; g; g = g->next) out.push_back(static_cast<CGlyph*>(g));
    return out;
}

/// True when every connection end of the design names a group of the design.
inline bool ends_all_attached(Beast& b) {
    for (CGlyph* c : nets(b)) {
        if (b.find_nglyph(c->from.who) == nullptr) return false;
        for (CConn* e = c->to; e; e = e->next)
            if (b.find_nglyph(e->who) == nullptr) return false;
    }
    return true;
}

}  // namespace betest
