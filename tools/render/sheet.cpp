/*
 * Lays out a grid of equal tiles, scales frames into one RGB image with a centred label under
 * each, and encodes the result as PNG. The layout comes first, since the image size follows from
 * it. Tiles can then be filled in any order, because each position depends only on the tile's
 * index. An error while encoding is thrown before the output file is committed.
 */
#include "sheet.h"

#include "errors.h"
#include "font.h"
#include "outfile.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render {

namespace {

constexpr int kLabelScale = 2;
constexpr int kLabelPad = 3;
constexpr uint8_t kBackground = 28;
constexpr uint8_t kLabelGrey = 225;

}  // namespace

// Columns are the square root rounded up: 5 tiles give 3 columns and 2 rows, the last row partly
// empty. A count of 0 still gives one cell. frameWidth is a divisor and must not be 0.
SheetLayout sheetLayout(int count, int frameWidth, int frameHeight, int tileWidth) {
    SheetLayout layout;
    layout.columns = std::max(1, std::min(count, int(std::ceil(std::sqrt(double(count))))));
    layout.rows = std::max(1, (count + layout.columns - 1) / layout.columns);
    layout.tileWidth = std::max(1, tileWidth);
    layout.tileHeight = std::max(1, int(std::lround(double(layout.tileWidth) * frameHeight / frameWidth)));
    layout.labelHeight = textHeight(kLabelScale) + 2 * kLabelPad;
    layout.gap = 8;
    // One gap comes before the first tile and one after each: 3 columns of 320 pixels need 8 + 3 *
    // 328 = 992.
    layout.width = layout.gap + layout.columns * (layout.tileWidth + layout.gap);
    layout.height = layout.gap + layout.rows * (layout.tileHeight + layout.labelHeight + layout.gap);
    return layout;
}

std::vector<int> sheetPicks(int first, int last, int maxTiles) {
    std::vector<int> picks;
    // Counted in 64 bits, since last - first + 1 can exceed an int.
    const int64_t count = int64_t(last) - first + 1;
    if (count <= 0 || maxTiles <= 0)
        return picks;
    if (count <= maxTiles || maxTiles == 1) {
        for (int64_t i = 0; i < std::min<int64_t>(count, maxTiles); ++i)
            picks.push_back(int(first + i));
        return picks;
    }
    // There are more frames than tiles here, so the step is above 1 and no value repeats. For
    // 0..49 and 5 tiles the step is 12.25, which gives 0, 12, 25, 37, 49.
    for (int i = 0; i < maxTiles; ++i)
        picks.push_back(int(first + std::llround(double(i) * double(count - 1) / double(maxTiles - 1))));
    return picks;
}

ContactSheet::ContactSheet(int count, int frameWidth, int frameHeight, int tileWidth, bool fullRange)
    : layout_(sheetLayout(count, frameWidth, frameHeight, tileWidth)), image_(layout_.width, layout_.height),
      fullRange_(fullRange) {
    std::fill(image_.rgb.begin(), image_.rgb.end(), kBackground);
}

void ContactSheet::place(int index, const ConstPicture &frame, const std::string &label) {
    const int left = layout_.tileLeft(index), top = layout_.tileTop(index);
    scaleToRgb(frame, image_, left, top, layout_.tileWidth, layout_.tileHeight, fullRange_);
    const int textLeft = left + (layout_.tileWidth - textWidth(label, kLabelScale)) / 2;
    const int textTop = top + layout_.tileHeight + kLabelPad;
    // A label wider than its tile starts left of it, so both ends are cut off to keep it out of
    // the neighbouring tiles.
    drawText(label, textLeft, textTop, kLabelScale, [&](int x, int y) {
        if (x >= left && x < left + layout_.tileWidth)
            std::memset(image_.at(x, y), kLabelGrey, 3);
    });
}

void encodePng(const RgbImage &image, OutputFile &file) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_stdio(&png, file.stream(), 0, image.rgb.data(), png_int_32(image.width) * 3, nullptr);
    // Copied before the free and thrown after it, so libpng's state is released on failure too.
    const std::string message = png.message;
    png_image_free(&png);
    if (!ok)
        throw fileError(file.path() + ": cannot write PNG: " + message);
}

void writePng(const RgbImage &image, const std::string &path) {
    OutputFile file(path);
    encodePng(image, file);
    file.commit();
}

}  // namespace render
