// BoardO: construction, its section and stand-alone file, and its geometry.
#include <cmath>
#include <cstring>
#include <numbers>

#include "boardo/boardo.h"
#include "boardo/vector.h"
#include "kwfile/kwfile.h"
#include "platform/paths.h"

namespace {

/// Beyond this many turns the heading is reduced with fmod first: stepping by 2 pi from a
/// huge (or infinite) value would take forever, or never change it at all.
constexpr double HEADING_STEP_LIMIT = 64.0 * TWO_PI;

// The result lies in -pi..pi with both ends kept. A heading of 500 is past the step limit (about
// 402), so fmod leaves 3.628 and one step down gives -2.655. An infinite heading becomes NaN in
// fmod, and NaN fails every comparison, so both loops still end.
void normalise_heading(double& heading) {
    if (std::fabs(heading) > HEADING_STEP_LIMIT) heading = std::fmod(heading, TWO_PI);
    while (heading > std::numbers::pi) heading -= TWO_PI;
    while (heading < -std::numbers::pi) heading += TWO_PI;
}

}  // namespace

BoardO::BoardO() = default;

std::uint64_t BoardO::next_identity() {
    // 64 bits do not wrap within any run of the program.
    static std::uint64_t last = 0;
    // Incremented before it is returned, so the first object gets 1 and 0 is never an object's
    // number.
    return ++last;
}

BoardO::~BoardO() {
    deallocate(0);
}

void BoardO::deallocate(int deep) {
    glyph.deallocate(deep);
}

int BoardO::class_type() {
    return 0;
}

void BoardO::act(World*, Canvas&) {}
void BoardO::cycle() {}
void BoardO::fire() {}

// ---------------------------------------------------------------------------------------------
// Files

int BoardO::read_file(FILE* fp) {
    // Sized for a path because the same buffer also receives the file name after "glyphfile".
    char word[HOST_PATH_MAX];
    // The old drawing goes first, so a section that names no drawing leaves the object without
    // one. Other members keep their values when their keyword is absent.
    glyph.deallocate(0);

    // Drops whatever drawing was read so far. Numbers already stored by earlier keywords are not
    // rolled back.
    auto fail = [this]() {
        glyph.deallocate(0);
        return FILE_BAD;
    };

    if (!kw::read_word(fp, word, sizeof word)) return fail();
    // Keywords may come in any order, and a repeated one overwrites the earlier value.
    while (!kw::is_word(word, "endboardo")) {
        bool ok = true;
        if (kw::is_word(word, "xy")) {
            ok = std::fscanf(fp, "%f %f", &x, &y) == 2 && bo_all_finite(x, y);
        } else if (kw::is_word(word, "radi")) {
            ok = std::fscanf(fp, "%f", &radi) == 1 && bo_all_finite(radi);
        } else if (kw::is_word(word, "dammage")) {
            ok = std::fscanf(fp, "%f", &dammage) == 1 && bo_all_finite(dammage);
        } else if (kw::is_word(word, "armor")) {
            ok = std::fscanf(fp, "%f", &armor) == 1 && bo_all_finite(armor);
        } else if (kw::is_word(word, "heading")) {
            ok = std::fscanf(fp, "%lf", &heading) == 1 && bo_all_finite(heading);
        } else if (kw::is_word(word, "hide_it")) {
            // The integer fields are checked only for being readable as numbers; no range is
            // enforced here.
            ok = std::fscanf(fp, "%d", &hide_it) == 1;
        } else if (kw::is_word(word, "can_collide")) {
            ok = std::fscanf(fp, "%d", &can_collide) == 1;
        } else if (kw::is_word(word, "default_color")) {
            ok = std::fscanf(fp, "%d", &default_color) == 1;
        } else if (kw::is_word(word, "display_class")) {
            ok = std::fscanf(fp, "%d", &display_class) == 1;
        } else if (kw::is_word(word, "glyph")) {
            // The nested reader consumes its own "endglyph", so the next word read belongs to this
            // section again.
            ok = glyph.read_file(fp) == 0;
        } else if (kw::is_word(word, "glyphfile")) {
            // Overwriting the keyword in `word` is harmless: it has already been matched, and the
            // loop fetches a new word before comparing again.
            ok = kw::read_name(fp, word, sizeof word, "BoardO::read_file") &&
                 glyph.read_file(word) == 0;
        } else {
            kw::report_bad_command("BoardO::read_file", word);
            return FILE_BAD;
        }
        if (!ok) return fail();
        // Running out of words before "endboardo" counts as a bad section, so a truncated file is
        // refused.
        if (!kw::read_word(fp, word, sizeof word)) return fail();
    }
    return 0;
}

int BoardO::read_file(const char* fname) {
    const paths::FilePtr fp(paths::open_for_reading(fname));
    if (!fp) return FILE_CANNOT_OPEN;
    char word[16];
    if (!kw::read_word(fp.get(), word, sizeof word) || !kw::is_word(word, "boardofile")) {
        glyph.deallocate(0);
        return FILE_BAD;
    }
    int r = read_file(fp.get());
    std::size_t n = std::strlen(fname);
    // A longer name is cut to leave room for the terminating zero.
    if (n >= sizeof from_file) n = sizeof from_file - 1;
    std::memcpy(from_file, fname, n);
    from_file[n] = '\0';
    if (r != 0) {
        glyph.deallocate(0);
        return FILE_BAD;
    }
    return 0;
}

int BoardO::write_file(FILE* fp, int dumpit) {
    kw::Writer out(fp);
    out.put("xy %f %f\n", x, y);
    out.put("radi %f\n", radi);
    out.put("hide_it %d\n", hide_it);
    out.put("can_collide %d\n", can_collide);
    out.put("dammage %f\n", dammage);
    out.put("armor %f\n", armor);
    out.put("heading %lf\n", heading);
    out.put("default_color %d\n", default_color);
    out.put("display_class %d\n", display_class);
    // Without `dumpit`, a drawing that came from a file is saved as a reference to that file, and
    // its points are not written here. A drawing with no file name has nothing to refer to, so it
    // is embedded in either case.
    if (dumpit || glyph.from_file[0] == '\0') {
        out.put("glyph\n");
        out.part([&](FILE* f) { return glyph.write_file(f, dumpit); });
    } else {
        out.name_line("glyphfile", glyph.from_file, "BoardO::write_file");
    }
    out.put("endboardo\n");
    return out.result();
}

int BoardO::write_file(const char* fname, int dumpit) {
    // The header line written here is the word the by-name read_file demands before it hands over
    // to the section reader.
    return kw::save_file(fname, "boardofile\n", [&](FILE* fp) { return write_file(fp, dumpit); });
}

// ---------------------------------------------------------------------------------------------
// Geometry

float BoardO::dist(float fmx, float fmy) {
    return glyph.dist(fmx - x, fmy - y);
}

float BoardO::center_dist(BoardO* bop) {
    // Widened before subtracting, so the squares of large float coordinates cannot overflow.
    const double dx = static_cast<double>(x) - bop->x;
    const double dy = static_cast<double>(y) - bop->y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float BoardO::edge_gap(BoardO* bop) {
    if (bop->glyph.num_points != 2) {
        // Centres 10 apart with radii 3 and 2 leave a gap of 5.
        return static_cast<float>(static_cast<double>(center_dist(bop)) - radi - bop->radi);
    }
    // A two-point drawing is a wall: measure to the segment itself, not to its position. The
    // sine and cosine are 32-bit, and the end points are 32-bit as pdist takes them.
    const float c = to_float32(std::cos(bop->heading));
    const float s = to_float32(std::sin(bop->heading));
    const float* p = bop->glyph.points;
    const float ax = static_cast<float>(static_cast<double>(p[0]) * c - p[1] * s + bop->x);
    const float ay = static_cast<float>(static_cast<double>(p[0]) * s + p[1] * c + bop->y);
    const float bx = static_cast<float>(static_cast<double>(p[2]) * c - p[3] * s + bop->x);
    const float by = static_cast<float>(static_cast<double>(p[2]) * s + p[3] * c + bop->y);
    // Only this object's radius comes off; the wall's own `radi` plays no part.
    return static_cast<float>(static_cast<double>(pdist(ax, ay, bx, by, x, y)) - radi);
}

float BoardO::angle_to(BoardO* bop, float min_angle) {
    float dx = bop->x - x;
    float dy = bop->y - y;
    // Coincident positions have no bearing: 0 is returned whatever `min_angle` is, and the heading
    // is not normalised.
    if (dx == 0.0f && dy == 0.0f) return 0.0f;
    normalise_heading(heading);
    // Both angles lie within -pi..pi, so the difference is at most a full turn either way and the
    // loops below bring it back to -pi..pi.
    float a =
        static_cast<float>(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) - heading);
    while (a > std::numbers::pi) a = static_cast<float>(a - TWO_PI);
    while (a < -std::numbers::pi) a = static_cast<float>(a + TWO_PI);
    // A single turn is enough for `min_angle` from -3 pi to pi. With `min_angle` 0, a bearing of
    // -pi/2 comes back as 3 pi/2.
    if (a > min_angle + TWO_PI) return static_cast<float>(a - TWO_PI);
    if (a < min_angle) return static_cast<float>(a + TWO_PI);
    return a;
}

int BoardO::circle_solve(const Vector& v, float* dist, float pad) {
    // Only R2 is 32-bit. The rest stays in double: far from the origin the terms of c are
    // large and nearly cancel, and float would lose the whole circle in the difference.
    const double r = static_cast<double>(radi) + pad;
    const float r2 = to_float32(r * r);
    const double vx = v.x, vy = v.y, cx = x, cy = y;
    // Solves t*t + b*t + c = 0. The squared term has no factor, so the ray's direction must have
    // length 1 for t to be a distance. From (0, 0) along (1, 0) to a circle of radius 1 at (5, 0),
    // b = -10 and c = 24, giving crossings at 4 and 6.
    const double b = 2.0 * ((vx - cx) * v.dx + (vy - cy) * v.dy);
    const double c = vx * vx + vy * vy + cx * cx + cy * cy - 2.0 * (vy * cy + cx * vx) - r2;
    double t = b * b - 4.0 * c;
    // The ray's line misses the circle; `*dist` is left untouched on this path.
    if (t < 0.0) return 0;
    t = std::sqrt(t);
    const double d1 = (b + t) / -2.0;
    const double d2 = (b - t) / -2.0;
    // The root is not negative, so d1 is the nearer crossing; if it is ahead, the ray starts
    // outside the circle.
    if (d1 > 0.0) {
        *dist = static_cast<float>(d1 < d2 ? d1 : d2);
        return 1;
    }
    if (d2 > 0.0) {  // the ray starts inside the circle
        *dist = static_cast<float>(d2);
        return 1;
    }
    *dist = 0.0f;
    // Both crossings lie at or behind the ray's start.
    return 0;
}

int BoardO::solve(const Vector& v, float* dist, float* red, float* green, float* blue) {
    *dist = 10000000.0f;
    // Drawings of up to three points skip the circle and go straight to the line test.
    if (glyph.num_points > 3) {
        float circle_dist;
        // Passing `radi` as the pad doubles the radius, so `radi` 3 tests a circle of 6. Lines
        // reaching beyond that are not seen by a ray that misses it. A rejected ray leaves the
        // colours unset, so callers may read them only after checking the result.
        if (!circle_solve(v, &circle_dist, radi)) return 0;
    }
    *red = 0.0f;
    *green = 0.0f;
    *blue = 0.0f;
    *dist = 10000000.0f;
    return glyph.solve(x, y, heading, default_color, v, *dist, *red, *green, *blue);
}
