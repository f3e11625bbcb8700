// Accord's transition frame worked out line by line, for the full build and
// the reduced ones alike: bands along the squeeze direction take folded
// lines at trunc(factor * i) from their centres, then every line of an even
// pleat is shaded and, in the full build, the first line of each is creased
// to 0.
#pragma once

#include <plugin_test.h>

#include <cstdint>
#include <string>
#include <vector>

namespace accord_model {

using standin::test::Frame;
using standin::test::sampleAt;

// One band along the squeeze direction: output line dstCentre +-i takes
// folded line srcCentre +-trunc(factor * i) for i < half; line l of its
// pleats is line pleatStart + l * pleatStep.
struct BandLine {
    int dstCentre;
    int srcCentre;
    int half;
    int pleatStart;
    int pleatStep = 1;
};

struct PlaneGeometry {
    double factor;
    int folds;
    int extent;  // lines per band the folds divide
    std::vector<BandLine> bands;
};

// Where output position pos along the squeeze direction takes its folded
// sample from, or -1 outside every band.
inline int foldedPosition(const PlaneGeometry &g, int pos) {
    for (const BandLine &b : g.bands) {
        const int d = pos - b.dstCentre;
        const int i = d < 0 ? -d : d;
        if (i < b.half) {
            const int p = int(g.factor * i);
            return d < 0 ? b.srcCentre - p : b.srcCentre + p;
        }
    }
    return -1;
}

// Line l of a band opens an even fold: l = 2j * E / S.
inline bool isCrease(const PlaneGeometry &g, int l) {
    const int64_t e = g.extent;
    for (int j = 0; j < (g.folds + 1) / 2; j++)
        if (l == 2 * j * e / g.folds)
            return true;
    return false;
}

// Line l lies in an even fold: 2j * E / S <= l < (2j + 1) * E / S.
inline bool inEvenFold(const PlaneGeometry &g, int l) {
    const int64_t e = g.extent;
    for (int j = 0; j < (g.folds + 1) / 2; j++)
        if (l >= 2 * j * e / g.folds && l < (2 * j + 1) * e / g.folds)
            return true;
    return false;
}

// Line l of a band: 'c' creased (where creases are drawn), 's' shaded, '.'
// as squeezed.
inline char pleatOf(const PlaneGeometry &g, int l, bool creased = true) {
    if (creased && isCrease(g, l))
        return 'c';
    return inEvenFold(g, l) ? 's' : '.';
}

// The samples of one line along the squeeze direction: row `cross` for
// bands of columns, column `cross` for bands of rows.
inline std::vector<double> lineOf(const VSFrameRef *frame, int plane, bool horizontal, int cross, int length) {
    std::vector<double> line(length);
    for (int i = 0; i < length; i++)
        line[i] = horizontal ? sampleAt(frame, plane, i, cross) : sampleAt(frame, plane, cross, i);
    return line;
}

inline double shaded(double v, float shade, bool floatSamples) {
    if (floatSamples)
        return double(float(v) * shade);
    return double(int64_t(double(shade) * v));
}

// How a plane's pleats are drawn: not at all (YUV chroma), shaded, or
// shaded and creased.
enum class Pleats { None, Shaded, ShadedAndCreased };

// The output line: the background, the bands squeezed from the folded
// picture, then the pleats.
inline std::vector<double> expectedLine(const PlaneGeometry &g, Pleats pleats, float shade, bool floatSamples,
                                        const std::vector<double> &folded, std::vector<double> line) {
    for (size_t pos = 0; pos < line.size(); pos++)
        if (const int from = foldedPosition(g, int(pos)); from >= 0)
            line[pos] = folded[from];
    if (pleats == Pleats::None)
        return line;
    for (const BandLine &b : g.bands) {
        for (int l = 0; l < g.extent; l++) {
            double &v = line[b.pleatStart + l * b.pleatStep];
            const char pleat = pleatOf(g, l, pleats == Pleats::ShadedAndCreased);
            if (pleat == 'c')
                v = 0.0;
            else if (pleat == 's')
                v = shaded(v, shade, floatSamples);
        }
    }
    return line;
}

inline ::testing::AssertionResult sameLine(const std::vector<double> &got, const std::vector<double> &expected) {
    for (size_t i = 0; i < got.size(); i++)
        if (got[i] != expected[i])
            return ::testing::AssertionFailure()
                   << "position " << i << " is " << got[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

// A transition frame's bands, from the two clips' frames: the first, second,
// middle and last line across the squeeze direction of every plane, plane 0
// (and every plane outside YUV chroma) by the luma geometry with its pleats,
// YUV chroma by the chroma one without.
struct FrameGeometry {
    bool horizontal;  // bands of columns
    float shade;
    const PlaneGeometry &luma;
    const PlaneGeometry &chroma;
};

inline void expectBands(const Frame &out, const Frame &folded, const Frame &background, const FrameGeometry &g,
                        Pleats lumaPleats) {
    const VSFormat *f = out.format();
    const bool yuv = f->colorFamily == cmYUV;
    for (int p = 0; p < f->numPlanes; p++) {
        const bool chroma = yuv && p > 0;
        const int length = g.horizontal ? out.width(p) : out.height(p);
        const int across = g.horizontal ? out.height(p) : out.width(p);
        for (int cross : {0, 1, across / 2, across - 1}) {
            const std::vector<double> expected =
                expectedLine(chroma ? g.chroma : g.luma, chroma ? Pleats::None : lumaPleats, g.shade,
                             f->sampleType == stFloat, lineOf(folded, p, g.horizontal, cross, length),
                             lineOf(background, p, g.horizontal, cross, length));
            EXPECT_TRUE(sameLine(lineOf(out, p, g.horizontal, cross, length), expected))
                << "plane " << p << (g.horizontal ? " row " : " column ") << cross;
        }
    }
}

}  // namespace accord_model
