// SDL2 window backend. The framebuffer stays plain memory owned by the graphics module; this
// file only copies the visual page to the window, draws the pointer over it and queues input.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <utility>

#include "platform/graphics.h"
#include "platform/screenshot.h"

namespace {

constexpr int kDefaultScale = 2;
/// Presenting more often than a display refreshes only costs time.
constexpr std::uint64_t kPresentIntervalMs = 16;
/// Longest single wait for host events inside a blocking call, so the picture stays fresh.
constexpr Uint32 kWaitSliceMs = 16;

// The pointer: our own arrow, 'X' black outline, 'o' white, ' ' transparent; tip at (0, 0).
constexpr int kCursorW = 12;
constexpr int kCursorH = 19;
constexpr const char* kCursorShape[kCursorH] = {
    "X           ", "XX          ", "XoX         ", "XooX        ", "XoooX       ",
    "XooooX      ", "XoooooX     ", "XooooooX    ", "XoooooooX   ", "XooooooooX  ",
    "XoooooooooX ", "XooooooXXXXX", "XoooXooX    ", "XooXXooX    ", "XoX  XooX   ",
    "XX   XooX   ", "X     XooX  ", "      XooX  ", "       XX   ",
};

/// Where the 640 x 350 picture lands in the renderer's output.
struct Layout {
    double scale = kDefaultScale;
    SDL_Rect dst{0, 0, SCREEN_W* kDefaultScale, SCREEN_H* kDefaultScale};
};

/// Largest whole scale that fits, centred with black borders; a window smaller than the
/// picture shrinks it to fit rather than cutting it off.
Layout fit_picture(int out_w, int out_h) {
    Layout layout;
    int whole = std::min(out_w / SCREEN_W, out_h / SCREEN_H);
    layout.scale = whole >= 1 ? whole
                              : std::min(static_cast<double>(out_w) / SCREEN_W,
                                         static_cast<double>(out_h) / SCREEN_H);
    if (layout.scale <= 0) layout.scale = 1;
    layout.dst.w = static_cast<int>(SCREEN_W * layout.scale);
    layout.dst.h = static_cast<int>(SCREEN_H * layout.scale);
    layout.dst.x = (out_w - layout.dst.w) / 2;
    layout.dst.y = (out_h - layout.dst.h) / 2;
    return layout;
}

int sdl_button_mask(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 4;
        default:
            return 0;
    }
}

/// Scan-code character of an extended key, or 0 when the key is not one.
char extended_scan(SDL_Keycode key, bool num_lock) {
    switch (key) {
        case SDLK_F1:
            return ';';
        case SDLK_HOME:
            return 'G';
        case SDLK_UP:
            return 'H';
        case SDLK_PAGEUP:
            return 'I';
        case SDLK_LEFT:
            return 'K';
        case SDLK_RIGHT:
            return 'M';
        case SDLK_END:
            return 'O';
        case SDLK_DOWN:
            return 'P';
        case SDLK_PAGEDOWN:
            return 'Q';
        case SDLK_INSERT:
            return 'R';
        case SDLK_DELETE:
            return 'S';
        default:
            break;
    }
    // With Num Lock on, the keypad types digits (they arrive as text instead).
    if (num_lock) return 0;
    switch (key) {
        case SDLK_KP_7:
            return 'G';
        case SDLK_KP_8:
            return 'H';
        case SDLK_KP_9:
            return 'I';
        case SDLK_KP_4:
            return 'K';
        case SDLK_KP_5:
            return 'L';
        case SDLK_KP_6:
            return 'M';
        case SDLK_KP_1:
            return 'O';
        case SDLK_KP_2:
            return 'P';
        case SDLK_KP_3:
            return 'Q';
        case SDLK_KP_0:
            return 'R';
        case SDLK_KP_PERIOD:
            return 'S';
        default:
            return 0;
    }
}

/// Console byte of a control key, or -1. Of the letters held with Ctrl only Z and Y come
/// through, as 26 and 25 (the editors' undo and redo); the others would only land in a text
/// field as bytes nobody sees.
int control_key_byte(SDL_Keycode key, bool ctrl) {
    if (ctrl && key == SDLK_z) return 26;
    if (ctrl && key == SDLK_y) return 25;
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_ESCAPE:
            return 27;
        case SDLK_TAB:
            return 9;
        default:
            return -1;
    }
}

/// Appends the Latin-1 bytes of UTF-8 text; characters beyond Latin-1 have no byte and
/// control characters come as key presses instead.
void append_latin1(const char* utf8, std::deque<int>& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        std::uint32_t cp = 0;
        int extra = 0;
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            ++p;  // stray continuation byte
            continue;
        }
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) cp = (cp << 6) | (*p & 0x3F);
        if (extra > 0) continue;  // cut short
        if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF)) out.push_back(int(cp));
    }
}

/// One pointer reading that must not be lost between polls (a button change).
struct MouseEvent {
    int x, y, buttons;
};

class SdlBackend : public host::Backend {
  public:
    SdlBackend() = default;
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    /// Opens the window; false with `error` set when SDL cannot.
    bool open(std::string& error);

    void read_mouse(int& x, int& y, int& buttons) override;
    void set_cursor_visible(bool visible) override;
    void restrict_x(int min, int max) override;
    void restrict_y(int min, int max) override;
    bool key_waiting() override;
    int read_key() override;
    std::uint64_t millis() override;
    void delay_ms(std::uint32_t ms) override;
    void present() override;
    bool real_time() const override { return true; }
    bool close_requested() override { return close_requested_; }
    void clear_close_request() override { close_requested_ = false; }

  private:
    bool make_cursor_texture();
    /// Handles every queued host event; true if any of them was input or asks for a redraw.
    bool pump_events();
    bool handle_event(const SDL_Event& e);
    /// Work every poll does: take events, refresh the window when due, rest when idle.
    /// `last_serial` is the frame serial this kind of poll saw the previous time.
    void poll_housekeeping(std::uint64_t& last_serial);
    void present_if_due();
    void present_now();
    void draw_cursor(const Layout& layout);
    Layout current_layout() const;
    /// Window coordinates to screen pixels (unclamped).
    std::pair<int, int> window_to_screen(int wx, int wy) const;
    int clamp_x(int x) const { return std::clamp(x, xmin_, xmax_); }
    int clamp_y(int y) const { return std::clamp(y, ymin_, ymax_); }
    /// The pointer position reported and drawn: confined to the range.
    std::pair<int, int> shown_pointer() const { return {clamp_x(pointer_x_), clamp_y(pointer_y_)}; }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* page_texture_ = nullptr;
    SDL_Texture* cursor_texture_ = nullptr;
    bool sdl_started_ = false;
    std::array<std::uint32_t, 16> argb_{};

    // Pointer as the host reports it, in screen pixels, and the mask the program has seen.
    int pointer_x_ = SCREEN_W / 2, pointer_y_ = SCREEN_H / 2;
    int buttons_ = 0;
    int host_buttons_ = 0;
    std::deque<MouseEvent> button_changes_;
    int xmin_ = 0, xmax_ = SCREEN_W - 1, ymin_ = 0, ymax_ = SCREEN_H - 1;
    bool cursor_visible_ = false;

    std::deque<int> keys_;
    bool close_requested_ = false;

    std::uint64_t start_ms_ = 0;
    std::uint64_t last_present_ms_ = 0;
    std::uint64_t presented_serial_ = ~std::uint64_t{0};
    // Frame serial at the previous mouse reading and keyboard test: a loop that reads both
    // and draws once per pass shows a change at each of them.
    std::uint64_t mouse_poll_serial_ = ~std::uint64_t{0};
    std::uint64_t key_poll_serial_ = ~std::uint64_t{0};
    bool window_dirty_ = true;  // the cursor or the window changed since the last present
    std::pair<int, int> presented_pointer_{-1, -1};
    bool presented_cursor_visible_ = false;
};

SdlBackend::~SdlBackend() {
    if (cursor_texture_) SDL_DestroyTexture(cursor_texture_);
    if (page_texture_) SDL_DestroyTexture(page_texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_started_) SDL_Quit();
}

bool SdlBackend::open(std::string& error) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the window system: ") + SDL_GetError();
        return false;
    }
    sdl_started_ = true;
    // Without a display SDL falls back to a driver that shows nothing; the program would then
    // run unseen. Only a user who asks for such a driver by name gets it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !(asked && std::strcmp(asked, driver) == 0)) {
        error = std::string("no display to open a window on (only the ") + driver + " driver)";
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // crisp pixels when scaled
    window_ =
        SDL_CreateWindow("Vorlan", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         SCREEN_W * kDefaultScale, SCREEN_H * kDefaultScale, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, SCREEN_W / 2, SCREEN_H / 2);
    // No vsync: presenting must never hold up a run loop that draws every frame.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        return false;
    }
    page_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, SCREEN_W, SCREEN_H);
    if (!page_texture_ || !make_cursor_texture()) {
        error = std::string("cannot make the screen texture: ") + SDL_GetError();
        return false;
    }
    for (int i = 0; i < 16; ++i) argb_[i] = 0xFF000000u | gfx::palette_rgb(i);
    SDL_ShowCursor(SDL_DISABLE);  // our own pointer is drawn over the picture
    SDL_StartTextInput();
    start_ms_ = SDL_GetTicks64();
    present_now();
    return true;
}

bool SdlBackend::make_cursor_texture() {
    std::array<std::uint32_t, kCursorW * kCursorH> pixels{};
    for (int y = 0; y < kCursorH; ++y) {
        for (int x = 0; x < kCursorW; ++x) {
            char c = kCursorShape[y][x];
            pixels[y * kCursorW + x] = c == 'X' ? 0xFF000000u : c == 'o' ? 0xFFFFFFFFu : 0u;
        }
    }
    cursor_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STATIC, kCursorW, kCursorH);
    if (!cursor_texture_) return false;
    SDL_SetTextureBlendMode(cursor_texture_, SDL_BLENDMODE_BLEND);
    return SDL_UpdateTexture(cursor_texture_, nullptr, pixels.data(),
                             kCursorW * int(sizeof(std::uint32_t))) == 0;
}

Layout SdlBackend::current_layout() const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) {
        SDL_GetWindowSize(window_, &w, &h);
    }
    return fit_picture(std::max(w, 1), std::max(h, 1));
}

std::pair<int, int> SdlBackend::window_to_screen(int wx, int wy) const {
    // Mouse events come in window coordinates; the renderer may have more pixels (HiDPI).
    int win_w = 1, win_h = 1, out_w = 1, out_h = 1;
    SDL_GetWindowSize(window_, &win_w, &win_h);
    if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) {
        out_w = win_w;
        out_h = win_h;
    }
    double ox = win_w > 0 ? wx * double(out_w) / win_w : wx;
    double oy = win_h > 0 ? wy * double(out_h) / win_h : wy;
    Layout layout = fit_picture(std::max(out_w, 1), std::max(out_h, 1));
    int sx = static_cast<int>((ox - layout.dst.x) / layout.scale);
    int sy = static_cast<int>((oy - layout.dst.y) / layout.scale);
    // Outside the picture the pointer stops at the screen edge, as a mouse driver keeps it.
    return {std::clamp(sx, 0, SCREEN_W - 1), std::clamp(sy, 0, SCREEN_H - 1)};
}

bool SdlBackend::handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            close_requested_ = true;
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_requested_ = true;
            window_dirty_ = true;  // exposed, resized, shown: draw again
            return true;
        case SDL_MOUSEMOTION: {
            auto [x, y] = window_to_screen(e.motion.x, e.motion.y);
            pointer_x_ = x;
            pointer_y_ = y;
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int bit = sdl_button_mask(e.button.button);
            if (!bit) return false;
            auto [x, y] = window_to_screen(e.button.x, e.button.y);
            pointer_x_ = x;
            pointer_y_ = y;
            host_buttons_ =
                e.type == SDL_MOUSEBUTTONDOWN ? (host_buttons_ | bit) : (host_buttons_ & ~bit);
            // Queued so a quick click is still seen as a press and then a release.
            button_changes_.push_back({x, y, host_buttons_});
            return true;
        }
        case SDL_TEXTINPUT:
            append_latin1(e.text.text, keys_);
            return true;
        case SDL_KEYDOWN: {
            SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_F12) {
                // The screenshot key belongs to no screen; holding it down takes one picture.
                if (!e.key.repeat) host::take_screenshot();
                return true;
            }
            if (char scan = extended_scan(key, (e.key.keysym.mod & KMOD_NUM) != 0)) {
                keys_.push_back(0);
                keys_.push_back(static_cast<unsigned char>(scan));
            } else if (int byte = control_key_byte(key, (e.key.keysym.mod & KMOD_CTRL) != 0);
                       byte >= 0) {
                keys_.push_back(byte);
            }
            return true;
        }
        default:
            return false;
    }
}

bool SdlBackend::pump_events() {
    bool any = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) any = handle_event(e) || any;
    return any;
}

void SdlBackend::poll_housekeeping(std::uint64_t& last_serial) {
    bool input = pump_events();
    present_if_due();
    // An idle screen (no input, nothing drawn since this kind of poll came last) rests for a
    // moment, so a waiting dialog does not keep a core busy; a loop that draws never does.
    std::uint64_t serial = gfx::frame_serial();
    bool drawn = serial != last_serial;
    last_serial = serial;
    if (!input && !drawn && button_changes_.empty()) SDL_Delay(1);
}

void SdlBackend::present_if_due() {
    bool pointer_changed = cursor_visible_ != presented_cursor_visible_ ||
                           (cursor_visible_ && shown_pointer() != presented_pointer_);
    bool changed = window_dirty_ || pointer_changed || gfx::frame_serial() != presented_serial_;
    if (!changed) return;
    if (SDL_GetTicks64() - last_present_ms_ < kPresentIntervalMs) return;
    present_now();
}

void SdlBackend::present_now() {
    const std::uint8_t* page = gfx::page_data(getvisualpage());
    void* pixels = nullptr;
    int pitch = 0;
    if (page && SDL_LockTexture(page_texture_, nullptr, &pixels, &pitch) == 0) {
        for (int y = 0; y < SCREEN_H; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                         static_cast<std::ptrdiff_t>(y) * pitch);
            const std::uint8_t* src = page + y * SCREEN_W;
            for (int x = 0; x < SCREEN_W; ++x) row[x] = argb_[src[x] & 0x0F];
        }
        SDL_UnlockTexture(page_texture_);
    }
    Layout layout = current_layout();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, page_texture_, nullptr, &layout.dst);
    if (cursor_visible_) draw_cursor(layout);
    SDL_RenderPresent(renderer_);

    presented_serial_ = gfx::frame_serial();
    presented_pointer_ = shown_pointer();
    presented_cursor_visible_ = cursor_visible_;
    window_dirty_ = false;
    last_present_ms_ = SDL_GetTicks64();
}

void SdlBackend::draw_cursor(const Layout& layout) {
    auto [x, y] = shown_pointer();
    SDL_Rect dst{layout.dst.x + static_cast<int>(x * layout.scale),
                 layout.dst.y + static_cast<int>(y * layout.scale),
                 static_cast<int>(kCursorW * layout.scale),
                 static_cast<int>(kCursorH * layout.scale)};
    // The pointer belongs to the picture: it does not spill into the black borders.
    SDL_RenderSetClipRect(renderer_, &layout.dst);
    SDL_RenderCopy(renderer_, cursor_texture_, nullptr, &dst);
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlBackend::read_mouse(int& x, int& y, int& buttons) {
    poll_housekeeping(mouse_poll_serial_);
    if (!button_changes_.empty()) {
        // One button change per reading, at the place it happened.
        MouseEvent change = button_changes_.front();
        button_changes_.pop_front();
        buttons_ = change.buttons;
        x = clamp_x(change.x);
        y = clamp_y(change.y);
    } else {
        auto [px, py] = shown_pointer();
        x = px;
        y = py;
    }
    buttons = buttons_;
}

void SdlBackend::set_cursor_visible(bool visible) {
    cursor_visible_ = visible;
}

void SdlBackend::restrict_x(int min, int max) {
    if (min > max) std::swap(min, max);
    xmin_ = min;
    xmax_ = max;
}

void SdlBackend::restrict_y(int min, int max) {
    if (min > max) std::swap(min, max);
    ymin_ = min;
    ymax_ = max;
}

bool SdlBackend::key_waiting() {
    poll_housekeeping(key_poll_serial_);
    return !keys_.empty();
}

int SdlBackend::read_key() {
    while (keys_.empty()) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, kWaitSliceMs)) {
            handle_event(e);
            pump_events();
        }
        present_if_due();
        // A blocked read is no poll point of the toolkit, so the close button is answered
        // here; the handler either ends the program or lets the wait go on.
        if (close_requested_) host::check_close_request();
    }
    int key = keys_.front();
    keys_.pop_front();
    return key;
}

std::uint64_t SdlBackend::millis() {
    return SDL_GetTicks64() - start_ms_;
}

void SdlBackend::delay_ms(std::uint32_t ms) {
    // Keep the window alive during long message pauses; input stays queued for later.
    std::uint64_t end = SDL_GetTicks64() + ms;
    for (std::uint64_t now = SDL_GetTicks64(); now < end; now = SDL_GetTicks64()) {
        Uint32 slice = static_cast<Uint32>(std::min<std::uint64_t>(end - now, kWaitSliceMs));
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(slice))) {
            handle_event(e);
            pump_events();
        }
        present_if_due();
    }
}

void SdlBackend::present() {
    pump_events();
    present_now();
}

}  // namespace

std::unique_ptr<host::Backend> make_sdl_backend(std::string& error) {
    auto backend = std::make_unique<SdlBackend>();
    if (!backend->open(error)) return nullptr;
    return backend;
}
