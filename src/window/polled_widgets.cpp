/*
 * Records widgets in two lists of unowned pointers, one per pass, which each mouse reading swaps,
 * and keeps named places in a third. The locator handed to the host searches these by caption and
 * answers with a centre pixel. Pointers must leave the lists before their objects die.
 */
#include "window/polled_widgets.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "window/window.h"

namespace polled_widgets {
namespace {

std::vector<GBox*> this_pass;
std::vector<GBox*> previous_pass;
std::vector<const NamedPlace*> places;  // newest last

GBox* find_in(const std::vector<GBox*>& pass, const std::string& caption) {
    for (GBox* box : pass)
        if (caption_of(box->label) == caption) return box;
    return nullptr;
}

bool locate(const std::string& caption, int& x, int& y) {
    if (const GBox* box = find(caption)) {
        x = box->x + box->w / 2;
        y = box->y + box->h / 2;
        return true;
    }
    // Newest first, so of two places sharing a caption the later one wins; without a match x and y
    // stay untouched.
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
        if ((*it)->caption != caption) continue;
        x = (*it)->x + (*it)->w / 2;
        y = (*it)->y + (*it)->h / 2;
        return true;
    }
    return false;
}

}  // namespace

void new_reading() {
    // The swap reuses both buffers; clearing then drops the pass before last.
    previous_pass.swap(this_pass);
    this_pass.clear();
}

void note(GBox* box) {
    if (std::find(this_pass.begin(), this_pass.end(), box) != this_pass.end()) return;
    this_pass.push_back(box);
    if (!host::widget_locator()) host::set_widget_locator(&locate);
}

NamedPlace::NamedPlace(std::string caption_, int x_, int y_, int w_, int h_)
    : caption(std::move(caption_)), x(x_), y(y_), w(w_), h(h_) {
    places.push_back(this);
    if (!host::widget_locator()) host::set_widget_locator(&locate);
}

NamedPlace::~NamedPlace() {
    std::erase(places, this);
}

void forget(GBox* box) {
    std::erase(this_pass, box);
    std::erase(previous_pass, box);
}

std::string caption_of(const char* label) {
    std::string text(label);
    // Cuts everything from "%s" on, so "Grid: %s" leaves "Grid: " for the blank trimming.
    if (const auto format = text.find("%s"); format != std::string::npos) text.erase(format);
    std::erase(text, FIELD_END);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

GBox* find(const std::string& caption) {
    // Early in a pass this list is still filling, hence the fallback.
    if (GBox* box = find_in(this_pass, caption)) return box;
    return find_in(previous_pass, caption);
}

}  // namespace polled_widgets
