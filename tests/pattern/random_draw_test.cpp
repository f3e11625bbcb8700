// Draws from rand() for the orders and tables the pattern transitions make.
#include "pattern/random_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using morvane::randomBelow;

// How many values one rand() can give.
constexpr int64_t kDrawSpan = int64_t(RAND_MAX) + 1;

// Ranges one draw covers, where a seed a script sets must keep giving the
// orders it gave: small ones, the whole span as far as an int reaches, and
// ranges past half the span, where rand() % range favours the values below
// span - range (reached from two draws each) and where an implementation
// that drew again to even the odds out, or scaled the draw instead of
// reducing it, would give other values.
std::vector<int> rangesOneDrawCovers() {
    const int64_t whole = std::min<int64_t>(kDrawSpan, INT_MAX);
    return {1, 7, 1000, 32768 <= whole ? 32768 : int(whole), int(whole), int(whole / 2 + 1), int(2 * whole / 3),
            int(whole - 3)};
}

// Each value uses up exactly one draw of the generator and is that draw
// reduced modulo the range: after n values the generator stands where n
// draws leave it, whatever the range.
TEST(RandomDraw, EachValueWithinTheSpanUsesUpOneDrawAndIsItsResidue) {
    for (const int range : rangesOneDrawCovers()) {
        std::srand(11);
        std::vector<int64_t> draws;
        for (int i = 0; i < 201; i++)
            draws.push_back(std::rand());
        std::srand(11);
        for (int i = 0; i < 200; i++) {
            const int v = randomBelow(range);
            ASSERT_GE(v, 0) << "range " << range << " value " << i;
            ASSERT_LT(v, range) << "range " << range << " value " << i;
            ASSERT_EQ(v, draws[size_t(i)] % range) << "range " << range << " value " << i;
        }
        EXPECT_EQ(std::rand(), draws.back()) << "range " << range << ": 200 values did not use up 200 draws";
    }
}

// The bias rand() % range carries: with a range of two thirds of the span,
// the values below span - range (half of the range) come from two draws
// each and the others from one, so two values in three lie below it. An
// even draw would put half of them there.
TEST(RandomDraw, KeepsTheBiasOfReducingOneDraw) {
    const int64_t whole = std::min<int64_t>(kDrawSpan, INT_MAX);
    const int range = int(2 * whole / 3);
    const int64_t twice = kDrawSpan - range;  // values below this come from two draws
    std::srand(5);
    const int count = 30000;
    int low = 0;
    for (int i = 0; i < count; i++)
        low += randomBelow(range) < twice;
    const double share = double(low) / count;
    EXPECT_GT(share, 0.64) << low << " of " << count << " values below " << twice;
    EXPECT_LT(share, 0.69) << low << " of " << count << " values below " << twice;
}

// A range past 32768, the whole of rand()'s range on Windows: drawing every
// value by rejection, as the orders are drawn, ends, with every value reached.
TEST(RandomDraw, EveryValueOfARangePastASmallRandMaxIsReached) {
    const int range = 40000;
    std::vector<char> seen(range, 0);
    int remaining = range;
    std::srand(3);
    for (long draws = 0; remaining > 0; draws++) {
        ASSERT_LT(draws, 100L * range) << remaining << " values never drawn";
        const int v = randomBelow(range);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, range);
        if (!seen[size_t(v)]) {
            seen[size_t(v)] = 1;
            remaining--;
        }
    }
}

}  // namespace
