// The volume textures and bricks, read back from OpenGL: 3D channel
// textures, the three 2D stacks, the brick lists and uploads, the texture
// load under its progress dialogue, and volumes the driver cannot hold.
#include "RecordingFeedback.h"
#include "RendererTestUtil.h"

#include <algorithm>
#include <set>

using namespace RendererTestUtil;

namespace {

GLint getInt(GLenum what)
{
    // Starting from 0 means a failed query, which leaves v untouched, is caught by the caller's
    // check that the limit is above 0.
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// Works on whatever texture is bound to the target. A width of 0 means the level has no image,
// which the tests use to detect dropped textures and the end of a mip chain.
GLint levelParameter(GLenum target, GLint level, GLenum what)
{
    GLint v = 0;
    glGetTexLevelParameteriv(target, level, what, &v);
    return v;
}

// Level `level` of the bound texture as single bytes (luminance or a channel).
std::vector<unsigned char> readTexture(GLenum target, GLint level, GLenum format, std::size_t bytes)
{
    // The filler is not zero, so a read that writes nothing does not pass for a black texture.
    std::vector<unsigned char> out(bytes, 0xEE);
    // With the default alignment of 4, a 7-byte row would be padded to 8 and the 105 bytes of a 7
    // x 5 x 3 channel would be overrun. The default is put back afterwards because it is context
    // state shared with later calls.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, level, format, GL_UNSIGNED_BYTE, out.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return out;
}

class Textures : public RendererFixture
{
protected:
    // Runs the build and hands back the text it printed, so one call serves both the OpenGL checks
    // and the log checks.
    std::string build(const std::function<void()>& f) { return printedBy(f); }
};

} // namespace

TEST_F(Textures, ChannelTexturesReadBackEqualToTheVoxelChannels)
{
    struct Size
    {
        int w, h, d;
    };
    // The first size has odd sides and rows that are not a multiple of 4 bytes, which exposes
    // alignment mistakes. The second has 4194304 voxels per channel.
    for (const Size s : {Size{7, 5, 3}, Size{256, 256, 64}}) {
        fillCoded(*volume, s.w, s.h, s.d);
        const std::string out = build([&] { r->create3DTextures(); });
        EXPECT_NE(out.find("Loading 3D Texture maps... \n"), std::string::npos);
        EXPECT_EQ(r->textures3DRefused, 0);
        const std::size_t n = std::size_t(s.w) * std::size_t(s.h) * std::size_t(s.d);
        for (int c = 0; c < 3; ++c) {
            // The loop relies on the three channel ids following each other from TEX_VOLUME_R.
            glBindTexture(GL_TEXTURE_3D, r->textureName(TEX_VOLUME_R + c));
            EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH), s.w);
            EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT), s.h);
            EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH), s.d);
            GLint wrap = 0;
            glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrap);
            EXPECT_EQ(wrap, GL_CLAMP);
            const std::vector<unsigned char> texels = readTexture(GL_TEXTURE_3D, 0, GL_LUMINANCE, n);
            // Mismatches are counted and checked once, so a broken build gives one failure per
            // channel rather than millions. Channel c of voxel i sits at i * 3 + c in the
            // interleaved voxels.
            int wrong = 0;
            for (std::size_t i = 0; i < n; ++i)
                wrong += texels[i] != volume->voxels[i * 3 + std::size_t(c)];
            EXPECT_EQ(wrong, 0) << s.w << "x" << s.h << "x" << s.d << " channel " << c;
        }
        glBindTexture(GL_TEXTURE_3D, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(Textures, ThreeDimensionalBuildSizesTheBoxesWithTheSpacing)
{
    struct Case
    {
        float sz;
        float box[3];
        float corner[3];
    };
    // The box keeps the proportions of the spaced volume. With spacing 2 in z the extents are 256
    // : 256 : 128, or 2 : 2 : 1, hence 128, 128, 64. The corners are half the box.
    const Case cases[] = {{1.0f, {256, 256, 64}, {128, 128, 32}}, {2.0f, {128, 128, 64}, {64, 64, 32}}};
    for (const Case& c : cases) {
        fillCoded(*volume, 256, 256, 64);
        volume->spacing = Float3{1.0f, 1.0f, c.sz};
        build([&] { r->create3DTextures(); });
        // The spacing changes the box only; the cube size and the largest resolution stay at 256
        // in both cases.
        EXPECT_FLOAT_EQ(r->cubeSize, 256.0f);
        EXPECT_EQ(volume->maxRes, 256);
        for (int a = 0; a < 3; ++a)
            EXPECT_FLOAT_EQ(r->clipPlanes.boxSize[a], c.box[a]) << "spacing z " << c.sz;
        // Corner 6 is (-1, -1, -1), corner 1 (1, 1, 1).
        EXPECT_FLOAT_EQ(r->boxCorners[1].x, c.corner[0]);
        EXPECT_FLOAT_EQ(r->boxCorners[1].y, c.corner[1]);
        EXPECT_FLOAT_EQ(r->boxCorners[1].z, c.corner[2]);
        EXPECT_FLOAT_EQ(r->boxCorners[6].x, -c.corner[0]);
        EXPECT_FLOAT_EQ(r->boxCorners[6].z, -c.corner[2]);
    }
}

TEST_F(Textures, TwoDimensionalStacksHoldEverySliceWithAFullMipChain)
{
    struct Size
    {
        int w, h, d;
    };
    for (const Size s : {Size{7, 5, 3}, Size{256, 256, 64}}) {
        fillCoded(*volume, s.w, s.h, s.d);
        build([&] { r->create2DTextures(); });
        // One texture per slice along each axis: 7 x 5 x 3 gives 3 + 5 + 7 = 15 names. These are
        // assertions because the loops below index by these counts.
        ASSERT_EQ(r->stackNamesZ.size(), std::size_t(s.d));
        ASSERT_EQ(r->stackNamesY.size(), std::size_t(s.h));
        ASSERT_EQ(r->stackNamesX.size(), std::size_t(s.w));
        EXPECT_EQ(r->stackDepth, s.d);

        // Names are real textures, all distinct, none one of the fixed names.
        std::set<GLuint> names;
        for (const std::vector<GLuint>* stack : {&r->stackNamesZ, &r->stackNamesY, &r->stackNamesX})
            for (GLuint n : *stack) {
                EXPECT_TRUE(glIsTexture(n));
                names.insert(n);
            }
        // A set drops duplicates, so it reaches the full sum only if no name is shared within or
        // between the stacks.
        EXPECT_EQ(names.size(), std::size_t(s.w + s.h + s.d));
        for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22})
            EXPECT_EQ(names.count(r->textureName(id)), 0u) << "fixed id " << id;

        // Every slice of each stack, built in batches on the workers.
        struct Stack
        {
            const std::vector<GLuint>* names;
            int columns, rows;
            // Maps slice k and a texel position back to the volume's x, y and z, so one loop can
            // check all three orientations.
            std::function<unsigned char(int k, int col, int row)> voxel;
        };
        // The X stack has z along its columns and y along its rows, so its slices for 7 x 5 x 3
        // are 3 wide and 5 high. The Y stack has x along columns and z along rows.
        const Stack stacks[] = {
            {&r->stackNamesZ, s.w, s.h, [](int k, int c, int row) { return codedRed(c, row, k); }},
            {&r->stackNamesY, s.w, s.d, [](int k, int c, int row) { return codedRed(c, k, row); }},
            {&r->stackNamesX, s.d, s.h, [](int k, int c, int row) { return codedRed(k, row, c); }},
        };
        for (const Stack& st : stacks) {
            const int count = int(st.names->size());
            int wrongMips = 0;
            for (int k = 0; k < count; ++k) {
                glBindTexture(GL_TEXTURE_2D, (*st.names)[std::size_t(k)]);
                // The size must be right before reading, because the buffer is sized from
                // st.columns and st.rows and a larger texture would be written past its end.
                ASSERT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH), st.columns);
                ASSERT_EQ(levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT), st.rows);
                const std::vector<unsigned char> texels = readTexture(
                    GL_TEXTURE_2D, 0, GL_LUMINANCE, std::size_t(st.columns) * std::size_t(st.rows));
                int wrong = 0;
                for (int row = 0; row < st.rows; ++row)
                    for (int c = 0; c < st.columns; ++c)
                        wrong += texels[std::size_t(row) * std::size_t(st.columns) + std::size_t(c)] !=
                                 st.voxel(k, c, row);
                EXPECT_EQ(wrong, 0) << "slice " << k << " of a " << st.columns << "x" << st.rows << " stack";
                // Level 1 is the rounded mean of the texels below (sides of at least 2 here).
                if (st.columns >= 2 && st.rows >= 2) {
                    // Odd sides round down: 7 columns become 3, so the last column has no part in
                    // level 1 and 2 * c + 1 stays within the slice.
                    const int c1 = st.columns / 2, r1 = st.rows / 2;
                    const std::vector<unsigned char> half =
                        readTexture(GL_TEXTURE_2D, 1, GL_LUMINANCE, std::size_t(c1) * std::size_t(r1));
                    for (int row = 0; row < r1; ++row)
                        for (int c = 0; c < c1; ++c) {
                            auto at = [&](int x, int y) {
                                return unsigned(texels[std::size_t(y) * std::size_t(st.columns) + std::size_t(x)]);
                            };
                            const unsigned sum = at(2 * c, 2 * row) + at(2 * c + 1, 2 * row) +
                                                 at(2 * c, 2 * row + 1) + at(2 * c + 1, 2 * row + 1);
                            // Adding 2 before the division rounds to nearest, with halves going
                            // up. Texels 1, 2, 3 and 4 sum to 10, and 12 / 4 gives 3 for a mean of
                            // 2.5.
                            wrongMips += half[std::size_t(row) * std::size_t(c1) + std::size_t(c)] != (sum + 2) / 4;
                        }
                }
                // The chain ends at 1 x 1.
                int level = 0;
                // Stops at the last level that still has an image. A 7 x 5 slice goes 7 x 5, 3 x
                // 2, 1 x 1 and so ends at level 2.
                while (levelParameter(GL_TEXTURE_2D, level + 1, GL_TEXTURE_WIDTH) > 0)
                    ++level;
                EXPECT_EQ(levelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH), 1);
                EXPECT_EQ(levelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT), 1);
            }
            EXPECT_EQ(wrongMips, 0) << "level 1 of a " << st.columns << "x" << st.rows << " stack";
        }
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

TEST_F(Textures, TwoDimensionalBuildSizesTheBoxesFromTheLargestSourceSide)
{
    fillCoded(*volume, 256, 256, 64);
    build([&] { r->create2DTextures(); });
    EXPECT_FLOAT_EQ(r->cubeSize, 256.0f);
    // Unlike the 3D build, all three sides are alike here: 1.1 times the largest side, about
    // 281.6, even though the volume is only 64 deep.
    for (int a = 0; a < 3; ++a)
        EXPECT_FLOAT_EQ(r->clipPlanes.boxSize[a], float(1.1 * 256.0));
    // The corners span the full cube in z as well, while the stack's half extent keeps the real
    // depth, 64 / 2 = 32.
    EXPECT_FLOAT_EQ(r->boxCorners[1].z, 128.0f);
    EXPECT_FLOAT_EQ(r->stackHalfExtent[2], 32.0f);
    EXPECT_FLOAT_EQ(r->stackNegHalfExtent[0], -128.0f);

    // A rebuild replaces the names instead of adding to them.
    const std::vector<GLuint> before = r->stackNamesZ;
    fillCoded(*volume, 8, 8, 4);
    build([&] { r->create2DTextures(); });
    EXPECT_EQ(r->stackNamesZ.size(), 4u);
    int alive = 0;
    // Had the old stack been left undeleted, all 64 of its names would still count as textures,
    // well above the 20 the new volume needs.
    for (GLuint n : before)
        alive += glIsTexture(n) == GL_TRUE;
    EXPECT_LE(alive, 4 + 8 + 8); // only names handed out again to the new stacks
}

TEST_F(Textures, HalfEmptyVolumeGivesFourEmptyBricksInTheDrawingOrder)
{
    fillVolume(*volume, 256, 256, 64, [](int x, int y, int z, int c) {
        // The added 1 keeps the filled half between 1 and 200. Without it some voxels there would
        // be 0, the value that marks empty space.
        return y >= 128 ? (unsigned char)0 : (unsigned char)(1 + (x + y + z + c) % 200);
    });
    r->bricksPerAxis = 2;
    const std::string out = build([&] { r->init_3dTexture_bricks(); });
    EXPECT_NE(out.find("Number of bricks: 8\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Brick Resolutions: 128 x 128 x 32\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Building Brick: 0,1,2,3,4,5,6,7,\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Bricks: 4 / 8\n"), std::string::npos) << out;
    EXPECT_EQ(r->bricksReady, 1);
    ASSERT_EQ(r->brickEmpty.size(), 8u);
    ASSERT_EQ(r->brickData.size(), 8u);
    for (int b = 0; b < 8; ++b) {
        // The brick index is 4 * i + 2 * j + k for x, y and z. Bricks 2, 3, 6 and 7 have j = 1,
        // the half with y from 128 up.
        const bool empty = b == 2 || b == 3 || b == 6 || b == 7;
        EXPECT_EQ(r->brickEmpty[std::size_t(b)], empty ? 1 : 0) << "brick " << b;
        // An empty brick keeps its place in the list but stores no bytes. A filled one holds 128 *
        // 128 * 32 * 3 = 1572864.
        EXPECT_EQ(r->brickData[std::size_t(b)].size(), empty ? 0u : std::size_t(128 * 128 * 32 * 3));
    }
    // Sorted by x, then y ascending, then z descending; w keeps the index.
    const int order[8] = {1, 0, 3, 2, 5, 4, 7, 6};
    ASSERT_EQ(r->brickCentres.size(), 8u);
    for (int p = 0; p < 8; ++p)
        EXPECT_EQ(int(r->brickCentres[std::size_t(p)].w), order[p]);
    // First in order is brick 1, with low x, low y and high z. The centres are those of a 256 cube
    // cut in half, so z is 64 although the brick is only 32 voxels deep.
    EXPECT_FLOAT_EQ(r->brickCentres[0].x, -64.0f);
    EXPECT_FLOAT_EQ(r->brickCentres[0].y, -64.0f);
    EXPECT_FLOAT_EQ(r->brickCentres[0].z, 64.0f);
}

TEST_F(Textures, UploadedBrickHoldsItsOwnVoxels)
{
    // 7 x 5 x 3 splits into bricks of 3 or 4 by 2 or 3 by 1 or 2 voxels.
    fillCoded(*volume, 7, 5, 3);
    build([&] { r->uploadBrick(0); }); // before any build: nothing
    glBindTexture(GL_TEXTURE_3D, r->textureName(TEX_VOLUME_R));
    EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH), 0);

    // Errors stay pending until read, so they are drained here. Otherwise the final check would
    // blame the uploads below for this query.
    while (glGetError() != GL_NO_ERROR) {
        // Mesa reports asking a texture without any image for its size
    }
    r->bricksPerAxis = 2;
    build([&] { r->init_3dTexture_bricks(); });
    const int b = 7; // i = j = k = 1: x 3..6, y 2..4, z 1..2
    r->uploadBrick(b);
    glBindTexture(GL_TEXTURE_3D, r->textureName(TEX_VOLUME_R));
    ASSERT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH), 4);
    ASSERT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_HEIGHT), 3);
    ASSERT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH), 2);
    const std::vector<unsigned char> texels = readTexture(GL_TEXTURE_3D, 0, GL_RGB, 4 * 3 * 2 * 3);
    int wrong = 0;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                // Indices here are local to the brick. Its voxel (0, 0, 0) is (3, 2, 1) in the
                // volume, so an upload with a wrong origin fails even when the size is right.
                const std::size_t i = std::size_t((z * 3 + y) * 4 + x) * 3;
                wrong += texels[i] != codedRed(x + 3, y + 2, z + 1) || texels[i + 1] != codedGreen(x + 3, y + 2, z + 1) ||
                         texels[i + 2] != codedBlue(x + 3, y + 2, z + 1);
            }
    EXPECT_EQ(wrong, 0);
    // Out of range: nothing, no error.
    r->uploadBrick(8);
    r->uploadBrick(-1);
    // The texture bound above is still bound, and its width of 4 shows that the rejected indices
    // did not replace the image of brick 7.
    EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH), 4);
    glBindTexture(GL_TEXTURE_3D, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Textures, LoadingRunsUnderItsProgressDialogueForEveryMode)
{
    RecordingFeedback feedback;
    int madeCurrent = 0;
    // The counter is captured by reference, so resetting it before a load gives the number of
    // calls for that load alone.
    r->makeContextCurrent = [&] { ++madeCurrent; };

    // Without voxels nothing is built and zoom stays.
    r->zoom = 30.0f;
    r->renderMode = RENDER_3D;
    build([&] { r->loadTextures(); });
    ASSERT_EQ(feedback.operations.size(), 1u);
    EXPECT_EQ(feedback.operations[0]->options.label, QString("Loading & Compressing Texture Maps..."));
    EXPECT_EQ(feedback.operations[0]->options.steps, 4);
    // With no voxels the progress stops at step 2 of 4, yet the operation must still finish and
    // the dialogue pointer be cleared.
    EXPECT_EQ(feedback.operations[0]->values, std::vector<int>({2}));
    EXPECT_TRUE(feedback.operations[0]->finished);
    EXPECT_EQ(r->progressDialog, nullptr);
    EXPECT_FLOAT_EQ(r->zoom, 30.0f);

    fillCoded(*volume, 16, 8, 4);
    struct Case
    {
        int mode;
        const char* line;
    };
    // Mode 0 matches no build and prints nothing, but it still runs through both progress steps
    // and resets the zoom.
    const Case cases[] = {{0, nullptr},
                          {RENDER_2D, "Loading 2D Textures\n"},
                          {RENDER_2D_TRILINEAR, "Loading 2D Textures\n"},
                          {RENDER_3D, "Loading 3D Texture\n"},
                          {RENDER_3D_SECTIONS, "Loading 3D Texture\n"},
                          {RENDER_BRICKS, "init_3dTexture_bricks()\n"}};
    for (const Case& c : cases) {
        r->renderMode = c.mode;
        // Set again for each mode, because the previous load left zoom at 0 and the check would
        // then prove nothing. Starting bricksPerAxis at 3 likewise shows that the brick mode sets
        // it to 2.
        r->zoom = 30.0f;
        r->bricksPerAxis = 3;
        madeCurrent = 0;
        const std::string out = build([&] { r->loadTextures(); });
        // Each load adds one operation to the list, so the last entry belongs to the mode just
        // run.
        EXPECT_EQ(feedback.operations.back()->values, std::vector<int>({2, 4})) << "mode " << c.mode;
        EXPECT_TRUE(feedback.operations.back()->finished);
        EXPECT_EQ(madeCurrent, 2) << "mode " << c.mode;
        EXPECT_FLOAT_EQ(r->zoom, 0.0f);
        if (c.line) {
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        } else {
            EXPECT_EQ(out, "");
        }
        if (c.mode == RENDER_BRICKS) {
            EXPECT_EQ(r->bricksPerAxis, 2);
        }
    }
}

TEST_F(Textures, VolumesBeyondTheDriverLimitsAreRefusedAndDrawNothing)
{
    const int max3D = getInt(GL_MAX_3D_TEXTURE_SIZE);
    const int max2D = getInt(GL_MAX_TEXTURE_SIZE);
    ASSERT_GT(max3D, 0);

    // A good build first, so the refusal has something stale to drop.
    fillCoded(*volume, 8, 8, 8);
    build([&] { r->create3DTextures(); });
    // Only one side passes the limit, by a single voxel, which keeps the volume tiny. With a limit
    // of 2048 it has just 2049 voxels.
    fillCoded(*volume, 1, 1, max3D + 1);
    std::string out = build([&] { r->create3DTextures(); });
    EXPECT_NE(out.find("ERROR: The volume (1 x 1 x " + std::to_string(max3D + 1)), std::string::npos) << out;
    EXPECT_EQ(r->textures3DRefused, 1);
    for (int c = 0; c < 3; ++c) {
        glBindTexture(GL_TEXTURE_3D, r->textureName(TEX_VOLUME_R + c));
        EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH), 0);
    }
    glBindTexture(GL_TEXTURE_3D, 0);
    // The refusal must not stick: the next volume that fits clears the flag.
    fillCoded(*volume, 4, 4, 4);
    build([&] { r->create3DTextures(); });
    EXPECT_EQ(r->textures3DRefused, 0);

    fillCoded(*volume, 1, 1, max2D + 1);
    out = build([&] { r->create2DTextures(); });
    EXPECT_NE(out.find("exceeds the largest 2D texture"), std::string::npos) << out;
    // The Z slices would be only 1 x 1 and fit, but the X and Y slices carry the long side. One
    // stack that cannot be built drops all three.
    EXPECT_TRUE(r->stackNamesZ.empty());
    EXPECT_TRUE(r->stackNamesY.empty());
    EXPECT_TRUE(r->stackNamesX.empty());

    // Bricks are limited by their own size, not the volume's. Half of 2 * max3D + 2 is max3D + 1,
    // so each half is one voxel too deep.
    fillCoded(*volume, 1, 1, 2 * max3D + 2);
    r->bricksPerAxis = 2;
    out = build([&] { r->init_3dTexture_bricks(); });
    EXPECT_NE(out.find("exceed the largest 3D texture"), std::string::npos) << out;
    EXPECT_TRUE(r->brickCentres.empty());
    EXPECT_TRUE(r->brickData.empty());
    r->uploadBrick(0); // nothing to upload, no crash
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Textures, FailedScratchAllocationsAreReportedAndDrawNothing)
{
    // Good builds first, so that the failures have something stale to drop.
    fillCoded(*volume, 16, 16, 16);
    build([&] { r->create3DTextures(); });
    build([&] { r->create2DTextures(); });
    ASSERT_EQ(r->stackNamesZ.size(), 16u);

    struct Unlimited
    {
        // The limit is static and would outlive this test. The destructor lifts it even when an
        // assertion leaves the function early.
        ~Unlimited() { VolumeData::setAllocationLimit(0); }
    } unlimited;
    // The voxels are allocated already; the builds' scratch copies are not.
    VolumeData::setAllocationLimit(64);
    std::string out = build([&] { r->create3DTextures(); });
    EXPECT_NE(out.find("ERROR: Could not allocate the channel copies of the 3D textures, nothing is drawn"),
              std::string::npos)
        << out;
    // A failed allocation sets the same flag as a volume that is too large, and the earlier 16 x
    // 16 x 16 images must be gone as well.
    EXPECT_EQ(r->textures3DRefused, 1);
    for (int c = 0; c < 3; ++c) {
        glBindTexture(GL_TEXTURE_3D, r->textureName(TEX_VOLUME_R + c));
        EXPECT_EQ(levelParameter(GL_TEXTURE_3D, 0, GL_TEXTURE_WIDTH), 0);
    }
    glBindTexture(GL_TEXTURE_3D, 0);

    out = build([&] { r->create2DTextures(); });
    EXPECT_NE(out.find("ERROR: Could not allocate the slice copies of the 2D textures, nothing is drawn"),
              std::string::npos)
        << out;
    EXPECT_TRUE(r->stackNamesZ.empty());
    EXPECT_TRUE(r->stackNamesY.empty());
    EXPECT_TRUE(r->stackNamesX.empty());
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // With memory again, both build as before.
    VolumeData::setAllocationLimit(0);
    build([&] { r->create3DTextures(); });
    EXPECT_EQ(r->textures3DRefused, 0);
    build([&] { r->create2DTextures(); });
    EXPECT_EQ(r->stackNamesZ.size(), 16u);
}
