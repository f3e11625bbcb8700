/*
 * Mixes rows byte by byte through a mask, so one loop serves every sample width. The two public
 * functions only forward to pointers set during static initialisation, so a call from another
 * file's static initialiser could come before they are set.
 */
#include "pattern/row_pieces.h"

#include "plugin/cpu_level.h"

namespace morvane {

namespace {

using BlendFn = void (*)(uint8_t *, const uint8_t *, const uint8_t *, const uint8_t *, size_t);
using BlendInPlaceFn = void (*)(uint8_t *, const uint8_t *, const uint8_t *, size_t);

void blendPlain(uint8_t *__restrict dst, const uint8_t *__restrict base, const uint8_t *__restrict top,
                const uint8_t *__restrict mask, size_t bytes) {
    // Selection is per bit: base 0x12 and top 0x34 give 0x34 under mask 0xFF, 0x12 under 0x00, but
    // 0x32 under 0xF0.
    for (size_t i = 0; i < bytes; i++)
        dst[i] = uint8_t((base[i] & ~mask[i]) | (top[i] & mask[i]));
}

void blendInPlacePlain(uint8_t *__restrict dst, const uint8_t *__restrict top, const uint8_t *__restrict mask,
                       size_t bytes) {
    // Bytes under a zero mask are still written back with their old value.
    for (size_t i = 0; i < bytes; i++)
        dst[i] = uint8_t((dst[i] & ~mask[i]) | (top[i] & mask[i]));
}

#if defined(__x86_64__) || defined(__i386__)
// The attribute allows AVX2 in this function alone, so it may run only after the processor check.
__attribute__((target("avx2"))) void blendAvx2(uint8_t *__restrict dst, const uint8_t *__restrict base,
                                               const uint8_t *__restrict top, const uint8_t *__restrict mask,
                                               size_t bytes) {
    for (size_t i = 0; i < bytes; i++)
        dst[i] = uint8_t((base[i] & ~mask[i]) | (top[i] & mask[i]));
}

__attribute__((target("avx2"))) void blendInPlaceAvx2(uint8_t *__restrict dst, const uint8_t *__restrict top,
                                                      const uint8_t *__restrict mask, size_t bytes) {
    for (size_t i = 0; i < bytes; i++)
        dst[i] = uint8_t((dst[i] & ~mask[i]) | (top[i] & mask[i]));
}

// Must stay above the pointers, which are initialised in order of definition and read it.
const bool kWide = availableCpuLevel() >= CpuLevel::Avx2;
const BlendFn kBlend = kWide ? blendAvx2 : blendPlain;
const BlendInPlaceFn kBlendInPlace = kWide ? blendInPlaceAvx2 : blendInPlacePlain;
#else
const BlendFn kBlend = blendPlain;
const BlendInPlaceFn kBlendInPlace = blendInPlacePlain;
#endif

}  // namespace

// The length counts bytes, not samples; zero writes nothing.
void blendRow(uint8_t *dst, const uint8_t *base, const uint8_t *top, const uint8_t *mask, size_t bytes) {
    kBlend(dst, base, top, mask, bytes);
}

void blendRowInPlace(uint8_t *dst, const uint8_t *top, const uint8_t *mask, size_t bytes) {
    kBlendInPlace(dst, top, mask, bytes);
}

}  // namespace morvane
