// Design glyphs: the editable diagram of a beast's nervous system. Neuron groups (NGlyph) and
// connection nets (CGlyph) share the DGlyph base with its serial number; a connection is built
// from drawn segments (NVec) and end points (CConn), each end carrying an index range with
// weights and learning rates (CRange) that the user edits in a one-line text form.
//
// Every class reads and writes its own section of the keyword text format. Section readers
// return 0 on success and 3 on bad content; whole-file forms also return 1 when the file
// cannot be opened or created.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/paths.h"

class Canvas;

/// Room for the longest text `CRange::to_str` can write, terminator included: the learning
/// group with two floats and three axes each with two 16-bit indices, a wrap mark and two
/// floats ("%g" writes at most 12 characters for a float).
inline constexpr std::size_t CRANGE_STR_MAX = 160;

/// Longest label an NGlyph holds (its buffers are 64 bytes; the reader keeps 62 characters).
inline constexpr int NGLYPH_LABEL_MAX = 62;

/// Which neurons of a group one connection end covers, their weights along each axis, wrap
/// flags, and the learning parameters of the connection.
class CRange {
  public:
    CRange();
    ~CRange() = default;

    /// Resets every field to its default; the argument is not used.
    void deallocate(int deep);
    /// Writes the text form into `s`, which must hold CRANGE_STR_MAX characters.
    void to_str(char* s) const;
    /// Writes the text form into `s` of `n` characters, cut short if it does not fit.
    void to_str(char* s, std::size_t n) const;
    /// Parses the text form into this range: 0 on success, -1 on a syntax error (the range
    /// then holds what the characters before the error set).
    int str_to(const char* s);
    /// Section reader: 0 success, 3 failure (range reset to defaults).
    int read_file(std::FILE* fp);
    /// Section writer: 0 success, 3 write error.
    int write_file(std::FILE* fp) const;
    /// The range dialog: edits the text form, offering to restore on a syntax error.
    void win_props();

    short xs, xe;  ///< first and last index along x
    short ys, ye;
    short zs, ze;
    float xsw, xew;  ///< weights at the x start and end
    float ysw, yew;
    float zsw, zew;
    char xw, yw, zw;    ///< wrap flags
    float learn_rate;   ///< -1.0 means the connection does not learn
    float forget_rate;  ///< forgetting rate of the connection
};

/// One straight segment of a connection glyph's drawing.
class NVec {
  public:
    NVec() = default;

    /// Line between the end points in the current colour and line style.
    void draw(Canvas& can) const;
    /// Distance to the nearer end point (points inside the segment are not considered).
    float dist(float xx, float yy) const;
    int read_file(std::FILE* fp);
    int write_file(std::FILE* fp) const;

    NVec* next = nullptr;
    float x1 = 0.0f, y1 = 0.0f;
    float x2 = 0.0f, y2 = 0.0f;
};

/// One end of a connection: a point, the neuron group it is attached to (by serial) and the
/// range of that end.
class CConn {
  public:
    CConn() = default;

    /// Range text (zoomed in) or a learning mark (zoomed out) at the end point.
    void draw(Canvas& can) const;
    /// Distance to the end point.
    float dist(float xx, float yy) const;
    int read_file(std::FILE* fp);
    int write_file(std::FILE* fp) const;

    CConn* next = nullptr;
    CRange range;
    long who = 0;  ///< serial of the attached NGlyph; 0 when unattached
    float x = 0.0f, y = 0.0f;
    char faceing = 0;  ///< nonzero: the range text is drawn to the left of the point
};

/// Base of all design glyphs: a box in world coordinates with a run-wide unique serial.
class DGlyph {
  public:
    DGlyph();
    /// Virtual so that a glyph destroyed through a list of DGlyph* frees what it owns.
    virtual ~DGlyph();
    DGlyph(const DGlyph&) = delete;
    DGlyph& operator=(const DGlyph&) = delete;

    /// 0 DGlyph, 1 NGlyph, 2 CGlyph.
    virtual int gclass();
    /// Draws the glyph; `highlighted` is the glyph the editor has selected.
    virtual void draw(Canvas& can, DGlyph* highlighted);
    virtual void win_props();
    /// Whole-file read: header word then section. 0 success, 1 cannot open, 3 bad content.
    virtual int read_file(const char* fname);
    /// Section read: 0 success, 3 bad content.
    virtual int read_file(std::FILE* fp);
    /// Whole-file write: 0 success, 1 cannot create, 3 write error.
    virtual int write_file(const char* fname);
    /// Section write: 0 success, 3 write error.
    virtual int write_file(std::FILE* fp);
    /// Distance from (xx, yy) to the nearest corner of the box.
    virtual float dist(float xx, float yy);
    virtual void relocate(float dx, float dy);
    /// Rounds the top-left corner to the grid; the size is kept.
    virtual void snap_to(float sx, float sy);

    /// Owns nothing at this level; subclasses free what they own.
    void deallocate(int deep);

    /// Hands out the next serial number.
    static long get_unique();
    /// Makes sure serials handed out later are above `u`.
    static void max_unique(long u);

    /// The last serial number handed out. The program sets it to 1 at start.
    static long unique;

    DGlyph* next = nullptr;
    float x = 0.0f, y = 0.0f;
    float w = 1.0f, h = 1.0f;
    long serial;

  protected:
    /// Opens `fname` for reading and checks its header word. 0 with `*fp` open, 1 cannot
    /// open, 3 wrong or missing header (file closed).
    static int open_whole_file(const char* fname, const char* header, std::FILE** fp);
    /// A whole-file read for any glyph kind: open and check the header, read the section,
    /// and empty the glyph (its own deallocate) when either fails.
    template <typename Glyph>
    static int read_whole_file(Glyph& g, const char* fname, const char* header) {
        std::FILE* raw = nullptr;
        const int opened = open_whole_file(fname, header, &raw);
        if (opened == 3) g.deallocate(1);
        if (opened != 0) return opened;
        const paths::FilePtr fp(raw);
        const int r = g.read_file(fp.get());
        if (r != 0) g.deallocate(1);
        return r;
    }
    /// Writes `header` and the section (virtual slot) into a new file `fname`.
    int write_whole_file(const char* fname, const char* header);
};

/// A neuron group: a block of xreps x yreps x zreps identical neurons.
class NGlyph : public DGlyph {
  public:
    NGlyph();
    ~NGlyph() override;

    int gclass() override;
    void draw(Canvas& can, DGlyph* highlighted) override;
    /// The properties dialog.
    void win_props() override;
    int read_file(const char* fname) override;
    int read_file(std::FILE* fp) override;
    int write_file(const char* fname) override;
    int write_file(std::FILE* fp) override;
    float dist(float xx, float yy) override;
    void relocate(float dx, float dy) override;
    void snap_to(float sx, float sy) override;

    /// Owns nothing; with `deep` passes the call on to the base.
    void deallocate(int deep);

    short xreps = 1, yreps = 1, zreps = 1;

    /// Position of neuron (ix, iy, iz) within the group's block: x runs fastest, then y, then z.
    /// The compiled brain holds it at compile_index + neuron_offset(ix, iy, iz).
    std::int64_t neuron_offset(int ix, int iy, int iz) const {
        return ix + std::int64_t(iy) * xreps + std::int64_t(iz) * xreps * yreps;
    }
    char label[64] = {};   ///< free text or an I/O control tag starting with "$"
    char label2[64] = {};  ///< second free text
    char type = 'n';       ///< 'n' Normal, 'i' Input, 'o' Output, 'm' Memory
    char faceing = 0;      ///< nonzero: the group faces left
    float stimin_seek = 0.0f;
    float stimin_leak = 1.0f;
    float charge_sustain = 0.99f;
    long compile_index = 0;   ///< compiler's working field: first neuron of the group
    long compile_offset = 0;  ///< kept for the data layout; nothing uses it
};

/// Type letter an I/O control tag label implies: 'i' for a sense, 'o' for an actuator, 0 when
/// the label matches no known tag prefix.
char nglyph_io_prefix_type(const char* label);

/// A connection: drawn segments from one source end to one or more target ends.
class CGlyph : public DGlyph {
  public:
    CGlyph();
    ~CGlyph() override;

    int gclass() override;
    void draw(Canvas& can, DGlyph* highlighted) override;
    /// Connections are edited point by point: no dialog, no move, no snap.
    void win_props() override;
    int read_file(const char* fname) override;
    int read_file(std::FILE* fp) override;
    int write_file(const char* fname) override;
    int write_file(std::FILE* fp) override;
    float dist(float xx, float yy) override;
    void relocate(float dx, float dy) override;
    void snap_to(float sx, float sy) override;

    /// Deletes all target ends and segments and detaches `from`; with `deep` also the base.
    void deallocate(int deep);

    /// Stores the segment end point nearest to (xx, yy); 1, or 0 when there are no segments.
    int nearest_pt(float xx, float yy, float* nx, float* ny);
    /// Moves every point exactly equal to (oldx, oldy) to (newx, newy).
    void drag_pts(float oldx, float oldy, float newx, float newy);
    /// Takes ownership of `v` and puts it at the head of the segment list.
    void add_vec(NVec* v, int recalc);
    /// Unlinks `v` (ownership passes to the caller); nothing when `v` is not in the list.
    void remove_vec(NVec* v, int recalc);
    /// Takes ownership of `cc` and puts it at the head of the target ends.
    void add_to(CConn* cc, int recalc);
    /// Unlinks `cc` (ownership passes to the caller); nothing when absent.
    void remove_to(CConn* cc, int recalc);
    /// Recomputes the box from the `from` point and the segment end points.
    void recalc_size();
    /// The first target end whose point equals (xx, yy) exactly, or null.
    CConn* is_a_to(float xx, float yy);

    CConn from;
    CConn* to = nullptr;
    int nvecs = 0;
    NVec* vecs = nullptr;
};
