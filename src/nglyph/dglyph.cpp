// The glyph base with its serial numbers, and the two records a connection is built from:
// drawn segments (NVec) and end points (CConn).
#include <climits>
#include <cmath>
#include <cstring>

#include "boardo/vector.h"
#include "kwfile/kwfile.h"
#include "nglyph/glyph_io.h"
#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "window/global.h"
#include "window/window.h"

// Every glyph shares this counter. get_unique adds one before returning, so with a start value of
// 1 the first serial handed out is 2.
long DGlyph::unique = 1;

namespace {

/// Euclidean distance between two world points, kept as a float like the coordinates.
float point_dist(float ax, float ay, float bx, float by) {
    // Widening to double before squaring keeps large coordinates from overflowing: 1e30 fits a
    // float, but its square, 1e60, only fits a double.
    const double dx = double(ax) - bx;
    const double dy = double(ay) - by;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

/// Serials are 32-bit numbers; a larger one would also let the counter overflow later.
bool serial_in_range(long s) {
    // INT32_MAX itself is refused because max_unique stores the serial plus one, which would not
    // fit a 32-bit long.
    return s >= INT32_MIN && s < INT32_MAX;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DGlyph

DGlyph::DGlyph() : serial(get_unique()) {}

DGlyph::~DGlyph() {
    deallocate(0);
}

// This is not virtual. A call made from DGlyph code, such as the failure path of read_file, runs
// this empty body whatever the real class of the object is.
void DGlyph::deallocate(int) {}

long DGlyph::get_unique() {
    ++unique;
    return unique;
}

// Raises the counter and never lowers it. With the counter at 7, max_unique(7) sets it to 8 and
// the next get_unique returns 9, so 8 is skipped; max_unique(3) changes nothing.
void DGlyph::max_unique(long u) {
    if (unique <= u) unique = u + 1;
}

int DGlyph::gclass() {
    return 0;
}

void DGlyph::draw(Canvas& can, DGlyph* highlighted) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    can.world_to_pix(x, y, x1, y1);
    can.world_to_pix(x + w, y + h, x2, y2);
    setcolor(highlighted == this ? LIGHTRED : WHITE);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    rectangle(x1, y1, x2, y2);
}

void DGlyph::win_props() {}

int DGlyph::open_whole_file(const char* fname, const char* header, std::FILE** fp) {
    *fp = paths::open_for_reading(fname);
    if (!*fp) return FILE_CANNOT_OPEN;
    char word[glyph_io::WORD_MAX];
    // The header word is consumed here, so on success the stream stands right after it, where the
    // section reader starts. The caller then has to close the stream.
    if (!kw::read_word(*fp, word, sizeof word) || !kw::is_word(word, header)) {
        std::fclose(*fp);
        *fp = nullptr;
        return FILE_BAD;
    }
    return 0;
}

int DGlyph::write_whole_file(const char* fname, const char* header) {
    return kw::save_file(fname, header, [&](FILE* fp) { return write_file(fp); });
}

int DGlyph::read_file(const char* fname) {
    return read_whole_file(*this, fname, "DGlyph");
}

// Takes keyword by keyword until endDGlyph, in whatever order they come. A keyword that is absent
// leaves its field as it was, and a repeated one overwrites the earlier value. Reaching the end of
// the file before endDGlyph counts as bad content.
int DGlyph::read_file(std::FILE* fp) {
    char word[glyph_io::WORD_MAX];
    for (;;) {
        if (!kw::read_word(fp, word, sizeof word)) break;
        bool ok = true;
        if (kw::is_word(word, "xywh")) {
            // read_finite_pair protects only its own two numbers. Reading into copies makes the
            // box change as a whole, so a bad height cannot leave a new corner with the old size.
            float rx = x, ry = y, rw = w, rh = h;
            ok = glyph_io::read_finite_pair(fp, rx, ry) && glyph_io::read_finite_pair(fp, rw, rh);
            if (ok) {
                x = rx;
                y = ry;
                w = rw;
                h = rh;
            }
        } else if (kw::is_word(word, "serial")) {
            // A refused serial must not stay in the glyph: a beast keeps a group whose section
            // failed, and would write the bad number out again.
            long read_serial = 0;
            ok = std::fscanf(fp, "%ld", &read_serial) == 1;
            if (ok && !serial_in_range(read_serial)) {
                std::fprintf(stderr, "DGlyph::read_file: serial out of range [%ld]\n", read_serial);
                ok = false;
            }
            if (ok) {
                serial = read_serial;
                // Moves the counter past the serial just read, so that glyphs created later do not
                // repeat it: reading 40 with the counter at 5 sets it to 41, and the next new
                // glyph gets 42.
                max_unique(serial);
            }
        } else if (kw::is_word(word, "endDGlyph")) {
            return 0;
        } else {
            std::fprintf(stderr, "DGlyph::read_file: bad command [%s]\n", word);
            ok = false;
        }
        if (!ok) break;
    }
    // The base version is empty, so a box or serial accepted before the bad word stays in the
    // glyph.
    deallocate(1);
    return FILE_BAD;
}

int DGlyph::write_file(const char* fname) {
    return write_whole_file(fname, " DGlyph ");
}

int DGlyph::write_file(std::FILE* fp) {
    kw::Writer out(fp);
    // "%g" writes six significant digits, so a coordinate of 1234.567 is saved as 1234.57.
    out.put(" xywh %g %g %g %g serial %ld endDGlyph\n", x, y, w, h, serial);
    return out.result();
}

// Only the corners count, not the edges or the inside: the centre of a box 4 wide and 3 high is
// 2.5 away, not 0.
float DGlyph::dist(float xx, float yy) {
    float best = point_dist(xx, yy, x, y);
    best = std::fmin(best, point_dist(xx, yy, x + w, y));
    best = std::fmin(best, point_dist(xx, yy, x + w, y + h));
    best = std::fmin(best, point_dist(xx, yy, x, y + h));
    return best;
}

void DGlyph::relocate(float dx, float dy) {
    x += dx;
    y += dy;
}

void DGlyph::snap_to(float sx, float sy) {
    x = static_cast<float>(round_to(x, sx));
    y = static_cast<float>(round_to(y, sy));
}

// ---------------------------------------------------------------------------------------------
// NVec

void NVec::draw(Canvas& can) const {
    int px1 = 0, py1 = 0, px2 = 0, py2 = 0;
    can.world_to_pix(x1, y1, px1, py1);
    can.world_to_pix(x2, y2, px2, py2);
    line(px1, py1, px2, py2);
}

// For a segment from (0, 0) to (10, 0), the point (5, 0) lies on the line and still gets a
// distance of 5.
float NVec::dist(float xx, float yy) const {
    return std::fmin(point_dist(xx, yy, x1, y1), point_dist(xx, yy, x2, y2));
}

// The next pointer is neither read nor written; linking the segment into a list is left to the
// caller. After a failure, points read before the bad word keep their new values.
int NVec::read_file(std::FILE* fp) {
    char word[glyph_io::WORD_MAX];
    for (;;) {
        if (!kw::read_word(fp, word, sizeof word)) return FILE_BAD;
        if (kw::is_word(word, "xy1")) {
            if (!glyph_io::read_finite_pair(fp, x1, y1)) return FILE_BAD;
        } else if (kw::is_word(word, "xy2")) {
            if (!glyph_io::read_finite_pair(fp, x2, y2)) return FILE_BAD;
        } else if (kw::is_word(word, "endNVec")) {
            return 0;
        } else {
            std::fprintf(stderr, "NVec::read_file: bad command [%s]\n", word);
            return FILE_BAD;
        }
    }
}

int NVec::write_file(std::FILE* fp) const {
    kw::Writer out(fp);
    out.put(" xy1 %g %g xy2 %g %g endNVec\n", x1, y1, x2, y2);
    return out.result();
}

// ---------------------------------------------------------------------------------------------
// CConn

void CConn::draw(Canvas& can) const {
    // An exact comparison works because -1.0 is a marker that a float holds exactly. Any other
    // rate, 0 included, counts as learning.
    const bool learns = range.learn_rate != -1.0f;
    if (can.scale < label_cutoff && !learns) return;
    // The caller's colour is put back after each use of magenta, so whatever it draws next is not
    // affected.
    const int co = getcolor();
    int px = 0, py = 0;
    can.world_to_pix(x, y, px, py);
    if (can.scale < label_cutoff) {
        // Zoomed out: only a cross marks an end that learns.
        setcolor(LIGHTMAGENTA);
        line(px - 2, py - 2, px + 2, py + 2);
        line(px + 2, py - 2, px - 2, py + 2);
        setcolor(co);
        return;
    }
    // The one-argument to_str is not told the buffer size, so this must be CRANGE_STR_MAX long.
    char text[CRANGE_STR_MAX];
    range.to_str(text);
    if (faceing) {
        // Counts 8 pixels per character: a text of 5 characters starts 40 pixels to the left of
        // the point.
        px -= 8 * static_cast<int>(std::strlen(text));  // the text ends at the point
    } else {
        px += 2;
    }
    // LIGHTRED is the colour glyphs draw in when highlighted. It wins over magenta, so a learning
    // end of a highlighted glyph keeps the highlight colour.
    if (learns && co != LIGHTRED) {
        setcolor(LIGHTMAGENTA);
        outtextxy(px, py - 8, text);
        setcolor(co);
    } else {
        outtextxy(px, py - 8, text);
    }
}

float CConn::dist(float xx, float yy) const {
    return point_dist(xx, yy, x, y);
}

int CConn::read_file(std::FILE* fp) {
    char word[glyph_io::WORD_MAX];
    for (;;) {
        if (!kw::read_word(fp, word, sizeof word)) return FILE_BAD;
        if (kw::is_word(word, "range")) {
            // The range reads its own nested section from the same stream, and this loop then goes
            // on with the words after it.
            if (range.read_file(fp) != 0) return FILE_BAD;
        } else if (kw::is_word(word, "who")) {
            if (std::fscanf(fp, "%ld", &who) != 1) return FILE_BAD;
        } else if (kw::is_word(word, "xy")) {
            if (!glyph_io::read_finite_pair(fp, x, y)) return FILE_BAD;
        } else if (kw::is_word(word, "faceing")) {
            // The flag is stored as a number, not a character, so it is read through an int and
            // then narrowed. The writer matches this by printing the char with "%d".
            int f = 0;
            if (std::fscanf(fp, "%d", &f) != 1) return FILE_BAD;
            faceing = static_cast<char>(f);
        } else if (kw::is_word(word, "endCConn")) {
            return 0;
        } else {
            std::fprintf(stderr, "CConn::read_file: bad command [%s]\n", word);
            return FILE_BAD;
        }
    }
}

int CConn::write_file(std::FILE* fp) const {
    kw::Writer out(fp);
    out.put("    range ");
    // The range section has to come straight after the word "range", because the reader hands the
    // stream over at that word.
    out.part([&](std::FILE* f) { return range.write_file(f); });
    out.put("        who %ld xy %g %g faceing %d endCConn\n", who, x, y, faceing);
    return out.result();
}
