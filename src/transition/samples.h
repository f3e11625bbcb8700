// Sample kinds and plane geometry shared by every renderer: which of the three
// sample types a format uses, the chroma shifts that carry a plane-0 position
// to another plane, dark and neutral sample values, and typed plane views.
#pragma once

#include "transition/format.h"
#include "transition/frames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace morvane {

// Half-precision floats are a kind of their own so that no renderer ever
// reads them as 32-bit floats; byte-copying renderers treat them like any
// other two-byte sample.
enum class SampleKind { Byte, Word, Float, Half };

// Integer 8-bit, then integer with more bits, then float, in that order.
inline SampleKind sampleKindOf(const Format *format) {
    if (format->sampleType == SampleType::Integer)
        return format->bitsPerSample == 8 ? SampleKind::Byte : SampleKind::Word;
    return format->bitsPerSample == 16 ? SampleKind::Half : SampleKind::Float;
}

// The shifts that carry a plane-0 position or length to plane p: the
// format's subsampling for planes 1 and 2, none for plane 0. RGB and Gray
// are never subsampled; a subsampled YCoCg format takes its own subsampling
// too, since its colour planes are that much smaller.
inline int chromaShiftW(const Format *format, int plane) {
    return plane > 0 ? format->subSamplingW : 0;
}
inline int chromaShiftH(const Format *format, int plane) {
    return plane > 0 ? format->subSamplingH : 0;
}

// How a colour plane follows plane 0: a sample of a subsampled plane shows
// the same clip, and the same place of that clip's picture, as the plane-0
// sample at the top-left of its block. Renderers decide each colour sample
// by asking the plane-0 question at lumaX/lumaY of it, and take a plane-0
// source position (x, y) to this plane as (ownX(x), ownY(y)), so that colour
// never drifts from the picture it belongs to. Plane 0 (and every plane of
// an unsubsampled format) has shifts of 0, where both are the identity.
struct ChromaRule {
    int shiftW;
    int shiftH;

    // The plane-0 sample at the top-left of this plane's sample at x (y).
    int lumaX(int x) const { return x << shiftW; }
    int lumaY(int y) const { return y << shiftH; }
    // This plane's sample whose block holds plane-0 position x (y).
    int ownX(int x) const { return x >> shiftW; }
    int ownY(int y) const { return y >> shiftH; }
    // The first sample of this plane whose top-left plane-0 sample lies at
    // or after plane-0 position x (y): a plane-0 span [b, e) covers this
    // plane's samples [ownXFrom(b), ownXFrom(e)).
    int ownXFrom(int x) const { return (x + (1 << shiftW) - 1) >> shiftW; }
    int ownYFrom(int y) const { return (y + (1 << shiftH) - 1) >> shiftH; }
};

inline ChromaRule chromaRuleOf(const Format *format, int plane) {
    return {chromaShiftW(format, plane), chromaShiftH(format, plane)};
}

// Calls fn.template operator()<T>() with the type that moves samples of
// bytesPerSample bytes: uint8_t, uint16_t (integers of 9 to 16 bits and half
// floats alike) or Four (float by default). A transition that only moves
// samples needs no more than their width; one that selects between samples
// with bit masks asks for uint32_t as the four-byte type.
template <typename Four = float, typename Fn>
inline decltype(auto) withSampleWidth(int bytesPerSample, Fn &&fn) {
    switch (bytesPerSample) {
    case 1:
        return fn.template operator()<uint8_t>();
    case 2:
        return fn.template operator()<uint16_t>();
    default:
        return fn.template operator()<Four>();
    }
}

// The middle value of a sample kind: grey in a YUV chroma plane.
template <typename T>
inline T neutralSample(const Format *format) {
    if constexpr (std::is_floating_point_v<T>)
        return T(0);
    else
        return T(1u << (format->bitsPerSample - 1));
}

// The dark value of plane p where a filter darkens colour too: the middle
// value in YUV chroma planes, 0 in luma and in every plane of other families.
template <typename T>
inline T darkSampleOfPlane(const Format *format, int plane) {
    return plane > 0 && format->colorFamily == ColourFamily::YUV ? neutralSample<T>(format) : T(0);
}

// One plane of a frame as the renderers see it: typed pointer, stride in
// samples, size. Each frame has its own stride, even among frames of one
// format and size: a renderer takes a view of every frame it reads or writes
// and never carries one frame's stride over to another.
template <typename T>
struct PlaneView {
    T *data;
    ptrdiff_t stride;  // in samples
    int width;
    int height;

    T *row(int y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
};

template <typename T>
inline PlaneView<const T> readPlane(const FramePlanes *frame, int plane) {
    return {reinterpret_cast<const T *>(frame->readPtr(plane)), frame->stride(plane) / ptrdiff_t(sizeof(T)),
            frame->width(plane), frame->height(plane)};
}

template <typename T>
inline PlaneView<T> writePlane(const NewFrame *frame, int plane) {
    return {reinterpret_cast<T *>(frame->writePtr(plane)), frame->stride(plane) / ptrdiff_t(sizeof(T)),
            frame->width(plane), frame->height(plane)};
}

// The planes of both sources and of the output as a renderer that draws from
// both clips at once reads and writes them: the first `count` planes of each
// (the rest left empty), and the chroma shifts of planes 1 and 2.
template <typename T>
struct ClipPlanes {
    std::array<PlaneView<const T>, 3> a;
    std::array<PlaneView<const T>, 3> b;
    std::array<PlaneView<T>, 3> out;
    int count;
    int shiftW, shiftH;
};

template <typename T>
inline ClipPlanes<T> clipPlanesOf(const FramePlanes *a, const FramePlanes *b, const NewFrame *out, const Format *format,
                                  int count) {
    ClipPlanes<T> p{};
    p.count = count;
    for (int i = 0; i < count; i++) {
        p.a[i] = readPlane<T>(a, i);
        p.b[i] = readPlane<T>(b, i);
        p.out[i] = writePlane<T>(out, i);
    }
    p.shiftW = chromaShiftW(format, 1);
    p.shiftH = chromaShiftH(format, 1);
    return p;
}

// A plane as raw bytes, for renderers that only move samples: sizes in
// samples, stride in bytes, and the bytes of one sample.
struct BytePlane {
    int width;
    int height;
    int stride;  // in bytes
    int bytesPerSample;
    int shiftW;  // chroma shifts of this plane
    int shiftH;
};

inline BytePlane bytePlane(const FramePlanes *frame, const Format *format, int plane) {
    return {frame->width(plane),    frame->height(plane),        int(frame->stride(plane)),
            format->bytesPerSample, chromaShiftW(format, plane), chromaShiftH(format, plane)};
}

// Calls fn.template operator()<T>() with the sample type of the kind, so a
// renderer picks its primitive instances once per frame:
//   withSampleType(kind, [&]<typename T>() { drawPlanes<T>(...); });
// Half floats never reach here: renderers that compute samples reject them
// when the filter is created.
template <typename Fn>
inline decltype(auto) withSampleType(SampleKind kind, Fn &&fn) {
    switch (kind) {
    case SampleKind::Byte:
        return fn.template operator()<uint8_t>();
    case SampleKind::Word:
        return fn.template operator()<uint16_t>();
    default:
        return fn.template operator()<float>();
    }
}

}  // namespace morvane
