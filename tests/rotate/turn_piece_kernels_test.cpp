// The turned-row piece kernel of each processor level held against the
// mapping it stands for (turnedOffsetX and turnedOffsetY), position for
// position: every whole-degree angle on rows above, through and below the
// centre, pieces of 1 to 300 positions that start anywhere (so that every
// length of the vector loop's tail comes up, and offsets of both signs),
// centres far from the origin, and nothing written past a piece's end.
// Levels the processor lacks, or the build caps away, are skipped.
#include "primitives/rotations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace morvane {
// Levels by name in gtest's messages.
void PrintTo(CpuLevel level, std::ostream *os) {
    *os << cpuLevelName(level);
}
}  // namespace morvane

namespace {

using morvane::CpuLevel;
using morvane::TurnedPiece;

class TurnPieceKernelLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (morvane::cappedCpuLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor or build has no " << morvane::cpuLevelName(GetParam());
    }
};

struct PieceCase {
    int centreX, centreY;
    int angle;  // degrees, as a filter gives them
    int dy;     // the row, from the centre
    int first;  // the piece's first position
    int count;
};

// The kernel maps the piece as the mapping does, and leaves the samples
// past its end alone.
::testing::AssertionResult mapsAsTheMapping(const morvane::TurnPieceKernels &kernels, const PieceCase &c) {
    const morvane::TurnAngle a = morvane::turnAngleOf(c.angle);
    const double dySin = double(c.dy) * a.sin, dyCos = double(c.dy) * a.cos;
    constexpr int32_t kUntouched = -7777777;
    std::vector<int32_t> sx(size_t(c.count) + 8, kUntouched), sy(size_t(c.count) + 8, kUntouched);
    kernels.mapPiece({c.centreX, c.centreY, a.sin, a.cos, dySin, dyCos, c.first, c.count, sx.data(), sy.data()});
    for (int i = 0; i < c.count; i++) {
        const int64_t dx = int64_t(c.first) + i - c.centreX;
        const int64_t wantX = c.centreX + morvane::turnedOffsetX(dx, dySin, a);
        const int64_t wantY = c.centreY + morvane::turnedOffsetY(dx, dyCos, a);
        if (sx[size_t(i)] != wantX || sy[size_t(i)] != wantY)
            return ::testing::AssertionFailure() << "position " << c.first + i << ": (" << sx[size_t(i)] << ", "
                                                 << sy[size_t(i)] << "), mapping (" << wantX << ", " << wantY << ")";
    }
    for (size_t i = size_t(c.count); i < sx.size(); i++)
        if (sx[i] != kUntouched || sy[i] != kUntouched)
            return ::testing::AssertionFailure() << "wrote past the piece, at " << c.first + int(i);
    return ::testing::AssertionSuccess();
}

std::string describe(const PieceCase &c) {
    return "centre (" + std::to_string(c.centreX) + ", " + std::to_string(c.centreY) + ") angle " +
           std::to_string(c.angle) + " dy " + std::to_string(c.dy) + " positions " + std::to_string(c.first) + " + " +
           std::to_string(c.count);
}

// Every angle, right angles and 0 included, on rows of a disc of radius 96:
// pieces that cross the centre column, start at it, or lie on one side.
TEST_P(TurnPieceKernelLevel, EveryAngleAcrossTheCentre) {
    const morvane::TurnPieceKernels &kernels = morvane::turnPieceKernelsAt(GetParam());
    EXPECT_EQ(kernels.level, GetParam() == CpuLevel::Avx2 ? CpuLevel::Avx2 : CpuLevel::Plain);
    for (int angle = -360; angle < 360; angle++)
        for (int dy : {-96, -37, -1, 0, 1, 50, 96})
            for (auto [first, count] : {std::pair{904, 193}, std::pair{1000, 97}, std::pair{903, 5}, std::pair{997, 7},
                                        std::pair{1001, 1}, std::pair{950, 64}}) {
                const PieceCase c{1000, 540, angle, dy, first, count};
                ASSERT_TRUE(mapsAsTheMapping(kernels, c)) << describe(c);
            }
}

// Random centres up to 2^20 away from the origin, rows and pieces of any
// start and length within a radius of 4000.
TEST_P(TurnPieceKernelLevel, RandomPieces) {
    const morvane::TurnPieceKernels &kernels = morvane::turnPieceKernelsAt(GetParam());
    std::mt19937 rng(31);
    for (int n = 0; n < 3000; n++) {
        const int centreX = 4000 + int(rng() % (1 << 20)), centreY = 4000 + int(rng() % (1 << 20));
        const int count = 1 + int(rng() % 300);
        const PieceCase c{
            centreX, centreY, int(rng() % 720) - 360, int(rng() % 8001) - 4000, centreX - 4000 + int(rng() % 7700),
            count};
        ASSERT_TRUE(mapsAsTheMapping(kernels, c)) << describe(c);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, TurnPieceKernelLevel,
                         ::testing::Values(CpuLevel::Plain, CpuLevel::Ssse3, CpuLevel::Avx2),
                         [](const ::testing::TestParamInfo<CpuLevel> &info) {
                             return std::string(morvane::cpuLevelName(info.param));
                         });

}  // namespace
