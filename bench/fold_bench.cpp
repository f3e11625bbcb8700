// Accord at half-way with its defaults: a copy of clip B plus two bands of
// clip A squeezed column by column and half their pleats shaded, about a
// frame's worth of samples touched beyond the copy. Over every frame in
// turn the squeeze runs from about 1 to 13 source samples per band sample.
#include "bench_support.h"

#include <string>
#include <utility>

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Accord/420P8/defaults", {"Accord", {}, pfYUV420P8});
    bench::registerAgainstCopy("Accord/420PS/defaults", {"Accord", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Accord/420P8/rows", {"Accord", {{"dir", 0}}, pfYUV420P8});
    bench::registerAgainstCopy("Accord/420P16/defaults", {"Accord", {}, pfYUV420P16});
    bench::registerParallel("Accord/420P8/defaults", {"Accord", {}, pfYUV420P8});
    // Every frame in turn, whose bands run from thin to nearly the frame.
    for (auto [format, formatName] : {std::pair{pfYUV420P8, "420P8"}, std::pair{pfYUV420P16, "420P16"}})
        for (int dir : {1, 0}) {
            bench::TransitionCase c{"Accord", {{"dir", dir}}, format};
            c.frame = bench::kEveryFrame;
            bench::registerAgainstCopy("Accord/" + std::string(formatName) + (dir ? "/columns" : "/rows") + "/every",
                                       c);
        }
    bench::registerAgainstCopy("Accord/420P16/rows", {"Accord", {{"dir", 0}}, pfYUV420P16});
    return true;
}();

}  // namespace
