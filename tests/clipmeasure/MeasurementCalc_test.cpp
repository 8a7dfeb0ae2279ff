// Lengths, areas and volumes of measurements, including polygons whose
// plane is not a coordinate plane and triangles whose last vertex lies
// straight across the centroid.
#include "MeasurementCalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Checks the results of Measure against values that follow by hand from a few vertices. Each
// vertex list goes in with a scale per axis, and kUnit leaves the coordinates as they are, so the
// expected numbers can be read straight off the lists. Lengths also take a kind, the same number
// that the measurement file tests pair with the GL words. The tests share no changing state and
// can run in any order.
const Vector kUnit(1.0f, 1.0f, 1.0f);

std::vector<Vector> verts(std::initializer_list<Vector> v)
{
    return std::vector<Vector>(v);
}

} // namespace

TEST(MeasurementCalc, ScaleIsUnitsPerVoxelOverSpacingTimesRescale)
{
    MeasureScale s;
    s.unitSize[0] = 0.5f, s.unitSize[1] = 0.5f, s.unitSize[2] = 2.0f;
    s.spacing[0] = 0.25f, s.spacing[1] = 0.25f, s.spacing[2] = 1.0f;
    // x and y give 0.5 / 0.25 and z gives 2 / 1. The voxel size and the rescale keep their
    // defaults here, which must leave the result alone.
    const Vector f = s.factors();
    EXPECT_FLOAT_EQ(f.x, 2.0f);
    EXPECT_FLOAT_EQ(f.y, 2.0f);
    EXPECT_FLOAT_EQ(f.z, 2.0f);
    // Scaled by 2 on each axis, (3, 4, 0) becomes (6, 8, 0), which is 10 long.
    EXPECT_FLOAT_EQ(Measure::length(verts({{0, 0, 0}, {3, 4, 0}}), 1, f), 10.0f);

    // Worked through, 5 / 10 / 1 * 0.5 = 0.25. Swapping the unit and voxel sizes would give 1
    // instead, so the values catch a reversed division.
    s.voxelSize[0] = 10.0f, s.unitSize[0] = 5.0f, s.spacing[0] = 1.0f, s.rescale[0] = 0.5f;
    EXPECT_FLOAT_EQ(s.factors().x, 0.25f);
}

TEST(MeasurementCalc, LengthsByKind)
{
    // Two sides of length 1. Closing the loop adds the edge back to the first vertex, sqrt(2)
    // long.
    const auto corner = verts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // Steps of 2 and 3 sum to 5, whereas the straight distance from first to last vertex would be
    // sqrt(13).
    const auto sphere3 = verts({{0, 0, 0}, {2, 0, 0}, {2, 3, 0}});
    struct Case
    {
        const char* what;
        std::vector<Vector> v;
        int kind;
        float length;
    } cases[] = {
        {"loop closes", corner, 3, 2.0f + std::sqrt(2.0f)},
        {"polygon stays open", corner, 4, 2.0f},
        {"strip", corner, 2, 2.0f},
        {"points measure nothing", corner, 0, 0.0f},
        {"sphere is its diameter", verts({{0, 0, 0}, {2, 0, 0}}), 5, 2.0f},
        {"sphere with a third vertex sums both", sphere3, 5, 5.0f},
        {"single vertex loop", verts({{4, 5, 6}}), 3, 0.0f},
        {"single vertex line", verts({{4, 5, 6}}), 1, 0.0f},
        {"no vertices", {}, 2, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Measure::length(c.v, c.kind, kUnit), c.length, 1e-5f) << c.what;
}

TEST(MeasurementCalc, SphereAreaAndVolume)
{
    // The two vertices are the ends of a diameter, so the radius is 1: area 4 * pi, volume 4/3 *
    // pi.
    const auto d2 = verts({{0, 0, 0}, {2, 0, 0}});
    EXPECT_NEAR(Measure::sphereArea(d2, kUnit), 12.5664f, 1e-3f);
    EXPECT_NEAR(Measure::sphereVolume(d2, kUnit), 4.18879f, 1e-4f);
    // A third vertex: the volume is undefined, the area keeps the first two.
    const auto d3 = verts({{0, 0, 0}, {2, 0, 0}, {9, 9, 9}});
    EXPECT_FLOAT_EQ(Measure::sphereVolume(d3, kUnit), 0.0f);
    EXPECT_NEAR(Measure::sphereArea(d3, kUnit), 12.5664f, 1e-3f);
    EXPECT_FLOAT_EQ(Measure::sphereArea(verts({{1, 1, 1}}), kUnit), 0.0f);
    // The diameter is scaled like any length.
    EXPECT_NEAR(Measure::sphereVolume(d2, Vector(2, 1, 1)), 4.0f / 3.0f * 3.1415927f * 8.0f, 1e-3f);
}

TEST(MeasurementCalc, PolygonAreas)
{
    // The tilted triangle has three sides of sqrt(2), hence an area of sqrt(3) / 4 * 2.
    const float s3 = std::sqrt(3.0f);
    struct Case
    {
        const char* what;
        std::vector<Vector> v;
        Vector scale;
        float area;
    } cases[] = {
        {"right triangle", verts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), kUnit, 0.5f},
        {"collinear", verts({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}), kUnit, 0.0f},
        {"two vertices", verts({{0, 0, 0}, {1, 1, 1}}), kUnit, 0.0f},
        // The apex lies across the centroid: judged by the last vertex alone
        // the plane would contain the normal and the area come out 0.
        {"isosceles, apex last", verts({{0, 0, 0}, {2, 0, 0}, {1, 1, 0}}), kUnit, 1.0f},
        {"isosceles in x-z", verts({{0, 5, 0}, {2, 5, 0}, {1, 5, 3}}), kUnit, 3.0f},
        {"tilted plane", verts({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), kUnit, s3 / 2.0f},
        {"scaled square", verts({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), Vector(2, 3, 1), 6.0f},
        {"concave L", verts({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}), kUnit, 3.0f},
        {"square in y-z, clockwise", verts({{7, 0, 0}, {7, 0, 2}, {7, 2, 2}, {7, 2, 0}}), kUnit, 4.0f},
    };
    // The L is a 2 x 2 square less a 1 x 1 notch, so 3. The clockwise square must still give +4:
    // the winding may not turn the sign.
    for (const Case& c : cases)
        EXPECT_NEAR(Measure::polygonArea(c.v, c.scale), c.area, 2e-3f) << c.what;
}
