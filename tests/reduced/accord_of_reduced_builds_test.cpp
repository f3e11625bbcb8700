// Accord of the 13-filter and the 2-filter build through their plug-ins: the
// pleats only shaded, never creased, and the lower of two bands of rows
// pleated upward from the plane's last row. Hand-worked band geometry of
// 1080p frames with 25 overlap frames, in both builds and every sample kind.
#include "../fold/accord_model.h"

#include <plugin_test.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace standin::test;
using accord_model::PlaneGeometry;
using accord_model::Pleats;

namespace {

struct GeometryCase {
    const char *what;
    int dir, twin, open, k;
    float shade;
    PlaneGeometry luma;
    PlaneGeometry chroma;  // 4:2:0 chroma: squeezed, never shaded
};

// 1920 x 1080, 25 overlap frames: foldsV = 66, foldsH = 120.
// clang-format off
const GeometryCase kGeometry[] = {
    // bandV = 32: clip B squeezed into rows 1 .. 31 by 33.75; row 0 keeps
    // clip A, shaded by 0.75, where the full build creases it to 0.
    {"clip B unfolding from the top at k 0", 0, 0, 0, 0, 0.75f,
     {33.75, 66, 32, {{16, 540, 16, 0, 1}}},
     {33.75, 66, 16, {{8, 270, 8, 0, 1}}}},
    // bandV = 576 folding away, 288 a band, 33 folds each. The lower band's
    // pleats run up from row 1079: line l is row 1079 - l, down to row 792,
    // the mirror image of the upper band's rows 0 .. 287.
    {"clip A folding to the top and bottom at k 12", 0, 1, 1, 12, 0.88f,
     {1.875, 33, 288, {{144, 270, 144, 0, 1}, {935, 810, 144, 1079, -1}}},
     {1.875, 33, 144, {{72, 135, 72, 0, 1}, {467, 405, 72, 539, -1}}}},
    // bandV = 504 unfolding, 252 a band.
    {"clip B unfolding from the top and bottom at k 12", 0, 1, 0, 12, 0.87f,
     {float(float(1080.0 / 252) * 0.5), 33, 252, {{126, 270, 126, 0, 1}, {953, 810, 126, 1079, -1}}},
     {float(float(1080.0 / 252) * 0.5), 33, 126, {{63, 135, 63, 0, 1}, {476, 405, 63, 539, -1}}}},
    // bandH = 1000 folding away, 500 a band, 60 folds each: the right band
    // is pleated from column 1419 rightward, as in the full build, only
    // without creases.
    {"defaults at k 12", 1, 1, 1, 12, 0.88f,
     {1.92f, 60, 500, {{250, 480, 250, 0, 1}, {1669, 1440, 250, 1419, 1}}},
     {1.92f, 60, 250, {{125, 240, 125, 0, 1}, {834, 720, 125, 709, 1}}}},
};
// clang-format on

// Both reduced builds, in turn.
class ReducedAccord : public PluginTest, public ::testing::WithParamInterface<const char *> {
protected:
    std::string pluginPath() const override { return GetParam(); }

    FilterResult accord(const VSFormat *format, int width, int height, int fps, std::vector<Arg> options) {
        a = makeClip(format, width, height, fps, fps, 1, "A");
        b = makeClip(format, width, height, fps, fps, 1, "B");
        options.insert(options.begin(), {{"clip", a}, {"clipb", b}});
        return callFilter("Accord", options);
    }
    void TearDown() override {
        a.reset();
        b.reset();
        PluginTest::TearDown();
    }

    Node a, b;
};

TEST_P(ReducedAccord, BandsShadedWithoutCreases) {
    const std::vector<const VSFormat *> formats = {preset(pfYUV420P8), preset(pfYUV420P16), preset(pfRGB24),
                                                   preset(pfRGBS)};
    for (const GeometryCase &c : kGeometry) {
        for (const VSFormat *f : formats) {
            SCOPED_TRACE(std::string(c.what) + ", " + f->name);
            FilterResult r = accord(f, 1920, 1080, 25, {{"dir", c.dir}, {"twin", c.twin}, {"open", c.open}});
            ASSERT_TRUE(r.ok()) << r.error;
            Frame out = getFrame(r.clip, c.k);
            Frame fromA = getFrame(a, c.k);
            Frame fromB = getFrame(b, c.k);
            const Frame &folded = c.open ? fromA : fromB;
            const Frame &background = c.open ? fromB : fromA;
            EXPECT_EQ(sourceOf(out), sourceOf(background));
            accord_model::expectBands(out, folded, background, {c.dir != 0, c.shade, c.luma, c.chroma},
                                      Pleats::Shaded);
        }
    }
}

// dir 0, twin 0, 1080 lines at k 0: output row 0 of plane 0 is clip A's row
// 0 (the background, not resampled) times 0.75, never the dark 0.
TEST_P(ReducedAccord, RowZeroIsShadedNotCreased) {
    FilterResult r = accord(preset(pfYUV420P8), 1920, 1080, 25, {{"dir", 0}, {"twin", 0}, {"open", 0}});
    ASSERT_TRUE(r.ok()) << r.error;
    Frame out = getFrame(r.clip, 0);
    Frame fromA = getFrame(a, 0);
    int nonZero = 0;
    for (int x = 0; x < 1920; x++) {
        const double background = sampleAt(fromA, 0, x, 0);
        ASSERT_EQ(sampleAt(out, 0, x, 0), double(int(0.75f * background))) << "column " << x;
        nonZero += background >= 2;
    }
    EXPECT_GT(nonZero, 1000);
}

INSTANTIATE_TEST_SUITE_P(Builds, ReducedAccord, ::testing::Values(MORVANE_PLUGIN_13, MORVANE_PLUGIN_2),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return std::string(info.index == 0 ? "Thirteen" : "Two");
                         });

}  // namespace
