// The machine every transition shares, whichever host API reaches it:
// creation checks, the instance record, frame routing and the boundary where
// failures become messages. A filter supplies only what is its own, as a
// description struct:
//
//   struct Wipe {
//       static constexpr const char *name = "Wipe";
//       static constexpr int minOverlap = 8;            // optional, default 8
//       static constexpr bool computesSamples = false;  // optional; true rejects half floats
//       struct Options { int dir; std::vector<int> order; };
//       static const char *readOptions(const OptionReader &, const TransitionData &, Options &);
//       static Rendered render(const RenderCall &, const Options &);
//       static void init(const TransitionData &, Options &);   // optional, once the options are read
//   };
//
// and a registration row (transition/registry.h) naming filterOps<Wipe>. The
// host adapters (plugin/api3, plugin/api4) own the host's callbacks, nodes,
// frames and maps; a filter works on planes and never calls a host API.
//
// The record owns the Options by value: tables kept as std::vector or
// std::unique_ptr members are freed with it, so a filter writes no release of
// its own. readOptions, init and render may throw: std::bad_alloc fails the
// filter (or the frame) with "<name>: out of memory", any other exception
// with "<name>: could not be created: <what>" (or "<name>: could not make
// frame <n>: <what>"), and nothing taken is kept.
#pragma once

#include "transition/format.h"
#include "transition/frame_counts.h"
#include "transition/frames.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace morvane {

struct TransitionData {
    ClipInfo viA;  // clip A's description; once the options are read, the output clip's
    ClipInfo viB;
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
    const SourceFrame *frameA;
    const SourceFrame *frameB;
    int k;
    FrameMaker &maker;
};

// Reads a filter's options from the host's argument map.
class OptionReader {
public:
    // The 64-bit value as given, or the fallback when absent.
    virtual int64_t raw(const char *key, int64_t fallback) const = 0;
    // The floating-point value as given, or the fallback when absent.
    virtual double rawFloat(const char *key, double fallback) const = 0;
    // True when the key holds at least one value.
    virtual bool given(const char *key) const = 0;

    // An integer option narrowed to 32 bits before any check.
    int integer(const char *key, int fallback) const { return static_cast<int32_t>(raw(key, fallback)); }
    // A switch: true when the value is non-zero.
    bool flag(const char *key, bool fallback) const { return raw(key, fallback ? 1 : 0) != 0; }
    // A switch that takes only 0 and 1; false in *valid for anything else.
    bool strictFlag(const char *key, bool fallback, bool *valid) const;

protected:
    ~OptionReader() = default;
};

// A new frame of the clip's format and size with the properties of propSrc.
inline NewFrame newOutputFrame(const RenderCall &call, const SourceFrame *propSrc) {
    return call.maker.newFrame(*propSrc);
}

// A frame with the samples and properties of source, distinct from it.
inline Rendered copyOfSource(const RenderCall &call, const SourceFrame *source) {
    return Rendered(call.maker, call.maker.copyFrame(*source));
}

// A new output frame with the properties and samples of base, copied plane
// by plane through each frame's own stride, for a renderer to draw over;
// planes whose bit is clear in `planes` are left for the caller to fill
// whole. Drawing into a copyOfSource of base instead would first have the
// host copy every plane it shares with base.
inline NewFrame newCopyOf(const RenderCall &call, const SourceFrame *base, unsigned planes = 7) {
    NewFrame out = newOutputFrame(call, base);
    const Format *format = &call.d.viA.format;
    for (int p = 0; p < format->numPlanes; p++)
        if (planes & (1u << p))
            copyRows(out.writePtr(p), out.stride(p), base->readPtr(p), base->stride(p),
                     size_t(base->width(p)) * format->bytesPerSample, size_t(base->height(p)));
    return out;
}

// How far a motion over `length` has come at transition frame k of n:
// (k + 1) * length / (n + 1), at most length.
inline int travelled(int k, int n, int64_t length) {
    return int(mulDiv(wide(k) + 1, length, wide(n) + 1));
}

// ---- what the host adapters share --------------------------------------

struct ClipRules {
    const char *name;
    int minOverlap;
    bool rejectHalfFloat;
};

// A message for the host, kept in place: failing needs no allocation.
struct Message {
    char text[512] = {};
    explicit operator bool() const { return text[0] != '\0'; }
};

// A filter as the adapters see it: its description struct behind plain
// function pointers, so that one adapter serves every filter.
struct FilterOps {
    ClipRules rules;
    void *(*newOptions)(const void *variant);  // throws
    const char *(*readOptions)(const OptionReader &, const TransitionData &, void *options);
    void (*init)(const TransitionData &, void *options);
    Rendered (*render)(const RenderCall &, const void *options);
    void (*freeOptions)(void *options) noexcept;
};

// One filter instance: the record the host holds between callbacks.
struct Transition {
    TransitionData d{};
    const FilterOps *ops = nullptr;
    void *options = nullptr;

    Transition() = default;
    Transition(const Transition &) = delete;
    Transition &operator=(const Transition &) = delete;
    ~Transition() {
        if (options)
            ops->freeOptions(options);
    }
};

// Clip A alone, checked before clip B is read: false with the message set
// when it has no constant format and size.
bool checkClipA(const ClipRules &rules, const ClipInfo &a, Message &message);

// Everything between reading the two clips and handing the record to the
// host: the common checks, the filter's options, its init. Null with the
// message set on failure.
std::unique_ptr<Transition> createTransition(const FilterOps &ops, const ClipInfo &a, const ClipInfo &b,
                                             const OptionReader &in, const void *variant, Message &message) noexcept;

// The source frames output frame n needs: frame n of clip A and frame
// n - startFrame of clip B, -1 where none.
struct SourceRequests {
    int frameA;
    int frameB;
};
SourceRequests sourceFramesOf(const TransitionData &d, int n);

// Frames outside the transition are the sources' own frames.
bool isTransitionFrame(const TransitionData &d, int n);

// Renders transition frame n. Returns the source to pass on, or null with
// *own set to the frame the renderer made; both null, with the message set,
// when the renderer failed. The caller releases every source not returned.
const SourceFrame *renderTransitionFrame(const Transition &t, int n, const SourceFrame &a, const SourceFrame &b,
                                         FrameMaker &maker, void **own, Message &message) noexcept;

// ---- a description struct as FilterOps ---------------------------------

template <typename F>
struct OpsOf {
    using Options = typename F::Options;

    static void *newOptions(const void *variant) {
        auto own = std::make_unique<Options>();
        if constexpr (requires { own->variant; }) {
            if (variant)
                own->variant = *static_cast<const typename F::Variant *>(variant);
        }
        return own.release();
    }
    static const char *readOptions(const OptionReader &in, const TransitionData &d, void *options) {
        return F::readOptions(in, d, *static_cast<Options *>(options));
    }
    static void init(const TransitionData &d, void *options) {
        if constexpr (requires { F::init(d, *static_cast<Options *>(options)); })
            F::init(d, *static_cast<Options *>(options));
    }
    static Rendered render(const RenderCall &call, const void *options) {
        return F::render(call, *static_cast<const Options *>(options));
    }
    static void freeOptions(void *options) noexcept {
        auto *own = static_cast<Options *>(options);
        if constexpr (requires { F::releaseOptions(*own); })
            F::releaseOptions(*own);
        delete own;
    }

    static constexpr ClipRules rules() {
        int minOverlap = 8;
        bool rejectHalf = false;
        if constexpr (requires { F::minOverlap; })
            minOverlap = F::minOverlap;
        if constexpr (requires { F::computesSamples; })
            rejectHalf = F::computesSamples;
        return {F::name, minOverlap, rejectHalf};
    }
};

template <typename F>
inline constexpr FilterOps filterOps{OpsOf<F>::rules(), OpsOf<F>::newOptions, OpsOf<F>::readOptions,
                                     OpsOf<F>::init,    OpsOf<F>::render,     OpsOf<F>::freeOptions};

// Failures caught at the boundary, worded for the host. Called from inside
// a catch block, it looks at the exception being handled: std::bad_alloc
// gives "<name>: out of memory", another std::exception "<name>: <doing>:
// <what>", anything else "<name>: <doing>: an unknown error". Nothing is
// allocated.
void describeCaughtException(const char *name, const char *doing, Message &message) noexcept;
// "<name>: out of memory", for a record the host adapter could not allocate.
void describeOutOfMemory(const char *name, Message &message) noexcept;

}  // namespace morvane
