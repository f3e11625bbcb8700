// Frames with guard zones. Every plane has a buffer of its own, in which it
// sits between two guard zones with its rows padded up to a stride wider than
// the row; zones and padding hold a known pattern that is checked when the
// last reference goes and whenever a filter returns the frame, so a write
// outside a plane is seen at once. Each new frame draws its own strides, so a
// filter that reads or writes one frame with another's stride goes wrong.
// copyFrame shares the source's planes, as a real host does, and copies a
// plane only when its write pointer is asked for.
//
// Under AddressSanitizer the guard zones and the row padding are poisoned as
// well, so that a read outside a plane (past a row's end, before the first
// sample, past the last row) fails at the read itself.
#include "internal.h"
#include "platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_POISON_GUARDS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STANDIN_POISON_GUARDS 1
#endif
#endif

#ifdef STANDIN_POISON_GUARDS
#include <sanitizer/asan_interface.h>
// The host reads its own poisoned guards when it checks them: that read is
// not instrumented (unpoisoning instead would race with another thread
// checking a frame that shares the plane).
#define STANDIN_READS_GUARDS __attribute__((no_sanitize_address))
#else
#define STANDIN_READS_GUARDS
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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
#ifdef STANDIN_POISON_GUARDS
STANDIN_READS_GUARDS size_t firstDamage(const uint8_t *buffer, size_t from, size_t to) {
    // Byte by byte: memcmp would be checked against the poison.
    for (; from < to; from++)
        if (buffer[from] != kGuard.bytes[from % kPatternPeriod])
            return from;
    return to;
}
#else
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
#endif

size_t alignUp(size_t v, size_t a) { return (v + a - 1) / a * a; }

uint64_t mix64(uint64_t z) {
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

int planeWidthOf(const VSFormat *f, int width, int plane) { return plane ? width >> f->subSamplingW : width; }
int planeHeightOf(const VSFormat *f, int height, int plane) { return plane ? height >> f->subSamplingH : height; }

// The stride of each plane of a new frame: the row rounded up to the 32-byte
// alignment a host gives, plus one to seven further 32-byte steps drawn from
// the frame's serial number, so that strides differ from frame to frame yet
// come out the same whenever a test makes its frames in the same order
// (STANDIN_LAYOUT_SEED draws others). The planes of one frame take three
// different steps.
constexpr size_t kStrideAlign = 32;

std::array<int, 3> stridesFor(const HostState *host, const VSFormat *f, int width, int64_t serial) {
    const uint64_t h = mix64(host->layoutSeed ^ mix64(uint64_t(serial)));
    std::array<int, 3> strides{};
    for (int p = 0; p < f->numPlanes; p++) {
        size_t row = size_t(planeWidthOf(f, width, p)) * f->bytesPerSample;
        strides[p] = static_cast<int>(alignUp(row, kStrideAlign) + kStrideAlign * (1 + (h + 2 * p) % 7));
    }
    return strides;
}

uint8_t *rowOf(const PlaneBuffer *buffer, const PlaneLayout &pl, int y) {
    return buffer->memory + pl.offset + size_t(y) * pl.stride;
}

// Fills the samples of a new frame with values no filter would write by
// chance, drawn afresh for each frame so that a sample a filter forgets to
// write differs between two renderings of one frame: integer samples take
// bytes of a per-frame word, each with its top bit set (so 9- to 15-bit
// samples are out of range), float samples a NaN with a per-frame payload.
void fillJunkSamples(Frame *frame) {
    const VSFormat *f = frame->format;
    const uint64_t h = mix64(frame->host->layoutSeed ^ mix64(uint64_t(frame->serial) ^ 0x6a756e6bull));
    for (int p = 0; p < f->numPlanes; p++) {
        const PlaneLayout &pl = frame->planes[p];
        std::vector<uint8_t> row(size_t(pl.rowBytes));
        if (f->sampleType == stFloat && f->bytesPerSample == 4) {
            const uint32_t nan = 0x7fc00000u | uint32_t(h & 0x3fffff);
            for (int x = 0; x < pl.width; x++)
                std::memcpy(row.data() + 4 * size_t(x), &nan, 4);
        } else if (f->sampleType == stFloat) {
            const uint16_t nan = uint16_t(0x7e00u | (h & 0x1ff));
            for (int x = 0; x < pl.width; x++)
                std::memcpy(row.data() + 2 * size_t(x), &nan, 2);
        } else {
            for (size_t i = 0; i < row.size(); i++)
                row[i] = uint8_t(0x80u | (h >> (8 * (i % 8))));
        }
        for (int y = 0; y < pl.height; y++)
            std::memcpy(rowOf(frame->buffers[p], pl, y), row.data(), row.size());
    }
}

// The end of the last row's samples and padding.
size_t rowsEnd(const PlaneLayout &pl) { return pl.offset + size_t(pl.stride) * pl.height; }

// Calls fn(from, to) for each guard range of a plane: the zone before it, the
// padding of each row, the zone after it.
template <typename Fn>
void forEachGuardRange(const PlaneBuffer *buffer, const PlaneLayout &pl, Fn fn) {
    fn(size_t(0), pl.offset);
    for (int y = 0; y < pl.height; y++) {
        size_t row = pl.offset + size_t(y) * pl.stride;
        fn(row + pl.rowBytes, row + pl.stride);
    }
    fn(rowsEnd(pl), buffer->size);
}

void writePlaneGuards(PlaneBuffer *buffer, const PlaneLayout &pl) {
    forEachGuardRange(buffer, pl, [&](size_t from, size_t to) { writeGuard(buffer->memory, from, to); });
#ifdef STANDIN_POISON_GUARDS
    // Rows start 32-byte aligned, so each padding run ends on a shadow
    // granule and even the byte right after a row is poisoned.
    forEachGuardRange(buffer, pl,
                      [&](size_t from, size_t to) { ASAN_POISON_MEMORY_REGION(buffer->memory + from, to - from); });
#endif
}

// A plane buffer with its guards written, or null when there is no memory.
PlaneBuffer *newPlaneBuffer(const PlaneLayout &pl) noexcept {
    auto *buffer = new (std::nothrow) PlaneBuffer;
    if (!buffer)
        return nullptr;
    buffer->size = alignUp(rowsEnd(pl), kGuardBytes) + kGuardBytes;
    buffer->memory = static_cast<uint8_t *>(platform::alignedAlloc(kGuardBytes, buffer->size));
    if (!buffer->memory) {
        delete buffer;
        return nullptr;
    }
    writePlaneGuards(buffer, pl);
    return buffer;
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
void checkWritable(const Frame *frame, const char *caller) noexcept {
    int refs = frame->refs.load();
    if (refs > 1)
        guarded(caller, [&] {
            frame->host->fault(std::string(caller) + " on " + describeFrame(frame) + ", which has " +
                               std::to_string(refs) + " references: a shared frame must not be written");
        });
}

const PlaneLayout &planeOf(const Frame *frame, int plane, const char *caller) noexcept {
    if (plane < 0 || plane >= frame->format->numPlanes)
        fatal(std::string(caller) + ": plane " + std::to_string(plane) + " does not exist in a " + frame->format->name +
              " frame");
    return frame->planes[plane];
}

// Null when there is no memory for the frame, as for an invalid request.
VSFrameRef *newFrameOf(HostState *host, const VSFormat *format, int width, int height, const VSFrameRef *propSrc,
                       const char *caller) noexcept {
    Frame *src = propSrc ? frameOf(propSrc, caller) : nullptr;
    VSFrameRef *ref = nullptr;
    bool done = guarded(caller, false, [&] {
        if (!format || !isHostFormat(host, format)) {
            host->fault(std::string(caller) + ": the format is not one of this host's formats");
            return true;
        }
        if (width <= 0 || height <= 0 || width % (1 << format->subSamplingW) || height % (1 << format->subSamplingH)) {
            host->fault(std::string(caller) + ": " + std::to_string(width) + "x" + std::to_string(height) +
                        " is not a valid size for " + format->name +
                        " (both must be positive and multiples of the subsampling)");
            return true;
        }
        ref = createFrame(host, format, width, height, host->junkFill);
        if (src)
            copyMapContents(src->props, ref->frame->props);
        return true;
    });
    if (!done && ref) {
        releaseFrameRef(ref, caller);
        ref = nullptr;
    }
    return ref;
}

VSFrameRef *VS_CC newVideoFrame(const VSFormat *format, int width, int height, const VSFrameRef *propSrc,
                                VSCore *core) noexcept {
    return newFrameOf(hostOf(core, "newVideoFrame"), format, width, height, propSrc, "newVideoFrame");
}

// Plane `plane` of a new frame becomes plane `srcPlane` of another, shared as
// copyFrame shares planes; false, with a fault, when the two do not fit.
bool sharePlane(Frame *frame, int plane, Frame *src, int srcPlane, const char *caller) {
    const PlaneLayout &from = planeOf(src, srcPlane, caller);
    const PlaneLayout &to = frame->planes[plane];
    if (from.width != to.width || from.height != to.height ||
        src->format->bytesPerSample != frame->format->bytesPerSample) {
        frame->host->fault(std::string(caller) + ": plane " + std::to_string(srcPlane) + " of " + describeFrame(src) +
                           " does not fit plane " + std::to_string(plane) + " of a " + frame->format->name + " " +
                           std::to_string(frame->width) + "x" + std::to_string(frame->height) + " frame");
        return false;
    }
    std::lock_guard lock(src->planeMutex);
    releasePlaneBuffer(frame->buffers[plane]);
    frame->buffers[plane] = src->buffers[srcPlane];
    frame->buffers[plane]->users.fetch_add(1, std::memory_order_relaxed);
    frame->planes[plane] = from;
    return true;
}

VSFrameRef *VS_CC copyFrame(const VSFrameRef *f, VSCore *core) noexcept {
    HostState *host = hostOf(core, "copyFrame");
    Frame *src = frameOf(f, "copyFrame");
    VSFrameRef *ref = nullptr;
    bool done = guarded("copyFrame", false, [&] {
        ref = createFrame(host, src->format, src->width, src->height, false, src);
        copyMapContents(src->props, ref->frame->props);
        return true;
    });
    if (!done && ref) {
        releaseFrameRef(ref, "copyFrame");
        ref = nullptr;
    }
    return ref;
}

void VS_CC copyFrameProps(const VSFrameRef *src, VSFrameRef *dst, VSCore *core) noexcept {
    hostOf(core, "copyFrameProps");
    Frame *from = frameOf(src, "copyFrameProps");
    Frame *to = frameOf(dst, "copyFrameProps");
    guarded("copyFrameProps", [&] {
        checkWritable(to, "copyFrameProps");
        if (from != to)
            copyMapContents(from->props, to->props);
    });
}

const VSFrameRef *VS_CC cloneFrameRef(const VSFrameRef *f) noexcept {
    Frame *frame = frameOf(f, "cloneFrameRef");
    return guarded("cloneFrameRef", static_cast<const VSFrameRef *>(nullptr), [&] { return newFrameRef(frame); });
}

void VS_CC freeFrame(const VSFrameRef *f) noexcept { releaseFrameRef(f, "freeFrame"); }

int VS_CC getStride(const VSFrameRef *f, int plane) noexcept {
    const Frame *frame = frameOf(f, "getStride");
    return planeOf(frame, plane, "getStride").stride;
}

const uint8_t *VS_CC getReadPtr(const VSFrameRef *f, int plane) noexcept {
    const Frame *frame = frameOf(f, "getReadPtr");
    const PlaneLayout &pl = planeOf(frame, plane, "getReadPtr");
    return frame->buffers[plane]->memory + pl.offset;
}

// A plane still shared with another frame is copied first, so that writing
// it changes this frame alone. Null when there is no memory for the copy.
uint8_t *VS_CC getWritePtr(VSFrameRef *f, int plane) noexcept {
    Frame *frame = frameOf(f, "getWritePtr");
    const PlaneLayout &pl = planeOf(frame, plane, "getWritePtr");
    checkWritable(frame, "getWritePtr");
    std::lock_guard lock(frame->planeMutex);
    PlaneBuffer *&buffer = frame->buffers[plane];
    if (buffer->users.load(std::memory_order_acquire) > 1) {
        PlaneBuffer *own = newPlaneBuffer(pl);
        if (!own) {
            std::fprintf(stderr, "standin host: getWritePtr: out of memory\n");
            return nullptr;
        }
        for (int y = 0; y < pl.height; y++)
            std::memcpy(rowOf(own, pl, y), rowOf(buffer, pl, y), pl.rowBytes);
        releasePlaneBuffer(std::exchange(buffer, own));
        frame->host->copiedPlanes++;
    }
    frame->writtenSinceCheck = true;
    return buffer->memory + pl.offset;
}

const VSFormat *VS_CC getFrameFormat(const VSFrameRef *f) noexcept { return frameOf(f, "getFrameFormat")->format; }

int VS_CC getFrameWidth(const VSFrameRef *f, int plane) noexcept {
    const Frame *frame = frameOf(f, "getFrameWidth");
    return planeOf(frame, plane, "getFrameWidth").width;
}

int VS_CC getFrameHeight(const VSFrameRef *f, int plane) noexcept {
    const Frame *frame = frameOf(f, "getFrameHeight");
    return planeOf(frame, plane, "getFrameHeight").height;
}

const VSMap *VS_CC getFramePropsRO(const VSFrameRef *f) noexcept { return frameOf(f, "getFramePropsRO")->props; }

VSMap *VS_CC getFramePropsRW(VSFrameRef *f) noexcept {
    Frame *frame = frameOf(f, "getFramePropsRW");
    checkWritable(frame, "getFramePropsRW");
    return frame->props;
}

}  // namespace

VSFrameRef *createFrame(HostState *host, const VSFormat *format, int width, int height, bool fillJunk,
                        Frame *sharing) {
    auto frame = std::make_unique<Frame>();
    frame->host = host;
    frame->serial = host->nextFrameSerial++;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (currentCall) {
        frame->madeBy = currentCall->node->name;
        frame->madeFor = currentCall->n;
    }
    // Whatever is made here goes again if a later step throws.
    struct Buffers {
        std::array<PlaneBuffer *, 3> &planes;
        bool kept = false;
        ~Buffers() {
            if (!kept)
                for (PlaneBuffer *&b : planes)
                    releasePlaneBuffer(std::exchange(b, nullptr));
        }
    } buffers{frame->buffers};
    if (sharing) {
        std::lock_guard lock(sharing->planeMutex);
        frame->planes = sharing->planes;
        frame->buffers = sharing->buffers;
        for (int p = 0; p < format->numPlanes; p++)
            frame->buffers[p]->users.fetch_add(1, std::memory_order_relaxed);
    }
    std::array<int, 3> strides = stridesFor(host, format, width, frame->serial);
    for (int p = 0; p < format->numPlanes && !sharing; p++) {
        PlaneLayout &pl = frame->planes[p];
        pl.width = planeWidthOf(format, width, p);
        pl.height = planeHeightOf(format, height, p);
        pl.rowBytes = pl.width * format->bytesPerSample;
        pl.stride = strides[p];
        pl.offset = kGuardBytes;
        frame->buffers[p] = newPlaneBuffer(pl);
        if (!frame->buffers[p])
            throw std::bad_alloc();
    }
    if (fillJunk)
        fillJunkSamples(frame.get());
    std::unique_ptr<VSMap> props = std::make_unique<VSMap>();
    frame->props = props.get();
    {
        std::lock_guard lock(host->objectMutex);
        host->liveFrames.insert(frame.get());
    }
    VSFrameRef *ref;
    try {
        ref = newFrameRef(frame.get());
    } catch (...) {
        std::lock_guard lock(host->objectMutex);
        host->liveFrames.erase(frame.get());
        throw;
    }
    // The frame now belongs to its reference.
    buffers.kept = true;
    props.release();
    frame.release();
    host->framesCreated++;
    return ref;
}

std::string findGuardDamage(const Frame *frame) {
    for (int p = 0; p < frame->format->numPlanes; p++) {
        const PlaneLayout &pl = frame->planes[p];
        const uint8_t *memory = frame->buffers[p]->memory;
        const std::string plane = "plane " + std::to_string(p) + ", ";
        size_t bad = firstDamage(memory, 0, pl.offset);
        if (bad != pl.offset)
            return plane + "guard zone before the plane (" + std::to_string(pl.offset - bad) +
                   (pl.offset - bad == 1 ? " byte" : " bytes") + " before its first sample)";
        for (int y = 0; y < pl.height; y++) {
            size_t row = pl.offset + size_t(y) * pl.stride;
            bad = firstDamage(memory, row + pl.rowBytes, row + pl.stride);
            if (bad != row + pl.stride)
                return plane + "padding of row " + std::to_string(y) + " (byte " +
                       std::to_string(bad - row - pl.rowBytes) + " past the end of the row)";
        }
        const size_t from = rowsEnd(pl), end = frame->buffers[p]->size;
        bad = firstDamage(memory, from, end);
        if (bad != end)
            return plane + "guard zone after the plane (byte " + std::to_string(bad - from) + " past its last row)";
    }
    return {};
}

void releasePlaneBuffer(PlaneBuffer *buffer) noexcept {
    if (!buffer || buffer->users.fetch_sub(1, std::memory_order_acq_rel) > 1)
        return;
#ifdef STANDIN_POISON_GUARDS
    ASAN_UNPOISON_MEMORY_REGION(buffer->memory, buffer->size);
#endif
    platform::alignedFree(buffer->memory);
    delete buffer;
}

void destroyFrameStorage(Frame *frame) noexcept {
    HostState *host = frame->host;
    // A frame scanned when a filter returned it, and not written since, is
    // as intact as it was then.
    if (frame->writtenSinceCheck.exchange(false) && !frame->damageReported.exchange(true)) {
        guarded("freeFrame", [&] {
            std::string damage = findGuardDamage(frame);
            if (!damage.empty())
                host->fault("Guard memory corrupted in " + describeFrame(frame) +
                            ", found when its last reference was freed: " + damage);
        });
    }
    clearMapContents(frame->props);
    delete frame->props;
    for (PlaneBuffer *buffer : frame->buffers)
        releasePlaneBuffer(buffer);
    {
        std::lock_guard lock(host->objectMutex);
        host->liveFrames.erase(frame);
    }
    delete frame;
}

std::string frameDescription(const Frame *frame) { return describeFrame(frame); }

VSFrameRef *newFrameRef(Frame *frame) {
    HostState *host = frame->host;
    VSFrameRef *ref;
    {
        // Filled in under the lock: the ledger reads references from any thread.
        std::lock_guard lock(host->objectMutex);
        ref = &host->frameRefs.emplace_back();
        ref->host = host;
        ref->frame = frame;
        ref->serial = frame->serial;
    }
    frame->refs++;
    host->liveFrameRefs++;
    return ref;
}

Frame *frameOf(const VSFrameRef *ref, const char *caller) noexcept {
    if (!ref)
        fatal(std::string(caller) + ": null frame reference");
    if (ref->magic != kStandinFrameRefMagic)
        fatal(std::string(caller) + ": not a frame reference of the stand-in host");
    if (ref->freed.load())
        fatal(std::string(caller) + ": a reference to frame #" + std::to_string(ref->serial) +
              " was used after it was freed");
    return ref->frame;
}

void releaseFrameRef(const VSFrameRef *ref, const char *caller) noexcept {
    if (!ref)
        return;
    if (ref->magic != kStandinFrameRefMagic)
        fatal(std::string(caller) + ": not a frame reference of the stand-in host");
    auto *mut = const_cast<VSFrameRef *>(ref);
    if (mut->freed.exchange(true)) {
        guarded(caller, [&] {
            ref->host->fault(std::string(caller) + ": a reference to frame #" + std::to_string(ref->serial) +
                             " was freed twice" + (currentCall ? " (in " + currentCall->node->name + ")" : ""));
        });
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

// The API 4 face's way to the same frames.
namespace standin::bridge {

using detail::Frame;
using detail::record;

Core *coreOfFrame(const FrameRef *frame, const char *caller) noexcept {
    return detail::handle(&detail::frameOf(record(frame), caller)->host->core);
}

FrameRef *newFrame(Core *core, const Format &format, int width, int height, const FrameRef *const *planeSrc,
                   const int *planes, const FrameRef *propSrc, const char *caller) noexcept {
    detail::HostState *host = detail::hostOf(core, caller);
    const VSFormat *hostFormat = detail::guarded(caller, static_cast<const VSFormat *>(nullptr),
                                                 [&] { return detail::hostFormatOf(host, format); });
    if (!hostFormat) {
        detail::guarded(caller, [&] {
            host->fault(std::string(caller) + ": the format is not one of this host's formats");
        });
        return nullptr;
    }
    if (planeSrc && !planes)
        detail::fatal(std::string(caller) + ": plane sources without plane numbers");
    VSFrameRef *ref = detail::newFrameOf(host, hostFormat, width, height, record(propSrc), caller);
    for (int p = 0; ref && planeSrc && p < hostFormat->numPlanes; p++) {
        if (!planeSrc[p])
            continue;
        Frame *src = detail::frameOf(record(planeSrc[p]), caller);
        if (!detail::guarded(caller, false, [&] { return detail::sharePlane(ref->frame, p, src, planes[p], caller); })) {
            detail::releaseFrameRef(ref, caller);
            ref = nullptr;
        }
    }
    return detail::handle(ref);
}

FrameRef *copyFrame(const FrameRef *frame, Core *core) noexcept {
    return detail::handle(detail::copyFrame(record(frame), record(core)));
}

const FrameRef *addFrameRef(const FrameRef *frame) noexcept {
    Frame *target = detail::frameOf(record(frame), "addFrameRef");
    return detail::handle(detail::guarded("addFrameRef", static_cast<const VSFrameRef *>(nullptr),
                                          [&] { return static_cast<const VSFrameRef *>(detail::newFrameRef(target)); }));
}

void freeFrame(const FrameRef *frame) noexcept { detail::releaseFrameRef(record(frame), "freeFrame"); }

const Map *framePropsRO(const FrameRef *frame) noexcept {
    return detail::handle(static_cast<const VSMap *>(detail::frameOf(record(frame), "getFramePropertiesRO")->props));
}

Map *framePropsRW(FrameRef *frame) noexcept {
    Frame *target = detail::frameOf(record(frame), "getFramePropertiesRW");
    detail::checkWritable(target, "getFramePropertiesRW");
    return detail::handle(target->props);
}

ptrdiff_t stride(const FrameRef *frame, int plane) noexcept { return detail::getStride(record(frame), plane); }

const uint8_t *readPtr(const FrameRef *frame, int plane) noexcept { return detail::getReadPtr(record(frame), plane); }

uint8_t *writePtr(FrameRef *frame, int plane) noexcept { return detail::getWritePtr(record(frame), plane); }

int frameWidth(const FrameRef *frame, int plane) noexcept { return detail::getFrameWidth(record(frame), plane); }

int frameHeight(const FrameRef *frame, int plane) noexcept { return detail::getFrameHeight(record(frame), plane); }

const void *frameFormat(const FrameRef *frame, Format *format, const char *caller) noexcept {
    const Frame *target = detail::frameOf(record(frame), caller);
    *format = detail::neutralFormat(target->format);
    return target->format;
}

}  // namespace standin::bridge
