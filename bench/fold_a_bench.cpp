// Funnel, FlipPage and Sprite at half-way with their defaults, 8-bit and
// float 4:2:0 (Funnel and FlipPage 16-bit too): each builds every output
// sample once, from clip B, clip A's own lines or a resampled line, so each
// should cost about a frame copy or a few. Funnel's side edges resample columns, and are timed too, over
// every frame in turn as well (the funnel grows from the edge to the whole frame and back) and on eight
// threads against one.
#include "bench_support.h"

#include <string>
#include <utility>

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Funnel/420P8/defaults", {"Funnel", {}, pfYUV420P8});
    bench::registerAgainstCopy("Funnel/420PS/defaults", {"Funnel", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Funnel/420P8/left", {"Funnel", {{"dir", 4}}, pfYUV420P8});
    bench::registerAgainstCopy("Funnel/420P16/defaults", {"Funnel", {}, pfYUV420P16});
    bench::registerAgainstCopy("Funnel/420P16/left", {"Funnel", {{"dir", 4}}, pfYUV420P16});
    bench::registerAgainstCopy("FlipPage/420P8/defaults", {"FlipPage", {}, pfYUV420P8});
    bench::registerAgainstCopy("FlipPage/420PS/defaults", {"FlipPage", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("FlipPage/420P8/left", {"FlipPage", {{"left", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("FlipPage/420P16/defaults", {"FlipPage", {}, pfYUV420P16});
    bench::registerAgainstCopy("FlipPage/420P16/left", {"FlipPage", {{"left", 1}}, pfYUV420P16});
    bench::registerAgainstCopy("Sprite/420P8/defaults", {"Sprite", {}, pfYUV420P8});
    bench::registerAgainstCopy("Sprite/420PS/defaults", {"Sprite", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Sprite/420P8/right", {"Sprite", {{"dir", 2}}, pfYUV420P8});
    for (auto [format, formatName] : {std::pair{pfYUV420P8, "420P8"}, std::pair{pfYUV420P16, "420P16"}})
        for (auto [dir, edge] :
             {std::pair{1, "top"}, std::pair{2, "right"}, std::pair{3, "bottom"}, std::pair{4, "left"}}) {
            bench::TransitionCase c{"Funnel", {{"dir", dir}}, format};
            c.frame = bench::kEveryFrame;
            bench::registerAgainstCopy("Funnel/" + std::string(formatName) + "/" + edge + "/every", c);
        }
    bench::registerAgainstCopy("Funnel/420P8/right", {"Funnel", {{"dir", 2}}, pfYUV420P8});
    bench::registerParallel("Funnel/420P8/defaults", {"Funnel", {}, pfYUV420P8});
    bench::registerParallel("Funnel/420P8/left", {"Funnel", {{"dir", 4}}, pfYUV420P8});
    return true;
}();

}  // namespace
