// The neuron-group properties dialog.
#include <cstdio>
#include <cstring>

#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "window/dialog.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

/// A text field for a 64-byte label: typing stops at NGLYPH_LABEL_MAX characters and a
/// commit copies no more than that, where a plain field would fill 80 bytes.
class LabelField : public TextI {
  public:
    // The length test runs before the base class sees the key: once the text holds
    // NGLYPH_LABEL_MAX characters, an appending key is dropped with a return of 0. When another
    // box has the keyboard, the call is passed on untested.
    int take_character(unsigned char c) override {
        const bool mine = GBox_has_keyboard == nullptr || GBox_has_keyboard == this;
        // Codes 0, 8, 10 and 13, NO_KEY, and whatever arrives while esc_flag is set do not count
        // as appending, so backspace and Enter still get through on a full label.
        const bool appends = c != NO_KEY && !esc_flag && c != 0 && c != 8 && c != 10 && c != 13;
        if (mine && appends && std::strlen(data) >= NGLYPH_LABEL_MAX) return 0;
        return TextI::take_character(c);
    }

    int convert() override {
        if (datap) {
            std::strncpy(datap, data, NGLYPH_LABEL_MAX);
            // strncpy writes no terminator when the text has NGLYPH_LABEL_MAX or more characters,
            // so it is added here. The target must therefore hold NGLYPH_LABEL_MAX + 1 bytes.
            datap[NGLYPH_LABEL_MAX] = '\0';
        }
        data_valid = 1;
        return 0;
    }
};

// These words are read back elsewhere: interpret_type() takes their first letter, and
// label_edited() compares the field with "Input" and "Output". Change them together.
const char* type_name(char type) {
    switch (type) {
        case 'n':
            return "Normal";
        case 'i':
            return "Input";
        case 'o':
            return "Output";
        case 'm':
            return "Memory";
        default:
            return "?";  // not a known type: shown as such, kept unless retyped
    }
}

/// A text-field label: `name` followed by "%s" and the field-end mark.
struct FieldLabel {
    explicit FieldLabel(const char* name) {
        // The doubled percent sign comes out as a plain "%s", so "Type" gives "Type: %s" plus the
        // mark. A name too long for the buffer would lose the mark at its end.
        std::snprintf(text, sizeof text, "%s: %%s%c", name, FIELD_END);
    }
    char text[64];
};

/// A repetition count edited through an int field and kept in a 16-bit member.
struct RepsField {
    IntI field;
    int value = 0;  // the field's bound int
    short* member = nullptr;
    const char* name = "";

    // After this call the field points into this object, so a bound RepsField must stay where it
    // is and not be copied or moved.
    void bind(short* m, const char* n) {
        member = m;
        name = n;
        value = *m;
        field.set_value(value);
        // Bound to the int and not to the short, because an int written through this pointer would
        // run past a 16-bit member.
        field.datap = reinterpret_cast<char*>(&value);
    }

    /// Stores the field's int into the 16-bit member, held within what the member can keep.
    void store() const {
        *member = static_cast<short>(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
    }

    void set(int v) {
        value = v;
        field.set_value(v);
        store();
    }

    /// After an edit: counts below 1 become 1, and counts beyond 16 bits the largest one.
    void check() {
        // The test uses the unclamped int, because sync() has already run store(): 40000 is in the
        // member as 32767 by now, yet still draws the warning here. A count of -5 sits in the
        // member as it is until set(1) replaces it.
        char line[64];
        if (value <= 0) {
            std::snprintf(line, sizeof line, "%s must be greater", name);
            warnpop.popup(line, "than zero", nullptr, "OK");
            set(1);
        } else if (value > 32767) {
            std::snprintf(line, sizeof line, "%s must be at most", name);
            warnpop.popup(line, "32767", nullptr, "OK");
            set(32767);
        }
    }
};

/// The dialog's widgets and the glyph they edit.
class NGlyphDialog {
  public:
    explicit NGlyphDialog(NGlyph& g) : g_(g) {}

    void run();

  private:
    void build();
    void sync();
    /// Reads the type field into the glyph; warns and keeps the type on anything unknown.
    void interpret_type();
    void label_edited();
    void label2_edited();
    bool is_input_field(GBox* b);

    // Edited in place: the floats and labels are bound straight to its members, while the type,
    // the counts and the facing pass through interpret_type(), label_edited() and sync(). It must
    // outlive the dialog.
    NGlyph& g_;
    TextI type_;
    FloatI x_, y_, w_, h_;
    LabelField label_, label2_;
    RepsField xreps_, yreps_, zreps_;
    CheckBox face_;
    int face_value_ = 0;  // the check box's bound int
    FloatI seek_, leak_, sustain_;
    Button done_;
    // Declared last, so it is destroyed before the widgets whose addresses build() hands it.
    GBoxList gbl_;
};

void NGlyphDialog::build() {
    auto bind_float = [](FloatI& f, float* member) {
        f.set_value(*member);
        f.datap = reinterpret_cast<char*>(member);
    };
    // No datap is set for this field; its text reaches the glyph only through interpret_type().
    type_.set_data(type_name(g_.type));
    bind_float(x_, &g_.x);
    bind_float(y_, &g_.y);
    bind_float(w_, &g_.w);
    bind_float(h_, &g_.h);
    for (FloatI* f : {&x_, &y_, &w_}) {
        f->back_color = DARKGRAY;
        f->text_color = LIGHTGRAY;
    }
    label_.set_data(g_.label);
    label_.datap = g_.label;
    label2_.set_data(g_.label2);
    label2_.datap = g_.label2;
    xreps_.bind(&g_.xreps, "Xreps");
    yreps_.bind(&g_.yreps, "Yreps");
    zreps_.bind(&g_.zreps, "Zreps");
    // Any nonzero facing is reduced to 1, so a stored 5 becomes 1 at the first sync() even if the
    // box is left alone.
    face_value_ = g_.faceing ? 1 : 0;
    face_.state = face_value_;
    face_.datap = reinterpret_cast<char*>(&face_value_);
    bind_float(seek_, &g_.stimin_seek);
    bind_float(leak_, &g_.stimin_leak);
    bind_float(sustain_, &g_.charge_sustain);

    const int w = 600, h = 20;
    gbl_.start(&type_, 3, 3, w, h, FieldLabel("Type").text);
    gbl_.under(&x_, w, h, FieldLabel("X").text, 0, 0);
    gbl_.under(&y_, w, h, FieldLabel("Y").text, 0, 0);
    gbl_.under(&w_, w, h, FieldLabel("Width").text, 0, 0);
    gbl_.under(&h_, w, h, FieldLabel("Height").text, 0, 0);
    gbl_.under(&label_, w, h, FieldLabel("Label").text, 0, 0);
    gbl_.under(&label2_, w, h, FieldLabel("Label2").text, 0, 0);
    gbl_.under(&xreps_.field, w, h, FieldLabel("XReps").text, 0, 0);
    gbl_.under(&yreps_.field, w, h, FieldLabel("YReps").text, 0, 0);
    gbl_.under(&zreps_.field, w, h, FieldLabel("ZReps").text, 0, 0);
    gbl_.under(&face_, w, h, "Face Left", 0, 0);
    gbl_.under(&seek_, w, h, FieldLabel("Stimin Seek").text, 0, 0);
    gbl_.under(&leak_, w, h, FieldLabel("Stimin Leak").text, 0, 0);
    gbl_.under(&sustain_, w, h, FieldLabel("Charge Sustain").text, 0, 0);
    // 603 is the width of 600 plus a margin of 3, and 23 the height of 20 plus 3, which keeps the
    // button in the bottom right corner.
    gbl_.add(&done_, getmaxx() - 603, getmaxy() - 23, w, h, "Done");
}

void NGlyphDialog::sync() {
    xreps_.store();
    yreps_.store();
    zreps_.store();
    g_.faceing = static_cast<char>(face_value_);
}

bool NGlyphDialog::is_input_field(GBox* b) {
    return b != &face_ && b != &done_ && b != nullptr;
}

void NGlyphDialog::interpret_type() {
    char type = 0;
    // Only the first letter counts: "nothing" is taken as 'n', and the field is then rewritten as
    // "Normal". Empty text ends in the warning.
    switch (type_.data[0]) {
        case 'n':
        case 'N':
            type = 'n';
            break;
        case 'i':
        case 'I':
            type = 'i';
            break;
        case 'o':
        case 'O':
            type = 'o';
            break;
        case 'm':
        case 'M':
            type = 'm';
            break;
        default:
            warnpop.popup("Neuron type must be one of", "Normal, Input, Output, Memory",
                          " or N n I i O o M m", "OK");
            return;
    }
    g_.type = type;
    type_.set_data(type_name(type));
}

void NGlyphDialog::label_edited() {
    const char* text = label_.data;
    if (text[0] == '$') {
        const char io = nglyph_io_prefix_type(text);
        if (io == 0) return;
        g_.type = io;
        g_.faceing = io == 'o' ? 1 : 0;
        type_.set_data(type_name(io));
        face_.set_state(g_.faceing);  // bound: keeps face_value_ in step
        if (io == 'o') sustain_.set_value(0.0f);
        return;
    }
    // Without a leading '$' the label no longer marks an I/O group, so Input and Output fall back
    // to Normal, while Memory stays.
    if (std::strcmp(type_.data, "Input") == 0 || std::strcmp(type_.data, "Output") == 0) {
        g_.type = 'n';
        type_.set_data("Normal");
    }
}

void NGlyphDialog::label2_edited() {
    if (label2_.data[0] == '$') {
        warnpop.popup("Label 2 can't be a", "I/O control tag.", "(Can't start with $)", "OK");
    }
}

void NGlyphDialog::run() {
    build();
    DialogLoop(gbl_).run([&](const DialogInput& in) {
        if (in.f1) {
            help("group");
            return DialogStep::Redraw;
        }
        // Runs before the hit test, so the glyph follows the bound ints even on steps that return
        // Stay.
        sync();
        // A hit on an input field is acted on at once, but the check box and Done wait for the
        // release.
        if (in.hit == nullptr || (!in.released && !is_input_field(in.hit))) return DialogStep::Stay;

        if (in.hit == &done_) {
            interpret_type();
            gbl_.give_all_cr();
            // Repeated to carry over any bound int that give_all_cr() changed after the first
            // sync().
            sync();
            return DialogStep::Close;
        }
        if (in.hit == &type_) {
            interpret_type();
        } else if (in.hit == &label2_) {
            label2_edited();
        } else if (in.hit == &label_) {
            label_edited();
        } else if (in.hit == &xreps_.field) {
            xreps_.check();
        } else if (in.hit == &yreps_.field) {
            yreps_.check();
        } else if (in.hit == &zreps_.field) {
            zreps_.check();
        }
        return DialogStep::Redraw;
    });
}

}  // namespace

void NGlyph::win_props() {
    NGlyphDialog dialog(*this);
    dialog.run();
}
