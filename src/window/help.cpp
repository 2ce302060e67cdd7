// The hypertext help viewer: one page per topic in maindir's "help" directory, with link and
// picture tags, a [Done] and a [Back] control and a history of eight pages.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/paths.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/polled_widgets.h"
#include "window/window.h"

namespace {

constexpr int HISTORY = 8;
constexpr int TOPIC_SIZE = 32;  // 31 characters and the terminator
constexpr int NEXTSUB_SIZE = 64;
constexpr int MAX_LINKS = 30;
constexpr int LINE_SIZE = 256;  // 255 characters and the terminator
constexpr int TEXT_COLOR = LIGHTGREEN;
constexpr int LINK_COLOR = YELLOW;

/// A clickable area of the page: [Done] ('D'), [Back] ('B') or a link to a topic ('L').
struct HelpLink {
    char code = 'L';
    char target[TOPIC_SIZE] = {};
    int x = 0, y = 0;
    int length = 0;
};

/// Copies a topic name, cutting it at 31 characters.
void copy_topic(char* dst, const char* src) {
    if (!src) src = "";
    const std::size_t n = strnlen(src, TOPIC_SIZE - 1);
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

void draw_char(char ch) {
    const char one[2] = {ch, '\0'};
    outtext(one);
}

bool is_blank(char ch) {
    return ch == ' ' || ch == '\t';
}

/// Why a page stopped being drawn before its end.
enum class PageError { None, TooManyLinks, BadTag };

/// Parses and draws the lines of one page, collecting its links.
class PageDrawer {
  public:
    PageDrawer(HelpLink* links, int& nlinks) : links_(links), nlinks_(nlinks) {}

    PageError draw_line(const char* text, int y) {
        moveto(5, y);
        setcolor(TEXT_COLOR);
        const char* p = text;
        while (*p) {
            if (*p == '\t') {
                outtext("    ");
                ++p;
            } else if (*p == '<') {
                const PageError e = draw_tag(p);
                if (e != PageError::None) return e;
                setcolor(TEXT_COLOR);
            } else {
                draw_char(*p++);
            }
        }
        return PageError::None;
    }

  private:
    /// Handles the tag at `p` ("<L target text>" or "<G name>") and moves `p` past it.
    PageError draw_tag(const char*& p) {
        setcolor(LINK_COLOR);
        if (nlinks_ >= MAX_LINKS) return PageError::TooManyLinks;
        ++p;  // the '<'
        const char kind = *p;
        if (kind == 'G') {
            ++p;
            draw_picture_tag(p);
            return PageError::None;
        }
        if (kind == 'L') {
            ++p;
            draw_link_tag(p);
            return PageError::None;
        }
        return PageError::BadTag;
    }

    void draw_picture_tag(const char*& p) {
        while (is_blank(*p)) ++p;
        std::string name;
        while (*p && !is_blank(*p) && *p != '>') name += *p++;
        while (*p && *p != '>') ++p;
        if (*p == '>') ++p;
        const int tx = getx(), ty = gety();
        help_draw_picture(name.c_str());
        moveto(tx, ty);
    }

    void draw_link_tag(const char*& p) {
        HelpLink& link = links_[nlinks_++];
        link.code = 'L';
        while (is_blank(*p)) ++p;
        int n = 0;
        while (*p && !is_blank(*p) && *p != '>') {
            if (n < TOPIC_SIZE - 1) link.target[n++] = *p;  // longer topics are cut
            ++p;
        }
        link.target[n] = '\0';
        while (is_blank(*p)) ++p;
        link.x = getx();
        link.y = gety();
        link.length = 0;
        while (*p && *p != '>') {
            draw_char(*p++);
            ++link.length;
        }
        if (*p == '>') ++p;
    }

    HelpLink* links_;
    int& nlinks_;
};

/// Adds [Done] and, when asked, [Back] in the bottom right corner.
void draw_controls(HelpLink* links, int& nlinks, int back_flag) {
    setcolor(LINK_COLOR);
    const int y = getmaxy() - 5 - textheight("A");
    const int done_x = getmaxx() - textwidth("[Done]") - 5;
    outtextxy(done_x, y, "[Done]");
    links[nlinks++] = HelpLink{'D', {}, done_x, y, 6};
    if (!back_flag) return;
    const int back_x = done_x - textwidth("[Back]") - 15;
    outtextxy(back_x, y, "[Back]");
    links[nlinks++] = HelpLink{'B', {}, back_x, y, 6};
}

/// Index of the first link whose box holds the point, or -1.
int link_at(const HelpLink* links, int nlinks, int mx, int my) {
    const int cw = textwidth("A"), chh = textheight("A");
    for (int k = 0; k < nlinks; ++k) {
        const HelpLink& l = links[k];
        if (mx >= l.x && mx <= l.x + l.length * cw && my >= l.y && my <= l.y + chh) return k;
    }
    return -1;
}

/// Strips the line end (LF, CR LF) that fgets keeps.
void drop_line_end(char* line) {
    std::size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
}

/// Waits for the reader's choice on a drawn page; fills nextsub.
void wait_for_choice(const HelpLink* links, int nlinks, const std::string& file_name,
                     char* nextsub) {
    // [Done] and [Back] can be found by their captions while the page waits.
    std::vector<std::unique_ptr<polled_widgets::NamedPlace>> controls;
    const int cw = textwidth("A"), chh = textheight("A");
    for (int k = 0; k < nlinks; ++k) {
        const HelpLink& l = links[k];
        if (l.code == 'L') continue;
        controls.push_back(std::make_unique<polled_widgets::NamedPlace>(
            l.code == 'D' ? "[Done]" : "[Back]", l.x, l.y, l.length * cw, chh));
    }
    for (;;) {
        int mx = 0, my = 0;
        char c = static_cast<char>(NO_KEY);
        get_mouse_hit_or_key(&mx, &my, &c);
        if (c == ' ') return;
        if (c == 'b' || c == 'B') {
            std::snprintf(nextsub, NEXTSUB_SIZE, "BACK");
            return;
        }
        if (c == 'f' || c == 'F') std::printf("Hypertext file is [%s]\n", file_name.c_str());
        const int k = link_at(links, nlinks, mx, my);
        if (k < 0) continue;
        if (links[k].code == 'L') std::snprintf(nextsub, NEXTSUB_SIZE, "%s", links[k].target);
        if (links[k].code == 'B') std::snprintf(nextsub, NEXTSUB_SIZE, "BACK");
        return;
    }
}

void shift_history_down(char history[HISTORY][TOPIC_SIZE]) {
    for (int i = HISTORY - 1; i > 0; --i) std::memcpy(history[i], history[i - 1], TOPIC_SIZE);
}

void shift_history_up(char history[HISTORY][TOPIC_SIZE]) {
    for (int i = 0; i < HISTORY - 1; ++i) std::memcpy(history[i], history[i + 1], TOPIC_SIZE);
    history[HISTORY - 1][0] = '\0';
}

/// A topic or picture names a file in the help directory itself: no separator may lead out
/// of it (nor into a subdirectory), and "." and ".." are not pages.
bool plain_help_name(const char* name) {
    if (std::strpbrk(name, "/\\") != nullptr) return false;
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

}  // namespace

char help_stack[HISTORY][TOPIC_SIZE] = {};

namespace {

HelpPictureDrawer picture_drawer = nullptr;

}  // namespace

void set_help_picture_drawer(HelpPictureDrawer drawer) {
    picture_drawer = drawer;
}

void help_draw_picture(const char* name) {
    if (!name || !*name || !plain_help_name(name) || picture_drawer == nullptr) return;
    const std::string file_name = std::string(maindir) + "\\help\\" + name;
    picture_drawer(file_name.c_str());
}

void help_core(const char* subject, char* nextsub, int back_flag) {
    nextsub[0] = '\0';
    setactivepage(0);
    setviewport(0, 0, getmaxx(), getmaxy(), 1);
    restrict_mouse(0, getmaxx(), 0, getmaxy());
    mouse_off();
    setfillstyle(SOLID_FILL, BLUE);
    bar(0, 0, getmaxx(), getmaxy());
    const std::string file_name = std::string(maindir) + "\\help\\" + (subject ? subject : "");
    setvisualpage(0);

    FilePtr file(plain_help_name(subject ? subject : "") ? paths::open_for_reading(file_name)
                                                         : nullptr);
    if (!file) {
        warnpop.popup("The help file is not available", file_name.c_str(), nullptr, "OK");
        std::snprintf(nextsub, NEXTSUB_SIZE, "ERROR");
        return;
    }

    HelpLink links[MAX_LINKS];
    int nlinks = 0;
    draw_controls(links, nlinks, back_flag);

    PageDrawer drawer(links, nlinks);
    char line[LINE_SIZE];
    int y = 12;
    // A line longer than the buffer continues on the next screen line.
    while (std::fgets(line, LINE_SIZE, file.get())) {
        drop_line_end(line);
        const PageError e = drawer.draw_line(line, y);
        if (e == PageError::TooManyLinks) {
            warnpop.popup("Too many links in file", subject, nullptr, "OK");
            return;
        }
        if (e == PageError::BadTag) {
            warnpop.popup("Bad Hypertext link tag in file", subject, nullptr, "OK");
            return;
        }
        y += 12;
    }
    file.reset();
    wait_for_choice(links, nlinks, file_name, nextsub);
}

void help(const char* subject) {
    for (auto& entry : help_stack) entry[0] = '\0';
    char current[TOPIC_SIZE];
    copy_topic(current, subject);
    while (current[0] != '\0') {
        char next[NEXTSUB_SIZE];
        help_core(current, next, help_stack[0][0] != '\0');
        if (std::strcmp(next, "BACK") == 0) {
            copy_topic(current, help_stack[0]);
            shift_history_up(help_stack);
        } else if (std::strcmp(next, "ERROR") == 0) {
            copy_topic(current, help_stack[0]);
            if (current[0] == '\0') break;
            shift_history_up(help_stack);
        } else {
            shift_history_down(help_stack);
            copy_topic(help_stack[0], current);
            copy_topic(current, next);
        }
    }
}
