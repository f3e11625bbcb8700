// Planar pixel formats as the tool names them, independent of any host, and
// views of pictures laid out in planes.
#pragma once

#include <VapourSynth.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace render {

struct PixelFormat {
    int colorFamily = cmYUV;  // cmGray, cmRGB or cmYUV
    int sampleType = stInteger;
    int bits = 8;
    int subSamplingW = 1;
    int subSamplingH = 1;

    int numPlanes() const { return colorFamily == cmGray ? 1 : 3; }
    int bytesPerSample() const { return sampleType == stFloat ? 4 : bits > 8 ? 2 : 1; }
    // Chroma planes of YUV are the only subsampled ones.
    int shiftW(int plane) const { return plane > 0 && colorFamily == cmYUV ? subSamplingW : 0; }
    int shiftH(int plane) const { return plane > 0 && colorFamily == cmYUV ? subSamplingH : 0; }
    bool operator==(const PixelFormat &) const = default;
};

// Names like "yuv420p", "yuv420p10", "yuv444ps" (32-bit float), "gray16",
// "rgbp12": a family, then the bits (8 when left out) or "s" for float.
std::optional<PixelFormat> parsePixelFormat(const std::string &name);
std::string pixelFormatName(const PixelFormat &format);
// The families parsePixelFormat knows, for help texts.
std::string pixelFormatFamilies();

PixelFormat fromVSFormat(const VSFormat &format);

// Why a frame of this size cannot hold the format (empty when it can).
std::string sizeProblem(const PixelFormat &format, int width, int height);

// Planes of one picture. Byte is uint8_t for a picture being written,
// const uint8_t for one being read.
template <typename Byte>
struct BasicPicture {
    PixelFormat format;
    int width = 0;
    int height = 0;
    Byte *data[3] = {nullptr, nullptr, nullptr};
    ptrdiff_t stride[3] = {0, 0, 0};  // in bytes

    int planeWidth(int p) const { return width >> format.shiftW(p); }
    int planeHeight(int p) const { return height >> format.shiftH(p); }
    Byte *row(int p, int y) const { return data[p] + ptrdiff_t(y) * stride[p]; }
    operator BasicPicture<const uint8_t>() const {
        BasicPicture<const uint8_t> view{format, width, height, {data[0], data[1], data[2]}, {stride[0], stride[1], stride[2]}};
        return view;
    }
};
using Picture = BasicPicture<uint8_t>;
using ConstPicture = BasicPicture<const uint8_t>;

// A picture that owns its planes, rows packed without padding.
class PictureBuffer {
public:
    PictureBuffer() = default;
    PictureBuffer(const PixelFormat &format, int width, int height);
    Picture view();
    ConstPicture view() const;
    const PixelFormat &format() const { return format_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t> &plane(int p) const { return planes_[p]; }

private:
    PixelFormat format_;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> planes_[3];
};

// True when both pictures hold the same samples in every plane.
bool samePixels(const ConstPicture &a, const ConstPicture &b);

}  // namespace render
