// Bubbles half-way through a 24-frame overlap at 1920 x 1080: a copy of clip
// A, the 61 of 144 cells uncovered so far copied from clip B, and 20
// graded lenses whose radii shrink from one cell size down.
#include "bench_support.h"

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Bubbles/420P8", {"Bubbles", {}, pfYUV420P8});
    bench::registerAgainstCopy("Bubbles/420P8/static", {"Bubbles", {{"static", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Bubbles/420PS", {"Bubbles", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Bubbles/444PS", {"Bubbles", {}, pfYUV444PS});
    return true;
}();

}  // namespace
