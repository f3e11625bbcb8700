// Swirl's ring kernels of each processor level held against the plain loop,
// sample for sample over whole planes, their row padding included: rings
// of every size and angle about centres near and far from the edges, wide,
// tall, odd and tiny planes whose sources and output have strides of their
// own, copies and cross-fades of every sample width, with blend weights
// inside and beyond what the vector blend holds exactly, and the colour
// planes of every subsampling. Levels the processor lacks, or the build caps
// away, are skipped.
#include "primitives/ring_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace morvane {
// Levels by name in gtest's messages.
void PrintTo(CpuLevel level, std::ostream *os) {
    *os << cpuLevelName(level);
}
}  // namespace morvane

namespace {

using morvane::CpuLevel;
using morvane::RingDraw;
using morvane::RingShape;

class RingKernelLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (morvane::cappedCpuLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor or build has no " << morvane::cpuLevelName(GetParam());
    }
};

// A plane of random samples, `padding` samples past the width on each row.
template <typename T>
struct Plane {
    int width, height;
    ptrdiff_t stride;
    std::vector<T> samples;

    Plane(int w, int h, int padding, std::mt19937 &rng)
        : width(w), height(h), stride(w + padding), samples(size_t(stride) * size_t(h)) {
        for (T &s : samples)
            if constexpr (std::is_floating_point_v<T>)
                s = float(rng() % 100000) / 997.0f;
            else
                s = T(rng());
    }
};

struct Case {
    int width, height;
    int centreX, centreY;  // before alignment
    int radius, ringWidth, angle;
    int64_t wa, wb;  // the cross-fade's weights
};

// The ring of `c` as Swirl's rings describe it, or false where it draws
// nothing.
bool ringOf(const Case &c, RingShape &ring) {
    ring.w = morvane::turnWindowOf({c.width, c.height, c.centreX, c.centreY, c.radius, c.angle});
    if (ring.w.empty() || c.ringWidth <= 0 || c.ringWidth >= ring.w.radius)
        return false;
    ring.a = morvane::turnAngleOf(c.angle);
    const int64_t r = ring.w.radius, in = r - c.ringWidth;
    ring.inner = in * in;
    ring.outer = r * r;
    return true;
}

// Draws `c` at `level` and with the plain loop into copies of one output
// plane; true when every sample, padding included, is the same. `drawn`
// counts the samples the plain loop changed.
template <typename T>
::testing::AssertionResult drawsAsPlain(const morvane::RingKernels &kernels, const Case &c, bool crossFade,
                                        std::mt19937 &rng, int &drawn) {
    RingShape ring;
    if (!ringOf(c, ring))
        return ::testing::AssertionSuccess();
    const Plane<T> a(c.width, c.height, int(rng() % 40), rng), b(c.width, c.height, int(rng() % 40), rng);
    const Plane<T> out(c.width, c.height, int(rng() % 40), rng);
    const morvane::WeightedBlend<T> blend(c.wa, c.wb);
    std::vector<T> mine = out.samples, plain = out.samples;
    const RingDraw<T> base{ring,       a.samples.data(), b.samples.data(), a.stride, b.stride, nullptr,
                           out.stride, out.width,        c.height,         blend};
    RingDraw<T> drawMine = base, drawPlain = base;
    drawMine.out = mine.data();
    drawPlain.out = plain.data();
    const morvane::RingKernels &reference = morvane::ringKernelsAt(CpuLevel::Plain);
    if (crossFade) {
        kernels.crossFade(drawMine);
        reference.crossFade(drawPlain);
    } else {
        kernels.copy(drawMine);
        reference.copy(drawPlain);
    }
    for (size_t i = 0; i < plain.size(); i++) {
        drawn += std::memcmp(&plain[i], &out.samples[i], sizeof(T)) != 0;
        if (std::memcmp(&mine[i], &plain[i], sizeof(T)) != 0)
            return ::testing::AssertionFailure()
                   << "sample (" << i % size_t(out.stride) << ", " << i / size_t(out.stride) << ") of a "
                   << c.width << "x" << c.height << " plane: " << double(mine[i]) << ", plain " << double(plain[i]);
    }
    return ::testing::AssertionSuccess();
}

template <typename T>
void expectRingsAsPlain(const morvane::RingKernels &kernels, const std::vector<Case> &cases, std::mt19937 &rng) {
    int drawn = 0;
    for (const Case &c : cases)
        for (bool crossFade : {false, true})
            ASSERT_TRUE(drawsAsPlain<T>(kernels, c, crossFade, rng, drawn))
                << sizeof(T) << "-byte samples, " << (crossFade ? "cross-fade" : "copy") << ", centre (" << c.centreX
                << ", " << c.centreY << "), radius " << c.radius << ", width " << c.ringWidth << ", angle "
                << c.angle << ", weights " << c.wa << ":" << c.wb;
    // Most rings draw: the planes must not have been left as they were.
    EXPECT_GT(drawn, 0);
}

// Rings as Swirl draws them: about the centre of wide, tall and odd frames,
// the sweep's radii from the first past the hole to the corners, at the
// angles of a few frames, with the weights of its cross-fades.
TEST_P(RingKernelLevel, SweepsOfSwirl) {
    const morvane::RingKernels &kernels = morvane::ringKernelsAt(GetParam());
    // No SSSE3 form: the plain loop draws the rings below AVX2.
    EXPECT_EQ(kernels.level, GetParam() == CpuLevel::Avx2 ? CpuLevel::Avx2 : CpuLevel::Plain);
    std::mt19937 rng(31);
    const int sizes[][2] = {{320, 180}, {48, 400}, {37, 29}};
    for (const auto &size : sizes) {
        const int w = size[0], h = size[1];
        std::vector<Case> cases;
        for (int ringWidth : {4, 12, 20})
            for (int r = 2 * ringWidth; 4 * (r - ringWidth) * (r - ringWidth) < w * w + h * h; r += 3 * ringWidth)
                cases.push_back({w, h, w / 2, h / 2, r, ringWidth, (r + 4 * (r % 7)) % 360 * (r % 2 ? -1 : 1),
                                 int64_t(r % 5), int64_t(1 + r % 4)});
        expectRingsAsPlain<uint8_t>(kernels, cases, rng);
        expectRingsAsPlain<uint16_t>(kernels, cases, rng);
        expectRingsAsPlain<float>(kernels, cases, rng);
    }
}

// Random rings anywhere on random planes, right angles included, with
// weights up to totals the vector blend cannot hold (the plain arithmetic
// draws those at every level), and tiny planes.
TEST_P(RingKernelLevel, RandomRingsAndWeights) {
    const morvane::RingKernels &kernels = morvane::ringKernelsAt(GetParam());
    std::mt19937 rng(47);
    std::vector<Case> cases;
    const int64_t weights[] = {0, 1, 2, 3, 7, 200, 300, 5000, 70000};
    for (int n = 0; n < 120; n++) {
        const int w = 6 + int(rng() % 300), h = 6 + int(rng() % 300);
        const int angle = n % 4 == 0 ? 90 * int(rng() % 5) : int(rng() % 1440) - 720;
        const int64_t wa = weights[rng() % 9], wb = weights[rng() % 9];
        const int radius = 8 + int(rng() % 300);
        cases.push_back({w, h, int(rng() % unsigned(w)), int(rng() % unsigned(h)), radius,
                         1 + int(rng() % unsigned(radius / 2)), angle, wa, wa + wb == 0 ? 1 : wb});
    }
    // The first ring past the hole of a 9 x 9 plane.
    cases.push_back({9, 9, 4, 4, 8, 4, 30, 1, 1});
    std::vector<Case> drawing;
    for (const Case &c : cases) {
        RingShape ring;
        if (ringOf(c, ring))
            drawing.push_back(c);
    }
    ASSERT_GT(drawing.size(), cases.size() / 2);
    expectRingsAsPlain<uint8_t>(kernels, drawing, rng);
    expectRingsAsPlain<uint16_t>(kernels, drawing, rng);
    expectRingsAsPlain<float>(kernels, drawing, rng);
}

// Colour planes of every subsampling carried along with rings of either
// test above's kind; the planes are as large as the first plane's rounded
// up, or a sample smaller, so that sources and outputs fall off their right
// and bottom edges.
template <typename T>
::testing::AssertionResult colourAsPlain(const morvane::RingKernels &kernels, const Case &c, int shiftW, int shiftH,
                                         int shrink, std::mt19937 &rng, int &drawn) {
    RingShape ring;
    if (!ringOf(c, ring))
        return ::testing::AssertionSuccess();
    const int cw = std::max(1, ((c.width + (1 << shiftW) - 1) >> shiftW) - shrink);
    const int ch = std::max(1, ((c.height + (1 << shiftH) - 1) >> shiftH) - shrink);
    const Plane<T> src[2] = {{cw, ch, int(rng() % 40), rng}, {cw + int(rng() % 2), ch, int(rng() % 40), rng}};
    const Plane<T> out[2] = {{cw, ch + int(rng() % 2), int(rng() % 40), rng}, {cw, ch, int(rng() % 40), rng}};
    std::vector<T> mine[2] = {out[0].samples, out[1].samples}, plain[2] = {out[0].samples, out[1].samples};
    morvane::RingColourDraw<T> d{ring,
                                 shiftW,
                                 shiftH,
                                 {src[0].samples.data(), src[1].samples.data()},
                                 {src[0].stride, src[1].stride},
                                 {mine[0].data(), mine[1].data()},
                                 {out[0].stride, out[1].stride},
                                 std::min(src[0].width, src[1].width),
                                 std::min(src[0].height, src[1].height),
                                 std::min(out[0].width, out[1].width),
                                 std::min(out[0].height, out[1].height)};
    kernels.colour(d);
    d.out[0] = plain[0].data(), d.out[1] = plain[1].data();
    morvane::ringKernelsAt(CpuLevel::Plain).colour(d);
    for (int p = 0; p < 2; p++)
        for (size_t i = 0; i < plain[p].size(); i++) {
            drawn += std::memcmp(&plain[p][i], &out[p].samples[i], sizeof(T)) != 0;
            if (std::memcmp(&mine[p][i], &plain[p][i], sizeof(T)) != 0)
                return ::testing::AssertionFailure()
                       << "colour plane " << p << " sample (" << i % size_t(out[p].stride) << ", "
                       << i / size_t(out[p].stride) << "): " << double(mine[p][i]) << ", plain "
                       << double(plain[p][i]);
        }
    return ::testing::AssertionSuccess();
}

TEST_P(RingKernelLevel, ColourPlanesOfEverySubsampling) {
    const morvane::RingKernels &kernels = morvane::ringKernelsAt(GetParam());
    std::mt19937 rng(59);
    const int shifts[][2] = {{0, 0}, {1, 1}, {1, 0}, {2, 0}, {2, 2}, {0, 1}};
    for (const auto &shift : shifts)
        for (int shrink = 0; shrink <= 1; shrink++) {
            int drawn = 0;
            for (int n = 0; n < 40; n++) {
                const int w = 5 + int(rng() % 260), h = 5 + int(rng() % 260);
                const int centred = n % 2, radius = 8 + int(rng() % 200);
                const Case c{w,
                             h,
                             centred ? w / 2 : int(rng() % unsigned(w)),
                             centred ? h / 2 : int(rng() % unsigned(h)),
                             radius,
                             1 + int(rng() % unsigned(radius / 2)),
                             int(rng() % 1440) - 720,
                             1,
                             0};
                const auto where = [&] {
                    return ::testing::Message() << "shifts " << shift[0] << ", " << shift[1] << ", " << w << "x" << h
                                                << ", centre (" << c.centreX << ", " << c.centreY << "), radius "
                                                << radius << ", width " << c.ringWidth << ", angle " << c.angle;
                };
                ASSERT_TRUE(colourAsPlain<uint8_t>(kernels, c, shift[0], shift[1], shrink, rng, drawn)) << where();
                ASSERT_TRUE(colourAsPlain<uint16_t>(kernels, c, shift[0], shift[1], shrink, rng, drawn)) << where();
                ASSERT_TRUE(colourAsPlain<float>(kernels, c, shift[0], shift[1], shrink, rng, drawn)) << where();
            }
            EXPECT_GT(drawn, 0) << "shifts " << shift[0] << ", " << shift[1];
        }
}

INSTANTIATE_TEST_SUITE_P(Levels, RingKernelLevel,
                         ::testing::Values(CpuLevel::Plain, CpuLevel::Ssse3, CpuLevel::Avx2),
                         [](const ::testing::TestParamInfo<CpuLevel> &info) {
                             return std::string(morvane::cpuLevelName(info.param));
                         });

}  // namespace
