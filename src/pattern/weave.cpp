// Weave: clip B comes in through strips that slide in from the edges of the
// picture: alternating vertical or horizontal strips, a jigsaw of tiles
// growing out of the four corners, or a weave of horizontal threads and then
// vertical ones over them. Each piece of clip B is taken from a shifted place.
#include "pattern/row_pieces.h"
#include "transition/filters.h"
#include "transition/samples.h"
#include "transition/transition.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace morvane {

namespace {

enum WeaveStyle { VerticalStrips = 1, HorizontalStrips, Jigsaw, Threads };

// The strip pitch every transition is drawn with, whatever slat width was given.
constexpr int kWeavePitch = 16;

// One plane of the output, put together row by row: clip A's row with
// pieces of clip B's rows laid over it, in two layers where pieces of a
// later drawing step cover those of an earlier one.
class WeavePlane {
public:
    WeavePlane(const RenderCall &call, NewFrame &out, int p) : geo_(bytePlane(&out, &call.d.viA.format, p)) {
        dst_ = out.writePtr(p);
        dstStride_ = out.stride(p);
        a_ = call.frameA->readPtr(p);
        aStride_ = call.frameA->stride(p);
        b_ = call.frameB->readPtr(p);
        bStride_ = call.frameB->stride(p);
    }

    const BytePlane &geo() const { return geo_; }
    int width() const { return geo_.width; }
    int height() const { return geo_.height; }

    // Starts a new output row; its pieces follow, left to right.
    void startRow() {
        if (pieces_.capacity() == 0)
            pieces_.reserve(size_t(geo_.width) + 1);
        pieces_.clear();
    }
    // Output columns [begin, end) from clip B's row srcY, column c + shift
    // for output column c. Pieces must not overlap.
    void addPiece(int begin, int end, int srcY, int shift) {
        RowPiece piece;
        if (srcY >= 0 && srcY < geo_.height &&
            clippedPiece(begin, end, geo_.width, b_ + ptrdiff_t(srcY) * bStride_, shift, geo_.bytesPerSample, piece))
            pieces_.push_back(piece);
    }
    void finishRow(int y) {
        composeRow(dst_ + ptrdiff_t(y) * dstStride_, a_ + ptrdiff_t(y) * aStride_, geo_.width, geo_.bytesPerSample,
                   pieces_.data(), int(pieces_.size()));
    }

    // Row y: clip A's row with clip B's row srcY laid over the `count`
    // output columns from `begin` where the mask (from its start) is set,
    // output column c taken from clip B's column c + shift. Clip A's row
    // alone for a count of 0.
    void maskedRow(int y, int begin, int count, int srcY, int shift, const std::vector<uint8_t> &mask) const {
        uint8_t *dst = dst_ + ptrdiff_t(y) * dstStride_;
        const uint8_t *a = a_ + ptrdiff_t(y) * aStride_;
        const size_t bps = size_t(geo_.bytesPerSample);
        if (!fits(begin, count, srcY, shift, mask)) {
            std::memcpy(dst, a, size_t(geo_.width) * bps);
            return;
        }
        std::memcpy(dst, a, size_t(begin) * bps);
        morvane::blendRow(dst + begin * bps, a + begin * bps, b_ + ptrdiff_t(srcY) * bStride_ + (begin + shift) * bps,
                          mask.data(), size_t(count) * bps);
        std::memcpy(dst + (begin + count) * bps, a + (begin + count) * bps, size_t(geo_.width - begin - count) * bps);
    }
    // Lays more of clip B over row y as it stands, the same way.
    void maskedOver(int y, int begin, int count, int srcY, int shift, const std::vector<uint8_t> &mask) const {
        if (!fits(begin, count, srcY, shift, mask))
            return;
        const size_t bps = size_t(geo_.bytesPerSample);
        blendRowInPlace(dst_ + ptrdiff_t(y) * dstStride_ + begin * bps,
                        b_ + ptrdiff_t(srcY) * bStride_ + (begin + shift) * bps, mask.data(), size_t(count) * bps);
    }

    // Row y from clip B's row srcY where the mask is set and from clip A
    // elsewhere; all of it from clip A for a srcY of -1. Clip B's pieces
    // come from the same columns.
    void blendRow(int y, int srcY, const std::vector<uint8_t> &mask) const {
        uint8_t *dst = dst_ + ptrdiff_t(y) * dstStride_;
        const uint8_t *a = a_ + ptrdiff_t(y) * aStride_;
        if (srcY < 0)
            std::memcpy(dst, a, mask.size());
        else
            morvane::blendRow(dst, a, b_ + ptrdiff_t(srcY) * bStride_, mask.data(), mask.size());
    }
    // Row y of strips that cover columns 0 .. end - 1 between them: clip B's
    // row evenY where the mask is set, its row oddY elsewhere, and clip A
    // from column `end` on.
    void blendStrips(int y, int evenY, int oddY, const std::vector<uint8_t> &evenMask, int end) const {
        uint8_t *dst = dst_ + ptrdiff_t(y) * dstStride_;
        const size_t bps = size_t(geo_.bytesPerSample);
        morvane::blendRow(dst, b_ + ptrdiff_t(oddY) * bStride_, b_ + ptrdiff_t(evenY) * bStride_, evenMask.data(),
                          size_t(end) * bps);
        if (end < geo_.width)
            std::memcpy(dst + end * bps, a_ + ptrdiff_t(y) * aStride_ + end * bps, size_t(geo_.width - end) * bps);
    }

private:
    // The columns lie inside the row on both sides, the source row inside
    // the plane, and the mask covers them.
    bool fits(int begin, int count, int srcY, int shift, const std::vector<uint8_t> &mask) const {
        return count > 0 && begin >= 0 && begin + count <= geo_.width && begin + shift >= 0 &&
               begin + shift + count <= geo_.width && srcY >= 0 && srcY < geo_.height &&
               mask.size() >= size_t(count) * size_t(geo_.bytesPerSample);
    }

    BytePlane geo_;
    uint8_t *dst_;
    ptrdiff_t dstStride_;
    const uint8_t *a_;
    ptrdiff_t aStride_;
    const uint8_t *b_;
    ptrdiff_t bStride_;
    std::vector<RowPiece> pieces_;
};

// The extents of clip B's picture in this plane.
struct WeaveExtent {
    int sw, sh;  // strip pitch
    int xw, yh;  // X and Y shifted to the plane
};

// Style 1: strips sw columns wide; the even ones hold clip B's bottom sliding
// down from the top edge, the odd ones its top sliding up from the bottom.
void drawVerticalStrips(WeavePlane &plane, const WeaveExtent &e) {
    const int pw = plane.width();
    const int ph = plane.height();
    std::vector<std::pair<int, int>> even, odd;
    for (int x = 0; x <= pw - e.sw; x += 2 * e.sw)
        even.emplace_back(x, x + e.sw);
    for (int x = e.sw; x < pw - e.sw; x += 2 * e.sw)
        odd.emplace_back(x, x + e.sw);
    const int bps = plane.geo().bytesPerSample;
    const std::vector<uint8_t> evenMask = rowMask(even, pw, bps);
    const std::vector<uint8_t> oddMask = rowMask(odd, pw, bps);
    // Together the strips cover the row from column 0 up to here.
    const int stripsEnd = std::max(even.empty() ? 0 : even.back().second, odd.empty() ? 0 : odd.back().second);
    for (int y = 0; y < ph; y++) {
        const bool top = y < e.yh;
        const bool bottom = y >= ph - e.yh;
        const int topSource = ph - e.yh + y;
        const int bottomSource = y - (ph - e.yh);
        if (top && bottom)
            plane.blendStrips(y, topSource, bottomSource, evenMask, stripsEnd);
        else if (top)
            plane.blendRow(y, topSource, evenMask);
        else if (bottom)
            plane.blendRow(y, bottomSource, oddMask);
        else
            plane.blendRow(y, -1, evenMask);
    }
}

// Style 2: strips sh rows high; the even ones hold clip B's right side
// sliding in from the left edge, the odd ones its left side from the right.
// A strip is drawn only where it ends above the last sh rows.
void drawHorizontalStrips(WeavePlane &plane, const WeaveExtent &e) {
    const int pw = plane.width();
    const int ph = plane.height();
    for (int y = 0; y < ph; y++) {
        plane.startRow();
        const int start = y - y % e.sh;
        if (start < ph - e.sh) {
            if ((start / e.sh) % 2 == 0)
                plane.addPiece(0, e.xw, y, pw - e.xw);
            else
                plane.addPiece(pw - e.xw, pw, y, -(pw - e.xw));
        }
        plane.finishRow(y);
    }
}

// Tiles of (sh - 1) x (sw - 1) samples leave a line of one sample between
// neighbours. The tile row of `offset` rows into an area of `extent` rows,
// for tile rows starting at first, first + 2 * pitch, ... below
// extent - pitch: the row within the tile, or -1 outside every tile.
int rowInTile(int offset, int first, int pitch, int extent) {
    if (offset < first)
        return -1;
    const int start = offset - (offset - first) % (2 * pitch);
    if (start >= extent - pitch || offset - start >= pitch - 1)
        return -1;
    return offset - start;
}

// Where the tiles of one tile row lie in an area of xw columns: the
// columns tx + j, j < sw - 1, for tx = first, first + 2 * sw, ... below
// xw - sw.
std::vector<uint8_t> tileMask(const WeaveExtent &e, int first, int bytesPerSample) {
    std::vector<std::pair<int, int>> tiles;
    for (int tx = first; tx < e.xw - e.sw; tx += 2 * e.sw)
        tiles.emplace_back(tx, tx + e.sw - 1);
    return rowMask(tiles, std::max(e.xw, 0), bytesPerSample);
}

// Style 3: checkerboard tiles grow out of the four corners: top-left and
// top-right first, then bottom-right and bottom-left over them where the
// areas meet. Clip B's picture comes from its right-hand xw columns.
void drawJigsaw(WeavePlane &plane, const WeaveExtent &e) {
    const int ph = plane.height();
    const int right = plane.width() - e.xw;  // left edge of clip B's right-hand area
    const int low = ph - e.yh;               // top edge of the bottom area
    const int bps = plane.geo().bytesPerSample;
    const std::vector<uint8_t> even = tileMask(e, 0, bps), odd = tileMask(e, e.sw, bps);
    for (int y = 0; y < ph; y++) {
        // Top corners: tile rows 0, 2sh, ... on the left, sh, 3sh, ... on the right.
        if (rowInTile(y, 0, e.sh, e.yh) >= 0)
            plane.maskedRow(y, 0, e.xw, low + y, right, even);
        else if (rowInTile(y, e.sh, e.sh, e.yh) >= 0)
            plane.maskedRow(y, right, e.xw, low + y, 0, odd);
        else
            plane.maskedRow(y, 0, 0, 0, 0, even);
        // Bottom corners, drawn later: sh, 3sh, ... on the right, 0, 2sh, ... on the left.
        if (y >= low) {
            const int offset = y - low;
            if (rowInTile(offset, e.sh, e.sh, e.yh) >= 0)
                plane.maskedOver(y, right, e.xw, offset, 0, even);
            else if (rowInTile(offset, 0, e.sh, e.yh) >= 0)
                plane.maskedOver(y, 0, e.xw, offset, right, odd);
        }
    }
}

// The thread stretches [x, x + 2 * pitch - 1) for x = 0, 3 * pitch, ... and
// x = pitch, 4 * pitch, ... below limit, merged where they overlap: they
// leave one line free in every 3 * pitch.
std::vector<std::pair<int, int>> doubleThreads(int pitch, int limit) {
    std::vector<std::pair<int, int>> spans;
    for (int x = 0; x < limit; x += pitch) {
        if ((x / pitch) % 3 == 2)
            continue;
        const int end = x + 2 * pitch - 1;
        if (!spans.empty() && x <= spans.back().second)
            spans.back().second = std::max(spans.back().second, end);
        else
            spans.emplace_back(x, end);
    }
    return spans;
}

// The single threads [x, x + pitch - 1) for x = pitch / 2, then every
// (3 * pitch) / 2, below limit.
std::vector<std::pair<int, int>> singleThreads(int pitch, int limit) {
    std::vector<std::pair<int, int>> spans;
    for (int x = pitch / 2; x < limit; x += (3 * pitch) / 2)
        spans.emplace_back(x, x + pitch - 1);
    return spans;
}

// Style 4: horizontal threads in the upper half (clip B's right side coming
// in from the left) and the lower half (its left side from the right), then
// vertical threads over them: in the right half clip B's bottom comes down
// from the top, in the left half its top comes up from the bottom.
void drawThreads(WeavePlane &plane, const WeaveExtent &e, int X, int Y) {
    const BytePlane &geo = plane.geo();
    const int pw = plane.width();
    const int ph = plane.height();
    const int x16 = (X & ~15) >> geo.shiftW;
    const int y16 = (Y & ~15) >> geo.shiftH;
    const int hw = pw / 2;
    const int hh = ph / 2;
    // Horizontal threads: rows and columns.
    std::vector<char> threadRow(size_t(ph), 0);
    for (const auto &[first, end] : singleThreads(e.sh, hh - e.sh))
        for (int y = first; y < end; y++)
            threadRow[size_t(y)] = 1;
    const auto hColumns = doubleThreads(e.sw, x16 - 2 * e.sw);
    // Vertical threads: columns and rows, from the top of clip B's picture.
    const auto vColumns = singleThreads(e.sw, hw - e.sw);
    std::vector<char> vRow(size_t(ph), 0);
    for (const auto &[first, end] : doubleThreads(e.sh, y16 - 2 * e.sh))
        for (int y = first; y < end && y < ph; y++)
            vRow[size_t(y)] = 1;

    const int bps = geo.bytesPerSample;
    const std::vector<uint8_t> hMask = rowMask(hColumns, std::max(x16, 0), bps);
    const std::vector<uint8_t> vMask = rowMask(vColumns, hw, bps);
    for (int y = 0; y < ph; y++) {
        if (y < hh && threadRow[size_t(y)])
            plane.maskedRow(y, 0, x16, y, pw - x16, hMask);
        else if (y >= hh && threadRow[size_t(y - hh)])
            plane.maskedRow(y, pw - x16, x16, y, -(pw - x16), hMask);
        else
            plane.maskedRow(y, 0, 0, 0, 0, hMask);
        // Over them, the vertical threads of the left half and then of the right.
        const int fromBottom = y - (ph - y16);
        if (fromBottom >= 0 && vRow[size_t(fromBottom)])
            plane.maskedOver(y, 0, hw, fromBottom, 0, vMask);
        if (vRow[size_t(y)])
            plane.maskedOver(y, hw, hw, ph - y16 + y, 0, vMask);
    }
}

struct Weave {
    static constexpr const char *name = "Weave";
    struct Options {
        int style;
    };

    static const char *readOptions(const OptionReader &in, const TransitionData &d, Options &o) {
        o.style = in.integer("style", VerticalStrips);
        if (o.style < VerticalStrips || o.style > Threads)
            return "Weave: valid style values are 1 : vertical, 2: horizontal, 3: jigsaw, 4: weave ";
        const int w = d.viA.width;
        const int h = d.viA.height;
        if (w < 40 || h < 40)
            return "Weave: Too small frame. frame size must be atleast 40 X 40 pixels";
        // The slat width given is checked, but the strips are always
        // kWeavePitch wide.
        const int slatwidth = in.integer("slatwidth", std::min(w, h) / 16);
        if (slatwidth < 8 || slatwidth > w / 8 || slatwidth > h / 8)
            return "Weave: slatwidth must be between 8 and 1/8 of frame smaller dimension";
        return nullptr;
    }

    static Rendered render(const RenderCall &call, const Options &o) {
        const int n = call.d.overlapFrames;
        const int width = call.frameA->width(0);
        const int height = call.frameA->height(0);
        const int X = travelled(call.k, n, width);
        const int Y = travelled(call.k, n, height);
        if (X < 4 || Y < 4)
            return call.frameA;
        if (X > width - 4 || Y > height - 4)
            return call.frameB;

        NewFrame out = newOutputFrame(call, call.frameA);
        for (int p = 0; p < call.d.viA.format.numPlanes; p++) {
            WeavePlane plane(call, out, p);
            const BytePlane &geo = plane.geo();
            const WeaveExtent e{kWeavePitch >> geo.shiftW, kWeavePitch >> geo.shiftH, X >> geo.shiftW, Y >> geo.shiftH};
            switch (o.style) {
            case VerticalStrips:
                drawVerticalStrips(plane, e);
                break;
            case HorizontalStrips:
                drawHorizontalStrips(plane, e);
                break;
            case Jigsaw:
                drawJigsaw(plane, e);
                break;
            default:
                drawThreads(plane, e, X, Y);
                break;
            }
        }
        return out;
    }
};

}  // namespace

const FilterRegistration weaveRegistration{
    "Weave", "clip:clip;clipb:clip;overlap:float:opt;style:int:opt;slatwidth:int:opt;", &filterOps<Weave>};

}  // namespace morvane
