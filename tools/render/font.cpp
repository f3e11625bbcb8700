/*
 * Turns characters into picture coordinates by way of a fixed table of 5x7 bitmaps held as
 * strings. Lookups go through findGlyph, whose null result means the character has no bitmap.
 * textWidth and drawText share a pitch of kGlyphWidth + 1 font columns, so a change to the spacing
 * has to be made in both. Painting is left to the caller's plot function.
 */
#include "font.h"

#include <array>

namespace render {

namespace {

struct Glyph {
    char c;
    // Top row first, '#' for a set pixel. drawText indexes each row up to kGlyphWidth without
    // checking its length, so a string needs all five characters.
    std::array<const char *, kGlyphHeight> rows;
};

constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

// Case matters: 'k' is found, 'K' is not.
const Glyph *findGlyph(char c) {
    for (const Glyph &glyph : kGlyphs)
        if (glyph.c == c)
            return &glyph;
    return nullptr;
}

}  // namespace

bool hasGlyph(char c) { return findGlyph(c) != nullptr; }

int textWidth(const std::string &text, int scale) {
    if (text.empty())
        return 0;
    // The last glyph has no gap after it, hence the - 1: three characters at scale 2 give (3 * 6 -
    // 1) * 2 = 34.
    return (int(text.size()) * (kGlyphWidth + 1) - 1) * scale;
}

void drawText(const std::string &text, int x0, int y0, int scale, const std::function<void(int x, int y)> &plot) {
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph *glyph = findGlyph(text[i]);
        // The position comes from i, so a skipped character still takes up its cell.
        if (!glyph)
            continue;
        const int left = x0 + int(i) * (kGlyphWidth + 1) * scale;
        for (int row = 0; row < kGlyphHeight; ++row)
            for (int col = 0; col < kGlyphWidth; ++col)
                if (glyph->rows[size_t(row)][col] == '#')
                    for (int dy = 0; dy < scale; ++dy)
                        for (int dx = 0; dx < scale; ++dx)
                            plot(left + col * scale + dx, y0 + row * scale + dy);
    }
}

}  // namespace render
