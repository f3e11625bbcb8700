// Every value is held in single precision, as the mapping is stored.
#include "primitives/square_to_quad.h"

namespace morvane {

namespace {

// An absolute bound, not scaled to the corners: a square of side 1e-6 has determinant 1e-12 and is
// refused.
constexpr float kNearZero = 1e-10f;

bool nearZero(float v) {
    return v >= -kNearZero && v <= kNearZero;
}

}  // namespace

int squareToQuad(const float corners[8], ProjectiveMatrix &forward, ProjectiveMatrix &inverse) {
    const float x0 = corners[0], y0 = corners[1], x1 = corners[2], y1 = corners[3];
    const float x2 = corners[4], y2 = corners[5], x3 = corners[6], y3 = corners[7];
    // Both sums vanish when the two diagonals share a midpoint.
    const float px = x0 - x1 + x2 - x3;
    const float py = y0 - y1 + y2 - y3;
    float(&f)[3][3] = forward.m;
    if (px > -kNearZero && px < kNearZero && py > -kNearZero && py < kNearZero) {
        // A parallelogram: the mapping is affine.
        f[0][0] = x1 - x0, f[0][1] = y1 - y0, f[0][2] = 0;
        f[1][0] = x2 - x1, f[1][1] = y2 - y1, f[1][2] = 0;
        f[2][0] = x0, f[2][1] = y0, f[2][2] = 1;
    } else {
        const float dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const float d = dx1 * dy2 - dy1 * dx2;
        // d vanishes when corners 1, 2 and 3 lie on one line, leaving g and h undetermined;
        // forward is overwritten even so.
        if (nearZero(d)) {
            f[0][0] = 1, f[0][1] = 0, f[0][2] = 0;
            f[1][0] = 0, f[1][1] = 1, f[1][2] = 0;
            f[2][0] = 0, f[2][1] = 0, f[2][2] = 0;
            return -1;
        }
        // Cramer's rule on g * dx1 + h * dx2 = px and g * dy1 + h * dy2 = py, which make (1, 1)
        // land on corner 2. Corners (0, 0), (2, 0), (1, 1), (0, 1) give px = -1, py = 0, d = -1,
        // so g = 0 and h = 1.
        const float g = (px * dy2 - dx2 * py) / d;
        const float h = (dx1 * py - dy1 * px) / d;
        f[0][0] = x1 - x0 + g * x1, f[0][1] = y1 - y0 + g * y1, f[0][2] = g;
        f[1][0] = x3 - x0 + h * x3, f[1][1] = y3 - y0 + h * y3, f[1][2] = h;
        f[2][0] = x0, f[2][1] = y0, f[2][2] = 1;
    }

    // The inverse is the adjugate over the determinant.
    float adj[3][3];
    adj[0][0] = f[1][1] * f[2][2] - f[1][2] * f[2][1];
    adj[0][1] = f[0][2] * f[2][1] - f[0][1] * f[2][2];
    adj[0][2] = f[0][1] * f[1][2] - f[0][2] * f[1][1];
    adj[1][0] = f[1][2] * f[2][0] - f[1][0] * f[2][2];
    adj[1][1] = f[0][0] * f[2][2] - f[0][2] * f[2][0];
    adj[1][2] = f[0][2] * f[1][0] - f[0][0] * f[1][2];
    adj[2][0] = f[1][0] * f[2][1] - f[1][1] * f[2][0];
    adj[2][1] = f[0][1] * f[2][0] - f[0][0] * f[2][1];
    adj[2][2] = f[0][0] * f[1][1] - f[0][1] * f[1][0];
    // adj is already transposed, so its first column holds the cofactors of f's first row.
    const float det = f[0][0] * adj[0][0] + f[0][1] * adj[1][0] + f[0][2] * adj[2][0];
    // On this failure forward keeps the mapping computed above.
    if (nearZero(det))
        return -1;
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            inverse.m[r][c] = adj[r][c] / det;
    return 0;
}

}  // namespace morvane
