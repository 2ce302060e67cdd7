// Saving a framebuffer page as a PNG picture (8-bit RGB), for people to look at test screens.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/graphics.h"

namespace gfx {
namespace {

/// Expands a page of palette indices into rows of RGB bytes.
std::vector<png_byte> page_to_rgb(const std::uint8_t* page) {
    std::vector<png_byte> rgb(static_cast<std::size_t>(SCREEN_W) * SCREEN_H * 3);
    for (int i = 0; i < SCREEN_W * SCREEN_H; ++i) {
        const std::uint32_t c = palette_rgb(page[i]);
        rgb[3 * i] = static_cast<png_byte>(c >> 16);
        rgb[3 * i + 1] = static_cast<png_byte>(c >> 8);
        rgb[3 * i + 2] = static_cast<png_byte>(c);
    }
    return rgb;
}

/// libpng reports errors by longjmp back into this function, so it holds no objects with
/// destructors; everything it owns is released on both paths below.
bool write_png(std::FILE* file, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // Screens are large areas of a few colours: the fastest settings compress them almost as
    // well as the defaults, at a fraction of the time (films write a picture every few ticks).
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, SCREEN_W, SCREEN_H, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool save_page_png(int page, const char* path) {
    const std::uint8_t* pixels = page_data(page);
    if (!pixels || !path || !*path) return false;
    std::vector<png_byte> rgb = page_to_rgb(pixels);
    std::vector<png_bytep> rows(SCREEN_H);
    for (int y = 0; y < SCREEN_H; ++y) rows[y] = &rgb[static_cast<std::size_t>(y) * SCREEN_W * 3];

    std::error_code ec;
    const bool existed = std::filesystem::exists(path, ec);
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    bool ok = write_png(file, rows.data());
    // A full disk may only show when the buffered tail is flushed.
    if (std::fclose(file) != 0) ok = false;
    // Take back a half-written picture, but never remove what was there before (a device).
    if (!ok && !existed) std::filesystem::remove(path, ec);
    return ok;
}

}  // namespace gfx
