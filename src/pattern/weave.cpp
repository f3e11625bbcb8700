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

// The geometry of every style is worked out on plane 0, in its samples;
// the other planes follow it by the chroma rule (a sample shows what the
// plane-0 sample at the top-left of its block shows), so that colour and
// brightness always come from the same clip and the same place of it.

// A layer of pieces laid over a stretch of `count` plane-0 columns from
// `origin`, as one plane sees it: the plane's columns [begin, begin + count)
// whose top-left plane-0 column is inside the stretch, and the mask of those
// whose top-left plane-0 column lies in one of the spans (given from
// `origin`).
struct PlaneLayer {
    int begin;
    int count;
    std::vector<uint8_t> mask;
};

PlaneLayer layerOnPlane(const std::vector<std::pair<int, int>> &spans, int origin, int count, const ChromaRule &rule,
                        const BytePlane &geo) {
    const int first = rule.ownX(origin + (1 << rule.shiftW) - 1);
    int last = first;
    while (last < geo.width && rule.lumaX(last) < origin + count)
        last++;
    PlaneLayer layer{first, std::max(last - first, 0), {}};
    const size_t bps = size_t(geo.bytesPerSample);
    layer.mask.assign(size_t(layer.count) * bps, 0);
    size_t span = 0;
    for (int c = first; c < last; c++) {
        const int x = rule.lumaX(c) - origin;
        while (span < spans.size() && spans[span].second <= x)
            span++;
        if (span < spans.size() && x >= spans[span].first)
            std::memset(layer.mask.data() + size_t(c - first) * bps, 0xFF, bps);
    }
    return layer;
}

// Row y of the plane: clip A's row with the layer laid over it from clip B's
// row srcY, plane-0 column x taken from clip B's column x + shift.
void layerRow(const WeavePlane &plane, const ChromaRule &rule, int y, const PlaneLayer &layer, int srcY, int shift) {
    plane.maskedRow(y, layer.begin, layer.count, srcY, shift >> rule.shiftW, layer.mask);
}
void layerOver(const WeavePlane &plane, const ChromaRule &rule, int y, const PlaneLayer &layer, int srcY, int shift) {
    plane.maskedOver(y, layer.begin, layer.count, srcY, shift >> rule.shiftW, layer.mask);
}

// The first of the plane's columns whose top-left plane-0 column is at or
// past plane-0 column x.
int firstColumnFrom(const ChromaRule &rule, int x) {
    return rule.ownX(x + (1 << rule.shiftW) - 1);
}

// Style 1: strips P columns wide; the even ones hold clip B's bottom sliding
// down from the top edge, the odd ones its top sliding up from the bottom.
void drawVerticalStrips(WeavePlane &plane, const ChromaRule &rule, int width, int height, int Y) {
    const int P = kWeavePitch;
    const BytePlane &geo = plane.geo();
    std::vector<std::pair<int, int>> even, odd;
    for (int x = 0; x <= width - P; x += 2 * P)
        even.emplace_back(x, x + P);
    for (int x = P; x < width - P; x += 2 * P)
        odd.emplace_back(x, x + P);
    const std::vector<uint8_t> evenMask = layerOnPlane(even, 0, width, rule, geo).mask;
    const std::vector<uint8_t> oddMask = layerOnPlane(odd, 0, width, rule, geo).mask;
    // Together the strips cover the row from column 0 up to here.
    const int stripsEnd = std::max(even.empty() ? 0 : even.back().second, odd.empty() ? 0 : odd.back().second);
    const int planeStripsEnd = std::min(firstColumnFrom(rule, stripsEnd), geo.width);
    for (int y = 0; y < geo.height; y++) {
        const int ly = rule.lumaY(y);
        const bool top = ly < Y;
        const bool bottom = ly >= height - Y;
        const int topSource = rule.ownY(height - Y + ly);
        const int bottomSource = rule.ownY(ly - (height - Y));
        if (top && bottom)
            plane.blendStrips(y, topSource, bottomSource, evenMask, planeStripsEnd);
        else if (top)
            plane.blendRow(y, topSource, evenMask);
        else if (bottom)
            plane.blendRow(y, bottomSource, oddMask);
        else
            plane.blendRow(y, -1, evenMask);
    }
}

// Style 2: strips P rows high; the even ones hold clip B's right side
// sliding in from the left edge, the odd ones its left side from the right.
// A strip is drawn only where it ends above the last P rows.
void drawHorizontalStrips(WeavePlane &plane, const ChromaRule &rule, int width, int height, int X) {
    const int P = kWeavePitch;
    const BytePlane &geo = plane.geo();
    const int shift = width - X;
    for (int y = 0; y < geo.height; y++) {
        const int ly = rule.lumaY(y);
        plane.startRow();
        const int start = ly - ly % P;
        if (start < height - P) {
            if ((start / P) % 2 == 0)
                plane.addPiece(0, firstColumnFrom(rule, X), y, shift >> rule.shiftW);
            else
                plane.addPiece(firstColumnFrom(rule, shift), geo.width, y, -shift >> rule.shiftW);
        }
        plane.finishRow(y);
    }
}

// The columns of the tiles of one row, each pitch - 1 wide, so that a line
// of one sample stays between neighbours: tx + j, j < pitch - 1, for tx =
// first, first + 2 * pitch, ... below `limit`.
std::vector<std::pair<int, int>> tileSpans(int first, int pitch, int limit) {
    std::vector<std::pair<int, int>> tiles;
    for (int tx = first; tx < limit; tx += 2 * pitch)
        tiles.emplace_back(tx, tx + pitch - 1);
    return tiles;
}

// The first cell at or past `from` of the cells first, first + 2 * pitch,
// ... (first < 2 * pitch, from >= 0).
int firstCellFrom(int from, int first, int pitch) {
    return from <= first ? first : first + (from - first + 2 * pitch - 1) / (2 * pitch) * (2 * pitch);
}

// Style 3: checkerboard tiles grow out of the four corners, clip B's
// picture sliding in under them. The tiles lie on one grid of P x P cells
// from the frame's top-left corner, each corner on its own quarter of the
// cells: the top-left one on even rows and even columns of cells, the
// top-right one on odd rows and odd columns, the bottom-right one on odd
// rows and even columns, the bottom-left one on even rows and odd columns,
// the places the four checkerboards take once their areas cover the frame.
// A tile shows once it starts inside its corner's area and more than a cell
// before the area's right and bottom sides. So every tile keeps its place
// while the areas grow, nothing shown is taken back on the next frame, and
// where the areas meet the four checkerboards fill each other's gaps
// instead of covering each other. Laid out from the moving inner edges of the areas, the tiles would
// move with them, the checkerboards would cover more of the frame on one
// frame than on the next, and clip A would flicker back.
void drawJigsaw(WeavePlane &plane, const ChromaRule &rule, int width, int height, int X, int Y) {
    const int P = kWeavePitch;
    const BytePlane &geo = plane.geo();
    // Clip B's picture: its right-hand X columns and its bottom (top) Y rows.
    const int shiftX = width - X;
    const int shiftY = height - Y;
    // The left corners' areas start at column 0, the right ones' at shiftX.
    const int oddFrom = firstCellFrom(shiftX, P, P) - shiftX;
    const int evenFrom = firstCellFrom(shiftX, 0, P) - shiftX;
    const PlaneLayer topLeft = layerOnPlane(tileSpans(0, P, X - P), 0, X, rule, geo);
    const PlaneLayer topRight = layerOnPlane(tileSpans(oddFrom, P, X - P), shiftX, X, rule, geo);
    const PlaneLayer bottomRight = layerOnPlane(tileSpans(evenFrom, P, X - P), shiftX, X, rule, geo);
    const PlaneLayer bottomLeft = layerOnPlane(tileSpans(P, P, X - P), 0, X, rule, geo);
    for (int y = 0; y < geo.height; y++) {
        const int ly = rule.lumaY(y);
        const int tileTop = ly - ly % P;
        const bool oddRow = (ly / P) % 2 != 0;
        const bool inTile = ly - tileTop < P - 1;
        // Top corners: even rows of cells on the left, odd ones on the right.
        if (inTile && tileTop < Y - P)
            layerRow(plane, rule, y, oddRow ? topRight : topLeft, rule.ownY(ly + shiftY), oddRow ? 0 : shiftX);
        else
            plane.maskedRow(y, 0, 0, 0, 0, topLeft.mask);
        // Bottom corners: odd rows of cells on the right, even ones on the
        // left, beside the top corners' tiles of the same row.
        if (inTile && tileTop >= shiftY && tileTop < height - P)
            layerOver(plane, rule, y, oddRow ? bottomRight : bottomLeft, rule.ownY(ly - shiftY), oddRow ? 0 : shiftX);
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

// Rows [first, end) of every span set, over `size` rows.
std::vector<char> rowsOf(const std::vector<std::pair<int, int>> &spans, int size) {
    std::vector<char> rows(size_t(std::max(size, 0)), 0);
    for (const auto &[first, end] : spans)
        for (int y = std::max(first, 0); y < end && y < size; y++)
            rows[size_t(y)] = 1;
    return rows;
}

// Style 4: horizontal threads in the upper half (clip B's right side coming
// in from the left) and the lower half (its left side from the right), then
// vertical threads over them: in the right half clip B's bottom comes down
// from the top, in the left half its top comes up from the bottom.
void drawThreads(WeavePlane &plane, const ChromaRule &rule, int width, int height, int X, int Y) {
    const int P = kWeavePitch;
    const BytePlane &geo = plane.geo();
    const int x16 = X & ~15;
    const int y16 = Y & ~15;
    const int hw = width / 2;
    const int hh = height / 2;
    // Horizontal threads: rows, and columns from either edge.
    const std::vector<char> hRow = rowsOf(singleThreads(P, hh - P), height);
    const auto hColumns = doubleThreads(P, x16 - 2 * P);
    const PlaneLayer upper = layerOnPlane(hColumns, 0, x16, rule, geo);
    const PlaneLayer lower = layerOnPlane(hColumns, width - x16, x16, rule, geo);
    // Vertical threads: columns of either half, and rows from the top of
    // clip B's picture.
    const auto vColumns = singleThreads(P, hw - P);
    const PlaneLayer left = layerOnPlane(vColumns, 0, hw, rule, geo);
    const PlaneLayer rightHalf = layerOnPlane(vColumns, hw, hw, rule, geo);
    const std::vector<char> vRow = rowsOf(doubleThreads(P, y16 - 2 * P), height);
    for (int y = 0; y < geo.height; y++) {
        const int ly = rule.lumaY(y);
        if (ly < hh && hRow[size_t(ly)])
            layerRow(plane, rule, y, upper, rule.ownY(ly), width - x16);
        else if (ly >= hh && hRow[size_t(ly - hh)])
            layerRow(plane, rule, y, lower, rule.ownY(ly), -(width - x16));
        else
            plane.maskedRow(y, 0, 0, 0, 0, upper.mask);
        // Over them, the vertical threads of the left half and then of the right.
        const int fromBottom = ly - (height - y16);
        if (fromBottom >= 0 && vRow[size_t(fromBottom)])
            layerOver(plane, rule, y, left, rule.ownY(fromBottom), 0);
        if (vRow[size_t(ly)])
            layerOver(plane, rule, y, rightHalf, rule.ownY(height - y16 + ly), 0);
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
            const ChromaRule rule = chromaRuleOf(&call.d.viA.format, p);
            switch (o.style) {
            case VerticalStrips:
                drawVerticalStrips(plane, rule, width, height, Y);
                break;
            case HorizontalStrips:
                drawHorizontalStrips(plane, rule, width, height, X);
                break;
            case Jigsaw:
                drawJigsaw(plane, rule, width, height, X, Y);
                break;
            default:
                drawThreads(plane, rule, width, height, X, Y);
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
