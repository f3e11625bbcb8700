// FlipPage: clip A's picture turns over like the page of a book whose spine
// runs through the centre of the frame. The turning half is squeezed toward
// the spine, uncovering clip B from the outer edge; then the back of the
// page, clip B's picture of that half, unfolds from the spine over clip A.
// Thin dark wedges along the edges across the spine make every part
// narrowest at the spine, and the spine itself is dark.
#include "fold/flip_page.h"
#include "primitives/gathers.h"
#include "transition/filters.h"
#include "transition/frames.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace morvane {

namespace {

// The page of one plane, along the axis across the spine (rows for the
// vertical turn, columns for the horizontal one): `lines` lines, the spine at
// lines / 2, and the page t lines thick at the spine's far side.
struct PageLayout {
    bool second;  // the back of the page unfolds over clip A
    int lines;
    int t;
    int depth;       // wedge depth next to the spine
    bool byteScale;  // 8-bit samples squeeze the first half's page by lines / (lines - 2t)

    int spine() const { return lines / 2; }

    // The squeezed page: clip A's far half in the first half, clip B's near
    // half in the second, about these centres.
    int count() const { return second ? t : lines / 2 - t; }
    int centre() const { return second ? lines / 2 - t / 2 : (3 * lines) / 4 - t / 2; }
    int sourceCentre() const { return second ? lines / 4 : (3 * lines) / 4; }
    double factor() const {
        if (second)
            return double(lines) / (2 * t);
        return double(byteScale ? lines : lines - 1) / (lines - 2 * t);
    }
    bool pageDrawn() const { return count() / 2 >= 1; }
    // The lines the squeeze writes.
    int pageFirst() const { return centre() - (count() / 2 - 1); }
    int pageLast() const { return centre() + (count() / 2 - 1); }

    // The runs of lines copied unchanged: first from clip A, then from clip B.
    // First half: clip A's near half and clip B's lines below the page, up to
    // the line before the far edge. Second half: clip A's lines above the
    // page and clip B's far half.
    struct Run {
        int first;
        int end;
    };
    Run fromA() const { return second ? Run{0, std::max(lines / 2 - t, 0)} : Run{0, lines / 2}; }
    Run fromB() const {
        return second ? Run{lines / 2, 2 * (lines / 2)} : Run{t > 0 ? lines - t - 1 : 0, t > 0 ? lines - 1 : 0};
    }

    // What a line that no step writes shows. Lines inside the page's extent
    // (its odd counts cover two lines fewer) repeat the nearest page line;
    // the others show the clip of the picture around them at that line:
    // clip B at the far edge of the first half, and in the second half clip
    // A just above the page and clip B below the spine.
    enum class Fill { PageLine, ClipA, ClipB };
    Fill fillOf(int line) const {
        const int first = second ? lines / 2 - t + 1 : lines / 2 + 1;
        const int last = second ? lines / 2 - 1 : lines - t - 1;
        if (pageDrawn() && line >= first && line <= last)
            return Fill::PageLine;
        if (second && line < spine())
            return Fill::ClipA;
        return Fill::ClipB;
    }
    int nearestPageLine(int line) const { return std::clamp(line, pageFirst(), pageLast()); }

    // What a line shows once every step but the wedges has run: clip A's or
    // clip B's line, or the dark spine. The steps run in order, each over
    // the ones before: the runs (clip B's over clip A's in the first half,
    // clip A's over clip B's in the second), the page, the lines no step
    // writes, and the spine.
    enum class Clip { A, B, Dark };
    struct Source {
        Clip clip;
        int line;
    };
    Source pageSource(int line) const {
        const int d = line - centre();
        const int p = static_cast<int>(factor() * (d < 0 ? -d : d));
        return {second ? Clip::B : Clip::A, d < 0 ? sourceCentre() - p : sourceCentre() + p};
    }
    Source sourceOf(int line) const {
        if (line == spine())
            return {Clip::Dark, 0};
        if (pageDrawn() && line >= pageFirst() && line <= pageLast())
            return pageSource(line);
        const Run a = fromA(), b = fromB();
        const bool inA = line >= a.first && line < a.end;
        const bool inB = line >= b.first && line < b.end;
        if (inA && (second || !inB))
            return {Clip::A, line};
        if (inB)
            return {Clip::B, line};
        switch (fillOf(line)) {
        case Fill::PageLine:
            return pageSource(nearestPageLine(line));
        case Fill::ClipA:
            return {Clip::A, line};
        case Fill::ClipB:
            break;
        }
        return {Clip::B, line};
    }

    // The wedges: bands of lines, each growing away from the spine or
    // shrinking toward the far edge.
    struct Band {
        int first;
        int count;
        bool shrinking;
    };
    int bands(Band out[3]) const {
        const int half = lines / 2;
        if (second) {
            out[0] = {0, half - t, false};
            out[1] = {half - t, t, false};
            out[2] = {half, half, true};
        } else {
            out[0] = {0, half, false};
            out[1] = {half, half - t, true};
            out[2] = {lines - t - 1, t, true};
        }
        return 3;
    }

    // How many samples at either end of line `line`, of `across` samples,
    // the wedges darken: line i of a band has i * depth / count of them
    // (growing) or (count - i) * depth / count (shrinking), at most the
    // line; where bands overlap, the deeper one.
    int wedgeDepthIn(const Band &band, int line, int across) const {
        if (band.count <= 0 || depth <= 0 || line < band.first || line >= band.first + band.count)
            return 0;
        const int at = line - band.first;
        const int64_t d = int64_t(band.shrinking ? band.count - at : at) * depth / band.count;
        return int(std::min<int64_t>(d, across));
    }
};

template <typename T>
struct Planes {
    PlaneView<T> out;
    PlaneView<const T> a;
    PlaneView<const T> b;

    const PlaneView<const T> &of(PageLayout::Clip clip) const { return clip == PageLayout::Clip::A ? a : b; }
};

// Columns first .. end - 1 of every row.
template <typename T>
void copyColumns(const PlaneView<T> &out, const PlaneView<const T> &src, int first, int end) {
    if (end > first)
        copyRows(reinterpret_cast<uint8_t *>(out.data + first), out.stride * ptrdiff_t(sizeof(T)),
                 reinterpret_cast<const uint8_t *>(src.data + first), src.stride * ptrdiff_t(sizeof(T)),
                 size_t(end - first) * sizeof(T), size_t(out.height));
}

// Every plane follows plane 0's page: a line of the plane shows what the
// plane-0 line at the top-left of its blocks shows, clip A's or clip B's
// line taken to the plane, and its samples are dark where those of the
// plane-0 line at the top-left of their blocks are. `g` is plane 0's
// layout, `across` the samples of its lines.

// The spine runs across the rows: the lower half turns up. Each row is one
// copy of a source row, with its wedge ends darkened while it is at hand.
template <typename T>
void drawVerticalTurn(const Planes<T> &p, const PageLayout &g, int across, const ChromaRule &rule, T dark) {
    const int w = p.out.width;
    PageLayout::Band bands[3];
    const int count = g.bands(bands);
    for (int y = 0; y < p.out.height; y++) {
        T *out = p.out.row(y);
        const int line = rule.lumaY(y);
        const PageLayout::Source s = g.sourceOf(line);
        if (s.clip == PageLayout::Clip::Dark) {
            std::fill_n(out, w, dark);
            continue;
        }
        std::memcpy(out, p.of(s.clip).row(rule.ownY(s.line)), size_t(w) * sizeof(T));
        // Where bands overlap, the deeper wedge.
        int depth = 0;
        for (int i = 0; i < count; i++)
            depth = std::max(depth, g.wedgeDepthIn(bands[i], line, across));
        if (depth > 0) {
            std::fill_n(out, std::min(rule.ownXFrom(depth), w), dark);
            std::fill(out + rule.ownXFrom(across - depth), out + w, dark);
        }
    }
}

// Columns first .. end - 1 of every row from the source columns of the
// table (nondecreasing), row by row.
template <typename T>
void gatherColumns(const PlaneView<T> &out, const PlaneView<const T> &src, int first, const uint16_t *column, int n) {
    for (int done = 0; done < n; done += RowGather<T>::kMostColumns) {
        const int count = std::min(RowGather<T>::kMostColumns, n - done);
        RowGather<T>(column + done, count, src.width)
            .draw(src.data, src.stride, out.data + first + done, out.stride, out.height);
    }
}

// The wedge ends of one band of plane-0 columns on a plane of its rule,
// drawn row by row. A row r of plane 0 lies in the wedge of every column i
// of the band whose depth is above r; the depths grow (or shrink) with i, so
// those columns are one run, i >= first for growing wedges and i < count -
// first + 1 for shrinking ones, where first is the least i with i * depth >=
// (r + 1) * count. A row of the plane takes the run of the plane-0 row at
// the top of its blocks, as the plane's columns whose top-left plane-0
// column lies in it; the rows from the bottom edge are r = across - 1 -
// that row.
template <typename T>
void fillColumnWedgeEnds(const PlaneView<T> &out, const PageLayout::Band &band, int depth, int across,
                         const ChromaRule &rule, T dark) {
    if (band.count <= 0 || depth <= 0)
        return;
    auto wedgeDepth = [&](int i) {
        return int(std::min<int64_t>(int64_t(band.shrinking ? band.count - i : i) * depth / band.count, across));
    };
    const int deepest = std::max(wedgeDepth(0), wedgeDepth(band.count - 1));
    // The plane's row y, which shows plane-0 row r of the wedges.
    auto fillRow = [&](int y, int r) {
        const int64_t first = ((int64_t(r) + 1) * band.count + depth - 1) / depth;
        const int begin = band.shrinking ? 0 : int(std::min<int64_t>(first, band.count));
        const int end = band.shrinking ? int(std::max<int64_t>(band.count - first + 1, 0)) : band.count;
        const int from = rule.ownXFrom(band.first + begin), to = rule.ownXFrom(band.first + end);
        if (to > from)
            std::fill(out.row(y) + from, out.row(y) + to, dark);
    };
    for (int y = 0; y < out.height && rule.lumaY(y) < deepest; y++)
        fillRow(y, rule.lumaY(y));
    for (int y = out.height - 1; y >= 0 && across - 1 - rule.lumaY(y) < deepest; y--)
        fillRow(y, across - 1 - rule.lumaY(y));
}

// The spine runs down the columns: the right half turns to the left. Runs
// of columns that show their own column of a clip are copied, the page's
// columns gathered row by row through a table of source columns.
template <typename T>
void drawHorizontalTurn(const Planes<T> &p, const PageLayout &g, int across, const ChromaRule &rule, T dark) {
    const int w = p.out.width;
    const int h = p.out.height;
    std::vector<uint16_t> column;
    for (int x = 0; x < w;) {
        const PageLayout::Source s = g.sourceOf(rule.lumaX(x));
        if (s.clip == PageLayout::Clip::Dark) {
            for (int y = 0; y < h; y++)
                p.out.row(y)[x] = dark;
            x++;
            continue;
        }
        const bool own = rule.ownX(s.line) == x;
        int end = x + 1;
        column.assign(1, uint16_t(rule.ownX(s.line)));
        for (; end < w; end++) {
            const PageLayout::Source next = g.sourceOf(rule.lumaX(end));
            const int from = rule.ownX(next.line);
            if (next.clip != s.clip || (from == end) != own || (!own && from < column.back()))
                break;
            if (!own)
                column.push_back(uint16_t(from));
        }
        if (own) {
            copyColumns(p.out, p.of(s.clip), x, end);
        } else if (w <= 65535) {
            gatherColumns(p.out, p.of(s.clip), x, column.data(), end - x);
        } else {
            for (int y = 0; y < h; y++)
                for (int c = x; c < end; c++)
                    p.out.row(y)[c] = p.of(s.clip).row(y)[rule.ownX(g.sourceOf(rule.lumaX(c)).line)];
        }
        x = end;
    }
    PageLayout::Band bands[3];
    for (int i = 0, n = g.bands(bands); i < n; i++)
        fillColumnWedgeEnds(p.out, bands[i], g.depth, across, rule, dark);
}

// Black in luma and in every plane outside YUV, neutral in YUV chroma (or,
// as the variant asks, in planes 1 and 2 of every family); float samples
// (half floats too) are 0.0 everywhere.
template <typename T>
T darkOf(const Format *format, int plane, const FlipPageVariant &variant) {
    if (format->sampleType == SampleType::Float)
        return T(0);
    if (variant.grey == FlipPageGrey::EveryColourPlane)
        return plane > 0 ? neutralSample<T>(format) : T(0);
    return darkSampleOfPlane<T>(format, plane);
}

struct FlipPage {
    static constexpr const char *name = "FlipPage";
    using Variant = FlipPageVariant;
    struct Options {
        bool left;
        FlipPageVariant variant;  // the dark value of this build's wedges and spine
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.left = in.flag("left", false);
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        const int w0 = call.frameA->width(0);
        const int h0 = call.frameA->height(0);

        int turnW = travelled(call.k, n, w0);
        int turnH = travelled(call.k, n, h0);
        int wedgeW = travelled(call.k, n, w0 / 20);
        int wedgeH = travelled(call.k, n, h0 / 20);
        const bool second = call.k > n / 2;
        if (!second && (o.left ? turnW : turnH) <= 4)
            return call.frameA;
        if (second) {
            turnW -= w0 / 2;
            turnH -= h0 / 2;
            wedgeW = w0 / 20 - wedgeW;
            wedgeH = h0 / 20 - wedgeH;
            // Tested on the other dimension than the page's.
            if (o.left ? turnH > h0 / 2 - 4 : turnW > w0 / 2 - 4)
                return call.frameB;
        }
        turnW &= ~3;
        turnH &= ~3;

        NewFrame out = newOutputFrame(call, call.frameA);
        const bool bytes = sampleKindOf(format) == SampleKind::Byte;
        // Plane 0's page; the horizontal turn squeezes by w / (w - 2t) in
        // every sample kind.
        const PageLayout page =
            o.left ? PageLayout{second, w0, turnW, wedgeH, true} : PageLayout{second, h0, turnH, wedgeW, bytes};
        withSampleWidth(format->bytesPerSample, [&]<typename T>() {
            for (int p = 0; p < format->numPlanes; p++) {
                const Planes<T> planes{writePlane<T>(&out, p), readPlane<T>(call.frameA, p),
                                       readPlane<T>(call.frameB, p)};
                const ChromaRule rule = chromaRuleOf(format, p);
                if (o.left)
                    drawHorizontalTurn(planes, page, h0, rule, darkOf<T>(format, p, o.variant));
                else
                    drawVerticalTurn(planes, page, w0, rule, darkOf<T>(format, p, o.variant));
            }
        });
        return out;
    }
};

}  // namespace

const FilterRegistration flipPageRegistration{"FlipPage", "clip:clip;clipb:clip;overlap:float:opt;left:int:opt;",
                                              &filterOps<FlipPage>};

}  // namespace morvane
