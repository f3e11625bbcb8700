/*
 * Helpers of the VapourSynth plug-in SDK that morvane uses, API version 3.
 * Written for morvane; an installed SDK's own VSHelper.h replaces this file
 * with the same names and signatures.
 */
#ifndef MORVANE_VSHELPER_API3_H
#define MORVANE_VSHELPER_API3_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "VapourSynth.h"

/* A clip has a constant format when its size and format are all set. */
static inline int isConstantFormat(const VSVideoInfo *vi) {
    return vi->height > 0 && vi->width > 0 && vi->format;
}

/* Formats are unique descriptions, so comparing the pointers compares them. */
static inline int isSameFormat(const VSVideoInfo *v1, const VSVideoInfo *v2) {
    return v1->height == v2->height && v1->width == v2->width && v1->format == v2->format;
}

/* Copies height rows of row_size bytes between two strided pictures; one
 * single copy when both pictures are packed without row padding. */
static inline void vs_bitblt(void *dstp, int dst_stride, const void *srcp, int src_stride, size_t row_size, size_t height) {
    if (!height || !row_size)
        return;
    if (src_stride == dst_stride && (size_t)src_stride == row_size) {
        memcpy(dstp, srcp, row_size * height);
        return;
    }
    const uint8_t *s = (const uint8_t *)srcp;
    uint8_t *d = (uint8_t *)dstp;
    for (size_t i = 0; i < height; i++) {
        memcpy(d, s, row_size);
        s += src_stride;
        d += dst_stride;
    }
}

#endif /* MORVANE_VSHELPER_API3_H */
