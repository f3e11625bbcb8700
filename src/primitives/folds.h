// Fold shading over the lines of one plane, as Accord draws its pleats: the
// even folds of a band shaded, creased on their first line, or both at once.
//
// Every operation is one template over the sample type with instances for
// uint8_t (8-bit), uint16_t (9 to 16 bits) and float. Positions, steps and
// lengths count samples, not bytes; a step is usually the plane's stride in
// samples and may be negative to walk a line upward. Nothing allocates or
// checks bounds: the caller makes sure every addressed sample lies inside its
// plane.
#pragma once

#include <cstdint>

namespace morvane {

// Folds: a band of `extent` lines is cut into `folds` folds; fold m covers
// lines m * extent / folds up to, not including, (m + 1) * extent / folds
// (integer division). Only the even folds 0, 2, 4, ... are touched. Nothing
// is done when folds or extent is not positive; with more folds than lines
// some folds are empty.
//
// Lines of the row forms are rows: line l starts at bandStart + l * step and
// its `length` samples are contiguous. Lines of the column forms are columns:
// sample r of line l is bandStart + l + r * step, for r = 0 .. length - 1.
// The column forms pass over whole rows of the band, writing the samples
// they leave alone back with their own bits.

// Multiplies the first `length` samples of every line of the even folds by
// factor. Integer samples take trunc(factor * v), the product formed in
// double precision (1000 * 0.9f gives 899, not 900); float samples take the
// float product. Callers pass factors of at most 1, so integer results never
// exceed their input.
template <typename T>
void shadeFoldRows(T *bandStart, int step, int folds, int extent, int length, float factor);
template <typename T>
void shadeFoldColumns(T *bandStart, int step, int folds, int extent, int length, float factor);

// Sets the first line of every even fold (line 2j * extent / folds for
// j = 0 .. ceil(folds / 2) - 1; line 0 always) to `dark` over its first
// `length` samples. Several creases may fall on one line when there are more
// folds than lines. The integer kinds crease to 0 and callers leave `dark`
// at its default; float callers pass the dark value (the folding transitions
// pass 0.0).
template <typename T>
void creaseFoldRows(T *bandStart, int step, int folds, int extent, int length, T dark = T(0));
template <typename T>
void creaseFoldColumns(T *bandStart, int step, int folds, int extent, int length, T dark = T(0));

// shadeFoldColumns and then creaseFoldColumns over the same band, with the
// same result, in one pass over the band's rows.
template <typename T>
void pleatFoldColumns(T *bandStart, int step, int folds, int extent, int length, float factor, T dark = T(0));

}  // namespace morvane
