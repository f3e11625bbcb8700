// The sliding transitions at half-way. Push and Shuffle write every output
// byte once (about one frame copy); Slide copies the still picture and
// pastes half a picture over it; Roll copies one picture, moves the flat part
// of the other and mirrors a band or a curl sample by sample; Sprite
// squeezes both pictures, whole lines at a time. The "every" cases walk the
// whole transition, whose frames differ in cost: a squeeze by about 2 or
// more draws part of each row with the plain loop, from a point that moves
// with the faces' sizes from frame to frame. Each direction of Sprite draws
// its colour planes its own way (rows or columns, ahead of the seam or
// behind it), so every one is timed.
#include "bench_support.h"

#include <string>
#include <utility>

namespace {

const bool registered = [] {
    for (const auto &[depth, format] : {std::pair{"420P8", int(pfYUV420P8)}, std::pair{"420P16", int(pfYUV420P16)}}) {
        const std::string d = depth;
        bench::registerAgainstCopy("Push/" + d + "/up", {"Push", {{"dir", 1}}, format});
        bench::registerAgainstCopy("Push/" + d + "/right", {"Push", {{"dir", 2}}, format});
        bench::registerAgainstCopy("Shuffle/" + d + "/up", {"Shuffle", {{"dir", 1}}, format});
        bench::registerAgainstCopy("Shuffle/" + d + "/right", {"Shuffle", {{"dir", 2}}, format});
        bench::registerAgainstCopy("Slide/" + d + "/north", {"Slide", {{"dir", 1}}, format});
        bench::registerAgainstCopy("Slide/" + d + "/north-east", {"Slide", {{"dir", 2}}, format});
        bench::registerAgainstCopy("Slide/" + d + "/centre", {"Slide", {{"dir", 0}}, format});
        bench::registerAgainstCopy("Roll/" + d + "/north", {"Roll", {{"dir", 1}}, format});
        bench::registerAgainstCopy("Roll/" + d + "/east", {"Roll", {{"dir", 3}}, format});
        bench::registerAgainstCopy("Roll/" + d + "/south-east", {"Roll", {{"dir", 4}}, format});
        bench::registerAgainstCopy("Roll/" + d + "/north-west/unrolling",
                                   {"Roll", {{"dir", 8}, {"rollin", 0}}, format});
        bench::registerAgainstCopy("Roll/" + d + "/south-east/every",
                                   {"Roll", {{"dir", 4}}, format, 1920, 1080, 24, bench::kEveryFrame});
        for (const auto &[dir, name] :
             {std::pair{1, "up"}, std::pair{2, "right"}, std::pair{3, "down"}, std::pair{4, "left"}})
            bench::registerAgainstCopy("Sprite/" + d + "/" + name + "/every",
                                       {"Sprite", {{"dir", dir}}, format, 1920, 1080, 24, bench::kEveryFrame});
    }
    return true;
}();

}  // namespace
