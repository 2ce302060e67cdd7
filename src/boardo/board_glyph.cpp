// BoardGlyph storage, editing, queries and its drawing file format.
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "boardo/boardo.h"
#include "kwfile/kwfile.h"
#include "platform/paths.h"

const float BoardGlyph_jaws[10][2] = {
    {1.0f, 0.01f},  {1.1f, 0.1f},  {1.2f, 0.01f},  {1.1f, 0.2f},  {1.0f, 0.01f},
    {1.0f, -0.01f}, {1.1f, -0.1f}, {1.2f, -0.01f}, {1.1f, -0.2f}, {1.0f, -0.01f},
};

const float bo_rt[16] = {0.0f,  0.0f, 0.0f, 0.0f, 0.55f, 0.55f, 0.55f, 0.75f,
                         0.55f, 0.0f, 0.0f, 0.0f, 1.0f,  1.0f,  1.0f,  1.0f};
const float bo_gt[16] = {0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.5f, 0.75f,
                         0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f};
const float bo_bt[16] = {0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.75f,
                         0.5f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};

namespace {

constexpr int PEN_UP = -1;
/// The shortest point entry of a drawing section: "xyc 0 0 0" and a separator.
constexpr long MIN_POINT_BYTES = 10;

/// Copies a name into a fixed buffer, cutting it to fit.
void copy_name(char* dst, std::size_t size, const char* src) {
    std::size_t n = std::strlen(src);
    if (n >= size) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

float point_distance(float ax, float ay, float bx, float by) {
    float dx = ax - bx;
    float dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

long bo_items_left(FILE* fp, long min_bytes) {
    struct stat st;
    const int fd = fileno(fp);
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return LONG_MAX;
    const long pos = std::ftell(fp);
    if (pos < 0) return LONG_MAX;
    const long left = st.st_size > pos ? static_cast<long>(st.st_size) - pos : 0;
    // The last item needs no separator after it.
    return (left + 1) / min_bytes;
}

// ---------------------------------------------------------------------------------------------
// Storage

BoardGlyph::BoardGlyph() : num_points(0), points(nullptr), colors(nullptr) {
    from_file[0] = '\0';
}

BoardGlyph::~BoardGlyph() {
    deallocate(0);
}

BoardGlyph::BoardGlyph(const BoardGlyph& other) : BoardGlyph() {
    *this = other;
}

BoardGlyph& BoardGlyph::operator=(const BoardGlyph& other) {
    if (this == &other) return *this;
    allocate(other.num_points);
    if (num_points > 0) {
        std::memcpy(points, other.points, sizeof(float) * 2 * num_points);
        std::memcpy(colors, other.colors, sizeof(int) * num_points);
    }
    std::memcpy(from_file, other.from_file, sizeof from_file);
    return *this;
}

void BoardGlyph::swap(BoardGlyph& other) noexcept {
    std::swap(from_file, other.from_file);
    std::swap(num_points, other.num_points);
    std::swap(points, other.points);
    std::swap(colors, other.colors);
    std::swap(trig_ang_, other.trig_ang_);
    std::swap(trig_cos_, other.trig_cos_);
    std::swap(trig_sin_, other.trig_sin_);
}

void BoardGlyph::free_points() {
    delete[] points;
    delete[] colors;
    points = nullptr;
    colors = nullptr;
    num_points = 0;
}

void BoardGlyph::deallocate(int) {
    free_points();
    from_file[0] = '\0';
}

int BoardGlyph::allocate(int p) {
    free_points();
    if (p <= 0) return 0;
    points = new float[2 * static_cast<std::size_t>(p)]();
    colors = new int[p]();
    num_points = p;
    return 0;
}

int BoardGlyph::reallocate(int p) {
    if (p <= 0) {
        free_points();
        return 0;
    }
    float* new_points = new float[2 * static_cast<std::size_t>(p)]();
    int* new_colors = new int[p]();
    int keep = p < num_points ? p : num_points;
    if (keep > 0) {
        std::memcpy(new_points, points, sizeof(float) * 2 * keep);
        std::memcpy(new_colors, colors, sizeof(int) * keep);
    }
    delete[] points;
    delete[] colors;
    points = new_points;
    colors = new_colors;
    num_points = p;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Editing

int BoardGlyph::add_point(float x, float y, int c) {
    reallocate(num_points + 1);
    int i = num_points - 1;
    points[2 * i] = x;
    points[2 * i + 1] = y;
    colors[i] = c;
    return 0;
}

int BoardGlyph::delete_point(int n) {
    if (num_points <= 0 || n < 0 || n >= num_points) {
        std::fputs("\aBoardGlyph::delete_point: Out of range\n", stderr);
        return 1;
    }
    for (int i = n; i < num_points - 1; ++i) {
        points[2 * i] = points[2 * i + 2];
        points[2 * i + 1] = points[2 * i + 3];
        colors[i] = colors[i + 1];
    }
    reallocate(num_points - 1);
    return 0;
}

int BoardGlyph::nsegs() const {
    if (num_points <= 0) return 0;
    int n = 1;
    for (int i = 0; i < num_points; ++i)
        if (colors[i] == PEN_UP) ++n;
    return n;
}

int BoardGlyph::seg_start(int s) const {
    if (num_points <= 0 || s < 0) return -1;
    if (s == 0) return 0;
    int breaks = 0;
    for (int i = 0; i < num_points; ++i) {
        if (colors[i] != PEN_UP) continue;
        if (++breaks == s) return i + 1 < num_points ? i + 1 : -1;
    }
    return -1;
}

int BoardGlyph::seg_size(int s) const {
    int start = seg_start(s);
    if (start == -1) return -1;
    int n = 0;
    while (start + n < num_points && colors[start + n] != PEN_UP) ++n;
    return n;
}

void BoardGlyph::set_seg_color(int s, int c) {
    int start = seg_start(s);
    if (start == -1) return;
    for (int i = start; i < num_points && colors[i] != PEN_UP; ++i) colors[i] = c;
}

void BoardGlyph::delete_seg(int s) {
    int a = seg_start(s);
    if (a == -1) return;
    int b = seg_start(s + 1);
    if (b == -1) {
        if (a == 0)
            free_points();
        else
            reallocate(a - 1);  // drops the segment's invisible start point and what follows
        return;
    }
    int k = b - 1;  // the invisible start point of the next segment
    int d;
    if (a == 0) {
        colors[k] = 15;  // it becomes point 0 of the drawing, which must not be a pen-up
        d = 0;
    } else {
        d = a - 1;
    }
    int removed = k - d;
    for (int i = k; i < num_points; ++i) {
        points[2 * (i - removed)] = points[2 * i];
        points[2 * (i - removed) + 1] = points[2 * i + 1];
        colors[i - removed] = colors[i];
    }
    reallocate(num_points - removed);
}

void BoardGlyph::clean_segs() {
    // One pass with the same outcome as deleting, one at a time, the first pen-up that is
    // point 0, the last point, or followed by another pen-up: leading and trailing pen-ups go,
    // and of a run of pen-ups only the last one stays.
    int kept = 0;
    for (int i = 0; i < num_points; ++i) {
        bool pen_up = colors[i] == PEN_UP;
        if (pen_up && kept == 0) continue;
        if (pen_up && colors[kept - 1] == PEN_UP) --kept;
        points[2 * kept] = points[2 * i];
        points[2 * kept + 1] = points[2 * i + 1];
        colors[kept] = colors[i];
        ++kept;
    }
    while (kept > 0 && colors[kept - 1] == PEN_UP) --kept;
    if (kept != num_points) reallocate(kept);
}

void BoardGlyph::scale(float scl) {
    for (int i = 0; i < 2 * num_points; ++i) points[i] *= scl;
}

// ---------------------------------------------------------------------------------------------
// Queries

int BoardGlyph::pick(float xx, float yy, int allow_invis, int* segnum, int* pt) const {
    if (num_points <= 0) return 0;

    float best = 5000.0f;
    int s = 0;
    int best_seg = 0;
    for (int i = 1; i < num_points; ++i) {
        if (colors[i] == PEN_UP) ++s;
        float ax = points[2 * i - 2], ay = points[2 * i - 1];
        float bx = points[2 * i], by = points[2 * i + 1];
        float d = point_distance(ax, ay, xx, yy) + point_distance(bx, by, xx, yy) -
                  point_distance(ax, ay, bx, by);
        if (d < best && (colors[i] != PEN_UP || allow_invis)) {
            best = d;
            best_seg = s;
        }
    }

    float best2 = 25000000.0f;
    int nearest = -1;  // no point within reach
    for (int i = 0; i < num_points; ++i) {
        float dx = points[2 * i] - xx;
        float dy = points[2 * i + 1] - yy;
        float d = dx * dx + dy * dy;
        if (d < best2) {
            best2 = d;
            nearest = i;
        }
    }

    *segnum = best_seg;
    *pt = nearest;
    return best2 < 25000000.0f ? 1 : 0;
}

float BoardGlyph::dist(float xx, float yy) const {
    float best = 50000.0f;
    for (int i = 0; i < num_points; ++i) {
        float d = point_distance(points[2 * i], points[2 * i + 1], xx, yy);
        if (d < best) best = d;
    }
    return best;
}

void BoardGlyph::turn(double ang, double& c, double& s) const {
    // Every eye of every beast casts its rays at an object while the object keeps its heading,
    // so the sine and cosine of the last angle are kept.
    // Compared bit for bit: -0.0 has a sine of its own, and NaN never equals itself.
    if (std::bit_cast<std::uint64_t>(ang) != std::bit_cast<std::uint64_t>(trig_ang_)) {
        trig_ang_ = ang;
        trig_cos_ = std::cos(ang);
        trig_sin_ = std::sin(ang);
    }
    c = trig_cos_;
    s = trig_sin_;
}

namespace {

/// Whether the line parameter u = num / den of Vector::solve lies in (0, 1], where `den` is its
/// float denominator and `num` its double numerator. Most lines fail because u <= 0 or u > 2;
/// one comparison catches both (which lines fail is unpredictable, so one branch instead of
/// two). It may let a few failing lines through, never a passing one: with den turned
/// positive, |num - |den|| <= |den| holds for every 0 < num <= 2 |den| however the subtraction
/// rounds. The division, with the rounding of Vector::solve, decides the rest; a zero or NaN
/// denominator never passes, as the negative sentinel or NaN of Vector::solve would not.
inline bool crossing_in_line(double num, float den) {
    const double ad = std::fabs(double(den));
    const double r = num * std::copysign(1.0, double(den));
    if (!(std::fabs(r - ad) <= ad)) return false;
    if (den == 0.0f) return false;
    const float u = static_cast<float>(num / den);
    return u > 0.0f && u <= 1.0f;
}

}  // namespace

int BoardGlyph::solve(float cx, float cy, double ang, int default_color, const Vector& v,
                      float& dist, float& red, float& green, float& blue) const {
    if (num_points < 2) return 0;
    dist = 10000000.0f;
    int hit = 0;
    int code = 0;

    double c, s;
    turn(ang, c, s);
    // The ray's terms of Vector::solve(line, ray), widened once.
    const double vx = v.x, vy = v.y, vdx = v.dx, vdy = v.dy;

    const float* pt = points;
    const int* codes = colors;
    float px = static_cast<float>(pt[0] * c - pt[1] * s + cx);
    float py = static_cast<float>(pt[0] * s + pt[1] * c + cy);
    for (int i = 1; i < num_points; ++i) {
        const float lx = pt[2 * i];
        const float ly = pt[2 * i + 1];
        const float qx = static_cast<float>(lx * c - ly * s + cx);
        const float qy = static_cast<float>(lx * s + ly * c + cy);
        const int line_code = codes[i];
        if (line_code != PEN_UP) {
            const float ldx = qx - px;
            const float ldy = qy - py;
            // u: where the ray's line crosses this line, as Vector::solve(line, ray) gives it.
            const float den = static_cast<float>(double(ldx) * vdy - double(ldy) * vdx);
            const double num = (double(py) - vy) * vdx + vdy * (vx - double(px));
            if (crossing_in_line(num, den)) {
                Vector seg;
                seg.x = px;
                seg.y = py;
                seg.dx = ldx;
                seg.dy = ldy;
                const float t = v.solve(seg);
                if (t < dist) {
                    dist = t;
                    hit = 1;
                    code = line_code == -2 ? default_color : line_code;
                }
            }
        }
        px = qx;
        py = qy;
    }

    if (code < 0 || code > 15) code = 0;
    red = bo_rt[code];
    green = bo_gt[code];
    blue = bo_bt[code];
    return hit;
}

// ---------------------------------------------------------------------------------------------
// Files

int BoardGlyph::read_file(FILE* fp) {
    char word[HOST_PATH_MAX];
    deallocate(0);
    int index = 0;
    if (!kw::read_word(fp, word, sizeof word)) {
        deallocate(0);
        return FILE_BAD;
    }
    while (!kw::is_word(word, "endglyph")) {
        if (kw::is_word(word, "np")) {
            deallocate(0);
            // Read wide, so that a count beyond 32 bits is refused instead of wrapping.
            long n;
            if (std::fscanf(fp, "%ld", &n) != 1) {
                deallocate(0);
                return FILE_BAD;
            }
            if (n > BOARD_GLYPH_MAX_POINTS) {
                std::fprintf(stderr, "\aBoardGlyph::read_file: np %ld is more than %d points\n", n,
                             BOARD_GLYPH_MAX_POINTS);
                deallocate(0);
                return FILE_BAD;
            }
            // Each point takes at least "xyc 0 0 0" and a separator.
            if (n > std::max(BO_COUNT_SLACK, bo_items_left(fp, MIN_POINT_BYTES))) {
                std::fprintf(stderr,
                             "\aBoardGlyph::read_file: np %ld is more than the file holds\n", n);
                deallocate(0);
                return FILE_BAD;
            }
            // A negative count announces no points; narrowing it could wrap to a huge one.
            allocate(n > 0 ? static_cast<int>(n) : 0);
            index = 0;
        } else if (kw::is_word(word, "xyc")) {
            if (index >= num_points) {
                deallocate(0);
                return FILE_BAD;
            }
            float x, y;
            int c;
            if (std::fscanf(fp, "%f %f %d", &x, &y, &c) != 3 || !bo_all_finite(x, y)) {
                deallocate(0);
                return FILE_BAD;
            }
            points[2 * index] = x;
            points[2 * index + 1] = y;
            colors[index] = c;
            ++index;
        } else {
            // The points read so far remain after an odd end tag, as after any unknown word.
            kw::report_bad_command("BoardGlyph::read_file", word);
            return FILE_BAD;
        }
        if (!kw::read_word(fp, word, sizeof word)) {
            deallocate(0);
            return FILE_BAD;
        }
    }
    return 0;
}

int BoardGlyph::read_file(const char* fname) {
    const paths::FilePtr fp(paths::open_for_reading(fname));
    if (!fp) return FILE_CANNOT_OPEN;
    char word[16];
    if (!kw::read_word(fp.get(), word, sizeof word) || !kw::is_word(word, "glyphfile") ||
        read_file(fp.get()) != 0) {
        deallocate(0);
        return FILE_BAD;
    }
    copy_name(from_file, sizeof from_file, fname);
    return 0;
}

int BoardGlyph::write_file(FILE* fp, int) const {
    if (num_points < 0) return FILE_BAD;
    kw::Writer out(fp);
    out.put("np %d ", num_points);
    for (int i = 0; i < num_points && out.ok(); ++i) {
        out.put("    xyc %f %f %d\n", points[2 * i], points[2 * i + 1], colors[i]);
    }
    out.put("endglyph\n");
    return out.result();
}

int BoardGlyph::write_file(const char* fname, int dumpit) const {
    return kw::save_file(fname, "glyphfile\n", [&](FILE* fp) { return write_file(fp, dumpit); });
}
