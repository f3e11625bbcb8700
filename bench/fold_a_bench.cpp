// Funnel, FlipPage and Sprite at half-way with their defaults, 8-bit and
// float 4:2:0 (Funnel and FlipPage 16-bit too): each builds every output
// sample once, from clip B, clip A's own lines or a resampled line, so each
// should cost about a frame copy or a few. Funnel's side edges resample columns, and are timed too.
#include "bench_support.h"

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
    return true;
}();

}  // namespace
