// Door's leaf row kernel of each processor level held against the plain
// loop, position for position: the rows of real leaves (both hinges, small,
// odd and full-size frames, every frame of a transition), chunks that start
// anywhere along a row and hold 1 to 300 positions, and random matrices
// whose rows cross z = 0, where positions are skipped; and the kernels that
// work u out once per leaf, or v once per row, held against the plain loop
// over the same leaves and over random matrices with those zeros; and the
// pick of a row of byte samples with hinges at the left and right, and of a
// row and its mirror with hinges at the top and bottom, and of runs of
// colour samples, held against the one-at-a-time picks, over real leaves
// and random positions.
// Levels the processor lacks, or the build caps away, are skipped.
#include "primitives/square_to_quad.h"
#include "rotate/leaf_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using morvane::LeafRow;

class LeafKernelLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (morvane::cappedCpuLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor or build has no " << morvane::cpuLevelName(GetParam());
    }
};

// The row of `inverse` at y, positions first .. first + count - 1, over a
// source half of uEnd x vEnd samples scaled by (su, sv); the kernels' output
// is set by samePositions.
LeafRow rowOf(const morvane::ProjectiveMatrix &inverse, int y, float su, float sv, float uEnd, float vEnd, int first,
              int count) {
    const float(&m)[3][3] = inverse.m;
    const float fy = float(y);
    return {m[0][0], m[0][1], m[0][2], fy * m[1][0] + m[2][0], fy * m[1][1] + m[2][1], fy * m[1][2] + m[2][2],
            su,      sv,      uEnd,    vEnd,                   first, count, nullptr, nullptr};
}

// Positions (sx, sy) against the plain loop's (plainX, plainY), the row's
// from its first on; where the plain loop skips a position only sx must
// agree. The message counts the positions skipped.
::testing::AssertionResult samePlaces(const LeafRow &row, const std::vector<int32_t> &sx,
                                      const std::vector<int32_t> &sy, const std::vector<int32_t> &plainX,
                                      const std::vector<int32_t> &plainY) {
    int skipped = 0;
    for (int i = 0; i < row.count; i++) {
        skipped += plainX[size_t(i)] < 0;
        if (sx[size_t(i)] != plainX[size_t(i)] || (plainX[size_t(i)] >= 0 && sy[size_t(i)] != plainY[size_t(i)]))
            return ::testing::AssertionFailure()
                   << "position " << row.first + i << ": (" << sx[size_t(i)] << ", " << sy[size_t(i)]
                   << "), plain (" << plainX[size_t(i)] << ", " << plainY[size_t(i)] << ")";
    }
    return ::testing::AssertionSuccess() << skipped << " skipped";
}

// The kernels map the row as the plain loop does; the message counts the
// positions skipped.
::testing::AssertionResult samePositions(const morvane::LeafKernels &kernels, const LeafRow &row) {
    LeafRow mine = row, plain = row;
    std::vector<int32_t> a(size_t(row.count), 7), b(size_t(row.count), 7), c(size_t(row.count), 7),
        d(size_t(row.count), 7);
    mine.sx = a.data(), mine.sy = b.data(), plain.sx = c.data(), plain.sy = d.data();
    kernels.mapRow(mine);
    morvane::leafKernelsAt(CpuLevel::Plain).mapRow(plain);
    return samePlaces(row, a, b, c, d);
}

// How a row is mapped: by the general kernel, or by one of the two that
// take a coordinate as the same all along the row or down every column.
enum class Mapping { General, OverColumns, AlongRow };

// The kernels map `row` with `mapping` as the general plain loop does.
// `columnsRow` is the leaf's row 0, from which the columns are made.
::testing::AssertionResult sameAsGeneral(const morvane::LeafKernels &kernels, Mapping mapping, const LeafRow &row,
                                         const LeafRow &columnsRow) {
    if (mapping == Mapping::General)
        return samePositions(kernels, row);
    LeafRow mine = row, plain = row;
    std::vector<int32_t> a(size_t(row.count), 7), b(size_t(row.count), 7), c(size_t(row.count), 7),
        d(size_t(row.count), 7), u(size_t(row.count));
    std::vector<float> z(size_t(row.count));
    mine.sx = a.data(), mine.sy = b.data(), plain.sx = c.data(), plain.sy = d.data();
    if (mapping == Mapping::OverColumns) {
        morvane::leafColumns(columnsRow, z.data(), u.data());
        kernels.mapRowOverColumns(mine, {z.data(), u.data()});
    } else {
        kernels.mapRowAlongRow(mine);
    }
    morvane::leafKernelsAt(CpuLevel::Plain).mapRow(plain);
    return samePlaces(row, a, b, c, d);
}

// Leaves as Door draws them: its corners, source scales and rows.
TEST_P(LeafKernelLevel, RowsOfRealLeaves) {
    const morvane::LeafKernels &kernels = morvane::leafKernelsAt(GetParam());
    // No SSSE3 form: the plain loop maps the rows below AVX2.
    EXPECT_EQ(kernels.level, GetParam() == CpuLevel::Avx2 ? CpuLevel::Avx2 : CpuLevel::Plain);
    const int sizes[][2] = {{1920, 1080}, {173, 97}, {64, 48}};
    for (const auto &size : sizes)
        for (int vert = 0; vert <= 1; vert++)
            for (int k = 0; k < 24; k += 3) {
                const int w = size[0], h = size[1];
                const int wd = ((k + 1) * w / 50) & ~1, hd = ((k + 1) * h / 50) & ~1;
                const int wp = (w / 10) * (k + 1) / 50, hp = (h / 10) * (k + 1) / 50;
                const float lw = float(w / 2 - wd), lh = float(h / 2 - hd);
                const float vertical[8] = {0, 0, lw, float(hp), lw, float(h - hp - 1), 0, float(h - 1)};
                const float horizontal[8] = {0, 0, float(w - 1), 0, float(w - wp - 1), lh, float(wp), lh};
                morvane::ProjectiveMatrix forward, inverse;
                ASSERT_EQ(morvane::squareToQuad(vert ? vertical : horizontal, forward, inverse), 0);
                const float su = float(vert ? w / 2 - 1 : w - 1), sv = float(vert ? h - 1 : h / 2 - 1);
                const float uEnd = float(vert ? w / 2 : w), vEnd = float(vert ? h : h / 2);
                const int cols = vert ? w / 2 - wd : w - 1, rows = vert ? h : h / 2 - hd;
                // Door's leaves have the zeros that let u be worked out
                // once (hinges at the left and right) or v once a row.
                const float(&m)[3][3] = inverse.m;
                const Mapping upright = vert ? Mapping::OverColumns : Mapping::AlongRow;
                EXPECT_TRUE(vert ? m[1][0] == 0 && m[1][2] == 0 : m[0][1] == 0 && m[0][2] == 0)
                    << w << "x" << h << " vert " << vert << " k " << k;
                for (Mapping mapping : {Mapping::General, upright})
                    for (int y = 0; y < rows; y += 7)
                        for (int first = 0; first < cols; first += 256) {
                            const int count = std::min(256, cols - first);
                            const LeafRow row = rowOf(inverse, y, su, sv, uEnd, vEnd, first, count);
                            ASSERT_TRUE(sameAsGeneral(kernels, mapping, row,
                                                      rowOf(inverse, 0, su, sv, uEnd, vEnd, first, count)))
                                << w << "x" << h << " vert " << vert << " k " << k << " y " << y << " mapping "
                                << int(mapping);
                        }
            }
}

// Random matrices, chunks of any start and length: z crosses 0 along some
// rows, and u and v pass the source limits on both sides; some matrices
// hold the zeros of upright leaf edges and are mapped by the kernels made
// for those too.
TEST_P(LeafKernelLevel, RandomRowsAndChunks) {
    const morvane::LeafKernels &kernels = morvane::leafKernelsAt(GetParam());
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> factor(-0.02f, 0.02f), offset(-1.5f, 1.5f);
    int skipped[3] = {0, 0, 0};
    for (int n = 0; n < 3000; n++) {
        morvane::ProjectiveMatrix m{};
        for (auto &r : m.m)
            for (float &v : r)
                v = factor(rng);
        m.m[2][0] = offset(rng), m.m[2][1] = offset(rng), m.m[2][2] = offset(rng);
        // A third of the matrices keep y out of u and z, a third x out of
        // v and z, zeros of either sign.
        const Mapping mapping = Mapping(n % 3);
        const float zero = rng() % 2 ? 0.0f : -0.0f;
        if (mapping == Mapping::OverColumns)
            m.m[1][0] = zero, m.m[1][2] = -zero;
        if (mapping == Mapping::AlongRow)
            m.m[0][1] = zero, m.m[0][2] = -zero;
        const int count = 1 + int(rng() % 300), first = int(rng() % 2000);
        const LeafRow row = rowOf(m, int(rng() % 500), 300.0f, 200.0f, 301.0f, 201.0f, first, count);
        const ::testing::AssertionResult same =
            sameAsGeneral(kernels, mapping, row, rowOf(m, 0, 300.0f, 200.0f, 301.0f, 201.0f, first, count));
        ASSERT_TRUE(same) << "matrix " << n << " mapping " << int(mapping);
        skipped[n % 3] += std::stoi(same.message());
    }
    // Some positions fall outside, or on z = 0, with every mapping.
    for (int s : skipped)
        EXPECT_GT(s, 0);
}

// A door picture of random bytes with padding past its width, filled too,
// and two background rows, a row's and its mirror's.
struct BytePicture {
    int w, h;
    ptrdiff_t stride;
    std::vector<uint8_t> samples, back;
    BytePicture(int width, int height, std::mt19937 &rng)
        : w(width), h(height), stride(width + 13), samples(static_cast<size_t>(stride * height)),
          back(static_cast<size_t>(2 * width)) {
        for (uint8_t &v : samples)
            v = uint8_t(rng());
        for (uint8_t &v : back)
            v = uint8_t(rng());
    }
};

// Door's hinges: at the left and right (a row and its mirrored columns) or
// at the top and bottom (a row and its mirrored row).
enum class Hinges { TopAndBottom, LeftAndRight };

// One row of byte samples picked by the kernels as pickHingedRow, or with
// its mirrored row as pickMirroredRows, picks it; every output sample of
// both rows compared (the positions neither writes keep their fill).
::testing::AssertionResult samePick(const morvane::LeafKernels &kernels, Hinges hinges, const BytePicture &p,
                                    const std::vector<int32_t> &sx, const std::vector<int32_t> &sy) {
    std::vector<uint8_t> mine(p.back.size(), 0xEE), plain(mine);
    const int count = int(sx.size());
    const uint8_t *const back = p.back.data();
    if (hinges == Hinges::LeftAndRight) {
        kernels.pickHingedBytes({p.samples.data(), p.stride, p.w, p.h, sx.data(), sy.data(), back, mine.data(), count});
        morvane::pickHingedRow<uint8_t>(
            {p.samples.data(), p.stride, p.w, p.h, sx.data(), sy.data(), back, plain.data(), count}, 0, count);
    } else {
        kernels.pickMirroredBytes({p.samples.data(), p.stride, p.w, p.h, sx.data(), sy.data(), back, back + p.w,
                                   mine.data(), mine.data() + p.w, count});
        morvane::pickMirroredRows<uint8_t>({p.samples.data(), p.stride, p.w, p.h, sx.data(), sy.data(), back,
                                            back + p.w, plain.data(), plain.data() + p.w, count},
                                           0, count);
    }
    for (size_t x = 0; x < mine.size(); x++)
        if (mine[x] != plain[x])
            return ::testing::AssertionFailure() << "output " << x % size_t(p.w) << " of row " << x / size_t(p.w)
                                                 << ", width " << p.w << ": " << int(mine[x]) << ", one at a time "
                                                 << int(plain[x]);
    return ::testing::AssertionSuccess();
}

// The rows of real leaves of both hinges over every frame, at widths below,
// at and above the shuffle's window; and random positions: columns rising
// by 0 .. 6 a position with runs of -1, up to the last column of the half
// or of the row, rows that stay, step to a neighbour either way or jump,
// the last source row, and columns that fall.
TEST_P(LeafKernelLevel, PicksOfByteRows) {
    const morvane::LeafKernels &kernels = morvane::leafKernelsAt(GetParam());
    std::mt19937 rng(5);
    const int sizes[][2] = {{1920, 1080}, {173, 97}, {64, 48}, {33, 9}, {32, 6}, {20, 8}};
    for (const auto &size : sizes) {
        const int w = size[0], h = size[1];
        const BytePicture picture(w, h, rng);
        for (Hinges hinges : {Hinges::TopAndBottom, Hinges::LeftAndRight})
            for (int k = 0; k < 24; k++) {
                const bool vert = hinges == Hinges::LeftAndRight;
                const int wd = ((k + 1) * w / 50) & ~1, hd = ((k + 1) * h / 50) & ~1;
                const int wp = (w / 10) * (k + 1) / 50, hp = (h / 10) * (k + 1) / 50;
                const float lw = float(w / 2 - wd), lh = float(h / 2 - hd);
                const float vertical[8] = {0, 0, lw, float(hp), lw, float(h - hp - 1), 0, float(h - 1)};
                const float horizontal[8] = {0, 0, float(w - 1), 0, float(w - wp - 1), lh, float(wp), lh};
                morvane::ProjectiveMatrix forward, inverse;
                if ((vert ? wd : hd) <= 2 || morvane::squareToQuad(vert ? vertical : horizontal, forward, inverse) != 0)
                    continue;
                const int cols = vert ? w / 2 - wd : w - 1, rows = vert ? h : h / 2 - hd;
                const size_t n = static_cast<size_t>(cols);
                std::vector<int32_t> sx(n), sy(n, 0), u(n);
                std::vector<float> z(n);
                const float su = float(vert ? w / 2 - 1 : w - 1), sv = float(vert ? h - 1 : h / 2 - 1);
                const float uEnd = float(vert ? w / 2 : w), vEnd = float(vert ? h : h / 2);
                morvane::leafColumns(rowOf(inverse, 0, su, sv, uEnd, vEnd, 0, cols), z.data(), u.data());
                for (int y = 0; y < rows; y += vert ? 5 : 3) {
                    LeafRow row = rowOf(inverse, y, su, sv, uEnd, vEnd, 0, cols);
                    row.sx = sx.data(), row.sy = sy.data();
                    if (vert)
                        kernels.mapRowOverColumns(row, {z.data(), u.data()});
                    else
                        kernels.mapRowAlongRow(row);
                    ASSERT_TRUE(samePick(kernels, hinges, picture, sx, sy))
                        << w << "x" << h << " vert " << vert << " k " << k << " y " << y;
                }
            }
    }
    for (int n = 0; n < 8000; n++) {
        const Hinges hinges = Hinges(n % 2);
        const int w = 20 + int(rng() % 400), h = 1 + int(rng() % 12);
        // The mirrored columns of a row are its other half; a mirrored row
        // reads the same columns, all of them.
        const int columns = hinges == Hinges::LeftAndRight ? w / 2 : w;
        const int count = int(rng() % size_t(columns + 1));
        const int rise = int(rng() % 7), fall = n % 10 == 0;
        std::vector<int32_t> sx(static_cast<size_t>(count)), sy(sx.size(), 0);
        int column = int(rng() % size_t(columns)), line = int(rng() % size_t(h));
        for (int i = 0; i < count; i++) {
            column = fall ? column - int(rng() % 3) : column + int(rng() % size_t(rise + 1));
            const unsigned r = rng() % 64;
            if (r == 0)
                line = int(rng() % size_t(h));
            else if (r < 6)
                line = std::clamp(line + (r % 2 ? 1 : -1), 0, h - 1);
            else if (r == 6)
                line = h - 1;
            const bool shown = column >= 0 && column < columns && rng() % 40 != 0;
            sx[size_t(i)] = shown ? column : -1;
            sy[size_t(i)] = shown ? line : int32_t(rng() % 1000);
        }
        ASSERT_TRUE(samePick(kernels, hinges, BytePicture(w, h, rng), sx, sy))
            << "row " << n << " hinges " << int(hinges) << " rise " << rise << " fall " << fall;
    }
}

// Runs of byte colour samples picked by the kernels as pickColourRun picks
// them, both planes (of different strides) compared in full: columns that
// rise or fall by 0 .. 3 a position, or jump, with runs of -1, up to the plane's
// last column, rows that stay or step, planes narrower and wider than the
// shuffle's window.
TEST_P(LeafKernelLevel, PicksOfColourRuns) {
    const morvane::LeafKernels &kernels = morvane::leafKernelsAt(GetParam());
    std::mt19937 rng(11);
    for (int n = 0; n < 4000; n++) {
        const int w = 8 + int(rng() % 300), h = 1 + int(rng() % 8);
        const BytePicture first(w, h, rng), second(w + 5, h, rng);
        const int count = int(rng() % size_t(w + 1));
        const int step = int(rng() % 4), fall = n % 2;
        std::vector<int32_t> sx(static_cast<size_t>(count)), sy(sx.size(), 0);
        int column = int(rng() % size_t(w)), line = int(rng() % size_t(h));
        for (int i = 0; i < count; i++) {
            // Now and then a jump, which can take a block just past the window.
            const int jump = rng() % 16 == 0 ? int(rng() % 40) : int(rng() % size_t(step + 1));
            column += fall ? -jump : jump;
            if (rng() % 48 == 0)
                line = int(rng() % size_t(h));
            const bool shown = column >= 0 && column < w && rng() % 40 != 0;
            sx[size_t(i)] = shown ? column : -1;
            sy[size_t(i)] = shown ? line : 0;
        }
        std::vector<uint8_t> mine(2 * size_t(w), 0xEE), plain(mine);
        morvane::ColourRun<uint8_t> run{first.samples.data(), second.samples.data(), first.stride, second.stride, w,
                                        sx.data(), sy.data(), first.back.data(), second.back.data(), mine.data(),
                                        mine.data() + w, count};
        kernels.pickColourBytes(run);
        run.out1 = plain.data(), run.out2 = plain.data() + w;
        morvane::pickColourRun(run, 0, count);
        for (size_t x = 0; x < mine.size(); x++)
            ASSERT_EQ(int(mine[x]), int(plain[x])) << "run " << n << " plane " << 1 + x / size_t(w) << " position "
                                                   << x % size_t(w) << " of " << count << " step " << step << " fall "
                                                   << fall;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LeafKernelLevel,
                         ::testing::Values(CpuLevel::Plain, CpuLevel::Ssse3, CpuLevel::Avx2),
                         [](const ::testing::TestParamInfo<CpuLevel> &info) {
                             return std::string(morvane::cpuLevelName(info.param));
                         });

}  // namespace
