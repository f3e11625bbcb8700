// The projective mapping of the unit square onto a quadrilateral.
#include "primitives/square_to_quad.h"

#include <gtest/gtest.h>

#include <cmath>

using morvane::ProjectiveMatrix;
using morvane::squareToQuad;

namespace {

// Maps (u, v) as the row vector (u, v, 1) times m: row 2 holds the translation and column 2 makes
// the divisor Z. Scaling every element of m cancels in the divisions, so results don't depend on
// the matrix's overall factor. Z must not be 0.
void apply(const ProjectiveMatrix &m, double u, double v, double &x, double &y) {
    const double X = u * m.m[0][0] + v * m.m[1][0] + m.m[2][0];
    const double Y = u * m.m[0][1] + v * m.m[1][1] + m.m[2][1];
    const double Z = u * m.m[0][2] + v * m.m[1][2] + m.m[2][2];
    x = X / Z;
    y = Y / Z;
}

// Corners are x, y pairs in the order of the unit square's (0, 0), (1, 0), (1, 1), (0, 1).
struct QuadCase {
    const char *what;
    float corners[8];
};

// Corner 0 - 1 + 2 - 3 is zero only for a parallelogram. Here it is (3, 2) for the general quad,
// (0, 0) for the parallelogram, (0, -12) for the door leaf and (-20, 0) for the last.
const QuadCase kQuads[] = {
    {"general quad", {1, 2, 10, 1, 12, 9, 0, 8}},
    {"parallelogram", {0, 0, 26, 0, 30, 47, 4, 47}},
    {"door leaf", {0, 0, 854, 6, 854, 1073, 0, 1079}},
    {"leaf from the top", {0, 0, 1919, 0, 1909, 478, 10, 478}},
};

TEST(SquareToQuad, MapsTheUnitSquareOntoTheCornersAndBack) {
    const double unit[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const QuadCase &q : kQuads) {
        SCOPED_TRACE(q.what);
        ProjectiveMatrix forward{}, inverse{};
        ASSERT_EQ(squareToQuad(q.corners, forward, inverse), 0);
        for (int i = 0; i < 4; i++) {
            double x, y, u, v;
            apply(forward, unit[i][0], unit[i][1], x, y);
            // The elements are floats, whose spacing near 1919 is about 1.2e-4, so 1e-3 leaves
            // room for a few roundings.
            EXPECT_NEAR(x, q.corners[2 * i], 1e-3) << "corner " << i;
            EXPECT_NEAR(y, q.corners[2 * i + 1], 1e-3) << "corner " << i;
            apply(inverse, q.corners[2 * i], q.corners[2 * i + 1], u, v);
            EXPECT_NEAR(u, unit[i][0], 1e-5) << "corner " << i;
            EXPECT_NEAR(v, unit[i][1], 1e-5) << "corner " << i;
        }
        // The centre of the square goes to where the diagonals cross.
        double x, y, u, v;
        apply(forward, 0.5, 0.5, x, y);
        apply(inverse, x, y, u, v);
        EXPECT_NEAR(u, 0.5, 1e-5);
        EXPECT_NEAR(v, 0.5, 1e-5);
    }
}

TEST(SquareToQuad, ParallelogramIsAffine) {
    const float c[8] = {1, 2, 11, 2, 14, 7, 4, 7};
    ProjectiveMatrix forward{}, inverse{};
    ASSERT_EQ(squareToQuad(c, forward, inverse), 0);
    // Rows are the edge from corner 0 to 1, (11 - 1, 2 - 2), the edge from 0 to 3, (4 - 1, 7 - 2),
    // and corner 0 itself. Small integers are exact in float, hence EXPECT_EQ.
    const float expected[3][3] = {{10, 0, 0}, {3, 5, 0}, {1, 2, 1}};
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            EXPECT_EQ(forward.m[r][col], expected[r][col]) << r << ", " << col;
    // With these two at 0 the divisor no longer varies with the point.
    EXPECT_EQ(inverse.m[0][2], 0.0f);
    EXPECT_EQ(inverse.m[1][2], 0.0f);
}

TEST(SquareToQuad, DegenerateCornersFail) {
    ProjectiveMatrix forward{}, inverse{};
    for (auto &row : inverse.m)
        for (float &v : row)
            v = 7;
    // The last three corners on one line: d = 0.
    const float collinear[8] = {0, 5, 1, 0, 2, 0, 3, 0};
    EXPECT_EQ(squareToQuad(collinear, forward, inverse), -1);
    // The last diagonal element is 0, not 1, despite the name.
    const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
    for (int r = 0; r < 3; r++)
        for (int col = 0; col < 3; col++)
            EXPECT_EQ(forward.m[r][col], identity[r][col]);
    // A parallelogram of no area: the determinant vanishes.
    const float flat[8] = {0, 0, 4, 0, 8, 0, 4, 0};
    EXPECT_EQ(squareToQuad(flat, forward, inverse), -1);
    // The inverse is left as it was.
    EXPECT_EQ(inverse.m[0][0], 7.0f);
    // Neither call refills the 7s, so this covers both failures.
    EXPECT_EQ(inverse.m[2][2], 7.0f);
}

}  // namespace
