#pragma once
// Normalised Gaussian weight tables for the volume filters (in-slice and
// volume smoothing, unsharp mask, the corner measure's tensor weights) and
// the iso-surface extractor's pre-smoothing. A caller makes one on the
// stack, asks for a table and keeps the returned copy; building costs n^2 or
// n^3 exp() calls, done once per filter run, never per voxel.
#include <vector>

class GaussianKernel
{
public:
    using Table2D = std::vector<std::vector<double>>;
    using Table3D = std::vector<std::vector<std::vector<double>>>;

    GaussianKernel() = default;
    ~GaussianKernel() = default;

    // n x n (n x n x n) table with n = size truncated, summing to 1. The
    // centre is index ceil(size / 2) - 1, so an even width puts the smaller
    // weights in its last row, column and plane. A sigma of 0 or below (or
    // not a number) gives the limit of a vanishing sigma: all weight on the
    // centre, that is no smoothing.
    Table2D kernel2D(double sigma, double size);
    Table3D kernel3D(double sigma, double size);

    // Empties both stored tables.
    void clear();

    double sigma = 0.0; // of the last table built

private:
    Table2D table2D;
    Table3D table3D;
};
