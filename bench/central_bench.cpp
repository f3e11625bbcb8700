// Central turning once over the transition, 8 and 16 bits, at half-way and
// over every frame in turn: a source position for every sample within the
// reach of the centre, the background copied around it.
#include "bench_support.h"

#include <string>
#include <utility>

namespace {

const bool registered = [] {
    for (auto [format, formatName] : {std::pair{pfYUV420P8, "420P8"}, std::pair{pfYUV420P16, "420P16"}}) {
        const std::string label = "Central/" + std::string(formatName) + "/turning";
        bench::TransitionCase c{"Central", {{"nturns", 1}}, format};
        if (format != pfYUV420P8)
            bench::registerAgainstCopy(label, c);
        c.frame = bench::kEveryFrame;
        bench::registerAgainstCopy(label + "/every", c);
    }
    return true;
}();

}  // namespace
