// Wipe at half-way, in every direction: clip A in place with clip B's band or
// triangle, each output sample written once, so about one frame copy.
#include "bench_support.h"

#include <string>

namespace {

const char *const kDirections[] = {"north", "north-east", "east", "south-east",
                                   "south", "south-west", "west", "north-west"};

const bool registered = [] {
    for (const auto &[depth, format] : {std::pair{"420P8", int(pfYUV420P8)}, std::pair{"420P16", int(pfYUV420P16)}}) {
        for (int dir = 1; dir <= 8; dir++)
            bench::registerAgainstCopy(std::string("Wipe/") + depth + "/" + kDirections[dir - 1],
                                       {"Wipe", {{"dir", dir}}, format});
    }
    return true;
}();

}  // namespace
