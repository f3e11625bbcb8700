// Crumple through the plug-in: hand-worked insets, scaled sizes and squeeze
// factors, each frame checked sample by sample against a plain model of the
// star and the flaps in 8-bit, 16-bit and float, 4:2:0 (whose colour planes
// scale to odd sizes), RGB and Gray; the frames that give clip A back; small
// and odd-sized planes, where flap pieces would reach past the plane and the
// scaled picture falls short of what the star reads, in every option and
// subsampling, fetched in parallel; and the creation messages.
#include <held_clip.h>
#include <plugin_test.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

// A plane as doubles; NaN marks a scratch sample nothing has written.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<double> v;

    Plane() = default;
    Plane(int w, int h, double fill) : width(w), height(h), v(size_t(w) * h, fill) {}
    double &at(int x, int y) { return v[size_t(y) * width + x]; }
    double at(int x, int y) const { return v[size_t(y) * width + x]; }
    bool holds(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

const double kUnwritten = std::numeric_limits<double>::quiet_NaN();

std::vector<Plane> planesOf(const VSAPI *api, const VSFrameRef *frame) {
    const VSFormat *f = api->getFrameFormat(frame);
    std::vector<Plane> planes;
    for (int p = 0; p < f->numPlanes; p++) {
        Plane plane(api->getFrameWidth(frame, p), api->getFrameHeight(frame, p), 0);
        const uint8_t *base = api->getReadPtr(frame, p);
        const int stride = api->getStride(frame, p);
        for (int y = 0; y < plane.height; y++) {
            const uint8_t *row = base + ptrdiff_t(y) * stride;
            for (int x = 0; x < plane.width; x++) {
                if (f->bytesPerSample == 4) {
                    float v;
                    std::memcpy(&v, row + 4 * x, 4);
                    plane.at(x, y) = v;
                } else if (f->bytesPerSample == 2) {
                    uint16_t v;
                    std::memcpy(&v, row + 2 * x, 2);
                    plane.at(x, y) = v;
                } else {
                    plane.at(x, y) = row[x];
                }
            }
        }
        planes.push_back(std::move(plane));
    }
    return planes;
}

// The model's findings besides the samples: a star that read a scratch
// sample nothing wrote, or a piece that left its plane.
struct Faults {
    int unwrittenReads = 0;
    int outsideStar = 0;
};

// The plain line resampling: destination +-i takes source +-trunc(f * i),
// i < count / 2. Along a column when `vertical`. A flap piece is kept to its
// plane; the star must never leave it (counted).
void resampleLine(Plane &dst, int dx, int dy, const Plane &src, int sx, int sy, int count, double f, bool vertical,
                  bool clipToPlane, Faults &faults) {
    for (int i = 0; i < count / 2; i++) {
        const int p = int(f * i);
        for (int sign : {1, -1}) {
            const int tx = vertical ? dx : dx + sign * i;
            const int ty = vertical ? dy + sign * i : dy;
            const int fx = vertical ? sx : sx + sign * p;
            const int fy = vertical ? sy + sign * p : sy;
            if (!dst.holds(tx, ty) || !src.holds(fx, fy)) {
                if (!clipToPlane)
                    faults.outsideStar++;
                continue;
            }
            const double v = src.at(fx, fy);
            if (std::isnan(v))
                faults.unwrittenReads++;
            dst.at(tx, ty) = v;
        }
    }
}

struct Insets {
    int insetW;
    int insetH;
    bool degenerate;
};

Insets insetsOf(int width, int height, int n, int k, bool emerge) {
    Insets in{int(int64_t(k + 1) * width / (4 * int64_t(n) + 4)), int(int64_t(k + 1) * height / (4 * int64_t(n) + 4)),
              false};
    in.degenerate = in.insetW == 0 || in.insetH == 0;
    if (!emerge) {
        in.insetW = width / 4 - in.insetW;
        in.insetH = height / 4 - in.insetH;
    }
    return in;
}

// The scaled picture in scratch 2, with the scratch samples outside what the
// scaling writes filled as the filter fills them: scratch 1's last scaled row
// repeated down to ih rows, scratch 2's last scaled column and row repeated
// out to the rectangle the star reads, or the drawn picture there when the
// plane is too small to scale.
Plane scaledPicture(const Plane &drawn, int ws, int hs, int iw, int ih) {
    const int w = drawn.width;
    const int h = drawn.height;
    Plane s1(w, h, kUnwritten), s2(w, h, kUnwritten);
    const int srcRows = h & ~1, dstRows = ih & ~1, srcCols = w & ~1, dstCols = iw & ~1;
    const bool scaled = srcRows >= 2 && dstRows >= 2 && srcCols >= 2 && dstCols >= 2;
    if (scaled) {
        for (int i = 0; i < dstRows; i++)
            for (int x = 0; x < w; x++)
                s1.at(x, i) = drawn.at(x, int(double(srcRows) / dstRows * i));
        for (int j = dstRows; j < ih; j++)
            for (int x = 0; x < w; x++)
                s1.at(x, j) = s1.at(x, dstRows - 1);
        for (int i = 0; i < dstCols; i++)
            for (int j = 0; j < ih; j++)
                s2.at(ws + i, hs + j) = s1.at(int(double(srcCols) / dstCols * i), j);
        for (int y = hs; y < hs + ih; y++)
            for (int x = ws + dstCols; x < w - ws; x++)
                s2.at(x, y) = s2.at(ws + dstCols - 1, y);
        for (int y = hs + ih; y < h - hs; y++)
            for (int x = ws; x < w - ws; x++)
                s2.at(x, y) = s2.at(x, hs + ih - 1);
    } else {
        for (int y = hs; y < h - hs; y++)
            for (int x = ws; x < w - ws; x++)
                s2.at(x, y) = drawn.at(x, y);
    }
    return s2;
}

void drawStar(Plane &out, const Plane &drawn, int ws, int hs, int iw, int ih, Faults &faults) {
    const Plane s2 = scaledPicture(drawn, ws, hs, iw, ih);
    const int w = out.width;
    const int h = out.height;
    if (hs < h / 2) {
        const int D = h / 2 - hs, A = w / 2 - 2 * ws, G = w / 2 - ws;
        for (int i = 0; i < D; i++) {
            const double X = double(A) * i / D;
            const double q = double(i * G) / D;
            const int c1 = int(ws + q / 2) & ~1;
            const int c2 = int(ws + double(i) * ws / D + X / 2) & ~1;
            if (X < 2)
                continue;
            // The inner ends carried on, the same way, to the diagonal
            // (column ws + i * G / D, kept to the left half), as far as
            // the source stays in the scaled picture's rectangle.
            const int reach = std::min(int(ws + double(i) * ws / D + X) - c2, w / 2 - 1 - c2);
            for (int r : {hs + i, h - 1 - hs - i}) {
                resampleLine(out, c2, r, s2, c1, r, int(X), q / X, false, false, faults);
                resampleLine(out, w - 1 - c2, r, s2, w - 1 - c1, r, int(X), q / X, false, false, faults);
                for (int e = int(X) / 2; e <= reach && int(q / X * e) <= w - 1 - ws - c1; e++) {
                    out.at(c2 + e, r) = s2.at(c1 + int(q / X * e), r);
                    out.at(w - 1 - c2 - e, r) = s2.at(w - 1 - c1 - int(q / X * e), r);
                }
            }
        }
    }
    if (ws < w / 2) {
        const int E = w / 2 - ws, R = h / 2 - hs, B = h / 2 - 2 * hs;
        for (int x = ws; x < w / 2; x++) {
            const int j = x - ws;
            const double Y = double(B) * j / E;
            const double q = double(R) * j / E;
            const int r1 = int(hs + q / 2);
            const int r2 = int(hs + double(j) * hs / E + Y / 2);
            if (Y < 2)
                continue;
            resampleLine(out, x, r2, s2, x, r1, int(Y), q / Y, true, false, faults);
            resampleLine(out, w - 1 - x, r2, s2, w - 1 - x, r1, int(Y), q / Y, true, false, faults);
            resampleLine(out, x, h - 1 - r2, s2, x, h - 1 - r1, int(Y), q / Y, true, false, faults);
            resampleLine(out, w - 1 - x, h - 1 - r2, s2, w - 1 - x, h - 1 - r1, int(Y), q / Y, true, false, faults);
            // On to the diagonal, row hs + j * R / E, kept to the upper half.
            const int reach = std::min(int(hs + double(j) * hs / E + Y) - r2, h / 2 - 1 - r2);
            for (int e = int(Y) / 2; e <= reach && int(q / Y * e) <= h - 1 - hs - r1; e++)
                for (int c : {x, w - 1 - x}) {
                    out.at(c, r2 + e) = s2.at(c, r1 + int(q / Y * e));
                    out.at(c, h - 1 - r2 - e) = s2.at(c, h - 1 - r1 - int(q / Y * e));
                }
        }
    }
}

void drawFlaps(Plane &out, const Plane &drawn, int ws, int hs, Faults &faults) {
    const int w = out.width;
    const int h = out.height;
    const double vf = double(h) / (h - 4 * hs);
    const double hf = double(w) / (w - 4 * ws);
    // Up to the middle column and row, where the flaps of either half meet.
    for (int x = 0; x <= w / 2; x++) {
        const int a = x * (h / 2 - 2 * hs), n = a / (w / 2), d = a / w, sr = (x * h / w) / 2;
        resampleLine(out, x, d, drawn, x, sr, n, vf, true, true, faults);
        resampleLine(out, w - x, d, drawn, w - x, sr, n, vf, true, true, faults);
        resampleLine(out, x, h - d, drawn, x, h - sr, n, vf, true, true, faults);
        resampleLine(out, w - x, h - d, drawn, w - x, h - sr, n, vf, true, true, faults);
    }
    for (int y = 0; y <= h / 2; y++) {
        const int a = y * (w / 2 - 2 * ws), n = a / (h / 2), d = a / h, sc = (y * w / h) / 2;
        resampleLine(out, d, y, drawn, sc, y, n, hf, false, true, faults);
        resampleLine(out, d, h - y, drawn, sc, h - y, n, hf, false, true, faults);
        resampleLine(out, w - d, y, drawn, w - sc, y, n, hf, false, true, faults);
        resampleLine(out, w - d, h - y, drawn, w - sc, h - y, n, hf, false, true, faults);
    }
}

// A piece of plane-0 samples lo .. hi of a line, squeezed by f about
// plane-0 sample `centre` from plane-0 source `source`, as a colour line
// (shift, `length` samples) draws it: the colour samples whose top-left
// plane-0 sample lies in the piece, squeezed by f about the first of them
// at or after the centre, from the colour sample nearest to where that
// one's top-left sample would take its source. Samples whose source lies
// outside the line are left out, or (clamped) take its end.
template <typename Get, typename Put>
void colourPiece(int length0, int length, int centre, int source, int lo, int hi, double f, int shift, bool clamped,
                 Get get, Put put) {
    const int first = (std::max(lo, 0) + (1 << shift) - 1) >> shift;
    const int end = (std::min(hi, length0 - 1) + (1 << shift)) >> shift;
    if (end <= first)
        return;
    const int middle = std::clamp((centre + (1 << shift) - 1) >> shift, first, end - 1);
    const int from = int(std::floor((source + f * ((middle << shift) - centre)) / (1 << shift) + 0.5));
    for (int x = first; x < end; x++) {
        const int p = int(f * std::abs(x - middle));
        int at = x < middle ? from - p : from + p;
        if (clamped)
            at = std::clamp(at, 0, length - 1);
        if (at >= 0 && at < length)
            put(x, get(at));
    }
}

// The flaps of a colour plane follow plane 0's (inset ws, hs of plane 0,
// which is w0 x h0): the plane's columns and rows whose top-left plane-0
// column or row holds a piece hold it, over the samples whose top-left
// plane-0 samples it covers. A column piece's sample takes the plane's
// sample of its top-left sample's plane-0 source row; a row piece is
// squeezed by the plane-0 factor about the first of its samples at or after
// the plane-0 centre, from the plane sample nearest to where that one's
// top-left sample would take its source. Samples whose source lies outside
// the plane are left out.
void drawColourFlaps(Plane &out, const Plane &drawn, int ws, int hs, int w0, int h0, int sw, int sh) {
    const double vf = double(h0) / (h0 - 4 * hs);
    const double hf = double(w0) / (w0 - 4 * ws);
    auto columnPiece = [&](int column, int centre, int source, int half) {
        if (column >= w0 || column % (1 << sw) != 0)
            return;
        for (int y = 0; y < out.height; y++) {
            const int e = (y << sh) - centre;
            if (std::abs(e) > half - 1 || (y << sh) >= h0)
                continue;
            const int p = int(vf * std::abs(e));
            const int from = e < 0 ? source - p : source + p;
            if (from >= 0 && from < h0)
                out.at(column >> sw, y) = drawn.at(column >> sw, from >> sh);
        }
    };
    for (int x = 0; x <= w0 / 2; x++) {
        const int a = x * (h0 / 2 - 2 * hs), n = a / (w0 / 2), d = a / w0, sr = (x * h0 / w0) / 2;
        for (int column : {x, w0 - x}) {
            columnPiece(column, d, sr, n / 2);
            columnPiece(column, h0 - d, h0 - sr, n / 2);
        }
    }
    auto rowPiece = [&](int y, int centre, int source, int half) {
        colourPiece(
            w0, out.width, centre, source, centre - (half - 1), centre + (half - 1), hf, sw, false,
            [&](int at) { return drawn.at(at, y); }, [&](int x, double v) { out.at(x, y) = v; });
    };
    for (int y = 0; y <= h0 / 2; y++) {
        const int a = y * (w0 / 2 - 2 * ws), n = a / (h0 / 2), d = a / h0, sc = (y * w0 / h0) / 2;
        if (n < 2 || y % (1 << sh) != 0)
            continue;
        for (int row : {y, h0 - y}) {
            rowPiece(row >> sh, d, sc, n / 2);
            rowPiece(row >> sh, w0 - d, w0 - sc, n / 2);
        }
    }
}

// The star of a colour plane follows plane 0's (inset ws, hs of plane 0,
// which is w0 x h0): the colour lines whose top-left plane-0 line holds a
// piece hold it, as colourPiece draws it, from the scaled colour picture,
// whose sample (x, y) shows the drawn picture's colour where plane 0's
// scaled picture at (x << sw, y << sh) shows the drawn picture; the column
// pieces over the row pieces, their sources clamped to the plane.
void drawColourStar(Plane &out, const Plane &drawn, int ws, int hs, int w0, int h0, int sw, int sh) {
    const int iw = w0 - 2 * ws, ih = h0 - 2 * hs;
    if (iw <= 0 || ih <= 0)
        return;  // no piece
    const int srcRows = h0 & ~1, dstRows = ih & ~1, srcCols = w0 & ~1, dstCols = iw & ~1;
    const bool scaled = srcRows >= 2 && dstRows >= 2 && srcCols >= 2 && dstCols >= 2;
    // Outside the star's rectangle, its edge (clamped).
    auto drawnColumn = [&](int sx) {
        return scaled ? int(double(srcCols) / dstCols * std::clamp(sx - ws, 0, dstCols - 1))
                      : std::clamp(sx, ws, w0 - 1 - ws);
    };
    auto drawnRow = [&](int sy) {
        return scaled ? int(double(srcRows) / dstRows * std::clamp(std::min(sy - hs, ih - 1), 0, dstRows - 1))
                      : std::clamp(sy, hs, h0 - 1 - hs);
    };
    Plane picture(out.width, out.height, 0);
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++)
            picture.at(x, y) = drawn.at(drawnColumn(x << sw) >> sw, drawnRow(y << sh) >> sh);
    auto carried = [](int half, int reach, int srcLast, double f) {
        int last = half - 1;
        for (int e = std::max(half, 0); e <= reach && int(f * e) <= srcLast; e++)
            last = e;
        return last;
    };
    if (hs < h0 / 2) {
        const int D = h0 / 2 - hs, A = w0 / 2 - 2 * ws, G = w0 / 2 - ws;
        for (int y = 0; y < out.height; y++) {
            const int r = y << sh, i = r < h0 / 2 ? r - hs : h0 - 1 - hs - r;
            if (i < 0 || i >= D)
                continue;
            const double X = double(A) * i / D, q = double(i * G) / D;
            if (X < 2)
                continue;
            const int c1 = int(ws + q / 2) & ~1, c2 = int(ws + double(i) * ws / D + X / 2) & ~1, half = int(X) / 2;
            const int reach = std::min(int(ws + double(i) * ws / D + X) - c2, w0 / 2 - 1 - c2);
            const int last = carried(half, reach, w0 - 1 - ws - c1, q / X);
            auto get = [&](int at) { return picture.at(at, y); };
            auto put = [&](int x, double v) { out.at(x, y) = v; };
            colourPiece(w0, out.width, c2, c1, c2 - (half - 1), c2 + last, q / X, sw, false, get, put);
            colourPiece(w0, out.width, w0 - 1 - c2, w0 - 1 - c1, w0 - 1 - c2 - last, w0 - 1 - c2 + (half - 1),
                        q / X, sw, false, get, put);
        }
    }
    if (ws < w0 / 2) {
        const int E = w0 / 2 - ws, R = h0 / 2 - hs, B = h0 / 2 - 2 * hs;
        for (int c = 0; c < out.width; c++) {
            const int x = (c << sw) < w0 / 2 ? c << sw : w0 - 1 - (c << sw);
            if (x < ws || x >= w0 / 2)
                continue;
            const int j = x - ws;
            const double Y = double(B) * j / E, q = double(R) * j / E;
            if (Y < 2)
                continue;
            const int r1 = int(hs + q / 2), r2 = int(hs + double(j) * hs / E + Y / 2), half = int(Y) / 2;
            const int reach = std::min(int(hs + double(j) * hs / E + Y) - r2, h0 / 2 - 1 - r2);
            const int last = carried(half, reach, h0 - 1 - hs - r1, q / Y);
            auto get = [&](int at) { return picture.at(c, at); };
            auto put = [&](int y, double v) { out.at(c, y) = v; };
            colourPiece(h0, out.height, r2, r1, r2 - (half - 1), r2 + last, q / Y, sh, true, get, put);
            colourPiece(h0, out.height, h0 - 1 - r2, h0 - 1 - r1, h0 - 1 - r2 - last, h0 - 1 - r2 + (half - 1), q / Y,
                        sh, true, get, put);
        }
    }
}

struct Options {
    bool crumple;
    bool emerge;
};

std::vector<Plane> expectedFrame(const VSAPI *api, const VSFrameRef *a, const VSFrameRef *b, int n, int k,
                                 const Options &o, Faults &faults) {
    const VSFormat *f = api->getFrameFormat(a);
    const int width = api->getFrameWidth(a, 0);
    const int height = api->getFrameHeight(a, 0);
    const Insets in = insetsOf(width, height, n, k, o.emerge);
    std::vector<Plane> out = planesOf(api, o.emerge ? b : a);
    const std::vector<Plane> drawn = planesOf(api, o.emerge ? a : b);
    auto draw = [&](Plane &to, const Plane &from, int sw, int sh) {
        if (o.crumple && (sw > 0 || sh > 0))
            drawColourStar(to, from, in.insetW, in.insetH, width, height, sw, sh);
        else if (o.crumple)
            drawStar(to, from, in.insetW, in.insetH, width - 2 * in.insetW, height - 2 * in.insetH, faults);
        else if (sw > 0 || sh > 0)
            drawColourFlaps(to, from, in.insetW, in.insetH, width, height, sw, sh);
        else
            drawFlaps(to, from, in.insetW, in.insetH, faults);
    };
    for (int p = 0; p < f->numPlanes; p++)
        draw(out[p], drawn[p], p ? f->subSamplingW : 0, p ? f->subSamplingH : 0);
    return out;
}

::testing::AssertionResult samePlanes(const std::vector<Plane> &got, const std::vector<Plane> &expected) {
    for (size_t p = 0; p < expected.size(); p++)
        for (int y = 0; y < expected[p].height; y++)
            for (int x = 0; x < expected[p].width; x++)
                if (!(got[p].at(x, y) == expected[p].at(x, y)))
                    return ::testing::AssertionFailure() << "plane " << p << " (" << x << ", " << y << ") is "
                                                         << got[p].at(x, y) << ", expected " << expected[p].at(x, y);
    return ::testing::AssertionSuccess();
}

class Crumple : public PluginTest {
  protected:
    FilterResult crumple(const VSFormat *format, int width, int height, int frames, int fps, const Options &o) {
        a = makeClip(format, width, height, frames, fps, 1, "A");
        b = makeClip(format, width, height, frames, fps, 1, "B");
        return callFilter("Crumple",
                          {{"clip", a}, {"clipb", b}, {"crumple", int(o.crumple)}, {"emerge", int(o.emerge)}});
    }
    // A fetched transition frame k (output frame k) against the model.
    ::testing::AssertionResult drawnAsModelled(const Frame &got, int n, int k, const Options &o) {
        Frame fromA = getFrame(a, k);
        Frame fromB = getFrame(b, k);
        if (sourceOf(got) != sourceOf(o.emerge ? fromB : fromA))
            return ::testing::AssertionFailure() << "properties of " << sourceOf(got);
        Faults faults;
        const std::vector<Plane> expected = expectedFrame(api(), fromA, fromB, n, k, o, faults);
        if (faults.unwrittenReads || faults.outsideStar)
            return ::testing::AssertionFailure()
                   << "the model read " << faults.unwrittenReads << " unwritten scratch samples and left the plane "
                   << faults.outsideStar << " times";
        return samePlanes(planesOf(api(), got), expected);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    Node a, b;
};

struct GeometryCase {
    const char *what;
    int width;
    int height;
    int n;
    int k;
    bool emerge;
    int insetW, insetH;
    int iw, ih;              // the scaled picture in plane 0, before rounding to even
    int chromaIw, chromaIh;  // in 4:2:0 colour planes
    double vf, hf;           // flap squeezes in plane 0
};

const GeometryCase kGeometry[] = {
    // 13 * 1920 / 104 = 240 and 13 * 1080 / 104 = 135: the picture scaled to
    // 1440 x 810 at (240, 135); the colour planes take insets 120 and 67 and
    // 720 x 405, scaled to 720 x 404. The flaps squeeze by 1080 / 540 and
    // 1920 / 960, 270 rows deep at the middle column.
    {"clip A crumpling at k 12", 1920, 1080, 25, 12, true, 240, 135, 1440, 810, 720, 405, 2.0, 2.0},
    // 480 - 240 and 270 - 135: the same geometry with clip B drawn.
    {"clip B growing at k 12", 1920, 1080, 25, 12, false, 240, 135, 1440, 810, 720, 405, 2.0, 2.0},
    // 4 * 96 / 36 = 10, 4 * 54 / 36 = 6; 27-row colour planes scale to 21 rows.
    {"a small frame at k 3", 96, 54, 8, 3, true, 10, 6, 76, 42, 38, 21, 54.0 / 30, 96.0 / 56},
    // 6 * 46 / 36 = 7 and 6 * 30 / 36 = 5 become 11 - 7 = 4 and 7 - 5 = 2.
    {"clip B over clip A on a frame of odd halves at k 5", 46, 30, 8, 5, false, 4, 2, 38, 26, 19, 13, 30.0 / 22,
     46.0 / 30},
};

TEST(CrumpleGeometry, ModelGivesTheHandWorkedNumbers) {
    for (const GeometryCase &c : kGeometry) {
        SCOPED_TRACE(c.what);
        const Insets in = insetsOf(c.width, c.height, c.n, c.k, c.emerge);
        EXPECT_FALSE(in.degenerate);
        EXPECT_EQ(in.insetW, c.insetW);
        EXPECT_EQ(in.insetH, c.insetH);
        EXPECT_EQ(c.width - 2 * in.insetW, c.iw);
        EXPECT_EQ(c.height - 2 * in.insetH, c.ih);
        EXPECT_EQ((c.width - 2 * in.insetW) >> 1, c.chromaIw);
        EXPECT_EQ((c.height - 2 * in.insetH) >> 1, c.chromaIh);
        EXPECT_EQ(double(c.height) / (c.height - 4 * in.insetH), c.vf);
        EXPECT_EQ(double(c.width) / (c.width - 4 * in.insetW), c.hf);
    }
}

TEST_F(Crumple, StarAndFlapsInEverySampleKindAndFamily) {
    const std::vector<const VSFormat *> formats = {preset(pfYUV420P8), preset(pfYUV420P16),
                                                   format(cmYUV, stFloat, 32, 1, 1), preset(pfRGB24), preset(pfGray8)};
    for (const GeometryCase &c : kGeometry) {
        for (bool star : {true, false}) {
            for (const VSFormat *f : formats) {
                SCOPED_TRACE(std::string(c.what) + (star ? ", star, " : ", flaps, ") + f->name);
                const Options o{star, c.emerge};
                FilterResult r = crumple(f, c.width, c.height, c.n, c.n, o);
                ASSERT_TRUE(r.ok()) << r.error;
                EXPECT_TRUE(drawnAsModelled(getFrame(r.clip, c.k), c.n, c.k, o));
            }
        }
    }
}

// Hand-worked samples at k 12 on 1920 x 1080, plane 0 (insets 240 and 135).
// Star: row 136 (i = 1) has X = 480 / 405 < 2 and keeps clip B; row 539
// (i = 404) has X = 478.8, c1 = 598 and c2 = 718, so its left piece covers
// columns 480 .. 956 and sample 718 is scratch column 598, which is clip A's
// column trunc((598 - 240) * 4 / 3) = 477 of row trunc(404 * 4 / 3) = 538;
// the mirrored sample 1201 is A's column 1441. Flaps: the middle column 959
// has n = 269 and d = 134 about source row 269, squeezed by 2: rows 1 .. 267,
// row 1 from A's row 269 - 266 = 3 and row 267 from row 535; row 268 keeps B.
TEST_F(Crumple, HandWorkedSamplesAtHalfWay) {
    FilterResult star = crumple(preset(pfGray8), 1920, 1080, 25, 25, {true, true});
    ASSERT_TRUE(star.ok()) << star.error;
    Frame out = getFrame(star.clip, 12);
    Frame fromA = getFrame(a, 12);
    Frame fromB = getFrame(b, 12);
    EXPECT_TRUE(sameRow(out, 136, fromB, 136, 0));
    EXPECT_TRUE(sameRect(out, 0, 0, 539, fromB, 0, 539, 480, 1));
    EXPECT_EQ(sampleAt(out, 0, 718, 539), sampleAt(fromA, 0, 477, 538));
    EXPECT_EQ(sampleAt(out, 0, 1201, 539), sampleAt(fromA, 0, 1441, 538));

    FilterResult flaps = crumple(preset(pfGray8), 1920, 1080, 25, 25, {false, true});
    ASSERT_TRUE(flaps.ok()) << flaps.error;
    Frame flapped = getFrame(flaps.clip, 12);
    Frame flapA = getFrame(a, 12);
    Frame flapB = getFrame(b, 12);
    EXPECT_EQ(sampleAt(flapped, 0, 959, 0), sampleAt(flapB, 0, 959, 0));
    EXPECT_EQ(sampleAt(flapped, 0, 959, 1), sampleAt(flapA, 0, 959, 3));
    EXPECT_EQ(sampleAt(flapped, 0, 959, 267), sampleAt(flapA, 0, 959, 535));
    EXPECT_EQ(sampleAt(flapped, 0, 959, 268), sampleAt(flapB, 0, 959, 268));
}

// 64 x 64 over 25 overlap frames: 64 / 104 = 0 at k = 0, so clip A's own
// frame comes back whichever clip would be drawn; at k = 1 both insets are 1. 2000 overlap frames on
// 64 x 48: the inset first reaches a row at k = 166 (167 * 48 / 8004 = 1).
TEST_F(Crumple, ZeroInsetsGiveClipAsOwnFrame) {
    struct Case {
        int width, height, n, k;
        bool own;
    };
    for (const Case &c : {Case{64, 64, 25, 0, true}, Case{64, 64, 25, 1, false}, Case{64, 48, 2000, 165, true},
                          Case{64, 48, 2000, 166, false}}) {
        for (bool emerge : {true, false}) {
            for (bool star : {true, false}) {
                Node sourceA = makeClip(preset(pfYUV420P8), c.width, c.height, c.n, c.n, 1, "A");
                Node sourceB = makeClip(preset(pfYUV420P8), c.width, c.height, c.n, c.n, 1, "B");
                Node heldA = Node(standin::holdFrames(host(), sourceA, c.n));
                Node heldB = Node(standin::holdFrames(host(), sourceB, c.n));
                FilterResult r = callFilter(
                    "Crumple", {{"clip", heldA}, {"clipb", heldB}, {"emerge", int(emerge)}, {"crumple", int(star)}});
                ASSERT_TRUE(r.ok()) << r.error;
                Frame got = getFrame(r.clip, c.k);
                Frame ownA = getFrame(heldA, c.k);
                EXPECT_EQ(sameFrameObject(api(), got, ownA), c.own)
                    << c.n << " frames, k " << c.k << " emerge " << emerge << " star " << star;
            }
        }
    }
}

// Planes down to the smallest that draw, odd sizes (a 9 x 68 plane has flap
// pieces reaching two rows past the bottom and one above the top), every
// subsampling with colour planes smaller than plane 0 (YCoCg too), both
// modes and roles, all frames fetched from eight threads: each one as
// modelled, and the fixture's guard bytes and ledger intact.
TEST_F(Crumple, SmallAndOddPlanesInEveryOption) {
    struct Shape {
        const VSFormat *format;
        int width;
        int height;
    };
    const std::vector<Shape> shapes = {
        {preset(pfGray8), 1, 1},
        {preset(pfGray8), 5, 5},
        {preset(pfGrayS), 9, 9},
        {preset(pfGray16), 9, 68},
        {preset(pfRGB24), 10, 11},
        {preset(pfRGB24), 13, 7},
        {preset(pfYUV444P16), 11, 5},
        {preset(pfYUV420P8), 10, 16},
        {preset(pfYUV420P8), 42, 26},
        {preset(pfYUV410P8), 20, 32},
        {preset(pfYUV411P8), 24, 13},
        {preset(pfYUV422P10), 18, 9},
        {format(cmYCoCg, stInteger, 8, 1, 1), 10, 6},
        {format(cmYCoCg, stFloat, 32, 2, 2), 24, 28},
        {format(cmYCoCg, stInteger, 16, 0, 4), 9, 32},
    };
    const int n = 8;
    for (const Shape &s : described(shapes)) {
        for (const Options o :
             {Options{true, true}, Options{true, false}, Options{false, true}, Options{false, false}}) {
            SCOPED_TRACE(std::string(s.format->name) + " " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                         (o.crumple ? " star" : " flaps") + " emerge " + std::to_string(o.emerge));
            FilterResult r = crumple(s.format, s.width, s.height, n, n, o);
            ASSERT_TRUE(r.ok()) << r.error;
            const std::vector<int> order = shuffledFrames(n, 5);
            std::vector<Frame> frames = getFrames(r.clip, order, 8);
            ASSERT_EQ(frames.size(), size_t(n));
            for (size_t i = 0; i < order.size(); i++) {
                const int k = order[i];
                if (insetsOf(s.width, s.height, n, k, o.emerge).degenerate)
                    EXPECT_EQ(sourceOf(frames[i]), "A:" + std::to_string(k));
                else
                    EXPECT_TRUE(drawnAsModelled(frames[i], n, k, o)) << "k " << k;
            }
        }
    }
}

// Where the drawn pieces meet they meet without a gap: over every frame of a
// 25-frame transition on flat clips (the drawn picture 200, the background
// 40), no background sample lies in a crack of the drawn picture. A crack
// sample of the star has the drawn picture within three samples toward the
// frame's side edge and within three toward its top or bottom edge (between
// the star's row pieces and column pieces, along the diagonals); one of the
// flaps has the drawn picture on both sides, along its row or its column
// (where the flaps of either half meet, at the middle column and row).
TEST_F(Crumple, DrawnPiecesMeetWithoutAGap) {
    auto flat = [&](int width, int height, uint8_t value, const char *name) {
        return makeFlatClip(preset(pfGray8), width, height, 25, value, name);
    };
    for (const auto &[width, height] : {std::pair{1280, 720}, std::pair{173, 97}}) {
        for (bool star : {true, false}) {
            for (bool emerge : {true, false}) {
                Node clipA = flat(width, height, emerge ? 200 : 40, "A");
                Node clipB = flat(width, height, emerge ? 40 : 200, "B");
                FilterResult r = callFilter(
                    "Crumple", {{"clip", clipA}, {"clipb", clipB}, {"crumple", int(star)}, {"emerge", int(emerge)}});
                ASSERT_TRUE(r.ok()) << r.error;
                int cracks = 0;
                std::string first;
                for (int k = 0; k < 25; k++) {
                    Frame out = getFrame(r.clip, k);
                    auto drawnAt = [&](int x, int y) {
                        return x >= 0 && y >= 0 && x < width && y < height && sampleAt(out, 0, x, y) == 200;
                    };
                    for (int y = 1; y < height - 1; y++)
                        for (int x = 1; x < width - 1; x++) {
                            if (drawnAt(x, y))
                                continue;
                            bool crack = false;
                            if (star) {
                                const int towardSide = x < width / 2 ? -1 : 1;
                                const int towardEnd = y < height / 2 ? -1 : 1;
                                bool side = false, end = false;
                                for (int d = 1; d <= 3; d++) {
                                    side = side || drawnAt(x + d * towardSide, y);
                                    end = end || drawnAt(x, y + d * towardEnd);
                                }
                                crack = side && end;
                            } else {
                                crack = (drawnAt(x - 1, y) && drawnAt(x + 1, y)) ||
                                        (drawnAt(x, y - 1) && drawnAt(x, y + 1));
                            }
                            if (crack && cracks++ == 0)
                                first = "k " + std::to_string(k) + " (" + std::to_string(x) + ", " +
                                        std::to_string(y) + ")";
                        }
                }
                EXPECT_EQ(cracks, 0) << width << "x" << height << (star ? " star" : " flaps") << " emerge "
                                     << emerge << ": first at " << first;
            }
        }
    }
}

TEST_F(Crumple, SwitchesTakeAnyNonZeroValueAsTrue) {
    const VSFormat *f = preset(pfYUV420P8);
    Node clipA = makeClip(f, 64, 48, 16, 16, 1, "A");
    Node clipB = makeClip(f, 64, 48, 16, 16, 1, "B");
    auto frameWith = [&](std::vector<Arg> options) {
        options.insert(options.begin(), {{"clip", clipA}, {"clipb", clipB}});
        FilterResult r = callFilter("Crumple", options);
        EXPECT_TRUE(r.ok()) << r.error;
        return getFrame(r.clip, 8);
    };
    for (const char *key : {"crumple", "emerge"}) {
        Frame on = frameWith({{key, 1}});
        EXPECT_FALSE(sameFrame(on, frameWith({{key, 0}}))) << key;
        EXPECT_TRUE(sameFrame(on, frameWith({}))) << key << " absent";
        for (int64_t value : {int64_t(2), int64_t(-1), int64_t(1) << 32})
            EXPECT_TRUE(sameFrame(on, frameWith({{key, value}}))) << key << " = " << value;
    }
}

TEST_F(Crumple, CreationChecksAndTheirMessages) {
    const std::string overlapMessage =
        "Crumple: overlap must result in atleast 8 frames and clips must have at least frames equal to overlap ";
    struct Case {
        const char *what;
        int formatA;  // 0: variable format
        int formatB;
        int framesB;
        double overlap;  // seconds at 25 fps
        std::string error;
    };
    const Case cases[] = {
        {"eight frames", pfYUV420P8, pfYUV420P8, 30, 0.32001, ""},
        {"seven frames", pfYUV420P8, pfYUV420P8, 30, 0.3, overlapMessage},
        {"clip B shorter than the overlap", pfYUV420P8, pfYUV420P8, 20, 1.0, overlapMessage},
        {"formats differ", pfYUV420P8, pfYUV420P16, 30, 1.0, "Crumple: both clips must have identical formats "},
        {"variable format", 0, pfYUV420P8, 30, 1.0, "Crumple: only constant format  input supported"},
        {"half floats are moved like any sample", pfGrayH, pfGrayH, 30, 1.0, ""},
    };
    for (const Case &c : cases) {
        Node clipA = makeClip(c.formatA ? preset(c.formatA) : nullptr, 64, 48, 30, 25, 1, "A");
        Node clipB = makeClip(preset(c.formatB), 64, 48, c.framesB, 25, 1, "B");
        FilterResult r = callFilter("Crumple", {{"clip", clipA}, {"clipb", clipB}, {"overlap", c.overlap}});
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.ok(), c.error.empty()) << c.what;
    }
}

}  // namespace
