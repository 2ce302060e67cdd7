// The design compiler: neuron groups become consecutive blocks of the brain, connection nets
// become links with interpolated weights, and "$" labels bind groups to organs.
#include <strings.h>
#include <numbers>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "beast/beast.h"
#include "beast/organs.h"
#include "platform/graphics.h"
#include "window/tstamp.h"

namespace {

/// A message on the error stream, then a pause so it can be read over the graphics screen.
__attribute__((format(printf, 2, 3))) void complain(unsigned seconds, const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
    if (seconds > 0) sleep_seconds(seconds);
}

// The first factor is widened before multiplying, so the whole product is computed in 64 bits and
// an oversized group can still be compared with a limit. A 4 by 3 by 2 group gives 24.
std::int64_t group_size(const NGlyph& g) {
    return std::int64_t(g.xreps) * g.yreps * g.zreps;
}

// The cast is unchecked: it holds only while the design list contains nothing but neuron groups.
NGlyph* next_group(NGlyph* g) {
    return static_cast<NGlyph*>(g->next);
}

// Case is ignored and whatever follows the first `length` characters is not looked at, which
// leaves room for parameters behind a tag.
bool starts_with(const char* label, const char* tag, std::size_t length) {
    return strncasecmp(label, tag, length) == 0;
}

bool starts_with(const char* label, const char* tag) {
    return starts_with(label, tag, std::strlen(tag));
}

/// True when `label` begins with an array organ's tag as far as the label check compares it
/// (the organ compilers then match their own, sometimes longer, prefixes).
bool names_array_organ(const char* label) {
    for (const GroupOrganTag& t : {whisker_tag, eye_tag}) {
        if (starts_with(label, t.design_tag, t.check_length)) return true;
    }
    for (const TargetOrgan& t : target_organs) {
        if (starts_with(label, t.design_tag, t.check_length)) return true;
    }
    return false;
}

/// Binds the entries of one target-value organ from the groups that carry its tag.
int compile_target_organ(Beast& b, const TargetOrgan& organ) {
    // The table entry holds pointers to members. Applying them to `b` passes the creature's own
    // count and arrays by reference, so compile_varray fills them in place.
    return b.compile_varray(organ.is_output ? 1 : 0, b.*organ.num, organ.design_tag, b.*organ.refs,
                            b.*organ.targets);
}

/// One axis of a connection walk: positions and weights at both ends, their steps and how
/// many steps the axis takes. All values are 32-bit floats.
struct Axis {
    // Positions stay fractional while walking; compile_stims truncates them to whole indexes only
    // when it looks up a neuron.
    float ps, pd;  ///< source and destination positions
    float ws, wd;  ///< source and destination weights
    float ps_step = 0.0f, pd_step = 0.0f, ws_step = 0.0f, wd_step = 0.0f;
    std::int64_t count = 1;

    void advance() {
        ps = ps + ps_step;
        pd = pd + pd_step;
        wd = wd + wd_step;
        ws = ws + ws_step;
    }
};

/// Sets up one axis: the longer of the two runs is walked one index at a time and the
/// shorter one is stretched over it; weights run from their start to their end value.
Axis setup_axis(short s_start, short s_end, float s_wstart, float s_wend, short d_start,
                short d_end, float d_wstart, float d_wend) {
    // Example: source 0 to 4 and destination 0 to 2 give length 4, steps 1 and 0.5, and count 5.
    // The destination runs 0, 0.5, 1, 1.5, 2, which truncates to 0, 0, 1, 1, 2, so neighbouring
    // source indexes share a destination.
    Axis a;
    a.ps = static_cast<float>(s_start);
    a.pd = static_cast<float>(d_start);
    a.ws = s_wstart;
    a.wd = d_wstart;
    const float ds = static_cast<float>(s_end - s_start);
    const float dd = static_cast<float>(d_end - d_start);
    const float ads = std::fabs(ds);
    const float add = std::fabs(dd);
    const float length = ads > add ? ads : add;
    // Equal runs pair index with index, each in its own direction: 0 to 3 against 3 to 0 steps by
    // 1 and -1 and makes the pairs 0-3, 1-2, 2-1 and 3-0.
    if (ads == add) {
        a.ps_step = ds > 0.0f ? 1.0f : -1.0f;
        a.pd_step = dd > 0.0f ? 1.0f : -1.0f;
        // Here both runs are single points. The count is 1, so the step is applied only after the
        // last use of the position.
        if (ds == 0.0f) a.ps_step = a.pd_step = 1.0f;
    } else if (ads > add) {
        // The longer run's own step comes out as exactly 1 or -1, and dividing by the absolute
        // length keeps the direction of both runs.
        a.ps_step = ds / ads;
        a.pd_step = dd / ads;
    } else {
        a.pd_step = dd / add;
        a.ps_step = ds / add;
    }
    // A single point has no length to divide by. Its weight steps stay 0 and only the start
    // weights count, whatever the end weights say.
    if (length != 0.0f) {
        a.wd_step = static_cast<float>((double(d_wend) - double(d_wstart)) / double(length));
        a.ws_step = static_cast<float>((double(s_wend) - double(s_wstart)) / double(length));
    }
    // Both ends are included, hence one more position than the distance between them; even a
    // zero-length axis is visited once.
    a.count = static_cast<std::int64_t>(length) + 1;
    return a;
}

Axis setup_x(const CRange& s, const CRange& d) {
    return setup_axis(s.xs, s.xe, s.xsw, s.xew, d.xs, d.xe, d.xsw, d.xew);
}
Axis setup_y(const CRange& s, const CRange& d) {
    return setup_axis(s.ys, s.ye, s.ysw, s.yew, d.ys, d.ye, d.ysw, d.yew);
}
Axis setup_z(const CRange& s, const CRange& d) {
    return setup_axis(s.zs, s.ze, s.zsw, s.zew, d.zs, d.ze, d.zsw, d.zew);
}

/// Links one connection end pair makes: the product of its three loop counts.
std::int64_t links_of(const CRange& s, const CRange& d) {
    // The counts come from the same setup functions the walk uses, so the result equals the number
    // of innermost steps in compile_stims. Counts of 5, 3 and 1 make 15 links.
    return setup_x(s, d).count * setup_y(s, d).count * setup_z(s, d).count;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The whole compile

int Beast::compile_design() {
    // Progress box in the middle of the screen; the caller restores its own viewport.
    const int maxx = getmaxx();
    const int maxy = getmaxy();
    // From here on drawing coordinates are relative to the box, and the final 1 turns clipping on.
    // With maxx at 640 the box spans 160 to 480, a width of 320, which is why the calls below use
    // maxx / 2 as the right edge.
    setviewport(maxx / 2 - maxx / 4, maxy / 2 - maxy / 4, maxx / 2 + maxx / 4, maxy / 2 + maxy / 4,
                1);
    setfillstyle(SOLID_FILL, 0);
    bar(0, 0, maxx / 2, maxy / 2);
    setcolor(14);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    rectangle(1, 1, maxx / 2 - 1, maxy / 2 - 1);
    rectangle(3, 3, maxx / 2 - 3, maxy / 2 - 3);
    outtextxy(10, maxy / 4, "Compiling Beast Design...");

    deallocate_neurons();

    // Sizing. The count stays 0 until the brain exists, so a failure here leaves no count
    // without neurons behind it.
    std::int64_t total = 0;
    // Each group's block starts where the previous one ended: sizes 4, 6 and 2 get start indexes
    // 0, 4 and 10 and a total of 12. The links and organs below all find their neurons through
    // these start indexes.
    for (NGlyph* g = n_design; g; g = next_group(g)) {
        if (g->xreps <= 0 || g->yreps <= 0 || g->zreps <= 0) {
            complain(1, "\aBeast::compile_design: reps <= 0 ?\n");
            return COMPILE_FAILED;
        }
        g->compile_index = static_cast<long>(total);
        total += group_size(*g);
        // Testing after every group stops the sum soon after it passes the limit, before it is
        // narrowed to 32 bits below.
        if (total > BEAST_MAX_NEURONS) {
            complain(1, "\aBeast::compile_design: design has more than %ld neurons\n",
                     static_cast<long>(BEAST_MAX_NEURONS));
            return COMPILE_FAILED;
        }
    }
    if (total <= 0) {
        complain(1, "\aBeast::compile_design: No neurons to compile in design?\n");
        return COMPILE_FAILED;
    }
    ncount = static_cast<std::int32_t>(total);
    // The counting pass increments `nstims`, so it depends on getting fresh neurons here.
    brain = std::make_unique<Neuron[]>(static_cast<std::size_t>(ncount));

    // The order is fixed: the first call counts the links and allocates room, the second fills
    // them in. The second result needs no test, since a failure is returned only from the sizing
    // part.
    if (compile_stims(1) != COMPILE_OK) return COMPILE_FAILED;
    compile_stims(0);

    for (NGlyph* g = n_design; g; g = next_group(g)) {
        // The settings belong to the group in the design but are read per neuron later, so they
        // are copied over its whole block.
        const std::int64_t first = g->compile_index;
        for (std::int64_t k = first; k < first + group_size(*g); ++k) {
            brain[k].stimin_seek = g->stimin_seek;
            brain[k].stimin_leak = g->stimin_leak;
            brain[k].charge_sustain = g->charge_sustain;
        }
    }

    for (NGlyph* g = n_design; g; g = next_group(g)) {
        // Labels without a leading "$" are free text and bind nothing.
        if (g->label[0] != '$') continue;
        bool known = false;
        // A group bound as a whole: its label must equal the tag.
        for (const ScalarOrgan& t : scalar_organs) {
            if (strcasecmp(g->label, t.design_tag) != 0) continue;
            // A scalar organ is tied to the first neuron of the group, however large the group is.
            // If two groups carry the same label, the later one in the list ends up in the
            // reference.
            Neuron* np = &brain[g->compile_index];
            this->*t.ref = np;
            // A negative table value means the organ leaves the neuron's output mark as it is.
            if (t.is_out >= 0) np->is_out = static_cast<std::int16_t>(t.is_out);
            known = true;
            break;
        }
        // Array organs are only recognized here; their entries are bound after this loop, once
        // every label has been accepted.
        if (!known && !names_array_organ(g->label)) {
            complain(4, "Beast::compile_design: Unrecognized I/O label [%s]\n", g->label);
            return COMPILE_FAILED;
        }
    }

    // The results are used as truth values, which relies on COMPILE_OK being zero. Organs store
    // addresses of neurons, so this must follow the allocation of the brain.
    if (compile_eyes() || compile_bumpers()) return COMPILE_FAILED;
    for (const TargetOrgan& organ : target_organs) {
        if (compile_target_organ(*this, organ) != COMPILE_OK) return COMPILE_FAILED;
    }
    // Probes are optional: every path through compile_probes returns COMPILE_OK, so there is no
    // result to test.
    compile_probes();
    return COMPILE_OK;
}

// ---------------------------------------------------------------------------------------------
// Links

void Beast::reset_neuron_compile_offsets() {
    // In a neuron, `compile_index` is the next free slot in its link array, unlike the field of
    // the same name in a group, which is the start of its block.
    for (std::int32_t i = 0; i < ncount; ++i) brain[i].compile_index = 0;
}

// With a nonzero argument this counts links per source neuron and allocates their arrays; with
// zero it writes the links. Both passes share one walk, so any change to the loops must keep the
// sequence of source neurons identical in both.
int Beast::compile_stims(int size_and_allocate) {
    links_changed();
    reset_neuron_compile_offsets();
    if (size_and_allocate) {
        // The walk below takes one step per link: a net that would make more links than any
        // brain may hold is refused before it is walked.
        std::int64_t links = 0;
        for (DGlyph* c = c_design; c; c = c->next) {
            const CGlyph& cg = *static_cast<CGlyph*>(c);
            for (const CConn* d = cg.to; d; d = d->next) {
                links += links_of(cg.from.range, d->range);
                // The running sum is tested per destination, so the refusal comes before any
                // neuron has been touched.
                if (links > BEAST_MAX_STIMS) {
                    complain(1, "\aBeast::compile_stims: design has more than %lld links\n",
                             static_cast<long long>(BEAST_MAX_STIMS));
                    return COMPILE_FAILED;
                }
            }
        }
    }

    for (DGlyph* c = c_design; c; c = c->next) {
        const CGlyph& cg = *static_cast<CGlyph*>(c);
        const CConn& src = cg.from;
        const CRange& s = src.range;
        for (const CConn* dst = cg.to; dst; dst = dst->next) {
            const CRange& d = dst->range;
            Axis az = setup_z(s, d);
            for (std::int64_t iz = 0; iz < az.count; ++iz, az.advance()) {
                // The inner axes are set up anew for every outer step so that they restart at
                // their first position and weight.
                Axis ay = setup_y(s, d);
                for (std::int64_t iy = 0; iy < ay.count; ++iy, ay.advance()) {
                    Axis ax = setup_x(s, d);
                    for (std::int64_t ix = 0; ix < ax.count; ++ix, ax.advance()) {
                        const std::int32_t i =
                            brain_index(src.who, static_cast<int>(ax.ps), static_cast<int>(ay.ps),
                                        static_cast<int>(az.ps));
                        Neuron& from = brain[i];
                        // Links are stored with the source neuron, so counting needs only the
                        // source index; the destination is not looked up in this pass.
                        if (size_and_allocate) {
                            ++from.nstims;
                            continue;
                        }
                        const std::int32_t j =
                            brain_index(dst->who, static_cast<int>(ax.pd), static_cast<int>(ay.pd),
                                        static_cast<int>(az.pd));
                        // Both passes walk alike, so the array always has room; the test
                        // only keeps a fill without its counting pass inside the array.
                        if (from.compile_index >= from.nstims) continue;
                        Stim& st = from.s[from.compile_index];
                        // The link holds the address of its destination, so it stays valid only as
                        // long as this brain array does.
                        st.ptr = &brain[j];
                        // The strength is the product of the interpolated weights of both ends on
                        // all three axes, rounded to float once at the end. With 0.5 at the source
                        // x, 0.5 at the destination x and 1 elsewhere the link gets 0.25; a zero
                        // on any axis makes it zero.
                        st.w = static_cast<float>(double(ax.wd) * double(ay.wd) * double(az.wd) *
                                                  double(ax.ws) * double(ay.ws) * double(az.ws));
                        st.set_rates(d.learn_rate, d.forget_rate);
                        // One learning link is enough to mark the source neuron, and later links
                        // without learning do not clear the mark.
                        if (d.learn_rate != Stim::no_learn) from.has_learn = 1;
                        ++from.compile_index;
                    }
                }
            }
        }
    }

    // Allocation waits until the walk is over because a neuron's links may come from several nets.
    // Neurons without links get no array.
    if (size_and_allocate) {
        for (std::int32_t k = 0; k < ncount; ++k) {
            Neuron& n = brain[k];
            if (n.nstims > 0) n.allocate_stims(n.nstims);
            n.compile_index = 0;
        }
    }
    return COMPILE_OK;
}

// Turns a group id and a position inside the group into an index of the brain. Both failures are
// reported and answered with 0, a real neuron, so the caller does not stop. The brain must
// therefore hold at least one neuron, which compile_design ensures first.
std::int32_t Beast::brain_index(long nglyph_id, int gx, int gy, int gz) {
    const NGlyph* g = find_nglyph(nglyph_id);
    if (g == nullptr) {
        complain(3, "\aBeast::brain_index: No such index?\n");
        return 0;
    }
    const std::int64_t index = std::int64_t(g->compile_index) + g->neuron_offset(gx, gy, gz);
    // The bound is the whole brain, not the block of this group.
    if (index < 0 || index >= ncount) {
        complain(3, "\aBeast::brain_index: Out of range\n");
        return 0;
    }
    return static_cast<std::int32_t>(index);
}

// ---------------------------------------------------------------------------------------------
// Organs

int Beast::compile_eyes() {
    // The first walk sizes the array and the second parses the labels and fills it, so both must
    // select groups by the same test.
    std::int64_t eyes = 0;
    for (NGlyph* g = n_design; g; g = next_group(g)) {
        if (starts_with(g->label, eye_tag.design_tag)) eyes += group_size(*g);
    }
    if (eyes <= 0) return COMPILE_OK;
    if (eyes > BEAST_MAX_ORGANS) {
        complain(3, "\aBeast::compile_eyes: more than %d eyes\n", BEAST_MAX_ORGANS);
        return COMPILE_FAILED;
    }
    num_optical = static_cast<short>(eyes);
    optical = std::make_unique<OptAngle[]>(static_cast<std::size_t>(eyes));

    int next_eye = 0;
    for (NGlyph* g = n_design; g; g = next_group(g)) {
        if (!starts_with(g->label, eye_tag.design_tag)) continue;
        // The unit applies to the numbers that follow it, until the next D or R. After a D, "H90"
        // stores about 1.571 radians; without it the 90 is taken as radians. The defaults below
        // are already in radians.
        double factor = 1.0;
        double headings[3] = {0.0, 0.0, 0.0};
        double spread[3] = {std::numbers::pi / 4, std::numbers::pi / 4, std::numbers::pi / 4};
        double focus[3] = {0.0, 0.0, 0.0};
        int band = 0;
        const char* p = g->label + 4;
        while (*p != '\0') {
            const char code = *p++;
            double* values = nullptr;
            const char* bad = nullptr;
            switch (code) {
                case 'B':
                case 'b': {
                    int v;
                    p = beast_iconv(p, v);
                    if (p == nullptr) {
                        complain(3, "\aBeast::compile_eyes: Bad band info\n");
                        return COMPILE_FAILED;
                    }
                    if (v < 0 || v > 3) {
                        complain(3,
                                 "\aBeast::compile_eyes: Band %d is not a colour band "
                                 "(0 grey, 1 red, 2 green, 3 blue)\n",
                                 v);
                        return COMPILE_FAILED;
                    }
                    band = v;
                    // Here `continue` resumes the scan of the label, while the cases that end in
                    // `break` go on to read a number below the switch.
                    continue;
                }
                case 'D':
                case 'd':
                    factor = std::numbers::pi / 180.0;
                    continue;
                case 'R':
                case 'r':
                    factor = 1.0;
                    continue;
                case 'H':
                case 'h':
                    values = headings;
                    bad = "\aBeast::compile_eyes: Bad heading info\n";
                    break;
                case 'S':
                case 's':
                    values = spread;
                    bad = "\aBeast::compile_eyes: Bad spread info\n";
                    break;
                case 'F':
                case 'f':
                    values = focus;
                    bad = "\aBeast::compile_eyes: Bad focus info\n";
                    break;
                default:
                    // Characters that are no parameter letter are skipped, which is also how the
                    // blanks between parameters are passed.
                    continue;
            }
            int axis = 0;
            // The letters x, y and z select entries 0, 1 and 2; without one the value goes to
            // entry 0. Only lower case is accepted here, unlike the parameter letters.
            if (*p == 'x' || *p == 'y' || *p == 'z') axis = *p++ - 'x';
            double v;
            // The number must follow directly and end at a blank or the end of the label: "H90
            // S45" is read as two parameters, while "H90S45" and "H 90" are refused.
            p = beast_dconv(p, v);
            if (p == nullptr) {
                complain(3, "%s", bad);
                return COMPILE_FAILED;
            }
            values[axis] = v * factor;
        }

        const std::int64_t first = g->compile_index;
        // The spread reaches to both sides of the heading. With 4 columns, heading 0 and a spread
        // of 45 degrees the step is 22.5, giving -45, -22.5, 0 and 22.5: the upper edge itself is
        // not used. The division relies on compile_design having refused groups with zero reps.
        const double step = 2.0 * spread[0] / g->xreps;
        for (int gz = 0; gz < g->zreps; ++gz) {
            for (int gy = 0; gy < g->yreps; ++gy) {
                // The angle restarts with each row, so neurons in the same column look in the same
                // direction.
                double h = headings[0] - spread[0];
                for (int gx = 0; gx < g->xreps; ++gx) {
                    // The index runs on across groups, so several eye groups are appended one
                    // after another.
                    OptAngle& eye = optical[next_eye++];
                    eye.angle = h;
                    eye.focus = focus[0];
                    eye.band = static_cast<std::int8_t>(band);
                    eye.np = &brain[first + g->neuron_offset(gx, gy, gz)];
                    h = h + step;
                }
            }
        }
    }
    return COMPILE_OK;
}

int Beast::compile_bumpers() {
    std::int64_t whiskers = 0;
    for (NGlyph* g = n_design; g; g = next_group(g)) {
        if (!starts_with(g->label, whisker_tag.design_tag)) continue;
        float length;
        // A label without a readable number gives 0.1, and a number above 0.5 gives 0: "0.3" is
        // kept, "0.7" becomes 0. With several groups the last one decides.
        if (std::sscanf(g->label + 8, "%g", &length) != 1) {
            bumper_length = 0.1f;
        } else if (length > 0.5f) {
            bumper_length = 0.0f;
        } else {
            bumper_length = length;
        }
        whiskers += group_size(*g);
    }
    if (whiskers <= 0) return COMPILE_OK;
    if (whiskers > BEAST_MAX_ORGANS) {
        complain(3, "\aBeast::compile_bumpers: more than %d whiskers\n", BEAST_MAX_ORGANS);
        return COMPILE_FAILED;
    }
    num_bumper = static_cast<short>(whiskers);
    bumper = std::make_unique<Neuron*[]>(static_cast<std::size_t>(whiskers));

    bool laid_out = false;
    for (NGlyph* g = n_design; g; g = next_group(g)) {
        if (!starts_with(g->label, whisker_tag.design_tag)) continue;
        if (laid_out) {
            std::fputs("Beast:compile_bumpers: Only one input allowed to be called $Whisker\n",
                       stderr);
        }
        laid_out = true;
        // The whiskers share a full turn evenly: 8 of them are a quarter of pi apart.
        bumper_angle = static_cast<float>(2.0 * std::numbers::pi / num_bumper);
        // A length given with the letter L replaces the one found by the first walk; other
        // characters are skipped.
        for (const char* p = g->label + 7; *p != '\0';) {
            const char code = *p++;
            if (code != 'L' && code != 'l') continue;
            double v;
            p = beast_dconv(p, v);
            if (p == nullptr) {
                complain(3, "\aBeast::compile_bumpers: Bad heading info\n");
                return COMPILE_FAILED;
            }
            bumper_length = static_cast<float>(v);
        }
        // Every whisker group fills the array from its start: only one is meant to exist.
        int k = 0;
        const std::int64_t first = g->compile_index;
        for (int gz = 0; gz < g->zreps; ++gz) {
            for (int gy = 0; gy < g->yreps; ++gy) {
                for (int gx = 0; gx < g->xreps; ++gx) {
                    bumper[k++] = &brain[first + g->neuron_offset(gx, gy, gz)];
                }
            }
        }
    }
    return COMPILE_OK;
}

// Builds parallel arrays with one entry per matching group: `a[f]` is the neuron and `targets[f]`
// the value written behind the tag. Entries follow the order of the groups in the design.
int Beast::compile_varray(int is_out_flag, short& num, const char* label,
                          std::unique_ptr<Neuron*[]>& a, std::unique_ptr<float[]>& targets) {
    std::int64_t count = 0;
    for (NGlyph* g = n_design; g; g = next_group(g)) {
        if (!starts_with(g->label, label)) continue;
        // This only reports. A larger group still counts as a single entry and is represented by
        // its first neuron.
        if (g->xreps != 1 || g->yreps != 1 || g->zreps != 1)
            complain(1, "Beast::compile_varray: xreps and yreps and zreps must be 1\n");
        ++count;
    }
    if (count <= 0) {
        num = 0;
        return COMPILE_OK;
    }
    if (count > BEAST_MAX_ORGANS) {
        complain(1, "\aBeast::compile_varray: more than %d groups called %s\n", BEAST_MAX_ORGANS,
                 label);
        return COMPILE_FAILED;
    }
    num = static_cast<short>(count);
    a = std::make_unique<Neuron*[]>(static_cast<std::size_t>(count));
    targets = std::make_unique<float[]>(static_cast<std::size_t>(count));
    const std::size_t tag_length = std::strlen(label);
    int f = 0;
    for (NGlyph* g = n_design; g; g = next_group(g)) {
        if (!starts_with(g->label, label)) continue;
        float target;
        // The value starts right behind the tag, so a tag followed by "0.25" yields 0.25. A
        // missing value is reported and replaced by 0.1, and the compile goes on.
        if (std::sscanf(g->label + tag_length, "%g", &target) != 1) {
            complain(1, "Beast::compile_varray: %s must be followed by a target value\n", label);
            target = 0.1f;
        }
        targets[f] = target;
        a[f] = &brain[g->compile_index];
        // The flag is the same for all entries of the organ: 1 for an output organ and 0 for an
        // input.
        a[f]->is_out = static_cast<std::int16_t>(is_out_flag);
        ++f;
    }
    return COMPILE_OK;
}

int Beast::compile_nose() {
    // This and the four functions below rebuild one organ through the same table that
    // compile_design loops over, so each index constant must match its row.
    return compile_target_organ(*this, target_organs[NOSE_ORGAN]);
}

int Beast::compile_smell() {
    return compile_target_organ(*this, target_organs[SMELL_ORGAN]);
}

int Beast::compile_left_ear() {
    return compile_target_organ(*this, target_organs[LEFT_EAR_ORGAN]);
}

int Beast::compile_right_ear() {
    return compile_target_organ(*this, target_organs[RIGHT_EAR_ORGAN]);
}

int Beast::compile_voice() {
    return compile_target_organ(*this, target_organs[VOICE_ORGAN]);
}

int Beast::compile_probes() {
    // Only a group that is still part of this design (and so has a place in the brain).
    bool in_design = false;
    // The probe group is compared by address and not read until it is found in the list; a null
    // pointer matches no group.
    for (NGlyph* g = n_design; g; g = next_group(g)) in_design = in_design || g == probe_nglyph;
    if (!in_design) return COMPILE_OK;
    std::int64_t n = group_size(*probe_nglyph);
    if (n > BEAST_MAX_ORGANS) {
        std::fprintf(stderr, "Beast::compile_probes: only the first %d neurons are probed\n",
                     BEAST_MAX_ORGANS);
        // Unlike too many eyes or whiskers, an oversized probe group is cut down and does not fail
        // the compile.
        n = BEAST_MAX_ORGANS;
    }
    num_probes = static_cast<short>(n);
    probes = std::make_unique<Neuron*[]>(static_cast<std::size_t>(n));
    // The probes follow the storage order of the block, so a clipped group keeps its lowest brain
    // indexes.
    for (std::int64_t k = 0; k < n; ++k) probes[k] = &brain[probe_nglyph->compile_index + k];
    return COMPILE_OK;
}

// ---------------------------------------------------------------------------------------------
// Number readers of the tag parameters

namespace {

bool ends_number(char c) {
    return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// Returns the position of the blank or terminator that ended the number, or null if the text is
// malformed. "-1.5" is built as 1, then 1 + 5 * 0.1, and negated at the end. Exponents are not
// understood: an "e" is refused like any other letter.
const char* beast_dconv(const char* s, double& v) {
    v = 0.0;
    double sign = 1.0;
    double place = 0.1;
    bool fraction = false;
    bool digits = false;
    for (; !ends_number(*s); ++s) {
        const char c = *s;
        if (c == '+') {
            sign = 1.0;
        } else if (c == '-') {
            sign = -1.0;
        } else if (c == '.') {
            if (fraction) return nullptr;
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (fraction) {
                v = v + (c - '0') * place;
                place = place * 0.1;
            } else {
                v = v * 10.0 + (c - '0');
            }
        } else {
            return nullptr;
        }
    }
    // An empty text, a lone sign or a lone point has no digit and is refused, so a parameter
    // letter cannot stand without its number.
    if (!digits) return nullptr;
    v = v * sign;
    return s;
}

// Follows the same contract as beast_dconv, but a decimal point is refused too. On failure `v` may
// hold a partial value, so callers must test the returned pointer first.
const char* beast_iconv(const char* s, int& v) {
    v = 0;
    int sign = 1;
    bool digits = false;
    for (; !ends_number(*s); ++s) {
        const char c = *s;
        if (c == '+') {
            sign = 1;
        } else if (c == '-') {
            sign = -1;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            v = v * 10 + (c - '0');
            // Testing after each digit also keeps the next multiplication far from overflowing an
            // int. The value 32768 passes here because the sign is applied only later.
            if (v > 32768) return nullptr;  // no 16-bit value has this many digits
        } else {
            return nullptr;
        }
    }
    if (!digits) return nullptr;
    v = v * sign;
    // With the sign known, -32768 is accepted and +32768 is refused.
    if (v > 32767) return nullptr;
    return s;
}
