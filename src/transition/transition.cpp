#include "transition/transition.h"

#include <climits>
#include <cstdio>
#include <exception>
#include <new>

namespace morvane {

bool OptionReader::strictFlag(const char *key, bool fallback, bool *valid) const {
    const int64_t value = raw(key, fallback ? 1 : 0);
    *valid = value == 0 || value == 1;
    return value != 0;
}

void describeCaughtException(const char *name, const char *doing, Message &message) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc &) {
        std::snprintf(message.text, sizeof message.text, "%s: out of memory", name);
    } catch (const std::exception &e) {
        std::snprintf(message.text, sizeof message.text, "%s: %s: %s", name, doing, e.what());
    } catch (...) {
        std::snprintf(message.text, sizeof message.text, "%s: %s: an unknown error", name, doing);
    }
}

void describeOutOfMemory(const char *name, Message &message) noexcept {
    std::snprintf(message.text, sizeof message.text, "%s: out of memory", name);
}

namespace {

void setMessage(Message &message, const char *name, const char *text) {
    std::snprintf(message.text, sizeof message.text, "%s%s", name, text);
}

// The overlap in frames: trunc(fpsNum * overlap / fpsDen) in double precision
// from the single-precision overlap. Quotients that cannot be a frame count
// (not a number, from a 0/0 clip, or beyond 32 bits) come out as -1 so that
// they fail the minimum check.
int overlapInFrames(const ClipInfo &vi, float overlap) {
    const double frames =
        static_cast<double>(vi.fpsNum) * static_cast<double>(overlap) / static_cast<double>(vi.fpsDen);
    if (!(frames > -1.0 && frames < 2147483648.0))
        return -1;
    return static_cast<int>(frames);
}

// Clip B must match clip A in format and size; frame rates, lengths and
// flags may differ.
bool sameFormatAndSize(const ClipInfo &a, const ClipInfo &b) {
    return b.constant && a.width == b.width && a.height == b.height && a.format == b.format;
}

// The common checks of both clips and the overlap, filling the common fields
// of d; false with the message set on failure.
bool checkClips(const ClipRules &rules, const ClipInfo &a, const ClipInfo &b, const OptionReader &in, TransitionData &d,
                Message &message) {
    if (!sameFormatAndSize(a, b)) {
        setMessage(message, rules.name, ": both clips must have identical formats ");
        return false;
    }
    if (rules.rejectHalfFloat && a.format.sampleType == SampleType::Float && a.format.bitsPerSample != 32) {
        setMessage(message, rules.name, ": 16-bit float samples are not supported, convert the clips to 32-bit float");
        return false;
    }
    const float overlap = static_cast<float>(in.rawFloat("overlap", 1.0));
    d.overlapFrames = overlapInFrames(a, overlap);
    if (d.overlapFrames < rules.minOverlap || a.numFrames < d.overlapFrames || b.numFrames < d.overlapFrames) {
        std::snprintf(
            message.text, sizeof message.text,
            "%s: overlap must result in atleast %d frames and clips must have at least frames equal to overlap ",
            rules.name, rules.minOverlap);
        return false;
    }
    // Two long clips can together pass the largest frame number a clip has.
    const int64_t total = int64_t(a.numFrames) + b.numFrames - d.overlapFrames;
    if (total > INT_MAX) {
        setMessage(message, rules.name, ": the joined clip would have more than 2147483647 frames");
        return false;
    }
    d.viA = a;
    d.viB = b;
    d.startFrame = a.numFrames - d.overlapFrames;
    d.lastFrameA = a.numFrames - 1;
    d.totalFrames = static_cast<int>(total);
    return true;
}

}  // namespace

bool checkClipA(const ClipRules &rules, const ClipInfo &a, Message &message) {
    if (a.constant)
        return true;
    setMessage(message, rules.name, ": only constant format  input supported");
    return false;
}

std::unique_ptr<Transition> createTransition(const FilterOps &ops, const ClipInfo &a, const ClipInfo &b,
                                             const OptionReader &in, const void *variant, Message &message) noexcept {
    const char *name = ops.rules.name;
    try {
        auto t = std::make_unique<Transition>();
        t->ops = &ops;
        if (!checkClips(ops.rules, a, b, in, t->d, message))
            return nullptr;
        t->options = ops.newOptions(variant);
        if (const char *text = ops.readOptions(in, t->d, t->options)) {
            std::snprintf(message.text, sizeof message.text, "%s", text);
            return nullptr;
        }
        // From here on viA describes the output clip.
        t->d.viA.numFrames = t->d.totalFrames;
        ops.init(t->d, t->options);
        return t;
    } catch (...) {
        describeCaughtException(name, "could not be created", message);
        return nullptr;
    }
}

SourceRequests sourceFramesOf(const TransitionData &d, int n) {
    return {n <= d.lastFrameA ? n : -1, n >= d.startFrame ? n - d.startFrame : -1};
}

bool isTransitionFrame(const TransitionData &d, int n) {
    return n >= d.startFrame && n <= d.lastFrameA;
}

const SourceFrame *renderTransitionFrame(const Transition &t, int n, const SourceFrame &a, const SourceFrame &b,
                                         FrameMaker &maker, void **own, Message &message) noexcept {
    *own = nullptr;
    try {
        Rendered result = t.ops->render(RenderCall{t.d, &a, &b, n - t.d.startFrame, maker}, t.options);
        if (const SourceFrame *source = result.source())
            return source;
        *own = result.takeOwn();
        return nullptr;
    } catch (...) {
        char doing[64];
        std::snprintf(doing, sizeof doing, "could not make frame %d", n);
        describeCaughtException(t.ops->rules.name, doing, message);
        return nullptr;
    }
}

}  // namespace morvane
