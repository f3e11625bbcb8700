// What every build's Bubbles shares: the grid of cells, the reveal order
// drawn when the filter is made, the timing of a transition frame, and the
// lenses standing over the cells next in line.
#pragma once

#include "primitives/discs.h"
#include "transition/transition.h"

#include <cstddef>
#include <vector>

namespace morvane {

inline constexpr double kLensMagnification = 4.0;

// The grid and its reveal order, and the tables of the lenses drawn over it.
struct BubblesLayout {
    int cellSize;  // half the side of a cell
    int cellCount;
    std::vector<int> cellOrder;     // cellCount + 1 entries
    std::vector<int> cellPosition;  // where each cell stands in cellOrder
    // What the lenses of every radius 1 .. cellSize read, drawn in init;
    // the table of radius r starts at lensTableStart[r]. Empty for cells
    // too large to keep tables for, or when there was no memory for them:
    // the lenses then work it out as they are drawn.
    std::vector<LensOffset> lensTables;
    std::vector<size_t> lensTableStart;
};

// Sizes the grid of clip A's picture and its tables (no memory for the order
// of the cells throws std::bad_alloc); drawBubblesLayout, called from init,
// draws the order with rand() and fills the lens tables.
void sizeBubblesLayout(const TransitionData &d, BubblesLayout &layout);
void drawBubblesLayout(BubblesLayout &layout);

// Where a cell of the grid lies, in first-plane samples.
struct CellGrid {
    int cellSize;  // half the side of a cell
    int cols;

    int left(int c) const { return (c % cols) * 2 * cellSize; }
    int top(int c) const { return (c / cols) * 2 * cellSize; }
    int centreX(int c) const { return left(c) + cellSize; }
    int centreY(int c) const { return top(c) + cellSize; }
};

// The grid of a first plane `width` samples wide.
CellGrid cellGridOf(const BubblesLayout &layout, int width);

// The timing of frame k: cells already uncovered, lenses standing, and the
// lens count of the middle part that sizes them.
struct BubblesTiming {
    int e;         // length of the first and last eighth
    int revealed;  // cells uncovered
    int moving;    // lenses drawn
    int lenses;    // lens count of the middle part (L)
};

BubblesTiming bubblesTimingOf(int k, int overlapFrames, int cellCount);

// The lenses frame k draws: lens q for q = 0 .. count - 1 lies over the cell
// at order position revealed + q + 1 (its own cell at revealed + q when the
// lenses are static) and shows clip B's picture from between that cell and
// the one at revealed + q. Lenses that would read past the order's last
// entry are left out of the count.
int bubbleLensCount(const BubblesLayout &layout, const BubblesTiming &t, bool staticLenses);
Disc bubbleLens(const BubblesLayout &layout, const CellGrid &grid, const BubblesTiming &t, int k, int q,
                bool staticLenses);

}  // namespace morvane
