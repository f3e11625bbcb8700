// The shared frame's own arithmetic and its wording of caught failures,
// checked directly.
#include "transition/transition.h"

#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using morvane::travelled;

TEST(Travelled, IsTheShareOfTheLengthAtFrameK) {
    struct Case {
        int k;
        int n;
        int64_t length;
        int expected;
    };
    const Case cases[] = {
        {0, 9, 100, 10},    // 1 * 100 / 10
        {4, 9, 100, 50},    // 5 * 100 / 10
        {8, 9, 100, 90},    // the last frame stops short of the whole length
        {2, 7, 1080, 405},  // 3 * 1080 / 8
        // An overlap of 2^31 - 1 frames: n + 1 passes 32 bits.
        {0, INT_MAX, int64_t(1) << 31, 1},               // 2^31 / 2^31
        {INT_MAX - 1, INT_MAX, 1000, 999},               // (2^31 - 1) * 1000 / 2^31
        {INT_MAX - 1, INT_MAX, INT_MAX, INT_MAX - 1},    // (2^31 - 1)^2 / 2^31 = 2^31 - 2 + 2^-31
        {1 << 30, INT_MAX, 3840, 1920},                  // (2^30 + 1) * 3840 / 2^31, just over a half
    };
    for (const Case &c : cases)
        EXPECT_EQ(travelled(c.k, c.n, c.length), c.expected) << "k = " << c.k << ", n = " << c.n;
}

// The message describeCaughtException gives for what `thrower` throws.
template <typename Thrower>
std::string describe(Thrower thrower) {
    morvane::Message message;
    try {
        thrower();
    } catch (...) {
        morvane::describeCaughtException("Bubbles", "could not be created", message);
    }
    return message.text;
}

TEST(CaughtException, EachKindHasItsMessage) {
    EXPECT_EQ(describe([] { throw std::bad_alloc(); }), "Bubbles: out of memory");
    EXPECT_EQ(describe([] { throw std::bad_array_new_length(); }), "Bubbles: out of memory");
    EXPECT_EQ(describe([] { throw std::runtime_error("no table"); }), "Bubbles: could not be created: no table");
    EXPECT_EQ(describe([] { throw std::length_error("vector"); }), "Bubbles: could not be created: vector");
    EXPECT_EQ(describe([] { throw 7; }), "Bubbles: could not be created: an unknown error");
    // Cut short to the message's space, never past it.
    const std::string longWhat(2000, 'x');
    const std::string cut = describe([&] { throw std::runtime_error(longWhat); });
    EXPECT_EQ(cut.size(), sizeof(morvane::Message::text) - 1);
    EXPECT_EQ(cut.substr(0, 31), "Bubbles: could not be created: ");
}

}  // namespace
