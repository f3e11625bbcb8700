// The reduced builds' own renderers at half-way. The 13-filter build's
// four-way Roll writes every output sample once, the flat parts as block
// copies and the band sample by sample (on 8-bit clips only); the 2-filter
// build's Bubbles copies clip A's planes and draws its lenses over them.
// Both cost about one frame copy.
#include "bench_support.h"

namespace {

const bool registered = [] {
    for (const auto &[depth, format] : {std::pair{"420P8", int(pfYUV420P8)}, std::pair{"420P16", int(pfYUV420P16)}}) {
        const std::string d = depth;
        for (const auto &[name, dir] : {std::pair{"up", 1}, std::pair{"right", 2}}) {
            bench::TransitionCase c{"Roll", {{"dir", dir}}, format};
            c.plugin = MORVANE_PLUGIN_13;
            bench::registerAgainstCopy("FourWayRoll/" + d + "/" + name, c);
        }
        bench::TransitionCase lenses{"Bubbles", {}, format};
        lenses.plugin = MORVANE_PLUGIN_2;
        bench::registerAgainstCopy("LensBubbles/" + d, lenses);
    }
    return true;
}();

}  // namespace
