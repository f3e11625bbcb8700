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

// Calls draw(readsOfRow) with the lens's read positions, row by row: from
// the disc's table when it has one, else worked out as they are drawn.
template <typename Draw>
void withLensReads(const DiscLayout &l, const Disc &disc, Draw &&draw) {
    if (const LensOffset *next = disc.lensTable) {
        // The table holds the rows whole, one after another.
        draw([&next](int64_t, int64_t half) {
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
    draw([=](int64_t i, int64_t) {
        return [=](int64_t j) { return lensOffset(j, i, i * i + j * j, outer, m, graded, radius); };
    });
}

// The first plane of a lens.
template <typename T, bool Chroma>
void lensFirstPlane(const DiscTarget<T, Chroma> &t, const DiscLayout &l, const Disc &disc) {
    withLensReads(l, disc, [&](auto &&readsOfRow) { drawLensRows(t, l, disc, readsOfRow); });
}

// The second and third planes of a lens on a subsampled frame: each chroma
// sample whose top-left first-plane sample the lens draws shows what that
// sample shows, the chroma sample whose block holds the magnified position
// it reads, so that the colour lies where the picture does. Drawn like the
// first plane, rows +-i together and each written outward from the centre
// on both sides, a position read once for all four quadrants where they
// all start blocks; readsOfRow as for drawLensRows. SW and SH are the
// shifts, or -1 for the ones of the target.
template <typename T, int SW, int SH, typename RowReads>
void drawLensChroma(const DiscTarget<T, true> &t, const DiscLayout &l, const Disc &disc, RowReads &&readsOfRow) {
    const int sW = SW >= 0 ? SW : t.sW, sH = SH >= 0 ? SH : t.sH;
    const int64_t step = int64_t(1) << sW, maskW = step - 1, maskH = (int64_t(1) << sH) - 1;
    const T *const from1 = t.src[1].data;
    const T *const from2 = t.src[2].data;
    const ptrdiff_t srcStride1 = t.src[1].stride, srcStride2 = t.src[2].stride;
    T *const to1 = t.dst[1].data;
    T *const to2 = t.dst[2].data;
    const ptrdiff_t dstStride1 = t.dst[1].stride, dstStride2 = t.dst[2].stride;
    const int64_t srcX = disc.srcX, srcY = disc.srcY, dstX = disc.dstX, dstY = disc.dstY;
    const int64_t outer = l.outer, inner = l.inner;
    const int64_t jFirst = l.xFirst - srcX, jEnd = l.xEnd - srcX;
    const int64_t iFirst = l.yFirst - srcY, iEnd = l.yEnd - srcY;
    // Offsets a >= 0 whose column dstX + a (right of the centre) or dstX - a
    // (left of it) starts a block: those of these residues modulo the step.
    const int64_t rightResidue = (-dstX) & maskW, leftResidue = dstX & maskW;
    auto firstFrom = [&](int64_t a, int64_t residue) { return a + ((residue - a) & maskW); };
    // The chroma sample drawn to the block at offset (sj * a, si * i) from
    // the centre, which reads offset (sj * r.j, si * r.i) from the source
    // centre.
    auto put = [&](T *out1, T *out2, int64_t a, int64_t sj, int64_t si, const ReadOffset &r) {
        const int64_t column = (srcX + sj * r.j) >> sW;
        const int64_t row = (srcY + si * r.i) >> sH;
        const int64_t to = (dstX + sj * a) >> sW;
        out1[to] = from1[row * srcStride1 + column];
        out2[to] = from2[row * srcStride2 + column];
    };
    for (int64_t i = 0; i * i <= outer; i++) {
        const int64_t half = floorSqrt(outer - i * i);
        const auto read = readsOfRow(i, half);
        const int64_t hole = i * i < inner ? floorSqrt(inner - i * i - 1) + 1 : 0;
        // The rows +i and -i, where drawn and starting a block; held in
        // locals, not an array a byte store could alias.
        auto rowDrawn = [&](int64_t di) { return di >= iFirst && di < iEnd && ((dstY + di) & maskH) == 0; };
        const bool below = rowDrawn(i), above = i > 0 && rowDrawn(-i);
        if (!below && !above)
            continue;
        T *const below1 = to1 + ((dstY + i) >> sH) * dstStride1;
        T *const below2 = to2 + ((dstY + i) >> sH) * dstStride2;
        T *const above1 = to1 + ((dstY - i) >> sH) * dstStride1;
        T *const above2 = to2 + ((dstY - i) >> sH) * dstStride2;
        // Offsets drawn on each side: 0 .. lastRight to the right, 1 ..
        // lastLeft to the left, as far as the row and the layout reach.
        const int64_t firstRight = std::max({hole, jFirst, int64_t(0)});
        const int64_t lastRight = std::min(half, jEnd - 1);
        const int64_t firstLeft = std::max({hole, int64_t(1), 1 - jEnd});
        const int64_t lastLeft = std::min(half, -jFirst);
        int64_t a = firstFrom(firstRight, rightResidue);
        if (below && above && rightResidue == leftResidue) {
            // Both sides of both rows from one read, as far as both sides reach.
            const int64_t both = std::min(lastRight, lastLeft);
            for (; a <= both && a < firstLeft; a += step) {  // the centre column
                const ReadOffset r = read(a);
                put(below1, below2, a, 1, 1, r);
                put(above1, above2, a, 1, -1, r);
            }
            for (; a <= both; a += step) {
                const ReadOffset r = read(a);
                put(below1, below2, a, 1, 1, r);
                put(below1, below2, a, -1, 1, r);
                put(above1, above2, a, 1, -1, r);
                put(above1, above2, a, -1, -1, r);
            }
            for (int64_t b = a; b <= lastRight; b += step) {
                const ReadOffset r = read(b);
                put(below1, below2, b, 1, 1, r);
                put(above1, above2, b, 1, -1, r);
            }
            for (int64_t b = std::max(a, firstFrom(firstLeft, leftResidue)); b <= lastLeft; b += step) {
                const ReadOffset r = read(b);
                put(below1, below2, b, -1, 1, r);
                put(above1, above2, b, -1, -1, r);
            }
            continue;
        }
        for (int side = 0; side < 2; side++) {
            if (!(side == 0 ? below : above))
                continue;
            T *const out1 = side == 0 ? below1 : above1;
            T *const out2 = side == 0 ? below2 : above2;
            const int64_t si = side == 0 ? 1 : -1;
            for (int64_t b = firstFrom(firstRight, rightResidue); b <= lastRight; b += step)
                put(out1, out2, b, 1, si, read(b));
            for (int64_t b = firstFrom(firstLeft, leftResidue); b <= lastLeft; b += step)
                put(out1, out2, b, -1, si, read(b));
        }
    }
}

template <typename T, int SW, int SH>
void lensChromaWithShifts(const DiscTarget<T, true> &t, const DiscLayout &l, const Disc &disc) {
    withLensReads(l, disc, [&](auto &&readsOfRow) { drawLensChroma<T, SW, SH>(t, l, disc, readsOfRow); });
}

// Full-size planes (4:4:4, RGB), 4:2:0 and 4:2:2 with their shifts fixed;
// any other subsampling as given. Full-size colour planes are magnified as
// the first plane is: an RGB lens whose green alone was magnified would show
// its red and blue from elsewhere.
template <typename T>
void lensChromaFollowingFirstPlane(const DiscTarget<T, true> &t, const DiscLayout &l, const Disc &disc) {
    if (t.sW == 0 && t.sH == 0)
        lensChromaWithShifts<T, 0, 0>(t, l, disc);
    else if (t.sW == 1 && t.sH == 1)
        lensChromaWithShifts<T, 1, 1>(t, l, disc);
    else if (t.sW == 1 && t.sH == 0)
        lensChromaWithShifts<T, 1, 0>(t, l, disc);
    else
        lensChromaWithShifts<T, -1, -1>(t, l, disc);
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
        lensChromaFollowingFirstPlane(t, l, disc);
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
