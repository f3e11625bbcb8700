// Disco and Swing with their defaults (Disco turning too), half-way through
// the transition and over every frame of it in turn. Disco: the background
// plus a grid of discs, each sample inside turned through the
// floating-point mapping. Swing: clip B plus one door covering the frame (or
// four), turned sample by sample.
#include "bench_support.h"

#include <string>

namespace {

const bool registered = [] {
    struct Case {
        const char *label;
        bench::TransitionCase c;
    };
    const Case cases[] = {
        {"Disco/420P8/defaults", {"Disco", {}, pfYUV420P8}},
        {"Disco/420P16/defaults", {"Disco", {}, pfYUV420P16}},
        {"Disco/420PS/defaults", {"Disco", {}, bench::kYUV420PS}},
        {"Disco/420P8/turning", {"Disco", {{"nturns", 2}}, pfYUV420P8}},
        {"Disco/420P16/turning", {"Disco", {{"nturns", 2}}, pfYUV420P16}},
        {"Swing/420P8/defaults", {"Swing", {}, pfYUV420P8}},
        {"Swing/420PS/defaults", {"Swing", {}, bench::kYUV420PS}},
        {"Swing/420P8/four doors", {"Swing", {{"ndoors", 4}, {"corner", 3}}, pfYUV420P8}},
        {"Swing/420P16/defaults", {"Swing", {}, pfYUV420P16}},
        {"Swing/420P16/four doors", {"Swing", {{"ndoors", 4}, {"corner", 3}}, pfYUV420P16}},
    };
    for (const Case &one : cases) {
        bench::registerAgainstCopy(one.label, one.c);
        if (one.c.presetFormat == bench::kYUV420PS)
            continue;
        bench::TransitionCase every = one.c;
        every.frame = bench::kEveryFrame;
        bench::registerAgainstCopy(std::string(one.label) + "/every", every);
    }
    // Every transition frame from one thread and from eight at once.
    bench::registerParallel("Disco/420P8/parallel", {"Disco", {}, pfYUV420P8});
    bench::registerParallel("Disco/420P8/turning/parallel", {"Disco", {{"nturns", 2}}, pfYUV420P8});
    bench::registerParallel("Swing/420P8/parallel", {"Swing", {}, pfYUV420P8});
    return true;
}();

}  // namespace
