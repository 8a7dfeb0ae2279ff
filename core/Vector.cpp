/*
 * Implements the vector arithmetic, rotation and rounding behind Vector, plus helpers that fill
 * and combine caller-owned float arrays as matrices. rotate() builds its matrix with
 * rotationMatrix() and applies it through operator*, while planeNormal() and signedAngle() are
 * built on cross() and length(). The matrix helpers are layered in the same way: a 4x4 identity is
 * a cleared array plus its diagonal, and a basis change is two filled identities passed to
 * matrix4_multiply(). Helpers that return a pointer hand back the destination array they were
 * given. The 4x4 and 3x3 multiply functions take their operands in opposite orders, so one call
 * cannot be modelled on the other.
 */
#include "Vector.h"

#include <climits>
#include <cmath>
#include <cstring>

const Vector Vector::ZAxis(0.0f, 0.0f, 1.0f, 1.0f);
const Vector Vector::Origin(0.0f, 0.0f, 0.0f, 1.0f);
const Vector Vector::YAxis(0.0f, 1.0f, 0.0f, 1.0f);

float Vector::length()
{
    cachedLength = std::sqrt(x * x + y * y + z * z);
    return cachedLength;
}

// Returns the length from before the division, and cachedLength keeps that value too: (3, 0, 4)
// becomes (0.6, 0, 0.8) while both report 5.
float Vector::normalize()
{
    const float l = length();
    x /= l;
    y /= l;
    z /= l;
    w /= l;
    return l;
}

Vector Vector::normalized() const
{
    // w counts towards the divisor, so (3, 0, 0, 4) is divided by 5 and gives (0.6, 0, 0, 1).
    const float l4 = std::sqrt(x * x + y * y + z * z + w * w);
    if (l4 == 0.0f)
        return Vector(0.0f, 0.0f, 0.0f, 0.0f);
    return Vector(x / l4, y / l4, z / l4, 1.0f);
}

void Vector::cross(const Vector& a, const Vector& b)
{
    // The products go into locals first so that this object may itself be a or b. w and
    // cachedLength stay as they were.
    const float cx = a.y * b.z - a.z * b.y;
    const float cy = a.z * b.x - a.x * b.z;
    const float cz = a.x * b.y - a.y * b.x;
    x = cx;
    y = cy;
    z = cz;
}

Vector Vector::operator*(const float* m) const
{
    // Elements 12 to 14 are the translation and are scaled by w, so a vector with w = 0 is turned
    // but not moved.
    return Vector(m[0] * x + m[4] * y + m[8] * z + m[12] * w,
                  m[1] * x + m[5] * y + m[9] * z + m[13] * w,
                  m[2] * x + m[6] * y + m[10] * z + m[14] * w,
                  w);
}

float Vector::planeNormal(const Vector& a, const Vector& b, const Vector& c)
{
    Vector n;
    // The normal points towards the side from which a, b, c run counterclockwise. The length of
    // this cross product, which is returned, is twice the triangle's area.
    n.cross(a - b, b - c);
    const float l = n.length();
    x = n.x / l;
    y = n.y / l;
    z = n.z / l;
    w = w / l;
    cachedLength = l;
    return l;
}

// Axis-angle rotation, right-handed about the axis. The axis must have unit length, since its
// components are used undivided. For the z axis and a quarter turn, m[0] is about 0 and m[1] about
// 1, so x turns into y.
void Vector::rotationMatrix(const Vector& axis, float radians, float m[16])
{
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float t = float(1.0 - double(c));
    const float ax = axis.x, ay = axis.y, az = axis.z;
    m[0] = ax * ax * t + c;
    m[1] = ax * ay * t + az * s;
    m[2] = ax * az * t - ay * s;
    m[3] = 0.0f;
    m[4] = ax * ay * t - az * s;
    m[5] = ay * ay * t + c;
    m[6] = ay * az * t + ax * s;
    m[7] = 0.0f;
    m[8] = ax * az * t + ay * s;
    m[9] = ay * az * t - ax * s;
    m[10] = az * az * t + c;
    m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void Vector::rotate(const Vector& axis, float radians)
{
    float m[16];
    rotationMatrix(axis, radians, m);
    *this = (*this) * m;
}

float Vector::signedAngle(const Vector& b, const Vector& ref) const
{
    Vector c;
    c.cross(*this, b);
    // The cross length and the dot product both carry the factor |a||b|, which cancels in atan2,
    // so neither input has to be normalized. From x to y with ref = z the result is +pi/2; with
    // ref = -z it is -pi/2.
    const float angle = std::atan2(c.length(), dot(b));
    return c.dot(ref) < 0.0f ? -angle : angle;
}

void Vector::round(int n)
{
    x = roundDecimals(x, n);
    y = roundDecimals(y, n);
    z = roundDecimals(z, n);
}

// Lexicographic on x, then y, but descending on z: (1, 2, 5) sorts before (1, 2, 3). w takes no
// part, as in operator==.
bool Vector::operator<(const Vector& b) const
{
    if (x < b.x)
        return true;
    if (!(x == b.x))
        return false; // greater or unordered
    if (y < b.y)
        return true;
    if (!(y == b.y))
        return false;
    return z > b.z;
}

float roundDecimals(float v, int n)
{
    float p = 1.0f;
    for (int i = 0; i < n; ++i)
        p = float(double(p) * 10.0);
    // Adding a half makes the later truncation round: 1.26 with n = 1 gives 12.6 + 0.5 = 13.1,
    // then 13, then 1.3. With n = 0 or less, p stays 1.
    const double sum = double(p * v) + 0.5;
    // Beyond int range (or NaN) the truncation would be undefined; such a
    // value has no decimals left to round.
    if (!(sum > double(INT_MIN) - 1.0 && sum < double(INT_MAX) + 1.0))
        return v;
    return float(int(sum)) / p;
}

void matrix4_identity(float m[16])
{
    matrix4_zero(m);
    matrix4_set_diagonal_one(m);
}

void matrix3_identity(float m[9])
{
    for (int i = 0; i < 9; ++i)
        m[i] = 0.0f;
    m[0] = m[4] = m[8] = 1.0f;
}

float* matrix4_zero(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    return m;
}

void matrix4_set_diagonal_one(float m[16])
{
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

float* matrix4_copy(float dst[16], const float src[16])
{
    std::memcpy(dst, src, 16 * sizeof(float));
    return dst;
}

void matrix4_transpose(float m[16])
{
    float t[16];
    // Reads come from a copy because writing in place would overwrite elements still to be read.
    matrix4_copy(t, m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[4 * c + r] = t[4 * r + c];
}

// Read as column-major, the result is b times a, so a acts first on a column vector. out must not
// be a or b, because it is cleared before they are read.
float* matrix4_multiply(float out[16], const float a[16], const float b[16])
{
    matrix4_zero(out);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return out;
}

// Column-major a times b, stored back into a; b acts first on a column vector. The temporary keeps
// a readable until every element is done, so b may be the same array.
void matrix3_multiply(float a[9], const float b[9])
{
    float t[9];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k)
                s += a[3 * k + r] * b[3 * c + k];
            t[3 * c + r] = s;
        }
    std::memcpy(a, t, sizeof t);
}

void matrix3_from_quaternion(float m[9], const Vector& q)
{
    const float d = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared norm lets q have any nonzero length: (0, 0, 1, 1) has d = 2 and s =
    // 1, giving a quarter turn about z. A zero quaternion gives s = 0 and therefore the identity.
    const float s = d > 0.0f ? 2.0f / d : 0.0f;
    const float xx = s * q.x * q.x, yy = s * q.y * q.y, zz = s * q.z * q.z;
    const float xy = s * q.x * q.y, xz = s * q.x * q.z, yz = s * q.y * q.z;
    const float wx = s * q.w * q.x, wy = s * q.w * q.y, wz = s * q.w * q.z;
    m[0] = 1.0f - (yy + zz);
    m[1] = xy + wz;
    m[2] = xz - wy;
    m[3] = xy - wz;
    m[4] = 1.0f - (xx + zz);
    m[5] = yz + wx;
    m[6] = xz + wy;
    m[7] = yz - wx;
    m[8] = 1.0f - (xx + yy);
}

// The product is Rx * Ry * Rz in column-major form, so a column vector is turned about z first,
// then y, then x.
void matrix4_from_euler_degrees(float m[16], float ax, float ay, float az)
{
    const float rx = float(double(ax) * 0.017453293);
    const float ry = float(double(ay) * 0.017453293);
    const float rz = float(double(az) * 0.017453293);
    const float cx = std::cos(rx), sx = std::sin(rx);
    const float cy = std::cos(ry), sy = std::sin(ry);
    const float cz = std::cos(rz), sz = std::sin(rz);
    m[0] = cy * cz;
    m[1] = sx * sy * cz + cx * sz;
    m[2] = sx * sz - cx * sy * cz;
    m[3] = 0.0f;
    m[4] = -cy * sz;
    m[5] = cx * cz - sx * sy * sz;
    m[6] = cx * sy * sz + sx * cz;
    m[7] = 0.0f;
    m[8] = sy;
    m[9] = -sx * cy;
    m[10] = cx * cy;
    m[11] = 0.0f;
    m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void matrix4_set_rotation_keep_scale(float m[16], const float r[9])
{
    float sum = 0.0f;
    for (int c = 0; c < 3; ++c)
        for (int rr = 0; rr < 3; ++rr)
            sum += m[4 * c + rr] * m[4 * c + rr];
    // One scale stands for three columns: the root mean square of their lengths. Columns of length
    // 2 sum to 12 and give s = 2, while unequal scales become uniform. The sum must be finished
    // before the upper 3x3 part is overwritten; the translation is left alone.
    const float s = std::sqrt(sum / 3.0f);
    for (int c = 0; c < 3; ++c)
        for (int rr = 0; rr < 3; ++rr)
            m[4 * c + rr] = s * r[3 * c + rr];
}

void matrix4_transform_point(const float m[16], Vector& p)
{
    const float x = p.x, y = p.y, z = p.z, w = p.w;
    p = Vector(m[0] * x + m[1] * y + m[2] * z + m[3] * w + m[12],
               m[4] * x + m[5] * y + m[6] * z + m[7] * w + m[13],
               m[8] * x + m[9] * y + m[10] * z + m[11] * w + m[14],
               1.0f);
}

void matrix4_basis_change(float out[16], const Vector& a1, const Vector& a2, const Vector& a3,
                          const Vector& b1, const Vector& b2, const Vector& b3)
{
    float a[16], bt[16];
    const Vector* as[3] = {&a1, &a2, &a3};
    const Vector* bs[3] = {&b1, &b2, &b3};
    matrix4_identity(a);
    matrix4_identity(bt);
    for (int c = 0; c < 3; ++c) {
        a[4 * c + 0] = as[c]->x;
        a[4 * c + 1] = as[c]->y;
        a[4 * c + 2] = as[c]->z;
        // B transposed: column c of B becomes row c.
        bt[4 * 0 + c] = bs[c]->x;
        bt[4 * 1 + c] = bs[c]->y;
        bt[4 * 2 + c] = bs[c]->z;
    }
    // Given the operand order of matrix4_multiply, this is A times B transposed in column-major
    // terms. When b1, b2, b3 are orthonormal, B transposed takes b1 to the x axis and A takes that
    // to a1, and likewise for the other pairs.
    matrix4_multiply(out, bt, a);
}

void registerVectorMetaTypes()
{
    qRegisterMetaType<Vector>("Vector");
    qRegisterMetaType<std::vector<Vector>>("std::vector<Vector>");
    qRegisterMetaType<std::vector<Vector>>("vector<Vector>");
    qRegisterMetaType<std::vector<bool>>("std::vector<bool>");
    qRegisterMetaType<std::vector<bool>>("vector<bool>");
}
