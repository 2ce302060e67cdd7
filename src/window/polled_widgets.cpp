/*
 * Remembers, in two lists of widget pointers, which widgets were handed the mouse since the latest
 * reading and since the one before it. new_reading ages the lists, note fills the current one, and
 * forget drops a dying widget, since the pointers are not owned. The host reaches find through
 * locate, which answers with the middle of the box.
 */
#include "window/polled_widgets.h"

#include <algorithm>
#include <vector>

#include "platform/host.h"
#include "window/window.h"

namespace polled_widgets {
namespace {

std::vector<GBox*> this_pass;
std::vector<GBox*> previous_pass;

GBox* find_in(const std::vector<GBox*>& pass, const std::string& caption) {
    for (GBox* box : pass)
        if (caption_of(box->label) == caption) return box;
    return nullptr;
}

bool locate(const std::string& caption, int& x, int& y) {
    const GBox* box = find(caption);
    if (!box) return false;
    x = box->x + box->w / 2;
    y = box->y + box->h / 2;
    return true;
}

}  // namespace

void new_reading() {
    // The finished pass is kept, so find still answers while the new one is empty.
    previous_pass.swap(this_pass);
    this_pass.clear();
}

void note(GBox* box) {
    if (std::find(this_pass.begin(), this_pass.end(), box) != this_pass.end()) return;
    this_pass.push_back(box);
    if (!host::widget_locator()) host::set_widget_locator(&locate);
}

void forget(GBox* box) {
    std::erase(this_pass, box);
    std::erase(previous_pass, box);
}

std::string caption_of(const char* label) {
    std::string text(label);
    if (const auto format = text.find("%s"); format != std::string::npos) text.erase(format);
    std::erase(text, FIELD_END);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

GBox* find(const std::string& caption) {
    if (GBox* box = find_in(this_pass, caption)) return box;
    return find_in(previous_pass, caption);
}

}  // namespace polled_widgets
