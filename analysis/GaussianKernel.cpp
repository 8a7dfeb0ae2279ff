#include "GaussianKernel.h"

#include <cmath>

namespace {

// Table width for a requested size; sizes below 1 (or not numbers) give an
// empty table instead of an undefined conversion.
int widthOf(double size)
{
    return (size >= 1.0 && size < 2147483648.0) ? int(size) : 0;
}

int centreOf(double size)
{
    return int(std::ceil(size * 0.5)) - 1;
}

// Raw weight for the squared distance d from the centre. Without a usable
// sigma every weight but the centre's is 0.
double rawWeight(double d, double sigma)
{
    if (!(sigma > 0.0))
        return d == 0.0 ? 1.0 : 0.0;
    return std::exp(-d / (2.0 * sigma * sigma));
}

} // namespace

GaussianKernel::Table2D GaussianKernel::kernel2D(double s, double size)
{
    sigma = s;
    const int n = widthOf(size);
    const int c = n > 0 ? centreOf(size) : 0;
    table2D.assign(n, std::vector<double>(n, 0.0));

    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double d = double(i - c) * (i - c) + double(j - c) * (j - c);
            const double w = rawWeight(d, s);
            table2D[i][j] = w;
            sum += w;
        }
    if (sum > 0.0)
        for (auto& row : table2D)
            for (double& w : row)
                w /= sum;
    return table2D;
}

GaussianKernel::Table3D GaussianKernel::kernel3D(double s, double size)
{
    sigma = s;
    const int n = widthOf(size);
    const int c = n > 0 ? centreOf(size) : 0;
    table3D.assign(n, Table2D(n, std::vector<double>(n, 0.0)));

    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                const double d = double(i - c) * (i - c) + double(j - c) * (j - c) + double(k - c) * (k - c);
                const double w = rawWeight(d, s);
                table3D[i][j][k] = w;
                sum += w;
            }
    if (sum > 0.0)
        for (auto& plane : table3D)
            for (auto& row : plane)
                for (double& w : row)
                    w /= sum;
    return table3D;
}

void GaussianKernel::clear()
{
    for (auto& plane : table3D)
        plane.clear();
    table3D.clear();
    table2D.clear();
}
