#pragma once
// The system's one small value type: point, direction, plane normal, colour,
// curve point and ordered-set key. Four floats plus a length cache that only
// length(), normalize() and planeNormal() write and that copies never carry.
// Each operation states whether it treats w as a fourth number or carries it.
//
// Matrices are plain float[16] (or float[9]) arrays in OpenGL column-major
// order, handled by the matrix4_* / matrix3_* free functions below.
#include <QMetaType>
#include <vector>

class Vector
{
public:
    float x, y, z, w;
    float cachedLength = 0.0f; // meaningful only right after length/normalize/planeNormal

    Vector() : x(0), y(0), z(0), w(1) {}
    explicit Vector(int v) : x(float(v)), y(float(v)), z(float(v)), w(float(v)) {}
    explicit Vector(const float& v) : x(v), y(v), z(v), w(v) {}
    // Makes Vector(0.0) unambiguous: same as the float form, all four components.
    explicit Vector(double v) : Vector(float(v)) {}
    Vector(float x_, float y_) : x(x_), y(y_), z(0), w(1) {}
    Vector(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(1) {}
    Vector(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    // Copies take x, y, z, w only; the target keeps (or starts without) its cache.
    Vector(const Vector& o) : x(o.x), y(o.y), z(o.z), w(o.w) {}
    Vector& operator=(const Vector& o)
    {
        x = o.x; y = o.y; z = o.z; w = o.w;
        return *this;
    }

    float length();
    float normalize();            // divides x, y, z and w by the xyz length; no zero test
    Vector normalized() const;    // over all four components; w of the result is 1
    void cross(const Vector& a, const Vector& b);
    float dot(const Vector& b) const { return x * b.x + y * b.y + z * b.z; }
    Vector operator*(const float* m) const; // column-major M * (x,y,z,w); keeps w
    float& operator[](int i) { return i == 1 ? y : (i == 2 ? z : x); }
    float planeNormal(const Vector& a, const Vector& b, const Vector& c);
    static void rotationMatrix(const Vector& axis, float radians, float m[16]);
    void rotate(const Vector& axis, float radians);
    float signedAngle(const Vector& b, const Vector& ref) const;
    void round(int n);

    bool operator==(const Vector& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const Vector& b) const { return !(*this == b); }
    bool operator<(const Vector& b) const;
    Vector operator-() const { return Vector(-x, -y, -z, w); }
    Vector operator+(const Vector& b) const { return Vector(x + b.x, y + b.y, z + b.z, w + b.w); }
    Vector operator-(const Vector& b) const { return Vector(x - b.x, y - b.y, z - b.z, w - b.w); }
    Vector& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector& operator+=(const Vector& b) { x += b.x; y += b.y; z += b.z; w += b.w; return *this; }
    Vector& operator-=(const Vector& b) { x -= b.x; y -= b.y; z -= b.z; w -= b.w; return *this; }
    static Vector mul(const Vector& a, const Vector& b)
    {
        return Vector(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
    }
    static Vector div(const Vector& a, const Vector& b)
    {
        return Vector(a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w);
    }

    // The default eye, target and up of Camera.
    static const Vector ZAxis;  // (0, 0, 1, 1)
    static const Vector Origin; // (0, 0, 0, 1)
    static const Vector YAxis;  // (0, 1, 0, 1)
};

inline Vector operator*(float s, const Vector& v) { return Vector(v.x * s, v.y * s, v.z * s, v.w * s); }
inline Vector operator*(const Vector& v, float s) { return s * v; }
inline Vector operator/(const Vector& v, float s) { return Vector(v.x / s, v.y / s, v.z / s, v.w / s); }

float roundDecimals(float v, int n);

void matrix4_identity(float m[16]);
void matrix3_identity(float m[9]);
float* matrix4_zero(float m[16]);
void matrix4_set_diagonal_one(float m[16]);
float* matrix4_copy(float dst[16], const float src[16]);
void matrix4_transpose(float m[16]);
float* matrix4_multiply(float out[16], const float a[16], const float b[16]);
void matrix3_multiply(float a[9], const float b[9]);
void matrix3_from_quaternion(float m[9], const Vector& q);
void matrix4_from_euler_degrees(float m[16], float ax, float ay, float az);
void matrix4_set_rotation_keep_scale(float m[16], const float r[9]);
void matrix4_transform_point(const float m[16], Vector& p);
void matrix4_basis_change(float out[16], const Vector& a1, const Vector& a2, const Vector& a3,
                          const Vector& b1, const Vector& b2, const Vector& b3);

Q_DECLARE_METATYPE(Vector)
Q_DECLARE_METATYPE(std::vector<Vector>)

// Registers Vector, std::vector<Vector> and std::vector<bool> (also under the
// names "vector<Vector>" and "vector<bool>" that signal signatures use) so
// that signal spies and queued connections can carry them. Safe to call more
// than once; every widget that emits these types calls it when it is built.
void registerVectorMetaTypes();
