// Decoding the program's PNG pictures in tests (screenshots, film frames).
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vtest {

/// A decoded PNG: size, format and 0xRRGGBB pixels; `ok` only for an 8-bit RGB picture.
struct Decoded {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, color_type = 0;
    std::vector<std::uint32_t> rgb;
    std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

/// Reads the rows of an open PNG; libpng errors come back through longjmp, so this function
/// holds only plain data.
inline bool read_png_rows(std::FILE* file, Decoded& out, std::vector<png_byte>& bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    out.color_type = png_get_color_type(png, info);
    const png_size_t row_bytes = png_get_rowbytes(png, info);
    bytes.resize(row_bytes * out.height);
    std::vector<png_bytep> rows(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y) rows[y] = &bytes[y * row_bytes];
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

/// Decodes the PNG file at `path`.
inline Decoded read_png(const std::string& path) {
    Decoded out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    std::vector<png_byte> bytes;
    const bool ok = read_png_rows(file, out, bytes);
    std::fclose(file);
    if (!ok || out.color_type != PNG_COLOR_TYPE_RGB || out.bit_depth != 8) return out;
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height);
    for (std::size_t i = 0; i < out.rgb.size(); ++i) {
        out.rgb[i] = (std::uint32_t{bytes[3 * i]} << 16) | (std::uint32_t{bytes[3 * i + 1]} << 8) |
                     bytes[3 * i + 2];
    }
    out.ok = true;
    return out;
}

}  // namespace vtest
