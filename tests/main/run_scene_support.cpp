#include "run_scene_support.h"

#include <memory>

#include "main/run_scene.h"
#include "platform/graphics.h"

namespace runtest {

void RunDriver::at(long frame, Action action) {
    actions_.emplace(frame, std::move(action));
}

void RunDriver::key(const std::string& bytes) {
    for (char c : bytes) keys_.push_back(static_cast<unsigned char>(c));
}

void RunDriver::ext(char scan) {
    keys_.push_back(0);
    keys_.push_back(static_cast<unsigned char>(scan));
}

void RunDriver::move(int x, int y) {
    x_ = x;
    y_ = y;
}

void RunDriver::press(int button) {
    buttons_ |= button;
}

void RunDriver::release(int button) {
    buttons_ &= ~button;
}

void RunDriver::click_widget(const std::string& caption, Action found) {
    click_ = Click::Find;
    click_caption_ = caption;
    click_found_ = std::move(found);
    click_tries_ = 0;
}

bool RunDriver::widget_click_step() {
    switch (click_) {
        case Click::None:
            return false;
        case Click::Find: {
            const host::WidgetLocator locate = host::widget_locator();
            int wx = 0, wy = 0;
            if (locate != nullptr && locate(click_caption_, wx, wy)) {
                move(wx, wy);
                if (click_found_) click_found_(*this);
                click_ = Click::Press;
            } else if (++click_tries_ > 1000) {
                throw host::ScriptEnded();  // the widget never came
            }
            return true;
        }
        case Click::Press:
            press(1);
            click_ = Click::Release;
            return true;
        case Click::Release:
            release(1);
            click_ = Click::None;
            return true;
    }
    return false;
}

bool RunDriver::close_start_box() {
    switch (phase_) {
        case Phase::FindGo: {
            const host::WidgetLocator locate = host::widget_locator();
            int gx = 0, gy = 0;
            if (locate != nullptr && locate("Go", gx, gy)) {
                start_box = visible_page();
                move(gx, gy);
                phase_ = Phase::PressGo;
            }
            return false;
        }
        case Phase::PressGo:
            press(1);
            phase_ = Phase::ReleaseGo;
            return false;
        case Phase::ReleaseGo:
            release(1);
            phase_ = Phase::Running;
            return false;
        case Phase::Running:
            return true;
    }
    return true;
}

void RunDriver::read_mouse(int& x, int& y, int& buttons) {
    if (close_start_box() && !widget_click_step()) {
        const long frame = run_status().passes + 1;
        if (frame > max_frames) throw host::ScriptEnded();
        const auto [first, last] = actions_.equal_range(frame);
        for (auto it = first; it != last; ++it) it->second(*this);
        actions_.erase(first, last);
    }
    x = x_;
    y = y_;
    buttons = buttons_;
}

int RunDriver::read_key() {
    if (keys_.empty()) throw host::ScriptEnded();
    const int k = keys_.front();
    keys_.pop_front();
    return k;
}

RunDriver& start_driver() {
    auto driver = std::make_unique<RunDriver>();
    RunDriver& ref = *driver;
    host::set_backend(std::move(driver));
    int gd = EGA, gm = EGAHI;
    initgraph(&gd, &gm, "");
    return ref;
}

std::vector<std::uint8_t> visible_page() {
    const std::uint8_t* data = gfx::page_data(getvisualpage());
    return std::vector<std::uint8_t>(data, data + SCREEN_W * SCREEN_H);
}

}  // namespace runtest
