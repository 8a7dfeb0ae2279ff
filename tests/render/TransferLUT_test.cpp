// The lookup-table rules and the renderer's table operations, headless: a
// renderer without voxels builds its tables but uploads nothing.
#include "TransferLUT.h"
#include "VolumeData.h"
#include "VolumeRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace TransferLUT;

namespace {

// A curve whose sample i has graph height y (input i, output 256 - y).
std::vector<Vector> curveOf(const std::vector<float>& heights)
{
    std::vector<Vector> curve;
    for (size_t i = 0; i < heights.size(); ++i)
        curve.emplace_back(float(i), heights[i], 0.0f);
    return curve;
}

// The identity curve: sample i gives source i.
std::vector<Vector> identityCurve()
{
    std::vector<float> h(256);
    for (int i = 0; i < 256; ++i)
        h[size_t(i)] = float(255 - i);
    return curveOf(h);
}

// Sample i gives source value f(i) exactly.
template <class F>
std::vector<Vector> curveGiving(F f)
{
    std::vector<float> h(256);
    for (int i = 0; i < 256; ++i)
        h[size_t(i)] = float(255 - f(i));
    return curveOf(h);
}

// Records what the renderer sends to the editor.
class RecordingSink : public HistogramSink
{
public:
    int histogramMode() const override { return mode; }
    double* histogramBins() override { return bins; }
    void updateHistogramView() override { ++repaints; }

    int mode = TF_L;
    double bins[256] = {};
    int repaints = 0;
};

} // namespace

TEST(EntryRule, BrightnessContrastAndClampTable)
{
    struct Case {
        int s, b, c, expected;
    } cases[] = {
        {128, 100, 100, 128}, {128, 200, 100, 255}, // brightness 200 doubles: 256 clamps
        {15, 100, 200, 225},  {16, 100, 200, 255},  // contrast 200 squares
        {0, 100, 0, 1},       {200, 100, 0, 1},     // contrast 0: powf(x, 0) = 1, also for 0
        {255, 50, 100, 127},  {3, 33, 100, 0},      // products truncated toward zero
        {255, 100, 100000, 255},                    // a power beyond int range clamps
        {100, -100, 50, 0},                         // NaN from a negative base becomes 0
    };
    for (const Case& k : cases)
        EXPECT_EQ(entryValue(k.s, k.b, k.c), k.expected) << k.s << " " << k.b << " " << k.c;
}

TEST(EntryRule, ThresholdsKeepOnlyEntriesAboveMinUpToMax)
{
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(renderedEntry(i, 77, 10, 20), (i >= 11 && i <= 20) ? 77 : 0) << i;
    EXPECT_EQ(renderedEntry(0, 77, 0, 255), 0);
    EXPECT_EQ(renderedEntry(255, 77, 0, 255), 77);
}

TEST(CurveRule, SourceFromGraphHeightIsClampedToAByte)
{
    struct Case {
        double y;
        int s;
    } cases[] = {
        {55.4, 200}, {55.5, 199}, {0.0, 255}, {255.0, 0},
        // The editor's first sample sits at 256: without the clamp s is -1.
        {256.0, 0}, {255.6, 0}, {1000.0, 0}, {-3.0, 255},
    };
    for (const Case& k : cases)
        EXPECT_EQ(curveSource(k.y), k.s) << k.y;
}

TEST(OpacityCorrection, ExponentFollowsSlicesPerVoxel)
{
    EXPECT_FLOAT_EQ(opacityExponent(512, 256), 0.5f);
    EXPECT_FLOAT_EQ(opacityExponent(128, 256), 2.0f);
    EXPECT_FLOAT_EQ(opacityExponent(256, 256), 1.0f);

    unsigned char in[256][3], out[256][3];
    for (int i = 0; i < 256; ++i)
        in[i][0] = in[i][1] = in[i][2] = (unsigned char)i;
    struct Case {
        float e;
        int a, expected;
    } cases[] = {{0.5f, 128, 75}, {0.5f, 64, 34}, {0.5f, 255, 255}, {0.5f, 0, 0},
                 {2.0f, 128, 191}, {1.0f, 200, 200}};
    for (const Case& k : cases) {
        correctOpacity(in, k.e, out);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(out[k.a][c], k.expected) << "e " << k.e << " a " << k.a;
    }
}

TEST(Grouping, LuminanceAndOpacityStandForTheirChannelModes)
{
    int g[4];
    ASSERT_EQ(parameterGroup(TF_L, g), 4);
    EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{1, 3, 4, 5}));
    ASSERT_EQ(parameterGroup(TF_LA, g), 4);
    EXPECT_EQ(std::vector<int>(g, g + 4), (std::vector<int>{2, 6, 7, 8}));
    ASSERT_EQ(parameterGroup(TF_GA, g), 1);
    EXPECT_EQ(g[0], TF_GA);
}

class Tables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        r = std::make_unique<VolumeRenderer>();
        r->volume = &volume; // no voxels: the uploads do nothing
        r->transferEditor = &sink;
    }
    VolumeData volume;
    RecordingSink sink;
    std::unique_ptr<VolumeRenderer> r;
};

TEST_F(Tables, DefaultBrightContrastCopiesTheCurveAndZeroesEntryZero)
{
    r->setCurveLUT(curveGiving([](int i) { return (i * 7) % 256; }), 256, 0, TF_L);
    r->setBrightContrast(TF_L, 100, 100);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(r->colourLUT[i][c], i == 0 ? 0 : r->colourCurveLUT[i][0]) << i;
    // The other table and the opacity parameters are untouched.
    EXPECT_EQ(r->alphaLUT[9][0], 9);
    EXPECT_EQ(r->brightness[TF_LA - 1], 100);
}

TEST_F(Tables, CurveModesWriteTheirTableAndChannels)
{
    struct Case {
        int mode;
        bool opacity;
        int channels; // bit mask
    } cases[] = {{TF_L, false, 7}, {TF_LA, true, 7}, {TF_R, false, 1}, {TF_G, false, 2},
                 {TF_B, false, 4}, {TF_RA, true, 1}, {TF_GA, true, 2}, {TF_BA, true, 4}};
    for (const Case& k : cases) {
        SetUp();
        r->setCurveLUT(curveGiving([](int) { return 40; }), 256, 0, k.mode);
        for (int c = 0; c < 3; ++c) {
            const bool written = (k.channels >> c) & 1;
            const auto& curve = k.opacity ? r->alphaCurveLUT : r->colourCurveLUT;
            const auto& rendered = k.opacity ? r->alphaLUT : r->colourLUT;
            const auto& other = k.opacity ? r->colourLUT : r->alphaLUT;
            EXPECT_EQ(curve[100][c], written ? 40 : 100) << k.mode << " channel " << c;
            EXPECT_EQ(rendered[100][c], written ? 40 : 100) << k.mode << " channel " << c;
            EXPECT_EQ(rendered[255][c], written ? 40 : 255) << k.mode << " channel " << c;
            EXPECT_EQ(other[100][c], 100) << k.mode;
        }
    }
}

TEST_F(Tables, CurveOfTheEditorWithItsFirstSampleAtTheBottomGivesZero)
{
    // The default curve starts at (0, 256): source 0, not -1.
    std::vector<Vector> curve = identityCurve();
    curve[0].y = 256.0f;
    r->setBrightContrast(TF_LA, 100, 50); // powf(-1, 0.5) would be NaN
    r->setCurveLUT(curve, 256, 0, TF_LA);
    EXPECT_EQ(r->alphaCurveLUT[0][0], 0);
    EXPECT_EQ(r->alphaCurveLUT[255][0], 15); // sqrt(255) truncated
}

TEST_F(Tables, AnyChannelInvertFlagInvertsEveryCurveOnce)
{
    // Each flag alone: those of R, G, B, RA, GA and BA invert, L and LA do not.
    for (int flag = TF_L; flag <= TF_BA; ++flag) {
        SCOPED_TRACE(testing::Message() << "flag of mode " << flag);
        SetUp();
        r->invert[flag - 1] = 1;
        const int expected = flag >= TF_R ? 215 : 40;
        r->setCurveLUT(curveGiving([](int) { return 40; }), 256, 0, TF_L);
        EXPECT_EQ(r->colourCurveLUT[7][0], expected);
        EXPECT_EQ(r->colourCurveLUT[7][1], expected);
        EXPECT_EQ(r->colourCurveLUT[7][2], expected);
        r->setCurveLUT(curveGiving([](int) { return 40; }), 256, 0, TF_G);
        EXPECT_EQ(r->colourCurveLUT[7][1], expected); // once, like red and blue
        r->setCurvesLUT(curveGiving([](int) { return 40; }), curveGiving([](int) { return 50; }),
                        curveGiving([](int) { return 60; }), curveGiving([](int) { return 70; }),
                        curveGiving([](int) { return 80; }), curveGiving([](int) { return 90; }), 256, 0);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(r->colourCurveLUT[7][c], flag >= TF_R ? 215 - 10 * c : 40 + 10 * c) << c;
            EXPECT_EQ(r->alphaCurveLUT[7][c], flag >= TF_R ? 185 - 10 * c : 70 + 10 * c) << c;
        }
    }
}

TEST_F(Tables, SixCurvesUseTheirOwnParameters)
{
    r->brightness[TF_GA - 1] = 200;
    r->thresholdMin[TF_B - 1] = 50;
    auto c = curveGiving([](int) { return 100; });
    r->setCurvesLUT(c, c, c, c, c, c, 256, 0);
    EXPECT_EQ(r->colourLUT[30][0], 100);
    EXPECT_EQ(r->colourLUT[30][2], 0);  // below B's threshold
    EXPECT_EQ(r->colourLUT[60][2], 100);
    EXPECT_EQ(r->alphaCurveLUT[30][1], 200);
    EXPECT_EQ(r->alphaLUT[30][1], 200);
    EXPECT_EQ(r->alphaLUT[30][0], 100);
}

TEST_F(Tables, BrightContrastAndThresholdStoreForTheGroupAndRebuildFromTheCurveTable)
{
    r->setThreshold(TF_L, 10, 20);
    for (int m : {TF_L, TF_R, TF_G, TF_B}) {
        EXPECT_EQ(r->thresholdMin[m - 1], 10);
        EXPECT_EQ(r->thresholdMax[m - 1], 20);
    }
    EXPECT_EQ(r->thresholdMax[TF_LA - 1], 255);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(r->colourLUT[i][1], (i >= 11 && i <= 20) ? i : 0) << i;

    r->setBrightContrast(TF_LA, 200, 100);
    for (int m : {TF_LA, TF_RA, TF_GA, TF_BA})
        EXPECT_EQ(r->brightness[m - 1], 200);
    EXPECT_EQ(r->brightness[TF_R - 1], 100);
    EXPECT_EQ(r->alphaLUT[100][2], 200);
    EXPECT_EQ(r->alphaCurveLUT[100][2], 100); // the curve table is kept

    // A single channel mode stores only its own pair and rebuilds its channel.
    r->setBrightContrast(TF_GA, 50, 100);
    EXPECT_EQ(r->brightness[TF_GA - 1], 50);
    EXPECT_EQ(r->brightness[TF_RA - 1], 200);
    EXPECT_EQ(r->alphaLUT[100][1], 50);
    EXPECT_EQ(r->alphaLUT[100][0], 200);
    // Thresholds reuse the brightness already stored for the mode.
    r->setThreshold(TF_GA, 0, 150);
    EXPECT_EQ(r->alphaLUT[100][1], 50);
    EXPECT_EQ(r->alphaLUT[200][1], 0);
}

// Curve tables whose columns differ: a single channel mode's brightness or
// threshold rebuilds its own column from its own curve column, and only it.
TEST_F(Tables, SingleChannelRebuildsReadAndWriteOnlyTheirOwnColumn)
{
    const int modes[6] = {TF_R, TF_G, TF_B, TF_RA, TF_GA, TF_BA};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(testing::Message() << "mode " << modes[k]);
        SetUp();
        r->setCurvesLUT(curveGiving([](int) { return 10; }), curveGiving([](int) { return 20; }),
                        curveGiving([](int) { return 30; }), curveGiving([](int) { return 40; }),
                        curveGiving([](int) { return 50; }), curveGiving([](int) { return 60; }), 256, 0);
        r->setBrightContrast(modes[k], 200, 100);
        r->setThreshold(modes[k], 0, 150);
        for (int j = 0; j < 6; ++j) {
            const auto& rendered = j < 3 ? r->colourLUT : r->alphaLUT;
            const int base = 10 * (j + 1);
            EXPECT_EQ(rendered[100][j % 3], j == k ? 2 * base : base) << "column of mode " << modes[j];
            EXPECT_EQ(rendered[200][j % 3], j == k ? 0 : base) << "column of mode " << modes[j];
        }
    }
}

TEST_F(Tables, ModesOutsideTheTableChangeNothingButStillRefreshTheHistogram)
{
    unsigned char before[256][3];
    std::memcpy(before, r->colourLUT, sizeof before);
    for (int mode : {0, 9, -1}) {
        const int repaints = sink.repaints;
        r->setCurveLUT(curveGiving([](int) { return 3; }), 256, 0, mode);
        r->setBrightContrast(mode, 10, 10);
        r->setThreshold(mode, 100, 101);
        EXPECT_EQ(sink.repaints, repaints + 3);
    }
    EXPECT_EQ(std::memcmp(before, r->colourLUT, sizeof before), 0);
    EXPECT_EQ(r->brightness[0], 100);
}

TEST_F(Tables, InvertTwiceRestoresAndPicksTheTableByMode)
{
    r->setCurveLUT(curveGiving([](int i) { return (i * 3) % 256; }), 256, 0, TF_L);
    unsigned char before[256][3];
    std::memcpy(before, r->colourLUT, sizeof before);
    r->invertLUT(TF_L);
    EXPECT_EQ(r->colourLUT[0][0], 255);
    EXPECT_EQ(r->alphaLUT[5][0], 5);
    r->invertLUT(TF_L);
    EXPECT_EQ(std::memcmp(before, r->colourLUT, sizeof before), 0);
    r->invertLUT(TF_R); // every mode but L means the opacity table
    EXPECT_EQ(r->alphaLUT[5][0], 250);
    EXPECT_EQ(r->colourCurveLUT[5][0], 15);
    EXPECT_EQ(r->invert[0], 0);
}

TEST_F(Tables, InvertFlagsAndTransferParametersAreOnlyStored)
{
    r->setInvertFlags(TF_R, 2);
    for (unsigned char f : r->invert)
        EXPECT_EQ(f, 1);
    EXPECT_EQ(r->colourLUT[9][0], 9);
    r->setInvertFlags(TF_R, 0);
    for (unsigned char f : r->invert)
        EXPECT_EQ(f, 0);

    r->setTransferParameters(1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 21, 31, 22, 32, 23, 33, 24, 34, 25, 35, 26,
                             36, true, false, false, false, false, true);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(r->thresholdMin[2 + k], 1 + k);
        EXPECT_EQ(r->thresholdMax[2 + k], 11 + k);
        EXPECT_EQ(r->brightness[2 + k], 21 + k);
        EXPECT_EQ(r->contrast[2 + k], 31 + k);
    }
    EXPECT_EQ(r->thresholdMin[0], 0); // L and LA keep theirs
    EXPECT_EQ(r->colourLUT[0][0], 0);
    EXPECT_EQ(r->colourLUT[9][0], 9); // nothing rebuilt

    // Each invert flag alone lands on its own mode.
    for (int k = 0; k < 6; ++k) {
        bool inv[6] = {};
        inv[k] = true;
        r->setTransferParameters(0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 100, 100, 100, 100, 100, 100, 100,
                                 100, 100, 100, 100, 100, inv[0], inv[1], inv[2], inv[3], inv[4], inv[5]);
        for (int m = TF_R; m <= TF_BA; ++m)
            EXPECT_EQ(r->invert[m - 1], m == TF_R + k ? 1 : 0) << "flag " << k << " mode " << m;
    }
}

TEST_F(Tables, HistogramThroughTheTablesOrStraight)
{
    for (int v = 0; v < 256; ++v) {
        volume.histRGB[v][0] = 1000 + v;
        volume.histRGB[v][1] = 2 * v;
        volume.histRGB[v][2] = 3.7;
    }
    // Red through a table whose red channel is all 0: every count in bin 0.
    for (auto& e : r->colourLUT)
        e[0] = 0;
    sink.mode = TF_R;
    r->updateHistogram();
    double total = 0;
    for (int v = 0; v < 256; ++v)
        total += 1000 + v;
    EXPECT_EQ(sink.bins[0], total);
    EXPECT_EQ(sink.bins[1], 0);

    // Luminance through the identity opacity table sums the three (truncated) counts.
    sink.mode = TF_LA;
    r->updateHistogram();
    EXPECT_EQ(sink.bins[10], 1010 + 20 + 3);

    // A mode outside 1-8 keeps the bin indices and leaves the bins alone.
    sink.bins[5] = -1;
    sink.mode = 0;
    r->updateHistogram();
    EXPECT_EQ(sink.bins[5], -1);

    r->lutHistogram = 0;
    sink.mode = TF_G;
    r->updateHistogram();
    EXPECT_EQ(sink.bins[7], 14);
    EXPECT_EQ(sink.bins[0], 0);
    EXPECT_GT(sink.repaints, 3);
}

// One value 10 in the volume, with counts that differ per channel, through
// tables whose columns differ per channel: each mode's bins hold its own
// channel's count at its own column's entry, and nothing anywhere else.
TEST_F(Tables, HistogramOfEachModeReadsItsOwnChannelAndColumn)
{
    const double counts[3] = {1, 20, 300};
    for (int c = 0; c < 3; ++c) {
        volume.histRGB[10][c] = counts[c];
        r->colourLUT[10][c] = (unsigned char)(11 + c);
        r->alphaLUT[10][c] = (unsigned char)(21 + c);
    }
    struct Case {
        int mode;
        std::vector<std::pair<int, double>> throughTables; // bin, count
        std::vector<std::pair<int, double>> straight;
    } cases[] = {
        {TF_L, {{11, 1}, {12, 20}, {13, 300}}, {{10, 321}}},
        {TF_LA, {{21, 1}, {22, 20}, {23, 300}}, {{10, 321}}},
        {TF_R, {{11, 1}}, {{10, 1}}},
        {TF_G, {{12, 20}}, {{10, 20}}},
        {TF_B, {{13, 300}}, {{10, 300}}},
        {TF_RA, {{21, 1}}, {{10, 1}}},
        {TF_GA, {{22, 20}}, {{10, 20}}},
        {TF_BA, {{23, 300}}, {{10, 300}}},
    };
    for (const Case& k : cases)
        for (int lut : {1, 0}) {
            SCOPED_TRACE(testing::Message() << "mode " << k.mode << " through the tables " << lut);
            r->lutHistogram = lut;
            sink.mode = k.mode;
            r->updateHistogram();
            double expected[256] = {};
            for (const auto& [bin, count] : lut ? k.throughTables : k.straight)
                expected[bin] = count;
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(sink.bins[i], expected[i]) << "bin " << i;
        }
}

TEST(TablesWithoutEditor, HistogramIsSkippedAndTablesStillBuilt)
{
    VolumeRenderer r;
    r.setThreshold(TF_L, 100, 255);
    EXPECT_EQ(r.colourLUT[50][0], 0);
    r.updateHistogram();
}
