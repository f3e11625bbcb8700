// The built-in test clips. Clip A shows warm diagonal stripes that move right
// and brighten toward the top; clip B a cool checkerboard that moves down and
// brightens toward the left. Each frame carries its clip's letter and its
// frame number in a dark box at the centre and a marker in the top left
// corner, so a transition shows at a glance which clip, frame and orientation
// each part of the picture comes from.
#pragma once

#include "colour.h"
#include "pixfmt.h"

namespace render {

enum class TestClip { A, B };

char testClipLetter(TestClip clip);

RgbFloatImage testFrameRgb(TestClip clip, int frame, int width, int height);

// Draws frame `frame` of the clip into `dst`, in its format and size.
void drawTestFrame(TestClip clip, int frame, const Picture &dst);

}  // namespace render
