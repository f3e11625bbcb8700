// Wipe at half-way: a copy of clip A plus half a frame of clip B, so about
// 1.5 frame copies' worth of bytes in the straight directions.
#include "bench_support.h"

namespace {

const bool registered = [] {
    bench::registerAgainstCopy("Wipe/420P8/south", {"Wipe", {{"dir", 5}}, pfYUV420P8});
    bench::registerAgainstCopy("Wipe/420P16/south", {"Wipe", {{"dir", 5}}, pfYUV420P16});
    bench::registerAgainstCopy("Wipe/420P8/east", {"Wipe", {{"dir", 3}}, pfYUV420P8});
    bench::registerAgainstCopy("Wipe/420P8/south-east", {"Wipe", {{"dir", 4}}, pfYUV420P8});
    return true;
}();

}  // namespace
