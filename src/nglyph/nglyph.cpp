// NGlyph: a neuron group of the design diagram, its file section and its drawing.
#include <cmath>
#include <cstring>

#include "kwfile/kwfile.h"
#include "nglyph/glyph_io.h"
#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "platform/paths.h"
#include "window/global.h"
#include "window/window.h"

namespace {

struct IoPrefix {
    const char* prefix;
    char type;
};

// "$Jaws Tired" must be tried before "$Jaws": the first match wins.
constexpr IoPrefix io_prefixes[] = {
    {"$Eye", 'i'},   {"$Pain", 'i'},   {"$Jaws Tired", 'i'}, {"$Nose", 'i'},  {"$Taste", 'i'},
    {"$Ear ", 'i'},  {"$Hunger", 'i'}, {"$Wind ", 'i'},      {"$Whisk", 'i'}, {"$Wheel", 'o'},
    {"$Smell", 'o'}, {"$Voice", 'o'},  {"$Jaws", 'o'},
};

/// Reads the rest of a label line after its one separator character. Keeps the first
/// NGLYPH_LABEL_MAX characters and drops the rest of the line; a last line without a line end
/// is taken whole. False when the file ends before the separator.
bool read_label_line(std::FILE* fp, char* label) {
    // Drops only the one character between keyword and text; further spaces belong to the label.
    if (std::fgetc(fp) == EOF) return false;
    int n = 0;
    for (int c = std::fgetc(fp); c != EOF && c != '\n'; c = std::fgetc(fp)) {
        // Characters past the limit are still consumed, since the section reader would otherwise
        // take them for keywords. As n stops at 62, the terminator stays inside the 64-byte
        // buffer.
        if (n < NGLYPH_LABEL_MAX) label[n++] = static_cast<char>(c);
    }
    label[n] = '\0';
    return true;
}

/// Colour of a group by its type; -1 keeps the current colour.
int type_color(char type) {
    switch (type) {
        case 'n':
            return WHITE;
        case 'i':
            return LIGHTBLUE;
        case 'o':
            return YELLOW;
        case 'm':
            return LIGHTCYAN;
        default:
            return -1;
    }
}

const char* type_tag(char type) {
    switch (type) {
        case 'i':
            return "Input";
        case 'o':
            return "Output";
        case 'm':
            return "Memory";
        default:
            return nullptr;
    }
}

}  // namespace

// Compares only as many characters as the prefix has, so "$Jaws Open" gives 'o' and "$Jaws Tired
// 2" gives 'i'. Case matters, and so does a trailing space in the table: "$Ear" alone does not
// match "$Ear " and gives 0.
char nglyph_io_prefix_type(const char* label) {
    for (const IoPrefix& p : io_prefixes) {
        if (std::strncmp(label, p.prefix, std::strlen(p.prefix)) == 0) return p.type;
    }
    return 0;
}

NGlyph::NGlyph() = default;

NGlyph::~NGlyph() {
    deallocate(0);
}

// No field is reset, so after a failed read the glyph keeps what was read before the bad word.
void NGlyph::deallocate(int deep) {
    if (deep) DGlyph::deallocate(1);
}

int NGlyph::gclass() {
    return 1;
}

float NGlyph::dist(float xx, float yy) {
    return DGlyph::dist(xx, yy);
}
void NGlyph::relocate(float dx, float dy) {
    DGlyph::relocate(dx, dy);
}
void NGlyph::snap_to(float sx, float sy) {
    DGlyph::snap_to(sx, sy);
}

int NGlyph::read_file(const char* fname) {
    // Passing *this as an NGlyph makes the template call NGlyph::deallocate on failure; that
    // method is not virtual, so the static type decides.
    return read_whole_file(*this, fname, "NGlyph");
}

int NGlyph::write_file(const char* fname) {
    return write_whole_file(fname, " NGlyph ");
}

// Keywords may come in any order, and a missing one leaves its field alone: without c_sus, a fresh
// glyph keeps its charge_sustain of 0.99.
int NGlyph::read_file(std::FILE* fp) {
    deallocate(0);
    char word[glyph_io::WORD_MAX];
    const char* me = "NGlyph::read_file";
    for (;;) {
        if (!kw::read_word(fp, word, sizeof word)) break;
        bool ok = true;
        int n = 0;
        if (kw::is_word(word, "DGlyph")) {
            // The qualified name is needed: a plain read_file(fp) would dispatch back to this
            // method. The base reader consumes everything up to endDGlyph and also moves the
            // serial counter on.
            ok = DGlyph::read_file(fp) == 0;
        } else if (kw::is_word(word, "xyzreps")) {
            // Stops at the first count that fails; the counts before it are already stored.
            ok = glyph_io::read_short(fp, &xreps, me) && glyph_io::read_short(fp, &yreps, me) &&
                 glyph_io::read_short(fp, &zreps, me);
        } else if (kw::is_word(word, "label")) {
            ok = read_label_line(fp, label);
        } else if (kw::is_word(word, "label2")) {
            ok = read_label_line(fp, label2);
        } else if (kw::is_word(word, "type")) {
            // The type letter is stored as its character code, so 'n' stands in the file as 110.
            ok = std::fscanf(fp, "%d", &n) == 1;
            if (ok) type = static_cast<char>(n);
        } else if (kw::is_word(word, "faceing")) {
            ok = std::fscanf(fp, "%d", &n) == 1;
            if (ok) faceing = static_cast<char>(n);
        } else if (kw::is_word(word, "s_seek")) {
            ok = glyph_io::read_finite(fp, stimin_seek);
        } else if (kw::is_word(word, "s_leak")) {
            ok = glyph_io::read_finite(fp, stimin_leak);
        } else if (kw::is_word(word, "c_sus")) {
            ok = glyph_io::read_finite(fp, charge_sustain);
        } else if (kw::is_word(word, "m_targ")) {
            // An older keyword without a value: accepted and ignored.
        } else if (kw::is_word(word, "endNGlyph")) {
            return 0;
        } else {
            std::fprintf(stderr, "NGlyph::read_file: bad command [%s]\n", word);
            ok = false;
        }
        if (!ok) break;
    }
    deallocate(1);
    return FILE_BAD;
}

int NGlyph::write_file(std::FILE* fp) {
    kw::Writer out(fp);
    out.put("    DGlyph ");
    // Qualified so that the base section is written; the virtual call would come back here without
    // end.
    out.part([&](std::FILE* f) { return DGlyph::write_file(f); });
    out.put("    xyzreps %d %d %d\n", xreps, yreps, zreps);
    // Each label needs a line of its own, because the reader takes everything up to the line end
    // as label text.
    out.put("    label %s\n", label);
    out.put("    label2 %s\n", label2);
    out.put("    type %d faceing %d\n", type, faceing);
    out.put("    s_seek %g s_leak %g c_sus %g\n", stimin_seek, stimin_leak, charge_sustain);
    out.put("    endNGlyph\n");
    return out.result();
}

void NGlyph::draw(Canvas& can, DGlyph* highlighted) {
    auto pix = [&can](double wx, double wy, int& px, int& py) {
        can.world_to_pix(static_cast<float>(wx), static_cast<float>(wy), px, py);
    };
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, xa = 0, ya = 0;
    pix(x, y, x1, y1);
    pix(x + w, y + h, x2, y2);
    // Finds where the slanted edges of the arrow begin, a fifth of the box in from the side it
    // points to. For a box from x = 0 with a width of 10, that is 2 when facing left and 8 when
    // facing right.
    if (faceing) {
        pix(x + 0.2 * w, y + 0.2 * h, xa, ya);
    } else {
        pix(x + 0.8 * w, y + 0.2 * h, xa, ya);
    }

    const int color = highlighted == this ? LIGHTRED : type_color(type);
    if (color >= 0) setcolor(color);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);

    // Mirrors ya at the other edge so that the arrow is symmetric: with y1 = 100, ya = 120 and y2
    // = 200, c is 180.
    const int c = y2 - (ya - y1);
    if (xreps == 1 && yreps == 1 && zreps == 1) {
        // A single neuron: an arrow pointing the way the group faces.
        if (!faceing) {
            line(x1, y1, xa, y1);
            line(xa, y1, x2, ya);
            line(x2, ya, x2, c);
            line(x2, c, xa, y2);
            line(xa, y2, x1, y2);
            line(x1, y2, x1, y1);
        } else {
            line(xa, y1, x2, y1);
            line(x2, y1, x2, y2);
            line(x2, y2, xa, y2);
            line(xa, y2, x1, c);
            line(x1, c, x1, ya);
            line(x1, ya, xa, y1);
        }
    } else {
        rectangle(x1, y1, x2, y2);
        // The bar marks the facing side of a block, a tenth of the width in: between x1 = 100 and
        // x2 = 200 it stands at 110 facing left, or at 190 facing right.
        const int bar_x = faceing ? x1 + (x2 - x1) / 10 : x2 - (x2 - x1) / 10;
        line(bar_x, y1, bar_x, y2);
    }

    if (can.scale >= label_cutoff) {
        if (label[0]) outtextxy(x1, y1 - 8, label);
        // The second label keeps its higher place even when the first is empty.
        if (label2[0]) outtextxy(x1, y1 - 16, label2);
    }

    int tx = 0, ty = 0;
    // This position serves the property texts below when no counts are drawn; drawing the counts
    // replaces it.
    pix(x + w / 5, y + 0.2, tx, ty);
    char text[32];
    if ((xreps > 1 || yreps > 1 || zreps > 1) && can.scale >= reps_cutoff) {
        pix(x + w / 5, y + 0.1, tx, ty);
        std::snprintf(text, sizeof text, "%d", xreps);
        outtextxy(tx, ty, text);
        // A count of 1 is shown when a later axis needs it: 4 x 1 x 3 prints 4, 1 and 3, while 4 x
        // 1 x 1 prints only 4.
        if (yreps > 1 || zreps > 1) {
            std::snprintf(text, sizeof text, "%d", yreps);
            outtextxy(tx, ty + 10, text);
        }
        if (zreps > 1) {
            std::snprintf(text, sizeof text, "%d", zreps);
            outtextxy(tx, ty + 20, text);
        }
    }
    if (can.scale >= nprops_cutoff) {
        std::snprintf(text, sizeof text, "%g", stimin_seek);
        // Starting at 35 leaves room for the counts, which take offsets 0, 10 and 20.
        outtextxy(tx, ty + 35, text);
        std::snprintf(text, sizeof text, "%g", stimin_leak);
        outtextxy(tx, ty + 45, text);
        std::snprintf(text, sizeof text, "%g", charge_sustain);
        outtextxy(tx, ty + 55, text);
    }
    const char* tag = type_tag(type);
    // type_tag gives null for normal and unknown types, so these groups get no tag.
    if (can.scale >= io_cutoff && tag) {
        int ix = 0, iy = 0;
        pix(x, y + h + 0.16, ix, iy);
        outtextxy(ix, iy, tag);
    }
}
