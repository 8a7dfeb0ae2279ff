/*
 * Finds the main directions and spreads of a 3D point cloud by diagonalising its covariance
 * matrix, and can then box the cloud along those directions. compute() centres the points in
 * place, then runs computeCovariance() and computeAxes(), which passes the matrix to jacobiEigen()
 * and its plane rotations. bounding_box() and scale_axes() need the axes this leaves and rerun
 * project() themselves. Axes are appended, so a reused object needs clear() before the next
 * compute(), or the first three axes stay those of the earlier cloud.
 */
#include "PCA.h"

#include <algorithm>
#include <cmath>

namespace {

// Either index order reaches the same stored element: (1, 2) and (2, 1) both give 1 + 2 * 3 / 2 =
// 4. rotate() relies on this, as its i may lie on either side of l and m.
inline int packedIndex(int i, int j)
{
    return i <= j ? i + j * (j + 1) / 2 : j + i * (i + 1) / 2;
}

// Off-diagonal elements below anorm * kFinalLevel are left alone: far below
// float precision, where the axes are stored, yet above double rounding
// noise, so an exactly diagonalised matrix is not stirred again.
constexpr double kFinalLevel = 1e-12;
// Safety net only: a 3 x 3 matrix converges in a handful of sweeps.
constexpr int kMaxSweeps = 100;

// Turns the plane of axes l and m by the angle that makes a(l, m) zero up to rounding. It needs l
// != m and a nonzero a(l, m), since a zero with equal diagonals would divide 0 by 0. Example:
// diagonals 2 and 2 with off-diagonal 1 give x = 0, y = -1, sin = -0.707, cos = 0.707, and the
// diagonals become 3 and 1.
void rotate(int n, double* a, double* v, int l, int m)
{
    double& all = a[packedIndex(l, l)];
    double& amm = a[packedIndex(m, m)];
    double& alm = a[packedIndex(l, m)];

    const double x = 0.5 * (all - amm);
    double y = -alm / std::sqrt(alm * alm + x * x);
    if (x < 0.0)
        y = -y;
    // y is the sine of twice the angle, so the half-angle identity gives sin without a
    // trigonometric call. The max keeps a y * y rounded above 1 from turning the root into NaN.
    const double sin = y / std::sqrt(2.0 * (1.0 + std::sqrt(std::max(0.0, 1.0 - y * y))));
    const double cos = std::sqrt(1.0 - sin * sin);

    for (int i = 0; i < n; ++i) {
        if (i == l || i == m)
            continue;
        double& il = a[packedIndex(i, l)];
        double& im = a[packedIndex(i, m)];
        const double p = il, q = im;
        il = p * cos - q * sin;
        im = p * sin + q * cos;
    }
    // Applying each rotation to columns l and m as well accumulates their product, which is what
    // turns the identity into the eigenvectors.
    if (v) {
        for (int i = 0; i < n; ++i) {
            double& il = v[i + n * l];
            double& im = v[i + n * m];
            const double p = il, q = im;
            il = p * cos - q * sin;
            im = p * sin + q * cos;
        }
    }

    // The references point into a, and the formulas below need the old values after the first
    // assignment has overwritten one.
    const double oldLl = all, oldMm = amm, oldLm = alm;
    const double cos2 = cos * cos, sin2 = sin * sin;
    const double X = 2.0 * oldLm * sin * cos;
    all = oldLl * cos2 + oldMm * sin2 - X;
    amm = oldLl * sin2 + oldMm * cos2 + X;
    alm = (oldLl - oldMm) * sin * cos + oldLm * (cos2 - sin2);
}

} // namespace

void jacobiEigen(bool withVectors, int n, double* a, double* v)
{
    if (withVectors)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                v[i + n * j] = i == j ? 1.0 : 0.0;
    if (n < 2)
        return;

    const int packed = n * (n + 1) / 2;
    double s = 0.0;
    for (int k = 0; k < packed; ++k)
        if (!std::isfinite(a[k]))
            return;
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j; ++i)
            s += a[packedIndex(i, j)] * a[packedIndex(i, j)];
    if (!(s > 0.0))
        return;

    // s counts each symmetric pair once; the factor 2 makes this the norm of the whole
    // off-diagonal part.
    const double anorm = std::sqrt(2.0 * s);
    const double finalLevel = anorm * kFinalLevel;
    double thr = anorm;
    int sweeps = 0;
    // Threshold levels anorm/n, anorm/n^2, ... down to the final level; each
    // level sweeps until no element reaches its threshold.
    for (;;) {
        double largest = 0.0;
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i)
                largest = std::max(largest, std::fabs(a[packedIndex(i, j)]));
        if (!(largest >= finalLevel))
            break;
        thr = std::max(thr / n, finalLevel);
        bool rotated;
        // Clearing one element changes others in rows l and m and may lift them back over the
        // threshold, so sweeps repeat until one makes no rotation.
        do {
            rotated = false;
            for (int l = 0; l < n - 1; ++l)
                for (int m = l + 1; m < n; ++m)
                    if (std::fabs(a[packedIndex(l, m)]) >= thr) {
                        rotate(n, a, withVectors ? v : nullptr, l, m);
                        rotated = true;
                    }
            ++sweeps;
        } while (rotated && sweeps < kMaxSweeps);
        if (thr == finalLevel || sweeps >= kMaxSweeps)
            break;
    }
}

void PCA::clear()
{
    mean[0] = mean[1] = mean[2] = 0.0f;
    axes.clear();
    points.clear();
}

float PCA::meanOf(int component) const
{
    if (points.empty())
        return 0.0f;
    double sum = 0.0;
    for (const Vector& p : points)
        sum += component == 0 ? p.x : (component == 1 ? p.y : p.z);
    return float(sum / double(points.size()));
}

float PCA::meanX() const { return meanOf(0); }
float PCA::meanY() const { return meanOf(1); }
float PCA::meanZ() const { return meanOf(2); }

void PCA::compute()
{
    if (points.empty())
        return;
    mean[0] = meanX();
    mean[1] = meanY();
    mean[2] = meanZ();
    // computeCovariance() overwrites mean with that of the centred points, about zero; centroid
    // keeps the original position.
    std::copy(mean, mean + 3, centroid);
    for (Vector& p : points) {
        p.x -= centroid[0];
        p.y -= centroid[1];
        p.z -= centroid[2];
    }
    computeCovariance();
    computeAxes();
}

void PCA::computeCovariance()
{
    mean[0] = meanX();
    mean[1] = meanY();
    mean[2] = meanZ();
    double sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
    for (const Vector& p : points) {
        const double dx = double(p.x) - mean[0];
        const double dy = double(p.y) - mean[1];
        const double dz = double(p.z) - mean[2];
        sxx += dx * dx;
        sxy += dx * dy;
        sxz += dx * dz;
        syy += dy * dy;
        syz += dy * dz;
        szz += dz * dz;
    }
    // One point has no spread; dividing by N - 1 = 0 would make it NaN.
    const double divisor = points.size() >= 2 ? double(points.size() - 1) : 1.0;
    const double rows[3][3] = {{sxx, sxy, sxz}, {sxy, syy, syz}, {sxz, syz, szz}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            covariance[r][c] = float(rows[r][c] / divisor);
}

void PCA::computeAxes()
{
    double a[6] = {covariance[0][0], covariance[0][1], covariance[1][1],
                   covariance[0][2], covariance[1][2], covariance[2][2]};
    double v[9];
    jacobiEigen(true, 3, a, v);
    // In the packed order the diagonal elements (0, 0), (1, 1) and (2, 2) sit at 0, 2 and 5.
    const double eigen[3] = {a[0], a[2], a[5]};
    for (int j = 0; j < 3; ++j)
        axes.emplace_back(float(v[3 * j]), float(v[3 * j + 1]), float(v[3 * j + 2]), float(eigen[j]));
}

// The results are true lengths only while the axes are unit vectors, so a call after scale_axes()
// gives stretched coordinates.
void PCA::project()
{
    if (axes.size() < 3)
        return;
    projected.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        Vector& point = points[i];
        for (int j = 0; j < 3; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k)
                sum += axes[j][k] * point[k];
            projected[i][j] = sum;
        }
    }
}

void PCA::bounding_box()
{
    if (points.empty() || axes.size() < 3)
        return;
    project();
    Vector lo = projected[0], hi = projected[0];
    for (const Vector& p : projected) {
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
        hi.z = std::max(hi.z, p.z);
    }
    box = {
        Vector(hi.x, lo.y, hi.z, 1.0f), Vector(hi.x, hi.y, hi.z, 1.0f),
        Vector(lo.x, hi.y, hi.z, 1.0f), Vector(lo.x, lo.y, hi.z, 1.0f),
        Vector(lo.x, lo.y, lo.z, 1.0f), Vector(lo.x, hi.y, lo.z, 1.0f),
        Vector(hi.x, hi.y, lo.z, 1.0f), Vector(hi.x, lo.y, lo.z, 1.0f),
    };
}

void PCA::scale_axes()
{
    if (points.empty() || axes.size() < 3)
        return;
    bounding_box();
    // Corner 1 holds the three maxima and corner 4 the three minima, so the corner order in
    // bounding_box() must not change alone.
    const Vector& top = box[1];
    const Vector& bottom = box[4];
    const float half[3] = {float(double(top.x - bottom.x) * 0.5),
                           float(double(top.y - bottom.y) * 0.5),
                           float(double(top.z - bottom.z) * 0.5)};
    // An extent from -1 to 3 scales its axis by 2. A flat direction has extent 0 and its axis
    // becomes the zero vector.
    for (int j = 0; j < 3; ++j) {
        axes[j].x *= half[j];
        axes[j].y *= half[j];
        axes[j].z *= half[j];
    }
}
