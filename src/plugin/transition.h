// The machine every transition shares: creation checks, the instance record,
// init, frame routing and release. A filter supplies only what is its own, as
// a description struct:
//
//   struct Wipe {
//       static constexpr const char *name = "Wipe";
//       static constexpr int minOverlap = 8;            // optional, default 8
//       static constexpr bool computesSamples = false;  // optional; true rejects half floats
//       struct Options { int dir; std::vector<int> order; };
//       static const char *readOptions(const OptionReader &, const TransitionData &, Options &);
//       static const VSFrameRef *render(const RenderCall &, const Options &);
//       static void init(const TransitionData &, Options &);   // optional, after the common init
//   };
//
// and registers createTransition<Wipe> through a create function of its own.
// The record owns the Options by value: tables kept as std::vector or
// std::unique_ptr members are freed with it, so a filter writes no release of
// its own. (A releaseOptions(Options &) that a filter still has is called
// before the Options are destroyed.)
//
// No exception leaves the callbacks the host calls. readOptions and init may
// throw: std::bad_alloc fails the filter with "<name>: out of memory", any
// other exception with "<name>: could not be created: <what>", and every node
// and table taken is released. A renderer allocates nothing that throws.
#pragma once

#include <VapourSynth.h>

#include <cstddef>
#include <cstdint>
#include <memory>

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
// pictures pass 32 bits, and n + 1 itself does for an overlap of 2^31 - 1.
inline int travelled(int k, int n, int64_t length) {
    return int((int64_t(k) + 1) * length / (int64_t(n) + 1));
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

// Failures caught at the boundary, worded for the host. Each is called from
// inside a catch block and looks at the exception being handled:
// std::bad_alloc gives "<name>: out of memory", another std::exception
// "<name>: <doing>: <what>", anything else "<name>: <doing>: an unknown error".
// The message fits `size` bytes, cut short if need be; nothing is allocated.
void describeCaughtException(const char *name, const char *doing, char *message, size_t size) noexcept;
// Creation failed: the message on out, both nodes of d released.
void failCreateCaught(VSMap *out, const char *name, TransitionData &d, const VSAPI *vsapi) noexcept;
// Frame n failed: the message on the frame context.
void failFrameCaught(const char *name, int n, VSFrameContext *ctx, const VSAPI *vsapi) noexcept;

template <typename F>
struct TransitionRecord {
    TransitionData d{};
    typename F::Options own{};

    TransitionRecord() = default;
    TransitionRecord(const TransitionRecord &) = delete;
    TransitionRecord &operator=(const TransitionRecord &) = delete;
    ~TransitionRecord() {
        if constexpr (requires { F::releaseOptions(own); })
            F::releaseOptions(own);
    }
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

// A failed init leaves no filter behind: the host drops the node without
// calling free, so the record and its nodes are released here.
template <typename F>
void VS_CC transitionInit(VSMap *, VSMap *out, void **instanceData, VSNode *node, VSCore *,
                          const VSAPI *vsapi) noexcept {
    auto *record = static_cast<TransitionRecord<F> *>(*instanceData);
    describeOutput(record->d, node, vsapi);
    if constexpr (requires { F::init(record->d, record->own); }) {
        try {
            F::init(record->d, record->own);
        } catch (...) {
            failCreateCaught(out, F::name, record->d, vsapi);
            delete record;
            *instanceData = nullptr;
        }
    }
}

template <typename F>
const VSFrameRef *VS_CC transitionGetFrame(int n, int activationReason, void **instanceData, void **,
                                           VSFrameContext *frameCtx, VSCore *core, const VSAPI *vsapi) noexcept {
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
    const VSFrameRef *result = nullptr;
    // Renderers allocate nothing that throws; one that throws all the same fails its frame with a message.
    try {
        result = F::render(RenderCall{d, frameA, frameB, k, core, vsapi}, record->own);
    } catch (...) {
        failFrameCaught(F::name, n, frameCtx, vsapi);
    }
    releaseSourcesExcept(result, frameA, frameB, vsapi);
    return result;
}

template <typename F>
void VS_CC transitionFree(void *instanceData, VSCore *, const VSAPI *vsapi) noexcept {
    auto *record = static_cast<TransitionRecord<F> *>(instanceData);
    releaseNodes(record->d, vsapi);
    delete record;
}

// The create function of filter F: the common checks, F's options, the record.
// The record is made first and the options are read into it, so that they
// never need to be copied or moved. `prepare` sees the options before they
// are read.
template <typename F, typename Prepare>
void createTransitionWith(const VSMap *in, VSMap *out, VSCore *core, const VSAPI *vsapi, Prepare &&prepare) noexcept {
    TransitionData d{};
    if (!readTransitionClips(in, out, vsapi, clipRulesOf<F>(), d))
        return;
    std::unique_ptr<TransitionRecord<F>> record;
    try {
        record = std::make_unique<TransitionRecord<F>>();
        record->d = d;
        prepare(record->own);
        if (const char *message = F::readOptions(OptionReader{in, vsapi}, record->d, record->own)) {
            record.reset();
            failCreate(out, message, d, vsapi);
            return;
        }
    } catch (...) {
        record.reset();
        failCreateCaught(out, F::name, d, vsapi);
        return;
    }
    // The host calls init from here, and takes the record along with it.
    vsapi->createFilter(in, out, F::name, transitionInit<F>, transitionGetFrame<F>, transitionFree<F>, fmParallel, 0,
                        record.release(), core);
}

template <typename F>
void createTransition(const VSMap *in, VSMap *out, VSCore *core, const VSAPI *vsapi) noexcept {
    createTransitionWith<F>(in, out, core, vsapi, [](typename F::Options &) {});
}

// A filter whose builds differ in a parameter of its renderer or init (a
// switch, a dark value) names the parameters' type F::Variant and keeps them
// in its Options as `variant`, set here before the options are read: each
// build's create function passes its own (the reduced builds' are in
// src/reduced/variants.cpp).
template <typename F>
void createTransition(const VSMap *in, VSMap *out, VSCore *core, const VSAPI *vsapi,
                      const typename F::Variant &variant) noexcept {
    createTransitionWith<F>(in, out, core, vsapi, [&](typename F::Options &own) { own.variant = variant; });
}

}  // namespace morvane
