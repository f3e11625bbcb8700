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
#include <iterator>
#include <optional>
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
        : geo_(bytePlane(&out, &call.d.viA.format, p)), rule_(chromaRuleOf(&call.d.viA.format, p)) {
        dst_ = out.writePtr(p);
        dstStride_ = out.stride(p);
        base_ = base->readPtr(p);
        baseStride_ = base->stride(p);
        painted_ = painted->readPtr(p);
        paintedStride_ = painted->stride(p);
    }

    const BytePlane &geo() const { return geo_; }
    const ChromaRule &rule() const { return rule_; }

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

// The diamonds of one frame, worked out once on plane 0: for each plane-0
// row, the widest halves half[g] of the diamonds of each pass g on it, and
// for each pair of halves met, the runs of columns where the painted clip
// shows. Rows repeat their halves, so there are few such pairs. Every plane
// lays on each row the runs of its top-left plane-0 row, carried to its own
// columns: colour shows the clip its block's top-left plane-0 sample shows,
// and no plane works anything out sample by sample.
class DiamondLattice {
public:
    // Diamonds 2 * half - 1 samples wide on the row t rows from their centre,
    // half = ((hh - t) * hw / hh) / 2, centres every sx columns and, down,
    // every 1.6 * sy rows from 0 (pass 0) and from -0.8 * sy (pass 1, half
    // a slat across).
    DiamondLattice(int width, int height, int sx, int sy, int hw, int hh) : width_(width), sx_(sx) {
        pairOfRow_.assign(size_t(height), kNone);
        std::vector<int> centreRows[2];
        for (int pass = 0; pass < 2; pass++)
            for (int y = int(-0.8 * pass * sy); y < height; y = int(y + 1.6 * sy))
                centreRows[pass].push_back(y);
        std::unordered_map<int64_t, int> pairIndex;  // by the pair of halves, each 0 .. sx / 2
        size_t next[2] = {0, 0};                     // first centre row of each pass not yet left behind
        for (int y = 0; y < height; y++) {
            int half[2] = {0, 0};
            for (int pass = 0; pass < 2; pass++) {
                const std::vector<int> &rows = centreRows[pass];
                while (next[pass] < rows.size() && rows[next[pass]] + hh <= y)
                    next[pass]++;
                // The widest diamond row of this pass on row y: centres
                // closer than hh rows, at most two of them.
                for (size_t i = next[pass]; i < rows.size() && rows[i] - hh < y; i++) {
                    const int t = std::abs(y - rows[i]);
                    if (t < hh)
                        half[pass] = std::max(half[pass], ((hh - t) * hw / hh) / 2);
                }
            }
            if (half[0] == 0 && half[1] == 0)
                continue;
            const auto [at, added] =
                pairIndex.try_emplace(int64_t(half[0]) * (sx / 2 + 1) + half[1], int(runs_.size()));
            if (added)
                runs_.push_back(rowRuns(half));
            pairOfRow_[size_t(y)] = at->second;
        }
    }

    // The runs of plane-0 row y, by their index; kNone where no diamond is.
    static constexpr int kNone = -1;
    int runsOfRow(int y) const { return pairOfRow_[size_t(y)]; }
    int runSets() const { return int(runs_.size()); }
    const Spans &runs(int index) const { return runs_[size_t(index)]; }

private:
    // The columns within half[g] - 1 of a centre of pass g, centres at
    // -((sx * g) / 2) + m * sx left of the plane's edge, cut to the plane,
    // sorted and merged. As half[g] <= sx / 2, the stretches of one pass
    // never overlap and come in order; those of the two passes may.
    Spans rowRuns(const int half[2]) const {
        Spans pass[2];
        for (int g = 0; g < 2; g++)
            if (half[g] > 0)
                for (int x = -((sx_ * g) / 2); x < width_; x += sx_)
                    pass[g].emplace_back(std::max(x - half[g] + 1, 0), std::min(x + half[g], width_));
        Spans merged;
        merged.reserve(pass[0].size() + pass[1].size());
        std::merge(pass[0].begin(), pass[0].end(), pass[1].begin(), pass[1].end(), std::back_inserter(merged));
        Spans runs;
        for (const auto &[begin, end] : merged) {
            if (begin >= end)
                continue;
            if (!runs.empty() && begin <= runs.back().second)
                runs.back().second = std::max(runs.back().second, end);
            else
                runs.emplace_back(begin, end);
        }
        return runs;
    }

    int width_, sx_;
    std::vector<int> pairOfRow_;
    std::vector<Spans> runs_;
};

// The row masks of one plane for the lattice's runs: a run [b, e) of plane-0
// columns covers the plane's columns [ownXFrom(b), ownXFrom(e)). Planes of
// one subsampling share them.
class DiamondMasks {
public:
    DiamondMasks(const DiamondLattice &lattice, const BytePlane &geo, const ChromaRule &rule)
        : lattice_(lattice), geo_(geo), rule_(rule), masks_(size_t(lattice.runSets())) {}

    bool fits(const BytePlane &geo, const ChromaRule &rule) const {
        return geo.width == geo_.width && geo.bytesPerSample == geo_.bytesPerSample && rule.shiftW == rule_.shiftW;
    }
    const std::vector<uint8_t> &mask(int index) {
        std::vector<uint8_t> &m = masks_[size_t(index)];
        if (m.empty()) {
            Spans own;
            for (const auto &[begin, end] : lattice_.runs(index))
                own.emplace_back(rule_.ownXFrom(begin), rule_.ownXFrom(end));
            m = rowMask(own, geo_.width, geo_.bytesPerSample);
        }
        return m;
    }

private:
    const DiamondLattice &lattice_;
    BytePlane geo_;
    ChromaRule rule_;
    std::vector<std::vector<uint8_t>> masks_;  // by run set, made when first met
};

// Style 3: the diamonds, worked out once on plane 0 and laid in every
// plane; row y of a plane is plane-0 row lumaY(y).
void drawDiamonds(const RenderCall &call, NewFrame &out, const SourceFrame *base, const SourceFrame *painted,
                  const SlatLayout &l) {
    const DiamondLattice lattice(out.width(0), out.height(0), l.pitch, l.pitch, l.drawn1, l.drawn2);
    std::optional<DiamondMasks> masks;
    for (int p = 0; p < call.d.viA.format.numPlanes; p++) {
        const SlatPlane plane(call, out, base, painted, p);
        const BytePlane &g = plane.geo();
        if (!masks || !masks->fits(g, plane.rule()))
            masks.emplace(lattice, g, plane.rule());
        for (int row = 0; row < g.height; row++) {
            const int index = lattice.runsOfRow(plane.rule().lumaY(row));
            if (index == DiamondLattice::kNone)
                plane.writeRowFrom(row, false);
            else
                plane.writeRowMasked(row, masks->mask(index));
        }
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
        if (o.style == Diamond) {
            drawDiamonds(call, out, base, painted, l);
            return out;
        }
        for (int p = 0; p < call.d.viA.format.numPlanes; p++) {
            const SlatPlane plane(call, out, base, painted, p);
            switch (o.style) {
            case Vertical:
                drawVertical(plane, l);
                break;
            case Horizontal:
                drawHorizontal(plane, l);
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
