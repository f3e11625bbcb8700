// Picking columns from many rows through a table, at each processor level,
// against the plain loop sample for sample: tables of every spacing from
// neighbouring columns to columns further apart than a shuffle reaches,
// negative offsets, odd lengths and strides, every sample width; and the
// rows around the picked ones untouched.
#include "primitives/column_picks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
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

class ColumnPickLevel : public ::testing::TestWithParam<CpuLevel> {
protected:
    void SetUp() override {
        if (morvane::cappedCpuLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor or build has no " << morvane::cpuLevelName(GetParam());
    }
};

// n columns, each `gap` samples past the last on average (gaps drawn from 0
// to 2 * gap), starting at -origin.
std::vector<ptrdiff_t> drawnColumns(int n, double gap, int origin, std::mt19937 &rng) {
    std::vector<ptrdiff_t> column(static_cast<size_t>(n));
    double at = -origin;
    for (ptrdiff_t &c : column) {
        c = ptrdiff_t(at);
        at += std::uniform_real_distribution<double>(0, 2 * gap)(rng);
    }
    return column;
}

template <typename T>
::testing::AssertionResult picksMatchPlain(const morvane::PickKernels &kernels, const std::vector<ptrdiff_t> &column,
                                           int rows, std::mt19937 &rng) {
    const int n = int(column.size());
    const ptrdiff_t first = column.front(), reach = column.back() - first + 1;
    const ptrdiff_t srcStride = reach + 5, dstStride = n + 3;
    std::vector<T> src(size_t(srcStride * rows)), got(size_t(dstStride * (rows + 1))), expected;
    for (T &v : src)
        v = T(rng());
    for (T &v : got)
        v = T(rng());
    expected = got;
    // Rows read only between their first and last column: the source
    // origin is placed so that the first column is the buffer's first sample.
    const T *origin = src.data() - first;
    morvane::ColumnPicking<T>(column, kernels).draw(origin, srcStride, got.data(), dstStride, rows);
    morvane::ColumnPicking<T>(column, morvane::pickKernelsAt(CpuLevel::Plain))
        .draw(origin, srcStride, expected.data(), dstStride, rows);
    for (int y = 0; y < rows; y++)
        for (int i = 0; i < n; i++)
            if (std::memcmp(&expected[size_t(y * dstStride + i)], &origin[y * srcStride + column[size_t(i)]],
                            sizeof(T)) != 0)
                return ::testing::AssertionFailure() << "the plain loop misses row " << y << " column " << i;
    for (size_t i = 0; i < got.size(); i++)
        if (std::memcmp(&got[i], &expected[i], sizeof(T)) != 0)
            return ::testing::AssertionFailure() << "sample " << i % size_t(dstStride) << " of row "
                                                 << i / size_t(dstStride) << " differs from the plain loop's";
    return ::testing::AssertionSuccess();
}

TEST_P(ColumnPickLevel, PicksMatchThePlainLoop) {
    const morvane::PickKernels &kernels = morvane::pickKernelsAt(GetParam());
    std::mt19937 rng(19);
    for (double gap : {0.5, 1.0, 1.04, 1.92, 2.0, 2.9, 3.9, 4.0, 5.1, 13.0})
        for (int n : {1, 3, 8, 15, 16, 17, 33, 67, 250, 999}) {
            SCOPED_TRACE("gap " + std::to_string(gap) + ", " + std::to_string(n) + " columns");
            const std::vector<ptrdiff_t> column = drawnColumns(n, gap, int(gap * n / 2), rng);
            EXPECT_TRUE(picksMatchPlain<uint8_t>(kernels, column, 37, rng));
            EXPECT_TRUE(picksMatchPlain<uint16_t>(kernels, column, 37, rng));
            EXPECT_TRUE(picksMatchPlain<float>(kernels, column, 5, rng));
        }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, ColumnPickLevel,
                         ::testing::Values(CpuLevel::Plain, CpuLevel::Ssse3, CpuLevel::Avx2),
                         [](const auto &info) { return std::string(morvane::cpuLevelName(info.param)); });

}  // namespace
