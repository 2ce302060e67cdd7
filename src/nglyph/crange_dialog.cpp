// The range dialog: one text field holding the range's text form, and "Done".
#include <cstring>

#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "window/dialog.h"
#include "window/global.h"

namespace {

/// The text field with the text of the range. The field holds at most 79 characters while a
/// range's text can be longer; the full text is kept beside it and stands for the field as
/// long as the user has not changed what the field shows, so an untouched long range is never
/// cut short.
class RangeText {
  public:
    explicit RangeText(TextI& field) : field_(field) {}

    void show(const CRange& r) {
        r.to_str(full_);
        field_.set_data(full_);
        std::strncpy(shown_, field_.data, sizeof shown_ - 1);
        shown_[sizeof shown_ - 1] = '\0';
    }

    int parse_into(CRange& r) const {
        const bool untouched = std::strcmp(field_.data, shown_) == 0;
        return r.str_to(untouched ? full_ : field_.data);
    }

  private:
    TextI& field_;
    char full_[CRANGE_STR_MAX] = {};
    char shown_[CRANGE_STR_MAX] = {};
};

}  // namespace

void CRange::win_props() {
    const CRange saved = *this;

    TextI field;
    Button done;
    GBoxList gbl;
    const char field_label[] = {'R', 'a', 'n', 'g', 'e', ':', ' ', '%', 's', FIELD_END, '\0'};
    gbl.start(&field, 100, 100, 600, 30, field_label);
    gbl.under(&done, 600, 30, "Done", 0, 0);

    RangeText text(field);
    text.show(*this);

    DialogLoop(gbl).pointer_within(100, 700, 100, 160).run([&](const DialogInput& in) {
        if (in.f1) {
            help("range");
            return DialogStep::Redraw;
        }
        const bool edit_finished = in.hit == &field;
        bool done_chosen = in.hit == &done && in.released;
        if (!edit_finished && !done_chosen) return DialogStep::Stay;

        if (text.parse_into(*this) != 0) {
            const int answer =
                warnpop.popup("Bad range info.", nullptr, nullptr, "Original", "Retry", "Abort");
            if (answer == 1) {
                *this = saved;
            } else if (answer == 2) {
                done_chosen = false;
            } else {
                *this = saved;
                return DialogStep::Close;
            }
        }
        text.show(*this);
        if (done_chosen) {
            if (text.parse_into(*this) != 0) {
                warnpop.popup("Bad range info.", nullptr, nullptr, "Original");
                *this = saved;
            }
            gbl.give_all_cr();
            return DialogStep::Close;
        }
        return DialogStep::Redraw;
    });
}
