// Conversion between RGB pictures and the planes of any format the tool
// handles. YUV uses the BT.709 matrix; integer YUV and gray are limited range
// (16-235 luma, 16-240 chroma at 8 bits, shifted up for deeper samples),
// integer RGB is full range, float samples hold 0..1 (luma, RGB) and
// -0.5..0.5 (chroma).
#pragma once

#include "pixfmt.h"

#include <cstdint>
#include <vector>

namespace render {

// Full-resolution RGB, three floats per pixel in 0..1.
struct RgbFloatImage {
    int width = 0;
    int height = 0;
    std::vector<float> rgb;

    RgbFloatImage(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0.0f) {}
    float *at(int x, int y) { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    const float *at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// 8-bit RGB, three bytes per pixel, as a PNG stores it.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), rgb(size_t(w) * size_t(h) * 3, 0) {}
    uint8_t *at(int x, int y) { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
    const uint8_t *at(int x, int y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// Writes `src` (the size of `dst`) into the planes of `dst`; subsampled
// chroma samples average the pixels they cover.
void encodeRgb(const RgbFloatImage &src, const Picture &dst);

// Draws `src` scaled to width x height into `dst` with its top left corner
// at (left, top); every output pixel averages the source area it covers.
// fullRange: integer YUV or gray samples use the whole code range (as a Y4M
// file with XCOLORRANGE=FULL says).
void scaleToRgb(const ConstPicture &src, RgbImage &dst, int left, int top, int width, int height, bool fullRange = false);

// The stored value of a normalised sample (see the file comment) in plane p.
double encodeSample(const PixelFormat &format, int plane, double value, bool fullRange = false);
// The normalised value of a stored sample in plane p.
double decodeSample(const PixelFormat &format, int plane, double code, bool fullRange = false);

}  // namespace render
