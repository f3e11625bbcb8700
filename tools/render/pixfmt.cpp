/*
 * Turns format names and VSFormat into PixelFormat, turns PixelFormat back into names, and holds
 * and compares pictures in such a format. Parsing and naming share the kFamilies table, so a row
 * added there serves both directions. PictureBuffer owns the sample memory, while the views it
 * returns are bare pointers into it and must not outlive it.
 */
#include "pixfmt.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace render {

namespace {

struct Family {
    const char *name;
    int colorFamily;
    // Subsampling is a power of two: 1 halves the chroma size, 2 quarters it.
    int subSamplingW;
    int subSamplingH;
};

// Longest names first so "yuv420p" is not read as a prefix of another.
constexpr Family kFamilies[] = {
    {"yuv420p", cmYUV, 1, 1}, {"yuv422p", cmYUV, 1, 0}, {"yuv444p", cmYUV, 0, 0}, {"yuv440p", cmYUV, 0, 1},
    {"yuv411p", cmYUV, 2, 0}, {"yuv410p", cmYUV, 2, 2}, {"gray", cmGray, 0, 0},   {"rgbp", cmRGB, 0, 0},
};

}  // namespace

std::optional<PixelFormat> parsePixelFormat(const std::string &text) {
    std::string name(text);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "le") == 0)
        name.resize(name.size() - 2);  // ffmpeg's yuv420p10le
    for (const Family &family : kFamilies) {
        const size_t length = std::strlen(family.name);
        if (name.compare(0, length, family.name) != 0)
            continue;
        PixelFormat format;
        format.colorFamily = family.colorFamily;
        format.subSamplingW = family.subSamplingW;
        format.subSamplingH = family.subSamplingH;
        // What follows the family name: 10 for yuv420p10le once le is gone, s for 32-bit float,
        // nothing for a bare name, which keeps the depth PixelFormat starts with.
        const std::string depth = name.substr(length);
        if (depth == "s") {
            format.sampleType = stFloat;
            format.bits = 32;
            return format;
        }
        if (depth.empty())
            return format;
        int bits = 0;
        // The number must use up the whole remainder and lie within 8 to 16, so yuv420p17 and
        // yuv420p10x give nullopt.
        const auto [end, ec] = std::from_chars(depth.data(), depth.data() + depth.size(), bits);
        if (ec != std::errc() || end != depth.data() + depth.size() || bits < 8 || bits > 16)
            return std::nullopt;
        format.bits = bits;
        return format;
    }
    return std::nullopt;
}

std::string pixelFormatName(const PixelFormat &format) {
    std::string name = "unknown";
    for (const Family &family : kFamilies) {
        // Subsampling tells just the YUV families apart; for gray and RGB the colour family is
        // enough. Without a match the name stays "unknown".
        if (family.colorFamily == format.colorFamily &&
            (format.colorFamily != cmYUV ||
             (family.subSamplingW == format.subSamplingW && family.subSamplingH == format.subSamplingH))) {
            name = family.name;
            break;
        }
    }
    // Float formats end in s at 32 bits and in h otherwise; integer ones carry their depth unless
    // it is 8.
    if (format.sampleType == stFloat)
        return name + (format.bits == 32 ? "s" : "h");
    return format.bits == 8 ? name : name + std::to_string(format.bits);
}

std::string pixelFormatFamilies() {
    std::string text;
    for (const Family &family : kFamilies)
        text += std::string(text.empty() ? "" : ", ") + family.name;
    return text;
}

PixelFormat fromVSFormat(const VSFormat &vs) {
    PixelFormat format;
    format.colorFamily = vs.colorFamily;
    format.sampleType = vs.sampleType;
    format.bits = vs.bitsPerSample;
    format.subSamplingW = vs.colorFamily == cmYUV ? vs.subSamplingW : 0;
    format.subSamplingH = vs.colorFamily == cmYUV ? vs.subSamplingH : 0;
    return format;
}

// Returns an empty string when the size fits, otherwise the text of the error. A shiftW(1) of 2
// makes alignW 4, so a width of 642 is refused because 2 is left over.
std::string sizeProblem(const PixelFormat &format, int width, int height) {
    if (width <= 0 || height <= 0)
        return "size " + std::to_string(width) + "x" + std::to_string(height) + " is empty";
    const int alignW = 1 << format.shiftW(1);
    const int alignH = 1 << format.shiftH(1);
    if (width % alignW != 0 || height % alignH != 0)
        return "size " + std::to_string(width) + "x" + std::to_string(height) + " is not a multiple of " +
               std::to_string(alignW) + "x" + std::to_string(alignH) + " as " + pixelFormatName(format) + " needs";
    return {};
}

PictureBuffer::PictureBuffer(const PixelFormat &format, int width, int height)
    : format_(format), width_(width), height_(height) {
    // view() serves here for the plane sizes alone. Its data pointers predate the allocation
    // below, so shape must not be used to reach samples.
    Picture shape = view();
    for (int p = 0; p < format.numPlanes(); ++p)
        planes_[p].assign(size_t(shape.planeWidth(p)) * size_t(shape.planeHeight(p)) * size_t(format.bytesPerSample()), 0);
}

Picture PictureBuffer::view() {
    Picture picture;
    picture.format = format_;
    picture.width = width_;
    picture.height = height_;
    for (int p = 0; p < format_.numPlanes(); ++p) {
        picture.data[p] = planes_[p].data();
        // Rows are packed without padding, to match the size the constructor allocates.
        picture.stride[p] = ptrdiff_t(picture.planeWidth(p)) * format_.bytesPerSample();
    }
    return picture;
}

ConstPicture PictureBuffer::view() const {
    // Reuses the other overload, which modifies no member; the result converts to ConstPicture.
    return const_cast<PictureBuffer *>(this)->view();
}

// Compares bytes row by row, so the strides may differ and padding is not looked at. For float
// samples this means 0.0 and -0.0 count as different.
bool samePixels(const ConstPicture &a, const ConstPicture &b) {
    if (!(a.format == b.format) || a.width != b.width || a.height != b.height)
        return false;
    for (int p = 0; p < a.format.numPlanes(); ++p) {
        const size_t rowBytes = size_t(a.planeWidth(p)) * size_t(a.format.bytesPerSample());
        for (int y = 0; y < a.planeHeight(p); ++y)
            if (std::memcmp(a.row(p, y), b.row(p, y), rowBytes) != 0)
                return false;
    }
    return true;
}

}  // namespace render
