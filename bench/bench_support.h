// Shared set-up for the transition benchmarks: the full plug-in loaded into
// the stand-in host, two source clips whose frames are made once and kept,
// and the two timings every benchmark file reports side by side: one
// transition frame, and one plain frame copy of the same format.
#pragma once

#include <benchmark/benchmark.h>
#include <standin/host.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Options = std::vector<std::pair<std::string, int64_t>>;

struct TransitionCase {
    std::string filter;     // e.g. "Wipe"
    Options options;        // e.g. {{"dir", 5}}
    int presetFormat;       // e.g. pfYUV420P8
    int width = 1920;
    int height = 1080;
    int overlapFrames = 24; // at 24 fps, overlap = 1.0
};

// Times one transition frame at k = overlapFrames / 2, fetched through the
// host as a script would; sources are already made, so only the filter and
// the host's routing are measured.
void transitionFrame(benchmark::State &state, const TransitionCase &c);

// Times one plain copy of a frame of the same format and size (the host's
// copyFrame, which copies every plane): the yardstick for the ratios.
void frameCopy(benchmark::State &state, int presetFormat, int width = 1920, int height = 1080);

// Registers the pair "<label>/copy" and "<label>/<filter>" for each case.
void registerAgainstCopy(const std::string &label, const TransitionCase &c);

}  // namespace bench
