// The volume edits: collapse and 16-to-8-bit remap, value by value and over
// small volumes, cancelled at a slice, and the same bytes on one thread as on
// every core.
#include "Feedback.h"
#include "Parallel.h"
#include "RecordingFeedback.h"
#include "VOLIO.h"
#include "VolumeData.h"
#include "VolumeEdit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A w x h x d volume of zero voxels.
void makeVolume(VolumeData& v, int w, int h, int d)
{
    // allocateBuffer returns zeroed memory, which is what makes the voxels start black, and the
    // volume takes over the buffer.
    v.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(w, h, d)));
    v.width = v.sourceWidth = w;
    v.height = v.sourceHeight = h;
    v.depth = v.sourceDepth = d;
}

// The same with 16-bit slices holding value(x, y, z).
void make16(VolumeData& v, int w, int h, int d, unsigned short (*value)(int x, int y, int z))
{
    makeVolume(v, w, h, d);
    // A failed ASSERT returns from this helper only, not from the test that called it.
    ASSERT_TRUE(v.allocateSlices16(d, std::size_t(w) * h));
    v.is16bit = true;
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v.slices16[z][y * w + x] = value(x, y, z);
}

// An opacity curve whose output (65536 - y) at input v is out(v).
std::vector<Vector> curve(float (*out)(int v))
{
    // The graph's y runs downwards: output 0 lies at y = 65536 and output 65536 at y = 0. There is
    // one sample for each 16-bit value.
    std::vector<Vector> c(VolumeEdit::remapCurveSamples);
    for (int v = 0; v < 65536; ++v)
        c[std::size_t(v)] = Vector(float(v), 65536.0f - out(v), 0.0f);
    return c;
}

// A silent progress that can be cancelled at step k.
struct Steps : Progress
{
    // A negative value means never cancel.
    int cancelAt = -1;
    std::vector<int> values;
    void setValue(int s) override { values.push_back(s); }
    // Becomes true once more than cancelAt steps have been reported. As steps count from 0,
    // cancelAt = 2 fires after 0, 1 and 2, that is with slices 0 and 1 done.
    bool wasCanceled() override { return cancelAt >= 0 && int(values.size()) > cancelAt; }
    void raise() override {}
};

const unsigned char* voxel(const VolumeData& v, int x, int y, int z) { return v.voxels + std::size_t(v.index(x, y, z)) * 3; }

} // namespace

// The mean is truncated and zero channels do not count: (200, 100, 0) gives 300 / 2 = 150, (1, 1,
// 2) gives 4 / 3, so 1, and (255, 254, 0) gives 254.
TEST(VolumeEdit, CollapseGivesTheMeanOfTheNonZeroChannels)
{
    struct Case
    {
        int r, g, b, expected;
    };
    const Case cases[] = {
        {200, 100, 0, 150}, {10, 0, 0, 10},   {255, 255, 255, 255}, {0, 0, 0, 0},
        {1, 2, 0, 1},       {0, 0, 7, 7},     {1, 1, 2, 1},         {255, 254, 0, 254},
        {0, 255, 1, 128},   {100, 0, 101, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolumeEdit::collapsedValue((unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b), c.expected)
            << c.r << " " << c.g << " " << c.b;
    // The table against the rule in single precision for every voxel.
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 7) {
                const int s = r + g + b, n = (r != 0) + (g != 0) + (b != 0);
                // s is 0 exactly when n is 0, so the test on s also keeps 0 / 0 out of the
                // division.
                const int want = s == 0 ? 0 : int(float(s) / float(n));
                ASSERT_EQ(VolumeEdit::collapsedValue((unsigned char)r, (unsigned char)g, (unsigned char)b), want);
            }
}

TEST(VolumeEdit, CollapseRewritesEverySliceAndAStepPerSlice)
{
    VolumeData v;
    makeVolume(v, 3, 2, 4);
    // Six colours fill one 3 x 2 slice, and each slice gets the same six. The last, (9, 0, 3),
    // collapses to 12 / 2 = 6.
    const unsigned char colours[6][3] = {{200, 100, 0}, {10, 0, 0}, {0, 0, 0}, {1, 2, 0}, {255, 255, 255}, {9, 0, 3}};
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 6; ++i)
            std::memcpy(v.voxels + (std::size_t(z) * 6 + i) * 3, colours[i], 3);
    Steps progress;
    EXPECT_EQ(VolumeEdit::collapse(v, progress), 4);
    // One step for each slice, counted from 0, and a closing step equal to the slice count. The
    // return value is the number of slices done.
    EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 2, 3, 4}));
    const int expected[6] = {150, 10, 0, 1, 255, 6};
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 6; ++i)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(v.voxels[(std::size_t(z) * 6 + i) * 3 + c], expected[i]) << z << " " << i;
}

TEST(VolumeEdit, CancelledCollapseKeepsTheSlicesDoneAndLeavesTheRest)
{
    for (int threads : {1, 0}) {
        // limitThreads returns the previous limit, which is put back below so that it does not
        // carry over into other tests.
        const int previous = Parallel::limitThreads(threads);
        // Covers a cancel before the first slice, one in the middle, and one that comes only after
        // all five slices are done.
        for (int k : {0, 2, 5}) {
            VolumeData v;
            makeVolume(v, 4, 3, 5);
            // Blue stays 0 from the zeroed buffer, so a finished voxel reads 150 three times and
            // an untouched one 200, 100, 0.
            for (std::size_t i = 0; i < std::size_t(4 * 3 * 5); ++i) {
                v.voxels[i * 3] = 200;
                v.voxels[i * 3 + 1] = 100;
            }
            Steps progress;
            progress.cancelAt = k;
            EXPECT_EQ(VolumeEdit::collapse(v, progress), k);
            // The closing step is reported even when the collapse was cancelled at slice 0.
            EXPECT_EQ(progress.values.back(), 5) << "the last step is the slice count";
            for (int z = 0; z < 5; ++z) {
                const unsigned char* p = voxel(v, 1, 1, z);
                // The slices done must be exactly the first k, with several threads too: no gap
                // before k and no slice rewritten from k on.
                if (z < k)
                    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{150, 150, 150})) << z;
                else
                    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{200, 100, 0})) << z;
            }
        }
        Parallel::limitThreads(previous);
    }
}

// A value inside the window takes its own curve sample, and the output is scaled to (output - min)
// / (max - min) * 255 and truncated: 2000 in 1000..3000 gives 127.5, so 127. A value outside takes
// the sample at 0 instead, which need not be black: with the top curve it gives 255. A window of
// zero width gives 0, with no division by its range.
TEST(VolumeEdit, RemapTableFollowsTheWindowAndTheCurve)
{
    // Output equal to the input value: the identity curve.
    const std::vector<Vector> identity = curve([](int v) { return float(v); });
    // Its output of 65536 lies above every window used here, so the scaled result has to be held
    // to 255.
    const std::vector<Vector> top = curve([](int) { return 65536.0f; });
    struct Case
    {
        const char* what;
        int minO, maxO;
        const std::vector<Vector>* opa;
        int value, expected;
    };
    const Case cases[] = {
        {"output 2000 in 1000..3000", 1000, 3000, &identity, 2000, 127},
        {"output 3000 in 1000..3000", 1000, 3000, &identity, 3000, 255},
        {"output at the window's bottom", 1000, 3000, &identity, 1000, 0},
        {"output 1001", 1000, 3000, &identity, 1001, 0},
        {"output 1009 (9 / 2000 x 255 = 1.15)", 1000, 3000, &identity, 1009, 1},
        {"value above max_o uses the sample at 0", 1000, 3000, &identity, 3001, 0},
        {"value below min_o uses the sample at 0", 1000, 3000, &identity, 999, 0},
        {"top of the graph gives 255", 0, 65535, &top, 17, 255},
        {"outside the window the top curve's sample at 0", 100, 200, &top, 50000, 255},
        {"zero-width window", 500, 500, &identity, 500, 0},
        {"zero-width window, top curve", 500, 500, &top, 500, 0},
        {"full window", 0, 65535, &identity, 65535, 255},
    };
    for (const Case& c : cases) {
        const auto table = VolumeEdit::remapTable(c.minO, c.maxO, *c.opa);
        EXPECT_EQ(table[std::size_t(c.value)], c.expected) << c.what;
    }
}

TEST(VolumeEdit, RemapTableClampsCurvesOutsideTheGraph)
{
    // Samples below the graph's bottom (negative output), far above its top,
    // and not a number: every index stays within 0..255 and nothing is
    // undefined (UBSan watches the conversions).
    std::vector<Vector> wild = curve([](int v) { return float(v % 3 == 0 ? -5000 : 1.0e12); });
    // Sample 7 had the output 1.0e12 and would give 255, so the 0 expected below comes from the
    // NaN.
    wild[7].y = std::nanf("");
    const auto table = VolumeEdit::remapTable(0, 65535, wild);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 255);
    EXPECT_EQ(table[7], 0);
    // A window whose max lies below its min wraps its range; values are all
    // outside it and take the sample at 0.
    const auto wrapped = VolumeEdit::remapTable(3000, 1000, curve([](int) { return 4000.0f; }));
    for (int v : {0, 999, 2000, 3001, 65535})
        EXPECT_EQ(wrapped[std::size_t(v)], wrapped[0]);
}

TEST(VolumeEdit, RemapWritesRedAndGreenCountsEveryVoxelAndTheBorderCanBeCleared)
{
    VolumeData v;
    // Values run from 1000 to 4300, so the window 1000..3000 leaves some voxels outside.
    make16(v, 5, 4, 3, [](int x, int y, int z) { return (unsigned short)(1000 + 100 * x + 300 * y + 1000 * z); });
    // A non-zero filler, so that the blue channel reads 0 only if the remap writes it.
    std::memset(v.voxels, 77, VolumeData::voxelBytes(5, 4, 3));
    // A stale count. The sums below come out at 60 only if the remap clears the histogram before
    // counting.
    v.histRGB[9][1] = 1234.0;
    const std::vector<Vector> identity = curve([](int i) { return float(i); });
    Steps progress;
    EXPECT_EQ(VolumeEdit::remap16(v, 1000, 3000, identity, progress), 3);
    EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 2, 3}));
    const auto table = VolumeEdit::remapTable(1000, 3000, identity);
    double sums[3] = {0, 0, 0};
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const unsigned char* p = voxel(v, x, y, z);
                const int g = table[v.slices16[z][y * 5 + x]];
                ASSERT_EQ(p[0], g);
                ASSERT_EQ(p[1], g);
                ASSERT_EQ(p[2], 0);
            }
    for (int g = 0; g < 256; ++g)
        for (int c = 0; c < 3; ++c)
            sums[c] += v.histRGB[g][c];
    // Each channel's column counts every voxel once: 5 * 4 * 3 = 60.
    for (double s : sums)
        EXPECT_EQ(s, 5.0 * 4 * 3);
    EXPECT_EQ(v.histRGB[255][0], v.histRGB[255][2]) << "blue is counted at g as well";

    VOLIO io;
    // The VOLIO works on a volume it is merely pointed at; v is declared first and so outlives it.
    io.volume = &v;
    io.clear_border(1);
    for (int z = 0; z < 3; ++z)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // A border of 1 covers the outermost layer on all six sides, which leaves 3 * 2 *
                // 1 = 6 inner voxels.
                const bool face = x == 0 || y == 0 || z == 0 || x == 4 || y == 3 || z == 2;
                const unsigned char* p = voxel(v, x, y, z);
                if (face) {
                    ASSERT_EQ(p[0] + p[1] + p[2], 0) << x << y << z;
                }
            }
}

// A refused remap returns -1 before it has any effect: no progress step, and histogram and voxels
// as they were. The conditions therefore have to be checked before the histogram is cleared.
TEST(VolumeEdit, RemapRunsOnlyOnTheVolumesOwnSixteenBitSlices)
{
    const std::vector<Vector> identity = curve([](int i) { return float(i); });
    struct Case
    {
        const char* what;
        void (*spoil)(VolumeData&, std::vector<Vector>&);
    };
    // Each case breaks one condition of an otherwise valid call. The case without slices sets
    // is16bit again after the release, so that the flag cannot be the reason for the refusal.
    const Case cases[] = {
        {"not a 16-bit volume", [](VolumeData& v, std::vector<Vector>&) { v.is16bit = false; }},
        {"slices of another depth", [](VolumeData& v, std::vector<Vector>&) { v.depth = 2; }},
        {"no slices", [](VolumeData& v, std::vector<Vector>&) { v.releaseSlices16(); v.is16bit = true; }},
        {"a 256-point curve", [](VolumeData&, std::vector<Vector>& c) { c.resize(256); }},
        {"no voxels", [](VolumeData& v, std::vector<Vector>&) { v.replaceVoxels(nullptr); }},
    };
    for (const Case& c : cases) {
        VolumeData v;
        make16(v, 4, 4, 3, [](int, int, int) { return (unsigned short)2000; });
        // A copy, because one case shortens the curve and the later cases need it whole.
        std::vector<Vector> opa = identity;
        c.spoil(v, opa);
        // The size is that of the buffer as allocated, since one case has changed v.depth by now.
        // Another case has no buffer at all.
        if (v.voxels)
            std::memset(v.voxels, 9, VolumeData::voxelBytes(4, 4, 3));
        v.histRGB[5][0] = 42.0;
        Steps progress;
        EXPECT_EQ(VolumeEdit::remap16(v, 1000, 3000, opa, progress), -1) << c.what;
        EXPECT_TRUE(progress.values.empty()) << c.what;
        EXPECT_EQ(v.histRGB[5][0], 42.0) << c.what;
        if (v.voxels) {
            EXPECT_EQ(v.voxels[0], 9) << c.what;
        }
    }
}

TEST(VolumeEdit, CancelledRemapRewritesAndCountsOnlyTheSlicesBeforeTheCancel)
{
    VolumeData v;
    make16(v, 6, 5, 4, [](int x, int, int z) { return (unsigned short)(1500 + 200 * x + z); });
    std::memset(v.voxels, 200, VolumeData::voxelBytes(6, 5, 4));
    Steps progress;
    // Slices 0 and 1 are finished, slices 2 and 3 are not.
    progress.cancelAt = 2;
    EXPECT_EQ(VolumeEdit::remap16(v, 1000, 3000, curve([](int i) { return float(i); }), progress), 2);
    double sum = 0;
    for (int g = 0; g < 256; ++g)
        sum += v.histRGB[g][0];
    // Two slices of 6 * 5 = 30 voxels. After a cancel the histogram describes only the rewritten
    // part of the volume.
    EXPECT_EQ(sum, 2.0 * 30);
    // Blue tells the slices apart: 0 where the remap has written, the filler 200 where it has not.
    EXPECT_EQ(voxel(v, 3, 3, 1)[2], 0);
    EXPECT_EQ(voxel(v, 3, 3, 2)[2], 200);
}

TEST(VolumeEdit, OneThreadAndEveryCoreGiveTheSameBytes)
{
    // Runs both edits under the given thread limit and hands back the bytes and the histogram. The
    // input is computed from the position alone, so each run starts from the same data.
    auto run = [](int threads, std::vector<unsigned char>& collapsed, std::vector<unsigned char>& remapped,
                  std::vector<double>& hist) {
        const int previous = Parallel::limitThreads(threads);
        VolumeData a;
        // 23 slices do not divide evenly among 8 threads, so the shares are unequal.
        makeVolume(a, 37, 29, 23);
        const std::size_t bytes = VolumeData::voxelBytes(37, 29, 23);
        for (std::size_t i = 0; i < bytes; ++i)
            a.voxels[i] = (unsigned char)((i * 2654435761u) >> 13);
        Steps p1;
        VolumeEdit::collapse(a, p1);
        collapsed.assign(a.voxels, a.voxels + bytes);

        VolumeData b;
        // The mask keeps the value within 16 bits before the cast.
        make16(b, 37, 29, 23, [](int x, int y, int z) { return (unsigned short)((x * 7919 + y * 104729 + z * 13) & 0xffff); });
        Steps p2;
        // The remainder by 65537 spreads the outputs over 0..65536, so samples fall below, inside
        // and above the window 300..60000.
        VolumeEdit::remap16(b, 300, 60000, curve([](int i) { return float((i * 37) % 65537); }), p2);
        remapped.assign(b.voxels, b.voxels + bytes);
        // histRGB is one contiguous block of 256 * 3 doubles, copied here as a flat range.
        hist.assign(&b.histRGB[0][0], &b.histRGB[0][0] + 256 * 3);
        Parallel::limitThreads(previous);
    };
    std::vector<unsigned char> c1, r1, c8, r8;
    std::vector<double> h1, h8;
    run(1, c1, r1, h1);
    run(8, c8, r8, h8);
    EXPECT_EQ(c1, c8);
    EXPECT_EQ(r1, r8);
    // Exact comparison is right for these doubles: they hold whole counts, which add up without
    // rounding in whatever order threads contribute them.
    EXPECT_EQ(h1, h8);
}
