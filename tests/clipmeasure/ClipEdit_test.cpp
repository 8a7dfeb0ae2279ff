// Crop, inverse crop, recentre and realign of small volumes: which voxels
// each clears or moves, in the frames the render modes draw in, after a
// cancel at slice k, and the same bytes on one thread as on every core.
#include "ClipEdit.h"

#include "Feedback.h"
#include "Parallel.h"
#include "PlaneMotion.h"
#include "PlaneWidgetInCube.h"
#include "RecordingFeedback.h"
#include "VolumeData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace {

using Fill = std::function<bool(int x, int y, int z)>;

// A w x h x d volume whose voxels for which inside(x, y, z) holds are
// (x + 1, y + 1, z + 1) in the channels of the mask (bit 0 red, 1 green,
// 2 blue); the rest empty.
void makeVolume(VolumeData& v, int w, int h, int d, const Fill& inside, int channels = 7)
{
    // The loop below writes only the voxels inside the shape, so the empty ones rely on the new
    // buffer arriving zeroed. Replacing the buffer on each call also wipes what an earlier edit
    // left, which lets a test refill the same volume in a loop.
    v.replaceVoxels(VolumeData::allocateBuffer(VolumeData::voxelBytes(w, h, d)));
    v.width = v.sourceWidth = w;
    v.height = v.sourceHeight = h;
    v.depth = v.sourceDepth = d;
    v.maxRes = std::max({w, h, d});
    for (int z = 0; z < d; ++z)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (inside(x, y, z)) {
                    // The index is widened to size_t before the factor of three bytes per voxel.
                    // Adding 1 to the coordinates keeps voxels at coordinate 0 non-empty, and lets
                    // a test read from a byte where a voxel came from. A coordinate of 255 would
                    // wrap to 0, so sizes must stay at 255 or below; the largest used here is 64.
                    unsigned char* p = v.voxels + std::size_t(v.index(x, y, z)) * 3;
                    p[0] = (unsigned char)(channels & 1 ? x + 1 : 0);
                    p[1] = (unsigned char)(channels & 2 ? y + 1 : 0);
                    p[2] = (unsigned char)(channels & 4 ? z + 1 : 0);
                }
}

// Points at the red byte, with green and blue after it. There is no bounds check, and the pointer
// looks into the live buffer, so it shows the state after an edit and must not be kept across a
// refill.
const unsigned char* at(const VolumeData& v, int x, int y, int z)
{
    return v.voxels + std::size_t(v.index(x, y, z)) * 3;
}

// One non-zero byte in any channel makes a voxel non-empty, which is also what the edits under
// test are expected to count as content.
bool filled(const VolumeData& v, int x, int y, int z)
{
    const unsigned char* p = at(v, x, y, z);
    return (p[0] | p[1] | p[2]) != 0;
}

// A copy, not a view: taken before an edit it stays as it was and can be compared with the volume
// afterwards.
std::vector<unsigned char> bytes(const VolumeData& v)
{
    return std::vector<unsigned char>(v.voxels, v.voxels + VolumeData::voxelBytes(v.width, v.height, v.depth));
}

// The six planes on the faces of a box (the plane set's own construction).
std::vector<CutPlane> facePlanes(float sx, float sy, float sz)
{
    PlaneWidgetInCube set;
    set.init_box(sx, sy, sz);
    return set.planes;
}

const auto all = [](int, int, int) { return true; };

// Content in one channel alone and in pairs and all three: red, green, blue,
// red + green, green + blue, red + blue, all.
const int channelMasks[] = {1, 2, 4, 3, 6, 5, 7};

class ClipEditTest : public ::testing::Test
{
protected:
    // Written as *progress() in a call, the progress is a temporary that lives until the end of
    // that full expression. It therefore ends as the edit returns, before the next statement reads
    // what was recorded.
    std::unique_ptr<Progress> progress(int steps = 0)
    {
        return Feedback::startProgress(QStringLiteral("test"), steps);
    }
    RecordingFeedback feedback;
    VolumeData v;
};

} // namespace

TEST_F(ClipEditTest, PlanesOnTheTextureBoxFacesCropNothingAndInverseCropAllButTheLowFaces)
{
    makeVolume(v, 8, 6, 5, all);
    const auto planes = facePlanes(8, 6, 5);
    const ClipEdit::VoxelFrame f = ClipEdit::voxelFrame(v, ClipEdit::FRAME_TEXTURE_3D);
    const auto before = bytes(v);
    // The result counts the slices done, here the whole depth of 5. Nothing is cleared because a
    // voxel exactly on a plane gives 0, and the crop takes negative values only.
    EXPECT_EQ(ClipEdit::crop(v, planes, f, {}, *progress()), 5);
    EXPECT_EQ(bytes(v), before);

    // x = 0, y = 0 or z = 0 lies exactly on a face: not strictly inside.
    ClipEdit::invcrop(v, planes, f, {}, *progress());
    // Width 8 puts the faces at -4 and 4 and voxel x at x - 4. So x = 0 lies on the low face,
    // while x = 7 reaches 3 and is still strictly inside; that is why the high faces lose their
    // voxels and the low ones keep them.
    for (int z = 0; z < 5; ++z)
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(filled(v, x, y, z), x == 0 || y == 0 || z == 0) << x << " " << y << " " << z;
}

TEST_F(ClipEditTest, OnlyFlaggedChannelsAreCleared)
{
    // Every combination of the three flags, for the crop and the inverse crop.
    for (int flags = 0; flags < 8; ++flags)
        for (bool inverse : {false, true}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << " inverse " << inverse);
            // Refilled for each combination, since the previous edit has cleared bytes.
            makeVolume(v, 8, 8, 8, all);
            auto planes = facePlanes(8, 8, 8);
            PlaneMotion::slideCorners(planes[3], 4.0f); // x = -4 face moved to x = 0: keeps x >= 4
            ClipEdit::Channels ch;
            ch.r = flags & 1;
            ch.g = (flags >> 1) & 1;
            ch.b = (flags >> 2) & 1;
            const auto f = ClipEdit::voxelFrame(v, ClipEdit::FRAME_TEXTURE_3D);
            if (inverse)
                ClipEdit::invcrop(v, planes, f, ch, *progress());
            else
                ClipEdit::crop(v, planes, f, ch, *progress());
            // (3, 2, 2) is outside the moved plane, (5, 2, 2) strictly inside all six.
            const unsigned char* hit = inverse ? at(v, 5, 2, 2) : at(v, 3, 2, 2);
            const unsigned char* missed = inverse ? at(v, 3, 2, 2) : at(v, 5, 2, 2);
            // The red byte before the edit is x + 1, so 6 for the voxel at x = 5 and 4 for the one
            // at x = 3. Green and blue are 3 for both, as y = z = 2.
            const int hx = inverse ? 6 : 4;
            const int expected[3] = {flags & 1 ? 0 : hx, flags & 2 ? 0 : 3, flags & 4 ? 0 : 3};
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(hit[c], expected[c]) << "channel " << c;
            // The voxel the edit does not select must keep its three bytes whatever the flags say.
            EXPECT_EQ(missed[0], inverse ? 4 : 6);
            EXPECT_EQ(missed[1], 3);
            EXPECT_EQ(missed[2], 3);
        }
    makeVolume(v, 8, 8, 8, all);
    auto planes = facePlanes(8, 8, 8);
    PlaneMotion::slideCorners(planes[3], 4.0f);
    ClipEdit::Channels gb;
    // Channels are flagged by default, so switching red off leaves a crop of green and blue.
    gb.r = 0;
    ClipEdit::crop(v, planes, ClipEdit::voxelFrame(v, ClipEdit::FRAME_TEXTURE_3D), gb, *progress());
    EXPECT_TRUE(filled(v, 3, 2, 2)) << "a voxel left with its red byte stays non-empty";
    EXPECT_EQ(at(v, 4, 2, 2)[1], 3) << "on the plane: inside";
}

TEST_F(ClipEditTest, EachRenderModeFrameCropsWhereItsPlanesLie)
{
    // A plane with normal +x through box coordinate a keeps voxels with
    // (x - W/2) * scale >= a.
    struct Case {
        ClipEdit::FrameKind kind;
        Float3 spacing;
        float a;
        int firstKept;
    } cases[] = {
        {ClipEdit::FRAME_TEXTURE_3D, {1, 1, 1}, -3.0f, 5},  // x - 8 >= -3
        {ClipEdit::FRAME_TEXTURE_3D, {1, 2, 2}, -1.5f, 5},  // (x - 8) / 2 >= -1.5
        {ClipEdit::FRAME_STACKS_2D, {1, 2, 2}, -3.0f, 5},   // spacing not drawn: x - 8 >= -3
        {ClipEdit::FRAME_BRICKS, {1, 1, 1}, -48.0f, 5},     // (x - 8) * 16 >= -48
        {ClipEdit::FRAME_BRICKS, {1, 1, 1}, -47.9f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.kind << " a " << c.a);
        makeVolume(v, 16, 4, 4, all);
        v.spacing = c.spacing;
        // A box of edge 1000 puts the other five planes far beyond the volume in all three frames,
        // which leaves plane 3 alone to decide what is cut.
        auto planes = facePlanes(1000, 1000, 1000);
        CutPlane& p = planes[3]; // normal +x, at x = -500
        // The plane starts at -500, so sliding it by 500 + a along +x brings it to a. For the
        // bricks case with a = -48, voxel 5 lies at (5 - 8) * 16 = -48, on the plane, and stays;
        // with -47.9 it falls outside and 6 is the first one kept.
        PlaneMotion::slideCorners(p, 500.0f + c.a);
        ClipEdit::crop(v, planes, ClipEdit::voxelFrame(v, c.kind), {}, *progress());
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(filled(v, x, 1, 2), x >= c.firstKept) << x;
    }
}

TEST_F(ClipEditTest, CropsClearExactlyTheVoxelsTheirOwnPlaneTestsSelect)
{
    // Tilted and slid planes, odd sizes, unequal spacing: every voxel is
    // judged by n . (P - c) as the definition states it.
    std::mt19937 rng(7);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int w = 9 + int(rng() % 20), h = 7 + int(rng() % 15), d = 5 + int(rng() % 9);
        makeVolume(v, w, h, d, [&](int, int, int) { return rng() % 4 != 0; });
        v.spacing = Float3{1.0f + float(rng() % 3), 1.0f, 0.5f + float(rng() % 2)};
        // Taking the kind by round % 3 and the inverse by round % 2 pairs each of the three kinds
        // once with the crop and once with the inverse crop over the six rounds. Changing the
        // number of rounds breaks that coverage.
        const ClipEdit::FrameKind kind = ClipEdit::FrameKind(round % 3);
        const ClipEdit::VoxelFrame f = ClipEdit::voxelFrame(v, kind);
        auto planes = facePlanes(float(w) * f.scale[0], float(h) * f.scale[1], float(d) * f.scale[2]);
        for (int k = 0; k < 6; ++k) {
            PlaneMotion::slideCorners(planes[std::size_t(k)], float(rng() % 3));
            // The remainder is cast to int before 100 is taken off; left unsigned, the lower half
            // would wrap to huge angles. The tilt runs from -0.25 to just under 0.25, about
            // in-plane axis 1 or 2.
            PlaneMotion::tilt(planes[std::size_t(k)], 1 + int(rng() % 2), float(int(rng() % 200) - 100) / 400.0f);
        }
        const bool inverse = round % 2 == 1;
        ClipEdit::Channels ch;
        // Green is left out in round 2 alone, so one crop also shows that an unflagged channel
        // survives on selected voxels.
        ch.g = round % 4 == 2 ? 0 : 1;
        const auto before = bytes(v);
        if (inverse)
            ClipEdit::invcrop(v, planes, f, ch, *progress());
        else
            ClipEdit::crop(v, planes, f, ch, *progress());
        int cleared = 0;
        for (int z = 0; z < d; ++z)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    // Voxel coordinates are taken from the middle of the volume and then scaled by
                    // the frame, one factor per axis. The bytes are compared exactly, so this
                    // arithmetic has to agree with the edit's for voxels close to a plane.
                    const Vector P((float(x) - float(w) * 0.5f) * f.scale[0], (float(y) - float(h) * 0.5f) * f.scale[1],
                                   (float(z) - float(d) * 0.5f) * f.scale[2]);
                    // A voxel on a plane gives 0, which is neither negative nor positive. It is
                    // therefore kept by the crop and by the inverse crop alike, and the two do not
                    // clear exact complements.
                    bool anyNegative = false, allPositive = true;
                    for (const CutPlane& p : planes) {
                        const float value = p.normal.dot(P - p.centre);
                        anyNegative = anyNegative || value < 0.0f;
                        allPositive = allPositive && value > 0.0f;
                    }
                    const bool hit = inverse ? allPositive : anyNegative;
                    const std::size_t i = std::size_t(v.index(x, y, z)) * 3;
                    cleared += hit;
                    ASSERT_EQ(v.voxels[i], hit ? 0 : before[i]) << x << " " << y << " " << z;
                    ASSERT_EQ(v.voxels[i + 1], hit && ch.g ? 0 : before[i + 1]) << x << " " << y << " " << z;
                    ASSERT_EQ(v.voxels[i + 2], hit ? 0 : before[i + 2]) << x << " " << y << " " << z;
                }
        // Guards against an empty test: a round in which nothing or everything is cleared would
        // pass the comparisons without testing the planes.
        EXPECT_GT(cleared, 0);
        EXPECT_LT(cleared, w * h * d);
    }
}

TEST_F(ClipEditTest, TooFewPlanesOrNoVoxelsCropNothing)
{
    makeVolume(v, 4, 4, 4, all);
    const auto before = bytes(v);
    const ClipEdit::VoxelFrame f = ClipEdit::voxelFrame(v, ClipEdit::FRAME_TEXTURE_3D);
    auto planes = facePlanes(1, 1, 1);
    // One plane short of the six of a box. An inverse crop with fewer planes would select more
    // voxels, so the edit has to refuse before it touches a slice and report 0.
    planes.resize(5);
    EXPECT_EQ(ClipEdit::invcrop(v, planes, f, {}, *progress()), 0);
    EXPECT_EQ(bytes(v), before);
    VolumeData empty;
    EXPECT_EQ(ClipEdit::crop(empty, facePlanes(1, 1, 1), f, {}, *progress()), 0);
}

TEST_F(ClipEditTest, CropCancelledAtSliceKKeepsTheSlicesAfterIt)
{
    makeVolume(v, 8, 8, 8, all);
    auto planes = facePlanes(8, 8, 8);
    PlaneMotion::slideCorners(planes[3], 6.0f); // keeps x >= 6
    // The cancel is seen when slice 3 is due. Slices 0 to 2 are finished, the result is 3, and the
    // rest keep their voxels. The probe at x = 1 would be cleared in any slice that was reached.
    feedback.cancelAt(3);
    EXPECT_EQ(ClipEdit::crop(v, planes, ClipEdit::voxelFrame(v, ClipEdit::FRAME_TEXTURE_3D), {},
                             *progress(8)),
              3);
    for (int z = 0; z < 8; ++z)
        EXPECT_EQ(filled(v, 1, 4, z), z >= 3) << z;
    ASSERT_EQ(feedback.operations.size(), 1u);
    EXPECT_EQ(feedback.operations[0]->values.back(), 8) << "the progress ends at D";
}

TEST_F(ClipEditTest, RecentreMovesAnOffCentreBlockToTheMiddleAndClearsTheBorder)
{
    for (int mask : channelMasks) {
        SCOPED_TRACE(testing::Message() << "channels " << mask);
        // A 7 x 9 x 9 block centred at (10, 32, 32) in 64^3: content in any
        // channel counts, and every byte moves with its voxel.
        makeVolume(v, 64, 64, 64, [](int x, int y, int z) {
            return std::abs(x - 10) <= 3 && std::abs(y - 32) <= 4 && std::abs(z - 32) <= 4;
        }, mask);
        // Two passes over 64 slices, one to find the centroid and one to move, hence 128 steps.
        const auto r = ClipEdit::recentre(v, *progress(128));
        EXPECT_EQ(r.count, 7 * 9 * 9);
        // The middle is 64 / 2 = 32 and the block's mean x is 10, so the shift is 22; y and z are
        // centred already.
        EXPECT_EQ(r.shift[0], 22);
        EXPECT_EQ(r.shift[1], 0);
        EXPECT_EQ(r.shift[2], 0);
        EXPECT_TRUE(filled(v, 32, 32, 32));
        const unsigned char* moved = at(v, 32, 32, 32);
        EXPECT_EQ(moved[0], mask & 1 ? 11 : 0) << "the voxel from x = 10";
        EXPECT_EQ(moved[1], mask & 2 ? 33 : 0);
        EXPECT_EQ(moved[2], mask & 4 ? 33 : 0);
        EXPECT_FALSE(filled(v, 10, 32, 32));
        EXPECT_FALSE(filled(v, 28, 32, 32));
        // Moved by 22, the block covers x from 29 to 35 with y and z still from 28 to 36. These
        // two probes sit on opposite corners, and those at 28 and 36 just outside it.
        EXPECT_TRUE(filled(v, 29, 28, 36));
        EXPECT_TRUE(filled(v, 35, 36, 28));
        EXPECT_FALSE(filled(v, 36, 32, 32));
    }
}

TEST_F(ClipEditTest, RecentreOfCentredContentDoesNotMove)
{
    // N = 40 voxels whose centroid is exactly (32, 32, 32): dividing by
    // N + 1 would bias the mean and shift by (1, 1, 1).
    makeVolume(v, 64, 64, 64, [](int x, int y, int z) {
        // x runs from 12 to 52 without 32, which is 40 voxels placed evenly about 32. Their sum is
        // 1280; divided by 41 it would give 31.2, and 32 - 31.2 + 0.5 cuts to a shift of 1.
        return y == 32 && z == 32 && x >= 12 && x <= 52 && x != 32;
    });
    const auto before = bytes(v);
    const auto r = ClipEdit::recentre(v, *progress(128));
    EXPECT_EQ(r.count, 40);
    EXPECT_EQ(r.shift[0], 0);
    EXPECT_EQ(r.shift[1], 0);
    EXPECT_EQ(r.shift[2], 0);
    EXPECT_EQ(bytes(v), before);
}

TEST_F(ClipEditTest, RecentreShiftIsTheIntegerPartOfItPlusAHalf)
{
    // Whole columns of a 6-wide volume: S = trunc(3 - mean + 0.5), so
    // 2.5 -> 3, 1.5 -> 2, -0.5 -> 0 and -1.5 -> -1.
    struct Case {
        std::vector<int> columns;
        int shift;
    } cases[] = {{{1}, 2}, {{0, 1}, 3}, {{1, 2}, 2}, {{3, 4}, 0}, {{4, 5}, -1}};
    // For column 1 the sum is 3 - 1 + 0.5 = 2.5, cut to 2. For columns 4 and 5 the mean is 4.5,
    // and 3 - 4.5 + 0.5 gives -1 exactly.
    for (const Case& c : cases) {
        makeVolume(v, 6, 4, 4, [&](int x, int, int) {
            return std::find(c.columns.begin(), c.columns.end(), x) != c.columns.end();
        });
        EXPECT_EQ(ClipEdit::recentre(v, *progress(8)).shift[0], c.shift) << c.columns.front();
    }
}

TEST_F(ClipEditTest, RecentreBringsNothingInFromOutsideTheVolume)
{
    // Content against the low x face, shifted by 6: the voxels x < 6 have no
    // source inside and end empty, not as copies of the edge layer.
    makeVolume(v, 16, 8, 8, [](int x, int, int) { return x <= 5; });
    const auto r = ClipEdit::recentre(v, *progress(16));
    ASSERT_EQ(r.shift[0], 6); // 8 - 2.5 = 5.5
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(filled(v, x, 4, 4), x >= 6 && x <= 11) << x;
}

TEST_F(ClipEditTest, RecentreOfAnEmptyVolumeDoesNothing)
{
    makeVolume(v, 8, 8, 8, [](int, int, int) { return false; });
    // With no content there is no centroid to divide out, so the edit must stop after counting and
    // report that nothing was shifted.
    const auto r = ClipEdit::recentre(v, *progress(16));
    EXPECT_EQ(r.count, 0);
    EXPECT_FALSE(r.shifted);
}

TEST_F(ClipEditTest, RecentreCancelledAtSliceKOfEitherPass)
{
    auto block = [](int x, int y, int z) { return x >= 2 && x <= 4 && y >= 2 && y <= 4 && z >= 1 && z <= 3; };
    // First pass: nothing moves.
    makeVolume(v, 8, 8, 8, block);
    // Slice 4 falls in the first pass, which takes steps 0 to 7 of the 16. That pass only reads,
    // so a cancel there leaves the volume whole.
    feedback.cancelAt(4);
    auto r = ClipEdit::recentre(v, *progress(16));
    EXPECT_FALSE(r.shifted);
    EXPECT_TRUE(filled(v, 3, 3, 2));

    // Second pass (shift +2 in z is visited from the far end): slices 7, 6,
    // 5 done, the others as they were.
    RecordingFeedback second;
    makeVolume(v, 8, 8, 8, block);
    // Skips the 8 steps of the counting pass and stops after 3 slices of the moving one.
    second.cancelAt(8 + 3);
    r = ClipEdit::recentre(v, *progress(16));
    ASSERT_TRUE(r.shifted);
    // The block's mean z is 2, so 4 - 2 gives a shift of 2, and slice 5 is filled from slice 3.
    // The move works in place: starting at the low end would overwrite slice 3 before slice 5 had
    // read it.
    ASSERT_EQ(r.shift[2], 2);
    ASSERT_EQ(r.shift[0], 1);
    EXPECT_TRUE(filled(v, 4, 4, 5)) << "slice 5 took slice 3";
    EXPECT_FALSE(filled(v, 4, 4, 6)) << "slice 6 took the empty slice 4";
    EXPECT_TRUE(filled(v, 3, 3, 2)) << "slice 2 not reached: unchanged";
    EXPECT_TRUE(filled(v, 3, 3, 3));
}

TEST_F(ClipEditTest, RealignLaysADiagonalRodAlongOneAxisThroughItsCentroid)
{
    for (int mask : channelMasks) {
        SCOPED_TRACE(testing::Message() << "channels " << mask);
        makeVolume(v, 32, 32, 32, [](int x, int y, int z) { return x == y && y == z && x >= 6 && x <= 25; }, mask);
        // Steps 0 to 31 collect the voxels and the rest write them back, hence 64 for a depth of
        // 32.
        ASSERT_TRUE(ClipEdit::realign(v, *progress(64)));
        int count = 0;
        int spread[3] = {0, 0, 0};
        int lo[3] = {99, 99, 99}, hi[3] = {-1, -1, -1};
        for (int z = 0; z < 32; ++z)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    if (filled(v, x, y, z)) {
                        ++count;
                        const int p[3] = {x, y, z};
                        for (int a = 0; a < 3; ++a) {
                            lo[a] = std::min(lo[a], p[a]);
                            hi[a] = std::max(hi[a], p[a]);
                        }
                    }
        for (int a = 0; a < 3; ++a)
            spread[a] = hi[a] - lo[a];
        // Sorting makes the check independent of the axis the rod ends up on. The second largest
        // spread being at most 1 then bounds both directions across the rod.
        std::sort(spread, spread + 3);
        EXPECT_LE(spread[1], 1) << "across the rod";
        // 19 * sqrt(3) = 32.9 long: its ends reach the cleared border layers.
        EXPECT_GE(spread[2], 27) << "along the rod";
        EXPECT_GT(count, 10);
        // The rod starts with 20 voxels, from 6 to 25, and an edit that only moves voxels can
        // merge some but not add any.
        EXPECT_LE(count, 20) << "two voxels may land on one";
        // Through the centroid (15.5, 15.5, 15.5).
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR((lo[a] + hi[a]) * 0.5, 15.5, 1.0) << a;
    }
}

TEST_F(ClipEditTest, RealignKeepsAnAxisAlignedBlockInPlace)
{
    // The edges are 20, 10 and 4 long, so the three axes are distinct and already in order along
    // x, y and z. The block's centre is 15.5 on each axis and not the volume's 16; staying in
    // place shows that the turn goes about the centroid.
    auto block = [](int x, int y, int z) { return x >= 6 && x <= 25 && y >= 11 && y <= 20 && z >= 14 && z <= 17; };
    makeVolume(v, 32, 32, 32, block);
    const auto before = bytes(v);
    ASSERT_TRUE(ClipEdit::realign(v, *progress(64)));
    EXPECT_EQ(bytes(v), before);
}

TEST_F(ClipEditTest, RealignLeavesTheVolumeWhenCancelledOrWithTooFewVoxels)
{
    makeVolume(v, 16, 16, 16, [](int x, int y, int z) { return x == y && y == z; });
    const auto before = bytes(v);
    // Step 7 lies within the 16 steps that collect voxels, before anything has been written.
    feedback.cancelAt(7);
    EXPECT_FALSE(ClipEdit::realign(v, *progress(32)));
    EXPECT_EQ(bytes(v), before) << "cancelled while collecting";

    makeVolume(v, 16, 16, 16, [](int x, int y, int z) { return x == 3 && y == 4 && z == 5; });
    const auto one = bytes(v);
    EXPECT_FALSE(ClipEdit::realign(v, *progress(32)));
    EXPECT_EQ(bytes(v), one) << "one voxel has no axes";
}

TEST_F(ClipEditTest, EveryEditGivesTheSameBytesOnOneThreadAsOnAllCores)
{
    std::mt19937 rng(21);
    // About two thirds of the bytes are zero, which leaves empty voxels, single channels and
    // mixtures side by side. The unequal odd sizes make a mix-up of axes or an uneven split of
    // slices between threads more likely to show.
    std::vector<unsigned char> random(std::size_t(37) * 29 * 23 * 3);
    for (auto& b : random)
        b = (rng() % 3 == 0) ? (unsigned char)(rng() % 256) : 0;
    // Run before both the serial and the threaded edit, because the edits change the volume in
    // place. The copy fits only while the sizes here match those of the random block.
    auto load = [&] {
        makeVolume(v, 37, 29, 23, [](int, int, int) { return false; });
        std::memcpy(v.voxels, random.data(), random.size());
    };
    auto planes = facePlanes(37, 29, 23);
    PlaneMotion::slideCorners(planes[0], 4.0f);
    PlaneMotion::tilt(planes[2], 1, 0.3f);
    PlaneMotion::tilt(planes[4], 2, -0.2f);
    const ClipEdit::VoxelFrame f = ClipEdit::voxelFrame(v, ClipEdit::FRAME_TEXTURE_3D);
    const std::function<void()> edits[] = {
        [&] { ClipEdit::crop(v, planes, f, {}, *progress()); },
        [&] { ClipEdit::invcrop(v, planes, f, {}, *progress()); },
        [&] { ClipEdit::recentre(v, *progress()); },
        [&] { ClipEdit::realign(v, *progress()); },
    };
    for (int e = 0; e < 4; ++e) {
        load();
        // The limit returned is the one in force before, and it is put back ahead of the second
        // run; otherwise that run would be serial as well and the comparison would prove nothing.
        const int previous = Parallel::limitThreads(1);
        edits[e]();
        const auto serial = bytes(v);
        Parallel::limitThreads(previous);
        load();
        edits[e]();
        EXPECT_EQ(bytes(v), serial) << "edit " << e;
        // Two runs that both did nothing would also agree, so the edit must have changed the
        // random bytes.
        EXPECT_NE(serial, random) << "edit " << e << " changed nothing";
    }
}
