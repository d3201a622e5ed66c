/*
 * Builds PNG files in memory from a per-pixel callback, so a test knows the exact value behind
 * each pixel. The two makers fill a tightly packed buffer row by row and hand it to libpng's
 * simplified write API twice, first to learn the size and then to write. The single-colour helper
 * goes through the alpha maker, and the packing helper turns four channels into one integer.
 */
#pragma once
// Small PNG files made in memory for image tests, with exact pixel values.
#include <png.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace testpng {

struct Bgra {
    std::uint8_t b, g, r, a;
};

// A PNG with an alpha channel whose straight-alpha pixels come from `pixel`.
inline std::vector<unsigned char> MakeBgra(int width, int height, const std::function<Bgra(int x, int y)>& pixel)
{
    std::vector<unsigned char> raw(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Bgra p = pixel(x, y);
            // Pixels lie row after row: at width 10, pixel (3, 2) starts at byte (2 * 10 + 3) * 4
            // = 92.
            unsigned char* o = &raw[(std::size_t(y) * width + x) * 4];
            o[0] = p.b, o[1] = p.g, o[2] = p.r, o[3] = p.a;
        }
    png_image image;
    // libpng's simplified API needs the structure zeroed and its version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With a null buffer the call only stores the needed size; the row stride of 0 means rows
    // without padding.
    png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), 0, nullptr);
    std::vector<unsigned char> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, raw.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// A PNG without alpha (24 bits a pixel); the alpha of `pixel` is ignored.
inline std::vector<unsigned char> MakeBgr(int width, int height, const std::function<Bgra(int x, int y)>& pixel)
{
    std::vector<unsigned char> raw(std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Bgra p = pixel(x, y);
            // Rows get no padding to four bytes: a row 5 pixels wide takes 15 bytes, which matches
            // the stride of 0 below.
            unsigned char* o = &raw[(std::size_t(y) * width + x) * 3];
            o[0] = p.b, o[1] = p.g, o[2] = p.r;
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, raw.data(), 0, nullptr);
    std::vector<unsigned char> out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, raw.data(), 0, nullptr);
    out.resize(size);
    return out;
}

inline std::vector<unsigned char> Solid(int width, int height, Bgra color)
{
    return MakeBgra(width, height, [=](int, int) { return color; });
}

// 0xAARRGGBB from bytes.
constexpr std::uint32_t Argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Widening before the shift keeps an alpha of 128 or more out of an int's sign bit. Argb(0x80,
    // 0x10, 0x20, 0x30) gives 0x80102030.
    return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
}

} // namespace testpng
