#include "rotate/rotation_primitives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace morvane {

namespace {

int64_t alignedDown(int64_t v) {
    return v & ~int64_t(3);
}

// floor(sqrt(n)) for 0 <= n < 2^62, exact.
int64_t floorSqrt(int64_t n) {
    int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
    while (s > 0 && s * s > n)
        s--;
    while ((s + 1) * (s + 1) <= n)
        s++;
    return s;
}

// The columns of window row y inside the disc: dx^2 + dy^2 <= radius^2, the
// squares in 64 bits. False when the row holds none.
bool rowSpan(const TurnWindow &w, int y, int &first, int &last) {
    const int64_t dy = int64_t(y) - w.centreY;
    const int64_t rest = int64_t(w.radius) * w.radius - dy * dy;
    if (rest < 0)
        return false;
    const int64_t q = floorSqrt(rest);
    first = int(std::max<int64_t>(w.x0, w.centreX - q));
    last = int(std::min<int64_t>(w.x1 - 1, w.centreX + q));
    return first <= last;
}

bool centreVisited(const TurnWindow &w) {
    return w.centreX >= w.x0 && w.centreX < w.x1 && w.centreY >= w.y0 && w.centreY < w.y1;
}

// One row of the floating-point mapping on one plane: positions first ..
// last of row y whose turned source passes the window test take it.
template <typename T>
void turnRow(const PlaneView<const T> &src, T *out, const TurnWindow &w, const TurnAngle &a, int y, int first,
             int last) {
    const int64_t dy = int64_t(y) - w.centreY;
    const double dySin = double(dy) * a.sin;
    const double dyCos = double(dy) * a.cos;
    const int64_t sxEnd = int64_t(w.x1) - 1;
    const int64_t syEnd = int64_t(w.y1) - 1;
    for (int x = first; x <= last; x++) {
        const int64_t dx = int64_t(x) - w.centreX;
        const int64_t sx = w.centreX + turnedOffsetX(dx, dySin, a);
        const int64_t sy = w.centreY + turnedOffsetY(dx, dyCos, a);
        if (sx >= w.x0 && sx < sxEnd && sy >= w.y0 && sy < syEnd)
            out[x] = src.row(int(sy))[sx];
    }
}

// The first plane under the floating-point mapping, and the centre copied
// as it is.
template <typename T>
void turnPlaneByMapping(const PlaneView<const T> &src, const PlaneView<T> &dst, const TurnWindow &w,
                        const TurnAngle &a) {
    for (int y = w.y0; y < w.y1; y++) {
        int first, last;
        if (rowSpan(w, y, first, last))
            turnRow(src, dst.row(y), w, a, y, first, last);
    }
    if (centreVisited(w))
        dst.row(w.centreY)[w.centreX] = src.row(w.centreY)[w.centreX];
}

// Right angles of one plane, by integer offsets: the source of (dx, dy) is
// centre + (xx * dx + xy * dy, yx * dx + yy * dy), taken when it lies in the
// window with its far column and row included.
template <typename T>
void turnPlaneExactly(const PlaneView<const T> &src, const PlaneView<T> &dst, const TurnWindow &w, int xx, int xy,
                      int yx, int yy) {
    for (int y = w.y0; y < w.y1; y++) {
        int first, last;
        if (!rowSpan(w, y, first, last))
            continue;
        const int64_t dy = int64_t(y) - w.centreY;
        T *out = dst.row(y);
        for (int x = first; x <= last; x++) {
            const int64_t dx = int64_t(x) - w.centreX;
            const int64_t sx = w.centreX + xx * dx + xy * dy;
            const int64_t sy = w.centreY + yx * dx + yy * dy;
            if (sx >= w.x0 && sx <= w.x1 && sy >= w.y0 && sy <= w.y1)
                out[x] = src.row(int(sy))[sx];
        }
    }
}

template <typename T>
void copyDiscExactly(const PlaneView<const T> &src, const PlaneView<T> &dst, const TurnWindow &w) {
    for (int y = w.y0; y < w.y1; y++) {
        int first, last;
        if (rowSpan(w, y, first, last))
            std::copy(src.row(y) + first, src.row(y) + last + 1, dst.row(y) + first);
    }
}

// The extent of the second and third planes of one side.
template <typename T>
int chromaWidthOf(const TurnPlanes<T> &p) {
    return std::min(p[1].width, p[2].width);
}
template <typename T>
int chromaHeightOf(const TurnPlanes<T> &p) {
    return std::min(p[1].height, p[2].height);
}

// The second and third planes: each first-plane position on a multiple of
// the subsampling that the mapping draws carries its chroma sample over;
// samples outside either side's planes are left out. The centre comes last,
// as it is the last position to reach its chroma sample.
template <typename T>
void turnChroma(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                const TurnWindow &w, const TurnAngle &a) {
    const int stepW = 1 << shiftW, stepH = 1 << shiftH;
    const int64_t srcW = chromaWidthOf(src), srcH = chromaHeightOf(src);
    const int dstW = chromaWidthOf(dst), dstH = chromaHeightOf(dst);
    const int64_t sxEnd = int64_t(w.x1) - 1;
    const int64_t syEnd = int64_t(w.y1) - 1;
    const int yFirst = (w.y0 + stepH - 1) & ~(stepH - 1);
    for (int y = yFirst; y < w.y1 && (y >> shiftH) < dstH; y += stepH) {
        int first, last;
        if (!rowSpan(w, y, first, last))
            continue;
        first = (first + stepW - 1) & ~(stepW - 1);
        last = std::min(last, (dstW << shiftW) - 1);
        const int64_t dy = int64_t(y) - w.centreY;
        const double dySin = double(dy) * a.sin;
        const double dyCos = double(dy) * a.cos;
        T *out1 = dst[1].row(y >> shiftH);
        T *out2 = dst[2].row(y >> shiftH);
        for (int x = first; x <= last; x += stepW) {
            const int64_t dx = int64_t(x) - w.centreX;
            const int64_t sx = w.centreX + turnedOffsetX(dx, dySin, a);
            const int64_t sy = w.centreY + turnedOffsetY(dx, dyCos, a);
            if (sx < w.x0 || sx >= sxEnd || sy < w.y0 || sy >= syEnd)
                continue;
            const int64_t cx = sx >> shiftW, cy = sy >> shiftH;
            if (cx >= srcW || cy >= srcH)
                continue;
            out1[x >> shiftW] = src[1].row(int(cy))[cx];
            out2[x >> shiftW] = src[2].row(int(cy))[cx];
        }
    }
    if (!centreVisited(w))
        return;
    const int cx = w.centreX >> shiftW, cy = w.centreY >> shiftH;
    if (cx < srcW && cy < srcH && cx < dstW && cy < dstH) {
        dst[1].row(cy)[cx] = src[1].row(cy)[cx];
        dst[2].row(cy)[cx] = src[2].row(cy)[cx];
    }
}

}  // namespace

TurnWindow turnWindowOf(const DiscTurn &turn) {
    TurnWindow w{};
    const int64_t cx = turn.centreX, cy = turn.centreY, r = turn.radius;
    if (cx + r < 0 || cx - r >= turn.width || cy + r < 0 || cy - r >= turn.height)
        return w;  // all zero: empty
    w.centreX = int(alignedDown(cx));
    w.centreY = int(alignedDown(cy));
    w.radius = int(alignedDown(r));
    const int64_t ar = w.radius;
    w.x0 = int(std::max<int64_t>(w.centreX - ar, 1));
    w.y0 = int(std::max<int64_t>(w.centreY - ar, 1));
    w.x1 = int(std::max<int64_t>(std::min<int64_t>(w.centreX + ar, int64_t(turn.width) - 1), w.x0));
    w.y1 = int(std::max<int64_t>(std::min<int64_t>(w.centreY + ar, int64_t(turn.height) - 1), w.y0));
    return w;
}

TurnAngle turnAngleOf(int angle) {
    int m = angle % 360;
    if (m < 0)
        m += 360;
    const double theta = double(m) * 3.1415 / 180;
    return {m, std::sin(theta), std::cos(theta)};
}

template <typename T>
void rotateDiscOnePlane(const PlaneView<const T> &src, const PlaneView<T> &dst, const DiscTurn &turn) {
    const TurnWindow w = turnWindowOf(turn);
    if (w.empty())
        return;
    const TurnAngle a = turnAngleOf(turn.angle);
    switch (a.degrees) {
    case 0:
        copyDiscExactly(src, dst, w);
        return;
    case 90:
        turnPlaneExactly(src, dst, w, 0, -1, 1, 0);
        return;
    case 180:
        turnPlaneExactly(src, dst, w, -1, 0, 0, -1);
        return;
    case 270:
        turnPlaneExactly(src, dst, w, 0, 1, -1, 0);
        return;
    default:
        turnPlaneByMapping(src, dst, w, a);
    }
}

template <typename T>
void rotateDiscThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                           const DiscTurn &turn) {
    const TurnWindow w = turnWindowOf(turn);
    if (w.empty())
        return;
    const TurnAngle a = turnAngleOf(turn.angle);
    turnPlaneByMapping(src[0], dst[0], w, a);
    turnChroma(src, dst, shiftW, shiftH, w, a);
}

template void rotateDiscOnePlane<uint8_t>(const PlaneView<const uint8_t> &, const PlaneView<uint8_t> &,
                                          const DiscTurn &);
template void rotateDiscOnePlane<uint16_t>(const PlaneView<const uint16_t> &, const PlaneView<uint16_t> &,
                                           const DiscTurn &);
template void rotateDiscOnePlane<float>(const PlaneView<const float> &, const PlaneView<float> &, const DiscTurn &);
template void rotateDiscThreePlanes<uint8_t>(const TurnPlanes<const uint8_t> &, const TurnPlanes<uint8_t> &, int, int,
                                             const DiscTurn &);
template void rotateDiscThreePlanes<uint16_t>(const TurnPlanes<const uint16_t> &, const TurnPlanes<uint16_t> &, int,
                                              int, const DiscTurn &);
template void rotateDiscThreePlanes<float>(const TurnPlanes<const float> &, const TurnPlanes<float> &, int, int,
                                           const DiscTurn &);

}  // namespace morvane
