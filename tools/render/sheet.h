// Contact sheets: a grid of scaled-down frames, each with a label under it,
// saved as PNG.
#pragma once

#include "colour.h"
#include "pixfmt.h"

#include <string>
#include <vector>

namespace render {

struct SheetLayout {
    int columns = 0;
    int rows = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    int labelHeight = 0;
    int gap = 0;
    int width = 0;
    int height = 0;

    int tileLeft(int index) const { return gap + (index % columns) * (tileWidth + gap); }
    int tileTop(int index) const { return gap + (index / columns) * (tileHeight + labelHeight + gap); }
};

// Near-square grid of `count` tiles of tileWidth pixels, keeping the frames'
// shape.
SheetLayout sheetLayout(int count, int frameWidth, int frameHeight, int tileWidth);

// At most `maxTiles` of the values first..last, evenly spread, both ends
// included.
std::vector<int> sheetPicks(int first, int last, int maxTiles);

class ContactSheet {
public:
    // fullRange: see scaleToRgb.
    ContactSheet(int count, int frameWidth, int frameHeight, int tileWidth, bool fullRange = false);
    // Draws `frame` into tile `index` with `label` (digits, "k", "=") under it.
    void place(int index, const ConstPicture &frame, const std::string &label);
    const SheetLayout &layout() const { return layout_; }
    const RgbImage &image() const { return image_; }

private:
    SheetLayout layout_;
    RgbImage image_;
    bool fullRange_;
};

class OutputFile;

// Encodes the image as PNG with libpng into `file`; the caller commits it.
void encodePng(const RgbImage &image, OutputFile &file);
// The same into a new file that appears only when complete.
void writePng(const RgbImage &image, const std::string &path);

}  // namespace render
