/*
 * Joins two clips so that the end of clip A overlaps the start of clip B, leaving the blended
 * picture itself to the filter. readTransitionClips must succeed first: it takes the two node
 * references and computes the frame numbers that the later routing relies on. describeOutput then
 * publishes the joined length, and each output frame is requested from its sources before it is
 * passed through or rendered. Errors at creation go through failCreate, which also gives the nodes
 * back; errors at a frame only leave a message on its context.
 */
#include "plugin/transition.h"

#include <VSHelper.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <new>

namespace morvane {

int64_t OptionReader::raw(const char *key, int64_t fallback) const {
    int error = 0;
    const int64_t value = vsapi->propGetInt(in, key, 0, &error);
    return error ? fallback : value;
}

bool OptionReader::strictFlag(const char *key, bool fallback, bool *valid) const {
    // An absent key yields 0 or 1 and so counts as valid. A value of 2 returns true with *valid
    // false, so callers must look at *valid as well.
    const int64_t value = raw(key, fallback ? 1 : 0);
    *valid = value == 0 || value == 1;
    return value != 0;
}

VSFrameRef *newOutputFrame(const RenderCall &call, const VSFrameRef *propSrc) {
    const VSVideoInfo &vi = call.d.viA;
    return call.vsapi->newVideoFrame(vi.format, vi.width, vi.height, propSrc, call.core);
}

void releaseNodes(TransitionData &d, const VSAPI *vsapi) {
    // The null checks allow for a rejected clip A, when nodeB has not been taken yet. Clearing
    // both pointers afterwards makes a second call harmless.
    if (d.nodeA)
        vsapi->freeNode(d.nodeA);
    if (d.nodeB)
        vsapi->freeNode(d.nodeB);
    d.nodeA = nullptr;
    d.nodeB = nullptr;
}

void failCreate(VSMap *out, const char *message, TransitionData &d, const VSAPI *vsapi) {
    vsapi->setError(out, message);
    releaseNodes(d, vsapi);
}

void failCreateNamed(VSMap *out, const char *name, const char *text, TransitionData &d, const VSAPI *vsapi) {
    char message[256];
    std::snprintf(message, sizeof message, "%s%s", name, text);
    failCreate(out, message, d, vsapi);
}

void describeCaughtException(const char *name, const char *doing, char *message, size_t size) noexcept {
    try {
        // Rethrows the exception being handled in order to sort it by type; with none in flight
        // this would end the process. std::bad_alloc must be caught before its base
        // std::exception.
        throw;
    } catch (const std::bad_alloc &) {
        std::snprintf(message, size, "%s: out of memory", name);
    } catch (const std::exception &e) {
        std::snprintf(message, size, "%s: %s: %s", name, doing, e.what());
    } catch (...) {
        std::snprintf(message, size, "%s: %s: an unknown error", name, doing);
    }
}

void failCreateCaught(VSMap *out, const char *name, TransitionData &d, const VSAPI *vsapi) noexcept {
    char message[512];
    describeCaughtException(name, "could not be created", message, sizeof message);
    failCreate(out, message, d, vsapi);
}

void failFrameCaught(const char *name, int n, VSFrameContext *ctx, const VSAPI *vsapi) noexcept {
    // The fixed text and the longest int take at most 32 characters, so this part is never cut.
    char doing[64];
    std::snprintf(doing, sizeof doing, "could not make frame %d", n);
    char message[512];
    describeCaughtException(name, doing, message, sizeof message);
    vsapi->setFilterError(message, ctx);
}

namespace {

// The overlap in frames: trunc(fpsNum * overlap / fpsDen) in double precision
// from the single-precision overlap. Quotients that cannot be a frame count
// (not a number, from a 0/0 clip, or beyond 32 bits) come out as -1 so that
// they fail the minimum check.
int overlapInFrames(const VSVideoInfo &vi, float overlap) {
    const double frames = static_cast<double>(vi.fpsNum) * static_cast<double>(overlap) / static_cast<double>(vi.fpsDen);
    // At 30000/1001 fps an overlap of 1 second gives 29.97, hence 29 frames. The test is negated
    // because comparisons with NaN are false.
    if (!(frames > -1.0 && frames < 2147483648.0))
        return -1;
    return static_cast<int>(frames);
}

float overlapSeconds(const VSMap *in, const VSAPI *vsapi) {
    int error = 0;
    const double value = vsapi->propGetFloat(in, "overlap", 0, &error);
    return error ? 1.0f : static_cast<float>(value);
}

}  // namespace

bool readTransitionClips(const VSMap *in, VSMap *out, const VSAPI *vsapi, const ClipRules &rules, TransitionData &d) {
    d.nodeA = vsapi->propGetNode(in, "clip", 0, nullptr);
    d.viA = *vsapi->getVideoInfo(d.nodeA);
    // Has to precede the checks below, which dereference viA.format.
    if (!isConstantFormat(&d.viA)) {
        failCreateNamed(out, rules.name, ": only constant format  input supported", d, vsapi);
        return false;
    }

    d.nodeB = vsapi->propGetNode(in, "clipb", 0, nullptr);
    d.viB = *vsapi->getVideoInfo(d.nodeB);
    if (!isSameFormat(&d.viA, &d.viB)) {
        failCreateNamed(out, rules.name, ": both clips must have identical formats ", d, vsapi);
        return false;
    }
    if (rules.rejectHalfFloat && d.viA.format->sampleType == stFloat && d.viA.format->bitsPerSample != 32) {
        failCreateNamed(out, rules.name, ": 16-bit float samples are not supported, convert the clips to 32-bit float",
                        d, vsapi);
        return false;
    }

    d.overlapFrames = overlapInFrames(d.viA, overlapSeconds(in, vsapi));
    if (d.overlapFrames < rules.minOverlap || d.viA.numFrames < d.overlapFrames || d.viB.numFrames < d.overlapFrames) {
        char message[256];
        std::snprintf(message, sizeof message,
                      "%s: overlap must result in atleast %d frames and clips must have at least frames equal to overlap ",
                      rules.name, rules.minOverlap);
        failCreate(out, message, d, vsapi);
        return false;
    }

    // Two long clips can together pass the largest frame number a clip has.
    const int64_t total = int64_t(d.viA.numFrames) + d.viB.numFrames - d.overlapFrames;
    if (total > INT_MAX) {
        failCreateNamed(out, rules.name, ": the joined clip would have more than 2147483647 frames", d, vsapi);
        return false;
    }
    // With 100 and 50 frames and an overlap of 24, total is 126, startFrame 76 and lastFrameA 99.
    // Output frame 76 pairs with clip B's frame 0, and frame 125 is its frame 49.
    d.startFrame = d.viA.numFrames - d.overlapFrames;
    d.lastFrameA = d.viA.numFrames - 1;
    d.totalFrames = static_cast<int>(total);
    return true;
}

void describeOutput(TransitionData &d, VSNode *node, const VSAPI *vsapi) {
    // Overwrites clip A's own length, so startFrame and lastFrameA must already be computed.
    d.viA.numFrames = d.totalFrames;
    vsapi->setVideoInfo(&d.viA, 1, node);
}

void requestSourceFrames(const TransitionData &d, int n, VSFrameContext *ctx, const VSAPI *vsapi) {
    // Both conditions hold inside the overlap, so two frames are requested there.
    if (n <= d.lastFrameA)
        vsapi->requestFrameFilter(n, d.nodeA, ctx);
    if (n >= d.startFrame)
        vsapi->requestFrameFilter(n - d.startFrame, d.nodeB, ctx);
}

// Frames outside the transition are the very references the sources gave.
const VSFrameRef *passThroughFrame(const TransitionData &d, int n, VSFrameContext *ctx, const VSAPI *vsapi) {
    if (n < d.startFrame)
        return vsapi->getFrameFilter(n, d.nodeA, ctx);
    return vsapi->getFrameFilter(n - d.startFrame, d.nodeB, ctx);
}

void releaseSourcesExcept(const VSFrameRef *result, const VSFrameRef *frameA, const VSFrameRef *frameB,
                          const VSAPI *vsapi) {
    // A null result, left by a renderer that threw, matches neither source, so both are freed. A
    // returned source keeps its reference for the host.
    if (frameA != result)
        vsapi->freeFrame(frameA);
    if (frameB != result)
        vsapi->freeFrame(frameB);
}

}  // namespace morvane
