#include "BSplineCurve.h"

#include <algorithm>
#include <cmath>

void BSplineCurve::clear()
{
    samples.clear();
    controlPoints.clear();
    knots.clear();
}

void BSplineCurve::setup(int controlCount, int outputCount, int degree)
{
    sampleCount = outputCount;
    order = degree + 1;
    n = controlCount - 1;
    controlPoints.resize(std::size_t(std::max(controlCount, 0)));
}

void BSplineCurve::compute()
{
    computeSamples(false);
}

void BSplineCurve::computeReference()
{
    computeSamples(true);
}

void BSplineCurve::computeKnots()
{
    const int k = order;
    knots.resize(std::size_t(std::max(n + k + 1, 0)));
    for (int i = 0; i < int(knots.size()); ++i) {
        if (i < k)
            knots[i] = 0;
        else if (i <= n)
            knots[i] = i - k + 1;
        else
            knots[i] = n - k + 2;
    }
}

double BSplineCurve::blend(int i, int k, double u, double left, double right) const
{
    const int* t = knots.data();
    const int d1 = t[i + k - 1] - t[i];
    const int d2 = t[i + k] - t[i + 1];
    if (d1 == 0 && d2 == 0)
        return 0.0;
    if (d1 == 0)
        return (double(t[i + k]) - u) / double(d2) * right;
    if (d2 == 0)
        return (u - double(t[i])) / double(d1) * left;
    return (u - double(t[i])) / double(d1) * left + (double(t[i + k]) - u) / double(d2) * right;
}

double BSplineCurve::basis(int i, int k, double u) const
{
    if (k < 1)
        return 0.0;
    const int* t = knots.data();
    if (k == 1)
        return (double(t[i]) <= u && u < double(t[i + 1])) ? 1.0 : 0.0;
    const int d1 = t[i + k - 1] - t[i];
    const int d2 = t[i + k] - t[i + 1];
    // Terms whose knot span is empty are dropped without being evaluated.
    const double left = d1 != 0 ? basis(i, k - 1, u) : 0.0;
    const double right = d2 != 0 ? basis(i + 1, k - 1, u) : 0.0;
    return blend(i, k, u, left, right);
}

void BSplineCurve::evaluatePoint(double u, Vector& out) const
{
    for (int i = 0; i <= n; ++i) {
        const double c = basis(i, order, u);
        const Vector& p = controlPoints[i];
        out.x = float(double(p.x) * c + double(out.x));
        out.y = float(double(p.y) * c + double(out.y));
        out.z = float(double(p.z) * c + double(out.z));
    }
}

void BSplineCurve::evaluateSpan(double u, Vector& out, std::vector<double>& N) const
{
    const int k = order;
    // The one knot span [t[s], t[s+1]) holding u; outside all spans every
    // blending function is 0 and out stays as it is.
    const auto above = std::upper_bound(knots.begin(), knots.end(), u,
                                        [](double v, int knot) { return v < double(knot); });
    if (above == knots.begin() || above == knots.end())
        return;
    const int s = int(above - knots.begin()) - 1;

    // N[o] is N(s - k + 1 + o, level, u); entries below the current support stay 0.
    std::fill(N.begin(), N.end(), 0.0);
    N[k - 1] = 1.0;
    for (int level = 2; level <= k; ++level) {
        for (int o = k - level; o < k; ++o) {
            const double right = o + 1 < k ? N[o + 1] : 0.0;
            N[o] = blend(s - k + 1 + o, level, u, N[o], right);
        }
    }
    // Skipped terms are exact zeros, which leave out unchanged, so the sums
    // below round exactly as evaluatePoint's do.
    for (int o = 0; o < k; ++o) {
        const int i = s - k + 1 + o;
        const double c = N[o];
        const Vector& p = controlPoints[i];
        out.x = float(double(p.x) * c + double(out.x));
        out.y = float(double(p.y) * c + double(out.y));
        out.z = float(double(p.z) * c + double(out.z));
    }
}

void BSplineCurve::computeSamples(bool direct)
{
    samples.assign(std::size_t(std::max(sampleCount, 0)), Vector());
    knots.clear();
    // n = -1 (no points, as a curve file may leave it) or n past the list
    // would read outside controlPoints.
    if (n < 0 || n >= int(controlPoints.size()) || order < 1)
        return;

    computeKnots();
    const int k = order;
    // The span search needs non-decreasing knots (at least `order` points),
    // and a non-finite point times a zero weight is NaN, not 0: those curves
    // go through the full recursion to give exactly its result.
    bool sparse = !direct && n >= k - 1;
    for (int i = 0; sparse && i <= n; ++i) {
        const Vector& p = controlPoints[i];
        sparse = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    }
    std::vector<double> scratch(sparse ? std::size_t(k) : 0);

    const double step = sampleCount >= 2 ? double(n - k + 2) / double(sampleCount - 1) : 0.0;
    double u = 0.0;
    for (Vector& sample : samples) {
        if (sparse)
            evaluateSpan(u, sample, scratch);
        else
            evaluatePoint(u, sample);
        u += step;
    }
    // The accumulated u of the last sample lies within rounding of the end,
    // where every half-open blending function may vanish: pin it.
    if (sampleCount >= 2) {
        Vector& last = samples.back();
        last.x = controlPoints[n].x;
        last.y = controlPoints[n].y;
        last.z = controlPoints[n].z;
    }
    knots.clear();
}
