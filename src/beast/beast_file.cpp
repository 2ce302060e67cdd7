// The beast file: its reader and writer.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>

#include "beast/beast.h"
#include "beast/organs.h"
#include "kwfile/kwfile.h"
#include "platform/paths.h"
#include "window/tstamp.h"

namespace {

/// The shortest link entry of a beast file: "connect 0 0 0 0" and a separator.
constexpr long MIN_CONNECT_BYTES = 16;

/// An organ count up to this is taken whatever follows it (hand-written files and files whose
/// writer announces entries it does not fill); a larger one needs a file long enough to list
/// its entries, so a short file cannot ask for much memory with many such counts.
constexpr long ORGAN_COUNT_SLACK = 64;

// The number of rows in target_organs. It also sizes organ_index_, so a row added to the table
// gets its own read position without a change here.
constexpr int TARGET_ORGANS = sizeof target_organs / sizeof target_organs[0];

/// Reads one beast body. Keeps the running state of the element commands.
class BodyReader {
  public:
    BodyReader(Beast& beast, FILE* fp) : b_(beast), fp_(fp) {}

    /// 0 read; 3 failed (beast emptied); 3 after an unknown word (beast left as it is).
    int run();

  private:
    // Ok lets run() go on to the next word, Fail makes it empty the beast, and BadWord makes it
    // stop without emptying it.
    enum class Step { Ok, Fail, BadWord };

    Step command(const char* word);
    // Overwrites word_, which is also the buffer run() hands to command() as the keyword. A
    // handler that calls this must not look at the keyword afterwards.
    bool read_word() { return kw::read_word(fp_, word_, sizeof word_); }
    bool read_long(long& v) { return std::fscanf(fp_, "%ld", &v) == 1; }
    // fscanf accepts "nan" and "inf" as floats, so the finite test is what keeps them out. The
    // value is stored in `v` even when it is refused; callers that read straight into a beast
    // field rely on run() emptying the beast after the failure.
    bool read_float(float& v) { return std::fscanf(fp_, "%g", &v) == 1 && bo_all_finite(v); }
    void skip_line();
    /// False after a message when a neuron lists fewer "connect" lines than its num_stims: a
    /// link with no target would be written back as a link to neuron 0.
    bool links_filled() const;

    /// The neuron with index `index`, or null after a message naming `keyword` and `index`.
    Neuron* neuron_at(const char* keyword, long index);
    /// False after a message when `n` is not a count from 0 to `max`.
    bool count_ok(const char* keyword, long n, long max);
    /// count_ok for an organ count, which must also fit the rest of the file: entries at
    /// least as long as `shortest_entry` and a separator each.
    bool organ_count_ok(const char* keyword, long n, const char* shortest_entry);

    bool num_neurons();
    bool num_stims();
    bool connect();
    bool neuron_param(float Neuron::*field);
    bool num_optical();
    bool optical();
    bool num_bumper();
    bool bumper();
    bool num_probes();
    bool probe();
    bool num_target_organ(int k);
    bool target_organ_entry(int k);
    bool scalar_binding(const ScalarOrgan& s);
    bool n_design();
    bool c_design();
    bool probe_nglyph();

    Beast& b_;
    FILE* fp_;
    // Sized for a path rather than a keyword, because "glyphfile" reads the drawing's file name
    // into it.
    char word_[HOST_PATH_MAX];
    // Multiplies the angles of "optical" lines that come later in the file. Degrees are the
    // default: an angle of 90 is stored as 90 * pi / 180, about 1.5708. After "radians" the factor
    // is 1 and angles are stored as written.
    double angle_factor_ = std::numbers::pi / 180.0;
    // The neuron chosen by the last "neuron" line; "num_stims", "connect" and the parameter words
    // act on it. It points into the beast's brain array, so it must be cleared whenever that array
    // is replaced.
    Neuron* current_ = nullptr;
    // The link slot of current_ that the next "connect" fills. Only num_stims() sets it back to 0,
    // not the choice of another neuron, so a neuron's "num_stims" has to come before its links.
    std::int32_t stim_index_ = 0;
    // The sum of the link counts announced so far over the whole brain, held against
    // BEAST_MAX_STIMS. It is 64 bits wide so that adding a new count cannot overflow before the
    // comparison.
    std::int64_t total_stims_ = 0;
    // This and the following positions give the slot the next entry line fills. Each goes up only
    // when an entry is accepted, so the filled entries lie together at the front of their array.
    int eye_index_ = 0;
    int bumper_index_ = 0;
    int probe_index_ = 0;
    int organ_index_[TARGET_ORGANS] = {};
};

// Reads word by word until "endbeast", starting from an emptied beast. The commands are
// independent of line breaks, since each handler takes exactly the arguments it needs from the
// stream.
int BodyReader::run() {
    b_.deallocate(1);
    for (;;) {
        // Running out of words before "endbeast" counts as damage, so a file that was cut short is
        // not kept, even if all it holds is well formed.
        if (!read_word()) {
            b_.deallocate(1);
            return FILE_BAD;
        }
        if (kw::is_word(word_, "endbeast")) {
            // This can only be checked at the end: "num_stims" sizes the array first and the
            // "connect" lines fill it one at a time, so unfilled slots are normal while reading.
            if (!links_filled()) {
                b_.deallocate(1);
                return FILE_BAD;
            }
            // The links keep their learning rates in the file; which neurons have learning
            // links follows from them, so a brain read back learns as it did when written.
            for (std::int32_t i = 0; i < b_.ncount; ++i) b_.brain[i].set_has_learn();
            // num_stims() and connect() change links without making this call themselves, so this
            // one covers all of them once the brain is complete.
            b_.links_changed();
            return 0;
        }
        const Step step = command(word_);
        // The beast keeps what was read so far here, but only a caller of the FILE* overload sees
        // that; the overload that takes a file name empties the beast on every failure after
        // opening.
        if (step == Step::BadWord) return FILE_BAD;
        if (step == Step::Fail) {
            b_.deallocate(1);
            return FILE_BAD;
        }
    }
}

// Picks the handler for one keyword. Every branch returns, which matters because `w` is word_
// itself and some handlers overwrite it.
BodyReader::Step BodyReader::command(const char* w) {
    auto ok = [](bool good) { return good ? Step::Ok : Step::Fail; };
    if (kw::is_word(w, "#") || kw::is_word(w, "//")) {
        skip_line();
        return Step::Ok;
    }
    // The qualified call reads the base class's section from the same stream; an unqualified
    // read_file(fp_, ...) would start another beast body.
    if (kw::is_word(w, "boardo")) return ok(b_.BoardO::read_file(fp_) == 0);
    if (kw::is_word(w, "degrees")) {
        angle_factor_ = std::numbers::pi / 180.0;
        return Step::Ok;
    }
    if (kw::is_word(w, "radians")) {
        angle_factor_ = 1.0;
        return Step::Ok;
    }
    if (kw::is_word(w, "num_neurons")) return ok(num_neurons());
    if (kw::is_word(w, "neuron")) {
        long i;
        if (!read_long(i)) return Step::Fail;
        // A bad index leaves current_ null and fails the read, so later lines cannot fall to the
        // neuron chosen before.
        current_ = neuron_at("neuron", i);
        return ok(current_ != nullptr);
    }
    if (kw::is_word(w, "num_stims")) return ok(num_stims());
    if (kw::is_word(w, "connect")) return ok(connect());
    if (kw::is_word(w, "stimin_leak")) return ok(neuron_param(&Neuron::stimin_leak));
    if (kw::is_word(w, "stimin_seek")) return ok(neuron_param(&Neuron::stimin_seek));
    if (kw::is_word(w, "charge_sustain")) return ok(neuron_param(&Neuron::charge_sustain));
    if (kw::is_word(w, "num_optical")) return ok(num_optical());
    if (kw::is_word(w, "optical")) return ok(optical());
    if (kw::is_word(w, "num_bumper")) return ok(num_bumper());
    if (kw::is_word(w, "bumper")) return ok(bumper());
    if (kw::is_word(w, "bumper_length")) return ok(read_float(b_.bumper_length));
    // Each table row supplies a count word and an entry word. The row number is passed on, not
    // just the row, because it also selects the read position in organ_index_.
    for (int k = 0; k < TARGET_ORGANS; ++k) {
        if (kw::is_word(w, target_organs[k].count_word)) return ok(num_target_organ(k));
        if (kw::is_word(w, target_organs[k].entry_word)) return ok(target_organ_entry(k));
    }
    if (kw::is_word(w, "num_probes")) return ok(num_probes());
    if (kw::is_word(w, "probe")) return ok(probe());
    for (const ScalarOrgan& s : scalar_organs) {
        if (kw::is_word(w, s.file_word)) return ok(scalar_binding(s));
    }
    if (kw::is_word(w, "jaw_fatigue")) return ok(read_float(b_.jaw_fatigue));
    if (kw::is_word(w, "fat")) return ok(read_float(b_.fat));
    if (kw::is_word(w, "glyphfile")) {
        // The name replaces the keyword in word_. The drawing is read only if a name was obtained,
        // and a drawing that cannot be read fails the whole beast.
        return ok(kw::read_name(fp_, word_, sizeof word_, "Beast::read_file") &&
                  b_.glyph.read_file(word_) == 0);
    }
    if (kw::is_word(w, "glyph")) return ok(b_.glyph.read_file(fp_) == 0);
    if (kw::is_word(w, "n_design")) return ok(n_design());
    if (kw::is_word(w, "c_design")) return ok(c_design());
    // Compares the first 11 characters, the full length of "ProbeNGlyph", so a longer word that
    // begins this way is taken too.
    if (std::strncmp(w, "ProbeNGlyph", 11) == 0) return ok(probe_nglyph());
    kw::report_bad_command("Beast::read_file", w);
    return Step::BadWord;
}

bool BodyReader::links_filled() const {
    for (std::int32_t i = 0; i < b_.ncount; ++i) {
        const Neuron& n = b_.brain[i];
        for (std::int32_t k = 0; k < n.nstims; ++k) {
            // connect() fills the slots in order, so the index of the first empty one is also the
            // number of links listed. With "num_stims 3" and two "connect" lines, s[2] is empty
            // and the message says only 2 links.
            if (n.s[k].ptr != nullptr) continue;
            std::fprintf(stderr,
                         "\aBeast::read_file: [num_stims %ld] of neuron %ld: only %ld links are "
                         "listed\n",
                         static_cast<long>(n.nstims), static_cast<long>(i), static_cast<long>(k));
            return false;
        }
    }
    return true;
}

// Drops the rest of a comment line, including its newline. `c` is an int so that EOF stays
// distinct from every character value.
void BodyReader::skip_line() {
    int c;
    do {
        c = std::fgetc(fp_);
    } while (c != EOF && c != '\n');
}

// The single place where a file's neuron index becomes a pointer, so every reference is range
// checked. The pointer stays good until num_neurons() replaces the brain.
Neuron* BodyReader::neuron_at(const char* keyword, long index) {
    // The brain is also null after "num_neurons 0", so any index is refused with this message in
    // that case too.
    if (!b_.brain) {
        std::fprintf(stderr, "\aBeast::read_file: [%s %ld] names a neuron before num_neurons\n",
                     keyword, index);
        return nullptr;
    }
    if (index < 0 || index >= b_.ncount) {
        std::fprintf(stderr, "\aBeast::read_file: [%s %ld] names a neuron outside 0 .. %ld\n",
                     keyword, index, static_cast<long>(b_.ncount) - 1);
        return nullptr;
    }
    return &b_.brain[index];
}

// Both ends are allowed. Callers rely on this check before they narrow the count to a smaller
// integer type.
bool BodyReader::count_ok(const char* keyword, long n, long max) {
    if (n >= 0 && n <= max) return true;
    std::fprintf(stderr, "\aBeast::read_file: [%s %ld] is not a count from 0 to %ld\n", keyword, n,
                 max);
    return false;
}

// BEAST_MAX_ORGANS must fit a short, because the callers store the accepted count in one.
bool BodyReader::organ_count_ok(const char* keyword, long n, const char* shortest_entry) {
    if (!count_ok(keyword, n, BEAST_MAX_ORGANS)) return false;
    // The added 1 is the separator: "optical 0 0 0 0" has 15 characters, so an entry takes at
    // least 16 bytes.
    const long entry_bytes = static_cast<long>(std::strlen(shortest_entry)) + 1;
    // The larger of the two limits applies. If the rest of the file has room for 50 entries, 64
    // are still accepted and 65 are refused; with room for 200, the limit is 200.
    if (n <= std::max(ORGAN_COUNT_SLACK, bo_items_left(fp_, entry_bytes))) return true;
    std::fprintf(stderr, "\aBeast::read_file: [%s %ld] is more than the file holds\n", keyword, n);
    return false;
}

bool BodyReader::num_neurons() {
    long n;
    if (!read_long(n) || !count_ok("num_neurons", n, BEAST_MAX_NEURONS)) return false;
    // The old brain goes, and with it every reference into it.
    b_.drop_neuron_refs();
    // The chosen neuron lives in the array about to be freed. With current_ null, link and
    // parameter lines are refused until a "neuron" line picks one from the new brain.
    current_ = nullptr;
    total_stims_ = 0;
    b_.links_changed();
    // The old array is freed before the new one is made, so two brains are never held at once
    // here.
    b_.brain.reset();
    b_.ncount = static_cast<std::int32_t>(n);
    // For a count of 0 the brain stays null, which is what the handlers test before they touch a
    // neuron.
    if (n > 0) b_.brain = std::make_unique<Neuron[]>(static_cast<std::size_t>(n));
    return true;
}

bool BodyReader::num_stims() {
    long n;
    if (!read_long(n) || !b_.brain || current_ == nullptr) return false;
    if (!count_ok("num_stims", n, BEAST_MAX_STIMS)) return false;
    // A repeated "num_stims" replaces the neuron's earlier count, so that count is taken out
    // first. With 100 links in total, 10 of them this neuron's, a new count of 30 gives 100 - 10 +
    // 30 = 120.
    const std::int64_t total = total_stims_ - current_->nstims + n;
    if (total > BEAST_MAX_STIMS) {
        std::fprintf(stderr, "\aBeast::read_file: [num_stims %ld] makes more than %lld links\n", n,
                     static_cast<long long>(BEAST_MAX_STIMS));
        return false;
    }
    // Each link takes at least "connect 0 0 0 0" and a separator in the rest of the file.
    const long can_hold = std::max(BO_COUNT_SLACK, bo_items_left(fp_, MIN_CONNECT_BYTES));
    // Tested before anything is allocated, so a short file with a huge count is refused without
    // asking for the memory. Counts up to BO_COUNT_SLACK pass whatever is left in the file.
    if (n > can_hold) {
        std::fprintf(stderr, "\aBeast::read_file: [num_stims %ld] is more than the file holds\n",
                     n);
        return false;
    }
    // The total is changed only after every check has passed, together with the allocation it
    // accounts for.
    total_stims_ = total;
    current_->allocate_stims(static_cast<std::int32_t>(n));
    stim_index_ = 0;
    return true;
}

// Fills the next link slot of the chosen neuron. The target may be a neuron whose own section
// comes later, because num_neurons() has already created them all.
bool BodyReader::connect() {
    long target;
    float w, learn, forget;
    if (std::fscanf(fp_, "%ld %g %g %g", &target, &w, &learn, &forget) != 4) return false;
    if (!bo_all_finite(w, learn, forget)) return false;
    // The bound on stim_index_ keeps a surplus "connect" line from writing past the array that
    // num_stims() allocated.
    if (!b_.brain || current_ == nullptr || stim_index_ >= current_->nstims) return false;
    Neuron* np = neuron_at("connect", target);
    if (np == nullptr) return false;
    Stim& st = current_->s[stim_index_];
    st.ptr = np;
    st.w = w;
    // A forget rate of 0 is replaced by 10000: "connect 3 0.5 0.1 0" links to neuron 3 with weight
    // 0.5 and passes the rates 0.1 and 10000.
    st.set_rates(learn, forget == 0.0f ? 10000.0f : forget);
    ++stim_index_;
    return true;
}

// One handler for all the float parameters; the member pointer says which field of the chosen
// neuron takes the value.
bool BodyReader::neuron_param(float Neuron::*field) {
    float v;
    if (!read_float(v) || !b_.brain || current_ == nullptr) return false;
    current_->*field = v;
    return true;
}

// A repeated count discards the earlier eyes and starts filling again from slot 0.
bool BodyReader::num_optical() {
    long n;
    if (!read_long(n) || !organ_count_ok("num_optical", n, "optical 0 0 0 0")) return false;
    b_.optical.reset();
    if (n > 0) b_.optical = std::make_unique<OptAngle[]>(static_cast<std::size_t>(n));
    b_.num_optical = static_cast<short>(n);
    eye_index_ = 0;
    return true;
}

bool BodyReader::optical() {
    int band;
    double angle, focus;
    long index;
    if (std::fscanf(fp_, "%d %lf %lf %ld", &band, &angle, &focus, &index) != 4) return false;
    if (!bo_all_finite(angle, focus)) return false;
    // Refuses an "optical" line before any "num_optical", after a count of 0, or beyond the
    // announced count.
    if (!b_.optical || eye_index_ >= b_.num_optical) return false;
    Neuron* np = neuron_at("optical", index);
    if (np == nullptr) return false;
    // The position moves on only here, after the neuron was found, so a refused line uses up no
    // slot.
    OptAngle& eye = b_.optical[eye_index_++];
    eye.np = np;
    // Both angles are kept in radians whatever unit the file uses, which is why write_file()
    // announces "radians".
    eye.angle = angle * angle_factor_;
    eye.focus = focus * angle_factor_;
    eye.band = static_cast<std::int8_t>(band);
    return true;
}

bool BodyReader::num_bumper() {
    long n;
    if (!read_long(n) || !organ_count_ok("num_bumper", n, "bumper 0")) return false;
    b_.bumper.reset();
    b_.num_bumper = static_cast<short>(n);
    if (n > 0) {
        // make_unique sets the pointers to null, so entries that are announced but never listed
        // stay null and the writer can skip them.
        b_.bumper = std::make_unique<Neuron*[]>(static_cast<std::size_t>(n));
        // The full circle divided evenly among the bumpers: 4 bumpers give 2 * pi / 4, about
        // 1.5708 radians each.
        b_.bumper_angle = static_cast<float>(2.0 * std::numbers::pi / static_cast<double>(n));
        bumper_index_ = 0;
    } else {
        // With no bumpers the division above would be by zero, so a fixed angle is set.
        // bumper_index_ can stay as it is, because bumper() refuses entries while the array is
        // null.
        b_.bumper_angle = 0.1f;
    }
    return true;
}

bool BodyReader::bumper() {
    long index;
    if (!read_long(index) || !b_.bumper || bumper_index_ >= b_.num_bumper) return false;
    Neuron* np = neuron_at("bumper", index);
    if (np == nullptr) return false;
    // Stored in file order; the position in the array, not anything on the line, tells one bumper
    // from another.
    b_.bumper[bumper_index_++] = np;
    return true;
}

bool BodyReader::num_probes() {
    long n;
    if (!read_long(n) || !organ_count_ok("num_probes", n, "probe 0")) return false;
    b_.probes.reset();
    b_.num_probes = static_cast<short>(n);
    probe_index_ = 0;
    // Unlisted probes stay null, as with the bumpers.
    if (n > 0) b_.probes = std::make_unique<Neuron*[]>(static_cast<std::size_t>(n));
    return true;
}

bool BodyReader::probe() {
    long index;
    if (!read_long(index) || !b_.probes || probe_index_ >= b_.num_probes) return false;
    Neuron* np = neuron_at("probe", index);
    if (np == nullptr) return false;
    b_.probes[probe_index_++] = np;
    return true;
}

// Serves every row of target_organs through its member pointers. Neurons and target values sit in
// two parallel arrays of the same length, which must be replaced together.
bool BodyReader::num_target_organ(int k) {
    const TargetOrgan& organ = target_organs[k];
    long n;
    // Built from the row's own entry word, followed by the shortest possible index and target
    // value, because the words differ in length between the rows.
    const std::string shortest = std::string(organ.entry_word) + " 0 0";
    if (!read_long(n) || !organ_count_ok(organ.count_word, n, shortest.c_str())) return false;
    (b_.*organ.refs).reset();
    (b_.*organ.targets).reset();
    b_.*organ.num = static_cast<short>(n);
    organ_index_[k] = 0;
    if (n > 0) {
        b_.*organ.refs = std::make_unique<Neuron*[]>(static_cast<std::size_t>(n));
        b_.*organ.targets = std::make_unique<float[]>(static_cast<std::size_t>(n));
    }
    return true;
}

bool BodyReader::target_organ_entry(int k) {
    const TargetOrgan& organ = target_organs[k];
    long index;
    float target;
    if (!read_long(index) || !read_float(target)) return false;
    // A reference, so that the increment at the end moves the stored position of this organ kind
    // and of no other.
    int& at = organ_index_[k];
    if (!(b_.*organ.refs) || at >= b_.*organ.num) return false;
    Neuron* np = neuron_at(organ.entry_word, index);
    if (np == nullptr) return false;
    (b_.*organ.refs)[at] = np;
    (b_.*organ.targets)[at] = target;
    // Marks the neuron as an output only for rows that say so; for the others the flag is left
    // alone rather than cleared.
    if (organ.is_output) np->is_out = 1;
    ++at;
    return true;
}

// Binds an organ that has a single neuron. No count line is needed, and a later line with the same
// word replaces the binding.
bool BodyReader::scalar_binding(const ScalarOrgan& s) {
    long index;
    if (!read_long(index)) return false;
    Neuron* np = neuron_at(s.file_word, index);
    if (np == nullptr) return false;
    b_.*s.ref = np;
    // A negative is_out in the table means that the binding does not touch the neuron's flag; 0
    // and above are stored in it.
    if (s.is_out >= 0) np->is_out = static_cast<std::int16_t>(s.is_out);
    return true;
}

bool BodyReader::n_design() {
    // The word between sections is "NGlyph" in written files; it is not examined. A group
    // whose own section is damaged is kept as far as it was read.
    if (!read_word()) return false;
    while (!kw::is_word(word_, "end_n_design")) {
        auto* g = new NGlyph;
        g->read_file(fp_);
        // Each group goes to the head, so the list runs opposite to the file: groups A, B, C end
        // up as C, B, A.
        g->next = b_.n_design;
        b_.n_design = g;
        if (!read_word()) return false;
    }
    return true;
}

bool BodyReader::c_design() {
    if (!read_word()) return false;
    while (!kw::is_word(word_, "end_c_design")) {
        // Held by a unique_ptr until it has been read whole. Unlike a group, a damaged connection
        // is freed at once and fails the read, and it never enters the list.
        auto g = std::make_unique<CGlyph>();
        if (g->read_file(fp_) != 0) return false;
        g->next = b_.c_design;
        b_.c_design = g.release();
        if (!read_word()) return false;
    }
    return true;
}

// The serial is looked up among the groups read so far, so this line must follow the n_design
// section, as it does in written files. A serial that is not found leaves the beast without a
// probe group but does not fail the read.
bool BodyReader::probe_nglyph() {
    long serial;
    if (!read_long(serial)) return false;
    b_.probe_nglyph = b_.find_nglyph(serial);
    if (b_.probe_nglyph == nullptr) {
        std::fputs("Warning -- probe NGlyph not found\n", stderr);
        sleep_seconds(2);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reading

int Beast::read_file(FILE* fp, int) {
    // Expects the stream to stand after the "beastfile" word, which the overload taking a file
    // name consumes. The int argument is not used.
    return BodyReader(*this, fp).run();
}

// A file that cannot be opened returns before the beast is touched. Any later failure leaves it
// empty, so callers must tell the two results apart.
int Beast::read_file(const char* fname, int foredit) {
    const paths::FilePtr fp(paths::open_for_reading(fname));
    if (!fp) return FILE_CANNOT_OPEN;
    char word[64];
    int result = 0;
    if (!kw::read_word(fp.get(), word, sizeof word)) {
        result = 3;
    } else if (!kw::is_word(word, "beastfile")) {
        std::fprintf(stderr, "file %s is not a beast file\n", fname);
        result = 3;
    } else if (read_file(fp.get(), foredit) != 0) {
        result = 3;
    }
    // Needed besides the clean-up in run(): a missing or wrong first word never reaches run(), and
    // an unknown word makes it return with the beast partly filled.
    if (result != 0) deallocate(1);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

/// Writes the "num_..." line and one entry line per filled entry of a target-value organ.
bool write_target_organ(Beast& b, kw::Writer& out, const TargetOrgan& organ) {
    // The count written includes empty entries although no line is written for them, so the filled
    // ones move together when read back. With entries 0 and 2 of 3 filled, the file says 3 and
    // lists two, which return as entries 0 and 1.
    const short n = b.*organ.num;
    if (n < 1) return true;
    if (!out.put("%s %d\n", organ.count_word, n)) return false;
    const std::unique_ptr<Neuron*[]>& refs = b.*organ.refs;
    const std::unique_ptr<float[]>& targets = b.*organ.targets;
    for (int i = 0; i < n; ++i) {
        if (refs[i] == nullptr) continue;
        if (!out.put("    %s %ld %g\n", organ.entry_word, static_cast<long>(b.nindex(refs[i])),
                     static_cast<double>(targets[i])))
            return false;
    }
    return true;
}

/// Writes "`keyword` index" when `np` is set.
bool write_binding(Beast& b, kw::Writer& out, const char* fmt, const Neuron* np) {
    // An unset binding is a success, not an error. `fmt` must contain exactly one %ld, which
    // receives the neuron's index.
    if (np == nullptr) return true;
    return out.put(fmt, static_cast<long>(b.nindex(np)));
}

/// Writes the line of every bound single-neuron organ that the file writes at `place`.
bool write_scalar_organs(Beast& b, kw::Writer& out, WrittenAfter place) {
    // Called once for each place in the file, so the table decides where an organ's line appears
    // and the rest of its rows are passed over.
    for (const ScalarOrgan& s : scalar_organs) {
        if (s.written_after != place || b.*s.ref == nullptr) continue;
        if (!out.put("%s %ld\n", s.file_word, static_cast<long>(b.nindex(b.*s.ref)))) return false;
    }
    return true;
}

}  // namespace

// The order of the sections matters to the reader: "num_neurons" must precede whatever names a
// neuron, "radians" the eye angles, and the groups the "ProbeNGlyph" line.
int Beast::write_file(FILE* fp, int dumpit) {
    kw::Writer out(fp);
    if (!out.put("boardo\n") || BoardO::write_file(fp, dumpit) != 0) return FILE_BAD;
    if (!out.put("radians\n")) return FILE_BAD;
    if (!out.put("num_neurons %ld\n", static_cast<long>(ncount))) return FILE_BAD;
    // The brain is most of a beast's text: its lines are put together with to_chars (the
    // characters of "%ld" and "%g"), which is several times faster than printf.
    constexpr int g_digits = 6;  // what "%g" writes
    // One line buffer serves the whole brain; each start() begins a new line in it.
    kw::Line line;
    for (std::int32_t i = 0; i < ncount; ++i) {
        const Neuron& n = brain[i];
        line.start("neuron");
        line.whole(i);
        out.put_line(line.end());
        const std::pair<const char*, float> params[] = {{"stimin_leak", n.stimin_leak},
                                                        {"stimin_seek", n.stimin_seek},
                                                        {"charge_sustain", n.charge_sustain}};
        for (const auto& [word, v] : params) {
            line.start(word);
            line.number(static_cast<double>(v), g_digits);
            out.put_line(line.end());
        }
        line.start("num_stims");
        line.whole(n.nstims);
        if (!out.put_line(line.end())) return FILE_BAD;
        for (const Stim& st : n) {
            line.start("connect");
            // Pointers cannot be stored, so each link is written as its target's index, which
            // neuron_at() turns back into a pointer.
            line.whole(static_cast<long>(nindex(st.ptr)));
            for (float v : {st.w, st.learn_rate, st.forget_rate})
                line.number(static_cast<double>(v), g_digits);
            if (!out.put_line(line.end())) return FILE_BAD;
        }
    }
    if (!write_scalar_organs(*this, out, WrittenAfter::Neurons)) return FILE_BAD;
    if (num_optical >= 1) {
        if (!out.put("num_optical %d\n", num_optical)) return FILE_BAD;
        for (int i = 0; i < num_optical; ++i) {
            const OptAngle& eye = optical[i];
            if (eye.np == nullptr) continue;
            // In printf "%lf" gives six digits after the decimal point, so an angle of 1.57079633
            // is written as 1.570796.
            if (!out.put("    optical %d %lf %lf %ld\n", eye.band, eye.angle, eye.focus,
                         static_cast<long>(nindex(eye.np))))
                return FILE_BAD;
        }
    }
    for (const TargetOrgan& organ : target_organs) {
        if (!write_target_organ(*this, out, organ)) return FILE_BAD;
    }
    if (num_bumper >= 1) {
        if (!out.put("num_bumper %d\n", num_bumper)) return FILE_BAD;
        for (int i = 0; i < num_bumper; ++i) {
            if (!write_binding(*this, out, "    bumper %ld\n", bumper[i])) return FILE_BAD;
        }
    }
    if (num_probes >= 1) {
        if (!out.put("num_probes %d\n", num_probes)) return FILE_BAD;
        for (int i = 0; i < num_probes; ++i) {
            if (!write_binding(*this, out, "    probe %ld\n", probes[i])) return FILE_BAD;
        }
    }
    if (!out.put("bumper_length %g\n", static_cast<double>(bumper_length))) return FILE_BAD;
    if (!write_scalar_organs(*this, out, WrittenAfter::BumperLength)) return FILE_BAD;
    // Left out when it is not above zero; the reader then keeps whatever value deallocate(1) left
    // in the field.
    if (jaw_fatigue > 0.0f && !out.put("jaw_fatigue %g\n", static_cast<double>(jaw_fatigue)))
        return FILE_BAD;
    if (!write_scalar_organs(*this, out, WrittenAfter::JawFatigue)) return FILE_BAD;
    if (!out.put("fat %g\n", static_cast<double>(fat))) return FILE_BAD;
    if (!out.put("n_design\n")) return FILE_BAD;
    for (DGlyph* g = n_design; g; g = g->next) {
        // The reader takes any word other than "end_n_design" to mean that another group follows,
        // so this word has to stand before every group.
        if (!out.put("NGlyph\n") || g->write_file(fp) != 0) return FILE_BAD;
    }
    if (!out.put("end_n_design\n") || !out.put("c_design\n")) return FILE_BAD;
    for (DGlyph* g = c_design; g; g = g->next) {
        if (!out.put("CGlyph\n") || g->write_file(fp) != 0) return FILE_BAD;
    }
    if (!out.put("end_c_design\n")) return FILE_BAD;
    // Written by serial and after the groups, because the reader can only find a group that it has
    // already read.
    if (probe_nglyph && !out.put("ProbeNGlyph %ld\n", probe_nglyph->serial)) return FILE_BAD;
    if (!out.put("endbeast\n")) return FILE_BAD;
    return 0;
}

// The header given here is the word that read_file() demands first when it opens a file by name;
// the body writer does not write it.
int Beast::write_file(const char* fname, int dumpit) {
    return kw::save_file(fname, "beastfile\n", [&](FILE* fp) { return write_file(fp, dumpit); });
}
