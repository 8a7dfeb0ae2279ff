/*
 * Pins the arithmetic of Vector and of the free matrix3 and matrix4 functions with small inputs
 * whose results can be worked out by hand. Much of it concerns the fourth component w, which some
 * operations use, some scale and some leave alone, and cachedLength, which can disagree with the
 * components. Matrices are flat float arrays in column-major order, with the translation in
 * elements 12 to 14. The tests share no mutable state, so their order does not matter.
 */
#include "Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// EXPECT_FLOAT_EQ allows 4 units in the last place, so an expected 0 has to be met almost exactly.
// Results that pass through a sine or cosine are therefore compared with EXPECT_NEAR instead.
void expectVector(const Vector& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

} // namespace

// A single number fills all four components, w included, whether it is a double, a float or an
// int. The forms without an explicit w otherwise set it to 1.
TEST(Vector, ConstructorsSetWAsDocumented)
{
    expectVector(Vector(), 0, 0, 0, 1);
    expectVector(Vector(0.0), 0, 0, 0, 0);
    expectVector(Vector(0.0f), 0, 0, 0, 0);
    expectVector(Vector(3), 3, 3, 3, 3);
    expectVector(Vector(1.0f, 2.0f), 1, 2, 0, 1);
    expectVector(Vector(1.0f, 2.0f, 3.0f), 1, 2, 3, 1);
    expectVector(Vector(1.0f, 2.0f, 3.0f, 4.0f), 1, 2, 3, 4);
}

TEST(Vector, CopiesNeverCarryTheCachedLength)
{
    // The length is sqrt(9 + 16) = 5, so the w of 1 takes no part in length().
    Vector v(3.0f, 0.0f, 4.0f);
    EXPECT_FLOAT_EQ(v.length(), 5.0f);
    EXPECT_FLOAT_EQ(v.cachedLength, 5.0f);
    Vector copy(v);
    EXPECT_NE(copy.cachedLength, 5.0f);

    Vector target(0.0f, 6.0f, 8.0f);
    // Fills the target's cache with sqrt(36 + 64) = 10 before the assignment. Afterwards the
    // components are 3, 0, 4 with length 5, yet cachedLength still reads 10, so it must not be
    // trusted after an assignment.
    target.length();
    target = v;
    EXPECT_FLOAT_EQ(target.cachedLength, 10.0f); // keeps its own old cache
    expectVector(target, 3, 0, 4, 1);
}

// The divisor includes w: (0, 3, 0, 4) has length 5 and gives y = 0.6, while (0, 1, 0, 1) gives 1
// / sqrt(2). The result's w is then 1, except that an all-zero vector comes back as zeros.
TEST(Vector, NormalizedUsesAllFourComponents)
{
    struct Case { Vector in; float x, y, z, w; };
    const Case cases[] = {
        {Vector(), 0, 0, 0, 1},
        {Vector(0.0f, 1.0f, 0.0f, 1.0f), 0, 0.70710677f, 0, 1},
        {Vector(0.0f, 0.0f, 0.0f, 0.0f), 0, 0, 0, 0},
        {Vector(0.0f, 3.0f, 0.0f, 4.0f), 0, 0.6f, 0, 1},
    };
    for (const Case& c : cases) {
        const Vector before = c.in;
        expectVector(c.in.normalized(), c.x, c.y, c.z, c.w);
        expectVector(c.in, before.x, before.y, before.z, before.w);
    }
}

// Unlike normalized(), this works in place, measures x, y and z only, and returns the old length.
// For (3, 0, 4, 1) that is 5, and w becomes 1 / 5 = 0.2.
TEST(Vector, NormalizeDividesWAndHasNoZeroTest)
{
    Vector v(3.0f, 0.0f, 4.0f, 1.0f);
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    expectVector(v, 0.6f, 0.0f, 0.8f, 0.2f);
    EXPECT_FLOAT_EQ(v.cachedLength, 5.0f);

    // With length 0 the components end up as NaN or infinity, so a caller has to look at the
    // returned 0 before using the vector.
    Vector zero(0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(zero.normalize(), 0.0f);
    EXPECT_FALSE(std::isfinite(zero.x));
    EXPECT_FALSE(std::isfinite(zero.w));
}

// Vectors are ordered by x, then y, both ascending, then by z descending, so (1, 2, 3) comes
// before (1, 2, 1). A NaN in x makes the comparison false both ways, which would make it
// equivalent to every key in an ordered container.
TEST(Vector, OrderingIsXUpYUpZDown)
{
    struct Case { Vector a, b; bool less; };
    const float nan = std::nanf("");
    const Case cases[] = {
        {Vector(1.0f, 2.0f, 3.0f), Vector(1.0f, 2.0f, 1.0f), true},
        {Vector(1.0f, 2.0f, 1.0f), Vector(1.0f, 2.0f, 3.0f), false},
        {Vector(1.0f, 2.0f, 3.0f), Vector(1.0f, 2.0f, 3.0f), false},
        {Vector(0.0f, 9.0f, 9.0f), Vector(1.0f, 0.0f, 0.0f), true},
        {Vector(1.0f, 0.0f, 0.0f), Vector(1.0f, 1.0f, 9.0f), true},
        {Vector(1.0f, 2.0f, 0.0f), Vector(1.0f, 1.0f, 9.0f), false},
        {Vector(nan, 0.0f, 0.0f), Vector(1.0f, 0.0f, 0.0f), false},
        {Vector(1.0f, 0.0f, 0.0f), Vector(nan, 0.0f, 0.0f), false},
        {Vector(1.0f, nan, 0.0f), Vector(1.0f, 0.0f, 0.0f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a < c.b, c.less) << c.a.x << "," << c.a.y << "," << c.a.z << " < "
                                     << c.b.x << "," << c.b.y << "," << c.b.z;

    // The third element differs from the first only in w, which the ordering ignores, so the set
    // drops it. The larger z sorts first, hence z = 3 at begin().
    std::set<Vector> s = {Vector(1.0f, 2.0f, 1.0f), Vector(1.0f, 2.0f, 3.0f), Vector(1.0f, 2.0f, 1.0f, 0.0f)};
    ASSERT_EQ(s.size(), 2u);
    EXPECT_FLOAT_EQ(s.begin()->z, 3.0f);
}

TEST(Vector, EqualityIgnoresWAndNaN)
{
    EXPECT_TRUE(Vector(1.0f, 2.0f, 3.0f, 0.0f) == Vector(1.0f, 2.0f, 3.0f, 1.0f));
    EXPECT_TRUE(Vector(1.0f, 2.0f, 4.0f) != Vector(1.0f, 2.0f, 3.0f));
    // Comparing the object with itself shows that equality has no shortcut for the same address:
    // NaN makes it unequal even then.
    const Vector n(std::nanf(""), 0.0f, 0.0f);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
}

// The in-place forms *= and /= leave w alone, while the by-value forms scale it, so v *= 2 and v =
// v * 2 are not interchangeable when w matters.
TEST(Vector, ScalingTreatsWDifferentlyInPlaceAndByValue)
{
    Vector v(1.0f, 2.0f, 3.0f, 1.0f);
    v *= 2.0f;
    expectVector(v, 2, 4, 6, 1);
    v /= 2.0f;
    expectVector(v, 1, 2, 3, 1);
    expectVector(2.0f * Vector(1.0f, 2.0f, 3.0f, 1.0f), 2, 4, 6, 2);
    expectVector(Vector(1.0f, 2.0f, 3.0f, 1.0f) * 2.0f, 2, 4, 6, 2);
    expectVector(Vector(2.0f, 4.0f, 6.0f, 2.0f) / 2.0f, 1, 2, 3, 1);
    // Negation is by value too, but it keeps w.
    expectVector(-Vector(1.0f, 2.0f, 3.0f, 5.0f), -1, -2, -3, 5);
    expectVector(Vector(1.0f, 2.0f, 3.0f, 1.0f) + Vector(1.0f, 1.0f, 1.0f, 1.0f), 2, 3, 4, 2);
    expectVector(Vector(1.0f, 2.0f, 3.0f, 1.0f) - Vector(1.0f, 1.0f, 1.0f, 1.0f), 0, 1, 2, 0);
    Vector a(1.0f, 2.0f, 3.0f, 1.0f);
    // Addition and subtraction include w in place as well, unlike *= and /=.
    a += Vector(1.0f, 1.0f, 1.0f, 1.0f);
    expectVector(a, 2, 3, 4, 2);
    a -= Vector(2.0f, 3.0f, 4.0f, 2.0f);
    expectVector(a, 0, 0, 0, 0);
    expectVector(Vector::mul(Vector(1.0f, 2.0f, 3.0f, 4.0f), Vector(2.0f, 2.0f, 2.0f, 2.0f)), 2, 4, 6, 8);
    expectVector(Vector::div(Vector(2.0f, 4.0f, 6.0f, 8.0f), Vector(2.0f, 2.0f, 2.0f, 2.0f)), 1, 2, 3, 4);
}

// An index other than 1 or 2 reaches x: v[3] gives 1, not the w of 4, and v[-1] gives 1 too.
TEST(Vector, IndexReachesXYZOnly)
{
    Vector v(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 2.0f);
    EXPECT_EQ(v[2], 3.0f);
    EXPECT_EQ(v[3], 1.0f);
    EXPECT_EQ(v[-1], 1.0f);
    v[2] = 9.0f;
    EXPECT_EQ(v.z, 9.0f);
}

TEST(Vector, CrossKeepsWAndPlaneNormalScalesIt)
{
    // The starting w of 7 shows that cross() writes only x, y and z of the receiver.
    Vector c(0.0f, 0.0f, 0.0f, 7.0f);
    c.cross(Vector(1.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f));
    expectVector(c, 0, 0, 1, 7);

    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4). Its length 4 is returned
    // and cached, and the division reaches w as well: 4 / 4 = 1.
    Vector n(0.0f, 0.0f, 0.0f, 4.0f);
    const float l = n.planeNormal(Vector(0.0f, 0.0f, 0.0f), Vector(2.0f, 0.0f, 0.0f), Vector(0.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(l, 4.0f);
    EXPECT_FLOAT_EQ(n.cachedLength, 4.0f);
    expectVector(n, 0, 0, 1, 1);
}

TEST(Vector, SignedAngleOfParallelAndOppositeVectors)
{
    // Parallel and opposite vectors have a zero cross product, so the reference has no side to
    // choose. The angle must be 0 or +pi for each reference, never -pi.
    const Vector refs[] = {Vector(0.0f, 0.0f, 1.0f), Vector(0.0f, 0.0f, -1.0f), Vector(1.0f, 1.0f, 1.0f)};
    for (const Vector& ref : refs) {
        EXPECT_FLOAT_EQ(Vector(1.0f, 0.0f, 0.0f).signedAngle(Vector(2.0f, 0.0f, 0.0f), ref), 0.0f);
        EXPECT_FLOAT_EQ(Vector(1.0f, 0.0f, 0.0f).signedAngle(Vector(-2.0f, 0.0f, 0.0f), ref), float(M_PI));
    }
    // The cross product of x and y points along +z. The angle is positive when the reference lies
    // on that side and negative when it is reversed.
    const Vector x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(x.signedAngle(y, Vector(0.0f, 0.0f, 1.0f)), float(M_PI / 2));
    EXPECT_FLOAT_EQ(x.signedAngle(y, Vector(0.0f, 0.0f, -1.0f)), -float(M_PI / 2));
}

TEST(Vector, RotateMatchesGlRotateAndKeepsW)
{
    float m[16];
    // A quarter turn about z takes x to y, so column 0 is (0, 1, 0) and column 1 is (-1, 0, 0).
    // The cosine of a float pi / 2 is not exactly 0, hence the tolerance on m[0].
    Vector::rotationMatrix(Vector(0.0f, 0.0f, 1.0f), float(M_PI / 2), m);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(m[1], 1.0f);
    EXPECT_FLOAT_EQ(m[4], -1.0f);
    EXPECT_FLOAT_EQ(m[10], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[12], 0.0f);

    Vector v(1.0f, 0.0f, 0.0f, 3.0f);
    v.rotate(Vector(0.0f, 0.0f, 1.0f), float(M_PI / 2));
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(v.y, 1.0f);
    EXPECT_FLOAT_EQ(v.w, 3.0f);

    Vector p(1.0f, 2.0f, 3.0f, 1.0f);
    float t[16];
    matrix4_identity(t);
    t[12] = 10.0f;
    t[13] = 20.0f;
    t[14] = 30.0f;
    expectVector(p * t, 11, 22, 33, 1);
}

TEST(Vector, RoundDecimals)
{
    struct Case { float v; int n; float expected; };
    const Case cases[] = {
        {2.26f, 1, 2.3f},
        {-2.26f, 1, -2.2f},
        {2.25f, 1, 2.3f},
        {2.6f, 0, 3.0f},
        {-2.6f, 0, float(int(-2.6f + 0.5f))},
        {1.23456f, 3, 1.235f},
        {7.5f, -2, 8.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(roundDecimals(c.v, c.n), c.expected) << c.v << " n=" << c.n;

    // round() handles x, y and z and leaves w at 9.99.
    Vector v(2.26f, -2.26f, 0.04f, 9.99f);
    v.round(1);
    expectVector(v, 2.3f, -2.2f, 0.0f, 9.99f);

    EXPECT_FLOAT_EQ(roundDecimals(1e20f, 2), 1e20f); // beyond int range: left as it is
}

TEST(Matrix, IdentityZeroCopyTranspose)
{
    float m[16], c[16];
    matrix4_zero(m);
    for (float f : m)
        EXPECT_EQ(f, 0.0f);
    // An off-diagonal marker: it must survive matrix4_set_diagonal_one, and the in-place transpose
    // must then move it from element 3 to 12.
    m[3] = 5.0f;
    matrix4_set_diagonal_one(m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[3], 5.0f);
    matrix4_transpose(m);
    EXPECT_EQ(m[12], 5.0f);
    EXPECT_EQ(m[3], 0.0f);
    matrix4_copy(c, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(c[i], m[i]);
    float m3[9];
    matrix3_identity(m3);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3[i], (i % 4 == 0) ? 1.0f : 0.0f);
}

TEST(Matrix, MultiplyAppliesAFirst)
{
    // a translates by x+1, b scales by 2: column-major product B·A.
    float a[16], b[16], out[16];
    matrix4_identity(a);
    a[12] = 1.0f;
    matrix4_identity(b);
    b[0] = b[5] = b[10] = 2.0f;
    matrix4_multiply(out, a, b);
    // x goes 1 + 1 = 2, then 2 * 2 = 4. The opposite order would give 1 * 2 + 1 = 3.
    const Vector p = Vector(1.0f, 1.0f, 1.0f) * out;
    expectVector(p, 4, 2, 2, 1);

    float r[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, s[9];
    matrix3_identity(s);
    s[6] = 1.0f; // column 2, row 0
    // The product replaces the first argument. Its columns are (1, 2, 3), (4, 5, 6) and (7, 8, 9),
    // so column 2 becomes (8, 10, 12) and column 0 stays.
    matrix3_multiply(r, s);
    // (R·S) column 2 = R·(1,0,1) = col0 + col2
    EXPECT_EQ(r[6], 8.0f);
    EXPECT_EQ(r[7], 10.0f);
    EXPECT_EQ(r[8], 12.0f);
    EXPECT_EQ(r[0], 1.0f);
}

TEST(Matrix, QuaternionOfIdentityAndZeroIsIdentity)
{
    // A zero quaternion has no direction to normalise, and the agreed result for it is the
    // identity rather than NaN.
    for (const Vector& q : {Vector(0.0f, 0.0f, 0.0f, 1.0f), Vector(0.0f, 0.0f, 0.0f, 0.0f)}) {
        float m[9];
        matrix3_from_quaternion(m, q);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(m[i], (i % 4 == 0) ? 1.0f : 0.0f);
    }
    // 90 degrees about z, unnormalised quaternion (scale does not matter).
    float m[9];
    matrix3_from_quaternion(m, Vector(0.0f, 0.0f, 2.0f * 0.70710678f, 2.0f * 0.70710678f));
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[3], -1.0f, 1e-6f);
}

TEST(Matrix, EulerDegrees)
{
    float m[16];
    matrix4_from_euler_degrees(m, 0.0f, 0.0f, 90.0f);
    EXPECT_NEAR(m[0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[4], -1.0f, 1e-6f);
    EXPECT_EQ(m[15], 1.0f);
    matrix4_from_euler_degrees(m, 90.0f, 0.0f, 0.0f);
    EXPECT_NEAR(m[6], 1.0f, 1e-6f);
    EXPECT_NEAR(m[9], -1.0f, 1e-6f);
    matrix4_from_euler_degrees(m, 0.0f, 90.0f, 0.0f);
    EXPECT_NEAR(m[8], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2], -1.0f, 1e-6f);
}

TEST(Matrix, SetRotationKeepScale)
{
    float m[16];
    matrix4_identity(m);
    m[0] = m[5] = m[10] = 3.0f;
    m[12] = 7.0f;
    // A quarter turn about z, column by column. Each column keeps the old scale of 3, so the 1 at
    // element 1 becomes 3, while the translation and element 15 stay.
    const float r[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    matrix4_set_rotation_keep_scale(m, r);
    EXPECT_FLOAT_EQ(m[1], 3.0f);
    EXPECT_FLOAT_EQ(m[4], -3.0f);
    EXPECT_FLOAT_EQ(m[10], 3.0f);
    EXPECT_EQ(m[0], 0.0f);
    EXPECT_EQ(m[12], 7.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(Matrix, TransformPointReadsRowsAndAddsTranslation)
{
    float m[16];
    matrix4_identity(m);
    m[12] = 1.0f;
    m[13] = 2.0f;
    m[14] = 3.0f;
    // The w of 5 does not weight the translation, since x becomes 1 + 1 = 2, and w is overwritten
    // with 1.
    Vector p(1.0f, 1.0f, 1.0f, 5.0f);
    matrix4_transform_point(m, p);
    expectVector(p, 2, 3, 4, 1);

    // A column-major z rotation is applied transposed.
    Vector::rotationMatrix(Vector(0.0f, 0.0f, 1.0f), float(M_PI / 2), m);
    // Vector::rotate with this axis and angle turns x to +y, whereas this function gives -y.
    Vector q(1.0f, 0.0f, 0.0f);
    matrix4_transform_point(m, q);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, -1.0f, 1e-6f);
}

TEST(Matrix, BasisChangeRotatesEachBOntoA)
{
    // The a vectors are the b vectors turned a quarter turn about z. Targets are passed before
    // sources, and swapping them would give the inverse, sending b1 to -y.
    const Vector a1(0.0f, 1.0f, 0.0f), a2(-1.0f, 0.0f, 0.0f), a3(0.0f, 0.0f, 1.0f);
    const Vector b1(1.0f, 0.0f, 0.0f), b2(0.0f, 1.0f, 0.0f), b3(0.0f, 0.0f, 1.0f);
    float m[16];
    matrix4_basis_change(m, a1, a2, a3, b1, b2, b3);
    const Vector bs[] = {b1, b2, b3}, as[] = {a1, a2, a3};
    for (int i = 0; i < 3; ++i) {
        const Vector r = bs[i] * m;
        EXPECT_NEAR(r.x, as[i].x, 1e-6f);
        EXPECT_NEAR(r.y, as[i].y, 1e-6f);
        EXPECT_NEAR(r.z, as[i].z, 1e-6f);
    }
    EXPECT_EQ(m[15], 1.0f);
}

// The axes carry w = 1, so normalized() shortens them: YAxis would come back with y = 0.7071.
TEST(Vector, ConstantVectors)
{
    expectVector(Vector::ZAxis, 0, 0, 1, 1);
    expectVector(Vector::Origin, 0, 0, 0, 1);
    expectVector(Vector::YAxis, 0, 1, 0, 1);
}
