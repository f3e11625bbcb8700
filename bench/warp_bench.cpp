// Swirl and Ripple beside a frame copy, at 1920 x 1080 in 8-bit and 16-bit
// 4:2:0: half-way through a 24-frame overlap (the cross-fade of both) and
// over every frame of it in turn, which walks all their phases. The tall
// cases have the area of the wide ones in a 256 x 8100 picture: rings and
// waves cost the same whichever way the picture is cut. The parallel rows of
// the 16-bit cases sit beside the 8-bit ones of the rotate benchmarks.
#include "bench_support.h"

#include <string>

namespace {

const bool registered = [] {
    struct Kind {
        const char *label;
        int format;
    };
    const Kind kinds[] = {{"420P8", pfYUV420P8}, {"420P16", pfYUV420P16}};
    for (const Kind &kind : kinds) {
        const std::string swirl = std::string("Swirl/") + kind.label;
        const std::string ripple = std::string("Ripple/") + kind.label;
        bench::registerAgainstCopy(swirl + "/middle", {"Swirl", {}, kind.format});
        bench::registerAgainstCopy(swirl + "/every", {"Swirl", {}, kind.format, 1920, 1080, 24, bench::kEveryFrame});
        bench::registerAgainstCopy(swirl + "/tall", {"Swirl", {}, kind.format, 256, 8100});
        bench::registerAgainstCopy(swirl + "/tall/every",
                                   {"Swirl", {}, kind.format, 256, 8100, 24, bench::kEveryFrame});
        bench::registerAgainstCopy(ripple + "/middle", {"Ripple", {}, kind.format});
        bench::registerAgainstCopy(ripple + "/every", {"Ripple", {}, kind.format, 1920, 1080, 24, bench::kEveryFrame});
        bench::registerAgainstCopy(ripple + "/merge/every",
                                   {"Ripple", {{"merge", 1}}, kind.format, 1920, 1080, 24, bench::kEveryFrame});
        bench::registerAgainstCopy(ripple + "/tall", {"Ripple", {}, kind.format, 256, 8100});
        bench::registerAgainstCopy(ripple + "/tall/every",
                                   {"Ripple", {}, kind.format, 256, 8100, 24, bench::kEveryFrame});
    }
    bench::registerParallel("Swirl/420P16/parallel", {"Swirl", {}, pfYUV420P16});
    bench::registerParallel("Ripple/420P16/parallel", {"Ripple", {}, pfYUV420P16});
    return true;
}();

}  // namespace
