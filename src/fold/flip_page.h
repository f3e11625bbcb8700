// The point in which a build's FlipPage may differ: the dark value of its
// wedges and spine in the second and third planes. The full build darkens
// them to the middle value in YUV only; the 13-filter build does so in every
// colour family (reduced/variants.cpp).
#pragma once

namespace morvane {

// Where a build's FlipPage draws planes 1 and 2 of integer samples dark at
// the middle value (128, or 2^(bits - 1)) rather than at 0. Plane 0 is 0,
// and float samples 0.0 in every plane, in every build.
enum class FlipPageGrey {
    YuvColourPlanes,   // YUV chroma only: RGB and the others are 0 in every plane
    EveryColourPlane,  // planes 1 and 2 of every colour family
};

struct FlipPageVariant {
    FlipPageGrey grey = FlipPageGrey::YuvColourPlanes;
};

}  // namespace morvane
