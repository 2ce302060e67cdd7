// The run loop: one tick and one frame per pass, drawn on the hidden page and then shown.
// Between the passes the user pans, zooms, follows a beast, toggles the display switches,
// pauses, paces the run and opens help.
#include "main/run_scene.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "beast/beast.h"
#include "boardo/vector.h"
#include "main/run_breakpoints.h"
#include "main/run_inside.h"
#include "main/run_pace.h"
#include "main/run_scene_draw.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "scena/brain_workers.h"
#include "scena/run_history.h"
#include "scena/scena.h"
#include "scena/scene_frame.h"
#include "scena/sim.h"
#include "window/global.h"
#include "window/mouse.h"
#include "window/window.h"

namespace {

// Filled by publish() and handed out by reference from run_status(). It outlives the SceneRun, so
// the figures of a finished run stay readable until run_scene() resets them.
RunStatus current_status;

/// Zooming in stops before a world unit grows wider than this many pixels.
constexpr float kMaxScale = 1000.0f;
/// Zooming out stops before a world unit shrinks below this many pixels: far below it the
/// view's world coordinates would overflow, and Page Down would never bring the scene back.
constexpr float kMinScale = 1.0e-4f;
/// The largest history bound VORLAN_HISTORY_MB may set (a terabyte).
constexpr long kMaxHistoryMb = 1L << 20;
/// Ticks one pass may run at the unlimited pace (about half a millisecond of the fastest).
constexpr long kMaxBatch = 16384;
/// "A" leaves this share of the drawing area free around the whole board.
constexpr double kBoardMargin = 0.05;

/// Store a world coordinate moved by `delta` (worked out in double, kept as a float).
void shift(float& coord, double delta) {
    coord = static_cast<float>(coord + delta);
}

class SceneRun {
  public:
    /// `history_bound`: bytes for the copies that going back in time restores.
    /// The run goes on from tick `first_tick` (a scene saved by a run).
    SceneRun(Scenario& sc, Canvas& can, std::size_t history_bound, long first_tick)
        : sc_(sc), can_(can), ticks_(first_tick), history_(history_bound) {}
    long ticks() const { return ticks_; }

    void start();
    /// One pass of the loop; false once the user pressed Q.
    bool frame();
    /// Ticks run flat out (unlimited pace, not paused) and the milliseconds they took.
    long unlimited_ticks() const { return unlimited_ticks_; }
    std::uint64_t unlimited_ms() const { return unlimited_ms_; }

  private:
    void read_input();
    void follow_by_mouse();
    /// Acts on the key of this pass; false for Q.
    bool handle_key();
    bool handle_plain_key(int c);
    void handle_extended_key(int c);
    void pan(double dx_pixels, double dy_pixels);
    void zoom(bool in);
    void centre_on_origin();
    void show_whole_board();
    /// The step keys pause the run and show the info line with the tick.
    void pause_to_step();
    /// Puts the scene back `ticks` ticks (as far as the history reaches).
    void go_back(long ticks);
    /// The ticks of one pass: one, or at the unlimited pace on a real screen as many as take
    /// about a millisecond, so that reading the input and the clock once a pass costs little
    /// beside them. Each tick but the last is followed by the wind turn of its undrawn frame.
    void run_ticks();
    void run_tick();
    /// The wind turn of a tick whose frame is not drawn, then its copy if one is due.
    void end_undrawn_tick();
    /// Adds the `ticks` of this pass to the figures of running flat out (unlimited pace, not
    /// paused).
    void count_unlimited_rate(long ticks);
    void draw();
    void draw_look_inside();
    void publish();
    /// The object the view follows while it is in the scene, else null.
    BoardO* followed() const { return sc_.find(followed_); }
    void follow(const BoardO* bo) { followed_ = bo != nullptr ? bo->identity : 0; }

    Scenario& sc_;
    Canvas& can_;
    RunPace pace_;
    int drawpage_ = 0;
    bool paused_ = false;
    bool esc_flag_ = false;
    bool info_shown_ = false;
    long ticks_ = 0;
    long passes_ = 0;
    long frames_ = 0;
    /// The object the view follows, by identity (0: none): a tick may destroy it.
    std::uint64_t followed_ = 0;
    int mx_ = 0, my_ = 0, mb_ = 0;
    int old_mx_ = 0, old_my_ = 0, old_mb_ = 0;
    float mxw_ = 0.0f, myw_ = 0.0f;
    int key_ = NO_KEY;
    bool ticked_ = false;  ///< this pass ran a tick forward
    Breakpoints breakpoints_;
    BreakWatch watch_;
    std::string stop_reason_;   ///< why a breakpoint paused the run (empty: none did)
    bool look_inside_ = false;  ///< the look-inside panel is on
    RunHistory history_;
    long batch_ = 1;  ///< ticks a pass runs flat out
    bool last_pass_unlimited_ = false;
    std::uint64_t last_pass_ms_ = 0;
    long unlimited_ticks_ = 0;
    std::uint64_t unlimited_ms_ = 0;
};

void SceneRun::start() {
    warnpop.popup("Q quits back to the editor.", "F1 Gets help page.", "P pauses the simulation.",
                  "Go");
    can_.set(0, 0, getmaxx(), getmaxy());
    restrict_mouse(0, getmaxx(), 0, getmaxy());
    can_.clip();
    sc_.check_all_beasts_in_bounds();
    if (!history_.record(sc_, ticks_)) {
        warnpop.popup("A copy of this scene needs more",
                      "than VORLAN_HISTORY_MB megabytes:", "this run cannot go back in time.",
                      "OK");
    }
    mouse_off();  // the run draws its own cross instead
    publish();
}

bool SceneRun::frame() {
    ticked_ = false;
    read_input();
    follow_by_mouse();
    if (const BoardO* f = followed()) can_.center_at(f->x, f->y);
    if (!handle_key()) return false;
    const long ticks_before = ticks_;
    if (!paused_) {
        run_ticks();
        host::note_busy_round();  // a run that is not paused never rests in its polls
    }
    count_unlimited_rate(ticks_ - ticks_before);
    // A pass without a tick (paused, or gone back in time) leaves the wind alone, so that
    // going back and forth in time replays a run exactly.
    if (pace_.frame_due()) {
        draw();
        ++frames_;
    } else if (ticked_) {
        sc_.turn_wind_for_frame();
    }
    // The copies of the history hold whole ticks: the wind turned.
    if (ticked_) history_.record(sc_, ticks_);
    ++passes_;
    publish();
    pace_.end_frame();
    return true;
}

void SceneRun::read_input() {
    old_mx_ = mx_;
    old_my_ = my_;
    old_mb_ = mb_;
    mouse_pos(&mx_, &my_, &mb_);
    // getch() would block without a waiting key. One key at most is taken per pass, so an extended
    // key needs two passes.
    key_ = kbhit() ? getch() : NO_KEY;
    can_.mouse_to_world(mx_, my_, mxw_, myw_);
}

void SceneRun::follow_by_mouse() {
    const bool released = (old_mb_ & ~mb_) != 0;
    if (!released) return;
    if (old_mb_ == 1) follow(sc_.nearest(mxw_, myw_));
    if (old_mb_ == 2) follow(nullptr);
}

bool SceneRun::handle_key() {
    const int c = key_;
    bool go_on = true;
    if (esc_flag_)
        handle_extended_key(c);
    else
        go_on = handle_plain_key(c);
    esc_flag_ = c == 0;
    return go_on;
}

bool SceneRun::handle_plain_key(int c) {
    DispFlags& f = sc_.dispflags;
    switch (std::toupper(c)) {
        case 'C':
            f.show_circles = !f.show_circles;
            break;
        case 'D':
            f.show_status = !f.show_status;
            break;
        case 'E':
            f.show_sight = !f.show_sight;
            break;
        case 'F':
            f.show_fat = !f.show_fat;
            break;
        case 'P':
            paused_ = !paused_;
            stop_reason_.clear();
            break;
        case 'L':
            look_inside_ = !look_inside_;
            break;
        case 'B':
            edit_breakpoints(breakpoints_, followed());
            restrict_mouse(0, getmaxx(), 0, getmaxy());
            break;
        case 'Q':
            return false;
        case 'S':
            f.show_smell = !f.show_smell;
            break;
        case 'V':
            f.show_probes = !f.show_probes;
            break;
        case 'I':
            info_shown_ = !info_shown_;
            break;
        case '+':
            pace_.faster();
            break;
        case '-':
            pace_.slower();
            break;
        case 'A':
            show_whole_board();
            break;
        case '.':
            pause_to_step();
            run_tick();
            break;
        case ',':
            pause_to_step();
            go_back(1);
            break;
        case '<':
            pause_to_step();
            go_back(100);
            break;
        default:
            break;
    }
    return true;
}

void SceneRun::handle_extended_key(int c) {
    switch (c) {
        case KEY_F1:
            help("rscene");
            break;
        case KEY_UP:
            pan(0.0, -(can_.h / 3));
            break;
        case KEY_DOWN:
            pan(0.0, can_.h / 3);
            break;
        case KEY_LEFT:
            pan(-(can_.w / 3), 0.0);
            break;
        case KEY_RIGHT:
            pan(can_.w / 3, 0.0);
            break;
        case KEY_PGUP:
            zoom(true);
            break;
        case KEY_PGDN:
            zoom(false);
            break;
        case KEY_HOME:
            can_.scale = 10.0f;
            centre_on_origin();
            break;
        case KEY_CENTER:
            centre_on_origin();
            break;
        default:
            break;
    }
}

void SceneRun::pan(double dx_pixels, double dy_pixels) {
    shift(can_.wx, dx_pixels / can_.scale);
    shift(can_.wy, dy_pixels / can_.scale);
    follow(nullptr);
}

void SceneRun::zoom(bool in) {
    float cx, cy;
    can_.pix_to_world(can_.x + can_.w / 2, can_.y + can_.h / 2, cx, cy);
    const double scale = in ? static_cast<double>(can_.scale) * zoom_fact
                            : static_cast<double>(can_.scale) / zoom_fact;
    if (scale > kMaxScale || scale < kMinScale) return;
    can_.scale = static_cast<float>(scale);
    can_.center_at(cx, cy);
}

void SceneRun::pause_to_step() {
    paused_ = true;
    info_shown_ = true;
    stop_reason_.clear();
}

void SceneRun::go_back(long ticks) {
    BoardO* f = followed();
    ticks_ = history_.go_back(sc_, can_, ticks_, ticks_ - ticks, f);
    follow(f);
    ticked_ = false;
}

void SceneRun::show_whole_board() {
    follow(nullptr);
    if (!(sc_.xmax > 0.0) || !(sc_.ymax > 0.0)) return;
    const double free = 1.0 - 2.0 * kBoardMargin;
    const double sx = can_.w6 * free / sc_.xmax;
    const double sy = can_.h6 * free / sc_.ymax;
    const double scale = std::clamp(sx < sy ? sx : sy, static_cast<double>(kMinScale),
                                    static_cast<double>(kMaxScale));
    can_.scale = static_cast<float>(scale);
    can_.center_at(static_cast<float>(sc_.xmax / 2.0), static_cast<float>(sc_.ymax / 2.0));
}

void SceneRun::centre_on_origin() {
    can_.center_at(0.0f, 0.0f);
    follow(nullptr);
}

void SceneRun::run_ticks() {
    host::Backend& b = host::backend();
    if (pace_.frames_per_second() != 0 || !b.real_time()) {
        batch_ = 1;
        run_tick();
        return;
    }
    const std::uint64_t start = b.millis();
    if (breakpoints_.any() || followed_ != 0) {
        for (long i = 0; i < batch_ && !paused_; ++i) {
            if (i > 0) end_undrawn_tick();
            run_tick();
        }
    } else {
        // Nothing to watch: the ticks alone, as a run without a window runs them.
        for (long i = 0; i < batch_; ++i) {
            if (i > 0) end_undrawn_tick();
            sim::tick(sc_, can_);
            ++ticks_;
        }
        ticked_ = true;
    }
    const std::uint64_t took = b.millis() - start;
    if (took < 1 && batch_ < kMaxBatch) batch_ *= 2;
    if (took > 2 && batch_ > 1) batch_ /= 2;
}

void SceneRun::end_undrawn_tick() {
    sc_.turn_wind_for_frame();
    if (history_.copy_due(ticks_)) history_.record(sc_, ticks_);
}

void SceneRun::run_tick() {
    const bool watching = breakpoints_.any();
    if (watching) watch_.before(sc_);
    // Compared with the beasts as they stood before the tick, never read after it.
    const BoardO* followed_before = followed();
    sim::tick(sc_, can_);
    ++ticks_;
    ticked_ = true;
    if (watching) {
        std::string why = watch_.after(sc_, breakpoints_, followed_before);
        if (!why.empty()) {
            paused_ = true;
            info_shown_ = true;
            stop_reason_ = std::move(why);
        }
    }
    // A followed beast that died this tick is gone: the view stops following it.
    if (followed() == nullptr) follow(nullptr);
}

void SceneRun::count_unlimited_rate(long ticks) {
    const bool unlimited = !paused_ && pace_.frames_per_second() == 0;
    const std::uint64_t now = host::backend().millis();
    if (unlimited && last_pass_unlimited_) {
        unlimited_ticks_ += ticks;
        unlimited_ms_ += now - last_pass_ms_;
    }
    last_pass_unlimited_ = unlimited;
    last_pass_ms_ = now;
}

void SceneRun::draw() {
    mouse_off();
    draw_scene_frame(sc_, can_, drawpage_,
                     {.ticked = ticked_, .sight_rays = sc_.dispflags.show_sight != 0});
    if (sc_.dispflags.show_probes) draw_probe_chart(followed());
    if (info_shown_) {
        draw_info_line(ticks_, count_alive(sc_), pace_.describe(), sc_.back_color, stop_reason_);
    }
    if (look_inside_) draw_look_inside();
    draw_mouse_cross(mx_, my_, sc_.back_color);
    setvisualpage(drawpage_);
    drawpage_ = 1 - drawpage_;
}

void SceneRun::draw_look_inside() {
    const BoardO* f = followed();
    const int index = beast_index(sc_, f);
    int pointed = -1;
    if (index >= 0 && sc_.dispflags.show_probes)
        pointed = probe_under(*static_cast<const Beast*>(f), mx_, my_);
    draw_inside_panel(inside_lines(f, index, pointed));
}

void SceneRun::publish() {
    current_status.passes = passes_;
    current_status.frames = frames_;
    current_status.ticks = ticks_;
    current_status.frames_per_second = pace_.frames_per_second();
    current_status.paused = paused_;
    current_status.info_shown = info_shown_;
    current_status.running = true;
    current_status.followed = followed_;
}

/// Bytes for a run's history: VORLAN_HISTORY_MB megabytes when it holds a whole number from 1
/// to kMaxHistoryMb, else the default (after a warning when it holds something else).
std::size_t history_bound() {
    const char* text = std::getenv("VORLAN_HISTORY_MB");
    if (text == nullptr || *text == '\0') return RunHistory::default_bound;
    char* end = nullptr;
    errno = 0;
    const long mb = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || mb < 1 || mb > kMaxHistoryMb) {
        warnpop.popup("VORLAN_HISTORY_MB must be a whole",
                      "number of megabytes, 1 to 1048576:", "256 MB of history are kept.", "OK");
        return RunHistory::default_bound;
    }
    return static_cast<std::size_t>(mb) << 20;
}

/// With VORLAN_RUN_RATE set, the rate of the ticks run flat out goes to the standard error
/// when the run ends: a figure for measuring the window against vorlan-sim.
void report_rate(const SceneRun& run) {
    if (std::getenv("VORLAN_RUN_RATE") == nullptr) return;
    const double seconds = static_cast<double>(run.unlimited_ms()) / 1000.0;
    std::fprintf(stderr, "vorlan: %ld ticks at the unlimited pace in %.3f s: %.0f ticks/s\n",
                 run.unlimited_ticks(), seconds,
                 seconds > 0.0 ? static_cast<double>(run.unlimited_ticks()) / seconds : 0.0);
}

}  // namespace

const RunStatus& run_status() {
    return current_status;
}

int run_threads() {
    const char* text = std::getenv("VORLAN_THREADS");
    if (text == nullptr || *text == '\0') return usable_cores();
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || n < 1 || n > kMaxRunThreads) return usable_cores();
    return static_cast<int>(n);
}

void run_scene(Scenario& sc, Canvas& can) {
    current_status = RunStatus{};
    // The brains think on several threads while the scene runs; the editor needs none, also
    // when the run ends by an exception (a scripted run whose input runs out). The status
    // says the run is over either way.
    struct AfterTheRun {
        Scenario& scene;
        ~AfterTheRun() {
            scene.set_threads(1);
            current_status.running = false;
            current_status.followed = 0;
        }
    } after_the_run{sc};
    sc.set_threads(run_threads());
    const std::size_t bound = history_bound();
    // A scene saved by a run (or left by the last one) goes on with its random state and
    // counts on from its tick; the scene remembers where this run leaves it.
    if (sc.saved_run.random) set_random_state(*sc.saved_run.random);
    SceneRun run(sc, can, bound, sc.saved_run.tick.value_or(0));
    run.start();
    while (run.frame()) {
    }
    sc.saved_run.tick = run.ticks();
    sc.saved_run.random = random_state();
    report_rate(run);
}
