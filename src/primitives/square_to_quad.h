// The projective mapping of the unit square onto a quadrilateral, and back.
#pragma once

namespace morvane {

// Three rows of three, used with row vectors: (u, v) maps to (X / Z, Y / Z)
// with [X Y Z] = [u v 1] * m.
struct ProjectiveMatrix {
    float m[3][3];
};

// Fills forward with the mapping that takes the unit square's corners (0, 0),
// (1, 0), (1, 1), (0, 1) to (x0, y0) .. (x3, y3), given as
// corners[] = {x0, y0, x1, y1, x2, y2, x3, y3}, and inverse with its inverse.
// Returns 0, or -1 when the corners make no invertible mapping (inverse is
// then left as it was).
int squareToQuad(const float corners[8], ProjectiveMatrix &forward, ProjectiveMatrix &inverse);

}  // namespace morvane
