// Whole planes as arrays of samples, for tests that work a transition frame
// out sample by sample and compare it with the plug-in's. Every access is
// checked: a model that reaches outside a plane throws, and the test fails.
#pragma once

#include <plugin_test.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin::test {

struct PlaneSamples {
    int width = 0;
    int height = 0;
    std::vector<double> v;

    double &at(int x, int y) {
        if (x < 0 || x >= width || y < 0 || y >= height)
            throw std::out_of_range("sample (" + std::to_string(x) + ", " + std::to_string(y) + ") of a " +
                                    std::to_string(width) + "x" + std::to_string(height) + " plane");
        return v[size_t(y) * width + x];
    }
    double at(int x, int y) const { return const_cast<PlaneSamples *>(this)->at(x, y); }
};

inline PlaneSamples planeSamples(const VSFrameRef *frame, int plane) {
    PlaneSamples s;
    const VSAPI *api = hostApi();
    s.width = api->getFrameWidth(frame, plane);
    s.height = api->getFrameHeight(frame, plane);
    s.v.resize(size_t(s.width) * s.height);
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++)
            s.v[size_t(y) * s.width + x] = sampleAt(frame, plane, x, y);
    return s;
}

// A line of a plane: row `index` when `rows`, else column `index`.
struct LineRef {
    PlaneSamples *plane;
    bool rows;
    int index;
    int length() const { return rows ? plane->width : plane->height; }
    double &operator[](int pos) const { return rows ? plane->at(pos, index) : plane->at(index, pos); }
};

// One line read from a frame, on its own.
struct LineSamples {
    std::vector<double> v;
    int length() const { return int(v.size()); }
    double &operator[](int pos) { return v.at(size_t(pos)); }
    double operator[](int pos) const { return v.at(size_t(pos)); }
};

inline LineSamples lineSamples(const VSFrameRef *frame, int plane, bool rows, int index) {
    const VSAPI *api = hostApi();
    const int length = rows ? api->getFrameWidth(frame, plane) : api->getFrameHeight(frame, plane);
    LineSamples line{std::vector<double>(size_t(length))};
    for (int pos = 0; pos < length; pos++)
        line.v[size_t(pos)] = rows ? sampleAt(frame, plane, pos, index) : sampleAt(frame, plane, index, pos);
    return line;
}

// The line resampling: destination offsets +-i about dstCentre take source
// offsets +-trunc(factor * i), for i < count / 2.
template <typename Dst, typename Src>
void squeezeLine(Dst &&dst, int dstCentre, const Src &src, int srcCentre, int count, double factor) {
    for (int i = 0; i < count / 2; i++) {
        const int p = int(factor * i);
        dst[dstCentre + i] = src[srcCentre + p];
        dst[dstCentre - i] = src[srcCentre - p];
    }
}

template <typename Dst, typename Src>
void copyLine(Dst &&dst, const Src &src) {
    for (int pos = 0; pos < dst.length(); pos++)
        dst[pos] = src[pos];
}

inline ::testing::AssertionResult sameLine(const LineSamples &got, const LineSamples &expected) {
    for (int pos = 0; pos < got.length(); pos++)
        if (!(got[pos] == expected[pos]))
            return ::testing::AssertionFailure()
                   << "sample " << pos << " is " << got[pos] << ", expected " << expected[pos];
    return ::testing::AssertionSuccess();
}

// Every sample equal, or the first one that differs. NaN (the host's junk in
// float frames) never equals anything.
inline ::testing::AssertionResult samePlane(const PlaneSamples &got, const PlaneSamples &expected) {
    if (got.width != expected.width || got.height != expected.height)
        return ::testing::AssertionFailure() << "plane sizes differ";
    for (int y = 0; y < got.height; y++)
        for (int x = 0; x < got.width; x++)
            if (!(got.at(x, y) == expected.at(x, y)))
                return ::testing::AssertionFailure()
                       << "sample (" << x << ", " << y << ") is " << got.at(x, y) << ", expected " << expected.at(x, y);
    return ::testing::AssertionSuccess();
}

// Where each plane-0 sample of a frame comes from, for models of colour
// planes that follow plane 0: run the plane-0 model on planes of positions,
// clip A's sample (x, y) standing as y * width + x and clip B's as
// -(y * width + x) - 1, and anything else it writes (a dark value) as
// kNoClip.
constexpr double kNoClip = 1e15;

inline PlaneSamples positionsOf(int width, int height, bool clipB) {
    PlaneSamples s{width, height, std::vector<double>(size_t(width) * height)};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const double at = double(y) * width + x;
            s.at(x, y) = clipB ? -at - 1 : at;
        }
    return s;
}

// A colour plane (shifts shiftW, shiftH) of the frame whose plane 0 comes
// from `sources`: each sample shows what the plane-0 sample at the top-left
// of its block shows, clip A's or clip B's plane-0 source (sx, sy) taken to
// this plane as (toPlaneX(sx, sy), toPlaneY(sx, sy)) (shifted right by
// default), or `dark` where plane 0 shows no clip.
using ToPlane = std::function<int(int sx, int sy)>;

inline PlaneSamples colourFollowingPlaneZero(const PlaneSamples &sources, const PlaneSamples &a, const PlaneSamples &b,
                                             int shiftW, int shiftH, double dark, ToPlane toPlaneX = nullptr,
                                             ToPlane toPlaneY = nullptr) {
    if (!toPlaneX)
        toPlaneX = [shiftW](int sx, int) { return sx >> shiftW; };
    if (!toPlaneY)
        toPlaneY = [shiftH](int, int sy) { return sy >> shiftH; };
    PlaneSamples out{a.width, a.height, std::vector<double>(a.v.size())};
    for (int y = 0; y < out.height; y++)
        for (int x = 0; x < out.width; x++) {
            const double v = sources.at(x << shiftW, y << shiftH);
            if (v == kNoClip) {
                out.at(x, y) = dark;
                continue;
            }
            const int64_t at = v >= 0 ? int64_t(v) : -int64_t(v) - 1;
            const int sx = int(at % sources.width), sy = int(at / sources.width);
            out.at(x, y) = (v >= 0 ? a : b).at(toPlaneX(sx, sy), toPlaneY(sx, sy));
        }
    return out;
}

}  // namespace standin::test
