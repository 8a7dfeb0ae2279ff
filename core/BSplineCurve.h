#pragma once
// Open uniform B-spline under every transfer-function curve: the editors edit
// controlPoints and draw samples, the lookup-table builders and the curve
// files read them. A plain value type whose fields callers use directly;
// whoever appends or erases control points keeps n = controlPoints.size() - 1.
//
// compute() is called on every mouse move of a curve edit, with 256 or 65,536
// samples: it evaluates only the `order` blending functions that can be
// non-zero at each sample, giving results bit-identical to the direct
// recursion over every control point (computeReference()).
#include "Vector.h"

#include <vector>

class BSplineCurve
{
public:
    BSplineCurve() = default;
    ~BSplineCurve() = default;
    BSplineCurve(const BSplineCurve&) = default;
    BSplineCurve& operator=(const BSplineCurve&) = default;

    // Empties the lists; n, sampleCount and order keep their values.
    void clear();
    void setup(int controlCount, int outputCount, int degree);
    // Rebuilds samples. Without a usable control list (n outside it, or no
    // points at all) the samples stay (0, 0, 0, 1).
    void compute();
    // Same samples through the full recursion for every control point: the
    // yardstick compute() is checked against.
    void computeReference();

    void computeKnots();
    // Blending function N(i, k, u) over knots; half-open at k = 1.
    double basis(int i, int k, double u) const;
    // out += sum of controlPoints[i] * N(i, order, u) over i = 0..n, in that order.
    void evaluatePoint(double u, Vector& out) const;

    int n = -1;
    std::vector<Vector> controlPoints;
    int sampleCount = 0;
    std::vector<Vector> samples;
    int order = 3;
    std::vector<int> knots; // filled only while compute() runs

private:
    void computeSamples(bool direct);
    // evaluatePoint restricted to the non-zero blending functions; needs a
    // non-decreasing knot vector. scratch holds `order` doubles.
    void evaluateSpan(double u, Vector& out, std::vector<double>& scratch) const;
    // The blending recursion's step from level k - 1 to k at knot i.
    double blend(int i, int k, double u, double left, double right) const;
};
