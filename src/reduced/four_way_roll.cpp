// Roll of the 13-filter build: a roll travels straight across the picture,
// up, right, down or left. The picture is rolled away behind a band that
// shows it mirrored, as the back of the rolled-up part: clip A rolled away
// over clip B, or clip B unrolled over clip A. The band is drawn on 8-bit
// clips only; on others the roll's edge is a plain cut.
#include "primitives/mirror_run.h"
#include "reduced/reduced.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace morvane {

namespace {

enum FourWay { Up = 1, Right, Down, Left };

// The four shapes, named after the side the roll travels towards.
enum class Shape { Down, Up, Right, Left };

Shape shapeOf(int dir, bool over) {
    switch (dir) {
    case Down:
        return over ? Shape::Down : Shape::Up;
    case Up:
        return over ? Shape::Up : Shape::Down;
    case Right:
        return over ? Shape::Right : Shape::Left;
    default:
        return over ? Shape::Left : Shape::Right;
    }
}

// Positions [first, end) of a line (rows down a plane, or samples along a
// row).
struct Span {
    int first;
    int end;
};

// Calls fn(first, end) for each run of positions 0 .. extent - 1 outside
// both spans, which do not overlap.
template <typename Fn>
void forEachRunOutside(int extent, Span a, Span b, Fn &&fn) {
    if (b.first < a.first)
        std::swap(a, b);
    int from = 0;
    for (const Span &s : {a, b}) {
        if (s.first >= s.end)
            continue;
        if (s.first > from)
            fn(from, s.first);
        from = std::max(from, s.end);
    }
    if (from < extent)
        fn(from, extent);
}

// One plane: where the moving picture shows in place, and the band's run.
struct PlaneRoll {
    bool vertical;
    Span inPlace;  // clamped to the plane
    MirrorRunSpan band;
    Span bandCover;  // what the band writes; empty when it is not drawn
    // A colour plane subsampled along the roll mirrors its band's cover
    // about `turn`: position x takes the moving picture's turn - x.
    bool mirroredByTurn;
    int turn;
};

// pos and roll are the plane-0 travel and roll size scaled to the plane;
// the band's positions are those of the plane-0 band scaled down, not
// worked out from the plane's own size. On pictures up to about 100 samples
// high (or wide for bands of columns) the roll size (H - v) / 2 can exceed
// half the travel v / 2, and the band would then read before the first line
// of the moving picture or, when it unrolls, write past the last line of
// the plane: mirrorRun leaves such pairs alone, and the base picture shows
// there.
PlaneRoll planeRoll(Shape shape, int extent, int pos, int roll, bool drawBand) {
    PlaneRoll p{};
    p.vertical = shape == Shape::Down || shape == Shape::Up;
    const bool towardsEnd = shape == Shape::Down || shape == Shape::Right;
    const Span inPlace = towardsEnd ? Span{pos + roll, extent} : Span{0, extent - pos - roll};
    p.inPlace = {std::clamp(inPlace.first, 0, extent), std::clamp(inPlace.end, 0, extent)};
    p.band = towardsEnd ? MirrorRunSpan{pos - roll, pos + roll / 2, roll, extent}
                        : MirrorRunSpan{extent - 1 - pos + roll, extent - 1 - pos - roll / 2, roll, extent};
    if (drawBand) {
        const RunCover cover = mirrorRunCover(p.band);
        p.bandCover = {cover.first, cover.end};
    }
    return p;
}

// A colour plane subsampled along the roll, from plane 0's roll (ChromaRule):
// each line shows what the plane-0 line at the top-left of its blocks
// shows, the band mirrored about the same turn.
PlaneRoll colourPlaneRoll(const PlaneRoll &luma, const ChromaRule &rule, int extent) {
    const auto own = [&](int x) { return std::min(luma.vertical ? rule.ownYFrom(x) : rule.ownXFrom(x), extent); };
    PlaneRoll p = luma;
    p.inPlace = {own(luma.inPlace.first), own(luma.inPlace.end)};
    p.bandCover = {own(luma.bandCover.first), own(luma.bandCover.end)};
    const int turn = luma.band.srcCentre + luma.band.dstCentre;
    p.mirroredByTurn = true;
    p.turn = luma.vertical ? rule.ownY(turn) : rule.ownX(turn);
    return p;
}

// One plane of the output, every sample written once: the moving picture in
// place beyond the roll, the band mirrored from it (8-bit samples only), and
// the base picture everywhere else.
void drawPlane(NewFrame &out, const FramePlanes &base, const FramePlanes &moving, int plane, int bytesPerSample,
               const PlaneRoll &roll) {
    const int w = out.width(plane);
    const int h = out.height(plane);
    const ptrdiff_t outStride = out.stride(plane);
    const ptrdiff_t baseStride = base.stride(plane);
    const ptrdiff_t movingStride = moving.stride(plane);
    uint8_t *to = out.writePtr(plane);
    const uint8_t *fromBase = base.readPtr(plane);
    const uint8_t *fromMoving = moving.readPtr(plane);
    const bool banded = roll.bandCover.first < roll.bandCover.end;
    if (roll.vertical) {
        const size_t rowBytes = size_t(w) * bytesPerSample;
        const auto rows = [&](const uint8_t *from, ptrdiff_t stride, int first, int end) {
            copyRows(to + first * outStride, outStride, from + first * stride, stride, rowBytes, size_t(end - first));
        };
        forEachRunOutside(h, roll.inPlace, roll.bandCover,
                          [&](int first, int end) { rows(fromBase, baseStride, first, end); });
        if (roll.inPlace.first < roll.inPlace.end)
            rows(fromMoving, movingStride, roll.inPlace.first, roll.inPlace.end);
        if (banded && roll.mirroredByTurn)
            for (int y = roll.bandCover.first; y < roll.bandCover.end; y++)
                std::memcpy(to + y * outStride, fromMoving + (roll.turn - y) * movingStride, rowBytes);
        else if (banded)
            mirrorRun(fromMoving, movingStride, to, outStride, roll.band, w);
        return;
    }
    // Bands of columns: each row read and written once while it is at hand.
    const size_t bps = size_t(bytesPerSample);
    for (int y = 0; y < h; y++) {
        uint8_t *row = to + y * outStride;
        const uint8_t *baseRow = fromBase + y * baseStride;
        const uint8_t *movingRow = fromMoving + y * movingStride;
        forEachRunOutside(w, roll.inPlace, roll.bandCover, [&](int first, int end) {
            std::memcpy(row + first * bps, baseRow + first * bps, size_t(end - first) * bps);
        });
        if (roll.inPlace.first < roll.inPlace.end)
            std::memcpy(row + roll.inPlace.first * bps, movingRow + roll.inPlace.first * bps,
                        size_t(roll.inPlace.end - roll.inPlace.first) * bps);
        if (banded && roll.mirroredByTurn)
            for (int x = roll.bandCover.first; x < roll.bandCover.end; x++)
                std::memcpy(row + x * bps, movingRow + (roll.turn - x) * bps, bps);
        else if (banded)
            mirrorRunAlongRow(movingRow, row, roll.band, BelowZero::Keep);
    }
}

struct FourWayRoll {
    static constexpr const char *name = "Roll";
    // The roll size of every picture, in plane-0 samples: a constant of the
    // filter, not an option.
    static constexpr int kRollSize = 64;
    struct Options {
        int dir;
        bool over;  // clip A rolls away over clip B; else clip B unrolls over clip A
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &, Options &o) {
        o.dir = in.integer("dir", Up);
        if (o.dir < Up || o.dir > Left)
            return "Roll: valid values for dir are 1 for up, 2 for right, 3 for down and 4 for left ";
        o.over = in.flag("over", true);
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const Format *format = &call.d.viA.format;
        const int n = call.d.overlapFrames;
        const int w0 = call.frameA->width(0);
        const int h0 = call.frameA->height(0);
        const bool vertical = o.dir == Up || o.dir == Down;
        // The travel in plane 0, rounded down to a multiple of 8.
        int v = travelled(call.k, n, h0) & ~7;
        int u = travelled(call.k, n, w0) & ~7;
        const int travel = vertical ? v : u;
        const int extent = vertical ? h0 : w0;
        // Clip A's frame until the roll has travelled 8 samples, clip B's
        // once less than 8 remain.
        if (travel < 8)
            return call.frameA;
        int r = travel / 2;
        if (travel > kRollSize)
            r = kRollSize / 2;
        if (extent - travel < kRollSize)
            r = (extent - travel) / 2;
        if (r < 4)
            return call.frameB;
        if (!o.over) {
            u = w0 - u;
            v = h0 - v;
        }

        const SourceFrame *moving = o.over ? call.frameA : call.frameB;
        const SourceFrame *base = o.over ? call.frameB : call.frameA;
        NewFrame out = newOutputFrame(call, base);
        const Shape shape = shapeOf(o.dir, o.over);
        const bool drawBand = sampleKindOf(format) == SampleKind::Byte;
        const PlaneRoll lumaRoll = planeRoll(shape, extent, vertical ? v : u, r, drawBand);
        for (int p = 0; p < format->numPlanes; p++) {
            const ChromaRule rule = chromaRuleOf(format, p);
            const int planeExtent = vertical ? out.height(p) : out.width(p);
            const bool subsampled = (vertical ? rule.shiftH : rule.shiftW) > 0;
            const PlaneRoll roll = subsampled ? colourPlaneRoll(lumaRoll, rule, planeExtent) : lumaRoll;
            drawPlane(out, *base, *moving, p, format->bytesPerSample, roll);
        }
        return out;
    }
};

}  // namespace

const FilterRegistration fourWayRollRegistration{
    "Roll", "clip:clip;clipb:clip;overlap:float:opt;dir:int:opt;over:int:opt;", &filterOps<FourWayRoll>};

}  // namespace morvane
