// Snapshots for the editors' undo history: the file writers into memory, the readers back.
#include "main/snapshots.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "beast/beast.h"
#include "boardo/boardo.h"
#include "main/undo_history.h"
#include "nglyph/nglyph.h"
#include "scena/scena.h"

namespace {

/// A file name kept in a snapshot: its bytes and a 0 byte, which no name holds.
void put_name(std::string& out, const char* name) {
    out += name;
    out += '\0';
}

/// Takes the name at `at` into `dest` (HOST_PATH_MAX bytes); false when the snapshot ends.
bool take_name(const std::string& in, std::size_t& at, char* dest) {
    const std::size_t end = in.find('\0', at);
    if (end == std::string::npos) return false;
    std::snprintf(dest, HOST_PATH_MAX, "%s", in.substr(at, end - at).c_str());
    at = end + 1;
    return true;
}

/// The names come first, after a line giving their length, so the text that follows is the
/// file text as it stands.
std::string with_names(const std::string& names, const std::string& text, int marked = -1) {
    return std::to_string(marked) + " " + std::to_string(names.size()) + "\n" + names + text;
}

struct Split {
    int marked = -1;
    std::string names;
    std::string text;
};

bool split(const std::string& snapshot, Split& out) {
    const std::size_t eol = snapshot.find('\n');
    if (eol == std::string::npos) return false;
    long marked = 0;
    unsigned long length = 0;
    if (std::sscanf(snapshot.substr(0, eol).c_str(), "%ld %lu", &marked, &length) != 2)
        return false;
    if (length > snapshot.size() - eol - 1) return false;
    out.marked = static_cast<int>(marked);
    out.names = snapshot.substr(eol + 1, length);
    out.text = snapshot.substr(eol + 1 + length);
    return true;
}

/// A read design comes out with every list reversed: put back as it was written.
void reverse_design(Beast& b) {
    reverse_list<NGlyph, DGlyph>(b.n_design);
    reverse_list<CGlyph, DGlyph>(b.c_design);
    for (CGlyph* c = b.c_design; c != nullptr; c = static_cast<CGlyph*>(c->next)) {
        reverse_list(c->to);
        reverse_list(c->vecs);
    }
}

/// Drops the lines that begin with `word` and a space.
std::string without_lines(const std::string& text, const char* word) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = std::strlen(word);
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size() - 1;
        if (text.compare(at, n, word) != 0 || text.size() <= at + n || text[at + n] != ' ')
            out.append(text, at, eol + 1 - at);
        at = eol + 1;
    }
    return out;
}

}  // namespace

namespace {

/// A number exactly, as a hexadecimal float, and a space.
void put_exact(std::string& out, double v) {
    char number[64];
    std::snprintf(number, sizeof number, "%a ", v);
    out += number;
}

/// The next number of `p`, which moves past it; false when there is none.
bool take_exact(const char*& p, double& v) {
    char* end = nullptr;
    v = std::strtod(p, &end);
    if (end == p) return false;
    p = end;
    return true;
}

/// Every coordinate of a drawing exactly: its file keeps six decimals.
std::string exact_points(const BoardGlyph& g) {
    std::string out;
    for (int i = 0; i < 2 * g.num_points; ++i) put_exact(out, g.points[i]);
    return out;
}

bool take_exact_points(BoardGlyph& g, const char*& p) {
    for (int i = 0; i < 2 * g.num_points; ++i) {
        double v = 0.0;
        if (!take_exact(p, v)) return false;
        g.points[i] = static_cast<float>(v);
    }
    return true;
}

/// The text of the name at `at`, which moves past it; false when the snapshot ends.
bool take_text(const std::string& in, std::size_t& at, std::string& text) {
    const std::size_t end = in.find('\0', at);
    if (end == std::string::npos) return false;
    text = in.substr(at, end - at);
    at = end + 1;
    return true;
}

}  // namespace

std::string drawing_snapshot(const BoardGlyph& bg) {
    std::string names;
    put_name(names, bg.from_file);
    put_name(names, exact_points(bg).c_str());
    return with_names(names, write_to_text([&](std::FILE* fp) { return bg.write_file(fp, 0); }));
}

bool restore_drawing(BoardGlyph& bg, const std::string& snapshot) {
    Split parts;
    if (!split(snapshot, parts)) return false;
    BoardGlyph read;
    if (read_from_text(parts.text, [&](std::FILE* fp) { return read.read_file(fp); }) != 0)
        return false;
    std::size_t at = 0;
    std::string exact;
    if (!take_name(parts.names, at, read.from_file) || !take_text(parts.names, at, exact))
        return false;
    const char* p = exact.c_str();
    if (!take_exact_points(read, p)) return false;
    bg.swap(read);
    return true;
}

namespace {

/// The numbers of a beast's body that its file writes rounded, and which a beast of a scene
/// carries at full precision. Its brain is not among them: the beast editor holds none.
std::string exact_body(const Beast& b) {
    std::string out;
    for (double v : {double(b.x), double(b.y), double(b.radi), double(b.dammage), double(b.armor),
                     b.heading, double(b.bumper_length), double(b.jaw_fatigue), double(b.fat)})
        put_exact(out, v);
    return out + exact_points(b.glyph);
}

/// Puts the exact numbers back; false when they do not fit the beast read.
bool take_exact_body(Beast& b, const std::string& text) {
    const char* p = text.c_str();
    double v[9];
    for (double& x : v)
        if (!take_exact(p, x)) return false;
    b.x = static_cast<float>(v[0]);
    b.y = static_cast<float>(v[1]);
    b.radi = static_cast<float>(v[2]);
    b.dammage = static_cast<float>(v[3]);
    b.armor = static_cast<float>(v[4]);
    b.heading = v[5];
    b.bumper_length = static_cast<float>(v[6]);
    b.jaw_fatigue = static_cast<float>(v[7]);
    b.fat = static_cast<float>(v[8]);
    return take_exact_points(b.glyph, p);
}

}  // namespace

std::string beast_snapshot(Beast& b) {
    std::string names;
    put_name(names, b.from_file);
    put_name(names, b.glyph.from_file);
    put_name(names, exact_body(b).c_str());
    return with_names(names, write_to_text([&](std::FILE* fp) { return b.write_file(fp, 1); }));
}

bool restore_beast(Beast& b, const std::string& snapshot) {
    Split parts;
    if (!split(snapshot, parts)) return false;
    Beast read;
    read.start_like(b);
    if (read_from_text(parts.text, [&](std::FILE* fp) { return read.read_file(fp, 1); }) != 0)
        return false;
    reverse_design(read);
    std::size_t at = 0;
    if (!take_name(parts.names, at, read.from_file) ||
        !take_name(parts.names, at, read.glyph.from_file))
        return false;
    std::string exact;
    if (!take_text(parts.names, at, exact) || !take_exact_body(read, exact)) return false;
    b.swap_contents(read);
    return true;
}

std::string scene_snapshot(Scenario& sc, int marked) {
    std::string names;
    for (const BoardO* bo = sc.boardos; bo != nullptr; bo = bo->next) {
        put_name(names, bo->from_file);
        put_name(names, bo->glyph.from_file);
    }
    for (const BoardO* b = sc.beasts; b != nullptr; b = b->next) {
        put_name(names, b->from_file);
        put_name(names, b->glyph.from_file);
    }
    const std::string text = write_to_text([&](std::FILE* fp) { return sc.write_run_file(fp, 0); });
    return with_names(names, without_lines(text, "run_random"), marked);
}

bool restore_scene(Scenario& sc, const std::string& snapshot, int& marked) {
    Split parts;
    if (!split(snapshot, parts)) return false;
    const Scenario::SavedRun kept = sc.saved_run;
    const int r = read_from_text(parts.text, [&](std::FILE* fp) { return sc.read_file(fp); });
    sc.saved_run = kept;
    if (r != 0) return false;
    std::size_t at = 0;
    for (BoardO* bo = sc.boardos; bo != nullptr; bo = bo->next) {
        if (!take_name(parts.names, at, bo->from_file) ||
            !take_name(parts.names, at, bo->glyph.from_file))
            return false;
    }
    for (BoardO* bo = sc.beasts; bo != nullptr; bo = bo->next) {
        if (!take_name(parts.names, at, bo->from_file) ||
            !take_name(parts.names, at, bo->glyph.from_file))
            return false;
        reverse_design(*static_cast<Beast*>(bo));
    }
    marked = parts.marked;
    return true;
}
