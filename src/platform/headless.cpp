/*
 * Parses script text into steps and plays them to a program that polls for input. The parser turns
 * a whole text into ScriptStep values before any of them is queued, and the backend keeps them in
 * steps_. Mouse readings, keyboard tests and blocking key reads each decide whether the front step
 * is due. If it is, deliver_front removes it, resets the quiet counters and lets apply change the
 * pointer, buttons, waiting keys or virtual clock. The polls share those counters and the last
 * frame serial, so the order of a screen's polls and drawing decides when a step arrives.
 */
#include "platform/headless.h"
#include "platform/screenshot.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "platform/graphics.h"

namespace host {
namespace {

/// Where a step is parsed, for error messages.
struct LineContext {
    // Held by reference, so the source name must outlive the context; parse_script builds a fresh
    // one around its own parameter for each line.
    const std::string& source;
    int line;
};

// Being noreturn lets scan_code end with this call and lets the other parsers go on without an
// else branch.
[[noreturn]] void bad_step(const LineContext& at, const std::string& why) {
    throw std::runtime_error(at.source + ":" + std::to_string(at.line) + ": " + why);
}

std::string trim(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    std::size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(blanks);
    // Cannot miss, since a non-blank character was found above. Trimming also removes the carriage
    // return that getline leaves on lines ending in CR LF.
    return s.substr(b, e - b + 1);
}

std::string lower(std::string s) {
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char above 127 may be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> split_words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

/// Strict decimal integer (optional sign), or hexadecimal with 0x when `allow_hex`.
bool parse_int(const std::string& word, int& out, bool allow_hex = false) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    int base = 10;
    // The length test keeps a bare "0x" out of this branch; it is then read as decimal, stops at
    // the x and is refused.
    if (allow_hex && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        first += 2;
        base = 16;
    }
    if (first == last) return false;
    auto [ptr, ec] = std::from_chars(first, last, out, base);
    // Both tests are needed: ec catches overflow and words without digits, while ptr catches
    // trailing characters. "12px" converts to 12 but stops at the p, so it returns false even
    // though out was already written.
    return ec == std::errc() && ptr == last;
}

// Returns 0 to 15, or -1 for any other character; 'B' becomes 'b' and gives 1 + 10 = 11.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

/// Expands the escapes of a `key` step into the bytes typed.
std::string unescape_keys(const std::string& text, const LineContext& at) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Moves on to the escaped character. The text was trimmed beforehand, so a backslash
        // followed only by blanks at the end of the line also lands here.
        if (++i == text.size()) bad_step(at, "key text ends with a lone backslash");
        switch (text[i]) {
            case 'n':
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case '\\':
                out += '\\';
                break;
            case 'x': {
                // The bounds are checked before each digit is read, so a short escape gives -1
                // rather than a read past the end. For \x41 the digits are 4 and 1, giving 4 * 16
                // + 1 = 65.
                int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
                int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
                if (hi < 0 || lo < 0) bad_step(at, "\\x needs two hexadecimal digits");
                out += static_cast<char>(hi * 16 + lo);
                // Stops on the second digit; the loop's own increment then steps past it.
                i += 2;
                break;
            }
            default:
                bad_step(at, std::string("unknown escape \\") + text[i]);
        }
    }
    return out;
}

/// Scan code of an extended key name or number.
char scan_code(const std::string& name, const LineContext& at) {
    static const std::pair<const char*, char> names[] = {
        {"f1", ';'},     {"f2", '<'},
        {"home", 'G'},   {"up", 'H'},
        {"pgup", 'I'},   {"left", 'K'},
        {"center", 'L'}, {"right", 'M'},
        {"end", 'O'},    {"down", 'P'},
        {"pgdn", 'Q'},   {"ins", 'R'},
        {"del", 'S'},    {"f12", static_cast<char>(SCREENSHOT_SCAN)},
    };
    std::string key = lower(name);
    for (const auto& [n, code] : names) {
        if (key == n) return code;
    }
    int number = 0;
    // Tried only after the names. The range keeps the code within one byte: 0x3B gives 59, the
    // same code as ';' for f1.
    if (parse_int(name, number, true) && number >= 0 && number <= 255) {
        return static_cast<char>(number);
    }
    bad_step(at, "unknown extended key '" + name + "'");
}

int parse_coord(const std::string& word, const LineContext& at) {
    int v = 0;
    if (!parse_int(word, v)) bad_step(at, "'" + word + "' is not a whole number");
    return v;
}

int parse_button(const std::string& word, const LineContext& at) {
    int b = 0;
    // The number is a bit mask, so 3 means left and right together; 0 is refused because it would
    // name no button.
    if (!parse_int(word, b) || b < 1 || b > 7) {
        bad_step(at, "button must be 1 (left), 2 (right) or 4 (middle), not '" + word + "'");
    }
    return b;
}

void expect_words(const std::vector<std::string>& words, std::size_t min, std::size_t max,
                  const char* usage, const LineContext& at) {
    // The limits count arguments, while words also holds the command, hence the + 1. "click 10 20
    // 2" has four words and just meets the maximum of 3.
    if (words.size() < min + 1 || words.size() > max + 1) {
        bad_step(at, std::string("expected '") + usage + "'");
    }
}

ScriptStep make_step(ScriptStep::Kind kind, int line) {
    ScriptStep s;
    s.kind = kind;
    s.line = line;
    return s;
}

/// Text after the command word of a line.
std::string rest_after_command(const std::string& line) {
    std::size_t cmd_end = line.find_first_of(" \t");
    // Cuts from the original line instead of joining the split words, so runs of blanks inside a
    // key text, file name or caption survive.
    return cmd_end == std::string::npos ? std::string() : trim(line.substr(cmd_end));
}

/// Parses one non-blank, non-comment line into its steps.
void parse_line(const std::string& line, const LineContext& at, std::vector<ScriptStep>& out) {
    // words[0] exists because parse_script skips blank lines before calling this.
    std::vector<std::string> words = split_words(line);
    std::string cmd = lower(words[0]);
    if (cmd == "move") {
        expect_words(words, 2, 2, "move X Y", at);
        ScriptStep s = make_step(ScriptStep::Move, at.line);
        s.x = parse_coord(words[1], at);
        s.y = parse_coord(words[2], at);
        out.push_back(s);
    } else if (cmd == "press" || cmd == "release") {
        expect_words(words, 1, 1, cmd == "press" ? "press B" : "release B", at);
        ScriptStep s = make_step(cmd == "press" ? ScriptStep::Press : ScriptStep::Release, at.line);
        s.button = parse_button(words[1], at);
        out.push_back(s);
    } else if (cmd == "click") {
        expect_words(words, 2, 3, "click X Y [B]", at);
        // A click becomes three separate steps, because a poll delivers at most one and the
        // program must see the button down before it goes up.
        ScriptStep move = make_step(ScriptStep::Move, at.line);
        move.x = parse_coord(words[1], at);
        move.y = parse_coord(words[2], at);
        int button = words.size() == 4 ? parse_button(words[3], at) : 1;
        ScriptStep press = make_step(ScriptStep::Press, at.line);
        press.button = button;
        ScriptStep release = make_step(ScriptStep::Release, at.line);
        release.button = button;
        out.push_back(move);
        out.push_back(press);
        out.push_back(release);
    } else if (cmd == "key") {
        std::string text = rest_after_command(line);
        if (text.empty()) bad_step(at, "expected 'key TEXT'");
        ScriptStep s = make_step(ScriptStep::Key, at.line);
        s.text = unescape_keys(text, at);
        out.push_back(s);
    } else if (cmd == "ext") {
        expect_words(words, 1, 1, "ext NAME", at);
        ScriptStep s = make_step(ScriptStep::Key, at.line);
        // The zero byte is built by count, since a string literal would end at it. Both bytes stay
        // in one string so that type_keys can recognise the screenshot pair.
        s.text = std::string(1, '\0') + scan_code(words[1], at);
        out.push_back(s);
    } else if (cmd == "wait") {
        expect_words(words, 1, 1, "wait MS", at);
        int ms = 0;
        if (!parse_int(words[1], ms) || ms < 0) {
            bad_step(at, "wait needs a number of milliseconds, not '" + words[1] + "'");
        }
        ScriptStep s = make_step(ScriptStep::Wait, at.line);
        s.ms = static_cast<std::uint32_t>(ms);
        out.push_back(s);
    } else if (cmd == "shot") {
        std::string file = rest_after_command(line);
        if (file.empty()) bad_step(at, "expected 'shot FILE.png'");
        ScriptStep s = make_step(ScriptStep::Shot, at.line);
        s.text = file;
        out.push_back(s);
    } else if (cmd == "widget") {
        std::string caption = rest_after_command(line);
        if (caption.empty()) bad_step(at, "expected 'widget CAPTION'");
        ScriptStep s = make_step(ScriptStep::Widget, at.line);
        s.text = caption;
        out.push_back(s);
    } else {
        bad_step(at, "unknown step '" + words[0] + "'");
    }
}

// Widget is left out although it leads to a click: it has to wait for a polling screen, as keys
// do.
bool is_mouse_step(const ScriptStep& s) {
    return s.kind == ScriptStep::Move || s.kind == ScriptStep::Press ||
           s.kind == ScriptStep::Release;
}

}  // namespace

std::vector<ScriptStep> parse_script(const std::string& text, const std::string& source) {
    std::vector<ScriptStep> steps;
    std::istringstream in(text);
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        // Counted before blank lines and comments are skipped, so messages give the line's real
        // position in the text.
        ++line_no;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        parse_line(line, LineContext{source, line_no}, steps);
    }
    return steps;
}

HeadlessBackend::HeadlessBackend(std::vector<ScriptStep> steps)
    : steps_(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end())) {}

void HeadlessBackend::add_steps(const std::vector<ScriptStep>& steps) {
    steps_.insert(steps_.end(), steps.begin(), steps.end());
}

void HeadlessBackend::add_script(const std::string& text) {
    // Parsing finishes first, so a bad line throws with the queue unchanged.
    add_steps(parse_script(text));
}

void HeadlessBackend::push_keys(const std::string& bytes) {
    type_keys(bytes);
}

bool HeadlessBackend::script_done() const {
    return steps_.empty() && keys_.empty();
}

void HeadlessBackend::read_mouse(int& x, int& y, int& buttons) {
    if (ready_for_mouse_read()) {
        deliver_front(PollKind::Mouse);
    } else {
        // After the last step one quiet reading is allowed and the next one throws. If reading 1
        // delivers the final release, reading 2 returns the same state and reading 3 ends the
        // script.
        if (steps_.empty() && quiet_reads_ > 0) ended();
        ++quiet_reads_;
        mouse_read_since_delivery_ = true;
    }
    x = x_;
    y = y_;
    buttons = buttons_;
}

bool HeadlessBackend::ready_for_mouse_read() const {
    if (steps_.empty()) return false;
    // Keys typed earlier are taken before the pointer moves on, unless the screen reads only
    // the mouse (it then finds nothing new twice in a row).
    if (is_mouse_step(steps_.front())) return keys_.empty() || quiet_reads_ > 0;
    // Counts readings since the last delivery or key read: after 100 quiet ones, the next reading
    // delivers the step.
    return quiet_reads_ >= kMouseOnlyPatience;
}

bool HeadlessBackend::key_waiting() {
    if (!keys_.empty()) return true;
    if (steps_.empty()) {
        if (quiet_tests_ > 0) ended();
        ++quiet_tests_;
        return false;
    }
    // Waiting: the previous keyboard test found nothing and the screen has stood still since
    // (a new screen drawn in between has not begun to wait yet). A screen that draws on every
    // pass waits once two keyboard tests in a row found nothing.
    std::uint64_t serial = gfx::frame_serial();
    bool drawn = serial != serial_at_test_;
    serial_at_test_ = serial;
    // On a still screen the first test after a delivery only raises the count to 1 and the second
    // delivers. If something was drawn before each test, the count must reach 2, so the third
    // delivers.
    bool waiting = quiet_tests_ >= (drawn ? 2 : 1);
    bool mouse_step = is_mouse_step(steps_.front());
    // A mouse change is left to read_mouse if the program has read the mouse since the last
    // delivery; otherwise it happens here, or a keyboard-only screen would never get past it.
    if (waiting && (!mouse_step || !mouse_read_since_delivery_)) {
        deliver_front(PollKind::Keyboard);
        // Delivery does not imply a key: a move, a wait or a lone screenshot key leaves the queue
        // empty.
        return !keys_.empty();
    }
    ++quiet_tests_;
    return false;
}

int HeadlessBackend::read_key() {
    // Ignores the quiet counters, since a blocking read is itself proof of waiting. Moves, waits
    // and shots in front of the next key are applied on the way.
    while (keys_.empty()) {
        if (steps_.empty()) ended();
        deliver_front(PollKind::Blocking);
    }
    int key = keys_.front();
    keys_.pop_front();
    // Starts a new quiet period, so the next step is not delivered on the strength of polls made
    // before this key was taken.
    quiet_reads_ = 0;
    quiet_tests_ = 0;
    mouse_read_since_delivery_ = false;
    return key;
}

void HeadlessBackend::deliver_front(PollKind by) {
    // Callers make sure that a step exists. It is taken out before it is applied because
    // click_widget pushes new steps to the front of the same queue.
    ScriptStep step = std::move(steps_.front());
    steps_.pop_front();
    quiet_reads_ = 0;
    quiet_tests_ = 0;
    mouse_read_since_delivery_ = by == PollKind::Mouse;
    apply(step);
}

void HeadlessBackend::apply(const ScriptStep& step) {
    switch (step.kind) {
        case ScriptStep::Move:
            x_ = clamp_x(step.x);
            y_ = clamp_y(step.y);
            break;
        case ScriptStep::Press:
            buttons_ |= step.button;
            break;
        case ScriptStep::Release:
            // Clears only the named bits: with 3 held, releasing 1 leaves 2.
            buttons_ &= ~step.button;
            break;
        case ScriptStep::Key:
            type_keys(step.text);
            break;
        case ScriptStep::Wait:
            now_ms_ += step.ms;
            break;
        case ScriptStep::Shot:
            take_shot(step);
            break;
        case ScriptStep::Widget:
            click_widget(step);
            break;
    }
}

void HeadlessBackend::type_keys(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Going through unsigned char keeps queued keys within 0 to 255, where a plain char could
        // turn negative.
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The screenshot key is the backend's own: it never reaches the program.
        if (c == 0 && i + 1 < bytes.size() &&
            static_cast<unsigned char>(bytes[i + 1]) == SCREENSHOT_SCAN) {
            take_screenshot();
            ++i;
            continue;
        }
        keys_.push_back(c);
    }
}

void HeadlessBackend::click_widget(const ScriptStep& step) {
    int x = 0, y = 0;
    const WidgetLocator locate = widget_locator();
    // Fails both when no locator is set and when the locator does not find the caption.
    if (!locate || !locate(step.text, x, y)) {
        throw std::runtime_error("input script line " + std::to_string(step.line) +
                                 ": no widget \"" + step.text + "\" on the screen");
    }
    x_ = clamp_x(x);
    y_ = clamp_y(y);
    ScriptStep press = make_step(ScriptStep::Press, step.line);
    press.button = 1;
    ScriptStep release = make_step(ScriptStep::Release, step.line);
    release.button = 1;
    // Pushed in reverse order, so the press ends up in front of the release and both come before
    // the rest of the script.
    steps_.push_front(release);
    steps_.push_front(press);
}

void HeadlessBackend::take_shot(const ScriptStep& step) {
    // A picture for people to look at: a failure is reported but does not stop the run.
    if (!gfx::save_page_png(getvisualpage(), step.text.c_str())) {
        std::fprintf(stderr, "input script line %d: cannot save %s\n", step.line,
                     step.text.c_str());
    }
}

void HeadlessBackend::set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
}

void HeadlessBackend::restrict_x(int min, int max) {
    // The mouse driver accepts the limits in either order.
    if (min > max) std::swap(min, max);
    xmin_ = min;
    xmax_ = max;
    // Pulls the pointer inside the new limits at once: at x = 500, limits of 400 and 100 become
    // 100 to 400 and move it to 400.
    x_ = clamp_x(x_);
}

void HeadlessBackend::restrict_y(int min, int max) {
    if (min > max) std::swap(min, max);
    ymin_ = min;
    ymax_ = max;
    y_ = clamp_y(y_);
}

int HeadlessBackend::clamp_x(int x) const {
    // std::clamp requires the lower limit not to exceed the upper one, which the swap in
    // restrict_x guarantees.
    return std::clamp(x, xmin_, xmax_);
}
int HeadlessBackend::clamp_y(int y) const {
    return std::clamp(y, ymin_, ymax_);
}

std::uint64_t HeadlessBackend::millis() {
    return now_ms_++;
}

void HeadlessBackend::delay_ms(std::uint32_t ms) {
    // Only the counter moves, so a delay takes no real time and delivers no step.
    now_ms_ += ms;
}

// Never returns, which read_key relies on: it would otherwise go on to take a step from an empty
// queue.
void HeadlessBackend::ended() {
    throw ScriptEnded();
}

}  // namespace host
