// The machine every transition shares: creation checks, the instance record,
// init, frame routing and release. A filter supplies only what is its own, as
// a description struct:
//
//   struct Wipe {
//       static constexpr const char *name = "Wipe";
//       static constexpr int minOverlap = 8;            // optional, default 8
//       static constexpr bool computesSamples = false;  // optional; true rejects half floats
//       struct Options { int dir; };
//       static const char *readOptions(const OptionReader &, const TransitionData &, Options &);
//       static const VSFrameRef *render(const RenderCall &, const Options &);
//       static void init(const TransitionData &, Options &);   // optional, after the common init
//       static void releaseOptions(Options &);                 // optional, frees the filter's tables
//   };
//
// and registers createTransition<Wipe> through a create function of its own.
#pragma once

#include <VapourSynth.h>

#include <cstdint>
#include <new>

namespace morvane {

struct TransitionData {
    VSNodeRef *nodeA;
    VSNodeRef *nodeB;
    VSVideoInfo viA;  // after init: the output clip
    VSVideoInfo viB;
    int overlapFrames;
    int startFrame;   // first output frame of the transition
    int lastFrameA;   // last output frame of the transition
    int totalFrames;  // length of the output clip
};

// One transition frame to make: the clip-A frame of output frame n, the
// clip-B frame k, and k. A renderer returns either a frame it made or one of
// the two source frames unchanged; the routing releases the sources it does
// not return.
struct RenderCall {
    const TransitionData &d;
    const VSFrameRef *frameA;
    const VSFrameRef *frameB;
    int k;
    VSCore *core;
    const VSAPI *vsapi;
};

// Reads a filter's integer options from the argument map.
struct OptionReader {
    const VSMap *in;
    const VSAPI *vsapi;

    // The 64-bit value as given, or the fallback when absent.
    int64_t raw(const char *key, int64_t fallback) const;
    // An integer option narrowed to 32 bits before any check.
    int integer(const char *key, int fallback) const { return static_cast<int32_t>(raw(key, fallback)); }
    // A switch: true when the value is non-zero.
    bool flag(const char *key, bool fallback) const { return raw(key, fallback ? 1 : 0) != 0; }
    // A switch that takes only 0 and 1; false in *valid for anything else.
    bool strictFlag(const char *key, bool fallback, bool *valid) const;
};

// Gives up on a frame under construction and returns one source unchanged.
inline const VSFrameRef *keepSource(VSFrameRef *discarded, const VSFrameRef *source, const VSAPI *vsapi) {
    vsapi->freeFrame(discarded);
    return source;
}

// How far a motion over `length` has come at transition frame k of n:
// (k + 1) * length / (n + 1). Formed in 64 bits, as long overlaps on large
// pictures pass 32 bits.
inline int travelled(int k, int n, int64_t length) {
    return int(int64_t(k + 1) * length / (n + 1));
}

// A new frame of the clip's format and size with the properties of propSrc.
VSFrameRef *newOutputFrame(const RenderCall &call, const VSFrameRef *propSrc);

// ---- the shared steps, written once ---------------------------------------

struct ClipRules {
    const char *name;
    int minOverlap;
    bool rejectHalfFloat;
};

// Reads and checks both clips and the overlap and fills the common fields of
// d. On failure the message is on out, every node taken is released, and the
// result is false.
bool readTransitionClips(const VSMap *in, VSMap *out, const VSAPI *vsapi, const ClipRules &rules, TransitionData &d);

// Sets message on out and releases both nodes of d.
void failCreate(VSMap *out, const char *message, TransitionData &d, const VSAPI *vsapi);
// The same with a message made of the filter's name and a fixed text.
void failCreateNamed(VSMap *out, const char *name, const char *text, TransitionData &d, const VSAPI *vsapi);

void describeOutput(TransitionData &d, VSNode *node, const VSAPI *vsapi);
void requestSourceFrames(const TransitionData &d, int n, VSFrameContext *ctx, const VSAPI *vsapi);
const VSFrameRef *passThroughFrame(const TransitionData &d, int n, VSFrameContext *ctx, const VSAPI *vsapi);
void releaseSourcesExcept(const VSFrameRef *result, const VSFrameRef *frameA, const VSFrameRef *frameB,
                          const VSAPI *vsapi);
void releaseNodes(TransitionData &d, const VSAPI *vsapi);

template <typename F>
struct TransitionRecord {
    TransitionData d;
    typename F::Options own;
};

template <typename F>
constexpr ClipRules clipRulesOf() {
    int minOverlap = 8;
    bool rejectHalf = false;
    if constexpr (requires { F::minOverlap; })
        minOverlap = F::minOverlap;
    if constexpr (requires { F::computesSamples; })
        rejectHalf = F::computesSamples;
    return {F::name, minOverlap, rejectHalf};
}

template <typename F>
void releaseOwnTables(typename F::Options &own) {
    if constexpr (requires { F::releaseOptions(own); })
        F::releaseOptions(own);
}

template <typename F>
void VS_CC transitionInit(VSMap *, VSMap *, void **instanceData, VSNode *node, VSCore *, const VSAPI *vsapi) {
    auto *record = static_cast<TransitionRecord<F> *>(*instanceData);
    describeOutput(record->d, node, vsapi);
    if constexpr (requires { F::init(record->d, record->own); })
        F::init(record->d, record->own);
}

template <typename F>
const VSFrameRef *VS_CC transitionGetFrame(int n, int activationReason, void **instanceData, void **,
                                           VSFrameContext *frameCtx, VSCore *core, const VSAPI *vsapi) {
    const auto *record = static_cast<const TransitionRecord<F> *>(*instanceData);
    const TransitionData &d = record->d;
    if (activationReason == arInitial) {
        requestSourceFrames(d, n, frameCtx, vsapi);
        return nullptr;
    }
    if (activationReason != arAllFramesReady)
        return nullptr;
    if (n < d.startFrame || n > d.lastFrameA)
        return passThroughFrame(d, n, frameCtx, vsapi);

    const int k = n - d.startFrame;
    const VSFrameRef *frameA = vsapi->getFrameFilter(n, d.nodeA, frameCtx);
    const VSFrameRef *frameB = vsapi->getFrameFilter(k, d.nodeB, frameCtx);
    const VSFrameRef *result = F::render(RenderCall{d, frameA, frameB, k, core, vsapi}, record->own);
    releaseSourcesExcept(result, frameA, frameB, vsapi);
    return result;
}

template <typename F>
void VS_CC transitionFree(void *instanceData, VSCore *, const VSAPI *vsapi) {
    auto *record = static_cast<TransitionRecord<F> *>(instanceData);
    releaseNodes(record->d, vsapi);
    releaseOwnTables<F>(record->own);
    delete record;
}

// The create function of filter F: the common checks, F's options, the record.
template <typename F>
void createTransition(const VSMap *in, VSMap *out, VSCore *core, const VSAPI *vsapi) {
    TransitionData d{};
    if (!readTransitionClips(in, out, vsapi, clipRulesOf<F>(), d))
        return;
    typename F::Options own{};
    if (const char *message = F::readOptions(OptionReader{in, vsapi}, d, own)) {
        releaseOwnTables<F>(own);
        failCreate(out, message, d, vsapi);
        return;
    }
    auto *record = new (std::nothrow) TransitionRecord<F>{d, own};
    if (!record) {
        releaseOwnTables<F>(own);
        failCreateNamed(out, F::name, ": out of memory", d, vsapi);
        return;
    }
    vsapi->createFilter(in, out, F::name, transitionInit<F>, transitionGetFrame<F>, transitionFree<F>, fmParallel, 0,
                        record, core);
}

}  // namespace morvane
