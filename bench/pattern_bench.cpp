// The pattern transitions half-way through a 24-frame overlap at 1920 x 1080.
// Bubbles: a copy of clip A, the 61 of 144 cells uncovered so far copied from
// clip B, and 20 graded lenses whose radii shrink from one cell size down.
// VenitianBlinds and Weave build every output row once from the pieces of
// their two sources.
#include "bench_support.h"

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Bubbles/420P8", {"Bubbles", {}, pfYUV420P8});
    bench::registerAgainstCopy("Bubbles/420P8/static", {"Bubbles", {{"static", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Bubbles/420PS", {"Bubbles", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Bubbles/444PS", {"Bubbles", {}, pfYUV444PS});
    for (int style = 1; style <= 4; style++) {
        const std::string s = "/style" + std::to_string(style);
        bench::registerAgainstCopy("VenitianBlinds/420P8" + s, {"VenitianBlinds", {{"style", style}}, pfYUV420P8});
        bench::registerAgainstCopy("Weave/420P8" + s, {"Weave", {{"style", style}}, pfYUV420P8});
    }
    bench::registerAgainstCopy("VenitianBlinds/420P8/open", {"VenitianBlinds", {{"open", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("VenitianBlinds/420PS", {"VenitianBlinds", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Weave/420PS", {"Weave", {}, bench::kYUV420PS});
    return true;
}();

}  // namespace
