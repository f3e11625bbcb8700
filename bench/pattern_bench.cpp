// The pattern transitions half-way through a 24-frame overlap at 1920 x 1080.
// Bubbles: a copy of clip A, the 61 of 144 cells uncovered so far copied from
// clip B, and 20 graded lenses whose radii shrink from one cell size down.
// VenitianBlinds and Weave build every output row from their two sources,
// most through a mask of the row; Paint takes each sample of the fence,
// strokes and rings from one clip or the other by the first frames its init
// drew (paint_bench.cpp times its long overlaps), and puts the bricks
// together run by run; Scratch takes each sample from one clip or
// the other by the table its init drew, and its densest frames, the last
// ones of rain and of the fountain, cost the same.
// Creating a Scratch on a 3840 x 2160 clip draws that table: the /create rows
// time it for every style.
#include "bench_support.h"

#include <string>
#include <utility>

namespace {

// Creating a Scratch of `style` on two 3840 x 2160 clips of 24 frames: both
// tables and the frame table of every sample, the work of its init.
void timeScratchCreation(benchmark::State &state, int style) {
    standin::Host host(1);
    host.loadPlugin(MORVANE_PLUGIN_FULL, bench::pluginFace());
    const VSAPI *api = host.api();
    auto clipNamed = [&host](std::string name) {
        standin::ClipSpec clip;
        clip.format = host.preset(pfYUV420P8);
        clip.width = 3840;
        clip.height = 2160;
        clip.numFrames = 24;
        clip.fpsNum = 24;
        clip.name = std::move(name);
        return host.sourceClip(clip);
    };
    VSNodeRef *a = clipNamed("A");
    VSNodeRef *b = clipNamed("B");
    bench::timeCreation(state, host, "Scratch", a, b, style);
    api->freeNode(a);
    api->freeNode(b);
}

const bool registered = [] {
    bench::registerAgainstCopy("Bubbles/420P8", {"Bubbles", {}, pfYUV420P8});
    bench::registerAgainstCopy("Bubbles/420P8/static", {"Bubbles", {{"static", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("Bubbles/420P16", {"Bubbles", {}, pfYUV420P16});
    bench::registerAgainstCopy("Bubbles/420PS", {"Bubbles", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Bubbles/444PS", {"Bubbles", {}, pfYUV444PS});
    for (int style = 1; style <= 4; style++) {
        const std::string s = "/style" + std::to_string(style);
        bench::registerAgainstCopy("VenitianBlinds/420P8" + s, {"VenitianBlinds", {{"style", style}}, pfYUV420P8});
        bench::registerAgainstCopy("Weave/420P8" + s, {"Weave", {{"style", style}}, pfYUV420P8});
        bench::registerAgainstCopy("Paint/420P8" + s, {"Paint", {{"style", style}}, pfYUV420P8});
    }
    bench::registerAgainstCopy("VenitianBlinds/420P8/open", {"VenitianBlinds", {{"open", 1}}, pfYUV420P8});
    bench::registerAgainstCopy("VenitianBlinds/420PS", {"VenitianBlinds", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Weave/420PS", {"Weave", {}, bench::kYUV420PS});
    bench::registerAgainstCopy("Paint/420PS", {"Paint", {}, bench::kYUV420PS});
    for (int style = 1; style <= 7; style++)
        bench::registerAgainstCopy("Scratch/420P8/style" + std::to_string(style),
                                   {"Scratch", {{"style", style}}, pfYUV420P8});
    bench::registerAgainstCopy("Scratch/420PS", {"Scratch", {}, bench::kYUV420PS});
    for (int style : {3, 5}) {
        bench::TransitionCase last{"Scratch", {{"style", style}}, pfYUV420P8};
        last.frame = last.overlapFrames - 1;
        bench::registerAgainstCopy("Scratch/420P8/style" + std::to_string(style) + "/last", last);
    }
    for (int style = 1; style <= 7; style++)
        benchmark::RegisterBenchmark(("Scratch/2160p/style" + std::to_string(style) + "/create").c_str(),
                                     [style](benchmark::State &state) { timeScratchCreation(state, style); })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
