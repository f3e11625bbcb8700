// Shared set-up for the transition benchmarks: the full plug-in loaded into
// the stand-in host, and a transition frame timed beside a plain frame copy
// of the same format in the same run.
#pragma once

#include <benchmark/benchmark.h>
#include <standin/host.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Options = std::vector<std::pair<std::string, int64_t>>;

// 4:2:0 with float samples has no preset id of its own; this one stands for it.
inline constexpr int kYUV420PS = -1;

// A case's frame that stands for every transition frame in turn: x_copy is
// then the mean cost of a frame over the whole transition.
inline constexpr int kEveryFrame = -2;

struct TransitionCase {
    std::string filter;  // e.g. "Wipe"
    Options options;     // e.g. {{"dir", 5}}
    int presetFormat;    // e.g. pfYUV420P8, or kYUV420PS
    int width = 1920;
    int height = 1080;
    int overlapFrames = 24;        // at 24 fps, overlap = 1.0
    int frame = -1;                // the transition frame k timed; -1 for overlapFrames / 2, or kEveryFrame
    const char *plugin = nullptr;  // the build to load: the full one when null
};

// Registers "<label>/copy", one plain copy of a frame of the case's format
// and size (the host's copyFrame and every plane's write pointer, which
// copies every plane), and then "<label>/transition", one transition frame
// at k = overlapFrames / 2 (or at the case's frame) fetched through the host
// as a script would, from sources whose frames are made up front. The
// transition run times a plain copy before every transition frame and
// reports the ratio of the two sums as "x_copy", so that the ratio holds
// on a shared machine whose speed drifts from one moment to the next.
// Times making `filter` from clips a and b with the given style, as a
// script's call does, and releasing it; the clips stay the caller's.
void timeCreation(benchmark::State &state, standin::Host &host, const char *filter, VSNodeRef *a, VSNodeRef *b,
                  int style);

// The face every benchmark loads the plug-in through (MORVANE_BENCH_API).
standin::PluginFace pluginFace();

void registerAgainstCopy(const std::string &label, const TransitionCase &c);

// Registers "<label>/threads:1" and "<label>/threads:<threads>": every
// transition frame of the case requested from that many threads at once,
// reported as "frames_per_second"; their ratio is how well the filter scales.
void registerParallel(const std::string &label, const TransitionCase &c, int threads = 8);

}  // namespace bench
