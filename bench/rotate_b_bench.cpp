// Door, Ripple and Swirl half-way through a 24-frame overlap at 1920 x 1080.
// Door: the left (or top) leaf mapped back through the perspective once per
// sample, the mirrored leaf drawn from the same mapping, the background
// between them. Ripple: a copy of clip A, and every sample within the wave's
// reach, here the whole picture, displaced from one clip or the other.
// Swirl: a copy of clip B's first plane, grey chroma, and every sample
// outside the central disc turned with its ring and cross-faded between the
// clips. Door is also timed over every frame in turn, where the leaves go
// from all but shut to all but open. The parallel rows ask for every
// transition frame from one thread and from eight.
#include "bench_support.h"

#include <string>
#include <utility>

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Door/420P8", {"Door", {}, pfYUV420P8});
    bench::registerAgainstCopy("Door/420P8/open", {"Door", {{"open", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Door/420P8/horizontal", {"Door", {{"vert", 0}}, pfYUV420P8});
    bench::registerAgainstCopy("Door/420PS", {"Door", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Door/420P16", {"Door", {}, pfYUV420P16});
    bench::registerAgainstCopy("Door/420P16/open", {"Door", {{"open", 1}}, pfYUV420P16});
    bench::registerAgainstCopy("Door/420P16/horizontal", {"Door", {{"vert", 0}}, pfYUV420P16});
    for (auto [format, formatName] : {std::pair{pfYUV420P8, "420P8"}, std::pair{pfYUV420P16, "420P16"}}) {
        bench::TransitionCase c{"Door", {}, format};
        c.frame = bench::kEveryFrame;
        bench::registerAgainstCopy("Door/" + std::string(formatName) + "/every", c);
    }
    bench::registerAgainstCopy("Ripple/420P8", {"Ripple", {}, pfYUV420P8});
    bench::registerAgainstCopy("Ripple/420P8/merge", {"Ripple", {{"merge", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Ripple/420P8/corner", {"Ripple", {{"origin", 4}}, pfYUV420P8});
    bench::registerAgainstCopy("Ripple/420PS", {"Ripple", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Swirl/420P8", {"Swirl", {}, pfYUV420P8});
    bench::registerAgainstCopy("Swirl/420P8/fine", {"Swirl", {{"qr", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Swirl/420PS", {"Swirl", {}, bench::kYUV420PS});
    bench::registerParallel("Door/420P8/parallel", {"Door", {}, pfYUV420P8});
    bench::registerParallel("Ripple/420P8/parallel", {"Ripple", {}, pfYUV420P8});
    bench::registerParallel("Swirl/420P8/parallel", {"Swirl", {}, pfYUV420P8});
    return true;
}();

}  // namespace
