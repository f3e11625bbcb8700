// The ring kernel of each processor level held against the plain loop, entry
// for entry, over rows of random rings: every angle, rows above and below
// the centre, the column grids of every subsampling, windows that cut the
// sources on each side or hold none, and runs of 1 to 67 positions laid side
// by side as a row lays them. Levels the processor lacks, or the build caps
// away, are skipped.
#include "primitives/angles.h"
#include "primitives/ring_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

namespace morvane {
// Levels by name in gtest's messages.
void PrintTo(CpuLevel level, std::ostream *os) {
    *os << cpuLevelName(level);
}
}  // namespace morvane

namespace {

using morvane::CpuLevel;
using morvane::RingRow;

class RingKernelLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (morvane::cappedCpuLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor or build has no " << morvane::cpuLevelName(GetParam());
    }
};

// A row of runs side by side from column 0 on, each of its own ring.
std::vector<RingRow> randomRow(std::mt19937 &rng, int &columns) {
    auto between = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    const int shiftW = between(0, 2);
    const int32_t centreX = 4 * between(0, 600), centreY = 4 * between(0, 400);
    const int64_t dy = between(-1700, 1700);
    std::vector<RingRow> runs;
    columns = 0;
    const int count = between(1, 12);
    for (int i = 0; i < count; i++) {
        const morvane::TurnAngle a = morvane::turnAngleOf(between(-720, 720));
        const int32_t radius = 4 * between(1, 500);
        RingRow run{a.cos,
                    a.sin,
                    double(dy) * a.sin,
                    double(dy) * a.cos,
                    centreX,
                    centreY,
                    shiftW,
                    std::max(centreX - radius, 1),
                    centreX + radius - 1,
                    std::max(centreY - radius, 1),
                    centreY + radius - 1,
                    columns,
                    between(1, 67),
                    columns};
        if (rng() % 8 == 0)
            std::swap(run.xLo, run.xHi);  // an empty window: nothing is read
        if (rng() % 4 == 0)
            run.yHi = std::min(run.yHi, centreY + int32_t(dy) - between(0, 30));  // the row's sources cut off below
        columns += run.count;
        runs.push_back(run);
    }
    return runs;
}

TEST_P(RingKernelLevel, SourcesEqualThePlainLoop) {
    const morvane::RingKernels &kernels = morvane::ringKernelsAt(GetParam());
    const morvane::RingKernels &plain = morvane::ringKernelsAt(CpuLevel::Plain);
    if (kernels.level == CpuLevel::Plain)
        GTEST_SKIP() << "this level draws with the plain loop itself";
    std::mt19937 rng(41);
    for (int i = 0; i < 3000; i++) {
        int columns = 0;
        const std::vector<RingRow> runs = randomRow(rng, columns);
        std::vector<int32_t> sx(size_t(columns) + morvane::kSourcesSlack, 7), sy(sx);
        std::vector<int32_t> plainX(sx), plainY(sy);
        kernels.turnedSources(runs.data(), int(runs.size()), sx.data(), sy.data());
        plain.turnedSources(runs.data(), int(runs.size()), plainX.data(), plainY.data());
        for (int c = 0; c < columns; c++) {
            ASSERT_EQ(sy[size_t(c)], plainY[size_t(c)]) << "row " << i << ", column " << c;
            if (plainY[size_t(c)] >= 0) {
                ASSERT_EQ(sx[size_t(c)], plainX[size_t(c)]) << "row " << i << ", column " << c;
            }
        }
    }
}

TEST_P(RingKernelLevel, EveryRunReadsInsideItsWindow) {
    // The plain loop's sources themselves: each passing one in its window,
    // with an even offset from the centre, and some of each kind.
    const morvane::RingKernels &kernels = morvane::ringKernelsAt(GetParam());
    std::mt19937 rng(43);
    int64_t passed = 0, failed = 0;
    for (int i = 0; i < 500; i++) {
        int columns = 0;
        const std::vector<RingRow> runs = randomRow(rng, columns);
        std::vector<int32_t> sx(size_t(columns) + morvane::kSourcesSlack), sy(sx);
        kernels.turnedSources(runs.data(), int(runs.size()), sx.data(), sy.data());
        for (const RingRow &run : runs)
            for (int t = 0; t < run.count; t++) {
                const int32_t x = sx[size_t(run.at + t)], y = sy[size_t(run.at + t)];
                if (y < 0) {
                    failed++;
                    continue;
                }
                passed++;
                ASSERT_TRUE(x >= run.xLo && x < run.xHi && y >= run.yLo && y < run.yHi) << x << ", " << y;
                ASSERT_EQ((x - run.centreX) % 2, 0);
            }
    }
    EXPECT_GT(passed, 1000);
    EXPECT_GT(failed, 1000);
}

INSTANTIATE_TEST_SUITE_P(Levels, RingKernelLevel, ::testing::Values(CpuLevel::Plain, CpuLevel::Ssse3, CpuLevel::Avx2),
                         [](const ::testing::TestParamInfo<CpuLevel> &info) {
                             return std::string(morvane::cpuLevelName(info.param));
                         });

}  // namespace
