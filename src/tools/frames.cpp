/*
 * Turns a running scene into numbered PNG pictures. frame_canvas chooses the part of the world to
 * show, from a parsed view or from the board's size. FrameWriter::open has to succeed before
 * write, because it sets the directory, restarts the numbering and starts the graphics. For each
 * frame, tick_for_frame runs the tick with the wanted sight switch; write then draws the scene,
 * saves it under a temporary name and renames it into place.
 */
#include "tools/frames.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/graphics.h"
#include "platform/paths.h"
#include "scena/scena.h"
#include "scena/scene_frame.h"
#include "scena/sim.h"
#include "tools/output_file.h"

namespace sim {
namespace {

bool read_float(const std::string& text, float& v) {
    // strtod reads nothing from an empty string and leaves `end` at its terminator, so without
    // this test a missing number would pass as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    // Trailing text such as "1.5x" leaves `end` short of the terminator. The 1e30 bound keeps the
    // value inside the range of a float, so the cast below cannot overflow.
    if (*end != '\0' || errno != 0 || !std::isfinite(d) || std::fabs(d) > 1.0e30) return false;
    v = static_cast<float>(d);
    return true;
}

/// True when a file can be created in `dir`: one is made and removed again.
bool can_create_in(const std::string& dir, std::string& why) {
    const std::string probe = temporary_beside(dir + "/frame");
    // "x" makes the open fail when the name already exists, so the probe never empties a file.
    FILE* fp = std::fopen(probe.c_str(), "wx");
    if (fp == nullptr) {
        why = std::strerror(errno);
        return false;
    }
    std::fclose(fp);
    ::unlink(probe.c_str());
    return true;
}

}  // namespace

bool parse_frame_view(const std::string& text, FrameView& view, std::string& error) {
    const std::size_t c1 = text.find(',');
    const std::size_t c2 = c1 == std::string::npos ? c1 : text.find(',', c1 + 1);
    // A third comma ends up in the scale text and is refused there. The scale is tested as a
    // float, so 1e-50, which rounds to 0, is refused too. On failure `view` may already hold the
    // numbers read before the bad one.
    if (c2 == std::string::npos || !read_float(text.substr(0, c1), view.x0) ||
        !read_float(text.substr(c1 + 1, c2 - c1 - 1), view.y0) ||
        !read_float(text.substr(c2 + 1), view.scale) || !(view.scale > 0.0f)) {
        error = "--frame-view: not x0,y0,scale with a scale above 0: " + text;
        return false;
    }
    return true;
}

Canvas frame_canvas(const Scenario& sc, const std::optional<FrameView>& view) {
    Canvas can = run_canvas();
    if (view) {
        can.wx = view->x0;
        can.wy = view->y0;
        can.scale = view->scale;
        return can;
    }
    if (!(sc.xmax > 0.0) || !(sc.ymax > 0.0)) return can;
    const double sx = can.w6 / sc.xmax;
    const double sy = can.h6 / sc.ymax;
    // The smaller ratio lets the whole board fit. With a 600 by 300 drawing area and a 1000 by
    // 1000 board the ratios are 0.6 and 0.3, so scale is 0.3, wx is (1000 - 2000) / 2 = -500 and
    // wy is 0.
    can.scale = static_cast<float>(sx < sy ? sx : sy);
    // The board in the middle of the drawing area.
    can.wx = static_cast<float>((sc.xmax - can.w6 / static_cast<double>(can.scale)) / 2.0);
    can.wy = static_cast<float>((sc.ymax - can.h6 / static_cast<double>(can.scale)) / 2.0);
    return can;
}

std::string frame_name(Tick n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06ld.png", n);
    return name;
}

bool FrameWriter::open(const std::string& dir, std::string& error) {
    dir_ = dir;
    written_ = 0;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = "cannot make the frame directory " + dir + ": " + ec.message();
        return false;
    }
    std::string why;
    if (!can_create_in(dir, why)) {
        error = "cannot write frames into " + dir + ": " + why;
        return false;
    }
    int driver = DETECT, mode = 0;
    initgraph(&driver, &mode, "");
    return true;
}

void tick_for_frame(Scenario& sc, Canvas& can, int show_sight) {
    const int running_sight = sc.dispflags.show_sight;
    sc.dispflags.show_sight = show_sight;
    tick(sc, can);
    sc.dispflags.show_sight = running_sight;
}

bool FrameWriter::write(Scenario& sc, Canvas& can, std::string& error) {
    // The rays kept are those of the last tick, which tick_for_frame ran with the scene's
    // own switch.
    draw_scene_frame(sc, can, 0, {.sight_rays = true});
    const std::string path = dir_ + "/" + frame_name(written_ + 1);
    // A rename needs no write permission on the file it replaces, so a protected frame has to be
    // caught here.
    if (!paths::may_write(path)) {
        error = "cannot write the frame " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string temp = temporary_beside(path);
    errno = 0;
    if (!gfx::save_page_png(0, temp.c_str())) {
        // Kept before unlink, which may change errno; 0 means the save failed without setting it.
        const int e = errno;
        ::unlink(temp.c_str());
        error = "cannot write the frame " + path + ": " +
                (e != 0 ? std::strerror(e) : "the picture could not be written");
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write the frame " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // Counted only once the picture has its name, so a failed frame's number is used again by the
    // next call.
    ++written_;
    return true;
}

}  // namespace sim
