// Disco and Swing at half-way with their defaults. Disco: a copy of the
// background plus a grid of discs of about half the full radius, each
// sample inside turned through the floating-point mapping. Swing: a copy of
// clip B plus one door covering the frame, turned sample by sample.
#include "bench_support.h"

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Disco/420P8/defaults", {"Disco", {}, pfYUV420P8});
    bench::registerAgainstCopy("Disco/420PS/defaults", {"Disco", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Disco/420P8/turning", {"Disco", {{"nturns", 2}}, pfYUV420P8});
    bench::registerAgainstCopy("Disco/420P16/turning", {"Disco", {{"nturns", 2}}, pfYUV420P16});
    bench::registerAgainstCopy("Swing/420P8/defaults", {"Swing", {}, pfYUV420P8});
    bench::registerAgainstCopy("Swing/420PS/defaults", {"Swing", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Swing/420P8/four doors", {"Swing", {{"ndoors", 4}, {"corner", 3}}, pfYUV420P8});
    bench::registerAgainstCopy("Swing/420P16/defaults", {"Swing", {}, pfYUV420P16});
    bench::registerAgainstCopy("Swing/420P16/four doors", {"Swing", {{"ndoors", 4}, {"corner", 3}}, pfYUV420P16});
    // Every transition frame from one thread and from eight at once.
    bench::registerParallel("Disco/420P8/parallel", {"Disco", {}, pfYUV420P8});
    bench::registerParallel("Swing/420P8/parallel", {"Swing", {}, pfYUV420P8});
    return true;
}();

}  // namespace
