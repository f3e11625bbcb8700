// Paint at 1920 x 1080, over the usual 24 frames and over long overlaps.
// Its init draws the order of the pickets, strokes and rings and the first
// frame of every sample once, so the first and the last frame of 5000 cost
// the same: one pass that takes each sample from one clip or the other. The
// /create rows time that init from the usual 24 frames to the longest
// overlap a clip can hold, whose order is drawn for 2^20 frames.
#include "bench_support.h"

#include <string>
#include <utility>

namespace {

// A 1920 x 1080 clip of `frames` frames at as many a second, which makes
// its frames only when asked.
VSNodeRef *lazyClip(standin::Host &host, int frames, std::string name) {
    standin::ClipSpec clip;
    clip.format = host.preset(pfYUV420P8);
    clip.width = 1920;
    clip.height = 1080;
    clip.numFrames = frames;
    clip.fpsNum = frames;
    clip.name = std::move(name);
    return host.sourceClip(clip);
}

// Creating a Paint of `style` over `overlap` frames.
void timePaintCreation(benchmark::State &state, int style, int overlap) {
    standin::Host host(1);
    host.loadPlugin(MORVANE_PLUGIN_FULL, bench::pluginFace());
    const VSAPI *api = host.api();
    VSNodeRef *a = lazyClip(host, overlap, "A");
    VSNodeRef *b = lazyClip(host, overlap, "B");
    bench::timeCreation(state, host, "Paint", a, b, style);
    api->freeNode(a);
    api->freeNode(b);
}

const bool registered = [] {
    // The usual 24 frames, at half-way and over every frame in turn, 8 and
    // 16 bits: each frame one pass that takes every sample from one clip.
    for (int style = 1; style <= 4; style++)
        for (auto [format, formatName] : {std::pair{pfYUV420P8, "420P8"}, std::pair{pfYUV420P16, "420P16"}}) {
            const std::string label = "Paint/" + std::string(formatName) + "/style" + std::to_string(style);
            bench::TransitionCase c{"Paint", {{"style", style}}, format};
            bench::registerAgainstCopy(label + "/half", c);
            c.frame = bench::kEveryFrame;
            bench::registerAgainstCopy(label + "/every", c);
        }
    for (int style = 1; style <= 4; style++)
        bench::registerParallel("Paint/420P8/style" + std::to_string(style), {"Paint", {{"style", style}}, pfYUV420P8});
    for (int style = 1; style <= 4; style++) {
        const std::string s = "/style" + std::to_string(style);
        bench::TransitionCase c{"Paint", {{"style", style}}, pfYUV420P8};
        c.overlapFrames = 5000;
        c.frame = 0;
        bench::registerAgainstCopy("Paint/420P8/5000" + s + "/first", c);
        c.frame = c.overlapFrames - 1;
        bench::registerAgainstCopy("Paint/420P8/5000" + s + "/last", c);
    }
    for (int style = 1; style <= 3; style++)
        for (int overlap : {24, 5000, 200'000, 2'147'483'647})
            benchmark::RegisterBenchmark(
                ("Paint/1080p/style" + std::to_string(style) + "/create/" + std::to_string(overlap)).c_str(),
                [style, overlap](benchmark::State &state) { timePaintCreation(state, style, overlap); })
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
