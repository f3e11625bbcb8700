// A plain model of the turning and scaling copy for the tests: the
// destination starts as the background, and the loop over the window of
// plane-0 offsets overwrites the samples it selects, one by one, as the
// drawing is described. Planes are held as doubles.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace turnmodel {

struct Plane {
    int width = 0;
    int height = 0;
    std::vector<double> v;

    double &at(int x, int y) { return v[size_t(y) * width + x]; }
    double at(int x, int y) const { return v[size_t(y) * width + x]; }
};

// The numbers a turn is drawn with.
struct Geometry {
    int degrees;  // angle mod 360, from 0 to 359
    double s;
    double c;
    int reach;
    int halfW;
    int halfH;
};

inline Geometry geometryOf(int srcW, int srcH, int dstW, int dstH, int angle, double zoom, bool threePlanes) {
    Geometry g{};
    g.degrees = angle % 360;
    if (g.degrees < 0)
        g.degrees += 360;
    const double theta = g.degrees * 3.1415 / 180;
    g.s = std::sin(theta);
    g.c = std::cos(theta);
    const float r = float(std::sqrt(double(srcH) * srcH + double(srcW) * srcW));
    g.reach = int((1 / zoom) * r * 0.5);
    g.halfH = std::min(g.reach, dstH / 2);
    g.halfW = std::min(g.reach, dstW / 2);
    if (threePlanes) {
        g.halfH &= ~3;
        g.halfW &= ~3;
    }
    return g;
}

// dst holds the background and is drawn over; src holds the whole source
// planes, of which the srcW x srcH picture from the origin is turned. One
// plane, or three with the colour planes subsampled by the shifts. A colour
// sample past the source plane is read from its last column or row.
inline void turn(std::vector<Plane> &dst, const std::vector<Plane> &src, int srcW, int srcH, int shiftW, int shiftH,
                 int angle, double zoom) {
    const bool three = dst.size() == 3;
    const int dstW = dst[0].width;
    const int dstH = dst[0].height;
    const Geometry g = geometryOf(srcW, srcH, dstW, dstH, angle, zoom, three);
    auto colour = [&](int p, int dx, int dy, int sx, int sy) {
        if (dx >= dst[p].width || dy >= dst[p].height)
            return;  // a block cut off at the plane's edge has no colour sample
        const Plane &from = src[p];
        dst[p].at(dx, dy) = from.at(std::min(sx, from.width - 1), std::min(sy, from.height - 1));
    };
    // A colour sample shows what the plane-0 sample at the top-left of its
    // block shows.
    const auto startsBlock = [&](int x, int y) {
        return (x & ((1 << shiftW) - 1)) == 0 && (y & ((1 << shiftH) - 1)) == 0;
    };
    dst[0].at(dstW / 2, dstH / 2) = src[0].at(srcW / 2, srcH / 2);
    if (three && startsBlock(dstW / 2, dstH / 2))
        for (int p = 1; p < 3; p++)
            colour(p, (dstW / 2) >> shiftW, (dstH / 2) >> shiftH, (srcW / 2) >> shiftW, (srcH / 2) >> shiftH);
    for (int y = -g.halfH; y < g.halfH; y++) {
        for (int x = -g.halfW; x < g.halfW; x++) {
            const int sx = int(0.5 + zoom * (g.c * x - g.s * y));
            const int sy = int(0.5 + zoom * (g.s * x + g.c * y));
            if (!(-(srcW / 2) < sx && sx < srcW / 2 && -(srcH / 2) < sy && sy < srcH / 2))
                continue;
            dst[0].at(dstW / 2 + x, dstH / 2 + y) = src[0].at(srcW / 2 + sx, srcH / 2 + sy);
            if (three && startsBlock(dstW / 2 + x, dstH / 2 + y))
                for (int p = 1; p < 3; p++)
                    colour(p, (dstW / 2 + x) >> shiftW, (dstH / 2 + y) >> shiftH, (srcW / 2 + sx) >> shiftW,
                           (srcH / 2 + sy) >> shiftH);
        }
    }
}

}  // namespace turnmodel
