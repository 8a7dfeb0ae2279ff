// The volume filters against direct per-voxel forms of their rules (clamped
// windows read from an unfiltered copy, sums in the table's order), on small
// random volumes of odd sizes for every filter, window shape and size; the
// values the rules give by hand; cancel at a slice; and serial runs equal to
// parallel ones.
#include "VolumeFilter.h"

#include "ConsoleCapture.h"
#include "FilterReference.h"
#include "GaussianKernel.h"
#include "PCA.h"
#include "Parallel.h"
#include "RecordingFeedback.h"
#include "SyntheticVolume.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace FilterReference;

// The seed fixes the volume, so a failure can be repeated. Braced initialisers are evaluated left
// to right, which fixes the order of the three draws for red, green and blue.
void randomVolume(VolumeData& v, int w, int h, int d, unsigned seed)
{
    std::mt19937 rng(seed);
    fillVolume(v, w, h, d, false, [&](int, int, int) {
        return std::array<unsigned char, 3>{static_cast<unsigned char>(rng() & 255),
                                            static_cast<unsigned char>(rng() & 255),
                                            static_cast<unsigned char>(rng() & 255)};
    });
}

// Computes the corner measure straight from its definition for each voxel, with nothing reused
// between neighbours. It reads red and writes green; the other bytes, and voxels within three of a
// face, stay 0.
Bytes referenceHarris(const Box& b)
{
    Bytes o(b.v.size(), 0);
    GaussianKernel k;
    const GaussianKernel::Table3D G = k.kernel3D(0.5, 3);
    const Sobel3D sobel;
    // The table is indexed slice, row, column, so i moves z, j moves y and l moves x. The lambda
    // does not clamp anything itself, and reads one voxel beyond its position in each direction.
    auto gradient = [&](int x, int y, int z, const double (&table)[3][3][3]) {
        double s = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int l = 0; l < 3; ++l)
                    s += table[i][j][l] * double(b.at(x + l - 1, y + j - 1, z + i - 1, 0));
        return s / 52.0;
    };
    // Three nested steps of one voxel (the outer window, the smoothing window and the gradient)
    // reach three voxels from the centre, so these bounds keep each read inside the volume. A side
    // of 6 gives the empty range 3..2, and a side of 7 gives one position.
    for (int z = 3; z < b.d - 3; ++z)
        for (int x = 3; x < b.w - 3; ++x)
            for (int y = 3; y < b.h - 3; ++y) {
                PCA pca;
                window(1, true, [&](int ox, int oy, int oz) {
                    double xx = 0, xy = 0, yy = 0;
                    // Sums the products of the x and y gradients around the shifted position,
                    // weighted by the Gaussian table. There is no z gradient in the measure, so
                    // the matrix is 2 x 2.
                    window(1, true, [&](int qx, int qy, int qz) {
                        const double g = G[qz + 1][qy + 1][qx + 1];
                        const int px = x + ox + qx, py = y + oy + qy, pz = z + oz + qz;
                        const double a = gradient(px, py, pz, sobel.x), c = gradient(px, py, pz, sobel.y);
                        xx += g * (a * a);
                        xy += g * a * c;
                        yy += g * (c * c);
                    });
                    // The two rows of the symmetric matrix (xx, xy; xy, yy) enter the analysis as
                    // two points with z = 0, so each position of the outer window adds two points
                    // to the set.
                    pca.points.emplace_back(float(xx / 3.0), float(xy / 3.0), 0.0f);
                    pca.points.emplace_back(float(xy / 3.0), float(yy / 3.0), 0.0f);
                });
                // The axes must be computed before they are scaled, because the result below is
                // read from their lengths.
                pca.compute();
                pca.scale_axes();
                // The sum of the cube roots is cut, not rounded: lengths 8 and 10 give 2 + 2.15 =
                // 4.15 and store 4.
                b.out(o, x, y, z, 1) =
                    static_cast<unsigned char>(int(std::cbrt(pca.axes[0].length()) + std::cbrt(pca.axes[1].length())));
            }
    return o;
}

Bytes bytesOf(const VolumeData& v)
{
    return snapshot(v).v;
}

// Runs a filter on a fresh copy of the volume.
template <class Run>
Bytes filtered(const Box& input, Run run)
{
    // Each run gets its own volume, so filters that write in place cannot disturb the input shared
    // by the cases. The filter holds a plain pointer to v, which is declared first and so outlives
    // it.
    VolumeData v;
    fillVolume(v, input.w, input.h, input.d, false, [&](int x, int y, int z) {
        return std::array<unsigned char, 3>{static_cast<unsigned char>(input.at(x, y, z, 0)),
                                            static_cast<unsigned char>(input.at(x, y, z, 1)),
                                            static_cast<unsigned char>(input.at(x, y, z, 2))};
    });
    VolumeFilter f;
    f.volume = &v;
    run(f);
    return bytesOf(v);
}

Box uniform(int w, int h, int d, unsigned char value)
{
    // The first factor is widened to size_t, so the whole product is formed in that type and not
    // in int.
    return Box{w, h, d, Bytes(std::size_t(w) * h * d * 3, value)};
}

// Returns -1 for equal arrays, otherwise the index of the first differing byte; when one array is
// a prefix of the other, that is the shorter length. Dividing by 3 gives the voxel and the
// remainder its channel: 7 is green of voxel 2.
int firstDifference(const Bytes& a, const Bytes& b)
{
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return int(i);
    return a.size() == b.size() ? -1 : int(std::min(a.size(), b.size()));
}

// One filter call for the comparison loop. Mean and median ignore sigma, and mode 1 selects the
// window through neighbouring slices where mode 0 stays within one slice.
struct Case
{
    const char* name;
    int filter; // FilterType
    int size;   // radius for mean and median, width for the others
    double sigma;
    int mode;
};

} // namespace

TEST(VolumeFilter, EveryFilterEqualsItsDirectFormOnRandomVolumes)
{
    std::vector<Case> cases;
    // Each mode adds 8 mean and median cases, 36 Gaussian and unsharp cases and one with sigma 0,
    // so 90 cases run on each of three volumes. Radius 3 and width 7 reach past both ends of a
    // depth of 5, which puts the clamping at opposite faces into a single window.
    for (int mode : {0, 1}) {
        for (int r : {0, 1, 2, 3}) {
            cases.push_back({"mean", FILTER_MEAN, r, 0.0, mode});
            cases.push_back({"median", FILTER_MEDIAN, r, 0.0, mode});
        }
        for (int n : {1, 2, 3, 4, 5, 7})
            for (double sigma : {0.5, 1.0, 2.5}) {
                cases.push_back({"gaussian", FILTER_GAUSSIAN, n, sigma, mode});
                cases.push_back({"unsharp", FILTER_UNSHARP, n, sigma, mode});
            }
        // Sigma 0 would divide by zero in the usual Gaussian formula, so the filter and the direct
        // form must agree on this special case too.
        cases.push_back({"gaussian sigma 0", FILTER_GAUSSIAN, 3, 0.0, mode});
    }
    // Rows of 37 voxels: windows 16 at a time and the rest one by one; 23
    // rows: more than a Gaussian window's ring of rows.
    const int sizes[][3] = {{9, 7, 5}, {9, 23, 5}, {37, 6, 5}};
    // The seed also picks the volume's size: seeds 1, 2 and 3 take rows 0, 1 and 2 of the table,
    // so a new seed needs a new row.
    for (unsigned seed : {1u, 2u, 3u}) {
        VolumeData v;
        randomVolume(v, sizes[seed - 1][0], sizes[seed - 1][1], sizes[seed - 1][2], seed);
        const Box in = snapshot(v);
        for (const Case& c : cases) {
            const bool vol = c.mode == 1;
            Bytes want, got;
            // The same arguments go to the direct form and to the filter, and both start from the
            // one snapshot; unsharp is the default branch.
            switch (c.filter) {
            case FILTER_MEAN:
                want = referenceMean(in, c.size, vol);
                got = filtered(in, [&](VolumeFilter& f) { f.mean(c.size, c.mode); });
                break;
            case FILTER_MEDIAN:
                want = referenceMedian(in, c.size, vol);
                got = filtered(in, [&](VolumeFilter& f) { f.median(c.size, c.mode); });
                break;
            case FILTER_GAUSSIAN:
                want = referenceGaussian(in, c.size, c.sigma, vol);
                got = filtered(in, [&](VolumeFilter& f) { f.gaussian(c.size, c.sigma, c.mode); });
                break;
            default:
                want = referenceUnsharp(in, c.size, c.sigma, vol);
                got = filtered(in, [&](VolumeFilter& f) { f.unsharpMask(c.size, c.sigma, c.mode); });
                break;
            }
            EXPECT_EQ(firstDifference(got, want), -1)
                << c.name << " size " << c.size << " sigma " << c.sigma << " mode " << c.mode << " seed " << seed;
        }
    }
}

TEST(VolumeFilter, GaussianSumsRecheckedDirectlyGiveTheSameBytes)
{
    VolumeData v;
    randomVolume(v, 9, 7, 5, 11);
    const Box in = snapshot(v);
    for (int mode : {0, 1}) {
        const Bytes fast = filtered(in, [&](VolumeFilter& f) { f.gaussian(5, 1.3, mode); });
        // The margin is static and so shared by all filters. It is set to -1.0 after the direct
        // run, because the next mode's fast run would otherwise use 0.5 as well and the test would
        // compare one path with itself.
        VolumeFilter::setRecheckMargin(0.5);
        const Bytes direct = filtered(in, [&](VolumeFilter& f) { f.gaussian(5, 1.3, mode); });
        VolumeFilter::setRecheckMargin(-1.0);
        EXPECT_EQ(firstDifference(fast, direct), -1) << "mode " << mode;
    }
}

TEST(VolumeFilter, SerialRunsEqualParallelRuns)
{
    VolumeData v;
    randomVolume(v, 31, 23, 40, 5);
    const Box in = snapshot(v);
    // Runs six filters in a fixed order, so the number in a failure message names the filter: 0 is
    // mean, 3 is unsharp and 5 is the corner measure.
    auto all = [&] {
        std::vector<Bytes> out;
        out.push_back(filtered(in, [](VolumeFilter& f) { f.mean(2, 1); }));
        out.push_back(filtered(in, [](VolumeFilter& f) { f.median(1, 1); }));
        out.push_back(filtered(in, [](VolumeFilter& f) { f.gaussian(3, 1.0, 1); }));
        out.push_back(filtered(in, [](VolumeFilter& f) { f.unsharpMask(5, 2.0, 0); }));
        out.push_back(filtered(in, [](VolumeFilter& f) { f.medianInterior(1); }));
        out.push_back(filtered(in, [](VolumeFilter& f) { f.harrisCorners(); }));
        return out;
    };
    std::vector<Bytes> many, one;
    printedBy([&] { many = all(); });
    // The limit applies to the whole process and the call returns the former one, which is put
    // back before the checks so that later tests run in parallel again.
    const int previous = Parallel::limitThreads(1);
    printedBy([&] { one = all(); });
    Parallel::limitThreads(previous);
    ASSERT_EQ(many.size(), one.size());
    for (std::size_t i = 0; i < many.size(); ++i)
        EXPECT_EQ(firstDifference(many[i], one[i]), -1) << "filter " << i;
}

TEST(VolumeFilter, HandValuesOfTheRules)
{
    // Mean of radius 0 copies red into green and blue.
    {
        VolumeData v;
        randomVolume(v, 5, 4, 3, 7);
        const Box in = snapshot(v);
        // A window of radius 0 holds just the voxel itself, so its red comes through unchanged.
        // Green and blue differ from red in the random input, which shows that they are
        // overwritten.
        const Bytes out = filtered(in, [](VolumeFilter& f) { f.mean(0, 1); });
        for (std::size_t i = 0; i < out.size(); i += 3) {
            EXPECT_EQ(out[i], in.v[i]);
            EXPECT_EQ(out[i + 1], in.v[i]);
            EXPECT_EQ(out[i + 2], in.v[i]);
        }
    }
    // Uniform volumes stay uniform, also at the faces.
    const Box hundred = uniform(6, 5, 4, 100);
    for (int mode : {0, 1}) {
        EXPECT_EQ(filtered(hundred, [&](VolumeFilter& f) { f.mean(2, mode); }), hundred.v);
        EXPECT_EQ(filtered(hundred, [&](VolumeFilter& f) { f.gaussian(3, 1.0, mode); }), hundred.v);
        EXPECT_EQ(filtered(hundred, [&](VolumeFilter& f) { f.unsharpMask(5, 1.0, mode); }), hundred.v);
    }
    // Width 1 changes nothing.
    {
        VolumeData v;
        randomVolume(v, 5, 4, 3, 8);
        const Box in = snapshot(v);
        // All three channels are compared, so unlike the mean of radius 0 this filter must keep
        // the voxel's own green and blue.
        EXPECT_EQ(filtered(in, [](VolumeFilter& f) { f.gaussian(1, 1.0, 1); }), in.v);
    }
    // Even widths read one cell fewer than the table: 0.88806 * 100 and 0.38746 * 100.
    EXPECT_EQ(filtered(hundred, [](VolumeFilter& f) { f.gaussian(4, 1.0, 0); })[0], 89);
    // The weight of the cell left out is not made up for, so a uniform 100 gets darker. The sum
    // 38.746 is rounded to 39, where cutting it would give 38.
    EXPECT_EQ(filtered(hundred, [](VolumeFilter& f) { f.gaussian(2, 1.0, 0); })[0], 39);
    // A 3 x 3 window of four 200s, two 150s and three 100s: 150.
    {
        // Sorted, the nine values are 100 three times, 150 twice and 200 four times, so the fifth
        // is 150. Their mean would be about 156, so the check also tells a median from a mean.
        const int values[9] = {200, 100, 200, 150, 100, 200, 150, 100, 200};
        VolumeData v;
        fillVolume(v, 3, 3, 1, false, [&](int x, int y, int) {
            const unsigned char c = static_cast<unsigned char>(values[y * 3 + x]);
            return std::array<unsigned char, 3>{c, 0, 0};
        });
        VolumeFilter f;
        f.volume = &v;
        f.median(1, 0);
        EXPECT_EQ(v.voxels[v.index(1, 1, 0) * 3], 150);
    }
    // Unsharp at a step edge: the bright side rises, the dark side stays.
    {
        VolumeData v;
        fillVolume(v, 8, 3, 3, false, [](int x, int, int) {
            const unsigned char c = x < 4 ? 50 : 200;
            return std::array<unsigned char, 3>{c, c, c};
        });
        VolumeFilter f;
        f.volume = &v;
        // At column 3 the blur is brighter than the voxel, and the negative difference leaves 50
        // as it is. At column 4 the blur is darker, so the voxel is raised above 200. Column 7
        // sees nothing but 200 in its clamped window and does not change.
        f.unsharpMask(3, 1.0, 1);
        EXPECT_EQ(v.voxels[v.index(3, 1, 1) * 3], 50);
        EXPECT_GT(v.voxels[v.index(4, 1, 1) * 3], 200);
        EXPECT_EQ(v.voxels[v.index(7, 1, 1) * 3], 200);
    }
}

TEST(VolumeFilter, InteriorMedianLeavesFacesAndGreenAndBlue)
{
    VolumeData v;
    randomVolume(v, 7, 6, 5, 9);
    const Box in = snapshot(v);
    Bytes out;
    const std::string printed = printedBy([&] { out = filtered(in, [](VolumeFilter& f) { f.medianInterior(1); }); });
    EXPECT_NE(printed.find("\r\r Progress = 50.00"), std::string::npos);
    EXPECT_NE(printed.find("\r\r Progress = 100.00"), std::string::npos);
    // Starts as a copy of the input, so the faces, green and blue are expected unchanged; the
    // loops then replace red where no coordinate lies on a face.
    Bytes want = in.v;
    for (int z = 1; z < 4; ++z)
        for (int y = 1; y < 5; ++y)
            for (int x = 1; x < 6; ++x) {
                std::vector<int> s;
                // The window stays in the slice even though the first and last slices are skipped,
                // so there are nine samples and s[4] is the middle one. They come from the input
                // and not from want, so no median feeds into the next.
                window(1, false, [&](int dx, int dy, int) { s.push_back(in.at(x + dx, y + dy, z, 0)); });
                std::sort(s.begin(), s.end());
                in.out(want, x, y, z, 0) = static_cast<unsigned char>(s[4]);
            }
    EXPECT_EQ(firstDifference(out, want), -1);
}

TEST(VolumeFilter, CornerMeasureEqualsItsDirectFormAndNeedsSevenVoxels)
{
    VolumeData v;
    randomVolume(v, 9, 8, 9, 4);
    // The table maps each value to itself, so the mask depends on the voxel value alone: 127
    // becomes 0 and 128 becomes 255. It is static because the lambda hands out a pointer that must
    // stay valid after it returns.
    VolumeFilter::thresholdMask(v, [] {
        static unsigned char lut[256][3];
        for (int i = 0; i < 256; ++i)
            lut[i][0] = lut[i][1] = lut[i][2] = static_cast<unsigned char>(i);
        return lut;
    }(), 127);
    const Box mask = snapshot(v);
    for (std::size_t i = 0; i < mask.v.size(); ++i)
        ASSERT_TRUE(mask.v[i] == 0 || mask.v[i] == 255);
    Bytes out;
    const std::string printed = printedBy([&] { out = filtered(mask, [](VolumeFilter& f) { f.harrisCorners(); }); });
    EXPECT_NE(printed.find("max: "), std::string::npos);
    EXPECT_EQ(firstDifference(out, referenceHarris(mask)), -1);
    // Guards against a match of two all-zero results. At 9 x 8 x 9 there are 3 * 2 * 3 = 18 voxels
    // far enough from the faces to be measured.
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](unsigned char b) { return b != 0; }));

    // One side of 6 is enough to leave no voxel to measure. The input is random, so an all-zero
    // result shows that the filter clears the volume and does not leave the old bytes in place.
    VolumeData small;
    randomVolume(small, 6, 9, 9, 4);
    const Box in = snapshot(small);
    printedBy([&] { out = filtered(in, [](VolumeFilter& f) { f.harrisCorners(); }); });
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](unsigned char b) { return b == 0; }));
}

TEST(VolumeFilter, ThresholdAtOrAboveEveryTableValueGivesBlack)
{
    VolumeData v;
    randomVolume(v, 5, 5, 5, 3);
    static unsigned char lut[256][3];
    // Sets the red column alone; the other two are 0 because the array is static. With value and
    // threshold both 200, black output shows that a voxel must exceed the threshold to turn white.
    for (int i = 0; i < 256; ++i)
        lut[i][0] = 200;
    VolumeFilter::thresholdMask(v, lut, 200);
    const Bytes out = bytesOf(v);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](unsigned char b) { return b == 0; }));
}

TEST(VolumeFilter, CancelKeepsTheSlicesWrittenAndLabelsEachDialogue)
{
    // A filter call with the dialogue text and step count it must report; the total is 6 in each
    // row because the test volume has six slices.
    struct Row
    {
        const char* label;
        int total;
        std::function<void(VolumeFilter&)> run;
    };
    const std::vector<Row> rows = {
        {"Applying Mean Filter...", 6, [](VolumeFilter& f) { f.mean(1, 1); }},
        {"Applying Median Filter...", 6, [](VolumeFilter& f) { f.median(1, 0); }},
        {"Computing Gaussian Smooth...", 6, [](VolumeFilter& f) { f.gaussian(3, 1.0, 1); }},
        {"Applying Unsharp Mask...", 6, [](VolumeFilter& f) { f.unsharpMask(3, 1.0, 1); }},
    };
    VolumeData v;
    randomVolume(v, 7, 5, 6, 12);
    const Box in = snapshot(v);
    for (const Row& row : rows) {
        // The full run comes before the recorder exists, so its dialogue is not recorded and the
        // cancelled run is the one operation counted below.
        const Bytes full = filtered(in, row.run);
        RecordingFeedback feedback;
        feedback.cancelAt(2);
        Bytes cancelled;
        printedBy([&] { cancelled = filtered(in, row.run); });
        ASSERT_EQ(feedback.operations.size(), 1u) << row.label;
        const auto& op = *feedback.operations[0];
        EXPECT_EQ(op.options.label, QString::fromLatin1(row.label));
        EXPECT_EQ(op.options.steps, row.total);
        EXPECT_EQ(op.values.front(), 0);
        // Even after a cancel at 2 the last reported value is the full total and the operation is
        // marked finished, so a dialogue is not left open halfway.
        EXPECT_EQ(op.values.back(), row.total);
        EXPECT_TRUE(op.finished);
        const std::size_t slice = std::size_t(in.w) * in.h * 3;
        // A slice is 7 * 5 * 3 = 105 bytes, so the first 210 must equal the full run and the rest
        // the input. This holds only if slices are written in order and their windows read
        // unfiltered values, also from slices already written.
        EXPECT_TRUE(std::equal(cancelled.begin(), cancelled.begin() + 2 * slice, full.begin())) << row.label;
        EXPECT_TRUE(std::equal(cancelled.begin() + 2 * slice, cancelled.end(), in.v.begin() + 2 * slice))
            << row.label;
    }

    // The corner measure's dialogue counts depth - 3 and starts at slice 3.
    VolumeData big;
    randomVolume(big, 9, 9, 10, 2);
    RecordingFeedback feedback;
    printedBy([&] {
        VolumeFilter f;
        f.volume = &big;
        f.harrisCorners();
    });
    ASSERT_EQ(feedback.operations.size(), 1u);
    EXPECT_EQ(feedback.operations[0]->options.label, QStringLiteral("Computing Harris Corner Detector..."));
    EXPECT_EQ(feedback.operations[0]->options.steps, 7);
    // At depth 10 the measured slices are 3 to 6. Each reports its own index, and the closing
    // value 7 equals the step count.
    EXPECT_EQ(feedback.operations[0]->values, (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST(VolumeFilter, WithoutVoxelsOrWidthNothingHappens)
{
    VolumeData empty;
    VolumeFilter f;
    f.volume = &empty;
    // One recorder covers both halves of the test: neither an empty volume nor a width of 0 may
    // open a dialogue, so these calls have to return before any progress starts.
    RecordingFeedback feedback;
    f.mean(1, 1);
    f.median(1, 1);
    f.gaussian(3, 1.0, 1);
    f.harrisCorners();
    EXPECT_TRUE(feedback.operations.empty());

    VolumeData v;
    randomVolume(v, 4, 4, 4, 1);
    const Bytes before = bytesOf(v);
    f.volume = &v;
    f.gaussian(0, 1.0, 1);
    f.unsharpMask(0, 1.0, 0);
    EXPECT_EQ(bytesOf(v), before);
    EXPECT_TRUE(feedback.operations.empty());
}
