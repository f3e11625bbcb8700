// Accord at half-way with its defaults: a copy of clip B plus two bands of
// clip A squeezed column by column and half their pleats shaded, about a
// frame's worth of samples touched beyond the copy.
#include "bench_support.h"

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Accord/420P8/defaults", {"Accord", {}, pfYUV420P8});
    bench::registerAgainstCopy("Accord/420PS/defaults", {"Accord", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Accord/420P8/rows", {"Accord", {{"dir", 0}}, pfYUV420P8});
    bench::registerAgainstCopy("Accord/420P16/defaults", {"Accord", {}, pfYUV420P16});
    bench::registerParallel("Accord/420P8/defaults", {"Accord", {}, pfYUV420P8});
    return true;
}();

}  // namespace
