/*
 * Checks the principal axes of point sets against values that can be worked out by hand, and then
 * the eigenvalue solver jacobiEigen on its own. Points go into a PCA object, compute() centres
 * them in place and appends three axes with their eigenvalues in w, and bounding_box() and
 * scale_axes() build on those axes, so they come after it. Results stay in the object from call to
 * call, which is why some tests look at what a second run or clear() leaves behind. The solver
 * tests hand over symmetric matrices as one packed triangle.
 */
#include "PCA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The result holds the centred points, not those passed in; the old position is left in centroid.
PCA pcaOf(const std::vector<Vector>& pts)
{
    PCA p;
    p.points = pts;
    p.compute();
    return p;
}

// w carries the eigenvalue, the variance along the axis. A tolerance of 0 demands exact values.
// The sign of the axis counts too, so an axis pointing the other way fails.
void expectAxis(const Vector& axis, float x, float y, float z, float eigen, float tol = 1e-5f)
{
    EXPECT_NEAR(axis.x, x, tol);
    EXPECT_NEAR(axis.y, y, tol);
    EXPECT_NEAR(axis.z, z, tol);
    EXPECT_NEAR(axis.w, eigen, tol);
}

// Corners of a box with half edges 1, 2, 3.
std::vector<Vector> boxCorners()
{
    std::vector<Vector> pts;
    for (float x : {-1.0f, 1.0f})
        for (float y : {-2.0f, 2.0f})
            for (float z : {-3.0f, 3.0f})
                pts.emplace_back(x, y, z);
    return pts;
}

// packed holds the upper triangle column by column: (0,0), (0,1), (1,1), (0,2), (1,2), (2,2) for n
// = 3.
struct SymmetricCase {
    const char* what;
    int n;
    std::vector<double> packed;
};

double packedAt(const std::vector<double>& a, int i, int j)
{
    if (i > j)
        std::swap(i, j);
    // With i <= j, column j starts after the j(j+1)/2 elements of the columns before it: (0,2) is
    // at 0 + 3 = 3 and (1,2) at 4. The swap above lets (2,0) find the same element.
    return a[i + j * (j + 1) / 2];
}

} // namespace

TEST(PCA, PointsAlongXGiveTheIdentityAxesWithTheVariances)
{
    const PCA p = pcaOf({{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}});
    // The divisor is n - 1: (4 + 0 + 4) / 2 = 4.
    EXPECT_FLOAT_EQ(p.covariance[0][0], 4.0f);
    EXPECT_EQ(p.covariance[0][1], 0.0f);
    EXPECT_EQ(p.covariance[1][1], 0.0f);
    ASSERT_EQ(p.axes.size(), 3u);
    expectAxis(p.axes[0], 1, 0, 0, 4, 0);
    expectAxis(p.axes[1], 0, 1, 0, 0, 0);
    expectAxis(p.axes[2], 0, 0, 1, 0, 0);
}

TEST(PCA, DiagonalPointsGiveAxesInColumnOrderNotEigenvalueOrder)
{
    const PCA p = pcaOf({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
    // The offsets from the mean are -1.5, -0.5, 0.5 and 1.5, whose squares add up to 5, divided by
    // 3. All four x and y entries are 5/3, so the eigenvalues are 10/3 and 0.
    EXPECT_FLOAT_EQ(p.covariance[0][1], 5.0f / 3.0f);
    EXPECT_FLOAT_EQ(p.covariance[1][0], 5.0f / 3.0f);
    ASSERT_EQ(p.axes.size(), 3u);
    expectAxis(p.axes[0], 0.70710677f, 0.70710677f, 0, 10.0f / 3.0f);
    expectAxis(p.axes[1], -0.70710677f, 0.70710677f, 0, 0);
    expectAxis(p.axes[2], 0, 0, 1, 0);

    // Along y = 2x the first diagonal element is the smaller one (the
    // rotation's x < 0 branch): the large eigenvalue ends in column 1.
    const PCA steep = pcaOf({{0, 0, 0}, {1, 2, 0}, {2, 4, 0}});
    ASSERT_EQ(steep.axes.size(), 3u);
    expectAxis(steep.axes[0], 0.89442719f, -0.44721360f, 0, 0);
    // The variances 1 in x and 4 in y add up to 5, all of it along (1, 2) / sqrt(5). Code that
    // wants the main axis has to compare w and not take axes[0].
    expectAxis(steep.axes[1], 0.44721360f, 0.89442719f, 0, 5);
    expectAxis(steep.axes[2], 0, 0, 1, 0);
}

TEST(PCA, ComputeCentresThePointsAndKeepsTheOldMean)
{
    PCA p = pcaOf({{1, 2, 3, 5}, {3, 2, 1, 6}, {2, 8, 2, 7}});
    EXPECT_FLOAT_EQ(p.centroid[0], 2.0f);
    EXPECT_FLOAT_EQ(p.centroid[1], 4.0f);
    EXPECT_FLOAT_EQ(p.centroid[2], 2.0f);
    // w starts at 0 so that it adds up the points' own w: 5 + 6 + 7 = 18.
    Vector sum(0.0f, 0.0f, 0.0f, 0.0f);
    for (const Vector& q : p.points)
        sum += q;
    EXPECT_NEAR(sum.x, 0.0f, 1e-5f);
    EXPECT_NEAR(sum.y, 0.0f, 1e-5f);
    EXPECT_NEAR(sum.z, 0.0f, 1e-5f);
    EXPECT_EQ(sum.w, 18.0f) << "w of the points is not centred";
    // centroid[1] is 4 while this is near 0, so only centroid tells where the points lay before
    // centring.
    EXPECT_NEAR(p.mean[1], 0.0f, 1e-6f);

    // The points are already centred, so this run finds the same covariance, but its three axes go
    // behind the first three. Call clear() before using the object for another set.
    p.compute();
    EXPECT_EQ(p.axes.size(), 6u) << "a second run without clear appends";
    p.clear();
    EXPECT_TRUE(p.axes.empty());
    EXPECT_TRUE(p.points.empty());
    // The y offsets are -2, -2 and 4: (4 + 4 + 16) / 2 = 12.
    EXPECT_FLOAT_EQ(p.covariance[1][1], 12.0f) << "clear keeps the covariance";
}

TEST(PCA, AxisAlignedBoxGivesItsCornersAndHalfEdges)
{
    PCA p = pcaOf(boxCorners());
    ASSERT_EQ(p.axes.size(), 3u);
    // Eight points at distance 1 from the centre, divided by n - 1, give 8/7. Half edges 2 and 3
    // give 8 * 4 / 7 and 8 * 9 / 7.
    expectAxis(p.axes[0], 1, 0, 0, 8.0f / 7.0f);
    expectAxis(p.axes[1], 0, 1, 0, 32.0f / 7.0f);
    expectAxis(p.axes[2], 0, 0, 1, 72.0f / 7.0f);

    p.bounding_box();
    // The order is part of the result: corners 0 to 3 go round the +z face, and 4 to 7 go back
    // round the -z face, starting below corner 3. Corner i therefore shares its vertical edge with
    // corner 7 - i.
    const Vector expected[8] = {{1, -2, 3}, {1, 2, 3}, {-1, 2, 3}, {-1, -2, 3},
                                {-1, -2, -3}, {-1, 2, -3}, {1, 2, -3}, {1, -2, -3}};
    ASSERT_EQ(p.box.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p.box[i], expected[i]) << "corner " << i;
        EXPECT_EQ(p.box[i].w, 1.0f);
    }

    // The axes get the half edges 1, 2 and 3 as lengths, while w keeps the variance, so w is not
    // the square of the length.
    p.scale_axes();
    expectAxis(p.axes[0], 1, 0, 0, 8.0f / 7.0f);
    expectAxis(p.axes[1], 0, 2, 0, 32.0f / 7.0f);
    expectAxis(p.axes[2], 0, 0, 3, 72.0f / 7.0f);

    p.clear();
    EXPECT_EQ(p.box.size(), 8u) << "clear keeps the box";
    EXPECT_EQ(p.projected.size(), 8u) << "clear keeps the projected points";
}

TEST(PCA, ScaleAxesOfDiagonalPointsGivesHalfTheSpreadAndKeepsTheEigenvalue)
{
    PCA p = pcaOf({{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {3, 3, 0}});
    p.scale_axes();
    Vector axis0 = p.axes[0];
    // The points span 3 * sqrt(2) along the diagonal, and half of that is 2.1213. The length
    // leaves w out, which still holds 10/3.
    EXPECT_NEAR(axis0.length(), 2.1213203f, 1e-5f);
    EXPECT_NEAR(axis0.w, 10.0f / 3.0f, 1e-5f);
    ASSERT_EQ(p.projected.size(), 4u);
    // Projected points are coordinates along the axes, measured from the centroid: the first and
    // last lie at either end of axis 0, with nothing along axis 1.
    EXPECT_NEAR(p.projected[0].x, -2.1213203f, 1e-5f);
    EXPECT_NEAR(p.projected[3].x, 2.1213203f, 1e-5f);
    EXPECT_NEAR(p.projected[3].y, 0.0f, 1e-5f);
}

TEST(PCA, TiltedBoxRecoversItsAxesAndVariances)
{
    // The box of boxCorners turned about a skew axis: a full 3 x 3 problem.
    float m[16];
    Vector axis(1.0f, 2.0f, 0.5f);
    axis.normalize();
    axis.w = 1.0f;
    Vector::rotationMatrix(axis, 0.7f, m);
    std::vector<Vector> pts = boxCorners();
    for (Vector& q : pts)
        q = q * m;
    PCA p = pcaOf(pts);
    ASSERT_EQ(p.axes.size(), 3u);
    std::vector<float> eigen;
    // The solver promises no order of the axes, so each is matched against all three edges, and
    // the eigenvalues are collected to be sorted before comparing.
    for (Vector a : p.axes) {
        eigen.push_back(a.w);
        EXPECT_NEAR(a.length(), 1.0f, 1e-5f);
        // Each axis must be a turned box edge: parallel to one column of m.
        float best = 0.0f;
        for (int c = 0; c < 3; ++c)
            best = std::max(best, std::fabs(a.x * m[4 * c] + a.y * m[4 * c + 1] + a.z * m[4 * c + 2]));
        EXPECT_NEAR(best, 1.0f, 1e-5f);
    }
    std::sort(eigen.begin(), eigen.end());
    EXPECT_NEAR(eigen[0], 8.0f / 7.0f, 1e-4f);
    EXPECT_NEAR(eigen[1], 32.0f / 7.0f, 1e-4f);
    EXPECT_NEAR(eigen[2], 72.0f / 7.0f, 1e-4f);
}

// Callers can rely on three usable axes even when the covariance means nothing: a NaN or an
// infinity must not spread from one bad point into the axes.
TEST(PCA, TooFewOrNonFinitePointsGiveIdentityAxes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::vector<Vector>> inputs = {
        {{3, 4, 5}},
        {{0, 0, 0}, {nan, 1, 2}, {1, 1, 1}},
        {{0, 0, 0}, {inf, 1, 2}, {1, 2, 1}},
        {{0, 0, 0}, {inf, -inf, 2}, {1, 2, 1}},
    };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const PCA p = pcaOf(inputs[i]);
        ASSERT_EQ(p.axes.size(), 3u) << "input " << i;
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(p.axes[j].x, j == 0 ? 1.0f : 0.0f) << "input " << i;
            EXPECT_EQ(p.axes[j].y, j == 1 ? 1.0f : 0.0f) << "input " << i;
            EXPECT_EQ(p.axes[j].z, j == 2 ? 1.0f : 0.0f) << "input " << i;
        }
    }
    // With one point n - 1 is 0, so the variance must come out as 0 and not as 0 / 0.
    const PCA single = pcaOf({{3, 4, 5}});
    for (const Vector& a : single.axes)
        EXPECT_EQ(a.w, 0.0f) << "one point has no spread";
    EXPECT_FLOAT_EQ(single.centroid[1], 4.0f);
}

// Without points there are no axes either, so the later steps must return before they index any.
// Nothing is appended, not even identity axes as for a single point.
TEST(PCA, EmptyPointListChangesNothing)
{
    PCA p;
    p.compute();
    p.bounding_box();
    p.scale_axes();
    p.project();
    EXPECT_TRUE(p.axes.empty());
    EXPECT_TRUE(p.box.empty());
    EXPECT_TRUE(p.projected.empty());
}

TEST(JacobiEigen, DiagonalisesSymmetricMatricesToConvergence)
{
    const std::vector<SymmetricCase> cases = {
        // One level of threshold anorm/n would stop with an element of ~0.53 left.
        {"covariance 4 1 0.5 / 3 0.2 / 1", 3, {4, 1, 3, 0.5, 0.2, 1}},
        {"only the packed (0, 2) element", 3, {2, 0, 5, 1, 0, 2}},
        {"nearly equal diagonal", 3, {1, 1e-3, 1 + 1e-9, 2e-3, -1e-3, 1}},
        {"4 x 4", 4, {4, -2, 5, 1, 0.5, 3, 0.25, -1, 2, 6}},
        {"already diagonal", 3, {3, 0, 2, 0, 0, 1}},
    };
    for (const SymmetricCase& c : cases) {
        // jacobiEigen overwrites its matrix, so it works on a copy and the input stays for the
        // comparison.
        std::vector<double> a = c.packed;
        std::vector<double> v(std::size_t(c.n * c.n));
        // Afterwards the diagonal of a holds the eigenvalues, and v holds the eigenvectors as
        // columns: component i of vector k is v[i + n * k].
        jacobiEigen(true, c.n, a.data(), v.data());
        for (int i = 0; i < c.n; ++i)
            for (int j = 0; j < c.n; ++j) {
                // V diag(a) V^T reproduces the input ...
                double r = 0.0, dot = 0.0;
                for (int k = 0; k < c.n; ++k) {
                    r += v[i + c.n * k] * packedAt(a, k, k) * v[j + c.n * k];
                    dot += v[k + c.n * i] * v[k + c.n * j];
                }
                EXPECT_NEAR(r, packedAt(c.packed, i, j), 1e-9) << c.what << " (" << i << "," << j << ")";
                // ... with orthonormal eigenvectors and nothing left off the diagonal.
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << c.what;
                // One triangle is enough, since the packed form stores each pair (i, j) and (j, i)
                // once.
                if (i < j) {
                    EXPECT_LT(std::fabs(packedAt(a, i, j)), 1e-9) << c.what;
                }
            }
    }
}

TEST(JacobiEigen, PackedOffDiagonalElementRotatesItsOwnPair)
{
    // Unpacked, the rows are 2 0 1 / 0 5 0 / 1 0 2. Only rows 0 and 2 are coupled, so the rotation
    // must leave row 1 and its eigenvalue 5 alone. The pair gives 2 + 1 = 3 along (h, 0, h) and 2
    // - 1 = 1 along (-h, 0, h).
    double a[6] = {2, 0, 5, 1, 0, 2};
    double v[9];
    jacobiEigen(true, 3, a, v);
    const double h = std::sqrt(0.5);
    const double expectedV[9] = {h, 0, h, 0, 1, 0, -h, 0, h};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(v[i], expectedV[i], 1e-12) << "element " << i;
    EXPECT_NEAR(a[0], 3.0, 1e-12);
    EXPECT_NEAR(a[2], 5.0, 1e-12);
    EXPECT_NEAR(a[5], 1.0, 1e-12);
}

TEST(JacobiEigen, NonFiniteMatrixReturnsTheIdentityAtOnce)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf}) {
        // The bad value sits at (0,1), off the diagonal, where a rotation would carry it into the
        // eigenvectors.
        double a[6] = {1, bad, 2, 0.5, 0.25, 3};
        double v[9];
        jacobiEigen(true, 3, a, v);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(v[i], i % 4 == 0 ? 1.0 : 0.0);
        // The finite diagonal element is as it was passed in, so the result is no set of
        // eigenvalues.
        EXPECT_EQ(a[0], 1.0);
    }
}
