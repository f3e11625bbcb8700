// A clip's format and description as the transitions see them, whichever
// host API the clip came through. Each host adapter translates its own
// description into these; nothing here depends on a host API.
#pragma once

#include <cstdint>

namespace morvane {

// YCoCg exists only in API 3 hosts; Other stands for the API 3 compat
// formats and anything else with three planes that is neither YUV nor RGB.
enum class ColourFamily { Gray, RGB, YUV, YCoCg, Other };
enum class SampleType { Integer, Float };

struct Format {
    ColourFamily colorFamily = ColourFamily::Gray;
    SampleType sampleType = SampleType::Integer;
    int bitsPerSample = 0;
    int bytesPerSample = 0;
    int subSamplingW = 0;
    int subSamplingH = 0;
    int numPlanes = 0;

    bool operator==(const Format &) const = default;
};

// A clip's description. `constant` is false for a clip whose format or size
// may change from frame to frame; format, width and height mean nothing then.
struct ClipInfo {
    bool constant = false;
    Format format;
    int64_t fpsNum = 0;
    int64_t fpsDen = 0;
    int width = 0;
    int height = 0;
    int numFrames = 0;
};

}  // namespace morvane
