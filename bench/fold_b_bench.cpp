// Central and Crumple at half-way, against one plain frame copy.
//
// Central without turning is the background copied around a scaled or plain
// window; turning works out a source position for every sample within the
// reach of the centre. It also runs on eight threads against one.
//
// Crumple starts from a copy of the background: its flaps squeeze four
// triangles of the picture against the edges, and its star gathers the
// picture scaled into one scratch frame before drawing it. Both modes are
// timed over every frame in turn too, and on eight threads against one.
#include "bench_support.h"

#include <string>
#include <utility>

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Central/420P8/defaults", {"Central", {}, pfYUV420P8});
    bench::registerAgainstCopy("Central/420PS/defaults", {"Central", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Central/420P8/window", {"Central", {{"resize", 0}}, pfYUV420P8});
    bench::registerAgainstCopy("Central/420P8/turning", {"Central", {{"nturns", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Central/420PS/turning", {"Central", {{"nturns", 1}}, bench::kYUV420PS});
    bench::registerAgainstCopy("Crumple/420P8/star", {"Crumple", {}, pfYUV420P8});
    bench::registerAgainstCopy("Crumple/420PS/star", {"Crumple", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Crumple/420P8/flaps", {"Crumple", {{"crumple", 0}}, pfYUV420P8});
    bench::registerAgainstCopy("Crumple/420PS/flaps", {"Crumple", {{"crumple", 0}}, bench::kYUV420PS});
    bench::registerAgainstCopy("Crumple/420P16/star", {"Crumple", {}, pfYUV420P16});
    bench::registerAgainstCopy("Crumple/420P16/flaps", {"Crumple", {{"crumple", 0}}, pfYUV420P16});
    bench::registerParallel("Central/420P8/turning", {"Central", {{"nturns", 1}}, pfYUV420P8});
    for (auto [format, formatName] : {std::pair{pfYUV420P8, "420P8"}, std::pair{pfYUV420P16, "420P16"}})
        for (auto [crumple, mode] : {std::pair{1, "star"}, std::pair{0, "flaps"}}) {
            bench::TransitionCase c{"Crumple", {{"crumple", crumple}}, format};
            c.frame = bench::kEveryFrame;
            bench::registerAgainstCopy("Crumple/" + std::string(formatName) + "/" + mode + "/every", c);
        }
    bench::registerParallel("Crumple/420P8/star", {"Crumple", {}, pfYUV420P8});
    bench::registerParallel("Crumple/420P8/flaps", {"Crumple", {{"crumple", 0}}, pfYUV420P8});
    return true;
}();

}  // namespace
