// The sliding transitions at half-way. Push and Shuffle write every output
// byte once (about one frame copy); Slide copies the still picture and
// pastes half a picture over it; Roll copies one picture, moves the flat part
// of the other and mirrors a band or a curl sample by sample.
#include "bench_support.h"

namespace {

const bool registered = [] {
    for (const auto &[depth, format] : {std::pair{"420P8", int(pfYUV420P8)}, std::pair{"420P16", int(pfYUV420P16)}}) {
        const std::string d = depth;
        bench::registerAgainstCopy("Push/" + d + "/up", {"Push", {{"dir", 1}}, format});
        bench::registerAgainstCopy("Push/" + d + "/right", {"Push", {{"dir", 2}}, format});
        bench::registerAgainstCopy("Shuffle/" + d + "/up", {"Shuffle", {{"dir", 1}}, format});
        bench::registerAgainstCopy("Shuffle/" + d + "/right", {"Shuffle", {{"dir", 2}}, format});
        bench::registerAgainstCopy("Slide/" + d + "/north", {"Slide", {{"dir", 1}}, format});
        bench::registerAgainstCopy("Slide/" + d + "/centre", {"Slide", {{"dir", 0}}, format});
        bench::registerAgainstCopy("Roll/" + d + "/north", {"Roll", {{"dir", 1}}, format});
        bench::registerAgainstCopy("Roll/" + d + "/east", {"Roll", {{"dir", 3}}, format});
        bench::registerAgainstCopy("Roll/" + d + "/south-east", {"Roll", {{"dir", 4}}, format});
    }
    return true;
}();

}  // namespace
