// Central and Crumple at half-way, against one plain frame copy.
//
// Central without turning is the background copied around a scaled or plain
// window; turning works out a source position for every sample within the
// reach of the centre. It also runs on eight threads against one.
#include "bench_support.h"

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Central/420P8/defaults", {"Central", {}, pfYUV420P8});
    bench::registerAgainstCopy("Central/420PS/defaults", {"Central", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Central/420P8/window", {"Central", {{"resize", 0}}, pfYUV420P8});
    bench::registerAgainstCopy("Central/420P8/turning", {"Central", {{"nturns", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Central/420PS/turning", {"Central", {{"nturns", 1}}, bench::kYUV420PS});
    bench::registerParallel("Central/420P8/turning", {"Central", {{"nturns", 1}}, pfYUV420P8});
    return true;
}();

}  // namespace
