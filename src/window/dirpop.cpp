// The file chooser: browses host directories page by page, filters by extension and accepts
// typed names. Paths are host paths ("/" is the root); typed drive paths ("c:\FOO") go through
// the path mapping.
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/paths.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

/// Characters the 80-byte text fields hold.
constexpr int FIELD_CHARS = 79;
/// Characters of a name shown in a list column ("########.###").
constexpr int COLUMN_CHARS = 12;

// One list column is twelve characters in the current font plus a 7-pixel gap. The page size, the
// drawing and the hit test all divide by this width, so they have to keep sharing it.
int name_col_width() {
    return textwidth("########.###") + 7;
}
int name_row_height() {
    return textheight("#") + 7;
}

/// A listing of one directory, as the chooser shows it.
struct Listing {
    // Tells a directory that could not be opened from one with nothing to show; names is empty in
    // both cases.
    bool opened = false;
    std::vector<std::string> names;
};

/// Removes trailing separators and "." / ".." components; keeps "/" for the root.
std::string normalize(const std::string& p) {
    // Works on the text alone, without asking the file system: "/a/./b/../c/" becomes "/a/c/", and
    // the loop then drops the last slash. The size check keeps a lone "/" from being emptied.
    std::string n = std::filesystem::path(p).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n.empty() ? std::string("/") : n;
}

/// Host path of a program path (drive paths go through the mapping).
std::optional<std::string> host_path(const std::string& program_path) {
    auto h = paths::to_host(program_path);
    if (!h) return std::nullopt;
    return normalize(*h);
}

/// Reads a directory: ".." first, then the directories, then the files, each by name. The
/// system's order is arbitrary, and a sorted list is what users look for. The directory
/// becomes the working directory, so names the caller opens relative to it still resolve.
Listing list_directory(const char* direct, const char* filter) {
    Listing out;
    auto dir = host_path(direct ? direct : "");
    if (!dir) return out;
    if (::chdir(dir->c_str()) != 0) {
        // Listing still works through the full path.
    }
    DIR* d = ::opendir(dir->c_str());
    if (!d) return out;
    out.opened = true;
    const std::string ext = filter ? filter : "";
    std::vector<std::string> dirs, files;
    // The parent entry is only noted here and put in front after the sort, because a name such as
    // "-x" sorts before "..".
    bool has_parent = false;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == ".") continue;
        // The root already ends in a slash: "/" gives "/name", "/a" gives "/a/name".
        const std::string full = (*dir == "/" ? "/" : *dir + "/") + name;
        struct stat st;
        // stat follows symbolic links, so a link to a directory is listed as a directory, and a
        // link without a target fails here and is left out.
        if (::stat(full.c_str(), &st) != 0) {
            std::printf("stat failed on %s ? \n", name.c_str());
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if (name == "..")
                has_parent = true;
            else
                dirs.push_back(name);
        } else if (ext.empty() || (S_ISREG(st.st_mode) && paths::extension_matches(name, ext))) {
            files.push_back(name);
        }
    }
    ::closedir(d);
    // Names compare by byte value, so "Zoo" comes before "abc". The order must be repeatable,
    // because dir_nth_ent reads the directory anew and finds the clicked entry by its index.
    std::sort(dirs.begin(), dirs.end());
    std::sort(files.begin(), files.end());
    if (has_parent) out.names.push_back("..");
    out.names.insert(out.names.end(), dirs.begin(), dirs.end());
    out.names.insert(out.names.end(), files.begin(), files.end());
    return out;
}

/// What a name in the file system is.
enum class Kind { Missing, Device, Directory, Regular, Other };

// Any failure of stat counts as Missing, so a path that permissions put out of reach is treated
// like a name that does not exist.
Kind classify(const std::string& host) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return Kind::Missing;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return Kind::Device;
    if (S_ISDIR(st.st_mode)) return Kind::Directory;
    if (S_ISREG(st.st_mode)) return Kind::Regular;
    return Kind::Other;
}

// Adds a slash unless dir already ends in either kind of separator: "/" and "x" give "/x". An
// empty dir also gives "/x".
std::string join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\')) return dir + name;
    return dir + "/" + name;
}

/// The parent of a host directory: "/a/b" -> "/a", "/a" -> "/", "/" -> "/".
std::string parent_of(const std::string& dir) {
    const auto cut = dir.find_last_of('/');
    // A cut at 0 means the parent is the root; substr(0, 0) would give an empty string.
    if (cut == std::string::npos || cut == 0) return "/";
    return dir.substr(0, cut);
}

bool is_absolute(const std::string& s) {
    if (!s.empty() && (s[0] == '/' || s[0] == '\\')) return true;
    // A letter and a colon are enough, so "c:FOO" is not joined to the current directory. The cast
    // keeps isalpha defined for characters above 127.
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

/// True when the last component of a typed path holds a '.'.
bool last_component_has_dot(const std::string& s) {
    const auto sep = s.find_last_of("/\\");
    // Dots in earlier components do not count: "/a.b/c" gives false, "c.net" gives true.
    const std::string last = sep == std::string::npos ? s : s.substr(sep + 1);
    return last.find('.') != std::string::npos;
}

// dst needs HOST_PATH_MAX bytes. A source of 4095 characters fits with its terminator; one of 4096
// is refused and dst keeps its old content.
bool copy_path(char* dst, const std::string& src) {
    if (src.size() >= static_cast<std::size_t>(HOST_PATH_MAX)) return false;
    std::memcpy(dst, src.c_str(), src.size() + 1);
    return true;
}

/// One run of the chooser: its widgets, the page shown and the poll loop.
class Chooser {
  public:
    // Keeps the pointers themselves, so the filter and results buffers must outlive the chooser,
    // and an edited ending goes straight into the filter buffer.
    Chooser(DirPop& dp, const char* special, char* filter, char* results, int create)
        : dp_(dp), special_(special), filter_(filter), results_(results), create_(create) {}

    int run(const char* ddir);

  private:
    void layout();
    void recount();
    void redraw_all();
    void show_dir_in_name_field();
    std::string typed_name() const;
    std::optional<int> poll_once();
    std::optional<int> on_button_release(Button* which);
    void on_ending_done();
    std::optional<int> on_name_done();
    std::optional<int> on_list_press(int mx, int my);
    void warn_missing();
    void set_dir(const std::string& dir);

    DirPop& dp_;
    const char* special_;
    char* filter_;
    char* results_;
    int create_;

    TextI ending_, name_;
    Button cancel_, extra_, forward_, backward_;
    int maxx_ = 0, maxy_ = 0;
    int list_x_ = 3, list_y_ = 19, list_w_ = 0, list_h_ = 0;
    // page_ is the number of entries on a full page, offset_ the index of the first one shown and
    // count_ the size of the filtered listing. offset_ moves in steps of page_ and returns to 0
    // when the directory or the ending changes.
    int page_ = 1, offset_ = 0, count_ = 0;
    // redraw_all sets both: paging_ when the listing exceeds one page, more_ when entries follow
    // the page just drawn. poll_once reads them to decide which buttons react.
    bool paging_ = false, more_ = false;
    int mb_ = 0;
    // True after a 0 byte, the first half of a two-byte key code, until the next key arrives.
    bool esc_ = false;
    /// The text shown in the name field when the directory was too long for it.
    std::string shortened_;
};

void Chooser::layout() {
    maxx_ = getmaxx();
    maxy_ = getmaxy();
    const char fend[] = {FIELD_END, '\0'};
    ending_.set_xywh(3, 3, 250, 12);
    ending_.set_label((std::string("Ending (3 letters): %s") + fend).c_str());
    ending_.set_data(filter_);
    name_.set_xywh(253, 3, maxx_ - 256, 12);
    name_.set_label((std::string("File Name: %s") + fend).c_str());
    const int cy = maxy_ - 23;
    cancel_.set_xywh(maxx_ - 123, cy, 120, 20);
    cancel_.set_label("Cancel");
    extra_.set_xywh(cancel_.x - 4 - 120, cy, 120, 20);
    extra_.set_label(special_ ? special_ : "");
    forward_.set_xywh(extra_.x - 4 - 120, cy, 120, 20);
    forward_.set_label("Forward");
    backward_.set_xywh(4, cy, 120, 20);
    backward_.set_label("Backward");
    list_y_ = name_.y + name_.h + 4;
    list_w_ = maxx_ - 6;
    // Ends the list 4 pixels above the buttons, which leaves room for the three separator lines
    // that redraw_all draws there.
    list_h_ = cy - 4 - list_y_;
    const int cols = (list_w_ - 8) / name_col_width();
    const int rows = (list_h_ - 8) / name_row_height();
    // The margins and cell sizes must match those in fill_with_dir_ents, or Forward would skip or
    // repeat entries. The minimum of 1 lets paging advance even when not one cell fits.
    page_ = std::max(1, cols * rows);
}

void Chooser::recount() {
    // Reads the directory again. It has to run after a change of load_dir_name or of the ending,
    // since paging and the click bounds rely on count_.
    count_ = dp_.dir_size(dp_.load_dir_name, filter_);
}

void Chooser::show_dir_in_name_field() {
    const std::string dir = dp_.load_dir_name;
    // A path of 79 characters still fits. One of 100 is shown as "..." and its last 76 characters,
    // again 79 in all.
    if (static_cast<int>(dir.size()) <= FIELD_CHARS) {
        shortened_.clear();
        name_.set_data(dir.c_str());
        return;
    }
    // The field holds 79 characters: show the end of the path, marked as cut. Completing the
    // field with this text (or text that starts with it) stands for the full directory.
    shortened_ = "..." + dir.substr(dir.size() - (FIELD_CHARS - 3));
    name_.set_data(shortened_.c_str());
}

std::string Chooser::typed_name() const {
    std::string t = name_.data;
    // Only the leading part is swapped for the full directory, so text added behind the shortened
    // path is kept.
    if (!shortened_.empty() && t.compare(0, shortened_.size(), shortened_) == 0)
        t = dp_.load_dir_name + t.substr(shortened_.size());
    return t;
}

void Chooser::set_dir(const std::string& dir) {
    // Stored first, because both the name field and recount read load_dir_name.
    copy_path(dp_.load_dir_name, dir);
    show_dir_in_name_field();
    // A different listing starts at its first page.
    offset_ = 0;
    recount();
}

void Chooser::redraw_all() {
    paging_ = count_ > page_;
    // Backward is hidden when everything fits on one page, so a leftover offset would put the
    // first entries out of reach.
    if (!paging_) offset_ = 0;
    // The pointer stays hidden until the next poll_once turns it on, so that drawing does not run
    // over it.
    mouse_off();
    setactivepage(0);
    setviewport(0, 0, maxx_, maxy_, 1);
    setfillstyle(SOLID_FILL, DARKGRAY);
    bar(0, 0, maxx_, maxy_);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    setcolor(LIGHTGRAY);
    rectangle(0, 0, maxx_, maxy_);
    rectangle(2, 2, maxx_ - 2, maxy_ - 2);
    restrict_mouse(0, maxx_, 0, maxy_);
    setvisualpage(0);
    const int below = name_.y + name_.h;
    setcolor(LIGHTGRAY);
    line(3, below + 1, maxx_ - 3, below + 1);
    line(3, below + 3, maxx_ - 3, below + 3);
    ending_.draw();
    name_.draw();
    cancel_.draw();
    if (special_) extra_.draw();
    if (paging_ && offset_ > 0) backward_.draw();
    int drawn = 0, more = 0;
    // Returns only once the mouse button is up, so the press that led to this redraw cannot pick
    // an entry of the new list. Forward has to wait for this call, which finds out whether more
    // entries follow.
    dp_.fill_with_dir_ents(list_x_, list_y_, list_w_, list_h_, filter_, dp_.load_dir_name, offset_,
                           &drawn, &more);
    more_ = more != 0;
    if (paging_ && more_) forward_.draw();
    const int bottom = list_y_ + list_h_;
    setcolor(LIGHTGRAY);
    line(list_x_, bottom, list_x_ + list_w_, bottom);
    line(list_x_, bottom + 2, list_x_ + list_w_, bottom + 2);
    setcolor(DARKGRAY);
    line(list_x_, bottom + 1, list_x_ + list_w_, bottom + 1);
}

int Chooser::run(const char* ddir) {
    // ddir may be the chooser's own load_dir_name: take a copy before anything is written.
    const std::string start_dir = ddir ? ddir : "";
    results_[0] = '\0';
    layout();
    auto host = host_path(start_dir);
    // A directory without a host path is kept as given, so the name field still shows what was
    // asked for.
    copy_path(dp_.load_dir_name, host ? *host : start_dir);
    show_dir_in_name_field();
    offset_ = 0;
    recount();
    for (;;) {
        redraw_all();
        std::optional<int> result;
        // Tests whether there is a result, not its value: 0, a chosen file, ends the loop too.
        while (!(result = poll_once())) {
        }
        if (*result >= 0) return *result;
    }
}

/// One pass of the poll loop: nullopt to poll again, -1 to redraw everything, or the result.
std::optional<int> Chooser::poll_once() {
    int mx = 0, my = 0;
    mouse_on();
    // Saved before mouse_pos overwrites mb_; a release shows as a nonzero previous with mb_ at 0.
    const int previous = mb_;
    mouse_pos(&mx, &my, &mb_);
    // At most one key is taken per pass and offered to the buttons and both fields. NO_KEY stands
    // for none, since 0 is a real first byte.
    const unsigned char c = kbhit() ? static_cast<unsigned char>(getch()) : NO_KEY;

    int redraw = 0;
    Button* candidate = nullptr;
    // The conditions match those in redraw_all, so a button that is not on the screen cannot
    // react.
    Button* in_play[4] = {&cancel_, nullptr, nullptr, nullptr};
    if (paging_ && more_) in_play[1] = &forward_;
    if (paging_ && offset_ > 0) in_play[2] = &backward_;
    if (special_) in_play[3] = &extra_;
    for (Button* b : in_play)
        if (b && b->process_mouse(mx, my, mb_, c, &redraw)) candidate = b;
    if (candidate && previous != 0 && mb_ == 0) {
        if (auto r = on_button_release(candidate)) return r;
    }

    if (ending_.process_mouse(mx, my, mb_, c, &redraw) == GBox::GBOX_ENTERED) {
        on_ending_done();
        return -1;
    }
    if (name_.process_mouse(mx, my, mb_, c, &redraw) == GBox::GBOX_ENTERED) return on_name_done();

    // The list reacts to the press itself, while the buttons wait for the release. The strict
    // comparisons leave out the border.
    if (mb_ != 0 && mx > list_x_ && mx < list_x_ + list_w_ && my > list_y_ &&
        my < list_y_ + list_h_) {
        if (auto r = on_list_press(mx, my)) return r;
    }

    if (c != NO_KEY) {
        // F1 arrives as 0 and then KEY_F1, in two passes, and esc_ links them. The help page
        // covers the screen, hence the redraw.
        if (esc_) {
            esc_ = false;
            if (c == static_cast<unsigned char>(KEY_F1)) {
                help("choosefl");
                return -1;
            }
        } else if (c == 0) {
            esc_ = true;
        }
    }
    return std::nullopt;
}

std::optional<int> Chooser::on_button_release(Button* which) {
    int mx = 0, my = 0;
    if (which == &cancel_) {
        wait_mouse_up(&mx, &my);
        return 1;
    }
    if (which == &extra_) {
        wait_mouse_up(&mx, &my);
        return 2;
    }
    if (which == &forward_) {
        // With page_ 40 and count_ 100, offset_ goes 0, 40, 80 and stays there, because 80 + 40 is
        // not below 100.
        if (offset_ + page_ < count_) offset_ += page_;
        return -1;
    }
    if (which == &backward_) {
        if (offset_ > 0) offset_ = std::max(0, offset_ - page_);
        return -1;
    }
    return std::nullopt;
}

void Chooser::on_ending_done() {
    // The filter buffer holds three letters; a longer ending is cut to them.
    char ending[4] = {};
    int n = 0;
    // "html" becomes "HTM". The array starts zeroed, so a shorter ending is terminated too; all
    // four bytes are copied, so filter_ needs room for four.
    for (const char* p = ending_.data; *p && n < 3; ++p)
        ending[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    std::memcpy(filter_, ending, 4);
    ending_.set_data(filter_);
    ending_.draw();
    offset_ = 0;
    recount();
}

void Chooser::warn_missing() {
    warnpop.popup("No such file or directory");
    show_dir_in_name_field();
}

std::optional<int> Chooser::on_name_done() {
    std::string typed = typed_name();
    // With the ending "NET", "BUG" typed in "/work" becomes "/work/BUG.NET". A name that already
    // has a dot is taken as it stands.
    if (filter_[0] != '\0' && !last_component_has_dot(typed)) typed += std::string(".") + filter_;
    const std::string program_path = is_absolute(typed) ? typed : join(dp_.load_dir_name, typed);
    auto host = host_path(program_path);
    // results_ is filled before the name is checked, so it can hold a rejected path while the
    // chooser goes on. It is a choice only when run returns 0.
    if (!host || !copy_path(results_, *host)) {
        copy_path(results_, program_path.substr(0, HOST_PATH_MAX - 1));
        warn_missing();
        return -1;
    }
    int mx = 0, my = 0;
    switch (classify(*host)) {
        case Kind::Device:
            warnpop.popup("That is a device, not a", "file or dorectory.");
            break;
        case Kind::Directory:
            set_dir(*host);
            break;
        case Kind::Regular:
            wait_mouse_up(&mx, &my);
            return 0;
        case Kind::Other:
            warnpop.popup("PROGRAM ERROR", "Odd stat result [2]");
            break;
        case Kind::Missing:
            // With create_ set, a file that does not exist yet is a valid choice.
            if (create_) {
                wait_mouse_up(&mx, &my);
                return 0;
            }
            warn_missing();
            break;
    }
    return -1;
}

std::optional<int> Chooser::on_list_press(int mx, int my) {
    const int on_page = dp_.dir_xy_to_i(list_x_, list_y_, list_w_, list_h_, mx, my);
    if (on_page < 0) return std::nullopt;
    const int i = offset_ + on_page;
    // The last page may be partly filled: with offset_ 80 and count_ 100, position 25 gives 105
    // and is ignored.
    if (i < offset_ || i >= count_) return std::nullopt;
    // Looks the entry up in a fresh reading; if the listing has shrunk below the index since, the
    // click is ignored.
    if (dp_.dir_nth_ent(dp_.load_dir_name, i, filter_, DirPop_hitstring) != 0) return std::nullopt;
    const std::string dir = dp_.load_dir_name;
    const std::string hit = DirPop_hitstring;
    const std::string full = join(dir, hit);
    copy_path(results_, full);
    int ux = 0, uy = 0;
    switch (classify(full)) {
        case Kind::Device:
            warnpop.popup("That is a device, not a", "file or directory.");
            break;
        case Kind::Directory:
            // In "/a/b" the entry ".." leads to "/a"; in "/" it stays at "/".
            set_dir(hit == ".." ? parent_of(dir) : normalize(full));
            break;
        case Kind::Regular:
            wait_mouse_up(&ux, &uy);
            return 0;
        case Kind::Other:
            warnpop.popup("PROGRAM ERROR", "Odd stat result [1]");
            break;
        case Kind::Missing:
            if (create_) {
                wait_mouse_up(&ux, &uy);
                return 0;
            }
            warnpop.popup("No such file or directory");
            wait_mouse_up(&ux, &uy);
            break;
    }
    return -1;
}

}  // namespace

// Returns 0 with the chosen path in results, 1 for Cancel or 2 for the extra button, which exists
// only when special_label is given. results needs HOST_PATH_MAX bytes. A caller's filter is
// changed in place, so a typed ending is still there on the next call.
int DirPop::choose_file(const char* ddir, const char* special_label, char* filter, char* results,
                        int create) {
    // Without a caller's buffer the ending typed in the chooser lives for this call only.
    char own_filter[4] = "";
    if (!filter) filter = own_filter;
    Chooser chooser(*this, special_label, filter, results, create);
    return chooser.run(ddir);
}

// Counts ".." as well, and gives 0 both for an empty listing and for a directory that cannot be
// opened.
int DirPop::dir_size(const char* direct, const char* filter) {
    return static_cast<int>(list_directory(direct, filter).names.size());
}

// Returns 1 when the directory cannot be opened and 2 when n is out of range; result is written
// only when the entry exists.
int DirPop::dir_nth_ent(const char* direct, int n, const char* filter, char* result) {
    const Listing l = list_directory(direct, filter);
    if (!l.opened) return 1;
    if (n < 0 || n >= static_cast<int>(l.names.size())) return 2;
    copy_path(result, l.names[static_cast<std::size_t>(n)]);
    return 0;
}

int DirPop::fill_with_dir_ents(int x, int y, int w, int h, const char* filter, const char* direct,
                               int offset, int* num_drawn, int* more) {
    mouse_off();
    setfillstyle(SOLID_FILL, BLUE);
    bar(x, y, x + w, y + h);
    *num_drawn = 0;
    *more = 0;
    int mx = 0, my = 0;
    const Listing l = list_directory(direct, filter);
    if (!l.opened) {
        wait_mouse_up(&mx, &my);
        return 1;
    }
    const int total = static_cast<int>(l.names.size());
    // Offset 0 is exempt, so an empty listing is drawn as an empty panel and returns 0, while an
    // offset past the end returns 2.
    if (offset >= total && offset > 0) {
        wait_mouse_up(&mx, &my);
        return 2;
    }
    const int tw = name_col_width(), th = name_row_height();
    const int cols = (w - 8) / tw, rows = (h - 8) / th;
    setcolor(WHITE);
    int k = std::max(0, offset);
    // Fills each column downwards before starting the next: with 28 rows, entry 28 heads the
    // second column. dir_xy_to_i relies on this order.
    for (int c = 0; c < cols && k < total; ++c) {
        for (int r = 0; r < rows && k < total; ++r, ++k) {
            // "longfilename.txt" is shown as "longfilenam~", eleven characters and the mark; a
            // name of exactly twelve stays whole.
            std::string shown = l.names[static_cast<std::size_t>(k)];
            // Long host names would run into the next column: cut them and mark the cut.
            if (static_cast<int>(shown.size()) > COLUMN_CHARS)
                shown = shown.substr(0, COLUMN_CHARS - 1) + "~";
            outtextxy(x + 8 + c * tw, y + 5 + r * th, shown.c_str());
            ++*num_drawn;
        }
    }
    *more = k < total ? 1 : 0;
    wait_mouse_up(&mx, &my);
    return 0;
}

// Reverses the layout of fill_with_dir_ents and must use the same cell sizes. With cells of 103 by
// 15 and h 433 there are 28 rows; a point 110 right of and 40 below the corner gives column 108 /
// 103 = 1, row 38 / 15 = 2 and index 1 * 28 + 2 = 30. The result counts from the page's first
// entry, so the caller adds its offset.
int DirPop::dir_xy_to_i(int x, int y, int w, int h, int xx, int yy) {
    const int tw = name_col_width(), th = name_row_height();
    const int cols = (w - 8) / tw, rows = (h - 8) / th;
    const int col = (xx - x - 2) / tw;
    const int row = (yy - y - 2) / th;
    if (col < 0 || col >= cols || row < 0 || row >= rows) return -1;
    return col * rows + row;
}
