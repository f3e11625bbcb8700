// A 5x7 bitmap font for the few labels the tool draws: clip letters, frame
// numbers and the k of a contact-sheet tile.
#pragma once

#include <functional>
#include <string>

namespace render {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;

// True when the font has a glyph for c (the digits, "A", "B", "k", "=", "-"
// and the blank).
bool hasGlyph(char c);

// Width of `text` drawn with each font pixel a scale x scale square and one
// blank font column between glyphs.
int textWidth(const std::string &text, int scale);
inline int textHeight(int scale) { return kGlyphHeight * scale; }

// Calls plot(x, y) for every picture pixel the text covers, its top left
// corner at (x0, y0). Characters without a glyph are drawn as blanks.
void drawText(const std::string &text, int x0, int y0, int scale, const std::function<void(int x, int y)> &plot);

}  // namespace render
