// VenitianBlinds: the change goes through a regular pattern of slats, either
// vertical or horizontal bands, a lattice of diamonds or a grid of squares.
// Opening, clip A's picture lies on the slats, which narrow until clip B behind
// them shows; closing, clip B's slats widen over clip A.
#include "pattern/row_pieces.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvane {

namespace {

enum BlindsStyle { Vertical = 1, Horizontal, Diamond, Checkers };

// The frame-wide values of one transition frame, in first-plane samples.
// Every plane draws the slats where plane 0 has them: a colour sample shows
// the clip its block's top-left plane-0 sample shows (ChromaRule).
struct SlatLayout {
    int pitch;   // s
    int drawn1;  // d1: width of a slat, or of a diamond
    int drawn2;  // d2: height of a diamond
    int offX;    // vertical slats: added to the pitch
    int offY;    // horizontal slats: added to the pitch
    int cols;    // slats or squares across
    int rows;    // slats or squares down
};

// One plane: where the painted clip shows on each row, and the row writer.
class SlatPlane {
public:
    SlatPlane(const RenderCall &call, NewFrame &out, const SourceFrame *base, const SourceFrame *painted, int p)
        : geo_(bytePlane(&out, &call.d.viA.format, p)), rule_(chromaRuleOf(&call.d.viA.format, p)),
          lumaWidth_(out.width(0)), lumaHeight_(out.height(0)) {
        dst_ = out.writePtr(p);
        dstStride_ = out.stride(p);
        base_ = base->readPtr(p);
        baseStride_ = base->stride(p);
        painted_ = painted->readPtr(p);
        paintedStride_ = painted->stride(p);
    }

    const BytePlane &geo() const { return geo_; }
    const ChromaRule &rule() const { return rule_; }
    int lumaWidth() const { return lumaWidth_; }
    int lumaHeight() const { return lumaHeight_; }

    // Writes row y with the painted clip where the mask of rowMask() is set.
    void writeRowMasked(int y, const std::vector<uint8_t> &mask) const {
        blendRow(dst_ + ptrdiff_t(y) * dstStride_, base_ + ptrdiff_t(y) * baseStride_,
                 painted_ + ptrdiff_t(y) * paintedStride_, mask.data(), mask.size());
    }

    void writeRowFrom(int y, bool fromPainted) const {
        const uint8_t *src =
            fromPainted ? painted_ + ptrdiff_t(y) * paintedStride_ : base_ + ptrdiff_t(y) * baseStride_;
        std::copy_n(src, size_t(geo_.width) * geo_.bytesPerSample, dst_ + ptrdiff_t(y) * dstStride_);
    }

private:
    BytePlane geo_;
    ChromaRule rule_;
    int lumaWidth_, lumaHeight_;
    uint8_t *dst_;
    ptrdiff_t dstStride_;
    const uint8_t *base_;
    ptrdiff_t baseStride_;
    const uint8_t *painted_;
    ptrdiff_t paintedStride_;
};

using Spans = std::vector<std::pair<int, int>>;

// The columns of the plane that plane-0 columns [first, first + count) take.
std::pair<int, int> columnSpan(const SlatPlane &plane, int first, int count) {
    return {plane.rule().ownXFrom(first), plane.rule().ownXFrom(first + count)};
}

// Marks the rows of the plane that plane-0 rows [first, first + count) take.
void markRows(const SlatPlane &plane, int first, int count, std::vector<char> &painted) {
    const int end = std::min(plane.rule().ownYFrom(first + count), int(painted.size()));
    for (int y = plane.rule().ownYFrom(first); y < end; y++)
        painted[size_t(y)] = 1;
}

// Style 1: slats of d1 columns every s + offX columns, down the whole plane.
void drawVertical(const SlatPlane &plane, const SlatLayout &l) {
    const BytePlane &g = plane.geo();
    const int step = l.pitch + l.offX;
    Spans spans;
    for (int c = 0; c < l.cols; c++)
        spans.push_back(columnSpan(plane, step * c, l.drawn1));
    const std::vector<uint8_t> mask = rowMask(spans, g.width, g.bytesPerSample);
    for (int y = 0; y < g.height; y++)
        plane.writeRowMasked(y, mask);
}

// Style 2: slats of d1 rows every s + offY rows, across the whole plane;
// the last one is cut at the bottom edge.
void drawHorizontal(const SlatPlane &plane, const SlatLayout &l) {
    const BytePlane &g = plane.geo();
    const int step = l.pitch + l.offY;
    std::vector<char> painted(size_t(g.height), 0);
    for (int r = 0; r < l.rows; r++)
        markRows(plane, step * r, l.drawn1, painted);
    for (int y = 0; y < g.height; y++)
        plane.writeRowFrom(y, painted[size_t(y)] != 0);
}

// Where the diamonds of a row show, for the widest halves half[g] of each
// pass g on it: the columns within half[g] - 1 of a centre of pass g,
// centres at first[g], first[g] + sx, ... left of the plane's edge. As
// half[g] <= sx / 2, a column lies near at most the two centres of each pass
// either side of it. Rows repeat their halves, so each mask is made once
// per plane and kept.
class DiamondRowMasks {
public:
    // Masks of a plane `ownWidth` samples wide whose plane 0 is `width` wide.
    DiamondRowMasks(int width, int sx, int bytesPerSample, const ChromaRule &rule, int ownWidth)
        : width_(width), sx_(sx), bps_(bytesPerSample), rule_(rule), ownWidth_(ownWidth) {}

    const std::vector<uint8_t> &mask(const int half[2]) {
        std::vector<uint8_t> &m = masks_[int64_t(half[0]) * (sx_ / 2 + 1) + half[1]];
        if (m.empty())
            make(half, m);
        return m;
    }

private:
    // Away from the right edge the pattern repeats every sx columns: one
    // period is worked out and copied along, and the last sx columns, where
    // centres beyond the edge would have reached, are worked out one by one.
    void make(const int half[2], std::vector<uint8_t> &m) const {
        if (rule_.shiftW > 0) {
            // A colour plane: each sample as its top-left plane-0 sample.
            m.resize(size_t(ownWidth_) * bps_);
            for (int x = 0; x < ownWidth_; x++)
                fill(m, x, covered(rule_.lumaX(x), half, true));
            return;
        }
        m.resize(size_t(width_) * bps_);
        const int period = std::min(sx_, width_);
        for (int c = 0; c < period; c++)
            fill(m, c, covered(c, half, false));
        size_t done = size_t(period) * bps_;
        while (done < m.size()) {
            const size_t n = std::min(done, m.size() - done);
            std::memcpy(m.data() + done, m.data(), n);
            done += n;
        }
        for (int c = std::max(width_ - sx_, 0); c < width_; c++)
            fill(m, c, covered(c, half, true));
    }
    bool covered(int c, const int half[2], bool edge) const {
        for (int g = 0; g < 2; g++) {
            const int first = -((sx_ * g) / 2);
            const int m = (c - first) / sx_;  // the centre at or left of c (c >= first)
            for (int x : {first + m * sx_, first + (m + 1) * sx_})
                if (std::abs(c - x) < half[g] && (!edge || x < width_))
                    return true;
        }
        return false;
    }
    void fill(std::vector<uint8_t> &m, int c, bool on) const {
        for (int i = 0; i < bps_; i++)
            m[size_t(c) * bps_ + i] = on ? 0xFF : 0;
    }

    int width_, sx_, bps_;
    ChromaRule rule_;
    int ownWidth_;
    std::unordered_map<int64_t, std::vector<uint8_t>> masks_;  // by the pair of halves, each 0 .. sx / 2
};

// Style 3: diamonds 2 * half - 1 samples wide on the row t rows from their
// centre, half = ((hh - t) * hw / hh) / 2, in two passes: the second shifted
// half a slat across and 0.8 of a slat up fills the gaps of the first.
// Worked out in plane-0 rows and columns: row y of a plane is plane-0 row
// lumaY(y).
void drawDiamonds(const SlatPlane &plane, const SlatLayout &l) {
    const BytePlane &g = plane.geo();
    const int hw = l.drawn1;
    const int hh = l.drawn2;
    const int sx = l.pitch;
    const int sy = l.pitch;
    const int lumaHeight = plane.lumaHeight();
    if (hw <= 0 || hh <= 0) {  // diamonds of no size; sx, sy >= 1 otherwise
        for (int y = 0; y < g.height; y++)
            plane.writeRowFrom(y, false);
        return;
    }
    // Centre rows of each pass.
    std::vector<int> centreRows[2];
    for (int pass = 0; pass < 2; pass++)
        for (int y = int(-0.8 * pass * sy); y < lumaHeight; y = int(y + 1.6 * sy))
            centreRows[pass].push_back(y);
    DiamondRowMasks masks(plane.lumaWidth(), sx, g.bytesPerSample, plane.rule(), g.width);
    size_t next[2] = {0, 0};  // first centre row of each pass not yet left behind
    for (int row = 0; row < g.height; row++) {
        const int y = plane.rule().lumaY(row);
        int half[2] = {0, 0};
        for (int pass = 0; pass < 2; pass++) {
            const std::vector<int> &rows = centreRows[pass];
            while (next[pass] < rows.size() && rows[next[pass]] + hh <= y)
                next[pass]++;
            // The widest diamond row of this pass on row y: centres closer
            // than hh rows, at most two of them.
            for (size_t i = next[pass]; i < rows.size() && rows[i] - hh < y; i++) {
                const int t = std::abs(y - rows[i]);
                if (t < hh)
                    half[pass] = std::max(half[pass], ((hh - t) * hw / hh) / 2);
            }
        }
        if (half[0] == 0 && half[1] == 0) {
            plane.writeRowFrom(row, false);
            continue;
        }
        plane.writeRowMasked(row, masks.mask(half));
    }
}

// Style 4: squares of d1 samples every s samples, with the partial cells at
// the right and bottom.
void drawCheckers(const SlatPlane &plane, const SlatLayout &l) {
    const BytePlane &g = plane.geo();
    Spans spans;
    for (int c = 0; c <= l.cols; c++)
        spans.push_back(columnSpan(plane, l.pitch * c, l.drawn1));
    std::vector<char> painted(size_t(g.height), 0);
    for (int r = 0; r <= l.rows; r++)
        markRows(plane, l.pitch * r, l.drawn1, painted);
    const std::vector<uint8_t> mask = rowMask(spans, g.width, g.bytesPerSample);
    for (int y = 0; y < g.height; y++) {
        if (painted[size_t(y)])
            plane.writeRowMasked(y, mask);
        else
            plane.writeRowFrom(y, false);
    }
}

struct VenitianBlinds {
    static constexpr const char *name = "VenitianBlinds";
    struct Options {
        int style;
        int slatwidth;
        bool open;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        o.style = in.integer("style", Vertical);
        if (o.style < Vertical || o.style > Checkers)
            return "VenitianBlinds: valid style values are 1 : vertical, 2: horizontal, 3: diamond, 4: chckers ";
        const int w = d.viA.width;
        const int h = d.viA.height;
        if (w < 40 || h < 40)
            return "VenitianBlinds: Too small frame. frame size must be atleast 40 X 40 pixels";
        o.slatwidth = in.integer("slatwidth", std::min(w, h) / 16);
        if (o.slatwidth < 8 || o.slatwidth > w / 8 || o.slatwidth > h / 8)
            return "VenitianBlinds: slatwidth must be between 8 and 1/8 of frame smaller dimension";
        bool valid = true;
        o.open = in.strictFlag("open", false, &valid);
        if (!valid)
            return "VenitianBlinds: open can be either value 1 for open or 0 for close ";
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const int s = o.slatwidth;
        const int q = travelled(call.k, call.d.overlapFrames, s);
        const int w1 = q & ~1;
        const int w2 = int(q * 0.8) & ~1;
        if (w1 < 2 || w2 < 2)
            return call.frameA;

        // Either way clip B's share grows with k.
        const SourceFrame *base = o.open ? call.frameB : call.frameA;
        const SourceFrame *painted = o.open ? call.frameA : call.frameB;
        const int width = call.frameA->width(0);
        const int height = call.frameA->height(0);
        SlatLayout l;
        l.pitch = s;
        l.drawn1 = o.open ? s - w1 : w1;
        l.drawn2 = o.open ? s - w2 : w2;
        l.rows = height / s;
        l.cols = width / s;
        l.offY = (height % l.rows) / 2;
        l.offX = (width % l.cols) / 2;

        // Properties from the frame the picture starts from.
        NewFrame out = newOutputFrame(call, base);
        for (int p = 0; p < call.d.viA.format.numPlanes; p++) {
            const SlatPlane plane(call, out, base, painted, p);
            switch (o.style) {
            case Vertical:
                drawVertical(plane, l);
                break;
            case Horizontal:
                drawHorizontal(plane, l);
                break;
            case Diamond:
                drawDiamonds(plane, l);
                break;
            default:
                drawCheckers(plane, l);
                break;
            }
        }
        return out;
    }
};

}  // namespace

const FilterRegistration venitianBlindsRegistration{
    "VenitianBlinds", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;slatwidth:int:opt;open:int:opt;",
    &filterOps<VenitianBlinds>};

}  // namespace morvane
