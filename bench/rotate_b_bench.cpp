// Door, Ripple and Swirl half-way through a 24-frame overlap at 1920 x 1080:
// Door maps its two leaves back through the perspective once per sample of
// the left (or top) leaf, Ripple displaces every sample within the wave's
// reach, which at k = 12 is the whole picture in two rings.
#include "bench_support.h"

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Door/420P8", {"Door", {}, pfYUV420P8});
    bench::registerAgainstCopy("Door/420P8/open", {"Door", {{"open", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Door/420P8/horizontal", {"Door", {{"vert", 0}}, pfYUV420P8});
    bench::registerAgainstCopy("Door/420PS", {"Door", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Ripple/420P8", {"Ripple", {}, pfYUV420P8});
    bench::registerAgainstCopy("Ripple/420P8/merge", {"Ripple", {{"merge", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Ripple/420P8/corner", {"Ripple", {{"origin", 4}}, pfYUV420P8});
    bench::registerAgainstCopy("Ripple/420PS", {"Ripple", {}, bench::kYUV420PS});
    return true;
}();

}  // namespace
