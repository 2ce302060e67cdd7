// Program start-up: directories, graphics, the help-topic shortcut, the window-close question.
#include "main/app.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "boardo/boardo.h"
#include "nglyph/nglyph.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/screenshot.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/window.h"

// Takes the program from its command line to an exit status. vorlan_main answers a usage request
// first, then installs the traps, records the current directory, sets maindir and hands over to
// run_program, which enters graphics and shows either one help topic or the intro and the mode
// menu. Failures leave by two routes: graphics_failed ends the process on the spot, while an
// oversized VORLAN and the exceptions caught here become return values. confirm_close is
// registered once graphics are up and decides by unsaved_work whether to ask.
int unsaved_work = 0;

bool set_maindir(const char* env_value) {
    const char* value = env_value ? env_value : DEFAULT_MAINDIR;
    const std::size_t length = std::strlen(value);
    // The terminator needs a byte too, so the longest value accepted has sizeof maindir - 1
    // characters.
    if (length >= sizeof maindir) return false;
    std::memcpy(maindir, value, length + 1);
    return true;
}

void record_current_dir() {
    if (!getcwd(dirpop.load_dir_name, sizeof dirpop.load_dir_name)) {
        // The directory was removed under us or its path is too long: start at the root.
        std::snprintf(dirpop.load_dir_name, sizeof dirpop.load_dir_name, "/");
    }
}

long parse_mem_available(const char* meminfo_text) {
    static const char key[] = "MemAvailable:";
    // `line` stands at the start of a line on each pass; it becomes null after a last line without
    // a newline, and a null text falls straight through to -1.
    for (const char* line = meminfo_text; line && *line;) {
        if (std::strncmp(line, key, sizeof key - 1) == 0) {
            char* end = nullptr;
            // strtol sets errno on overflow but never clears it, so a stale ERANGE would reject a
            // good number.
            errno = 0;
            const long kib = std::strtol(line + sizeof key - 1, &end, 10);
            if (end == line + sizeof key - 1 || errno == ERANGE || kib < 0) return -1;
            // Dividing first keeps the product from overflowing: 2048 in the text gives 2097152,
            // and a count too large for long gives LONG_MAX.
            return kib > LONG_MAX / 1024 ? LONG_MAX : kib * 1024;
        }
        line = std::strchr(line, '\n');
        if (line) ++line;
    }
    return -1;
}

long available_memory() {
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        // Files under /proc report no useful size, so the text is gathered in chunks until fread
        // returns 0.
        std::string text;
        char chunk[1024];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
        const long bytes = parse_mem_available(text.c_str());
        // Zero is a valid reading; only -1 moves on to the sysconf estimate.
        if (bytes >= 0) return bytes;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot give; this test also keeps zero out of the division
    // below.
    if (pages <= 0 || page_size <= 0) return 0;
    return pages > LONG_MAX / page_size ? LONG_MAX : pages * page_size;
}

namespace {

/// Reads one key from a terminal without waiting for Enter and without echo.
void wait_one_key(int fd) {
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // With VMIN 1 and VTIME 0 the read blocks until one byte arrives, with no timeout.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
    char key;
    ssize_t got = read(fd, &key, 1);
    (void)got;
    // Terminal settings outlive the process, so they go back before the caller exits.
    tcsetattr(fd, TCSANOW, &saved);
}

}  // namespace

void graphics_failed(const char* message, int key_fd) {
    std::printf("Graphics error: %s\n", message);
    std::printf("Press any key to halt:");
    // The prompt has no newline, so without the flush it could stay in the buffer while the read
    // waits.
    std::fflush(stdout);
    // Without a terminal nobody can press a key; waiting would hang a batch run.
    if (isatty(key_fd)) wait_one_key(key_fd);
    std::printf("\n");
    std::exit(EXIT_FATAL);
}

namespace {

/// Clears a flag when the question ends, also when the script runs out inside it.
struct AskingGuard {
    bool& flag;
    explicit AskingGuard(bool& f) : flag(f) { flag = true; }
    ~AskingGuard() { flag = false; }
};

}  // namespace

bool confirm_close() {
    static bool asking = false;
    // A second close while the question is up means the user insists.
    if (!unsaved_work || asking) return true;
    AskingGuard guard(asking);

    const gfx::SnapshotPtr screen = gfx::take_snapshot();
    const int cursor_was_on = get_mouse_state();
    int xmin, xmax, ymin, ymax;
    get_mouse_range(&xmin, &xmax, &ymin, &ymax);

    // The question is drawn on page 0. A screen that flips pages (the run loop) may be showing
    // page 1: the question then goes over a copy of the picture shown, on page 0, shown
    // while it is asked. The snapshot puts both pages and the page shown back after Cancel.
    const int shown = getvisualpage();
    if (shown != 0) {
        std::memcpy(gfx::page_data_mut(0), gfx::page_data(shown), SCREEN_W * SCREEN_H);
        setvisualpage(0);
    }
    const int answer =
        warnpop.popup("Unsaved work will be lost.", "Quit Vorlan?", nullptr, "Quit", "Cancel");
    if (answer == 1) return true;

    mouse_off();
    gfx::restore_snapshot(*screen);
    restrict_mouse(xmin, xmax, ymin, ymax);
    if (cursor_was_on) mouse_on();
    host::backend().present();
    return false;
}

namespace {

void leave_graphics() {
    setvisualpage(0);
    setactivepage(0);
    closegraph();
}

/// Picks the backend (scripted or windowed) and enters graphics. Returns an exit status
/// when the program cannot go on, else EXIT_OK.
int start_graphics(WindowBackendMaker make_window) {
    std::unique_ptr<host::Backend> backend;
    try {
        backend = host::make_backend_from_env();
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "vorlan: %s\n", e.what());
        return EXIT_BAD_SCRIPT;
    }
    if (!backend) {
        // This text is shown when no window maker was passed, or when one fails without changing
        // it.
        std::string error = "no window system available";
        if (make_window) backend = make_window(error);
        if (!backend) graphics_failed(error.c_str(), STDIN_FILENO);
    }
    host::set_backend(std::move(backend));

    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    // graphresult clears the stored error when read, so the code is kept for both the test and the
    // message.
    const int code = graphresult();
    if (code != grOk) graphics_failed(grapherrormsg(code), STDIN_FILENO);
    return EXIT_OK;
}

int run_program(int argc, char** argv, WindowBackendMaker make_window) {
    if (const int status = start_graphics(make_window); status != EXIT_OK) return status;
    host::set_close_handler(confirm_close);

    if (argc > 1) {
        help(argv[1]);
        leave_graphics();
        return EXIT_OK;
    }
    do_intro();
    setaspectratio(10000, 10000);
    main_loop();
    leave_graphics();
    return EXIT_OK;
}

}  // namespace

namespace {

bool asks_for_usage(int argc, char** argv) {
    // Only the first argument is examined: "vorlan main --help" shows the topic main.
    return argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
}

void print_usage() {
    std::printf(
        "Usage: vorlan [TOPIC]\n"
        "  Without a topic: the mode menu of the creature laboratory.\n"
        "  TOPIC: shows that help page (a file in the help directory, e.g. main) and exits.\n"
        "  -h, --help: this text.\n"
        "Environment:\n"
        "  VORLAN           main directory (default c:\\VORLAN, that is ~/VORLAN)\n"
        "  VORLAN_DRIVE_X   host directory of drive X: (C: defaults to the home directory)\n"
        "  VORLAN_VIDEO     headless: run without a window, reading input from VORLAN_SCRIPT\n"
        "  VORLAN_SCRIPT    the input script of the headless mode\n"
        "  VORLAN_THREADS   threads for the beasts' brains while a scene runs (default: the\n"
        "                   processors the program may use; 1 runs them on one thread)\n"
        "  VORLAN_HISTORY_MB  megabytes for the copies of a run that going back in time\n"
        "                   restores (default 256)\n"
        "  SDL_VIDEODRIVER  offscreen or dummy: run the window system without a display\n");
}

}  // namespace

int vorlan_main(int argc, char** argv, WindowBackendMaker make_window) {
    if (asks_for_usage(argc, argv)) {
        print_usage();
        return EXIT_OK;
    }
    install_traps();
    set_help_picture_drawer(draw_help_picture);
    DGlyph::unique = 1;
    record_current_dir();
    if (!set_maindir(std::getenv("VORLAN"))) {
        std::fprintf(stderr, "vorlan: the directory in VORLAN is too long (at most %d bytes)\n",
                     HOST_PATH_MAX - 1);
        return EXIT_FATAL;
    }
    host::set_screenshot_dir(maindir);
    try {
        // An exception unwinds the open screens up to here, running destructors such as
        // AskingGuard's on the way.
        return run_program(argc, argv, make_window);
    } catch (const host::ScriptEnded&) {
        std::fprintf(stderr, "vorlan: input script ended\n");
        return EXIT_SCRIPT_ENDED;
    } catch (const std::runtime_error& e) {
        // A step that cannot be carried out, such as a click on a widget not on the screen.
        std::fprintf(stderr, "vorlan: %s\n", e.what());
        return EXIT_BAD_SCRIPT;
    }
}
