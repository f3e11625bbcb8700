// Draws from the C runtime's rand(), which the library never seeds, so that a
// script that seeds it gets the same transition every time.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace morvane {

// rand() % range. Where the runtime's rand() stops short of the range
// (RAND_MAX is 32767 on Windows), one draw could never reach the upper values
// and a draw that must find each of them would never end; the value is then
// built from as many draws as the range needs. Where RAND_MAX covers the
// range, which is always so on Linux, it is the single draw.
inline int randomBelow(int range) {
    constexpr uint64_t kDrawSpan = uint64_t(RAND_MAX) + 1;
    if (uint64_t(range) <= kDrawSpan)
        return std::rand() % range;
    uint64_t value = 0;
    for (uint64_t span = 1; span < uint64_t(range); span *= kDrawSpan)
        value = value * kDrawSpan + uint64_t(std::rand());
    return int(value % uint64_t(range));
}

}  // namespace morvane
