/*
 * Paints synthetic frames in floating-point RGB, each depending only on clip, frame number and
 * size, so frames can be made in any order. The layers go down in a fixed order: moving
 * background, corner marker, then the darkened label box with its text. Only the finished picture
 * is converted to the target's pixel format.
 */
#include "testclip.h"

#include "font.h"

#include <algorithm>
#include <string>

namespace render {

namespace {

struct Colour {
    float r, g, b;
};

void put(float *pixel, const Colour &c, float gain = 1.0f) {
    pixel[0] = c.r * gain;
    pixel[1] = c.g * gain;
    pixel[2] = c.b * gain;
}

void drawBackground(TestClip clip, int frame, RgbFloatImage &image) {
    const int w = image.width, h = image.height;
    if (clip == TestClip::A) {
        const Colour light{0.95f, 0.55f, 0.10f}, dark{0.60f, 0.08f, 0.12f};
        // At a width of 1280 the period is 160 and the shift 10 pixels a frame, so the stripes
        // repeat every 16 frames. The minimum of 4 leaves each colour at least 2 pixels.
        const int period = std::max(4, w / 8);
        const int shift = frame * std::max(1, period / 16);
        for (int y = 0; y < h; ++y) {
            const float gain = 1.0f - 0.45f * float(y) / float(h);
            // The remainder of a negative number is negative in C++, so the period is added and
            // the remainder taken again. With period 160, -10 becomes 150.
            for (int x = 0; x < w; ++x) {
                // Moving right: the pattern at x is the one at x - shift.
                const int phase = ((x - shift + y) % period + period) % period;
                put(image.at(x, y), phase < period / 2 ? light : dark, gain);
            }
        }
    } else {
        const Colour blue{0.15f, 0.35f, 0.90f}, teal{0.10f, 0.70f, 0.65f};
        const int cell = std::max(2, h / 6);
        const int shift = frame * std::max(1, cell / 12);
        for (int y = 0; y < h; ++y) {
            // Rounds down for negative values too. With a cell of 120, rows -1 and -120 both give
            // -1; plain division would give 0 for -1 and make the cell at the origin nearly twice
            // as tall.
            const int cy = (y - shift) >= 0 ? (y - shift) / cell : (y - shift - cell + 1) / cell;
            for (int x = 0; x < w; ++x) {
                const float gain = 1.0f - 0.45f * float(x) / float(w);
                put(image.at(x, y), ((x / cell + cy) & 1) ? blue : teal, gain);
            }
        }
    }
}

// The right and bottom edges are exclusive, and parts outside the image are clipped.
void fillRect(RgbFloatImage &image, int x0, int y0, int x1, int y1, const Colour &c) {
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            put(image.at(x, y), c);
}

void darkenRect(RgbFloatImage &image, int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
            for (int i = 0; i < 3; ++i)
                image.at(x, y)[i] *= 0.25f;
}

void drawText(RgbFloatImage &image, const std::string &text, int x0, int y0, int scale) {
    // The qualified name is needed: inside this function the plain name finds only the local
    // overload.
    render::drawText(text, x0, y0, scale, [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < image.width && y < image.height)
            put(image.at(x, y), Colour{1.0f, 1.0f, 1.0f});
    });
}

// Sizes follow the height: 720 rows give a letter scale of 30 and a number scale of 12. The box
// fits the wider of the two lines, so it can widen as the frame number gains digits.
void drawLabel(TestClip clip, int frame, RgbFloatImage &image) {
    const int h = image.height;
    const int letterScale = std::max(1, h / 24);
    const int numberScale = std::max(1, h / 60);
    const std::string letter(1, testClipLetter(clip));
    const std::string number = std::to_string(frame);
    const int pad = letterScale;
    const int boxW = std::max(textWidth(letter, letterScale), textWidth(number, numberScale)) + 2 * pad;
    const int boxH = textHeight(letterScale) + letterScale + textHeight(numberScale) + 2 * pad;
    const int left = (image.width - boxW) / 2, top = (h - boxH) / 2;
    // Must come before the text, or the white letters would be dimmed to a quarter as well.
    darkenRect(image, left, top, left + boxW, top + boxH);
    drawText(image, letter, left + (boxW - textWidth(letter, letterScale)) / 2, top + pad, letterScale);
    drawText(image, number, left + (boxW - textWidth(number, numberScale)) / 2,
             top + pad + textHeight(letterScale) + letterScale, numberScale);
}

}  // namespace

char testClipLetter(TestClip clip) { return clip == TestClip::A ? 'A' : 'B'; }

RgbFloatImage testFrameRgb(TestClip clip, int frame, int width, int height) {
    RgbFloatImage image(width, height);
    drawBackground(clip, frame, image);
    const int marker = std::max(2, height / 12), margin = std::max(1, height / 24);
    fillRect(image, margin, margin, margin + marker, margin + marker,
             clip == TestClip::A ? Colour{1.0f, 0.9f, 0.1f} : Colour{0.6f, 1.0f, 0.2f});
    // Drawn last so that the label stays on top where a small frame makes it overlap the marker.
    drawLabel(clip, frame, image);
    return image;
}

void drawTestFrame(TestClip clip, int frame, const Picture &dst) {
    encodeRgb(testFrameRgb(clip, frame, dst.width, dst.height), dst);
}

}  // namespace render
