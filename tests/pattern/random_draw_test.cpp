// Draws from rand() for the orders and tables the pattern transitions make.
#include "pattern/random_draw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using morvane::randomBelow;

// Within the runtime's range a draw is exactly rand() % range, so the orders
// drawn from a seed a script sets stay what they were.
TEST(RandomDraw, WithinRandMaxIsOneDrawModuloTheRange) {
    for (int range : {1, 7, 1000, 32768}) {
        std::srand(11);
        std::vector<int> expected;
        for (int i = 0; i < 50; i++)
            expected.push_back(std::rand() % range);
        std::srand(11);
        for (int i = 0; i < 50; i++)
            ASSERT_EQ(randomBelow(range), expected[size_t(i)]) << "range " << range << " draw " << i;
    }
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
