// The beast editor's keys: zooming and panning the view, Delete, F1, and the letters that
// open the help pages of the I/O tags.
#include <algorithm>
#include <cctype>

#include "beast/beast.h"
#include "main/edit_beast_editor.h"
#include "main/editor_panel.h"
#include "window/global.h"

namespace beast_editor {

namespace {

/// Zooming in stops once a world unit is this many pixels wide.
constexpr float MAX_SCALE = 80.0f;
/// Zooming out stops before a world unit shrinks below this many pixels: past it the
/// view's world coordinates would overflow, and points placed there would be infinite.
constexpr float MIN_SCALE = 1.0e-30f;
/// Home shows this many world units across the drawing area.
constexpr int HOME_VIEW_UNITS = 40;
/// Show all leaves this share of the design's larger side free on every side, and room for
/// the labels written beside the boxes.
constexpr double SHOW_ALL_MARGIN = 0.05;
constexpr double LABEL_ROOM = 1.0;

/// The help topic of each letter key: one page per I/O tag.
struct TagTopic {
    char letter;
    const char* topic;
};
constexpr TagTopic TAG_TOPICS[] = {
    {'b', "whisk"},  {'e', "eyes"}, {'p', "pain"},   {'j', "jaws"},  {'t', "fatigue"},
    {'w', "wheels"}, {'n', "nose"}, {'h', "hunger"}, {'i', "windi"}, {'s', "smell"},
};

const char* tag_topic(unsigned char c) {
    const int lower = std::tolower(c);
    for (const TagTopic& t : TAG_TOPICS) {
        if (t.letter == lower) return t.topic;
    }
    return nullptr;
}

}  // namespace

void BeastEditor::act_on_key(unsigned char c) {
    if (c == NO_KEY) return;
    if (esc_flag) {
        esc_flag = 0;
        act_on_extended_key(c);
        return;
    }
    if (c == 0) {
        esc_flag = 1;
        return;
    }
    if (is_show_all_key(c)) {
        if (!key_in_field) show_all();
        return;
    }
    if (const char* topic = tag_topic(c)) {
        help(topic);
        redraw_all();
    }
}

void BeastEditor::act_on_extended_key(unsigned char c) {
    const int third_w = can.getw() / 3;
    const int third_h = can.geth() / 3;
    switch (static_cast<char>(c)) {
        case KEY_PGUP:
            zoom(can.scale < MAX_SCALE ? can.scale * zoom_fact : can.scale);
            break;
        case KEY_PGDN:
            zoom(can.scale / zoom_fact >= MIN_SCALE ? can.scale / zoom_fact : can.scale);
            break;
        case KEY_HOME:
            can.scale = static_cast<float>(can.getw() / HOME_VIEW_UNITS);
            can.center_at(0.0f, 0.0f);
            break;
        case KEY_UP:
            can.wy -= third_h / can.scale;
            break;
        case KEY_DOWN:
            can.wy += third_h / can.scale;
            break;
        case KEY_LEFT:
            can.wx -= third_w / can.scale;
            break;
        case KEY_RIGHT:
            can.wx += third_w / can.scale;
            break;
        case KEY_CENTER:
            can.center_at(0.0f, 0.0f);
            break;
        case KEY_DEL:
            changing([&] { delete_red("You must select an", "object to delete"); });
            break;
        case KEY_F1:
            help("ebeast");
            redraw_buttons = 1;
            break;
        default:
            return;
    }
    redraw_flag = 1;
}

void BeastEditor::show_all() {
    bool any = false;
    ViewBox box{0.0, 0.0, 0.0, 0.0};
    auto take = [&](const DGlyph& g) {
        const double l = std::min(g.x, g.x + g.w), r = std::max(g.x, g.x + g.w);
        const double t = std::min(g.y, g.y + g.h), bt = std::max(g.y, g.y + g.h);
        if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(bt))
            return;
        box = any ? ViewBox{std::min(box.left, l), std::min(box.top, t), std::max(box.right, r),
                            std::max(box.bottom, bt)}
                  : ViewBox{l, t, r, bt};
        any = true;
    };
    for (const DGlyph* g = b.n_design; g != nullptr; g = g->next) take(*g);
    for (const DGlyph* g = b.c_design; g != nullptr; g = g->next) take(*g);
    if (!any) {
        can.scale = static_cast<float>(can.getw() / HOME_VIEW_UNITS);
        can.center_at(0.0f, 0.0f);
        redraw_flag = 1;
        return;
    }
    box.widen(LABEL_ROOM + SHOW_ALL_MARGIN * std::max(box.right - box.left, box.bottom - box.top));
    fit_view(can, box, MIN_SCALE, MAX_SCALE);
    redraw_flag = 1;
}

void BeastEditor::zoom(float new_scale) {
    // The point in the middle of the view stays there.
    float cx, cy;
    can.pix_to_world(can.getw() / 2, can.geth() / 2, cx, cy);
    can.scale = new_scale;
    can.center_at(cx, cy);
}

}  // namespace beast_editor
