// Board drawings (BoardGlyph) and the objects placed on the board (BoardO).
//
// A BoardGlyph is a coloured polyline drawing in an object's local frame; a BoardO is a thing on
// the scenario's board that carries such a drawing at a position and heading. Both read and
// write plain keyword text: a drawing file starts with "glyphfile", a board-object file with
// "boardofile"; sections end with "endglyph" and "endboardo".
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "boardo/vector.h"
#include "window/global.h"

class Canvas;
class GBoxList;
class World;

/// Display switches of a scene, passed to every object's draw. The scenario stores, edits and
/// saves them; the dialog that edits them (win_props) is defined with the scenario code.
class DispFlags {
  public:
    int show_circles = 0;  ///< collision circles of board objects and beasts
    int show_smell = 1;    ///< smell particles
    int show_fat = 1;      ///< fat (food) particles
    int show_status = 1;   ///< a beast's status
    int show_sound = 1;    ///< stored, edited and saved only
    int hear_sound = 1;    ///< stored, edited and saved only
    int show_sight = 0;    ///< sight rays
    int show_probes = 1;   ///< the run loop's probe display

    /// The display-flags dialog.
    void win_props();
};

/// Jaw figure drawn in front of a beast: 10 points (x, y) in drawing units.
extern const float BoardGlyph_jaws[10][2];
/// Red, green and blue intensity (0..1) of each palette index, for what a sight ray sees.
extern const float bo_rt[16];
extern const float bo_gt[16];
extern const float bo_bt[16];

/// True when every value is a finite number. Readers refuse infinities, NaN and numbers
/// too large for their field (which read as infinities) like any other bad number: a value
/// that is not finite would spread through a brain or a body at the first tick.
template <class... T>
bool bo_all_finite(T... v) {
    return (std::isfinite(static_cast<double>(v)) && ...);
}

/// How many more items of at least `min_bytes` bytes each (separator included) the rest of
/// the stream can hold; LONG_MAX when that cannot be known (not a regular file). A count a
/// file announces is checked against it, so a short file cannot ask for a large allocation.
long bo_items_left(FILE* fp, long min_bytes);

/// An announced count up to this many items is taken without looking at the bytes left, so
/// hand-written files that list a few items fewer than they announce keep loading.
inline constexpr long BO_COUNT_SLACK = 1024;

/// Draws the drawing file at `path` as a help picture over the whole screen: six drawing units
/// across, the origin right of the centre. A file that cannot be read is left out. The
/// program hands it to the help viewer (set_help_picture_drawer).
void draw_help_picture(const char* path);

/// Largest point count a drawing section may announce. Real drawings hold tens of points; a
/// larger count is taken as a damaged file rather than as a request for that much memory.
inline constexpr int BOARD_GLYPH_MAX_POINTS = 100000;

/// A coloured polyline drawing. Colour code of point i >= 1 is the colour of the line from
/// point i - 1 to point i: 0..15 a palette index, -1 a pen-up move (point i starts a new
/// segment), -2 the owner's default colour.
class BoardGlyph {
  public:
    BoardGlyph();
    ~BoardGlyph();
    BoardGlyph(const BoardGlyph& other);
    BoardGlyph& operator=(const BoardGlyph& other);
    /// Exchanges the drawings (points, colours, file name); never fails.
    void swap(BoardGlyph& other) noexcept;

    // Storage --------------------------------------------------------------------------------

    /// Empties the drawing, then makes room for `p` points of undefined content.
    int allocate(int p);
    /// Resizes to `p` points keeping the first min(p, num_points); p <= 0 empties.
    int reallocate(int p);
    /// Frees the points and forgets the file name; the argument has no effect.
    void deallocate(int deep = 0);

    // Editing --------------------------------------------------------------------------------

    /// Appends a point with colour code `c`.
    int add_point(float x, float y, int c);
    /// Removes point `n`; an index out of range is reported on stderr and changes nothing.
    int delete_point(int n);
    /// Number of segments (0 for an empty drawing).
    int nsegs() const;
    /// First point of segment `s` (for s >= 1 the end of its first line), or -1.
    int seg_start(int s) const;
    /// Points (segment 0) or lines (later segments) of segment `s`, or -1.
    int seg_size(int s) const;
    /// Removes segment `s` with its invisible start point.
    void delete_seg(int s);
    /// Recolours every line of segment `s`.
    void set_seg_color(int s, int c);
    /// Removes leading, trailing and doubled pen-up points (empty segments).
    void clean_segs();
    /// Multiplies every coordinate by `scl`.
    void scale(float scl);

    // Queries --------------------------------------------------------------------------------

    /// Nearest segment and point to (xx, yy) in the drawing's own frame; 1 if some point lies
    /// within 5000 units. Pen-up moves count as lines only with `allow_invis`.
    int pick(float xx, float yy, int allow_invis, int* segnum, int* pt) const;
    /// Distance from (xx, yy) to the nearest point of the drawing; 50000 when none is closer.
    float dist(float xx, float yy) const;
    /// Sight ray test of ray `v` against the drawing placed at (cx, cy) turned by `ang`: 1 on a
    /// hit, with `dist` the ray parameter of the nearest crossing and its colour intensities.
    int solve(float cx, float cy, double ang, int default_color, const Vector& v, float& dist,
              float& red, float& green, float& blue) const;

    // Drawing --------------------------------------------------------------------------------

    /// Draws the drawing placed at (cx, cy) turned by `ang`; jaws when jaw_level >= 0
    /// (1 closed, 0 fully open).
    void draw(Canvas& can, float cx, float cy, double ang, int default_color,
              float jaw_level) const;
    /// The drawing editor's view: pen-up moves, a highlighted segment or point, or a single
    /// segment alone; `draw_mode` is the write mode (0 copy, 1 exclusive-or).
    void draw2(Canvas& can, float cx, float cy, double ang, int default_color, int show_invis,
               int inv_seg, int inv_pt, int disp_seg, int draw_mode) const;

    // Files: 0 success, 1 cannot open, 3 bad content or failed write ----------------------------

    /// Reads a drawing file ("glyphfile" then a section) and records its name.
    int read_file(const char* fname);
    /// Reads a drawing section up to "endglyph".
    int read_file(FILE* fp);
    /// Writes a drawing file; `dumpit` is not used.
    int write_file(const char* fname, int dumpit) const;
    /// Writes a drawing section ending with "endglyph"; `dumpit` is not used.
    int write_file(FILE* fp, int dumpit) const;

    // Dialogs: 0 done, 2 cancelled ---------------------------------------------------------------

    /// File chooser for a drawing to load, or "New Drawing".
    int win_load();
    /// File chooser for the file to save the drawing in.
    int win_save(int dumpit);

    /// File the drawing was last read from by name; empty if none.
    char from_file[HOST_PATH_MAX];
    int num_points;
    /// 2 * num_points floats: x then y of each point (null when empty).
    float* points;
    /// num_points colour codes (null when empty).
    int* colors;

  private:
    /// Frees both arrays; the file name stays.
    void free_points();
    /// Cosine and sine of `ang`, remembered for the next call with the same angle.
    void turn(double ang, double& c, double& s) const;

    mutable double trig_ang_ = 0.0;
    mutable double trig_cos_ = 1.0;
    mutable double trig_sin_ = 0.0;
};

/// Caps how many values the sight fast paths take at a time: 1 (the plain walk), 2, 4 or 8,
/// each where the processor has the registers. Every setting gives the same results, bit for
/// bit; the default is the widest there is. Returns the width now in use (the widest present
/// that is not above `widest`); the segment scan takes at most four of it.
int set_sight_lanes(int widest);
/// The width set_sight_lanes last granted.
int sight_lanes();

/// A drawing placed at a position and heading: the world-space start point and direction of
/// every visible line, worked out once with exactly the float operations BoardGlyph::solve
/// performs per ray, so that a ray test against it gives the same results bit for bit while
/// many rays share the placing. Lines are kept in drawing order, in contiguous arrays.
class GlyphWorld {
  public:
    /// Places `g` at (cx, cy) turned by `ang`; -2 colour codes become `default_color`.
    void place(const BoardGlyph& g, float cx, float cy, double ang, int default_color);
    /// BoardGlyph::solve of the placed drawing: same hit, distance and colour.
    int solve(const Vector& v, float& dist, float& red, float& green, float& blue) const;
    /// Visible lines kept.
    int lines() const { return static_cast<int>(code_.size()); }
    /// False only when `solve` cannot report a hit for `v`: the ray's line passes the circle
    /// around every visible line by a margin far beyond the rounding of the crossing test.
    bool may_hit(const Vector& v) const {
        return !code_.empty() && may_hit_circle(centre_x_, centre_y_, reach_, v);
    }
    /// may_hit's look at a drawing with lines whose circle is (cx, cy, reach): false only when
    /// the ray's line passes it by the margin.
    static bool may_hit_circle(double cx, double cy, double reach, const Vector& v) {
        const double vx = v.x, vy = v.y, vdx = v.dx, vdy = v.dy;
        const double len = std::sqrt(vdx * vdx + vdy * vdy);
        // Lines crossed by the ray's line lie within `reach` of it. A line wholly `margin`
        // away has both ends on one side, so its crossing parameter u lies at least
        // margin / (2 reach) outside [0, 1]; the float rounding of the denominator moves u by
        // a few parts in 10^8 of itself, the double numerator by far less than the margin's
        // absolute part.
        const double margin =
            1e-4 * reach + 1e-6 * (std::fabs(cx) + std::fabs(cy) + std::fabs(vx) + std::fabs(vy)) +
            1e-30;
        const double cross = (cx - vx) * vdy - (cy - vy) * vdx;
        const bool far = std::fabs(cross) > (reach + margin) * len;
        // Not finite values decide nothing here: the full test handles them.
        return !(far && std::isfinite(len) && len > 0.0);
    }
    /// The circle around every visible line: every crossing `solve` reports lies on one of
    /// them, so within it. False when there is no visible line (and so never a hit).
    bool bounds(double& cx, double& cy, double& reach) const {
        cx = centre_x_;
        cy = centre_y_;
        reach = reach_;
        return !code_.empty();
    }

  private:
    /// Works out the circle around the visible lines.
    void bound_lines();

    int num_points_ = 0;
    // Circle around every visible line (its start, and its end as start plus direction).
    double centre_x_ = 0.0, centre_y_ = 0.0, reach_ = 0.0;
    /// Visible lines padded to a multiple of four with lines of length 0.
    std::size_t padded() const { return (code_.size() + 3) / 4 * 4; }
    // Start point and direction of each visible line, widened exactly from their floats, in
    // one block for the lines' start x, then their start y, direction x and direction y.
    std::vector<double> lines_;
    std::vector<int> code_;  ///< colour code, -2 already replaced by the default colour
};

/// One thing on the board: an obstacle or prop, and the base of Beast.
class BoardO {
  public:
    BoardO();
    virtual ~BoardO();
    BoardO(const BoardO&) = delete;
    BoardO& operator=(const BoardO&) = delete;

    /// Empties the drawing; other members keep their values.
    void deallocate(int deep);

    /// 0 for a plain board object (a beast answers 1).
    virtual int class_type();
    /// The properties dialog.
    virtual void win_props();
    /// Adds one property widget per row to `gbl`, the first at (xx, yy), each ww x hh.
    virtual void fill_gbox_list(GBoxList& gbl, int xx, int yy, int ww, int hh);
    /// Nothing for a plain board object.
    virtual void act(World* scn, Canvas& can);
    virtual void cycle();
    virtual void fire();
    /// Draws the drawing at the object's place (and its collision circle when asked).
    virtual void draw(Canvas& can, DispFlags& flags);
    /// Sight ray test against the drawing: 1 on a hit with its distance and colour.
    virtual int solve(const Vector& v, float* dist, float* red, float* green, float* blue);

    /// Reads a board-object file ("boardofile" then a section).
    int read_file(const char* fname);
    /// Reads a section body up to "endboardo".
    int read_file(FILE* fp);
    /// Writes a board-object file ("boardofile" then a section).
    int write_file(const char* fname, int dumpit);
    /// Writes a section body ending with "endboardo"; `dumpit` embeds the drawing.
    int write_file(FILE* fp, int dumpit);

    /// Distance from a world point to the drawing's points (position taken off, not rotated).
    float dist(float fmx, float fmy);
    /// Distance between the two positions.
    float center_dist(BoardO* bop);
    /// Free space between this object's circle and `bop` (negative when they overlap).
    float edge_gap(BoardO* bop);
    /// True only when edge_gap(bop) is sure to be `extra` or more (or not a number): a cheap
    /// look at the centres that lets far objects be passed over without the square root.
    bool surely_apart(const BoardO* bop, float extra) const {
        if (bop->glyph.num_points == 2) return false;  // a wall: measured to its segment
        const float dx = x > bop->x ? x - bop->x : bop->x - x;
        const float dy = y > bop->y ? y - bop->y : bop->y - y;
        const float apart = dx > dy ? dx : dy;
        const float ra = radi < 0.0f ? -radi : radi;
        const float rb = bop->radi < 0.0f ? -bop->radi : bop->radi;
        const float re = extra < 0.0f ? -extra : extra;
        // The float steps here and in edge_gap err by a few parts in 10^8 of the values they
        // handle; the margin is a hundred times that.
        const float margin = 1e-5f * (apart + ra + rb + re) + 1e-30f;
        return apart > radi + bop->radi + extra + margin;
    }
    /// Bearing of `bop` relative to the heading, in [min_angle, min_angle + 2 pi]; leaves the
    /// heading normalised to -pi..pi.
    float angle_to(BoardO* bop, float min_angle);
    /// Ray against the circle of radius radi + pad: 1 on a hit with the distance along it.
    int circle_solve(const Vector& v, float* dist, float pad);

    /// Never given to another object while the program runs: a holder that must not keep a
    /// pointer across calls that may destroy the object (a freed address can be handed to the
    /// next object made) finds it again by this number, or learns that it is gone.
    const std::uint64_t identity = next_identity();

    BoardO* next = nullptr;
    /// Board-object file this object was loaded from; empty when built or embedded.
    char from_file[HOST_PATH_MAX] = {};
    float x = 0.0f;
    float y = 0.0f;
    float radi = 1.0f;
    int can_collide = 1;
    int hide_it = 0;
    float dammage = 1.0f;
    float armor = 0.0f;
    double heading = 0.0;
    int default_color = 15;
    BoardGlyph glyph;
    int display_class = 0;

  private:
    static std::uint64_t next_identity();
};
