#include "bench_support.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace bench {

namespace {

#if defined(__GLIBC__)
// The stand-in host allocates every frame afresh. glibc hands buffers of a
// 1080p plane's size straight back to the system when they are freed, so
// each new frame faulted its pages in again, and on many threads those
// faults, not the filters, set the pace. A real host keeps a pool of
// frames; keeping freed buffers in the heap does the same here.
const bool kFreedFramesKept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();
#endif

// The face the benchmarks load the plug-in through: MORVANE_BENCH_API=3 or
// 4, or, unset, the one a host of today takes (API 4).
standin::PluginFace benchFace() {
    const char *api = std::getenv("MORVANE_BENCH_API");
    if (api && std::string(api) == "3")
        return standin::PluginFace::Api3;
    if (api && std::string(api) == "4")
        return standin::PluginFace::Api4;
    return standin::PluginFace::AsHostsDo;
}

}  // namespace

void timeCreation(benchmark::State &state, standin::Host &host, const char *filter, VSNodeRef *a, VSNodeRef *b,
                  int style) {
    const VSAPI *api = host.api();
    VSMap *args = api->createMap();
    api->propSetNode(args, "clip", a, paReplace);
    api->propSetNode(args, "clipb", b, paReplace);
    api->propSetInt(args, "style", style, paReplace);
    for (auto _ : state) {
        VSMap *result = host.invoke("trans", filter, args);
        if (const char *error = api->getError(result)) {
            state.SkipWithError(error);
            api->freeMap(result);
            break;
        }
        VSNodeRef *node = api->propGetNode(result, "clip", 0, nullptr);
        api->freeMap(result);
        api->freeNode(node);
    }
    api->freeMap(args);
}

standin::PluginFace pluginFace() {
    static const standin::PluginFace face = benchFace();
    return face;
}

namespace {

struct Bench {
    std::unique_ptr<standin::Host> host;
    VSNodeRef *clipA = nullptr;
    VSNodeRef *clipB = nullptr;

    explicit Bench(int threads = 1, const char *plugin = nullptr) : host(std::make_unique<standin::Host>(threads)) {
        host->setJunkFill(false);
        host->loadPlugin(plugin ? plugin : MORVANE_PLUGIN_FULL, pluginFace());
    }

    ~Bench() {
        if (clipA)
            host->api()->freeNode(clipA);
        if (clipB)
            host->api()->freeNode(clipB);
    }

    const VSFormat *format(int presetFormat) {
        if (presetFormat == kYUV420PS)
            return host->format(cmYUV, stFloat, 32, 1, 1);
        return host->preset(presetFormat);
    }

    // The plain copy the transitions are measured against: the host's
    // copyFrame with the write pointer of every plane asked for, which copies
    // every plane (copyFrame alone only shares them), then released.
    void copyOnce(const VSFrameRef *source) {
        const VSAPI *api = host->api();
        VSFrameRef *copy = api->copyFrame(source, host->core());
        for (int p = 0; p < api->getFrameFormat(copy)->numPlanes; p++)
            benchmark::DoNotOptimize(api->getWritePtr(copy, p));
        api->freeFrame(copy);
    }

    // Frame 0 of a pattern clip, held by a source node of `frames` frames.
    VSNodeRef *heldClip(const VSFormat *format, int width, int height, int frames, const char *name, uint32_t seed) {
        standin::ClipSpec clipSpec;
        clipSpec.format = format;
        clipSpec.width = width;
        clipSpec.height = height;
        clipSpec.numFrames = 1;
        clipSpec.fpsNum = frames;  // one second is the whole clip
        clipSpec.fpsDen = 1;
        clipSpec.name = name;
        clipSpec.seed = seed;
        VSNodeRef *pattern = host->sourceClip(clipSpec);
        VSNodeRef *held = standin::holdFrames(*host, pattern, frames);
        host->api()->freeNode(pattern);
        return held;
    }
};

// One plain copy of a frame of the case's format, timed on its own.
void timeCopy(benchmark::State &state, int presetFormat, int width, int height) {
    Bench b;
    const VSAPI *api = b.host->api();
    VSNodeRef *clip = b.heldClip(b.format(presetFormat), width, height, 1, "A", 1);
    const VSFrameRef *source = b.host->getFrame(clip, 0);
    for (auto _ : state) {
        b.copyOnce(source);
    }
    api->freeFrame(source);
    api->freeNode(clip);
}

// The transition of case c between two held clips of overlapFrames frames
// each, at overlapFrames per second, so that overlap = 1.0 gives exactly
// overlapFrames frames and output frame n is transition frame n. Null after
// marking the state skipped when the filter refuses the case.
VSNodeRef *makeTransition(Bench &b, benchmark::State &state, const TransitionCase &c) {
    const VSAPI *api = b.host->api();
    const VSFormat *format = b.format(c.presetFormat);
    b.clipA = b.heldClip(format, c.width, c.height, c.overlapFrames, "A", 1);
    b.clipB = b.heldClip(format, c.width, c.height, c.overlapFrames, "B", 2);
    VSMap *args = api->createMap();
    api->propSetNode(args, "clip", b.clipA, paReplace);
    api->propSetNode(args, "clipb", b.clipB, paReplace);
    api->propSetFloat(args, "overlap", 1.0, paReplace);
    for (const auto &[key, value] : c.options)
        api->propSetInt(args, key.c_str(), value, paReplace);
    VSMap *result = b.host->invoke("trans", c.filter, args);
    api->freeMap(args);
    if (const char *error = api->getError(result)) {
        state.SkipWithError(error);
        api->freeMap(result);
        return nullptr;
    }
    VSNodeRef *node = api->propGetNode(result, "clip", 0, nullptr);
    api->freeMap(result);
    return node;
}

void timeTransition(benchmark::State &state, const TransitionCase &c) {
    Bench b(1, c.plugin);
    const VSAPI *api = b.host->api();
    const VSFormat *format = b.format(c.presetFormat);
    VSNodeRef *node = makeTransition(b, state, c);
    if (!node)
        return;

    // Each transition frame is timed right after a plain copy of a frame of
    // the same format, so that both see the same state of a shared machine;
    // x_copy is the ratio of their sums. The copy's frame is a third clip's:
    // copying clip A's would bring A's frame (the same for every n) into the
    // cache for the transition, and leave B's as the only one to come from
    // memory. So every frame is touched once per round.
    const int fixed = c.frame >= 0 ? c.frame : c.overlapFrames / 2;
    int next = 0;  // the next frame of a kEveryFrame case
    VSNodeRef *clipC = b.heldClip(format, c.width, c.height, 1, "C", 3);
    const VSFrameRef *source = b.host->getFrame(clipC, 0);
    api->freeNode(clipC);
    using Clock = std::chrono::steady_clock;
    Clock::duration copying{};
    Clock::duration transitions{};
    for (auto _ : state) {
        const auto start = Clock::now();
        b.copyOnce(source);
        const auto copied = Clock::now();
        const int n = c.frame == kEveryFrame ? next++ % c.overlapFrames : fixed;
        const VSFrameRef *frame = b.host->getFrame(node, n);
        benchmark::DoNotOptimize(frame);
        api->freeFrame(frame);
        const auto rendered = Clock::now();
        copying += copied - start;
        transitions += rendered - copied;
        state.SetIterationTime(std::chrono::duration<double>(rendered - copied).count());
    }
    api->freeFrame(source);
    api->freeNode(node);
    if (copying.count() > 0)
        state.counters["x_copy"] =
            std::chrono::duration<double>(transitions).count() / std::chrono::duration<double>(copying).count();
}

// Every transition frame of the case, requested from `threads` threads at
// once, round after round.
void timeParallel(benchmark::State &state, const TransitionCase &c, int threads) {
    Bench b(threads, c.plugin);
    const VSAPI *api = b.host->api();
    VSNodeRef *node = makeTransition(b, state, c);
    if (!node)
        return;
    std::vector<int> order(size_t(c.overlapFrames));
    for (int n = 0; n < c.overlapFrames; n++)
        order[size_t(n)] = n;
    for (auto _ : state) {
        for (const VSFrameRef *frame : b.host->getFramesParallel(node, order, threads))
            api->freeFrame(frame);
    }
    api->freeNode(node);
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()) * c.overlapFrames, benchmark::Counter::kIsRate);
}

}  // namespace

void registerAgainstCopy(const std::string &label, const TransitionCase &c) {
    benchmark::RegisterBenchmark((label + "/copy").c_str(), [c](benchmark::State &state) {
        timeCopy(state, c.presetFormat, c.width, c.height);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((label + "/transition").c_str(),
                                 [c](benchmark::State &state) { timeTransition(state, c); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
}

void registerParallel(const std::string &label, const TransitionCase &c, int threads) {
    for (int t : {1, threads}) {
        benchmark::RegisterBenchmark((label + "/threads:" + std::to_string(t)).c_str(),
                                     [c, t](benchmark::State &state) { timeParallel(state, c, t); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace bench
