#include "primitives/discs.h"

#include "primitives/roots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace morvane {

namespace {

// The nearest integer, halves away from zero; the conversion itself
// truncates toward zero.
int nearest(double q) {
    return static_cast<int>(q < 0 ? q - 0.5 : q + 0.5);
}

// What one call draws, worked out once: the source rows and columns to visit
// (ends exclusive) and the squared limits of the disc.
struct DiscLayout {
    int xFirst, xEnd;
    int yFirst, yEnd;
    int offX, offY;  // destination position minus source position
    int64_t outer;   // radius^2
    int64_t inner;   // (radius - ring width)^2, 0 for a full disc
};

// The part of the source range [first, end) whose destination, `offset`
// further on, lies in [0, dstExtent). Source sample 0 and the last source
// sample of the line are never drawn, nor is the one at centre + radius.
void clipRange(int64_t centre, int64_t radius, int64_t srcExtent, int64_t offset, int64_t dstExtent, int &first,
               int &end) {
    const int64_t from = std::max({centre - radius, int64_t(1), -offset});
    const int64_t to = std::min({centre + radius, srcExtent - 1, dstExtent - offset});
    first = static_cast<int>(from);
    end = static_cast<int>(std::max(from, to));
}

// The sizes are the first plane's (for three planes, cut down so that every
// shifted position lies inside the other two planes as well). False when
// nothing is drawn.
bool layoutDisc(const Disc &disc, int srcW, int srcH, int dstW, int dstH, DiscLayout &out) {
    const int64_t r = disc.radius;
    const double m = disc.magnification;
    if (r <= 0 || disc.ringWidth > r || std::isnan(m) || m == std::numeric_limits<double>::infinity())
        return false;
    if (disc.srcX < 0 || disc.srcX >= srcW || disc.srcY < 0 || disc.srcY >= srcH)
        return false;
    const int64_t offX = int64_t(disc.dstX) - disc.srcX;
    const int64_t offY = int64_t(disc.dstY) - disc.srcY;
    clipRange(disc.srcX, r, srcW, offX, dstW, out.xFirst, out.xEnd);
    clipRange(disc.srcY, r, srcH, offY, dstH, out.yFirst, out.yEnd);
    if (out.xFirst >= out.xEnd || out.yFirst >= out.yEnd)
        return false;
    // Inside the ranges both offsets are differences of two in-plane positions.
    out.offX = static_cast<int>(offX);
    out.offY = static_cast<int>(offY);
    const int64_t hole = disc.ringWidth > 0 ? r - disc.ringWidth : 0;
    out.outer = r * r;
    out.inner = hole * hole;
    return true;
}

// The planes of one call: the first plane and, with chroma, the second and
// third at positions shifted right by (sW, sH).
template <typename T, bool Chroma>
struct DiscTarget {
    const PlaneView<const T> *src;
    const PlaneView<T> *dst;
    int sW;
    int sH;
};

// The rows of the second and third planes behind first-plane source row y
// and its destination row, held in locals: a store of a byte sample may
// alias any memory the compiler cannot see as local.
template <typename T>
struct ChromaRows {
    const T *src1, *src2;
    T *dst1, *dst2;
    int sW;
    int offX;

    ChromaRows(const DiscTarget<T, true> &t, const DiscLayout &l, int y)
        : src1(t.src[1].row(y >> t.sH)), src2(t.src[2].row(y >> t.sH)), dst1(t.dst[1].row((y + l.offY) >> t.sH)),
          dst2(t.dst[2].row((y + l.offY) >> t.sH)), sW(t.sW), offX(l.offX) {}

    // Carries first-plane source column x over.
    void write(int x) const {
        dst1[(x + offX) >> sW] = src1[x >> sW];
        dst2[(x + offX) >> sW] = src2[x >> sW];
    }
    // Carries the n columns first, first + 2^sW, ... over, first a multiple
    // of 2^sW: their chroma samples lie side by side on both sides, since
    // (x + offX) >> sW is x >> sW plus offX >> sW for such x.
    void copyMultiples(int first, int n) const {
        std::copy_n(src1 + (first >> sW), n, dst1 + ((first + offX) >> sW));
        std::copy_n(src2 + (first >> sW), n, dst2 + ((first + offX) >> sW));
    }
    // Carries columns x0 .. x1 over when there is no horizontal subsampling.
    void copy(int x0, int x1) const {
        std::copy_n(src1 + x0, x1 - x0 + 1, dst1 + x0 + offX);
        std::copy_n(src2 + x0, x1 - x0 + 1, dst2 + x0 + offX);
    }
};

bool isChromaRow(int y, int sH) {
    return (y & ((1 << sH) - 1)) == 0;
}

// One-to-one copy of the source columns x0 .. x1 (inclusive) of row y.
template <typename T, bool Chroma>
void copyRun(const DiscTarget<T, Chroma> &t, const DiscLayout &l, int y, int x0, int x1) {
    std::copy_n(t.src[0].row(y) + x0, x1 - x0 + 1, t.dst[0].row(y + l.offY) + x0 + l.offX);
    if constexpr (Chroma) {
        if (!isChromaRow(y, t.sH))
            return;
        const ChromaRows<T> c(t, l, y);
        if (t.sW == 0) {
            c.copy(x0, x1);
            return;
        }
        const int step = 1 << t.sW;
        for (int x = (x0 + step - 1) & ~(step - 1); x <= x1; x += step)
            c.write(x);
    }
}

// Calls fn(y, x0, x1) for the source columns x0 .. x1 (inclusive) of every
// row the disc covers, row by row from the top: at most two runs a row,
// either side of a ring's hole, clipped to the layout.
template <typename Fn>
void forEachRun(const DiscLayout &l, const Disc &disc, Fn &&fn) {
    auto clipped = [&](int y, int64_t j0, int64_t j1) {
        const int x0 = static_cast<int>(std::max<int64_t>(disc.srcX + j0, l.xFirst));
        const int x1 = static_cast<int>(std::min<int64_t>(disc.srcX + j1, l.xEnd - 1));
        if (x0 <= x1)
            fn(y, x0, x1);
    };
    for (int y = l.yFirst; y < l.yEnd; y++) {
        const int64_t i = y - disc.srcY;
        const int64_t i2 = i * i;
        const int64_t half = floorSqrt(l.outer - i2);  // |i| <= radius inside the row range
        if (l.inner <= i2) {
            clipped(y, -half, half);
            continue;
        }
        // The hole holds the offsets with j^2 < inner - i^2.
        const int64_t hole = floorSqrt(l.inner - i2 - 1);
        clipped(y, -half, -hole - 1);
        clipped(y, hole + 1, half);
    }
}

// Where a lens reads for the offset (j, i) at squared distance d2: the
// source offset (j, i) from its centre.
struct ReadOffset {
    ptrdiff_t j;
    ptrdiff_t i;
};

ReadOffset lensOffset(int64_t j, int64_t i, int64_t d2, int64_t outer, double m, bool graded, double radius) {
    // The centre and the rim stay as they are.
    if (d2 == 0 || d2 == outer)
        return {ptrdiff_t(j), ptrdiff_t(i)};
    const double v = graded ? m + std::sqrt(static_cast<double>(d2)) * (1.0 - m) / radius : m;
    // v > 1, so the position read lies between the centre and the one drawn.
    return {nearest(double(j) / v), nearest(double(i) / v)};
}

// The first plane of a lens, row by row: rows +i and -i together, each
// written outward from the centre on both sides, with the row's clipped
// ranges and a ring's hole worked out once. readsOfRow(i, half) is called
// for every row i in turn and gives the positions row i reads, as a
// callable from offset j (0 .. half) to a ReadOffset; the factor depends only
// on the distance and near() is odd, so offset (j, i) gives them for all
// four (+-j, +-i). Each destination sample is written once.
template <typename T, bool Chroma, typename RowReads>
void drawLensRows(const DiscTarget<T, Chroma> &t, const DiscLayout &l, const Disc &disc, RowReads &&readsOfRow) {
    const T *const from = t.src[0].row(disc.srcY) + disc.srcX;
    // The destination centre may lie off the plane: it is reached only
    // through offsets that land inside.
    T *const dst = t.dst[0].data;
    const ptrdiff_t dstX = disc.dstX, dstY = disc.dstY;
    const ptrdiff_t srcStride = t.src[0].stride, dstStride = t.dst[0].stride;
    const int64_t outer = l.outer, inner = l.inner;
    const int64_t jFirst = l.xFirst - disc.srcX, jEnd = l.xEnd - disc.srcX;
    const int64_t iFirst = l.yFirst - disc.srcY, iEnd = l.yEnd - disc.srcY;
    // Offsets 0 .. right to the right of the centre and 1 .. left to its
    // left, as far as the row reaches.
    const int64_t right = jEnd - 1;
    const int64_t left = -jFirst;
    const int64_t firstRight = std::max<int64_t>(0, jFirst);
    const int64_t firstLeft = std::max<int64_t>(1, 1 - jEnd);
    // Lens rows are short, so the loops over them are few and long: where
    // both rows +-i are drawn and the centre column is, one loop draws the
    // four quadrants together as far as both sides reach.
    const bool centreColumnDrawn = jFirst <= 0 && jEnd >= 1;
    for (int64_t i = 0; i * i <= outer; i++) {
        const int64_t half = floorSqrt(outer - i * i);
        const auto read = readsOfRow(i, half);
        // A ring's hole holds the offsets with j^2 < inner - i^2.
        const int64_t hole = i * i < inner ? floorSqrt(inner - i * i - 1) + 1 : 0;
        if (i > 0 && centreColumnDrawn && i < iEnd && -i >= iFirst) {
            T *const below = dst + (dstY + i) * dstStride + dstX;
            T *const above = dst + (dstY - i) * dstStride + dstX;
            const int64_t lastRight = std::min(half, right), lastLeft = std::min(half, left);
            const int64_t both = std::min(lastRight, lastLeft);
            for (int64_t j = hole; j <= both; j++) {
                const ReadOffset r = read(j);
                const T *const readBelow = from + r.i * srcStride;
                const T *const readAbove = from - r.i * srcStride;
                below[j] = readBelow[r.j];
                below[-j] = readBelow[-r.j];
                above[j] = readAbove[r.j];
                above[-j] = readAbove[-r.j];
            }
            for (int64_t j = std::max(both + 1, hole); j <= lastRight; j++) {
                const ReadOffset r = read(j);
                below[j] = from[r.i * srcStride + r.j];
                above[j] = from[-r.i * srcStride + r.j];
            }
            for (int64_t j = std::max(both + 1, hole); j <= lastLeft; j++) {
                const ReadOffset r = read(j);
                below[-j] = from[r.i * srcStride - r.j];
                above[-j] = from[-r.i * srcStride - r.j];
            }
            continue;
        }
        // Row +i, then row -i unless it is the same row.
        for (int side = 0; side < (i == 0 ? 1 : 2); side++) {
            const int64_t di = side == 0 ? i : -i;
            if (di < iFirst || di >= iEnd)
                continue;
            T *const to = dst + (dstY + di) * dstStride + dstX;
            const ptrdiff_t rowStep = di < 0 ? -srcStride : srcStride;
            for (int64_t j = std::max(firstRight, hole); j <= std::min(half, right); j++) {
                const ReadOffset r = read(j);
                to[j] = from[r.i * rowStep + r.j];
            }
            for (int64_t j = std::max(firstLeft, hole); j <= std::min(half, left); j++) {
                const ReadOffset r = read(j);
                to[-j] = from[r.i * rowStep - r.j];
            }
        }
    }
}

// The first plane of a lens, reading its positions from the disc's table
// when it has one, else working them out as they are drawn.
template <typename T, bool Chroma>
void lensFirstPlane(const DiscTarget<T, Chroma> &t, const DiscLayout &l, const Disc &disc) {
    if (const LensOffset *next = disc.lensTable) {
        // The table holds the rows whole, one after another.
        drawLensRows(t, l, disc, [&next](int64_t, int64_t half) {
            const LensOffset *row = next;
            next += half + 1;
            return [row](int64_t j) { return ReadOffset{row[j].readJ, row[j].readI}; };
        });
        return;
    }
    const int64_t outer = l.outer;
    const double m = disc.magnification;
    const double radius = disc.radius;
    const bool graded = disc.graded;
    drawLensRows(t, l, disc, [=](int64_t i, int64_t) {
        return [=](int64_t j) { return lensOffset(j, i, i * i + j * j, outer, m, graded, radius); };
    });
}

// The second and third planes of a lens over the run x0 .. x1 of row y, in
// the order of the first-plane positions: where two of them lead to one
// chroma sample, the later one wins. Positions on a multiple of the
// subsampling carry over their unmagnified chroma; the centre and the rim
// samples always do.
template <typename T>
void lensChromaRun(const DiscTarget<T, true> &t, const DiscLayout &l, const Disc &disc, int y, int x0, int x1) {
    const ChromaRows<T> c(t, l, y);
    const int64_t i = y - disc.srcY;
    const int64_t half = floorSqrt(l.outer - i * i);
    const bool rimRow = half * half + i * i == l.outer;
    // The centre and the rim samples of this row, left to right.
    int specials[3];
    int count = 0;
    auto special = [&](int64_t x) {
        if (x >= x0 && x <= x1)
            specials[count++] = int(x);
    };
    if (rimRow)
        special(disc.srcX - half);
    if (i == 0 && l.inner == 0)
        special(disc.srcX);
    if (rimRow && half > 0)
        special(disc.srcX + half);

    if (!isChromaRow(y, t.sH)) {
        for (int k = 0; k < count; k++)
            c.write(specials[k]);
        return;
    }
    if (t.sW == 0) {
        c.copy(x0, x1);  // every position carries over, the centre and the rim among them
        return;
    }
    // The multiples of the step at once; then each special sample off the
    // step, unless the multiple that writes the same chroma sample comes
    // after it in the row and so wins.
    const int step = 1 << t.sW;
    const int first = (x0 + step - 1) & ~(step - 1);
    if (first <= x1)
        c.copyMultiples(first, (x1 - first) / step + 1);
    for (int k = 0; k < count; k++) {
        const int x = specials[k];
        if ((x & (step - 1)) == 0)
            continue;
        const int64_t rival = int64_t(((x + l.offX) >> t.sW) - (l.offX >> t.sW)) << t.sW;
        if (!(rival > x && rival >= first && rival <= x1))
            c.write(x);
    }
}

// Both operations.
template <typename T, bool Chroma>
void drawDisc(const DiscTarget<T, Chroma> &t, const Disc &disc, int srcW, int srcH, int dstW, int dstH) {
    DiscLayout l;
    if (!layoutDisc(disc, srcW, srcH, dstW, dstH, l))
        return;
    if (disc.magnification <= 1.0) {
        forEachRun(l, disc, [&](int y, int x0, int x1) { copyRun(t, l, y, x0, x1); });
        return;
    }
    lensFirstPlane(t, l, disc);
    if constexpr (Chroma)
        forEachRun(l, disc, [&](int y, int x0, int x1) { lensChromaRun(t, l, disc, y, x0, x1); });
}

int shiftedLimit(int extent, int shift) {
    return static_cast<int>(std::min<int64_t>(int64_t(extent) << shift, std::numeric_limits<int>::max()));
}

}  // namespace

size_t lensTableSize(int radius) {
    const int64_t outer = int64_t(radius) * radius;
    size_t entries = 0;
    for (int64_t i = 0; i * i <= outer; i++)
        entries += size_t(floorSqrt(outer - i * i) + 1);
    return entries;
}

void fillLensTable(int radius, double magnification, bool graded, LensOffset *table) {
    const int64_t outer = int64_t(radius) * radius;
    for (int64_t i = 0; i * i <= outer; i++) {
        const int64_t half = floorSqrt(outer - i * i);
        for (int64_t j = 0; j <= half; j++) {
            const ReadOffset read = lensOffset(j, i, i * i + j * j, outer, magnification, graded, radius);
            // Each lies between 0 and the offset read from, at most radius.
            *table++ = {static_cast<int16_t>(read.j), static_cast<int16_t>(read.i)};
        }
    }
}

template <typename T>
void copyDisc(const PlaneView<const T> &src, const PlaneView<T> &dst, const Disc &disc) {
    const DiscTarget<T, false> target{&src, &dst, 0, 0};
    drawDisc(target, disc, src.width, src.height, dst.width, dst.height);
}

template <typename T>
void copyDiscPlanes(const DiscPlanes<const T> &src, const DiscPlanes<T> &dst, int shiftW, int shiftH,
                    const Disc &disc) {
    const DiscTarget<T, true> target{src.data(), dst.data(), shiftW, shiftH};
    auto limitW = [&](const auto &planes) {
        return std::min(
            {planes[0].width, shiftedLimit(planes[1].width, shiftW), shiftedLimit(planes[2].width, shiftW)});
    };
    auto limitH = [&](const auto &planes) {
        return std::min(
            {planes[0].height, shiftedLimit(planes[1].height, shiftH), shiftedLimit(planes[2].height, shiftH)});
    };
    drawDisc(target, disc, limitW(src), limitH(src), limitW(dst), limitH(dst));
}

template void copyDisc<uint8_t>(const PlaneView<const uint8_t> &, const PlaneView<uint8_t> &, const Disc &);
template void copyDisc<uint16_t>(const PlaneView<const uint16_t> &, const PlaneView<uint16_t> &, const Disc &);
template void copyDisc<float>(const PlaneView<const float> &, const PlaneView<float> &, const Disc &);
template void copyDiscPlanes<uint8_t>(const DiscPlanes<const uint8_t> &, const DiscPlanes<uint8_t> &, int, int,
                                      const Disc &);
template void copyDiscPlanes<uint16_t>(const DiscPlanes<const uint16_t> &, const DiscPlanes<uint16_t> &, int, int,
                                       const Disc &);
template void copyDiscPlanes<float>(const DiscPlanes<const float> &, const DiscPlanes<float> &, int, int, const Disc &);

}  // namespace morvane
