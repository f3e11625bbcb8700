// Ripple's wave kernels of each processor level held against the plain
// loops: rows of displacements value for value, and runs of the first
// plane and of the colour planes (every subsampling) sample for sample over
// the output rows, right and left of the origin, above and below it, of 1
// to 300 samples starting anywhere, whose displacements send sources off
// every side of the picture, over planes of odd sizes and strides, for
// every sample width. Levels the processor lacks, or the build caps away,
// are skipped.
#include "primitives/roots.h"
#include "primitives/wave_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
using morvane::WaveRun;

class WaveKernelLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (morvane::cappedCpuLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor or build has no " << morvane::cpuLevelName(GetParam());
    }
};

template <typename T>
T randomSample(std::mt19937 &rng) {
    if constexpr (std::is_floating_point_v<T>)
        return float(rng() % 100000) / 997.0f;
    else
        return T(rng());
}

// Random runs of one sample width; `kept` counts the samples that took the
// base's value in the plain loop, `read` those read from the source.
template <typename T>
void expectRunsAsPlain(const morvane::WaveKernels &kernels, std::mt19937 &rng) {
    int kept = 0, read = 0;
    for (int n = 0; n < 400; n++) {
        const int width = 1 + int(rng() % 400), height = 1 + int(rng() % 300);
        const ptrdiff_t stride = width + ptrdiff_t(rng() % 40);
        const size_t samples = size_t(stride) * size_t(height), row = size_t(width);
        std::vector<T> source(samples), base(row), out(row);
        for (T &s : source)
            s = randomSample<T>(rng);
        for (T &s : base)
            s = randomSample<T>(rng);
        for (T &s : out)
            s = randomSample<T>(rng);
        const int x0 = int(rng() % unsigned(width));
        const int count = 1 + int(rng() % unsigned(std::min(300, width - x0)));
        const int reach = 1 + int(rng() % 60);
        const size_t runLength = size_t(count);
        std::vector<int> ddx(runLength), ddy(runLength);
        for (int t = 0; t < count; t++) {
            ddx[size_t(t)] = int(rng() % unsigned(2 * reach + 1)) - reach;
            ddy[size_t(t)] = int(rng() % unsigned(2 * reach + 1)) - reach;
        }
        const WaveRun<T> run{nullptr, base.data(), source.data(), stride, width, height, ddx.data(), ddy.data(),
                             x0, count, int(rng() % unsigned(height)), rng() % 2 ? 1 : -1, rng() % 2 == 0};
        std::vector<T> mine = out, plain = out;
        WaveRun<T> drawMine = run, drawPlain = run;
        drawMine.out = mine.data();
        drawPlain.out = plain.data();
        kernels.draw(drawMine);
        morvane::waveKernelsAt(CpuLevel::Plain).draw(drawPlain);
        for (int x = 0; x < width; x++) {
            const bool inRun = x >= x0 && x < x0 + count;
            if (inRun && std::memcmp(&plain[size_t(x)], &base[size_t(x)], sizeof(T)) == 0)
                kept++;
            else if (inRun)
                read++;
            ASSERT_EQ(std::memcmp(&mine[size_t(x)], &plain[size_t(x)], sizeof(T)), 0)
                << sizeof(T) << "-byte samples, run " << n << " (" << width << "x" << height << ", x0 " << x0
                << ", " << count << " samples, " << (run.right ? "right" : "left") << ", sign " << run.sign
                << "), sample " << x << ": " << double(mine[size_t(x)]) << ", plain " << double(plain[size_t(x)]);
        }
    }
    // Both ways of drawing a sample were taken.
    EXPECT_GT(kept, 0);
    EXPECT_GT(read, 0);
}

TEST_P(WaveKernelLevel, RandomRunsOfEverySampleWidth) {
    const morvane::WaveKernels &kernels = morvane::waveKernelsAt(GetParam());
    // No SSSE3 form: the plain loop draws the runs below AVX2.
    EXPECT_EQ(kernels.level, GetParam() == CpuLevel::Avx2 ? CpuLevel::Avx2 : CpuLevel::Plain);
    std::mt19937 rng(83);
    expectRunsAsPlain<uint8_t>(kernels, rng);
    expectRunsAsPlain<uint16_t>(kernels, rng);
    expectRunsAsPlain<float>(kernels, rng);
}

// Random colour runs of one sample width, for every subsampling: the
// displacements step by the subsampling, up the array right of the origin
// and down it left of it; colour planes may be a sample short of the
// picture's.
template <typename T>
void expectColourRunsAsPlain(const morvane::WaveKernels &kernels, std::mt19937 &rng) {
    int kept = 0, read = 0;
    for (int n = 0; n < 600; n++) {
        const int shiftW = int(rng() % 3), shiftH = int(rng() % 3);
        const int width = 1 + int(rng() % 400), height = 1 + int(rng() % 300);
        const int cw = std::max(1, ((width + (1 << shiftW) - 1) >> shiftW) - int(rng() % 2));
        const int ch = std::max(1, ((height + (1 << shiftH) - 1) >> shiftH) - int(rng() % 2));
        const ptrdiff_t stride[2] = {cw + ptrdiff_t(rng() % 40), cw + ptrdiff_t(rng() % 40)};
        std::vector<T> source[2], base[2], out[2];
        for (int p = 0; p < 2; p++) {
            source[p].resize(size_t(stride[p]) * size_t(ch));
            base[p].resize(size_t(cw));
            out[p].resize(size_t(cw));
            for (std::vector<T> *v : {&source[p], &base[p], &out[p]})
                for (T &s : *v)
                    s = randomSample<T>(rng);
        }
        const int c0 = int(rng() % unsigned(cw));
        const int count = 1 + int(rng() % unsigned(std::min(300, cw - c0)));
        const bool right = rng() % 2 == 0;
        const int along = right ? 1 << shiftW : -(1 << shiftW);
        const size_t used = size_t(count - 1) * size_t(1 << shiftW) + 1;
        const int reach = 1 + int(rng() % 60);
        std::vector<int> ddx(used), ddy(used);
        for (size_t e = 0; e < used; e++) {
            ddx[e] = int(rng() % unsigned(2 * reach + 1)) - reach;
            ddy[e] = int(rng() % unsigned(2 * reach + 1)) - reach;
        }
        // Left of the origin the run's first displacement is the array's last.
        const ptrdiff_t first = right ? 0 : ptrdiff_t(used) - 1;
        const int y = int(rng() % unsigned(height)) & ~((1 << shiftH) - 1);
        std::vector<T> mine[2] = {out[0], out[1]}, plain[2] = {out[0], out[1]};
        morvane::WaveColourRun<T> run{{mine[0].data(), mine[1].data()},
                                      {base[0].data(), base[1].data()},
                                      {source[0].data(), source[1].data()},
                                      {stride[0], stride[1]},
                                      cw,
                                      ch,
                                      width,
                                      height,
                                      ddx.data() + first,
                                      ddy.data() + first,
                                      along,
                                      c0,
                                      count,
                                      y,
                                      rng() % 2 ? 1 : -1,
                                      right,
                                      shiftW,
                                      shiftH};
        kernels.colour(run);
        run.out[0] = plain[0].data(), run.out[1] = plain[1].data();
        morvane::waveKernelsAt(CpuLevel::Plain).colour(run);
        for (int p = 0; p < 2; p++)
            for (int c = 0; c < cw; c++) {
                const bool inRun = c >= c0 && c < c0 + count;
                const bool same = std::memcmp(&plain[p][size_t(c)], &base[p][size_t(c)], sizeof(T)) == 0;
                kept += inRun && same;
                read += inRun && !same;
                ASSERT_EQ(std::memcmp(&mine[p][size_t(c)], &plain[p][size_t(c)], sizeof(T)), 0)
                    << sizeof(T) << "-byte samples, colour run " << n << " (shifts " << shiftW << ", " << shiftH
                    << ", " << width << "x" << height << ", c0 " << c0 << ", " << count << " samples, "
                    << (right ? "right" : "left") << "), plane " << p << " sample " << c << ": "
                    << double(mine[p][size_t(c)]) << ", plain " << double(plain[p][size_t(c)]);
            }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(read, 0);
}

TEST_P(WaveKernelLevel, RandomColourRunsOfEverySubsampling) {
    const morvane::WaveKernels &kernels = morvane::waveKernelsAt(GetParam());
    std::mt19937 rng(101);
    expectColourRunsAsPlain<uint8_t>(kernels, rng);
    expectColourRunsAsPlain<uint16_t>(kernels, rng);
    expectColourRunsAsPlain<float>(kernels, rng);
}

// Rows of displacements: offsets far enough out that the single-precision
// root falls below the exact one just under some squares, rows near and far
// from the origin, factors of either sign that truncate toward zero.
TEST_P(WaveKernelLevel, DisplacementsOfRandomRows) {
    const morvane::WaveKernels &kernels = morvane::waveKernelsAt(GetParam());
    std::mt19937 rng(97);
    for (int radius : {60, 1200, 9000}) {
        const size_t distances = size_t(radius) + 2;
        std::vector<double> factor(distances);
        std::vector<int64_t> start(distances);
        for (size_t d = 0; d < distances; d++) {
            factor[d] = d ? double(int(rng() % 97) - 48) / double(d) * (1.0 + 0x1p-40) : 0.0;
            start[d] = morvane::leastWithFloatRoot(int(d));
        }
        for (int n = 0; n < 300; n++) {
            const int i = n % 10 == 0 ? 0 : int(rng() % unsigned(radius));
            const int reach = int(std::sqrt(double(radius) * radius - double(i) * i));
            const int j0 = int(rng() % unsigned(reach + 1));
            const int count = 1 + int(rng() % unsigned(std::min(400, reach - j0 + 1)));
            const size_t runLength = size_t(count);
            std::vector<int> dx(runLength, 7), dy(runLength, 7), plainX(runLength, 7), plainY(runLength, 7);
            kernels.displace({factor.data(), start.data(), i, j0, count, dx.data(), dy.data()});
            morvane::waveKernelsAt(CpuLevel::Plain)
                .displace({factor.data(), start.data(), i, j0, count, plainX.data(), plainY.data()});
            for (int t = 0; t < count; t++)
                ASSERT_TRUE(dx[size_t(t)] == plainX[size_t(t)] && dy[size_t(t)] == plainY[size_t(t)])
                    << "radius " << radius << ", offset (" << j0 + t << ", " << i << "): (" << dx[size_t(t)] << ", "
                    << dy[size_t(t)] << "), plain (" << plainX[size_t(t)] << ", " << plainY[size_t(t)] << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, WaveKernelLevel,
                         ::testing::Values(CpuLevel::Plain, CpuLevel::Ssse3, CpuLevel::Avx2),
                         [](const ::testing::TestParamInfo<CpuLevel> &info) {
                             return std::string(morvane::cpuLevelName(info.param));
                         });

}  // namespace
