// Frames with guard zones. Every plane sits between two guard zones and its
// rows are padded up to a stride wider than the row; zones and padding hold a
// known pattern that is checked when the last reference goes and whenever a
// filter returns the frame, so a write outside a plane is seen at once.
#include "internal.h"
#include "platform.h"

#include <cstdlib>
#include <cstring>

namespace standin::detail {
namespace {

constexpr size_t kPatternPeriod = 64;
constexpr size_t kPatternChunk = 4096;  // a multiple of the period

// The guard byte at buffer offset i repeats every 64 bytes; a varying pattern
// is less likely to be rewritten by chance than one constant byte.
struct GuardPattern {
    uint8_t bytes[kPatternChunk + kPatternPeriod];
    GuardPattern() {
        for (size_t i = 0; i < sizeof bytes; i++)
            bytes[i] = static_cast<uint8_t>(0xB3 ^ ((i % kPatternPeriod) * 0x1D));
    }
};
const GuardPattern kGuard;

void writeGuard(uint8_t *buffer, size_t from, size_t to) {
    while (from < to) {
        size_t n = std::min(to - from, kPatternChunk);
        std::memcpy(buffer + from, kGuard.bytes + from % kPatternPeriod, n);
        from += n;
    }
}

// The first damaged offset in [from, to), or `to` when the range is intact.
size_t firstDamage(const uint8_t *buffer, size_t from, size_t to) {
    while (from < to) {
        size_t n = std::min(to - from, kPatternChunk);
        const uint8_t *want = kGuard.bytes + from % kPatternPeriod;
        if (std::memcmp(buffer + from, want, n) != 0) {
            for (size_t i = 0; i < n; i++)
                if (buffer[from + i] != want[i])
                    return from + i;
        }
        from += n;
    }
    return to;
}

size_t alignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

uint64_t mix64(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

int planeWidthOf(const VSFormat *f, int width, int plane) { return plane ? width >> f->subSamplingW : width; }
int planeHeightOf(const VSFormat *f, int height, int plane) { return plane ? height >> f->subSamplingH : height; }

// Frames of one format and size share their strides, as they do in a real
// host: the row rounded up to 32 bytes plus one to four further 32-byte
// blocks, drawn once per host for each plane of each format and size.
std::array<int, 3> stridesFor(HostState *host, const VSFormat *f, int width, int height) {
    std::lock_guard lock(host->strideMutex);
    auto key = std::make_tuple(f, width, height);
    auto it = host->strides.find(key);
    if (it != host->strides.end())
        return it->second;
    std::array<int, 3> strides{};
    for (int p = 0; p < f->numPlanes; p++) {
        uint64_t h = mix64(host->layoutSeed ^ mix64((uint64_t(uint32_t(f->id)) << 32) ^ uint64_t(width) << 16 ^
                                                      uint64_t(height) ^ uint64_t(p) << 60));
        size_t row = size_t(planeWidthOf(f, width, p)) * f->bytesPerSample;
        strides[p] = static_cast<int>(alignUp(row, 32) + 32 * (1 + h % 4));
    }
    host->strides.emplace(key, strides);
    return strides;
}

// Fills the samples of a new frame with a value no filter would write by
// chance: 0xA5 bytes for integers, a NaN for float samples.
void fillJunkSamples(Frame *frame) {
    const VSFormat *f = frame->format;
    for (int p = 0; p < f->numPlanes; p++) {
        const PlaneLayout &pl = frame->planes[p];
        for (int y = 0; y < pl.height; y++) {
            uint8_t *row = frame->buffer + pl.offset + size_t(y) * pl.stride;
            if (f->sampleType == stFloat && f->bytesPerSample == 4) {
                const uint32_t nan = 0x7fc5a5a5u;
                for (int x = 0; x < pl.width; x++)
                    std::memcpy(row + 4 * size_t(x), &nan, 4);
            } else if (f->sampleType == stFloat) {
                const uint16_t nan = 0x7e5a;
                for (int x = 0; x < pl.width; x++)
                    std::memcpy(row + 2 * size_t(x), &nan, 2);
            } else {
                std::memset(row, 0xa5, pl.rowBytes);
            }
        }
    }
}

void writeAllGuards(Frame *frame) {
    size_t from = 0;
    for (int p = 0; p < frame->format->numPlanes; p++) {
        const PlaneLayout &pl = frame->planes[p];
        writeGuard(frame->buffer, from, pl.offset);
        for (int y = 0; y < pl.height; y++) {
            size_t row = pl.offset + size_t(y) * pl.stride;
            writeGuard(frame->buffer, row + pl.rowBytes, row + pl.stride);
        }
        from = pl.offset + size_t(pl.stride) * pl.height;
        size_t end = p + 1 < frame->format->numPlanes ? frame->planes[p + 1].offset : frame->bufferSize;
        writeGuard(frame->buffer, from, end);
        from = end;
    }
}

std::string describeFrame(const Frame *frame) {
    std::string s = "frame #" + std::to_string(frame->serial) + " (" + frame->format->name + " " +
                    std::to_string(frame->width) + "x" + std::to_string(frame->height);
    if (!frame->madeBy.empty())
        s += ", made by " + frame->madeBy + (frame->madeFor >= 0 ? " for frame " + std::to_string(frame->madeFor) : "");
    return s + ")";
}

// Frames may only be written while one reference can see them: writing to a
// frame another holder sees changes a picture it already has.
void checkWritable(const Frame *frame, const char *caller) {
    int refs = frame->refs.load();
    if (refs > 1)
        frame->host->fault(std::string(caller) + " on " + describeFrame(frame) + ", which has " + std::to_string(refs) +
                           " references: a shared frame must not be written");
}

const PlaneLayout &planeOf(const Frame *frame, int plane, const char *caller) {
    if (plane < 0 || plane >= frame->format->numPlanes)
        fatal(std::string(caller) + ": plane " + std::to_string(plane) + " does not exist in a " + frame->format->name +
              " frame");
    return frame->planes[plane];
}

VSFrameRef *VS_CC newVideoFrame(const VSFormat *format, int width, int height, const VSFrameRef *propSrc, VSCore *core) {
    HostState *host = hostOf(core, "newVideoFrame");
    if (!format || !isHostFormat(host, format)) {
        host->fault("newVideoFrame: the format is not one of this host's formats");
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width % (1 << format->subSamplingW) || height % (1 << format->subSamplingH)) {
        host->fault("newVideoFrame: " + std::to_string(width) + "x" + std::to_string(height) +
                    " is not a valid size for " + format->name +
                    " (both must be positive and multiples of the subsampling)");
        return nullptr;
    }
    Frame *src = propSrc ? frameOf(propSrc, "newVideoFrame") : nullptr;
    VSFrameRef *ref = createFrame(host, format, width, height, host->junkFill);
    if (src)
        copyMapContents(src->props, ref->frame->props);
    return ref;
}

VSFrameRef *VS_CC copyFrame(const VSFrameRef *f, VSCore *core) {
    HostState *host = hostOf(core, "copyFrame");
    Frame *src = frameOf(f, "copyFrame");
    VSFrameRef *ref = createFrame(host, src->format, src->width, src->height, false);
    Frame *dst = ref->frame;
    for (int p = 0; p < src->format->numPlanes; p++) {
        const PlaneLayout &s = src->planes[p];
        const PlaneLayout &d = dst->planes[p];
        for (int y = 0; y < s.height; y++)
            std::memcpy(dst->buffer + d.offset + size_t(y) * d.stride, src->buffer + s.offset + size_t(y) * s.stride,
                        s.rowBytes);
    }
    copyMapContents(src->props, dst->props);
    return ref;
}

void VS_CC copyFrameProps(const VSFrameRef *src, VSFrameRef *dst, VSCore *core) {
    hostOf(core, "copyFrameProps");
    Frame *from = frameOf(src, "copyFrameProps");
    Frame *to = frameOf(dst, "copyFrameProps");
    checkWritable(to, "copyFrameProps");
    if (from != to)
        copyMapContents(from->props, to->props);
}

const VSFrameRef *VS_CC cloneFrameRef(const VSFrameRef *f) { return newFrameRef(frameOf(f, "cloneFrameRef")); }

void VS_CC freeFrame(const VSFrameRef *f) { releaseFrameRef(f, "freeFrame"); }

int VS_CC getStride(const VSFrameRef *f, int plane) {
    const Frame *frame = frameOf(f, "getStride");
    return planeOf(frame, plane, "getStride").stride;
}

const uint8_t *VS_CC getReadPtr(const VSFrameRef *f, int plane) {
    const Frame *frame = frameOf(f, "getReadPtr");
    return frame->buffer + planeOf(frame, plane, "getReadPtr").offset;
}

uint8_t *VS_CC getWritePtr(VSFrameRef *f, int plane) {
    Frame *frame = frameOf(f, "getWritePtr");
    const PlaneLayout &pl = planeOf(frame, plane, "getWritePtr");
    checkWritable(frame, "getWritePtr");
    frame->writtenSinceCheck = true;
    return frame->buffer + pl.offset;
}

const VSFormat *VS_CC getFrameFormat(const VSFrameRef *f) { return frameOf(f, "getFrameFormat")->format; }

int VS_CC getFrameWidth(const VSFrameRef *f, int plane) {
    const Frame *frame = frameOf(f, "getFrameWidth");
    return planeOf(frame, plane, "getFrameWidth").width;
}

int VS_CC getFrameHeight(const VSFrameRef *f, int plane) {
    const Frame *frame = frameOf(f, "getFrameHeight");
    return planeOf(frame, plane, "getFrameHeight").height;
}

const VSMap *VS_CC getFramePropsRO(const VSFrameRef *f) { return frameOf(f, "getFramePropsRO")->props; }

VSMap *VS_CC getFramePropsRW(VSFrameRef *f) {
    Frame *frame = frameOf(f, "getFramePropsRW");
    checkWritable(frame, "getFramePropsRW");
    return frame->props;
}

}  // namespace

VSFrameRef *createFrame(HostState *host, const VSFormat *format, int width, int height, bool fillJunk) {
    auto *frame = new Frame;
    frame->host = host;
    frame->serial = host->nextFrameSerial++;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (currentCall) {
        frame->madeBy = currentCall->node->name;
        frame->madeFor = currentCall->n;
    }
    std::array<int, 3> strides = stridesFor(host, format, width, height);
    size_t cursor = 0;
    for (int p = 0; p < format->numPlanes; p++) {
        PlaneLayout &pl = frame->planes[p];
        pl.width = planeWidthOf(format, width, p);
        pl.height = planeHeightOf(format, height, p);
        pl.rowBytes = pl.width * format->bytesPerSample;
        pl.stride = strides[p];
        pl.offset = cursor + kGuardBytes;
        cursor = alignUp(pl.offset + size_t(pl.stride) * pl.height, kGuardBytes) + kGuardBytes;
    }
    frame->bufferSize = cursor;
    frame->buffer = static_cast<uint8_t *>(platform::alignedAlloc(kGuardBytes, cursor));
    if (!frame->buffer)
        fatal("out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " frame");
    writeAllGuards(frame);
    if (fillJunk)
        fillJunkSamples(frame);
    frame->props = new VSMap;
    {
        std::lock_guard lock(host->objectMutex);
        host->liveFrames.insert(frame);
    }
    host->framesCreated++;
    return newFrameRef(frame);
}

std::string findGuardDamage(const Frame *frame) {
    size_t from = 0;
    for (int p = 0; p < frame->format->numPlanes; p++) {
        const PlaneLayout &pl = frame->planes[p];
        const std::string plane = "plane " + std::to_string(p) + ", ";
        size_t bad = firstDamage(frame->buffer, from, pl.offset);
        if (bad != pl.offset)
            return plane + "guard zone before the plane (" + std::to_string(pl.offset - bad) +
                   (pl.offset - bad == 1 ? " byte" : " bytes") + " before its first sample)";
        for (int y = 0; y < pl.height; y++) {
            size_t row = pl.offset + size_t(y) * pl.stride;
            bad = firstDamage(frame->buffer, row + pl.rowBytes, row + pl.stride);
            if (bad != row + pl.stride)
                return plane + "padding of row " + std::to_string(y) + " (byte " +
                       std::to_string(bad - row - pl.rowBytes) + " past the end of the row)";
        }
        from = pl.offset + size_t(pl.stride) * pl.height;
        size_t end = p + 1 < frame->format->numPlanes ? frame->planes[p + 1].offset - kGuardBytes : frame->bufferSize;
        bad = firstDamage(frame->buffer, from, end);
        if (bad != end)
            return plane + "guard zone after the plane (byte " + std::to_string(bad - from) + " past its last row)";
        from = end;
    }
    return {};
}

void destroyFrameStorage(Frame *frame) {
    HostState *host = frame->host;
    // A frame scanned when a filter returned it, and not written since, is
    // as intact as it was then.
    if (frame->writtenSinceCheck.exchange(false) && !frame->damageReported.exchange(true)) {
        std::string damage = findGuardDamage(frame);
        if (!damage.empty())
            host->fault("Guard memory corrupted in " + describeFrame(frame) + ", found when its last reference was freed: " +
                        damage);
    }
    clearMapContents(frame->props);
    delete frame->props;
    platform::alignedFree(frame->buffer);
    {
        std::lock_guard lock(host->objectMutex);
        host->liveFrames.erase(frame);
    }
    delete frame;
}

std::string frameDescription(const Frame *frame) { return describeFrame(frame); }

VSFrameRef *newFrameRef(Frame *frame) {
    HostState *host = frame->host;
    frame->refs++;
    VSFrameRef *ref;
    {
        // Filled in under the lock: the ledger reads references from any thread.
        std::lock_guard lock(host->objectMutex);
        ref = &host->frameRefs.emplace_back();
        ref->host = host;
        ref->frame = frame;
        ref->serial = frame->serial;
    }
    host->liveFrameRefs++;
    return ref;
}

Frame *frameOf(const VSFrameRef *ref, const char *caller) {
    if (!ref)
        fatal(std::string(caller) + ": null frame reference");
    if (ref->magic != kStandinFrameRefMagic)
        fatal(std::string(caller) + ": not a frame reference of the stand-in host");
    if (ref->freed.load())
        fatal(std::string(caller) + ": a reference to frame #" + std::to_string(ref->serial) +
              " was used after it was freed");
    return ref->frame;
}

void releaseFrameRef(const VSFrameRef *ref, const char *caller) {
    if (!ref)
        return;
    if (ref->magic != kStandinFrameRefMagic)
        fatal(std::string(caller) + ": not a frame reference of the stand-in host");
    auto *mut = const_cast<VSFrameRef *>(ref);
    if (mut->freed.exchange(true)) {
        ref->host->fault(std::string(caller) + ": a reference to frame #" + std::to_string(ref->serial) +
                         " was freed twice" + (currentCall ? " (in " + currentCall->node->name + ")" : ""));
        return;
    }
    ref->host->liveFrameRefs--;
    Frame *frame = ref->frame;
    if (--frame->refs == 0)
        destroyFrameStorage(frame);
}

void installFrameApi(VSAPI &api) {
    api.newVideoFrame = newVideoFrame;
    api.copyFrame = copyFrame;
    api.copyFrameProps = copyFrameProps;
    api.cloneFrameRef = cloneFrameRef;
    api.freeFrame = freeFrame;
    api.getStride = getStride;
    api.getReadPtr = getReadPtr;
    api.getWritePtr = getWritePtr;
    api.getFrameFormat = getFrameFormat;
    api.getFrameWidth = getFrameWidth;
    api.getFrameHeight = getFrameHeight;
    api.getFramePropsRO = getFramePropsRO;
    api.getFramePropsRW = getFramePropsRW;
}

}  // namespace standin::detail
