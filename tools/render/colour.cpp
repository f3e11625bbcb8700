/*
 * Converts pictures both ways between RGB and the planes of a pixel format. Encoding averages the
 * RGB pixels under each sample and turns the result into a stored code; scaling averages the
 * stored codes under each output pixel, decodes them and rebuilds 8-bit RGB. Both directions take
 * their scale and offset for integer samples from one function, so they stay inverse to each other
 * apart from rounding and clamping. Float samples are stored as normalised values and skip that
 * step.
 */
#include "colour.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Green is the remainder, so the three weights sum to 1 and a gray pixel gets its own value as
// luma and zero chroma.
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1.0 - kKr - kKb;
// Brings chroma into -0.5..0.5: pure blue gives (1 - 0.0722) / 1.8556 = 0.5.
constexpr double kUScale = 2.0 * (1.0 - kKb);  // 1.8556
constexpr double kVScale = 2.0 * (1.0 - kKr);  // 1.5748

bool isChroma(const PixelFormat &format, int plane) { return format.colorFamily == cmYUV && plane > 0; }

// code = offset + scale * value for integer samples.
void integerCoding(const PixelFormat &format, int plane, bool fullRange, double *scale, double *offset) {
    // The limits are defined for 8 bits and shifted up. At 10 bits unit is 4, so luma has offset
    // 64 and scale 876 and runs from 64 to 940.
    const double unit = std::ldexp(1.0, format.bits - 8);
    if (format.colorFamily == cmRGB || fullRange) {
        *scale = std::ldexp(1.0, format.bits) - 1.0;
        *offset = isChroma(format, plane) ? std::ldexp(1.0, format.bits - 1) : 0.0;
    } else if (isChroma(format, plane)) {
        *scale = 224.0 * unit;
        *offset = 128.0 * unit;
    } else {
        *scale = 219.0 * unit;
        *offset = 16.0 * unit;
    }
}

// The normalised value plane p holds for one RGB pixel.
double component(const PixelFormat &format, int plane, const float *rgb) {
    // RGB planes are taken in the order red, green, blue.
    if (format.colorFamily == cmRGB)
        return rgb[plane];
    const double y = kKr * rgb[0] + kKg * rgb[1] + kKb * rgb[2];
    if (plane == 0 || format.colorFamily == cmGray)
        return y;
    return plane == 1 ? (rgb[2] - y) / kUScale : (rgb[0] - y) / kVScale;
}

template <typename T>
void encodePlane(const RgbFloatImage &src, const Picture &dst, int plane) {
    const PixelFormat &format = dst.format;
    const int sw = format.shiftW(plane), sh = format.shiftH(plane);
    // The number of source pixels under one sample: 4 for 4:2:0 chroma, where both shifts are 1.
    const double area = double(1 << (sw + sh));
    // The coding is fixed per plane: code = offset + scale * value, clamped.
    double scale = 1.0, offset = 0.0, low = isChroma(format, plane) ? -0.5 : 0.0, high = low + 1.0;
    if (format.sampleType == stInteger) {
        integerCoding(format, plane, false, &scale, &offset);
        offset += 0.5;  // rounds to nearest in the truncating conversion below
        // The clamp uses the whole code range, not the limited one, so slight overshoots are kept.
        low = 0.0;
        high = std::ldexp(1.0, format.bits) - 1.0;
    }
    for (int py = 0; py < dst.planeHeight(plane); ++py) {
        T *row = reinterpret_cast<T *>(dst.row(plane, py));
        for (int px = 0; px < dst.planeWidth(plane); ++px) {
            double sum = 0.0;
            for (int y = py << sh; y < (py + 1) << sh; ++y)
                for (int x = px << sw; x < (px + 1) << sw; ++x)
                    sum += component(format, plane, src.at(x, y));
            const double code = offset + scale * (sum / area);
            // Clamping comes before the cast, since converting a value that does not fit T is
            // undefined.
            row[px] = T(std::clamp(code, low, high));
        }
    }
}

// Averages plane p over the tile pixels' source areas into out (w x h).
template <typename T>
void scalePlane(const ConstPicture &src, int plane, int w, int h, bool fullRange, std::vector<double> &out) {
    const int pw = src.planeWidth(plane), ph = src.planeHeight(plane);
    out.assign(size_t(w) * size_t(h), 0.0);
    for (int ty = 0; ty < h; ++ty) {
        // The product is formed in 64 bits so that large sizes cannot overflow an int.
        const int y0 = int(int64_t(ty) * ph / h);
        // Keeps at least one source row when enlarging. With ph = 2 and h = 4, row 0 would span 0
        // to 0 and becomes 0 to 1.
        const int y1 = std::max(y0 + 1, int(int64_t(ty + 1) * ph / h));
        for (int tx = 0; tx < w; ++tx) {
            const int x0 = int(int64_t(tx) * pw / w);
            const int x1 = std::max(x0 + 1, int(int64_t(tx + 1) * pw / w));
            double sum = 0.0;
            for (int y = y0; y < y1; ++y) {
                const T *row = reinterpret_cast<const T *>(src.row(plane, y));
                for (int x = x0; x < x1; ++x)
                    sum += double(row[x]);
            }
            // Decoding is linear, so decoding the average once equals averaging decoded samples.
            out[size_t(ty) * size_t(w) + size_t(tx)] = decodeSample(src.format, plane, sum / double((y1 - y0) * (x1 - x0)), fullRange);
        }
    }
}

void scalePlaneAnyKind(const ConstPicture &src, int plane, int w, int h, bool fullRange, std::vector<double> &out) {
    switch (src.format.bytesPerSample()) {
    case 1:
        return scalePlane<uint8_t>(src, plane, w, h, fullRange, out);
    case 2:
        return scalePlane<uint16_t>(src, plane, w, h, fullRange, out);
    default:
        return scalePlane<float>(src, plane, w, h, fullRange, out);
    }
}

// Matrix results can fall outside 0..1, so the rounded value is clamped: 1.02 gives 260 and then
// 255.
uint8_t toByte(double value) { return uint8_t(std::clamp(std::lround(value * 255.0), 0L, 255L)); }

}  // namespace

double encodeSample(const PixelFormat &format, int plane, double value, bool fullRange) {
    if (format.sampleType == stFloat)
        return isChroma(format, plane) ? std::clamp(value, -0.5, 0.5) : std::clamp(value, 0.0, 1.0);
    double scale = 0.0, offset = 0.0;
    integerCoding(format, plane, fullRange, &scale, &offset);
    return std::clamp(std::round(offset + scale * value), 0.0, std::ldexp(1.0, format.bits) - 1.0);
}

// Does not clamp: an 8-bit limited range luma code of 235 gives 1, and codes below 16 give
// negative values.
double decodeSample(const PixelFormat &format, int plane, double code, bool fullRange) {
    if (format.sampleType == stFloat)
        return code;
    double scale = 0.0, offset = 0.0;
    integerCoding(format, plane, fullRange, &scale, &offset);
    return (code - offset) / scale;
}

void encodeRgb(const RgbFloatImage &src, const Picture &dst) {
    for (int p = 0; p < dst.format.numPlanes(); ++p) {
        switch (dst.format.bytesPerSample()) {
        case 1:
            encodePlane<uint8_t>(src, dst, p);
            break;
        case 2:
            encodePlane<uint16_t>(src, dst, p);
            break;
        default:
            encodePlane<float>(src, dst, p);
            break;
        }
    }
}

void scaleToRgb(const ConstPicture &src, RgbImage &dst, int left, int top, int width, int height, bool fullRange) {
    // Every plane is scaled to the same width x height, so subsampled chroma lines up with luma
    // and one index serves all three.
    std::vector<double> planes[3];
    for (int p = 0; p < src.format.numPlanes(); ++p)
        scalePlaneAnyKind(src, p, width, height, fullRange, planes[p]);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            double r, g, b;
            if (src.format.colorFamily == cmGray) {
                r = g = b = planes[0][i];
            } else if (src.format.colorFamily == cmRGB) {
                r = planes[0][i], g = planes[1][i], b = planes[2][i];
            } else {
                const double luma = planes[0][i], u = planes[1][i], v = planes[2][i];
                // Inverts component: red and blue follow from the chroma scales, then green is
                // solved from the luma sum, so it has to come last.
                r = luma + kVScale * v;
                b = luma + kUScale * u;
                g = (luma - kKr * r - kKb * b) / kKg;
            }
            // The target rectangle must lie inside dst, because at does no bounds check.
            uint8_t *pixel = dst.at(left + x, top + y);
            pixel[0] = toByte(r);
            pixel[1] = toByte(g);
            pixel[2] = toByte(b);
        }
    }
}

}  // namespace render
