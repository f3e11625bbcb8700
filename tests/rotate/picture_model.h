// A frame's samples as doubles, plane by plane, for a test's model to draw
// into, and the comparison of a frame with it.
#pragma once

#include <plugin_test.h>

#include <cstddef>
#include <vector>

namespace rotate_model {

using standin::test::Frame;
using standin::test::sampleAt;

// Copies a frame's samples into vectors it owns, so a model can overwrite them through at()
// without touching the frame. samePicture then reads the filter's output with the same sampleAt
// and compares it with the result.
struct Picture {
    int planes = 0;
    // Kept per plane because subsampled chroma is smaller; entries from `planes` on stay 0.
    int width[3] = {}, height[3] = {};
    // Rows lie end to end without padding: in a plane 7 wide, (2, 3) is element 3 * 7 + 2 = 23.
    std::vector<double> s[3];

    explicit Picture(const Frame &f) {
        planes = f.format()->numPlanes;
        for (int p = 0; p < planes; p++) {
            width[p] = f.width(p);
            height[p] = f.height(p);
            s[p].resize(size_t(width[p]) * height[p]);
            for (int y = 0; y < height[p]; y++)
                for (int x = 0; x < width[p]; x++)
                    s[p][size_t(y) * width[p] + x] = sampleAt(f, p, x, y);
        }
    }
    // Coordinates are plane p's own and are not range-checked, so callers shift luma positions
    // before addressing subsampled chroma.
    double &at(int p, int x, int y) { return s[p][size_t(y) * width[p] + x]; }
    double at(int p, int x, int y) const { return s[p][size_t(y) * width[p] + x]; }
};

// The loops take their bounds from `expected`, so `out` must have at least its planes and sizes.
// The first difference ends the comparison.
inline ::testing::AssertionResult samePicture(const Frame &out, const Picture &expected) {
    for (int p = 0; p < expected.planes; p++)
        for (int y = 0; y < expected.height[p]; y++)
            for (int x = 0; x < expected.width[p]; x++) {
                const double got = sampleAt(out, p, x, y);
                // No tolerance: a model of float samples must reproduce the filter's rounding too,
                // and a NaN on either side counts as a difference.
                if (got != expected.at(p, x, y))
                    return ::testing::AssertionFailure() << "plane " << p << " (" << x << ", " << y << "): " << got
                                                         << " where the model has " << expected.at(p, x, y);
            }
    return ::testing::AssertionSuccess();
}

}  // namespace rotate_model
