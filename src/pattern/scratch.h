// The point in which a build's Scratch may differ: the sample kinds it draws
// its scratches on. The 13-filter build draws them on 8-bit clips only
// (reduced/variants.cpp).
#pragma once

namespace morvane {

struct ScratchVariant {
    // Scratches only on clips of 8-bit integer samples: on any other kind
    // every transition frame is clip A's own. The tables are drawn alike, so
    // rand() is drawn from as often whatever the format.
    bool onlyEightBit = false;
};

}  // namespace morvane
