// Helpers for the start-up and menu tests: a scripted backend that lets a test look at the
// screen while the program polls, and a pixel-exact check of text on a page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless.h"

namespace menutest {

/// A copy of one 640 x 350 page.
using Frame = std::vector<std::uint8_t>;

/// The scripted backend with a hook run after every mouse reading (the screen is drawn and
/// polling then) and after every delay.
class ProbeBackend : public host::HeadlessBackend {
  public:
    void read_mouse(int& x, int& y, int& buttons) override;
    void delay_ms(std::uint32_t ms) override;

    std::function<void()> on_read;
    std::function<void()> on_delay;
};

/// Installs a ProbeBackend fed with `script` and enters graphics.
ProbeBackend& start_probe(const std::string& script);

/// Copy of page `page` as it is now.
Frame copy_page(int page);

/// Pixel of a copied frame.
int pixel(const Frame& frame, int x, int y);

/// True when `text` drawn with the 8 x 8 font at (x, y) in colour `color` is exactly what the
/// frame shows in the text's box: every font pixel in that colour, every other pixel not.
bool text_at(const Frame& frame, int x, int y, const char* text, int color);

}  // namespace menutest
