/*
 * Checks the weight tables that kernel2D and kernel3D build from a sigma and a width. Known
 * weights are compared at cells chosen by their distance from the centre, and the helpers add up
 * whole tables to show that the weights total 1. The remaining tests cover even widths, widths
 * that leave one cell or none, and sigmas for which the Gaussian formula has no use.
 */
#include "GaussianKernel.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

namespace {

double sum2D(const GaussianKernel::Table2D& t)
{
    double s = 0.0;
    // Each row's sum starts from the total so far; an empty table gives 0.
    for (const auto& row : t)
        s = std::accumulate(row.begin(), row.end(), s);
    return s;
}

double sum3D(const GaussianKernel::Table3D& t)
{
    double s = 0.0;
    for (const auto& plane : t)
        s += sum2D(plane);
    return s;
}

struct Width3Case
{
    double sigma;
    // A negative face or edge means that no figure is listed and the test derives it from the
    // centre.
    double centre, face, edge, corner;
};

} // namespace

TEST(GaussianKernel, Width3VolumeTablesCarryTheKnownWeightsByDistanceFromTheCentre)
{
    // face/edge weights of the smoothing steps follow from centre and corner:
    // w(d) = centre * exp(-d / 2s^2), so they are checked through the ratio.
    const Width3Case cases[] = {
        {0.5, 0.48742, 0.065965, 0.0089274, 0.0012082},
        {1.5, 0.056799, -1, -1, 0.029162},
        {2.5, 0.04337, -1, -1, 0.034116},
        {3.5, 0.040165, -1, -1, 0.035536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sigma);
        GaussianKernel g;
        const auto t = g.kernel3D(c.sigma, 3);
        ASSERT_EQ(t.size(), 3u);
        EXPECT_DOUBLE_EQ(g.sigma, c.sigma);
        EXPECT_NEAR(sum3D(t), 1.0, 1e-12);
        // Half a unit in the fifth decimal, the rounding error of a listed value such as 0.48742.
        const double tol = 5e-6;
        EXPECT_NEAR(t[1][1][1], c.centre, tol);
        for (int i : {0, 2})
            for (int j : {0, 2})
                for (int k : {0, 2})
                    EXPECT_NEAR(t[i][j][k], c.corner, tol);
        // The exponent takes the squared distance: 1 for a face, 2 for an edge, 3 for a corner.
        // With sigma 1.5 the face is 0.056799 * exp(-1 / 4.5) = 0.04548.
        const double faceExpected = c.face >= 0 ? c.face : c.centre * std::exp(-1.0 / (2 * c.sigma * c.sigma));
        const double edgeExpected = c.edge >= 0 ? c.edge : c.centre * std::exp(-2.0 / (2 * c.sigma * c.sigma));
        // The three face cells each step along a different index, so a table stretched along one
        // axis fails.
        EXPECT_NEAR(t[0][1][1], faceExpected, tol);
        EXPECT_NEAR(t[1][2][1], faceExpected, tol);
        EXPECT_NEAR(t[1][1][0], faceExpected, tol);
        EXPECT_NEAR(t[0][0][1], edgeExpected, tol);
        EXPECT_NEAR(t[1][2][2], edgeExpected, tol);
        EXPECT_NEAR(t[2][1][0], edgeExpected, tol);
    }
}

TEST(GaussianKernel, Width3SliceTableWithSigma1HasTheKnownCentreSideAndCornerWeights)
{
    GaussianKernel g;
    const auto t = g.kernel2D(1.0, 3);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(t[1][1], 0.20418, 5e-6);
    for (auto [i, j] : {std::pair{0, 1}, {1, 0}, {1, 2}, {2, 1}})
        EXPECT_NEAR(t[i][j], 0.12384, 5e-6);
    for (auto [i, j] : {std::pair{0, 0}, {0, 2}, {2, 0}, {2, 2}})
        EXPECT_NEAR(t[i][j], 0.075114, 5e-6);
}

TEST(GaussianKernel, EvenWidthCentresOnTheLowerMiddleIndex)
{
    GaussianKernel g;
    const auto t = g.kernel2D(1.0, 4);
    ASSERT_EQ(t.size(), 4u);
    // With the centre at index 1 the offsets are -1, 0, 1 and 2. Row 0 therefore peaks at column 1
    // and its last weight is the smallest.
    const double row0[] = {0.0667, 0.1100, 0.0667, 0.0149};
    const double row3[] = {0.0149, 0.0245, 0.0149, 0.0033};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(t[0][j], row0[j], 5e-5) << j;
        EXPECT_NEAR(t[3][j], row3[j], 5e-5) << j;
    }
    EXPECT_NEAR(sum2D(t), 1.0, 1e-12);
    EXPECT_GT(t[1][1], t[2][2]);
}

TEST(GaussianKernel, DegenerateWidthsGiveASingleWeightOrAnEmptyTable)
{
    GaussianKernel g;
    const auto one2 = g.kernel2D(1.0, 1);
    ASSERT_EQ(one2.size(), 1u);
    EXPECT_DOUBLE_EQ(one2[0][0], 1.0);
    const auto one3 = g.kernel3D(2.0, 1);
    ASSERT_EQ(one3.size(), 1u);
    EXPECT_DOUBLE_EQ(one3[0][0][0], 1.0);

    // NaN fails every ordered comparison, yet it must give the same empty table as zero or a
    // negative width.
    for (double size : {0.0, -3.0, std::nan("")}) {
        EXPECT_TRUE(g.kernel2D(1.0, size).empty()) << size;
        EXPECT_TRUE(g.kernel3D(1.0, size).empty()) << size;
    }
}

TEST(GaussianKernel, NonPositiveSigmaPutsAllWeightOnTheCentre)
{
    // Zero would divide by zero in the exponent, and -1 squared would act like sigma 1, so the
    // sign matters before squaring.
    for (double sigma : {0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(sigma);
        GaussianKernel g;
        const auto t = g.kernel3D(sigma, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    EXPECT_DOUBLE_EQ(t[i][j][k], (i == 1 && j == 1 && k == 1) ? 1.0 : 0.0);
        const auto s = g.kernel2D(sigma, 4);
        EXPECT_DOUBLE_EQ(s[1][1], 1.0);
        EXPECT_DOUBLE_EQ(sum2D(s), 1.0);
    }
}
