// Central through the plug-in: hand-worked rectangles, angles, zooms and
// windows of the turn, each frame checked sample by sample against the plain
// model of the drawing in 8-bit, 16-bit and float, 4:2:0, RGB (which turns
// the other way) and Gray (one plane, its window not rounded); the frames
// that give clip A back; small, odd-sized and subsampled planes in every
// option, fetched in parallel; a long overlap whose angle passes 32 bits; and
// the creation messages.
#include <held_clip.h>
#include <plugin_test.h>

#include "turn_model.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace standin::test;

namespace {

std::vector<turnmodel::Plane> planesOf(const VSAPI *api, const VSFrameRef *frame) {
    const VSFormat *f = api->getFrameFormat(frame);
    std::vector<turnmodel::Plane> planes;
    for (int p = 0; p < f->numPlanes; p++) {
        turnmodel::Plane plane{api->getFrameWidth(frame, p), api->getFrameHeight(frame, p), {}};
        const uint8_t *base = api->getReadPtr(frame, p);
        const int stride = api->getStride(frame, p);
        for (int y = 0; y < plane.height; y++) {
            const uint8_t *row = base + ptrdiff_t(y) * stride;
            for (int x = 0; x < plane.width; x++) {
                if (f->bytesPerSample == 4) {
                    float v;
                    std::memcpy(&v, row + 4 * x, 4);
                    plane.v.push_back(v);
                } else if (f->bytesPerSample == 2) {  // 16-bit words, half floats by their bits
                    uint16_t v;
                    std::memcpy(&v, row + 2 * x, 2);
                    plane.v.push_back(v);
                } else {
                    plane.v.push_back(row[x]);
                }
            }
        }
        planes.push_back(std::move(plane));
    }
    return planes;
}

::testing::AssertionResult samePlanes(const std::vector<turnmodel::Plane> &got,
                                      const std::vector<turnmodel::Plane> &expected) {
    for (size_t p = 0; p < expected.size(); p++)
        for (int y = 0; y < expected[p].height; y++)
            for (int x = 0; x < expected[p].width; x++)
                if (got[p].at(x, y) != expected[p].at(x, y))
                    return ::testing::AssertionFailure() << "plane " << p << " (" << x << ", " << y << ") is "
                                                         << got[p].at(x, y) << ", expected " << expected[p].at(x, y);
    return ::testing::AssertionSuccess();
}

struct Options {
    int nturns;
    bool emerge;
    bool resize;
};

// The frame-level numbers of transition frame k.
struct Frame0 {
    int sizeW, sizeH;
    int angle;  // before RGB turns it round
    double zoom;
    int rx, ry, rw, rh;  // the rectangle
};

Frame0 frameNumbers(int width, int height, int n, int k, const Options &o) {
    Frame0 f{};
    f.sizeW = int(int64_t(k + 1) * width / (n + 1));
    f.sizeH = int(int64_t(k + 1) * height / (n + 1));
    f.angle = int(int64_t(o.nturns) * (k + 1) * 360 / (n + 1) % 360);
    f.zoom = !o.resize ? 1.0 : o.emerge ? double(n + 1) / (k + 1) : double(n + 1) / (n - k);
    if (o.emerge) {
        f.rx = (width - f.sizeW) / 2;
        f.ry = (height - f.sizeH) / 2;
        f.rw = f.sizeW;
        f.rh = f.sizeH;
    } else {
        f.rx = f.sizeW / 2;
        f.ry = f.sizeH / 2;
        f.rw = width - f.sizeW;
        f.rh = height - f.sizeH;
    }
    return f;
}

// The expected transition frame k (for frames that draw): the background,
// with the drawn frame's window or its turned picture over it.
std::vector<turnmodel::Plane> expectedFrame(const VSAPI *api, const VSFrameRef *a, const VSFrameRef *b, int n, int k,
                                            const Options &o) {
    const VSFormat *f = api->getFrameFormat(a);
    const int width = api->getFrameWidth(a, 0);
    const int height = api->getFrameHeight(a, 0);
    const Frame0 g = frameNumbers(width, height, n, k, o);
    std::vector<turnmodel::Plane> out = planesOf(api, o.emerge ? a : b);
    const std::vector<turnmodel::Plane> drawn = planesOf(api, o.emerge ? b : a);
    if (!o.resize && o.nturns == 0) {
        for (int p = 0; p < f->numPlanes; p++) {
            const int sw = p ? f->subSamplingW : 0;
            const int sh = p ? f->subSamplingH : 0;
            // The samples whose block's top-left plane-0 sample is inside.
            const auto firstFrom = [](int v, int shift) { return (v + (1 << shift) - 1) >> shift; };
            for (int y = firstFrom(g.ry, sh); y < firstFrom(g.ry + g.rh, sh); y++)
                for (int x = firstFrom(g.rx, sw); x < firstFrom(g.rx + g.rw, sw); x++)
                    out[p].at(x, y) = drawn[p].at(x, y);
        }
        return out;
    }
    const int angle = f->colorFamily == cmRGB ? -g.angle : g.angle;
    turnmodel::turn(out, drawn, o.resize ? width : g.rw, o.resize ? height : g.rh, f->subSamplingW, f->subSamplingH,
                    angle, g.zoom);
    return out;
}

class Central : public PluginTest {
  protected:
    // Clips of `frames` frames at `fps`, so that the default overlap of one
    // second is `fps` transition frames, and output frame k is transition k
    // when frames = fps.
    FilterResult central(const VSFormat *format, int width, int height, int frames, int fps, const Options &o) {
        a = makeClip(format, width, height, frames, fps, 1, "A");
        b = makeClip(format, width, height, frames, fps, 1, "B");
        return callFilter(
            "Central",
            {{"clip", a}, {"clipb", b}, {"nturns", o.nturns}, {"emerge", int(o.emerge)}, {"resize", int(o.resize)}});
    }
    // Output frame `out` against the model, as transition frame k.
    ::testing::AssertionResult drawsAsModelled(VSNodeRef *clip, int out, int n, int k, const Options &o) {
        return drawnAsModelled(getFrame(clip, out), out, n, k, o);
    }
    ::testing::AssertionResult drawnAsModelled(const Frame &got, int out, int n, int k, const Options &o) {
        Frame fromA = getFrame(a, out);
        Frame fromB = getFrame(b, k);
        if (sourceOf(got) != sourceOf(o.emerge ? fromA : fromB))
            return ::testing::AssertionFailure() << "properties of " << sourceOf(got);
        return samePlanes(planesOf(api(), got), expectedFrame(api(), fromA, fromB, n, k, o));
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
    Options options;
    int k;
    int sizeW, sizeH;
    int angle;
    double zoom;
    int rx, ry, rw, rh;
    // The turn's reach and its windows in the three-plane and the one-plane
    // forms; -1 for the plain window.
    int reach;
    int halfW3, halfH3;
    int halfW1, halfH1;
};

// One case to a row or two.
// clang-format off
const GeometryCase kGeometry[] = {
    // The diagonal is 2202.9; 550 rounds to 548 across, 540 down is the
    // frame's half height.
    {"clip B halved at k 12, two turns ending on a whole turn", 1920, 1080, 25, {2, true, true}, 12, 960, 540, 0, 2.0,
     480, 270, 960, 540, 550, 548, 540, 550, 540},
    // 4 * 360 / 17 = 84.7 degrees; the diagonal 110.14 at zoom 4.25 reaches 12.
    {"clip B turning in at k 3", 96, 54, 16, {1, true, true}, 3, 22, 12, 84, 4.25, 37, 21, 22, 12, 12, 12, 12, 12, 12},
    // -2 * 11 * 360 / 17 = -465.9, so -465, which is -105 past a full turn;
    // zoom 17 / 6 reaches 19, rounded to 16 on three planes.
    {"clip A turning away backwards at k 10", 96, 54, 16, {-2, false, true}, 10, 62, 34, -105, 17.0 / 6, 31, 17, 34,
     20, 19, 16, 16, 19, 19},
    // Unturned and shrunk by 17 / 5: the diagonal reaches 16, and 16 columns
    // of the window take source columns 51 apart, too far for one load of
    // 32 bytes.
    {"clip B shrunk by 3.4 at k 4", 96, 54, 16, {0, true, true}, 4, 28, 15, 0, 17.0 / 5, 34, 19, 28, 15, 16, 16, 16,
     16, 16},
    // Unscaled: the 45 x 25 picture from clip B's top-left corner turns; its
    // diagonal 51.48 reaches 25.
    {"clip B's corner turning unscaled at k 7", 96, 54, 16, {1, true, false}, 7, 45, 25, 169, 1.0, 25, 14, 45, 25, 25,
     24, 24, 25, 25},
    // Zoom 17 / 16 reaches 51: the window is the whole width and 27 (24 on
    // three planes) rows either side.
    {"clip A filling almost the whole frame at k 0", 96, 54, 16, {0, false, true}, 0, 5, 3, 0, 17.0 / 16, 2, 1, 91,
     51, 51, 48, 24, 48, 27},
    {"a plain window onto clip A at k 4", 96, 54, 16, {0, false, false}, 4, 28, 15, 0, 1.0, 14, 7, 68, 39, -1, -1, -1,
     -1, -1},
    {"a plain window onto clip B at k 12", 96, 54, 16, {0, true, false}, 12, 73, 41, 0, 1.0, 11, 6, 73, 41, -1, -1, -1,
     -1, -1},
};
// clang-format on

// The model's numbers are the hand-worked ones.
TEST(CentralGeometry, ModelGivesTheHandWorkedNumbers) {
    for (const GeometryCase &c : kGeometry) {
        SCOPED_TRACE(c.what);
        const Frame0 f = frameNumbers(c.width, c.height, c.n, c.k, c.options);
        EXPECT_EQ(f.sizeW, c.sizeW);
        EXPECT_EQ(f.sizeH, c.sizeH);
        EXPECT_EQ(f.angle, c.angle);
        EXPECT_EQ(f.zoom, c.zoom);
        EXPECT_EQ(std::vector<int>({f.rx, f.ry, f.rw, f.rh}), std::vector<int>({c.rx, c.ry, c.rw, c.rh}));
        if (c.reach < 0)
            continue;
        const int srcW = c.options.resize ? c.width : c.rw;
        const int srcH = c.options.resize ? c.height : c.rh;
        const turnmodel::Geometry three = turnmodel::geometryOf(srcW, srcH, c.width, c.height, c.angle, c.zoom, true);
        const turnmodel::Geometry one = turnmodel::geometryOf(srcW, srcH, c.width, c.height, c.angle, c.zoom, false);
        EXPECT_EQ(three.reach, c.reach);
        EXPECT_EQ(std::vector<int>({three.halfW, three.halfH, one.halfW, one.halfH}),
                  std::vector<int>({c.halfW3, c.halfH3, c.halfW1, c.halfH1}));
    }
}

TEST_F(Central, FramesInEveryCaseSampleKindAndFamily) {
    const std::vector<const VSFormat *> formats = {
        preset(pfYUV420P8), preset(pfYUV420P16), format(cmYUV, stFloat, 32, 1, 1),
        preset(pfRGB24),    preset(pfGray8),     preset(pfGrayS)};
    for (const GeometryCase &c : kGeometry) {
        for (const VSFormat *f : formats) {
            SCOPED_TRACE(std::string(c.what) + ", " + f->name);
            FilterResult r = central(f, c.width, c.height, c.n, c.n, c.options);
            ASSERT_TRUE(r.ok()) << r.error;
            EXPECT_TRUE(drawsAsModelled(r.clip, c.k, c.n, c.k, c.options));
        }
    }
}

// The same turn on YUV and RGB clips goes opposite ways: the model with the
// angle RGB clips take does not draw the YUV frame.
TEST_F(Central, RgbTurnsTheOtherWay) {
    const Options o{1, true, true};
    for (const VSFormat *f : {preset(pfYUV444P8), preset(pfRGB24)}) {
        FilterResult r = central(f, 96, 54, 16, 16, o);
        ASSERT_TRUE(r.ok()) << r.error;
        Frame got = getFrame(r.clip, 6);
        Frame fromA = getFrame(a, 6);
        Frame fromB = getFrame(b, 6);
        std::vector<turnmodel::Plane> clockwise = planesOf(api(), fromA);
        std::vector<turnmodel::Plane> other = clockwise;
        const Frame0 g = frameNumbers(96, 54, 16, 6, o);  // 7 * 360 / 17 = 148 degrees
        ASSERT_EQ(g.angle, 148);
        turnmodel::turn(clockwise, planesOf(api(), fromB), 96, 54, 0, 0, 148, g.zoom);
        turnmodel::turn(other, planesOf(api(), fromB), 96, 54, 0, 0, -148, g.zoom);
        const bool rgb = f->colorFamily == cmRGB;
        EXPECT_TRUE(samePlanes(planesOf(api(), got), rgb ? other : clockwise)) << f->name;
        EXPECT_FALSE(samePlanes(planesOf(api(), got), rgb ? clockwise : other)) << f->name;
    }
}

// 16 columns over 25 overlap frames: at k = 0 the rectangle is 16 / 25 = 0
// columns wide, and clip A's own frame comes back whichever clip would be
// drawn; at k = 1 it is one column wide and a new frame is drawn.
TEST_F(Central, AnEmptyRectangleGivesClipAsOwnFrame) {
    for (bool emerge : {true, false}) {
        Node sourceA = makeClip(preset(pfYUV420P8), 16, 48, 25, 25, 1, "A");
        Node sourceB = makeClip(preset(pfYUV420P8), 16, 48, 25, 25, 1, "B");
        Node heldA = heldClip(host(), sourceA);
        Node heldB = heldClip(host(), sourceB);
        FilterResult r = callFilter("Central", {{"clip", heldA}, {"clipb", heldB}, {"emerge", int(emerge)}});
        ASSERT_TRUE(r.ok()) << r.error;
        Frame first = getFrame(r.clip, 0);
        Frame ownA = getFrame(heldA, 0);
        EXPECT_TRUE(sameFrameObject(api(), first, ownA)) << "emerge " << emerge;
        Frame second = getFrame(r.clip, 1);
        Frame ownSecond = getFrame(heldA, 1);
        Frame ownB = getFrame(heldB, 1);
        EXPECT_FALSE(sameFrameObject(api(), second, ownSecond));
        EXPECT_FALSE(sameFrameObject(api(), second, ownB));
    }
}

// Planes down to one sample, odd sizes, every subsampling with colour planes
// smaller than plane 0 (YCoCg too), every option, all frames fetched from
// eight threads: each one as modelled, and the fixture's guard bytes and
// ledger intact.
TEST_F(Central, SmallAndOddPlanesInEveryOption) {
    struct Shape {
        const VSFormat *format;
        int width;
        int height;
    };
    const std::vector<Shape> shapes = {
        {preset(pfGray8), 1, 1},
        {preset(pfGray8), 2, 3},
        {preset(pfGrayS), 9, 7},
        {preset(pfRGB24), 9, 7},
        {preset(pfYUV444P16), 11, 5},
        {preset(pfYUV420P8), 2, 2},
        {preset(pfYUV420P8), 10, 6},
        {preset(pfYUV410P8), 4, 4},
        {preset(pfYUV410P8), 20, 12},
        {preset(pfYUV411P8), 44, 6},
        {preset(pfYUV422P10), 18, 9},
        {format(cmYCoCg, stInteger, 8, 1, 1), 10, 6},
        {format(cmYCoCg, stFloat, 32, 2, 2), 12, 8},
        {format(cmYCoCg, stInteger, 16, 0, 4), 9, 32},
    };
    const int n = 8;
    const std::vector<Options> options = {{0, true, true}, {0, false, true}, {0, true, false},  {0, false, false},
                                          {1, true, true}, {1, false, true}, {-1, true, false}, {-1, false, false}};
    for (const Shape &s : described(shapes)) {
        for (const Options &o : options) {
            SCOPED_TRACE(std::string(s.format->name) + " " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                         " nturns " + std::to_string(o.nturns) + " emerge " + std::to_string(o.emerge) + " resize " +
                         std::to_string(o.resize));
            FilterResult r = central(s.format, s.width, s.height, n, n, o);
            ASSERT_TRUE(r.ok()) << r.error;
            const std::vector<int> order = shuffledFrames(n, 3);
            std::vector<Frame> frames = getFrames(r.clip, order, 8);
            ASSERT_EQ(frames.size(), size_t(n));
            for (size_t i = 0; i < order.size(); i++) {
                const int k = order[i];
                const Frame0 g = frameNumbers(s.width, s.height, n, k, o);
                if (g.sizeW == 0 || g.sizeH == 0)
                    EXPECT_EQ(sourceOf(frames[i]), "A:" + std::to_string(k));
                else
                    EXPECT_TRUE(drawnAsModelled(frames[i], k, n, k, o)) << "k " << k;
            }
        }
    }
}

// 10000 overlap frames with 1250 turns: 1250 * 10000 * 360 passes 32 bits.
TEST_F(Central, ALongOverlapTurnsByTheWholeProduct) {
    const int n = 10000;
    const Options o{1250, true, true};
    FilterResult r = central(preset(pfYUV420P8), 32, 24, n, n, o);
    ASSERT_TRUE(r.ok()) << r.error;
    // 1250 * 9999 * 360 / 10001 = 449910, which is 270 past a whole turn
    // (the product cut to 32 bits would give 296).
    EXPECT_EQ(frameNumbers(32, 24, n, 9998, o).angle, 270);
    for (int k : {1000, 5000, 9998, 9999})
        EXPECT_TRUE(drawsAsModelled(r.clip, k, n, k, o)) << "k " << k;
}

TEST_F(Central, SwitchesTakeAnyNonZeroValueAsTrue) {
    const VSFormat *f = preset(pfYUV420P8);
    Node clipA = makeClip(f, 64, 48, 16, 16, 1, "A");
    Node clipB = makeClip(f, 64, 48, 16, 16, 1, "B");
    auto frameWith = [&](std::vector<Arg> options) {
        options.insert(options.begin(), {{"clip", clipA}, {"clipb", clipB}, {"nturns", 1}});
        FilterResult r = callFilter("Central", options);
        EXPECT_TRUE(r.ok()) << r.error;
        return getFrame(r.clip, 5);
    };
    for (const char *key : {"emerge", "resize"}) {
        Frame on = frameWith({{key, 1}});
        EXPECT_FALSE(sameFrame(on, frameWith({{key, 0}}))) << key;
        EXPECT_TRUE(sameFrame(on, frameWith({}))) << key << " absent";
        for (int64_t value : {int64_t(2), int64_t(-1), int64_t(1) << 32})
            EXPECT_TRUE(sameFrame(on, frameWith({{key, value}}))) << key << " = " << value;
    }
}

TEST_F(Central, CreationChecksAndTheirMessages) {
    const std::string turnsMessage = "Central: nturns must result in atleast 8 turns per turn ";
    struct Case {
        const char *what;
        int formatA;  // 0: variable format
        int formatB;
        int framesB;
        double overlap;  // seconds at 25 fps
        int64_t nturns;
        std::string error;
    };
    const Case cases[] = {
        {"three turns over 25 frames", pfYUV420P8, pfYUV420P8, 30, 1.0, 3, ""},
        {"three turns back", pfYUV420P8, pfYUV420P8, 30, 1.0, -3, ""},
        {"four turns over 25 frames", pfYUV420P8, pfYUV420P8, 30, 1.0, 4, turnsMessage},
        {"four turns back", pfYUV420P8, pfYUV420P8, 30, 1.0, -4, turnsMessage},
        {"one turn over 15 frames", pfYUV420P8, pfYUV420P8, 30, 0.6, 1, ""},
        {"two turns over 15 frames", pfYUV420P8, pfYUV420P8, 30, 0.6, 2, turnsMessage},
        {"2^32 + 1 narrows to one turn", pfYUV420P8, pfYUV420P8, 30, 0.6, (int64_t(1) << 32) + 1, ""},
        {"seven frames", pfYUV420P8, pfYUV420P8, 30, 0.3, 0,
         "Central: overlap must result in atleast 8 frames and clips must have at least frames equal to overlap "},
        {"clip B shorter than the overlap", pfYUV420P8, pfYUV420P8, 20, 1.0, 0,
         "Central: overlap must result in atleast 8 frames and clips must have at least frames equal to overlap "},
        {"formats differ", pfYUV420P8, pfYUV420P16, 30, 1.0, 0, "Central: both clips must have identical formats "},
        {"variable format", 0, pfYUV420P8, 30, 1.0, 0, "Central: only constant format  input supported"},
        {"half floats are moved like any sample", pfGrayH, pfGrayH, 30, 1.0, 1, ""},
    };
    for (const Case &c : cases) {
        Node clipA = makeClip(c.formatA ? preset(c.formatA) : nullptr, 64, 48, 30, 25, 1, "A");
        Node clipB = makeClip(preset(c.formatB), 64, 48, c.framesB, 25, 1, "B");
        FilterResult r =
            callFilter("Central", {{"clip", clipA}, {"clipb", clipB}, {"overlap", c.overlap}, {"nturns", c.nturns}});
        EXPECT_EQ(r.error, c.error) << c.what;
        EXPECT_EQ(r.ok(), c.error.empty()) << c.what;
    }
}

}  // namespace
