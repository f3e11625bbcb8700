#include "primitives/rotations.h"

#include "primitives/roots.h"
#include "primitives/x86_vectors.h"

#include <algorithm>
#include <cstdint>

namespace morvane {

namespace {

int64_t alignedDown(int64_t v) {
    return v & ~int64_t(3);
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

// rowSpan for rows met one after another: the root of the row before,
// stepped to this row's, in place of a square root a row. A disc's
// half-width changes by a sample or two from row to row, except near its
// top and bottom, so the steps add up to about its diameter.
class RowSpans {
public:
    explicit RowSpans(const TurnWindow &w) : w_(w), squared_(int64_t(w.radius) * w.radius) {}

    bool of(int y, int &first, int &last) {
        const int64_t dy = int64_t(y) - w_.centreY;
        const int64_t rest = squared_ - dy * dy;
        if (rest < 0) {
            root_ = -1;
            return false;
        }
        if (root_ < 0 || y != lastRow_ + 1) {
            root_ = floorSqrt(rest);
        } else {
            while (root_ * root_ > rest)
                root_--;
            while ((root_ + 1) * (root_ + 1) <= rest)
                root_++;
        }
        lastRow_ = y;
        first = int(std::max<int64_t>(w_.x0, w_.centreX - root_));
        last = int(std::min<int64_t>(w_.x1 - 1, w_.centreX + root_));
        return first <= last;
    }

private:
    const TurnWindow &w_;
    int64_t squared_;
    int64_t root_ = -1;  // floorSqrt(rest) of lastRow_, or -1
    int lastRow_ = 0;
};

// The window rows a call draws: those of its band.
struct RowRange {
    int begin;
    int end;
};

RowRange rowsDrawn(const TurnWindow &w, const DiscTurn &turn) {
    return {std::max(w.y0, turn.firstRow), std::min(w.y1, turn.endRow)};
}

bool centreVisited(const TurnWindow &w, const RowRange &rows) {
    return w.centreX >= w.x0 && w.centreX < w.x1 && w.centreY >= rows.begin && w.centreY < rows.end;
}

// The first index in [a, b) where holds() is true, or b where it never is,
// for holds() false before some index and true from it on. The search
// starts at the hint and widens from it step by doubling step, then
// bisects what is left: the runs of neighbouring rows end close together,
// so a hint from the row before takes a few tests where bisecting the
// whole row takes a dozen.
template <typename H>
int64_t firstWhereNear(const H &holds, int64_t a, int64_t b, int64_t hint) {
    hint = std::clamp(hint, a, b);
    int64_t low, high;  // the index is in (low, high]
    if (hint == b || holds(hint)) {
        high = hint;
        for (int64_t step = 1;; step *= 2) {
            const int64_t probe = high - step;
            if (probe < a) {
                low = a - 1;
                break;
            }
            if (!holds(probe)) {
                low = probe;
                break;
            }
            high = probe;
        }
    } else {
        low = hint;
        for (int64_t step = 1;; step *= 2) {
            const int64_t probe = low + step;
            if (probe >= b) {
                high = b;
                break;
            }
            if (holds(probe)) {
                high = probe;
                break;
            }
            low = probe;
        }
    }
    while (high - low > 1) {
        const int64_t m = low + (high - low) / 2;
        if (holds(m))
            high = m;
        else
            low = m;
    }
    return high;
}

// Narrows [begin, end) to the indices i where lo <= f(i) < hi, for f
// monotone in i (rising: never falling as i grows; else never rising), so
// that those indices are one run. hints holds where the run's two ends are
// looked for first, and takes where they were found.
template <typename F>
void narrowToRun(const F &f, bool rising, int64_t lo, int64_t hi, int64_t &begin, int64_t &end, int64_t hints[2]) {
    // Most rows of a disc lie wholly inside: when both ends pass, everything
    // between them does, and no search is needed.
    auto passes = [&](int64_t i) {
        const int64_t v = f(i);
        return v >= lo && v < hi;
    };
    if (begin >= end || (passes(begin) && passes(end - 1)))
        return;
    int64_t runBegin, runEnd;
    if (rising) {
        runBegin = firstWhereNear([&](int64_t i) { return f(i) >= lo; }, begin, end, hints[0]);
        runEnd = firstWhereNear([&](int64_t i) { return f(i) >= hi; }, begin, end, hints[1]);
    } else {
        runBegin = firstWhereNear([&](int64_t i) { return f(i) < hi; }, begin, end, hints[0]);
        runEnd = firstWhereNear([&](int64_t i) { return f(i) < lo; }, begin, end, hints[1]);
    }
    hints[0] = runBegin;
    hints[1] = runEnd;
    begin = runBegin;
    end = std::max(runBegin, runEnd);
}

// The mapping along window row y: dySin and dyCos are the same for the
// whole row. Everything the loops read is held in locals: a store of a byte
// sample may alias any memory the compiler cannot see as local.
struct TurnedRowMap {
    int64_t cx, cy;
    TurnAngle angle;
    double dySin, dyCos;

    TurnedRowMap(const TurnWindow &w, const TurnAngle &a, int y)
        : cx(w.centreX), cy(w.centreY), angle(a), dySin(double(int64_t(y) - cy) * a.sin),
          dyCos(double(int64_t(y) - cy) * a.cos) {}

    int64_t sourceX(int64_t x) const { return cx + turnedOffsetX(x - cx, dySin, angle); }
    int64_t sourceY(int64_t x) const { return cy + turnedOffsetY(x - cx, dyCos, angle); }
};

// Of positions first, first + step, ... up to last of a window row, the
// indices [begin, end) whose turned source (sx, sy) passes the window test
// of the floating-point mapping, x0 <= sx < x1 - 1 and y0 <= sy < y1 - 1,
// and lies below sxLimit and syLimit. Along a row sx and sy are monotone in
// x (a product by one factor, sums with constants, truncation and clearing
// the lowest bit never reverse an order), so the positions that pass are
// one run, found by bisection on the mapping itself.
struct IndexRun {
    int64_t begin;
    int64_t end;
};

// Where the searches of a row's run found its ends, as positions of the
// row: the first ends of the run of sx, the second of sy. A row starts its
// searches there; the first row of a call searches from the row's ends.
struct RunHints {
    int64_t sx[2] = {INT64_MIN, INT64_MAX};
    int64_t sy[2] = {INT64_MIN, INT64_MAX};
};

//
// Positions step 2^shift apart: the shifts keep 64-bit divisions, which take
// dozens of cycles, out of a search of a handful of tests.
IndexRun passingRun(const TurnWindow &w, const TurnedRowMap &m, int first, int last, int shift, int64_t sxLimit,
                    int64_t syLimit, RunHints &hints) {
    const int64_t step = int64_t(1) << shift;
    auto xOf = [&](int64_t i) { return int64_t(first) + i * step; };
    auto sxOf = [&](int64_t i) { return m.sourceX(xOf(i)); };
    auto syOf = [&](int64_t i) { return m.sourceY(xOf(i)); };
    const int64_t count = ((int64_t(last) - first) >> shift) + 1;
    // Positions to indices and back; positions before the row give index 0.
    auto indexOf = [&](int64_t x) {
        return x <= first ? 0 : x >= int64_t(last) + 1 ? count : (x - first + step - 1) >> shift;
    };
    IndexRun run{0, count};
    int64_t sxHints[2] = {indexOf(hints.sx[0]), indexOf(hints.sx[1])};
    int64_t syHints[2] = {indexOf(hints.sy[0]), indexOf(hints.sy[1])};
    narrowToRun(sxOf, m.angle.cos >= 0, w.x0, std::min(int64_t(w.x1) - 1, sxLimit), run.begin, run.end, sxHints);
    narrowToRun(syOf, m.angle.sin >= 0, w.y0, std::min(int64_t(w.y1) - 1, syLimit), run.begin, run.end, syHints);
    for (int e = 0; e < 2; e++) {
        hints.sx[e] = xOf(sxHints[e]);
        hints.sy[e] = xOf(syHints[e]);
    }
    return run;
}

// The plain piece kernel. At 0 degrees it gives what the mapping gives
// there without a special case: a product by 1 or 0, a sum with 0 and one
// with 0.5 are exact.
void mapPiecePlain(const TurnedPiece &p) {
    const TurnAngle angle{0, p.sin, p.cos};
    const double dySin = p.dySin, dyCos = p.dyCos;
    const int64_t cx = p.centreX, cy = p.centreY;
    int32_t *const sxs = p.sx;
    int32_t *const sys = p.sy;
    for (int i = 0; i < p.count; i++) {
        const int64_t dx = int64_t(p.first) + i - cx;
        sxs[i] = int32_t(cx + turnedOffsetX(dx, dySin, angle));
        sys[i] = int32_t(cy + turnedOffsetY(dx, dyCos, angle));
    }
}

#if MORVANE_X86_VECTORS

// Four positions at once in double precision; the offsets of a window fit
// in 32 bits, so the truncating conversion to 32-bit integers gives what
// the 64-bit one does.
__attribute__((target("avx2"))) void mapPieceAvx2(const TurnedPiece &p) {
    const __m256d sin = _mm256_set1_pd(p.sin), cos = _mm256_set1_pd(p.cos);
    const __m256d dySin = _mm256_set1_pd(p.dySin), dyCos = _mm256_set1_pd(p.dyCos);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m128i cx = _mm_set1_epi32(p.centreX), cy = _mm_set1_epi32(p.centreY);
    const __m128i even = _mm_set1_epi32(~1);
    const __m128i lanes = _mm_setr_epi32(0, 1, 2, 3);
    int i = 0;
    for (; i + 4 <= p.count; i += 4) {
        const __m256d dx = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(p.first + i - p.centreX), lanes));
        const __m256d fx = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(dx, cos), dySin), half);
        const __m256d fy = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, sin), dyCos), half);
        const __m128i sx = _mm_add_epi32(_mm_and_si128(_mm256_cvttpd_epi32(fx), even), cx);
        const __m128i sy = _mm_add_epi32(_mm256_cvttpd_epi32(fy), cy);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p.sx + i), sx);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p.sy + i), sy);
    }
    if (i < p.count) {
        TurnedPiece rest = p;
        rest.first = p.first + i;
        rest.count = p.count - i;
        rest.sx = p.sx + i;
        rest.sy = p.sy + i;
        mapPiecePlain(rest);
    }
}

constexpr TurnPieceKernels kAvx2Kernels{CpuLevel::Avx2, mapPieceAvx2};
#else
constexpr TurnPieceKernels kAvx2Kernels{CpuLevel::Plain, mapPiecePlain};
#endif

constexpr TurnPieceKernels kPlainKernels{CpuLevel::Plain, mapPiecePlain};

// No SSSE3 form: below AVX2 the plain loop maps every piece.
constexpr KernelLevels<TurnPieceKernels> kLevels{kPlainKernels, kPlainKernels, kAvx2Kernels};

// Chosen once, when the library is loaded.
const TurnPieceKernels &kChosenKernels = kLevels.at(availableCpuLevel());

// Right angles of one plane, by integer offsets: the source of (dx, dy) is
// centre + (xx * dx + xy * dy, yx * dx + yy * dy), taken when it lies in the
// window with its far column and row included.
template <typename T>
void turnPlaneExactly(const PlaneView<const T> &src, const PlaneView<T> &dst, const TurnWindow &w, const RowRange &rows,
                      int xx, int xy, int yx, int yy) {
    for (int y = rows.begin; y < rows.end; y++) {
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
void copyDiscExactly(const PlaneView<const T> &src, const PlaneView<T> &dst, const TurnWindow &w,
                     const RowRange &rows) {
    for (int y = rows.begin; y < rows.end; y++) {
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

// Where the blocks of the subsampling lie in a turn's area: the area's
// first sample is `phase` samples into its block of the frame (the area's
// origin modulo the block size), and its chroma views start at that block.
struct ChromaGrid {
    int shiftW, shiftH;
    int64_t phaseX, phaseY;

    // The chroma sample, in the views, whose block holds area position x (y).
    int64_t column(int64_t x) const { return (phaseX + x) >> shiftW; }
    int64_t row(int64_t y) const { return (phaseY + y) >> shiftH; }
    // Whether area position x (y) is the first of its block.
    bool startsColumn(int64_t x) const { return ((phaseX + x) & ((int64_t(1) << shiftW) - 1)) == 0; }
    bool startsRow(int64_t y) const { return ((phaseY + y) & ((int64_t(1) << shiftH) - 1)) == 0; }
    // The first position at or after x (y) that starts a block.
    int64_t nextColumnStart(int64_t x) const { return x + ((-(phaseX + x)) & ((int64_t(1) << shiftW) - 1)); }
    int64_t nextRowStart(int64_t y) const { return y + ((-(phaseY + y)) & ((int64_t(1) << shiftH) - 1)); }
    // The area positions whose chroma samples lie inside views of `columns`
    // (`rows`) samples: those below these limits.
    int64_t columnLimit(int64_t columns) const { return (columns << shiftW) - phaseX; }
    int64_t rowLimit(int64_t rows) const { return (rows << shiftH) - phaseY; }
};

ChromaGrid chromaGridOf(int shiftW, int shiftH, const DiscTurn &turn) {
    return {shiftW, shiftH, turn.originX & ((int64_t(1) << shiftW) - 1), turn.originY & ((int64_t(1) << shiftH) - 1)};
}

// Copies samples begin .. end - 1 of row y of a plane from back, but those
// of drawnBegin .. drawnEnd - 1.
template <typename T>
void copyAround(const PlaneView<const T> &back, const PlaneView<T> &dst, int64_t y, int64_t begin, int64_t end,
                int64_t drawnBegin, int64_t drawnEnd) {
    const T *from = back.row(int(y));
    T *to = dst.row(int(y));
    if (drawnBegin >= drawnEnd) {
        std::copy(from + begin, from + end, to + begin);
        return;
    }
    std::copy(from + begin, from + std::max(begin, drawnBegin), to + begin);
    std::copy(from + std::min(end, drawnEnd), from + end, to + std::min(end, drawnEnd));
}

// The background around what area row y drew: its first-plane samples
// outside drawnBegin .. drawnEnd - 1 and, where the row starts a block of
// a chroma grid g, the chroma samples of the area's blocks outside those
// the positions chromaBegin, chromaBegin + 2^shiftW, ... below chromaEnd drew.
template <typename T>
void fillAroundRow(const TurnPlanes<const T> &back, const TurnPlanes<T> &dst, const ChromaGrid *g, int width, int y,
                   int64_t drawnBegin, int64_t drawnEnd, int64_t chromaBegin, int64_t chromaEnd) {
    copyAround(back[0], dst[0], y, 0, width, drawnBegin, drawnEnd);
    if (!g || !g->startsRow(y) || g->row(y) >= chromaHeightOf(dst))
        return;
    const int64_t columns = chromaWidthOf(dst);
    const int64_t begin = std::min(columns, g->column(g->nextColumnStart(0)));
    const int64_t end = std::min(columns, g->column(g->nextColumnStart(width)));
    const int64_t drawnFrom = chromaBegin < chromaEnd ? g->column(chromaBegin) : 0;
    const int64_t drawnTo = chromaBegin < chromaEnd ? g->column(chromaEnd) : 0;
    for (int p = 1; p < 3; p++)
        copyAround(back[p], dst[p], g->row(y), begin, end, drawnFrom, drawnTo);
}

// Positions of a row mapped at a time: their sources fit in the cache
// beside the rows they are read from.
constexpr int kPieceLength = 256;

// How the second and third planes come along with the first: not at all,
// or from the first plane's sources, with the area's first sample at the
// start of a block or inside one (else the phases are 0, and left out of
// the sums).
enum class ChromaCarry { None, Aligned, Phased };

// The first plane under the floating-point mapping, its centre copied as it
// is, and (unless Carry is None) the second and third planes from the same
// sources: each drawn position that starts a block carries over the chroma
// sample whose block holds its source; samples outside either side's planes
// are left out. The chroma centre, too, carries its own sample over even
// where its mapped source fails the window test. A row's sources are worked
// out once, piece by piece, for all three planes. Straight: the angle is 0,
// where the sources need no mapping kernel: sin 0 and cos 1 exactly make
// the sums dx + 0.5 and dy + 0.5, and truncating them keeps an offset of 0
// or more and adds 1 to one below.
//
// With a background (back, of dst's geometry), every other sample of the
// area in rows filled.begin .. filled.end - 1 takes back's sample, row by
// row beside the drawn runs, so that each sample is written once: the first
// plane's columns 0 .. width - 1, and of the second and third planes the
// samples whose blocks start in the area and lie inside dst's planes.
template <typename T, ChromaCarry Carry, bool Straight>
void turnPlanesByMapping(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, const ChromaGrid &g,
                         const TurnWindow &w, const TurnAngle &a, const RowRange &rows,
                         const TurnPlanes<const T> *back = nullptr, int width = 0, RowRange filled = {0, 0}) {
    constexpr bool kChroma = Carry != ChromaCarry::None;
    const T *from0 = src[0].data;
    const ptrdiff_t stride0 = src[0].stride;
    const int stepW = 1 << g.shiftW;
    const int64_t sxLimit = kChroma ? g.columnLimit(chromaWidthOf(src)) : 0;
    const int64_t syLimit = kChroma ? g.rowLimit(chromaHeightOf(src)) : 0;
    const int64_t xLimit = kChroma ? g.columnLimit(chromaWidthOf(dst)) : 0;
    const int64_t yLimit = kChroma ? g.rowLimit(chromaHeightOf(dst)) : 0;
    const int shiftW = g.shiftW, shiftH = g.shiftH;
    [[maybe_unused]] const int64_t phaseX = Carry == ChromaCarry::Phased ? g.phaseX : 0;
    [[maybe_unused]] const int64_t phaseY = Carry == ChromaCarry::Phased ? g.phaseY : 0;
    const TurnPieceKernels &kernels = kChosenKernels;
    int32_t sx[kPieceLength], sy[kPieceLength];
    // What a row draws: first-plane positions drawnBegin .. drawnEnd - 1,
    // and the chroma positions every stepW-th from chromaBegin up to
    // chromaEnd.
    struct DrawnRow {
        int64_t drawnBegin = 0, drawnEnd = 0;
        int64_t chromaBegin = 0, chromaEnd = 0;
    };
    RunHints hints, chromaHints;
    RowSpans spans(w);
    // Where the source chroma planes reach past the window, every source of
    // the first plane's run has its chroma sample: no chroma run to look for.
    const bool sourcesInsideChroma = sxLimit >= int64_t(w.x1) - 1 && syLimit >= int64_t(w.y1) - 1;
    auto drawRow = [&](int y, DrawnRow &drawn) {
        int first, last;
        if (y < rows.begin || y >= rows.end || !spans.of(y, first, last))
            return;
        const TurnedRowMap map(w, a, y);
        const IndexRun run = passingRun(w, map, first, last, 0, INT64_MAX, INT64_MAX, hints);
        if (run.begin >= run.end)
            return;
        drawn.drawnBegin = first + run.begin;
        drawn.drawnEnd = first + run.end;
        // The chroma positions: those of the first plane's run that start a
        // block and whose samples lie inside both sides' planes, so a
        // sub-run of it, looked for in it alone (where both ends pass, as
        // they mostly do, that is two tests).
        int64_t chromaBegin = 0, chromaEnd = 0;
        if (kChroma && g.startsRow(y) && y < yLimit) {
            const int64_t cFirst = g.nextColumnStart(drawn.drawnBegin);
            const int64_t cLast = std::min<int64_t>(drawn.drawnEnd - 1, xLimit - 1);
            if (cFirst <= cLast && sourcesInsideChroma) {
                chromaBegin = cFirst;
                chromaEnd = cFirst + (((cLast - cFirst) >> g.shiftW) + 1) * stepW;
            } else if (cFirst <= cLast) {
                const IndexRun c = passingRun(w, map, int(cFirst), int(cLast), g.shiftW, sxLimit, syLimit, chromaHints);
                chromaBegin = cFirst + c.begin * stepW;
                chromaEnd = cFirst + c.end * stepW;
            }
        }
        T *out0 = dst[0].row(y);
        const int64_t cx = w.centreX, dy = int64_t(y) - w.centreY;
        const int64_t straightRow = w.centreY + dy + (dy < 0);
        // The source of position piece + j.
        auto sourceX = [&](int64_t piece, int64_t j) -> int64_t {
            if constexpr (Straight) {
                const int64_t dx = piece + j - cx;
                return cx + ((dx + (dx < 0)) & ~int64_t(1));
            } else {
                return sx[j];
            }
        };
        auto sourceY = [&](int64_t j) -> int64_t {
            if constexpr (Straight)
                return straightRow;
            else
                return sy[j];
        };
        for (int64_t piece = first + run.begin; piece < first + run.end; piece += kPieceLength) {
            const int count = int(std::min<int64_t>(kPieceLength, first + run.end - piece));
            if constexpr (!Straight)
                kernels.mapPiece({w.centreX, w.centreY, a.sin, a.cos, map.dySin, map.dyCos, int(piece), count, sx, sy});
            for (int j = 0; j < count; j++)
                out0[piece + j] = from0[sourceY(j) * stride0 + sourceX(piece, j)];
            if constexpr (kChroma) {
                const int64_t pieceEnd = std::min<int64_t>(piece + count, chromaEnd);
                int64_t x = chromaBegin;
                if (x < piece)
                    x += ((piece - x + stepW - 1) >> shiftW) << shiftW;
                if (x >= pieceEnd)
                    continue;
                const T *from1 = src[1].data, *from2 = src[2].data;
                const ptrdiff_t stride1 = src[1].stride, stride2 = src[2].stride;
                T *out1 = dst[1].row(int(g.row(y)));
                T *out2 = dst[2].row(int(g.row(y)));
                for (; x < pieceEnd; x += stepW) {
                    const int64_t j = x - piece;
                    const int64_t column = (phaseX + sourceX(piece, j)) >> shiftW;
                    const int64_t row = (phaseY + sourceY(j)) >> shiftH;
                    const int64_t to = (phaseX + x) >> shiftW;
                    out1[to] = from1[row * stride1 + column];
                    out2[to] = from2[row * stride2 + column];
                }
            }
        }
        drawn.chromaBegin = chromaBegin;
        drawn.chromaEnd = chromaEnd;
    };
    const RowRange visited = back ? filled : rows;
    for (int y = visited.begin; y < visited.end; y++) {
        DrawnRow drawn;
        drawRow(y, drawn);
        if (back)
            fillAroundRow(*back, dst, kChroma ? &g : nullptr, width, y, drawn.drawnBegin, drawn.drawnEnd,
                          drawn.chromaBegin, drawn.chromaEnd);
    }
    if (!centreVisited(w, rows))
        return;
    dst[0].row(w.centreY)[w.centreX] = src[0].row(w.centreY)[w.centreX];
    if (!kChroma || !g.startsColumn(w.centreX) || !g.startsRow(w.centreY))
        return;
    if (w.centreX < std::min(sxLimit, xLimit) && w.centreY < std::min(syLimit, yLimit)) {
        const int cx = int(g.column(w.centreX)), cy = int(g.row(w.centreY));
        dst[1].row(cy)[cx] = src[1].row(cy)[cx];
        dst[2].row(cy)[cx] = src[2].row(cy)[cx];
    }
}

}  // namespace

const TurnPieceKernels &turnPieceKernelsAt(CpuLevel level) {
    return kLevels.at(cappedCpuLevel(level));
}

const TurnPieceKernels &turnPieceKernels() {
    return kChosenKernels;
}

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

namespace {

// What one call draws: its window, its angle and the window rows of its band.
struct DrawnTurn {
    TurnWindow w;
    TurnAngle a;
    RowRange rows;
};

// False when the call draws nothing: an empty window, or a band that holds
// none of its rows.
bool drawnTurnOf(const DiscTurn &turn, DrawnTurn &t) {
    t.w = turnWindowOf(turn);
    if (t.w.empty())
        return false;
    t.a = turnAngleOf(turn.angle);
    t.rows = rowsDrawn(t.w, turn);
    return t.rows.begin < t.rows.end;
}

}  // namespace

template <typename T>
void rotateDiscOnePlane(const PlaneView<const T> &src, const PlaneView<T> &dst, const DiscTurn &turn) {
    DrawnTurn t;
    if (!drawnTurnOf(turn, t))
        return;
    switch (t.a.degrees) {
    case 0:
        copyDiscExactly(src, dst, t.w, t.rows);
        return;
    case 90:
        turnPlaneExactly(src, dst, t.w, t.rows, 0, -1, 1, 0);
        return;
    case 180:
        turnPlaneExactly(src, dst, t.w, t.rows, -1, 0, 0, -1);
        return;
    case 270:
        turnPlaneExactly(src, dst, t.w, t.rows, 0, 1, -1, 0);
        return;
    default:
        turnPlanesByMapping<T, ChromaCarry::None, false>({src}, {dst}, ChromaGrid{}, t.w, t.a, t.rows);
    }
}

template <typename T>
void rotateDiscThreePlanes(const TurnPlanes<const T> &src, const TurnPlanes<T> &dst, int shiftW, int shiftH,
                           const DiscTurn &turn) {
    DrawnTurn t;
    if (!drawnTurnOf(turn, t))
        return;
    const ChromaGrid grid = chromaGridOf(shiftW, shiftH, turn);
    const bool phased = grid.phaseX != 0 || grid.phaseY != 0;
    if (phased && t.a.degrees == 0)
        turnPlanesByMapping<T, ChromaCarry::Phased, true>(src, dst, grid, t.w, t.a, t.rows);
    else if (phased)
        turnPlanesByMapping<T, ChromaCarry::Phased, false>(src, dst, grid, t.w, t.a, t.rows);
    else if (t.a.degrees == 0)
        turnPlanesByMapping<T, ChromaCarry::Aligned, true>(src, dst, grid, t.w, t.a, t.rows);
    else
        turnPlanesByMapping<T, ChromaCarry::Aligned, false>(src, dst, grid, t.w, t.a, t.rows);
}

template <typename T>
void rotateDiscThreePlanesOver(const TurnPlanes<const T> &src, const TurnPlanes<const T> &back,
                               const TurnPlanes<T> &dst, int shiftW, int shiftH, const DiscTurn &turn) {
    const RowRange filled{std::max(0, turn.firstRow), std::min(turn.height, turn.endRow)};
    if (filled.begin >= filled.end)
        return;
    DrawnTurn t{};
    if (!drawnTurnOf(turn, t))
        t.rows = {0, 0};  // nothing drawn: every sample from the background
    const ChromaGrid grid = chromaGridOf(shiftW, shiftH, turn);
    const bool phased = grid.phaseX != 0 || grid.phaseY != 0;
    if (phased && t.a.degrees == 0)
        turnPlanesByMapping<T, ChromaCarry::Phased, true>(src, dst, grid, t.w, t.a, t.rows, &back, turn.width, filled);
    else if (phased)
        turnPlanesByMapping<T, ChromaCarry::Phased, false>(src, dst, grid, t.w, t.a, t.rows, &back, turn.width, filled);
    else if (t.a.degrees == 0)
        turnPlanesByMapping<T, ChromaCarry::Aligned, true>(src, dst, grid, t.w, t.a, t.rows, &back, turn.width, filled);
    else
        turnPlanesByMapping<T, ChromaCarry::Aligned, false>(src, dst, grid, t.w, t.a, t.rows, &back, turn.width,
                                                            filled);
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
template void rotateDiscThreePlanesOver<uint8_t>(const TurnPlanes<const uint8_t> &, const TurnPlanes<const uint8_t> &,
                                                 const TurnPlanes<uint8_t> &, int, int, const DiscTurn &);
template void rotateDiscThreePlanesOver<uint16_t>(const TurnPlanes<const uint16_t> &,
                                                  const TurnPlanes<const uint16_t> &, const TurnPlanes<uint16_t> &, int,
                                                  int, const DiscTurn &);
template void rotateDiscThreePlanesOver<float>(const TurnPlanes<const float> &, const TurnPlanes<const float> &,
                                               const TurnPlanes<float> &, int, int, const DiscTurn &);

}  // namespace morvane
