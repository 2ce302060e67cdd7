// CRange: defaults, the one-line text form in both directions, and the file section.
#include <cmath>
#include <cstdarg>
#include <cstring>

#include "kwfile/kwfile.h"
#include "nglyph/glyph_io.h"
#include "nglyph/nglyph.h"
#include "platform/paths.h"

namespace {

/// The float nearest to 0.999999.
constexpr float default_forget_rate = 0.999999f;

/// Appends formatted text to a buffer of `n` characters, never past its end.
class TextAppender {
  public:
    TextAppender(char* s, std::size_t n) : s_(s), n_(n) {
        if (n_ > 0) s_[0] = '\0';
    }

    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (n_ == 0) return;
        const std::size_t used = std::strlen(s_);
        // The buffer is full when only the terminator's place is left: with n 8 and 7 characters
        // used, nothing is added. Otherwise vsnprintf cuts the text to the places left, terminator
        // included.
        if (used + 1 >= n_) return;
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(s_ + used, n_ - used, fmt, ap);
        va_end(ap);
    }

  private:
    char* s_;
    std::size_t n_;
};

/// Writes one axis: its index group and, when asked, its weight group.
void axis_to_str(TextAppender& out, bool group, bool weights, short start, short end, char wrap,
                 float start_w, float end_w) {
    if (!group) return;
    // Equal ends are written once, as close_index copies a lone value to both. Indices 0 to 9 with
    // wrap and weights 1 to 0.5 give "[0>9w](1>0.5)".
    if (start == end) {
        out.add("[%d", start);
    } else {
        out.add("[%d>%d", start, end);
    }
    if (wrap) out.add("w");
    out.add("]");
    if (!weights) return;
    if (start_w == end_w) {
        out.add("(%g", start_w);
    } else {
        out.add("(%g>%g", start_w, end_w);
    }
    out.add(")");
}

/// The parser of the text form, one character at a time.
class RangeParser {
  public:
    explicit RangeParser(CRange& r) : r_(r) {}

    /// 0 on success, -1 at the first character that breaks the syntax.
    int parse(const char* s) {
        // Values are stored into the range as the text goes by, so a parse that fails halfway
        // leaves the earlier ones in place. The text must also end outside a group: "[3" is
        // refused, while an empty text is accepted and changes nothing.
        for (const char* p = s; *p; ++p) {
            if (!take(static_cast<unsigned char>(*p))) return -1;
        }
        return group_ == Group::none ? 0 : -1;
    }

  private:
    enum class Group { none, index, weight, learn };

    bool take(unsigned char c) {
        // Blanks are skipped even inside a number, so "1 2" within a group reads as 12.
        if (c == ' ') return true;
        if (c >= '0' && c <= '9') return digit(c - '0');
        switch (c) {
            case '[':
                return open_index();
            case ']':
                return close_index();
            case '(':
                return open_number_group(Group::weight);
            case ')':
                return close_weight();
            case '{':
                return open_number_group(Group::learn);
            case '/':
                return learn_slash();
            case '}':
                return close_learn();
            case '>':
                return second_value();
            case '-':
                return sign(-1);
            case '+':
                return sign(1);
            case '.':
                return point();
            case 'E':
            case 'e':
            case 'F':
            case 'f':
                return exponent();
            case 'W':
            case 'w':
                return wrap();
            default:
                return false;
        }
    }

    bool number_group() const { return group_ == Group::weight || group_ == Group::learn; }

    void reset_number() {
        mantissa_ = 0.0f;
        fsign_ = 1;
        has_point_ = false;
        exponent_ = 0.0f;
        esign_ = 1;
        exp_flag_ = false;
    }

    /// A weight or rate too large for a float (it would be written as "inf", which no reader
    /// takes back) is a bad number.
    bool finite_value() const { return std::isfinite(value()); }
    float value() const {
        // Signs, mantissa and exponent are kept apart until here. For "-2.5e-1" the mantissa is
        // 2.5 with sign -1 and the exponent 1 with sign -1, which gives -0.25. The product is
        // taken in double and narrowed last; a number without digits is 0.
        const double scale = std::pow(10.0, double(exponent_) * esign_);
        return static_cast<float>(double(mantissa_) * fsign_ * scale);
    }

    /// The index built so far, or false when it does not fit a 16-bit index.
    bool index_value(short* v) const {
        // digit stops the parse once integer_ passes 32768, so the product cannot overflow an int.
        // -32768 passes, while 32768 without a minus sign is refused here.
        const int i = integer_ * isign_;
        if (i < -32768 || i > 32767) return false;
        *v = static_cast<short>(i);
        return true;
    }

    // This and the next four selectors map axis_ 1 to x, 2 to y and anything else to z, so axis_ 0
    // must be turned away before a weight is stored; for indices, open_index has already made it
    // at least 1.
    short* start_index() { return axis_ == 1 ? &r_.xs : axis_ == 2 ? &r_.ys : &r_.zs; }
    short* end_index() { return axis_ == 1 ? &r_.xe : axis_ == 2 ? &r_.ye : &r_.ze; }
    float* start_weight() { return axis_ == 1 ? &r_.xsw : axis_ == 2 ? &r_.ysw : &r_.zsw; }
    float* end_weight() { return axis_ == 1 ? &r_.xew : axis_ == 2 ? &r_.yew : &r_.zew; }
    char* wrap_flag() { return axis_ == 1 ? &r_.xw : axis_ == 2 ? &r_.yw : &r_.zw; }

    bool open_index() {
        if (group_ != Group::none || axis_ >= 3) return false;
        ++axis_;
        group_ = Group::index;
        integer_ = 0;
        isign_ = 1;
        second_ = false;
        wrap_mark_ = false;
        return true;
    }

    bool close_index() {
        if (group_ != Group::index) return false;
        short end = 0;
        if (!index_value(&end)) return false;
        *end_index() = end;
        *wrap_flag() = wrap_mark_ ? 1 : 0;
        // Without a '>' the one value serves as both ends: "[5]" gives start 5 and end 5.
        if (!second_) *start_index() = end;
        group_ = Group::none;
        return true;
    }

    bool open_number_group(Group g) {
        if (group_ != Group::none) return false;
        group_ = g;
        second_ = false;
        reset_number();
        return true;
    }

    bool close_weight() {
        // A weight group needs an index group before it, since axis_ stays 0 until the first '['.
        if (group_ != Group::weight || axis_ == 0 || !finite_value()) return false;
        const float v = value();
        *end_weight() = v;
        if (!second_) *start_weight() = v;
        group_ = Group::none;
        return true;
    }

    bool learn_slash() {
        if (group_ != Group::learn || second_ || !finite_value()) return false;
        // In "{0.1/0.9}" the slash stores 0.1 as the learn rate, and second_ then tells
        // close_learn that the second number has been started, so "{0.1}" fails.
        r_.learn_rate = value();
        second_ = true;
        reset_number();
        return true;
    }

    bool close_learn() {
        if (group_ != Group::learn || !second_ || !finite_value()) return false;
        r_.forget_rate = value();
        group_ = Group::none;
        return true;
    }

    bool second_value() {
        if ((group_ != Group::index && group_ != Group::weight) || second_) return false;
        second_ = true;
        if (group_ == Group::index) {
            short start = 0;
            if (!index_value(&start)) return false;
            *start_index() = start;
            // The sign is reset with the digits, or the minus in "[-2>3]" would carry over to the
            // 3.
            integer_ = 0;
            isign_ = 1;
            return true;
        }
        if (axis_ == 0 || !finite_value()) return false;
        *start_weight() = value();
        reset_number();
        return true;
    }

    bool digit(int d) {
        if (group_ == Group::index) {
            integer_ = integer_ * 10 + d;
            // Past 32768 no sign can bring the index back into 16 bits; stopping here also
            // keeps the accumulator from overflowing on long digit runs.
            return integer_ <= 32768;
        }
        if (!number_group()) return true;  // digits outside the groups are ignored
        // Digits go to the exponent once an e or f has been seen. For 0.25 the mantissa grows by 2
        // * 0.1 and then 5 * 0.01, as place_ shrinks tenfold after each fraction digit.
        float& v = exp_flag_ ? exponent_ : mantissa_;
        if (!has_point_) {
            v = v * 10.0f + float(d);
        } else {
            v = v + float(d) * place_;
            place_ = place_ * 0.1f;
        }
        return true;
    }

    bool sign(int s) {
        if (group_ == Group::none) return false;
        // The sign is stored apart from the digits, so its position in the number does not matter
        // and the last one wins: "5-" in an index group gives -5.
        isign_ = s;
        if (number_group()) {
            if (exp_flag_) {
                esign_ = s;
            } else {
                fsign_ = s;
            }
        }
        return true;
    }

    bool point() {
        if (!number_group() || has_point_) return false;
        has_point_ = true;
        place_ = 0.1f;
        return true;
    }

    bool exponent() {
        if (exp_flag_) return false;
        exp_flag_ = true;
        exponent_ = 0.0f;
        esign_ = 1;
        // Clearing the flag lets the exponent carry a point of its own, so "1e0.5" is read as 10
        // to the power 0.5.
        has_point_ = false;
        return true;
    }

    bool wrap() {
        if (group_ != Group::index) return false;
        // Only noted here and stored by close_index, so the w may stand anywhere between the
        // brackets.
        wrap_mark_ = true;
        return true;
    }

    CRange& r_;
    // 0 until the first '[', then 1, 2 or 3 for x, y and z.
    int axis_ = 0;
    Group group_ = Group::none;
    bool second_ = false;
    int integer_ = 0;
    int isign_ = 1;
    float mantissa_ = 0.0f;
    int fsign_ = 1;
    bool has_point_ = false;
    float place_ = 0.1f;
    bool exp_flag_ = false;
    float exponent_ = 0.0f;
    int esign_ = 1;
    bool wrap_mark_ = false;
};

}  // namespace

CRange::CRange() {
    deallocate(0);
}

void CRange::deallocate(int) {
    xs = xe = ys = ye = zs = ze = 0;
    xsw = xew = ysw = yew = zsw = zew = 1.0f;
    xw = yw = zw = 0;
    // -1 marks a range without learn values: to_str and write_file then leave the learn group out,
    // and CConn::draw does not show the end as learning.
    learn_rate = -1.0f;
    forget_rate = default_forget_rate;
}

void CRange::to_str(char* s) const {
    to_str(s, CRANGE_STR_MAX);
}

void CRange::to_str(char* s, std::size_t n) const {
    TextAppender out(s, n);
    if (learn_rate != -1.0f) out.add("{%g/%g}", learn_rate, forget_rate);

    // An axis is written when it or a later axis differs from the default, so that every
    // group in the text lands on its own axis when read back.
    const bool z_weights = zsw != 1.0f || zew != 1.0f;
    // The need runs from z back to x. If just the two y weights are 0.5, the x axis is written
    // too, with its defaults, and z is left out: "[0](1)[0](0.5)".
    const bool y_weights = ysw != 1.0f || yew != 1.0f || z_weights;
    const bool x_weights = xsw != 1.0f || xew != 1.0f || y_weights;
    const bool z_group = zs != 0 || ze != 0 || z_weights;
    // Weights can only follow their own index group, so y weights need the y group.
    const bool y_group = ys != 0 || ye != 0 || z_group || y_weights;
    const bool x_group = xs != 0 || xe != 0 || y_group || x_weights;

    axis_to_str(out, x_group, x_weights, xs, xe, xw, xsw, xew);
    axis_to_str(out, y_group, y_weights, ys, ye, yw, ysw, yew);
    axis_to_str(out, z_group, z_weights, zs, ze, zw, zsw, zew);
}

int CRange::str_to(const char* s) {
    // The reset makes a missing group mean its default. On -1 the range may be partly filled, so a
    // caller that wants the old value keeps a copy, as win_props does.
    deallocate(0);
    RangeParser parser(*this);
    return parser.parse(s);
}

int CRange::read_file(std::FILE* fp) {
    // Sections may come in any order, and one that is absent keeps its default from this reset.
    deallocate(0);
    char word[glyph_io::WORD_MAX];
    const char* me = "CRange::read_file";
    for (;;) {
        if (!kw::read_word(fp, word, sizeof word)) break;
        bool ok = true;
        if (kw::is_word(word, "xyz_se")) {
            ok = glyph_io::read_short(fp, &xs, me) && glyph_io::read_short(fp, &xe, me) &&
                 glyph_io::read_short(fp, &ys, me) && glyph_io::read_short(fp, &ye, me) &&
                 glyph_io::read_short(fp, &zs, me) && glyph_io::read_short(fp, &ze, me);
        } else if (kw::is_word(word, "xyzwrap_flags")) {
            // %d stores an int, so the char flags are filled through locals, and only when three
            // numbers were read.
            int a = 0, b = 0, c = 0;
            ok = std::fscanf(fp, "%d %d %d ", &a, &b, &c) == 3;
            if (ok) {
                xw = static_cast<char>(a);
                yw = static_cast<char>(b);
                zw = static_cast<char>(c);
            }
        } else if (kw::is_word(word, "xyse_weights")) {
            // %g also takes "inf" and "nan", so counting the numbers is not enough.
            ok = std::fscanf(fp, "%g %g %g %g %g %g", &xsw, &xew, &ysw, &yew, &zsw, &zew) == 6 &&
                 std::isfinite(xsw) && std::isfinite(xew) && std::isfinite(ysw) &&
                 std::isfinite(yew) && std::isfinite(zsw) && std::isfinite(zew);
        } else if (kw::is_word(word, "learn")) {
            ok = std::fscanf(fp, "%g %g", &learn_rate, &forget_rate) == 2 &&
                 std::isfinite(learn_rate) && std::isfinite(forget_rate);
        } else if (kw::is_word(word, "endCRange")) {
            return 0;
        } else {
            std::fprintf(stderr, "CRange::read_file: Bad command [%s]\n", word);
            ok = false;
        }
        if (!ok) break;
    }
    // On failure the range is back at its defaults rather than half read.
    deallocate(1);
    return FILE_BAD;
}

int CRange::write_file(std::FILE* fp) const {
    kw::Writer out(fp);
    out.put("        xyz_se %d %d %d %d %d %d \n", xs, xe, ys, ye, zs, ze);
    out.put("        xyzwrap_flags %d %d %d\n", xw, yw, zw);
    out.put("        xyse_weights %g %g %g %g %g %g\n", xsw, xew, ysw, yew, zsw, zew);
    if (learn_rate != -1.0f) out.put("        learn %g %g\n", learn_rate, forget_rate);
    out.put("        endCRange\n");
    return out.result();
}
