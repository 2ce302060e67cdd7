// Widgets (push button, check box, text and numeric fields) and the widget list that lays
// them out and feeds them the polled input.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/graphics.h"
#include "window/mouse.h"
#include "window/polled_widgets.h"
#include "window/window.h"

// TextI::process_mouse sets this on a click; building or destroying any GBox, even a pop-up's
// button, clears it.
GBox* GBox_has_keyboard = nullptr;

namespace {

constexpr int LABEL_SIZE = 64;
constexpr int DATA_SIZE = 80;
// Holds the longest expansion: a 63-character label loses its "%s" and gains 79 characters of
// data, so 61 + 79 + 1 = 141 bytes.
constexpr int FORMAT_SIZE = 144;

/// Copies at most size - 1 characters and always terminates.
void copy_cut(char* dst, const char* src, int size) {
    // A null source is stored as an empty string.
    if (!src) src = "";
    std::size_t n = std::strlen(src);
    if (n > static_cast<std::size_t>(size - 1)) n = static_cast<std::size_t>(size - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

/// Expands a field label: its first "%s" becomes `text`, "%%" a single '%'. Any other '%'
/// is copied as it stands, so a stray directive in a label cannot read a missing argument.
void format_label(char* out, int size, const char* label, const char* text) {
    int n = 0;
    bool used = false;
    // Characters past size - 1 are dropped, which leaves room for the terminator written at the
    // end.
    auto put = [&](char ch) {
        if (n < size - 1) out[n++] = ch;
    };
    for (const char* p = label; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && !used) {
            for (const char* t = text; *t; ++t) put(*t);
            used = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            put('%');
            ++p;
        } else {
            put(*p);
        }
    }
    out[n] = '\0';
}

void solid_lines() {
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// GBox

GBox::GBox() : label(new char[LABEL_SIZE]) {
    copy_cut(label, "No Label?", LABEL_SIZE);
    GBox_has_keyboard = nullptr;
}

GBox::~GBox() {
    // Must come before the memory goes, or the record of polled widgets would keep a dangling
    // pointer.
    polled_widgets::forget(this);
    delete[] label;
    GBox_has_keyboard = nullptr;
}

void GBox::set_label(const char* s) {
    copy_cut(label, s, LABEL_SIZE);
}

void GBox::set_xywh(int xx, int yy, int ww, int hh) {
    x = xx;
    y = yy;
    w = ww;
    h = hh;
}

int GBox::try_click(int xx, int yy) {
    // The right and bottom edges are exclusive: with x = 10 and w = 20 the box takes 10 to 29, so
    // a neighbour starting at 30 does not share a pixel.
    return (x <= xx && xx < x + w && y <= yy && yy < y + h) ? 1 : 0;
}

void GBox::draw() {
    mouse_off();
    if (GBox_has_keyboard != this) {
        setfillstyle(SOLID_FILL, back_color);
        bar(x, y, x + w - 1, y + h - 1);
        return;
    }
    setfillstyle(SOLID_FILL, 15 - back_color);
    bar(x, y, x + w - 1, y + h - 1);
    solid_lines();
    setcolor(LIGHTRED);
    rectangle(x, y, x + w - 1, y + h - 1);
}

int GBox::process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) {
    // Noted before the hit test, because a widget is on the screen wherever the pointer is.
    polled_widgets::note(this);
    if (!try_click(xx, yy)) return GBOX_MISSED;
    const int r = take_character(c);
    if (r == GBOX_ENTERED) *redraw_flag = 3;
    return r ? r : GBOX_HIT;
}

int GBox::take_character(unsigned char c) {
    // Passes the key to the focused field. The test against this stops a box that has the focus
    // from calling itself without end.
    if (GBox_has_keyboard && GBox_has_keyboard != this) return GBox_has_keyboard->take_character(c);
    return 0;
}

int GBox::convert() {
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Button

/// Caption colour shared by buttons and check boxes.
static int caption_color(const Button& b) {
    if (b.state == 2) return DARKGRAY;
    // Text in the background's own colour would be invisible, so it takes the complement: 0 on 0
    // becomes 15.
    if (b.text_color == b.back_color) return 15 - b.text_color;
    return b.text_color;
}

Button::Button() = default;

void Button::draw() {
    mouse_off();
    // Any nonzero state swaps the light and dark edges, and the caption below moves one pixel down
    // and right, which makes the button look pressed.
    const int top_left = state ? BLACK : WHITE;
    const int bottom_right = state ? WHITE : BLACK;
    setfillstyle(SOLID_FILL, back_color);
    bar(x + 1, y + 1, x + w - 1, y + h - 1);
    solid_lines();
    setcolor(top_left);
    line(x, y + h - 1, x, y);
    line(x, y, x + w - 1, y);
    setcolor(bottom_right);
    line(x + w - 1, y, x + w - 1, y + h - 1);
    line(x, y + h - 1, x + w - 1, y + h - 1);
    if (!label) return;
    setcolor(caption_color(*this));
    int tx = x + w / 2 - textwidth(label) / 2;
    int ty = y + h / 2 - textheight(label) / 2;
    if (state) {
        ++tx;
        ++ty;
    }
    outtextxy(tx, ty, label);
}

// Returns 1 whenever the pointer is over the button, pressed or not, so the caller has to watch
// the mask for the click itself. Moving off the button raises it again.
int Button::process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) {
    polled_widgets::note(this);
    if (!try_click(xx, yy)) {
        set_state(0);
        return 0;
    }
    if (GBox::take_character(c) == GBOX_ENTERED) *redraw_flag = 3;
    set_state(mb ? 1 : 0);
    return 1;
}

int Button::set_state(int s) {
    // Polling calls this at each reading; leaving early on an unchanged state avoids constant
    // repainting.
    if (s == state) return 0;
    state = s;
    if (datap) convert();
    // Widget positions are screen pixels, while a Canvas may have left its own drawing area as the
    // viewport.
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    draw();
    return 1;
}

int Button::convert() {
    // The bound variable must be an int, since a whole int is written through the pointer.
    if (datap) *reinterpret_cast<int*>(datap) = state;
    data_valid = 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CheckBox

CheckBox::CheckBox() = default;

void CheckBox::draw() {
    mouse_off();
    setfillstyle(SOLID_FILL, back_color);
    bar(x + 1, y + 1, x + w - 1, y + h - 1);
    solid_lines();
    setcolor(LIGHTGRAY);
    line(x, y + h - 1, x, y);
    line(x, y, x + w - 1, y);
    line(x + w - 1, y, x + w - 1, y + h - 1);
    line(x, y + h - 1, x + w - 1, y + h - 1);
    if (!label) return;
    const int color = caption_color(*this);
    const int cy = y + h / 2;
    setcolor(color);
    outtextxy(x + 14, cy - textheight(label) / 2, label);
    rectangle(x + 3, cy - 4, x + 11, cy + 4);
    // The cross is for state 1; a greyed box (2) gets none. The second pair of lines, one pixel
    // lower, thickens it.
    if (state != 1) return;
    line(x + 2, cy - 5, x + 12, cy + 5);
    line(x + 2, cy + 5, x + 12, cy - 5);
    line(x + 2, cy - 4, x + 12, cy + 6);
    line(x + 2, cy + 6, x + 12, cy - 4);
}

int CheckBox::process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) {
    polled_widgets::note(this);
    // A press counts only where it begins: a button pressed elsewhere and dragged over the
    // box must not arm it.
    const bool press_begins = mb != 0 && last_mb_ == 0;
    // Stored before the hit test, so presses elsewhere are known too: readings of 0, then 1
    // outside, then 1 inside leave press_begins false and the box unarmed.
    last_mb_ = mb;
    if (!try_click(xx, yy)) {
        // Leaving the box disarms it, so dragging out and back before the release toggles nothing.
        mdown = 0;
        return 0;
    }
    if (GBox::take_character(c) == GBOX_ENTERED) *redraw_flag = 3;
    if (mb) {
        if (press_begins) mdown = 1;
    } else {
        // The toggle waits for the release over the box; set_state then stores the new value
        // through convert and redraws.
        if (mdown) set_state(state == 0 ? 1 : 0);
        mdown = 0;
    }
    return 1;
}

int CheckBox::convert() {
    if (datap) *reinterpret_cast<int*>(datap) = state;
    data_valid = 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// TextI

TextI::TextI() : data(new char[DATA_SIZE]) {
    data[0] = '\0';
    const char default_label[] = {'N', 'o', ' ', 'L', 'a', 'b',       'e',
                                  'l', '?', ' ', '%', 's', FIELD_END, '\0'};
    set_label(default_label);
}

TextI::~TextI() {
    delete[] data;
}

void TextI::set_data(const char* s) {
    copy_cut(data, s, DATA_SIZE);
}

void TextI::draw() {
    GBox::draw();
    const bool focused = GBox_has_keyboard == this;
    // GBox::draw has painted a focused field in the complement of its background, so the text is
    // inverted to match.
    setcolor(focused ? 15 - text_color : text_color);
    char shown[FORMAT_SIZE];
    format_label(shown, FORMAT_SIZE, label, data);
    outtextxy(x + 2, y + h / 2 - textheight(shown) / 2, shown);
}

int TextI::process_mouse(int xx, int yy, int mb, unsigned char c, int* redraw_flag) {
    polled_widgets::note(this);
    // Cleared at each poll and set again by a successful convert, so a 1 lasts until this field is
    // next polled.
    data_valid = 0;
    // A missed field leaves the key alone. The widget under the pointer forwards it to the focused
    // field; if missed ones did so too, one keystroke would be entered several times.
    if (!try_click(xx, yy)) return 0;
    // The focus moves by clicking a field, not by passing over it.
    if (mb != 0 && GBox_has_keyboard != this) {
        // The focus changes before either draw, because draw picks its colours by it: the old
        // field loses its highlight and this one gains it.
        GBox* previous = GBox_has_keyboard;
        GBox_has_keyboard = this;
        if (previous) previous->draw();
        draw();
    }
    const int r = take_character(c);
    if (r == GBOX_ENTERED) *redraw_flag = 1;
    return r;
}

int TextI::take_character(unsigned char c) {
    // With no focus anywhere the field takes the character itself, which give_all_cr relies on.
    if (GBox_has_keyboard && GBox_has_keyboard != this) return GBox_has_keyboard->take_character(c);
    // Tested before esc_flag, so a poll without a key between the 0 byte and its scan code does
    // not use up the flag. For the up arrow, 0 then 'H', the 'H' is thus still swallowed.
    if (c == NO_KEY) return 0;
    if (esc_flag) {
        esc_flag = 0;  // the scan code of an extended key
        return 0;
    }
    if (c == 10 || c == 13) {
        // Converts before drawing, since a numeric field rewrites its text there. GBOX_ENTERED is
        // returned even if the text was refused.
        convert();
        draw();
        return GBOX_ENTERED;
    }
    if (c == 0) {
        esc_flag = 1;
        return 0;
    }
    const std::size_t len = std::strlen(data);
    if (c == 8) {
        if (len > 0) data[len - 1] = '\0';
    } else if (len < DATA_SIZE - 1) {
        data[len] = static_cast<char>(c);
        data[len + 1] = '\0';
    }
    draw();
    return 0;
}

int TextI::convert() {
    if (datap) std::strcpy(datap, data);
    data_valid = 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Numeric fields

namespace {

/// Shared conversion of the numeric fields: read `fmt` from the text, keep the old value and
/// warn when the text is not a number.
template <class T, class Field>
int convert_number(Field& field, T& value, const char* fmt) {
    T read{};
    // Infinities, NaN and numbers too large for the field (read as infinities) are not numbers
    // a model value can hold.
    bool ok = std::sscanf(field.data, fmt, &read) == 1;
    if constexpr (std::is_floating_point_v<T>) ok = ok && std::isfinite(read);
    if (ok) {
        value = read;
        // Copies the raw bytes, so the bound variable must have exactly the type T of the field.
        if (field.datap) std::memcpy(field.datap, &value, sizeof value);
        field.data_valid = 1;
        field.set_value(value);
        return 0;
    }
    field.data_valid = 0;
    // Puts the old value's text back before the warning; the pop-up's buttons clear the focus, so
    // the field is afterwards drawn unfocused.
    field.set_value(value);
    warnpop.popup("Must be a number.\n", nullptr, nullptr, "O.K.");
    return 1;
}

}  // namespace

IntI::IntI() {
    // Replaces the empty text from TextI, so text and value agree from the start.
    set_value(0);
}

// Changes the value and its text; the bound variable waits for convert, and the screen for draw.
void IntI::set_value(int v) {
    i = v;
    std::snprintf(data, DATA_SIZE, "%d", i);
}

int IntI::convert() {
    return convert_number(*this, i, "%d");
}

FloatI::FloatI() {
    set_value(0.0f);
}

void FloatI::set_value(float v) {
    f = v;
    // Six decimals are shown, 2.5 as "2.500000", and convert later reads the value back from this
    // text.
    std::snprintf(data, DATA_SIZE, "%f", static_cast<double>(f));
}

int FloatI::convert() {
    return convert_number(*this, f, "%f");
}

DoubleI::DoubleI() {
    set_value(0.0);
}

void DoubleI::set_value(double v) {
    d = v;
    std::snprintf(data, DATA_SIZE, "%f", d);
}

int DoubleI::convert() {
    return convert_number(*this, d, "%lf");
}

// ---------------------------------------------------------------------------------------------
// GBoxList

void GBoxList::start(GBox* obj, int x, int y, int w, int h, const char* lab) {
    if (list) warnpop.popup("GBoxList::start: list not empty?");
    obj->set_xywh(x, y, w, h);
    obj->set_label(lab);
    list = obj;
}

void GBoxList::add(GBox* obj, int x, int y, int w, int h, const char* lab) {
    obj->set_xywh(x, y, w, h);
    obj->set_label(lab);
    // The newest widget becomes the head, which is what under and right_of measure from.
    obj->next = list;
    list = obj;
}

void GBoxList::under(GBox* obj, int w, int h, const char* lab, int hgap, int vgap) {
    if (!list) {
        warnpop.popup("GBoxList::under: No previous object.");
        return;
    }
    // With the head at y = 100, h = 20 and a vgap of 5, the new widget starts at y = 125.
    add(obj, list->x, list->y + list->h + vgap, w, h, lab);
}

void GBoxList::right_of(GBox* obj, int w, int h, const char* lab, int hgap, int vgap) {
    if (!list) {
        warnpop.popup("GBoxList::right_of: No previous object.");
        return;
    }
    add(obj, list->x + list->w + hgap, list->y, w, h, lab);
}

void GBoxList::draw() {
    for (GBox* b = list; b; b = b->next) b->draw();
}

GBox* GBoxList::process_mouse(int mx, int my, int mb, unsigned char c, int* redraw_flag) {
    GBox* hit = nullptr;
    // The loop goes on after a hit, because the others need the reading too: buttons rise when the
    // pointer has left, and check boxes track the mask.
    for (GBox* b = list; b; b = b->next) {
        const int r = b->process_mouse(mx, my, mb, c, redraw_flag);
        // Nothing here resets the flag, so the caller must clear it before the call. Once it is 3,
        // a plain hit further down the list no longer replaces the result.
        if (*redraw_flag == 3) {
            if (r == GBox::GBOX_ENTERED) hit = GBox_has_keyboard;
        } else if (r) {
            hit = b;
        }
    }
    return hit;
}

void GBoxList::give_all_cr() {
    // Without this each field would forward the Enter to the focused one instead of converting its
    // own text.
    GBox_has_keyboard = nullptr;
    for (GBox* b = list; b; b = b->next) b->take_character(10);
}

void GBoxList::deallocate_gboxes() {
    GBox* b = list;
    while (b) {
        // The link is read first, as the delete destroys it. The widgets must come from new.
        GBox* following = b->next;
        delete b;
        b = following;
    }
    list = nullptr;
}
