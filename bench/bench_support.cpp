#include "bench_support.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace bench {

namespace {

struct Bench {
    std::unique_ptr<standin::Host> host;
    VSNodeRef *clipA = nullptr;
    VSNodeRef *clipB = nullptr;

    Bench() : host(std::make_unique<standin::Host>(1)) {
        host->setJunkFill(false);
        host->loadPlugin(MORVANE_PLUGIN_FULL);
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

// Mean time of one plain copy per case label, so that the transition run
// after it can report its ratio.
std::mutex copyTimesMutex;
std::map<std::string, double> copyTimes;

double meanNanoseconds(std::chrono::steady_clock::duration total, benchmark::IterationCount iterations) {
    return iterations ? std::chrono::duration<double, std::nano>(total).count() / double(iterations) : 0.0;
}

void timeCopy(benchmark::State &state, const std::string &label, int presetFormat, int width, int height) {
    Bench b;
    const VSAPI *api = b.host->api();
    VSNodeRef *clip = b.heldClip(b.format(presetFormat), width, height, 1, "A", 1);
    const VSFrameRef *source = b.host->getFrame(clip, 0);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        VSFrameRef *copy = api->copyFrame(source, b.host->core());
        benchmark::DoNotOptimize(api->getWritePtr(copy, 0));
        api->freeFrame(copy);
    }
    const double mean = meanNanoseconds(std::chrono::steady_clock::now() - started, state.iterations());
    api->freeFrame(source);
    api->freeNode(clip);
    std::lock_guard<std::mutex> lock(copyTimesMutex);
    copyTimes[label] = mean;
}

void timeTransition(benchmark::State &state, const std::string &label, const TransitionCase &c) {
    Bench b;
    const VSAPI *api = b.host->api();
    const VSFormat *format = b.format(c.presetFormat);
    b.clipA = b.heldClip(format, c.width, c.height, c.overlapFrames, "A", 1);
    b.clipB = b.heldClip(format, c.width, c.height, c.overlapFrames, "B", 2);

    // Both clips run at overlapFrames per second, so overlap = 1.0 gives
    // exactly overlapFrames frames and output frame n is transition frame n.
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
        return;
    }
    VSNodeRef *node = api->propGetNode(result, "clip", 0, nullptr);
    api->freeMap(result);

    const int n = c.overlapFrames / 2;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const VSFrameRef *frame = b.host->getFrame(node, n);
        benchmark::DoNotOptimize(frame);
        api->freeFrame(frame);
    }
    const double mean = meanNanoseconds(std::chrono::steady_clock::now() - started, state.iterations());
    api->freeNode(node);

    std::lock_guard<std::mutex> lock(copyTimesMutex);
    if (auto copy = copyTimes.find(label); copy != copyTimes.end() && copy->second > 0)
        state.counters["x_copy"] = mean / copy->second;
}

}  // namespace

void registerAgainstCopy(const std::string &label, const TransitionCase &c) {
    benchmark::RegisterBenchmark((label + "/copy").c_str(), [label, c](benchmark::State &state) {
        timeCopy(state, label, c.presetFormat, c.width, c.height);
    })->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((label + "/transition").c_str(), [label, c](benchmark::State &state) {
        timeTransition(state, label, c);
    })->Unit(benchmark::kMicrosecond);
}

}  // namespace bench
