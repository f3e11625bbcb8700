// Swing through the plug-in. The door tables are worked out by hand for one,
// two and four doors, every corner, both senses, RGB's mirrored hinges and
// odd sizes; a transition frame must then equal the base copy with each door
// turned about its hinge by the rotation primitives (checked on their own in
// rotation_primitives_test), in every kind of format. A few positions are
// worked out outright, and the options, small sizes and a long overlap are
// checked too.
#include <plugin_test.h>

#include "primitives/rotations.h"

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using namespace standin::test;
using morvane::DiscTurn;
using morvane::PlaneView;
using morvane::TurnPlanes;

namespace {

struct Door {
    int x, y;            // the door's top-left sample in the frame
    int hingeX, hingeY;  // relative to the door
    int sign;            // the sense it turns in
};

enum Family { NotRgb, RgbOnly, GrayOnly };

struct DoorCase {
    const char *what;
    Family family;
    int width, height;
    int ndoors, corner, dir;
    int doorWidth, doorHeight, radius;  // radius: trunc(sqrt(dw^2 + dh^2))
    std::vector<Door> doors;
};

// dir 1 turns by +a (s = 1), dir 0 by -a. Two doors turn by t and -t, t = s
// for corners 1 and 2 and -s for 3 and 4; four doors by s, -s, s, -s.
const DoorCase kDoors[] = {
    // 64 x 48, one door of 64 x 48: sqrt(4096 + 2304) = 80.
    {"one door, corner 1", NotRgb, 64, 48, 1, 1, 1, 64, 48, 80, {{0, 0, 0, 0, 1}}},
    {"one door, corner 2, clockwise", NotRgb, 64, 48, 1, 2, 0, 64, 48, 80, {{0, 0, 63, 0, -1}}},
    {"one door, corner 3", NotRgb, 64, 48, 1, 3, 1, 64, 48, 80, {{0, 0, 63, 47, 1}}},
    {"one door, corner 4", NotRgb, 64, 48, 1, 4, 1, 64, 48, 80, {{0, 0, 0, 47, 1}}},
    // Two doors of 32 x 48: sqrt(1024 + 2304) = 57.68.
    {"two doors, corner 1", NotRgb, 64, 48, 2, 1, 1, 32, 48, 57, {{0, 0, 0, 0, 1}, {32, 0, 31, 0, -1}}},
    {"two doors, corner 2", NotRgb, 64, 48, 2, 2, 1, 32, 48, 57, {{0, 0, 31, 0, 1}, {32, 0, 0, 0, -1}}},
    {"two doors, corner 3, clockwise", NotRgb, 64, 48, 2, 3, 0, 32, 48, 57, {{0, 0, 31, 47, 1}, {32, 0, 0, 47, -1}}},
    {"two doors, corner 4", NotRgb, 64, 48, 2, 4, 1, 32, 48, 57, {{0, 0, 0, 47, -1}, {32, 0, 31, 47, 1}}},
    // Four doors of 32 x 24: sqrt(1024 + 576) = 40.
    {"four doors, corner 1", NotRgb, 64, 48, 4, 1, 1, 32, 24, 40,
     {{0, 0, 0, 0, 1}, {32, 0, 31, 0, -1}, {32, 24, 31, 23, 1}, {0, 24, 0, 23, -1}}},
    // The left-hand doors hinge at column 32 of their own, one beyond their edge.
    {"four doors, corner 2", NotRgb, 64, 48, 4, 2, 1, 32, 24, 40,
     {{0, 0, 32, 0, 1}, {32, 0, 0, 0, -1}, {32, 24, 0, 23, 1}, {0, 24, 32, 23, -1}}},
    {"four doors, corner 3, clockwise", NotRgb, 64, 48, 4, 3, 0, 32, 24, 40,
     {{0, 0, 31, 23, -1}, {32, 0, 0, 23, 1}, {32, 24, 0, 0, -1}, {0, 24, 31, 0, 1}}},
    {"four doors, corner 4", NotRgb, 64, 48, 4, 4, 1, 32, 24, 40,
     {{0, 0, 0, 23, 1}, {32, 0, 31, 23, -1}, {32, 24, 31, 0, 1}, {0, 24, 0, 0, -1}}},
    // 64 x 136, doors of 32 x 68: sqrt(1024 + 4624) = 75.2. The frame is
    // drawn in bands of rows; these doors cross two band edges.
    {"four doors, corner 3, tall", NotRgb, 64, 136, 4, 3, 1, 32, 68, 75,
     {{0, 0, 31, 67, 1}, {32, 0, 0, 67, -1}, {32, 68, 0, 0, 1}, {0, 68, 31, 0, -1}}},
    // RGB: hinge rows mirrored (dh - 1 - y) and the senses reversed.
    {"RGB, one door, corner 1", RgbOnly, 64, 48, 1, 1, 1, 64, 48, 80, {{0, 0, 0, 47, -1}}},
    {"RGB, two doors, corner 3", RgbOnly, 64, 48, 2, 3, 1, 32, 48, 57, {{0, 0, 31, 0, 1}, {32, 0, 0, 0, -1}}},
    {"RGB, four doors, corner 2, clockwise", RgbOnly, 64, 48, 4, 2, 0, 32, 24, 40,
     {{0, 0, 32, 23, 1}, {32, 0, 0, 23, -1}, {32, 24, 0, 0, 1}, {0, 24, 32, 0, -1}}},
    // 43 x 27: doors of 21 x 13, sqrt(441 + 169) = 24.7; column 42 and row
    // 26 belong to no door. Two doors of 21 x 27: sqrt(441 + 729) = 34.2.
    {"odd size, four doors", GrayOnly, 43, 27, 4, 1, 1, 21, 13, 24,
     {{0, 0, 0, 0, 1}, {21, 0, 20, 0, -1}, {21, 13, 20, 12, 1}, {0, 13, 0, 12, -1}}},
    {"odd size, two doors", GrayOnly, 43, 27, 2, 2, 1, 21, 27, 34, {{0, 0, 20, 0, 1}, {21, 0, 0, 0, -1}}},
    // 76 x 40: doors of 38 x 40, sqrt(1444 + 1600) = 55.2; with 4:1:1 the
    // chroma column 9 covers columns 36 .. 39 and goes with the first door,
    // which holds column 36; the second door's colour starts at column 10.
    {"door origin off the subsampling", NotRgb, 76, 40, 2, 1, 1, 38, 40, 55, {{0, 0, 0, 0, 1}, {38, 0, 37, 0, -1}}},
};

// Angles: a = (k + 1) * 90 / (N + 1), and 90 - a when closing.
struct AngleCase {
    int overlap, k, open;
    int angle;
};

const AngleCase kAngles[] = {
    {10, 4, 1, 40},  // 450 / 11
    {10, 4, 0, 50},
    {10, 9, 1, 81},  // 900 / 11
    {90, 0, 1, 0},   // 90 / 91: the door at rest
    {90, 0, 0, 90},
};

// A frame's planes, copied out with their sizes.
template <typename T>
struct PlaneCopy {
    std::vector<T> samples;
    int width = 0, height = 0;

    PlaneView<T> view() { return {samples.data(), width, width, height}; }
    PlaneView<const T> cview() const { return {samples.data(), width, width, height}; }
};

template <typename T>
std::vector<PlaneCopy<T>> copyPlanes(const VSAPI *api, const VSFrameRef *f) {
    std::vector<PlaneCopy<T>> planes;
    for (int p = 0; p < api->getFrameFormat(f)->numPlanes; p++) {
        PlaneCopy<T> c;
        c.width = api->getFrameWidth(f, p);
        c.height = api->getFrameHeight(f, p);
        const uint8_t *src = api->getReadPtr(f, p);
        for (int y = 0; y < c.height; y++) {
            const T *row = reinterpret_cast<const T *>(src + ptrdiff_t(y) * api->getStride(f, p));
            c.samples.insert(c.samples.end(), row, row + c.width);
        }
        planes.push_back(std::move(c));
    }
    return planes;
}

template <typename T>
PlaneView<T> offsetView(PlaneView<T> v, int x, int y, int width, int height) {
    return {v.data + ptrdiff_t(y) * v.stride + x, v.stride, width, height};
}

// The base copy with every door of c turned by sign * angle from the door frame.
template <typename T>
std::vector<PlaneCopy<T>> expectedFrame(const VSAPI *api, const VSFrameRef *base, const VSFrameRef *doors,
                                        const DoorCase &c, int angle) {
    std::vector<PlaneCopy<T>> out = copyPlanes<T>(api, base);
    const std::vector<PlaneCopy<T>> src = copyPlanes<T>(api, doors);
    const VSFormat *f = api->getFrameFormat(base);
    const int sW = f->subSamplingW, sH = f->subSamplingH;
    for (const Door &d : c.doors) {
        DiscTurn turn{c.doorWidth, c.doorHeight, d.hingeX, d.hingeY, c.radius, d.sign * angle};
        turn.originX = d.x;
        turn.originY = d.y;
        auto door0 = [&](auto view) { return offsetView(view, d.x, d.y, c.doorWidth, c.doorHeight); };
        if (f->numPlanes == 1) {
            morvane::rotateDiscOnePlane<T>(door0(src[0].cview()), door0(out[0].view()), turn);
            continue;
        }
        const int cx = d.x >> sW, cy = d.y >> sH;
        auto rest = [&](auto view) { return offsetView(view, cx, cy, view.width - cx, view.height - cy); };
        const TurnPlanes<const T> s{door0(src[0].cview()), rest(src[1].cview()), rest(src[2].cview())};
        const TurnPlanes<T> o{door0(out[0].view()), rest(out[1].view()), rest(out[2].view())};
        morvane::rotateDiscThreePlanes<T>(s, o, sW, sH, turn);
    }
    return out;
}

template <typename T>
::testing::AssertionResult equalsPlanes(const VSAPI *api, const VSFrameRef *f, const std::vector<PlaneCopy<T>> &want) {
    const std::vector<PlaneCopy<T>> got = copyPlanes<T>(api, f);
    for (size_t p = 0; p < want.size(); p++)
        for (int y = 0; y < want[p].height; y++)
            for (int x = 0; x < want[p].width; x++) {
                const size_t i = size_t(y) * want[p].width + x;
                if (got[p].samples[i] != want[p].samples[i])
                    return ::testing::AssertionFailure() << "plane " << p << " (" << x << ", " << y << ") is "
                                                         << double(got[p].samples[i]) << ", expected "
                                                         << double(want[p].samples[i]);
            }
    return ::testing::AssertionSuccess();
}

class Swing : public PluginTest {
protected:
    FilterResult swing(const VSFormat *format, int width, int height, int overlap, std::vector<Arg> options, Node &a,
                       Node &b) {
        a = makeClip(format, width, height, overlap + 2, overlap, 1, "A");
        b = makeClip(format, width, height, overlap + 2, overlap, 1, "B");
        std::vector<Arg> args{{"clip", a.get()}, {"clipb", b.get()}};
        for (Arg &option : options)
            args.push_back(std::move(option));
        return callFilter("Swing", args);
    }

    ::testing::AssertionResult showsDoors(const Frame &out, const Frame &base, const Frame &doors,
                                          const DoorCase &c, int angle) {
        switch (out.format()->bytesPerSample) {
        case 1:
            return equalsPlanes(api(), out, expectedFrame<uint8_t>(api(), base, doors, c, angle));
        case 2:
            return equalsPlanes(api(), out, expectedFrame<uint16_t>(api(), base, doors, c, angle));
        default:
            return equalsPlanes(api(), out, expectedFrame<float>(api(), base, doors, c, angle));
        }
    }
};

TEST_F(Swing, DoorTablesInEveryFormat) {
    const std::vector<const VSFormat *> formats{
        preset(pfGray8),   preset(pfGray16),   preset(pfGrayS),    preset(pfYUV420P8), preset(pfYUV422P10),
        preset(pfYUV444PS), preset(pfRGB24),   preset(pfRGBS),     preset(pfRGB48),    preset(pfYUV411P8),
        preset(pfYUV444PH), format(cmYUV, stInteger, 8, 2, 2),     format(cmYCoCg, stInteger, 8, 1, 1)};
    forEachFormat(formats, [&](const VSFormat *format) {
        const bool rgb = format->colorFamily == cmRGB;
        for (const DoorCase &c : kDoors) {
            if ((c.family == RgbOnly) != rgb || (c.family == GrayOnly && format->numPlanes != 1))
                continue;
            if (c.width % (1 << format->subSamplingW) || c.height % (1 << format->subSamplingH))
                continue;
            SCOPED_TRACE(c.what);
            for (const AngleCase &t : kAngles) {
                SCOPED_TRACE("overlap " + std::to_string(t.overlap) + " k " + std::to_string(t.k) + " open " +
                             std::to_string(t.open));
                Node a, b;
                FilterResult r = swing(format, c.width, c.height, t.overlap,
                                       {{"ndoors", c.ndoors}, {"corner", c.corner}, {"dir", c.dir}, {"open", t.open}},
                                       a, b);
                ASSERT_TRUE(r.ok()) << r.error;
                Frame out = getFrame(r.clip, 2 + t.k);
                Frame fromA = getFrame(a, 2 + t.k);
                Frame fromB = getFrame(b, t.k);
                // Opening: doors of clip A over a copy of clip B, whose
                // properties the frame carries; closing the other way round.
                EXPECT_EQ(sourceOf(out), t.open ? "B:" + std::to_string(t.k) : "A:" + std::to_string(2 + t.k));
                EXPECT_TRUE(t.open ? showsDoors(out, fromB, fromA, c, t.angle) : showsDoors(out, fromA, fromB, c, t.angle));
            }
        }
    });
}

TEST_F(Swing, PositionsWorkedOutOutright) {
    // One Gray door hinged at (0, 0), 64 x 48.
    Node a, b;
    // At rest (N 90, k 0, opening): clip A inside the window, columns and
    // rows 1 .. 62 and 1 .. 46 (all within 80 of the hinge), clip B on the
    // door's edges.
    FilterResult r = swing(preset(pfGray8), 64, 48, 90, {}, a, b);
    ASSERT_TRUE(r.ok()) << r.error;
    {
        Frame out = getFrame(r.clip, 2), fromA = getFrame(a, 2), fromB = getFrame(b, 0);
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
                const bool inside = x >= 1 && x <= 62 && y >= 1 && y <= 46;
                ASSERT_EQ(sampleAt(out, 0, x, y), sampleAt(inside ? fromA : fromB, 0, x, y)) << x << ", " << y;
            }
    }
    // 40 degrees (N 10, k 4): sin 0.642772, cos 0.766058. Counter-clockwise,
    // (20, 10) reads ox = trunc(15.321 - 6.428 + 0.5) = 9 -> 8 and oy =
    // trunc(12.855 + 7.661 + 0.5) = 21; (10, 20) would read column -4 and
    // shows clip B. Clockwise (dir 0), (20, 10) would read row -4, and
    // (10, 20) reads (20, 9).
    for (int dir : {1, 0}) {
        FilterResult turned = swing(preset(pfGray8), 64, 48, 10, {{"dir", dir}}, a, b);
        ASSERT_TRUE(turned.ok()) << turned.error;
        Frame out = getFrame(turned.clip, 2 + 4), fromA = getFrame(a, 2 + 4), fromB = getFrame(b, 4);
        if (dir == 1) {
            EXPECT_EQ(sampleAt(out, 0, 20, 10), sampleAt(fromA, 0, 8, 21));
            EXPECT_EQ(sampleAt(out, 0, 10, 20), sampleAt(fromB, 0, 10, 20));
        } else {
            EXPECT_EQ(sampleAt(out, 0, 20, 10), sampleAt(fromB, 0, 20, 10));
            EXPECT_EQ(sampleAt(out, 0, 10, 20), sampleAt(fromA, 0, 20, 9));
        }
    }
}

TEST_F(Swing, OptionChecks) {
    const std::string dir = "Swing: dir valid value is 0 or 1 for clockwise, anticlockwise rotation";
    const std::string open = "Swing: open valid value is 0 or 1 for transition by opening or closing doors";
    const std::string ndoors = "Swing: ndoors valid values are 1 or 2 or 4 only";
    const std::string corner = "Swing: corner valid values are 1 or 2 or 3 or 4 only";
    struct OptionCase {
        std::vector<std::pair<const char *, int64_t>> options;
        std::string error;
    };
    const OptionCase cases[] = {
        {{}, ""},
        {{{"dir", 0}, {"open", 0}, {"ndoors", 4}, {"corner", 4}}, ""},
        {{{"dir", 2}}, dir},
        {{{"dir", -1}}, dir},
        {{{"dir", int64_t(1) << 32}}, dir},  // a switch is checked on its full value
        {{{"open", 2}}, open},
        {{{"ndoors", 3}}, ndoors},
        {{{"ndoors", 0}}, ndoors},
        {{{"ndoors", (int64_t(1) << 32) + 2}}, ""},  // narrowed to 32 bits: 2
        {{{"corner", 0}}, corner},
        {{{"corner", 5}}, corner},
        {{{"dir", 3}, {"open", 3}, {"ndoors", 3}, {"corner", 9}}, dir},  // checked in this order
        {{{"open", 3}, {"ndoors", 3}, {"corner", 9}}, open},
        {{{"ndoors", 3}, {"corner", 9}}, ndoors},
    };
    for (const OptionCase &c : cases) {
        std::string what;
        std::vector<Arg> options;
        for (const auto &[key, value] : c.options) {
            what += std::string(" ") + key + "=" + std::to_string(value);
            options.push_back({key, value});
        }
        SCOPED_TRACE(what);
        Node a, b;
        FilterResult r = swing(preset(pfYUV420P8), 64, 48, 10, options, a, b);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.ok(), c.error.empty());
    }
}

TEST_F(Swing, SmallOddAndLongCasesStayInsideTheirPlanes) {
    // Every door layout on planes down to one sample, doors narrower than the
    // subsampling, and a long overlap; the fixture checks the guard bytes and
    // the references of every frame.
    struct SizeCase {
        const VSFormat *format;
        int width, height, overlap;
    };
    const SizeCase sizes[] = {
        {preset(pfGray8), 1, 1, 8},      {preset(pfGray16), 2, 3, 8},        {preset(pfGrayS), 7, 5, 8},
        {preset(pfYUV420P8), 2, 2, 8},   {preset(pfYUV420P10), 6, 10, 8},    {preset(pfYUV411P8), 4, 1, 8},
        {preset(pfYUV411P8), 12, 3, 8},  {format(cmYUV, stInteger, 8, 2, 2), 4, 4, 8},
        {format(cmYUV, stFloat, 32, 2, 2), 20, 12, 8}, {preset(pfRGB24), 1, 1, 8}, {preset(pfRGBS), 5, 9, 8},
        {preset(pfYUV420P8), 42, 26, 200},
    };
    for (const SizeCase &s : sizes)
        for (int ndoors : {1, 2, 4})
            for (int corner = 1; corner <= 4; corner++) {
                SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " ndoors " +
                             std::to_string(ndoors) + " corner " + std::to_string(corner));
                Node a, b;
                FilterResult r = swing(s.format, s.width, s.height, s.overlap,
                                       {{"ndoors", ndoors}, {"corner", corner}, {"open", corner % 2}}, a, b);
                ASSERT_TRUE(r.ok()) << r.error;
                for (int k = 0; k < s.overlap; k += s.overlap > 10 ? 7 : 1)
                    ASSERT_TRUE(getFrame(r.clip, 2 + k).get()) << "k " << k;
            }
}

}  // namespace
