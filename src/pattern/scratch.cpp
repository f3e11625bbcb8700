// Scratch: clip B is scratched into clip A: specks of TV noise, dust, short
// diagonal streaks of rain, laser beams fanning out from the top centre,
// fountain arcs rising from the bottom centre, or vertical or horizontal
// lines. The number of scratches grows with k; their places come from two
// tables drawn when the filter is created.
#include "pattern/scratch.h"
#include "pattern/random_draw.h"
#include "plugin/cpu_level.h"
#include "transition/filters.h"
#include "transition/frame_counts.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

namespace morvane {

namespace {

enum ScratchStyle { TV = 1, Dust, Rain, Laser, Fountain, VerticalLines, HorizontalLines };

#if defined(__x86_64__) || defined(__i386__)
// Whether the rows are put together in 32-byte vectors: chosen once, when
// the library loads.
const bool kWideVectors = availableCpuLevel() >= CpuLevel::Avx2;
#endif

// Fills `table` with distinct values drawn as rand() % range: a draw that
// repeats an earlier slot is drawn again for the same slot. A bitmap of the
// values taken stands in for the search through the slots filled so far,
// which would cost the square of the table's length; the draws are the same.
void drawDistinct(std::vector<int> &table, int range) {
    if (table.empty())
        return;
    std::vector<char> taken(size_t(range), 0);
    for (size_t i = 0; i < table.size();) {
        const int candidate = randomBelow(range);
        if (taken[size_t(candidate)])
            continue;
        taken[size_t(candidate)] = 1;
        table[i++] = candidate;
    }
}

// Every scratched sample is copied from the same place of clip B's frame, so
// a frame shows clip B exactly where one of its first c scratches passes.
// Init therefore draws the whole transition once and keeps, for each sample
// of each plane, the first transition frame that scratches it; a frame is
// then one pass that takes each sample from clip B or from clip A. The
// entries are 1, 2 or 4 bytes, as the overlap needs; `never` marks samples
// no frame reaches.
struct Coverage {
    int entryBytes = 1;
    uint32_t never = 0xFF;
    int planes = 0;
    int width[3] = {0, 0, 0};
    int height[3] = {0, 0, 0};
    std::vector<uint8_t> firstFrame[3];  // width x height entries, row by row
    // The first and last frame among a row's samples (never for a row no
    // frame or some frame never reaches), so that most rows go in one copy.
    std::vector<uint32_t> rowFirst[3];
    std::vector<uint32_t> rowAll[3];
};

// The frames' geometry as the scratches see it.
struct ScratchGeometry {
    int width, height;  // first plane
    int planes;
    int shiftW, shiftH;  // of the second and third planes
};

// Writes the first frame of each scratched first-plane sample while init
// walks through the transition's scratches, in whatever order suits the
// cache.
template <typename K>
class CoverageWriter {
public:
    explicit CoverageWriter(Coverage &c) : c_(c), entries_(reinterpret_cast<K *>(c.firstFrame[0].data())) {}

    // The first-plane sample (x, y).
    void luma(int x, int y, uint32_t k) const {
        if (x < 0 || y < 0 || x >= c_.width[0] || y >= c_.height[0])
            return;
        K &entry = entries_[size_t(y) * size_t(c_.width[0]) + size_t(x)];
        entry = std::min(entry, K(k));
    }

private:
    Coverage &c_;
    K *entries_;
};

// The second and third planes take the first frame of the first-plane
// sample at the top-left of each of their blocks (ChromaRule): a sample
// shows clip B from the frame its block's top-left sample does.
template <typename K>
void copyCoverageToColourPlanes(Coverage &c, const ChromaRule &rule) {
    const K *luma = reinterpret_cast<const K *>(c.firstFrame[0].data());
    for (int p = 1; p < c.planes; p++) {
        K *entries = reinterpret_cast<K *>(c.firstFrame[p].data());
        for (int y = 0; y < c.height[p]; y++)
            for (int x = 0; x < c.width[p]; x++)
                entries[size_t(y) * size_t(c.width[p]) + size_t(x)] =
                    luma[size_t(rule.lumaY(y)) * size_t(c.width[0]) + size_t(rule.lumaX(x))];
    }
}

struct Scratch {
    static constexpr const char *name = "Scratch";
    using Variant = ScratchVariant;
    struct Options {
        int style;
        ScratchVariant variant;     // the sample kinds this build scratches
        int64_t scratchCount;       // n: the scratches the whole transition would draw
        std::vector<int> scratchX;  // horizontal positions or reaches
        std::vector<int> scratchY;  // vertical positions, lengths or heights
        int scratchSize;            // m: the speck size limit of styles 1 to 3
        int rangeX, rangeY;         // the values the tables draw from
        Coverage coverage;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        o.style = in.integer("style", Rain);
        if (o.style < TV || o.style > HorizontalLines)
            return "Scratch: Style valid numbers 1 to 7.  1: TV, 2: dust, 3: rain 4: laser 5: fountain 6: v lines 7: "
                   "H lines ";
        sizeTables(d.viA.width, d.viA.height, o);
        return nullptr;
    }

    static void sizeTables(int w, int h, Options &o) {
        const int sizes[] = {0, 4, 1, 6, 0, 0, 0, 0};
        o.scratchSize = sizes[o.style];
        const int m = o.scratchSize;
        int entriesX = 0, entriesY = 0;
        switch (o.style) {
        case TV:
        case Dust:
        case Rain:
            // Frames no larger than a speck have no place for one.
            if (w - m > 0 && h - m > 0) {
                entriesY = o.rangeY = h - m;
                entriesX = o.rangeX = w - m;
            }
            o.scratchCount = int64_t(entriesX) * entriesY;
            break;
        case Laser:
        case Fountain:
            entriesY = h;
            o.rangeY = 2 * h;
            o.rangeX = w / 2;
            entriesX = std::max(w / 2 - 1, 0);
            o.scratchCount = w / 2;
            break;
        default:
            entriesY = o.rangeY = h;
            entriesX = o.rangeX = w;
            o.scratchCount = o.style == VerticalLines ? w : h;
            break;
        }
        o.scratchX.resize(size_t(entriesX));
        o.scratchY.resize(size_t(entriesY));
    }

    static void init(const TransitionData &d, Options &o) {
        drawDistinct(o.scratchY, o.rangeY);
        drawDistinct(o.scratchX, o.rangeX);
        if (scratches(d, o))
            buildCoverage(d, o);
    }

    static bool scratches(const TransitionData &d, const Options &o) {
        return !o.variant.onlyEightBit || sampleKindOf(&d.viA.format) == SampleKind::Byte;
    }

    // How many scratches frame k draws: (k + 1) * n / (N + 1).
    static int64_t drawnAt(int k, int overlapFrames, int64_t n) {
        return mulDiv(wide(k) + 1, n, wide(overlapFrames) + 1);
    }

    static ScratchGeometry geometryOf(const TransitionData &d) {
        const Format *f = &d.viA.format;
        ScratchGeometry g;
        g.width = d.viA.width;
        g.height = d.viA.height;
        g.planes = f->numPlanes;
        // The planes' own subsampling, whatever the colour family, so that
        // chroma positions lie inside the planes.
        g.shiftW = chromaShiftW(f, 1);
        g.shiftH = chromaShiftH(f, 1);
        return g;
    }

    static void buildCoverage(const TransitionData &d, Options &o) {
        const int n = d.overlapFrames;
        Coverage &c = o.coverage;
        c.entryBytes = n < 0xFF ? 1 : n < 0xFFFF ? 2 : 4;
        c.never = c.entryBytes == 1 ? 0xFFu : c.entryBytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
        const ScratchGeometry g = geometryOf(d);
        c.planes = g.planes;
        for (int p = 0; p < g.planes; p++) {
            c.width[p] = p == 0 ? g.width : g.width >> g.shiftW;
            c.height[p] = p == 0 ? g.height : g.height >> g.shiftH;
            c.firstFrame[p].assign(size_t(c.width[p]) * size_t(c.height[p]) * size_t(c.entryBytes), 0xFF);
        }
        withSampleWidth<uint32_t>(c.entryBytes, [&]<typename K>() {
            walkScratches(d, o, g, CoverageWriter<K>(c));
            copyCoverageToColourPlanes<K>(c, {g.shiftW, g.shiftH});
            summariseRows<K>(c);
        });
    }

    template <typename K>
    static void summariseRows(Coverage &c) {
        for (int p = 0; p < c.planes; p++) {
            const K *entries = reinterpret_cast<const K *>(c.firstFrame[p].data());
            c.rowFirst[p].assign(size_t(c.height[p]), c.never);
            c.rowAll[p].assign(size_t(c.height[p]), c.never);
            for (int y = 0; y < c.height[p]; y++) {
                const K *row = entries + size_t(y) * size_t(c.width[p]);
                K first = K(c.never), last = 0;
                for (int x = 0; x < c.width[p]; x++) {
                    first = std::min(first, row[x]);
                    last = std::max(last, row[x]);
                }
                c.rowFirst[p][size_t(y)] = first;
                c.rowAll[p][size_t(y)] = c.width[p] > 0 ? last : c.never;
            }
        }
    }

    // Every scratch of the transition, in order, each with the first frame
    // that draws it.
    template <typename Writer>
    static void walkScratches(const TransitionData &d, const Options &o, const ScratchGeometry &g, const Writer &out) {
        const int frames = d.overlapFrames;
        const int64_t total = drawnAt(frames - 1, frames, o.scratchCount);
        // The frame of scratch i: the first k with (k + 1) * n / (N + 1) > i,
        // that is ceil((i + 1) * (N + 1) / n) - 1.
        const uint64_t n = uint64_t(o.scratchCount);
        const uint64_t frames1 = uint64_t(frames) + 1;  // N + 1, past 32 bits for the longest overlap
        const bool narrowProducts = total < (int64_t(1) << 62) / int64_t(frames1);
        auto frameOf = [&](int64_t i) {
            if (narrowProducts)
                return uint32_t((uint64_t(i + 1) * frames1 + n - 1) / n - 1);
            return uint32_t(((unsigned __int128)(i + 1) * frames1 + n - 1) / n - 1);
        };
        const int W = g.width, H = g.height;
        switch (o.style) {
        case TV:
        case Dust:
        case Rain:
            walkGrid(o, g, total, frameOf, out);
            break;
        case Laser:
            // Y has H entries: on frames about twice as wide as high the
            // later beams would have no length in it, and are left out.
            for (int64_t i = 0; i < total && i < int64_t(o.scratchY.size()); i++) {
                const uint32_t kk = frameOf(i);
                const int len = o.scratchY[size_t(i)];
                const int h = W / 2;
                for (int j = 0; j < len; j++) {
                    const int row = j < H ? j : 2 * H - j - 2;  // reflected at the bottom edge
                    const int off = int(int64_t(o.scratchX[size_t(i)]) * j / (len + 1));
                    out.luma(h + off, row, kk);
                    out.luma(h - off, row, kk);
                }
            }
            break;
        case Fountain:
            for (int64_t i = 0; i < total && i < int64_t(o.scratchY.size()); i++) {
                const uint32_t kk = frameOf(i);
                const int a = o.scratchX[size_t(i)];
                const int b = o.scratchY[size_t(i)] + 2;
                if (a == 0)  // an arc of no reach
                    continue;
                const float peak = float(double(a) * a / (4.0 * b));
                const int h = W / 2;
                for (int j = 0; j < h; j++) {
                    const double dj = double(j - a);
                    const double v = double(float(H)) - (double(float(b)) - dj * dj / (4.0 * double(peak)));
                    if (!(v >= 1.0 && v < double(H)))
                        continue;
                    const int row = int(v);
                    out.luma(h - j, row, kk);
                    out.luma(h + j, row, kk);
                }
            }
            break;
        case VerticalLines: {
            // Row by row, every line's sample of the row.
            std::vector<uint32_t> frameOfLine(size_t(std::max<int64_t>(total, 0)));
            for (int64_t i = 0; i < total; i++)
                frameOfLine[size_t(i)] = frameOf(i);
            for (int y = 0; y < H; y++)
                for (int64_t i = 0; i < total; i++) {
                    const int x = o.scratchX[size_t(i)];
                    out.luma(x, y, frameOfLine[size_t(i)]);
                }
            break;
        }
        default:
            for (int64_t i = 0; i < total; i++) {
                const uint32_t kk = frameOf(i);
                const int y = o.scratchY[size_t(i)];
                for (int x = 0; x < W; x++) {
                    out.luma(x, y, kk);
                }
            }
            break;
        }
    }

    // Styles 1 to 3 walk the grid of positions (X[xi], Y[yi]) with two
    // counters that step one index on once every row (or column) of it: on
    // a frame at least as wide as high, scratch i = q * (W - m) + r lies at
    // xi = r, yi = (i + q + 1 + skipped(q)) mod (H - m); on a higher one,
    // i = q * (H - m) + r at yi = r, xi = (i + q + 1 + skipped(q)) mod
    // (W - m). The scratches are visited grouped by yi, so that each group
    // draws into a few neighbouring rows.
    // Each sweep along the long side (of `along` positions) moves the other
    // index on by along + 1 modulo the `across` positions there are. Where
    // the two share a factor g, that index comes back to where it started
    // after across / g sweeps, and the walk would go over the same positions
    // again while others are never scratched; the index then steps on by one
    // more, once every across / g sweeps, which reaches every position once.
    // Where they share none, the step never comes within the walk.
    static int64_t sweepsBeforeARepeat(int64_t along, int64_t across) { return across / std::gcd(along + 1, across); }

    template <typename FrameOf, typename Writer>
    static void walkGrid(const Options &o, const ScratchGeometry &g, int64_t total, FrameOf &frameOf,
                         const Writer &out) {
        const int m = o.scratchSize;
        const int64_t wm = g.width - m, hm = g.height - m;
        if (total <= 0 || wm <= 0 || hm <= 0)
            return;
        if (g.width < g.height) {
            const int64_t period = sweepsBeforeARepeat(hm, wm);
            for (int64_t r = 0; r < hm; r++)
                for (int64_t i = r; i < total; i += hm) {
                    const int64_t q = i / hm;
                    drawGridScratch(o, int((i + q + 1 + q / period) % wm), int(r), frameOf(i), out);
                }
            return;
        }
        const int64_t sweeps = (total + wm - 1) / wm;
        const int64_t period = sweepsBeforeARepeat(wm, hm);
        for (int64_t yi = 0; yi < hm; yi++)
            for (int64_t q = 0; q < sweeps; q++) {
                // r with q * wm + r + q + 1 + q / period = yi (mod hm)
                const int64_t r0 = ((yi - (q * (wm + 1) + 1 + q / period)) % hm + hm) % hm;
                for (int64_t r = r0; r < wm && q * wm + r < total; r += hm)
                    drawGridScratch(o, int(r), int(yi), frameOf(q * wm + r), out);
            }
    }

    template <typename Writer>
    static void drawGridScratch(const Options &o, int xi, int yi, uint32_t k, const Writer &out) {
        const int x = o.scratchX[size_t(xi)];
        const int y = o.scratchY[size_t(yi)];
        switch (o.style) {
        case TV: {
            // A speck of (x mod 4) + 1 by (y mod 4) + 1 samples.
            const int w = x % 4 + 1, h = y % 4 + 1;
            for (int r = 0; r < h; r++)
                for (int s = 0; s < w; s++) {
                    out.luma(x + s, y + r, k);
                }
            break;
        }
        case Dust:
            out.luma(x, y, k);
            break;
        default:
            // A streak of 6 samples down and to the right.
            for (int j = 0; j < 6; j++) {
                out.luma(x + j, y + j, k);
            }
            break;
        }
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        if (!scratches(call.d, o))
            return call.frameA;
        NewFrame out = newOutputFrame(call, call.frameA);
        // Sample width and coverage entry width, both chosen once per frame.
        withSampleWidth<uint32_t>(call.d.viA.format.bytesPerSample, [&]<typename T>() {
            withSampleWidth<uint32_t>(o.coverage.entryBytes,
                                      [&]<typename K>() { composeFrame<T, K>(call, o.coverage, out); });
        });
        return out;
    }

    // to[x] = fromB[x] where first[x] <= k, else fromA[x], without a branch
    // per sample, so that the loop runs in vectors.
    template <typename T, typename K>
    static void selectRowPlain(T *__restrict to, const T *__restrict fromA, const T *__restrict fromB,
                               const K *__restrict first, K k, int width) {
        for (int x = 0; x < width; x++) {
            const T fromBMask = T(T(0) - T(first[x] <= k));
            to[x] = T((fromB[x] & fromBMask) | (fromA[x] & T(~fromBMask)));
        }
    }
#if defined(__x86_64__) || defined(__i386__)
    // The same loop in 32-byte vectors, where the processor has them.
    template <typename T, typename K>
    __attribute__((target("avx2"))) static void selectRowAvx2(T *__restrict to, const T *__restrict fromA,
                                                              const T *__restrict fromB, const K *__restrict first, K k,
                                                              int width) {
        for (int x = 0; x < width; x++) {
            const T fromBMask = T(T(0) - T(first[x] <= k));
            to[x] = T((fromB[x] & fromBMask) | (fromA[x] & T(~fromBMask)));
        }
    }
#endif
    template <typename T, typename K>
    static void selectRow(T *to, const T *fromA, const T *fromB, const K *first, K k, int width) {
#if defined(__x86_64__) || defined(__i386__)
        if (kWideVectors)
            return selectRowAvx2(to, fromA, fromB, first, k, width);
#endif
        selectRowPlain(to, fromA, fromB, first, k, width);
    }

    // Each output sample from clip B where frame k has scratched it, else
    // from clip A. T moves a sample of its width; K is the entry type.
    template <typename T, typename K>
    static void composeFrame(const RenderCall &call, const Coverage &c, NewFrame &out) {
        const uint32_t k = uint32_t(call.k);
        for (int p = 0; p < c.planes; p++) {
            const PlaneView<const T> a = readPlane<T>(call.frameA, p);
            const PlaneView<const T> b = readPlane<T>(call.frameB, p);
            const PlaneView<T> dst = writePlane<T>(&out, p);
            const int width = std::min(dst.width, c.width[p]);
            const K *entries = reinterpret_cast<const K *>(c.firstFrame[p].data());
            for (int y = 0; y < dst.height; y++) {
                T *to = dst.row(y);
                const T *fromA = a.row(y);
                const T *fromB = b.row(y);
                if (y >= c.height[p] || c.rowFirst[p][size_t(y)] > k) {
                    std::memcpy(to, fromA, size_t(dst.width) * sizeof(T));
                    continue;
                }
                if (c.rowAll[p][size_t(y)] <= k && width == dst.width) {
                    std::memcpy(to, fromB, size_t(dst.width) * sizeof(T));
                    continue;
                }
                selectRow(to, fromA, fromB, entries + size_t(y) * size_t(c.width[p]), K(k), width);
                if (width < dst.width)
                    std::memcpy(to + width, fromA + width, size_t(dst.width - width) * sizeof(T));
            }
        }
    }
};

}  // namespace

const FilterRegistration scratchRegistration{"Scratch", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;",
                                             &filterOps<Scratch>};

}  // namespace morvane
