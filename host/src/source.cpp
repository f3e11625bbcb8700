// Built-in source clips: an ordinary parallel filter of the host whose frames
// hold a pattern that depends on (seed, plane, frame, x, y), so two clips,
// two planes, two frames or a row and a column never look alike.
#include "internal.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace standin {

// Builds VapourSynth clips whose frames are computed rather than read, and recomputes single
// samples of the pattern without rendering a frame. createSourceClip checks a spec and hands a
// heap-held SourceData to the host, which runs sourceInit, then sourceGetFrame for the frames, and
// finally sourceFree. Frame filling and sourceSample share rowHash and sampleHash but turn a hash
// into a sample separately, in fillPattern and patternValue, so those two must change together.
// The instance data is only read while frames are made, which is what lets the filter run in
// parallel. The half-float conversions work on bit patterns, so they need no hardware support.
float halfToFloat(uint16_t h) {
    uint32_t sign = uint32_t(h & 0x8000) << 16;
    int exponent = (h >> 10) & 0x1f;
    uint32_t mantissa = h & 0x3ff;
    float magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa ? NAN : INFINITY;
    else
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
    // The sign is put in as a bit at the end, so negative zero and the sign of a NaN survive.
    uint32_t bits;
    std::memcpy(&bits, &magnitude, 4);
    bits |= sign;
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

uint16_t floatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    float a = std::fabs(value);
    if (std::isnan(value))
        return sign | 0x7e00;
    // 65520 lies halfway between the largest finite half, 65504, and 65536; from there on rounding
    // gives infinity.
    if (a >= 65520.0f)
        return sign | 0x7c00;
    if (a < std::ldexp(1.0f, -14)) {  // subnormal: multiples of 2^-24
        // Rounding up to 1024 here is harmless: the bits 0x0400 are exactly the smallest normal
        // half, 2^-14.
        return sign | static_cast<uint16_t>(std::nearbyint(std::ldexp(a, 24)));
    }
    int exponent;
    float fraction = std::frexp(a, &exponent);  // a = fraction * 2^exponent, fraction in [0.5, 1)
    uint32_t mantissa = static_cast<uint32_t>(std::nearbyint(std::ldexp(fraction, 11)));  // 1024 .. 2048
    // Rounding can carry out of the 11 bits; halving the mantissa and raising the exponent keeps
    // the value.
    if (mantissa == 2048) {
        mantissa = 1024;
        exponent++;
    }
    // The mask drops the implicit leading bit. For 1.0, frexp gives 0.5 and exponent 1, so the
    // field is 15 and the result 0x3c00.
    return sign | static_cast<uint16_t>(((exponent + 14) << 10) | (mantissa & 0x3ff));
}

namespace {

// Every step is reversible (xor with a right shift, multiplication by an odd number), so different
// inputs always give different outputs.
uint32_t mix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// A row's hash is a chain over (seed, plane, frame, y); each sample mixes
// the row hash with x in a different way, so (x, y) and (y, x) differ.
uint32_t rowHash(uint32_t seed, int plane, int frame, int y) {
    uint32_t h = mix32(seed ^ 0x5bd1e995u);
    h = mix32(h + static_cast<uint32_t>(plane) * 0x27d4eb2fu);
    h = mix32(h + static_cast<uint32_t>(frame) * 0x165667b1u);
    return mix32(h + static_cast<uint32_t>(y) * 0x9e3779b1u);
}

// For a fixed row each step is one-to-one in x, so full 32-bit hashes do not repeat within a row;
// stored samples may, once bits are dropped.
uint32_t sampleHash(uint32_t row, int x) { return mix32(row ^ (static_cast<uint32_t>(x) * 0x85ebca6bu + 0xc2b2ae35u)); }

bool centredPlane(const VSFormat *f, int plane) { return plane > 0 && f->colorFamily == cmYUV; }

// The value a hash stands for, as stored: integers below 2^bits, floats in
// 0 .. 1 (or -0.5 .. 0.5 in YUV chroma), half floats multiples of 1/1024.
double patternValue(const VSFormat *f, int plane, uint32_t h) {
    // Shifting 1u by 32 would be undefined, so 32-bit samples take the whole hash.
    if (f->sampleType == stInteger)
        return f->bitsPerSample >= 32 ? double(h) : double(h & ((1u << f->bitsPerSample) - 1));
    // Half floats use the top 10 bits of the hash, floats the top 24. Both fit the stored
    // precision exactly, even after subtracting 0.5, so this double equals the stored sample.
    double v = f->bitsPerSample == 16 ? double(h >> 22) / 1024.0 : double(h >> 8) / 16777216.0;
    return centredPlane(f, plane) ? v - 0.5 : v;
}

// T must have the size of the format's samples, because x steps in units of T while the stride is
// in bytes.
template <typename T, typename Convert>
void fillRows(VSFrameRef *frame, const VSAPI *api, int plane, uint32_t seed, int n, Convert convert) {
    const int width = api->getFrameWidth(frame, plane);
    const int height = api->getFrameHeight(frame, plane);
    const int stride = api->getStride(frame, plane);
    uint8_t *base = api->getWritePtr(frame, plane);
    for (int y = 0; y < height; y++) {
        T *row = reinterpret_cast<T *>(base + static_cast<ptrdiff_t>(y) * stride);
        const uint32_t rh = rowHash(seed, plane, n, y);
        for (int x = 0; x < width; x++)
            row[x] = convert(sampleHash(rh, x));
    }
}

void fillPattern(VSFrameRef *frame, const VSAPI *api, uint32_t seed, int n) {
    const VSFormat *f = api->getFrameFormat(frame);
    for (int p = 0; p < f->numPlanes; p++) {
        const bool centred = centredPlane(f, p);
        if (f->sampleType == stInteger) {
            const uint32_t mask = f->bitsPerSample >= 32 ? 0xffffffffu : (1u << f->bitsPerSample) - 1;
            if (f->bytesPerSample == 1)
                fillRows<uint8_t>(frame, api, p, seed, n, [mask](uint32_t h) { return uint8_t(h & mask); });
            else if (f->bytesPerSample == 2)
                fillRows<uint16_t>(frame, api, p, seed, n, [mask](uint32_t h) { return uint16_t(h & mask); });
            else
                fillRows<uint32_t>(frame, api, p, seed, n, [mask](uint32_t h) { return h & mask; });
        } else if (f->bytesPerSample == 2) {
            // 1024 values: a small table beats converting each sample.
            uint16_t table[1024];
            for (int k = 0; k < 1024; k++)
                table[k] = floatToHalf(float(k / 1024.0 - (centred ? 0.5 : 0.0)));
            // The top 10 bits index the table, so h >> 22 stays within 0 .. 1023.
            fillRows<uint16_t>(frame, api, p, seed, n, [&table](uint32_t h) { return table[h >> 22]; });
        } else {
            const float offset = centred ? 0.5f : 0.0f;
            fillRows<float>(frame, api, p, seed, n,
                            [offset](uint32_t h) { return float(h >> 8) * (1.0f / 16777216.0f) - offset; });
        }
    }
}

// clipSpec is what the clip declares; the other fields are what its frames really have. They
// differ when the format or size is variable.
struct SourceData {
    ClipSpec clipSpec;
    const VSFormat *frameFormat;
    int frameWidth;
    int frameHeight;
};

void VS_CC sourceInit(VSMap *, VSMap *, void **instanceData, VSNode *node, VSCore *, const VSAPI *api) {
    const auto *d = static_cast<SourceData *>(*instanceData);
    // The declared values go out as they are, so a null format or 0x0 size announces a variable
    // clip, not the substitute frame size.
    VSVideoInfo vi{};
    vi.format = d->clipSpec.format;
    vi.fpsNum = d->clipSpec.fpsNum;
    vi.fpsDen = d->clipSpec.fpsDen;
    vi.width = d->clipSpec.width;
    vi.height = d->clipSpec.height;
    vi.numFrames = d->clipSpec.numFrames;
    vi.flags = d->clipSpec.flags;
    api->setVideoInfo(&vi, 1, node);
}

const VSFrameRef *VS_CC sourceGetFrame(int n, int reason, void **instanceData, void **, VSFrameContext *, VSCore *core,
                                       const VSAPI *api) {
    // No input frames are requested, so the frame is made on the first call and other reasons have
    // nothing to do.
    if (reason != arInitial)
        return nullptr;
    const auto *d = static_cast<SourceData *>(*instanceData);
    VSFrameRef *frame = api->newVideoFrame(d->frameFormat, d->frameWidth, d->frameHeight, nullptr, core);
    // A fill callback replaces the pattern entirely. It can run for several frames at once under
    // fmParallel, so it must tolerate concurrent calls.
    if (d->clipSpec.fill)
        d->clipSpec.fill(n, frame, api);
    else
        fillPattern(frame, api, d->clipSpec.seed, n);
    VSMap *props = api->getFramePropsRW(frame);
    api->propSetData(props, kSourceClipProp, d->clipSpec.name.data(), static_cast<int>(d->clipSpec.name.size()), paReplace);
    api->propSetInt(props, kSourceFrameProp, n, paReplace);
    return frame;
}

void VS_CC sourceFree(void *instanceData, VSCore *, const VSAPI *) { delete static_cast<SourceData *>(instanceData); }

}  // namespace

// Computes the seeded pattern only; a clip's fill callback is not consulted. A format is required
// because the value depends on sample type and depth.
double sourceSample(const ClipSpec &clipSpec, int plane, int frame, int x, int y) {
    if (!clipSpec.format)
        throw std::invalid_argument("sourceSample: the clip has no constant format");
    return patternValue(clipSpec.format, plane, sampleHash(rowHash(clipSpec.seed, plane, frame, y), x));
}

namespace detail {

// All checks come before the allocation, so a rejected spec leaves nothing to free. A null format
// or a 0x0 size is accepted and means variable.
VSNodeRef *createSourceClip(HostState *host, const ClipSpec &clipSpec) {
    if (clipSpec.format && !isHostFormat(host, clipSpec.format))
        throw std::invalid_argument("sourceClip: the format is not one of this host's formats");
    if (clipSpec.numFrames <= 0)
        throw std::invalid_argument("sourceClip: the clip needs at least one frame");
    if ((clipSpec.width == 0) != (clipSpec.height == 0) || clipSpec.width < 0 || clipSpec.height < 0)
        throw std::invalid_argument("sourceClip: width and height must both be positive or both 0");
    // With subSamplingW of 1, for example, the width must be even; a variable size skips the test.
    if (clipSpec.format && clipSpec.width &&
        (clipSpec.width % (1 << clipSpec.format->subSamplingW) || clipSpec.height % (1 << clipSpec.format->subSamplingH)))
        throw std::invalid_argument("sourceClip: the size is not a multiple of the subsampling");
    if (clipSpec.fpsNum < 0 || clipSpec.fpsDen < 0 || (clipSpec.fpsNum == 0) != (clipSpec.fpsDen == 0))
        throw std::invalid_argument("sourceClip: the frame rate must be positive or 0/0");

    auto *d = new SourceData{clipSpec, clipSpec.format, clipSpec.width, clipSpec.height};
    // Frames of a clip of variable format or size are small 64x48 pictures,
    // Gray8 where the format varies.
    if (!clipSpec.format)
        d->frameFormat = presetIn(host, pfGray8);
    // A variable format forces 64x48 even if the spec has a fixed size. Both numbers are multiples
    // of 16, so subsampling shifts up to 4 divide them.
    if (!clipSpec.format || !clipSpec.width) {
        d->frameWidth = 64;
        d->frameHeight = 48;
    }
    const VSAPI *api = hostApi();
    VSMap *in = api->createMap();
    VSMap *out = api->createMap();
    // From here the filter owns d, and sourceFree deletes it.
    api->createFilter(in, out, ("SourceClip(" + clipSpec.name + ")").c_str(), sourceInit, sourceGetFrame, sourceFree,
                      fmParallel, 0, d, &host->core);
    // propGetNode returns a new reference, which stays valid after the map is freed and belongs to
    // the caller.
    VSNodeRef *ref = api->propGetNode(out, "clip", 0, nullptr);
    api->freeMap(out);
    api->freeMap(in);
    return ref;
}

}  // namespace detail
}  // namespace standin
