// Volume textures and bricks. After every change of the voxels the callers
// rebuild what the current render mode draws: three single-channel 3D
// textures, three stacks of 2D slice textures, or the RGB bricks. Each build
// copies the volume on the parallel layer (batch by batch, so the copies are
// still in cache when the driver reads them) and uploads on the GUI thread.
// A volume the driver cannot hold is refused with a console error and drawn
// as nothing, never as an empty or stale texture.
#include "VolumeRenderer.h"

#include "Feedback.h"
#include "GL_Errors.h"
#include "Parallel.h"
#include "Pipeline.h"
#include "VolumeData.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

using TextureBuild::StackAxis;

namespace {

// z slices of the three channels copied per 3D upload batch (fewer where
// slices are large), and the batches in flight at once: small slabs stay in
// the caches between the split and the driver's copy.
const int slabSlices = 2;
const std::size_t slabBytes = std::size_t(8) << 20;
const int slabSets = 4;
// Slices of a 2D stack copied and mipmapped per batch, and the batches of
// the Y and Z stacks in flight at once.
const int stackBatchSlices = 32;
const int stackSets = 3;

// Tightly packed rows (alignment 1, no row length or skips) for uploads of
// rows that are not multiples of 4 bytes; the caller's state comes back.
class PackedUnpackRows
{
public:
    PackedUnpackRows()
    {
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        glPixelStorei(GL_UNPACK_SKIP_IMAGES, 0);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    }
    ~PackedUnpackRows() { glPopClientAttrib(); }
    PackedUnpackRows(const PackedUnpackRows&) = delete;
    PackedUnpackRows& operator=(const PackedUnpackRows&) = delete;
};

GLint glLimit(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// Scratch copies come from the volume allocator: large ones are backed by
// huge pages, so filling them does not fault page by page (first writes to
// fresh 4 KiB pages cost more than the copy itself).
struct ScratchRelease
{
    void operator()(unsigned char* p) const { VolumeData::releaseBuffer(p); }
};
using Scratch = std::unique_ptr<unsigned char[], ScratchRelease>;

Scratch allocateBytes(std::size_t bytes)
{
    return Scratch(VolumeData::allocateBuffer(bytes));
}

// True when the bound texture's level 0 already has this size and format,
// so new contents can go into the storage it has.
bool levelMatches(GLenum target, int w, int h, int d, GLint internalFormat)
{
    GLint tw = 0, th = 0, td = 1, format = 0;
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &th);
    if (target == GL_TEXTURE_3D)
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_DEPTH, &td);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    return tw == w && th == h && td == d && format == internalFormat;
}

void setBoxCorners(Vector corners[8], const Vector& half)
{
    static const float unit[8][3] = {{-1, 1, 1},  {1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                                     {-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
    for (int i = 0; i < 8; ++i)
        corners[i] = Vector::mul(Vector(unit[i][0], unit[i][1], unit[i][2]), half);
}

} // namespace

void VolumeRenderer::loadTextures()
{
    std::unique_ptr<Progress> progress = Feedback::startProgress("Loading & Compressing Texture Maps...", 4);
    progressDialog = progress.get();
    progress->setValue(2);
    if (makeContextCurrent)
        makeContextCurrent();

    if (!TextureBuild::hasVoxels(volume)) {
        progressDialog = nullptr;
        return;
    }

    switch (renderMode) {
    case RENDER_2D:
    case RENDER_2D_TRILINEAR:
        printf("Loading 2D Textures\n");
        create2DTextures();
        break;
    case RENDER_3D:
    case RENDER_3D_SECTIONS:
        printf("Loading 3D Texture\n");
        create3DTextures();
        break;
    case RENDER_BRICKS:
        bricksPerAxis = 2;
        init_3dTexture_bricks();
        break;
    default:
        break;
    }

    zoom = 0.0f;
    // The lookup tables follow every texture build (their slice-distance
    // correction depends on the volume's width).
    uploadLUTs();
    progress->setValue(4);
    if (makeContextCurrent)
        makeContextCurrent();
    progressDialog = nullptr;
}

void VolumeRenderer::refuse3DTextures()
{
    textures3DRefused = 1;
    // Drop the previous volume's images so nothing stale can be drawn.
    if (!glExt.glTexImage3D)
        return;
    for (int c = 0; c < 3; ++c) {
        glBindTexture(GL_TEXTURE_3D, textureName(TEX_VOLUME_R + c));
        glExt.glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE, 0, 0, 0, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_3D, 0);
}

void VolumeRenderer::create3DTextures()
{
    printf("Loading 3D Texture maps... \n");
    if (!TextureBuild::hasVoxels(volume))
        return;
    const int w = volume->width, h = volume->height, d = volume->depth;
    textures3DRefused = 0;

    if (glExt.texture3DSupported && glExt.glTexImage3D) {
        const GLint limit = glLimit(GL_MAX_3D_TEXTURE_SIZE);
        const std::size_t sliceBytes = std::size_t(w) * std::size_t(h);
        const int slab = int(std::clamp<std::size_t>(slabBytes / std::max<std::size_t>(1, sliceBytes * 3), 1,
                                                     std::size_t(std::min(d, slabSlices))));
        Scratch copies;
        if (w > limit || h > limit || d > limit) {
            printf("ERROR: The volume (%d x %d x %d) exceeds the largest 3D texture of the driver (%d), nothing "
                   "is drawn [create3DTextures(), VolumeRenderer]\n",
                   w, h, d, int(limit));
            refuse3DTextures();
        } else if (!(copies = allocateBytes(sliceBytes * std::size_t(slab) * 3 * slabSets))) {
            printf("ERROR: Could not allocate the channel copies of the 3D textures, nothing is drawn "
                   "[create3DTextures(), VolumeRenderer]\n");
            refuse3DTextures();
        } else {
            // Sets of slab copies: the workers split the next slabs while
            // this thread hands the current one to the driver.
            const std::size_t channelBytes = sliceBytes * std::size_t(slab);
            auto channel = [&](int set, int c) { return copies.get() + (std::size_t(set) * 3 + c) * channelBytes; };
            checkGLErrors();
            PackedUnpackRows packed;
            for (int c = 0; c < 3; ++c) {
                glBindTexture(GL_TEXTURE_3D, textureName(TEX_VOLUME_R + c));
                glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP);
                glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
                // A volume of the same size reuses the storage: new storage
                // is cleared by the driver before the slabs fill it.
                if (!levelMatches(GL_TEXTURE_3D, w, h, d, GL_LUMINANCE8) &&
                    !levelMatches(GL_TEXTURE_3D, w, h, d, GL_LUMINANCE))
                    glExt.glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE, w, h, d, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                                       nullptr);
            }
            // The three channels of a few slices at a time, still in cache
            // when the driver copies them; slab k + 1 and the next are split
            // on the workers, in pieces, while slab k is uploaded here.
            const int slabs = (d + slab - 1) / slab;
            const int pieces = std::max(1, Parallel::threadCount() - 1);
            Parallel::pipeline(
                slabs, pieces, slabSets,
                [&](int k, int piece, int set) {
                    const int z0 = k * slab, z1 = std::min(d, z0 + slab);
                    const std::int64_t rows = std::int64_t(z1 - z0) * h;
                    const std::int64_t grain = (rows + pieces - 1) / pieces;
                    const std::int64_t r0 = std::min(rows, piece * grain), r1 = std::min(rows, r0 + grain);
                    unsigned char* const out[3] = {channel(set, 0), channel(set, 1), channel(set, 2)};
                    if (r0 < r1)
                        TextureBuild::splitChannelRows(*volume, z0, r0, r1, out);
                },
                [&](int k, int set) {
                    const int z0 = k * slab, z1 = std::min(d, z0 + slab);
                    for (int c = 0; c < 3; ++c) {
                        glBindTexture(GL_TEXTURE_3D, textureName(TEX_VOLUME_R + c));
                        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, z0, w, h, z1 - z0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                                        channel(set, c));
                    }
                });
            const GLenum error = glGetError();
            glBindTexture(GL_TEXTURE_3D, 0);
            if (error != GL_NO_ERROR) {
                printf("ERROR: OpenGL error 0x%04x while uploading the 3D textures, nothing is drawn "
                       "[create3DTextures(), VolumeRenderer]\n",
                       unsigned(error));
                checkGLErrors();
                refuse3DTextures();
            }
        }
    }

    // The slabs find the new voxels' cells on their first frame, outside the upload.
    cellRange.clear();
    cellRangeStale = true;

    cubeSize = float(std::max({w, h, d, 0}));
    volume->maxRes = int(cubeSize);

    const Float3& s = volume->spacing;
    const float m = std::max({s.x, s.y, s.z});
    const Vector box(s.x * float(w) / m, s.y * float(h) / m, s.z * float(d) / m);
    clipPlanes.init_box(box.x, box.y, box.z);
    setBoxCorners(boxCorners, Vector(box.x / 2.0f, box.y / 2.0f, box.z / 2.0f));

    updateHistogram();
}

void VolumeRenderer::deleteStacks()
{
    for (std::vector<GLuint>* stack : {&stackNamesZ, &stackNamesY, &stackNamesX}) {
        if (!stack->empty())
            glDeleteTextures(GLsizei(stack->size()), stack->data());
        stack->clear();
        stack->shrink_to_fit();
    }
}

void VolumeRenderer::uploadStackSlice(GLuint name, const std::vector<TextureBuild::MipLevel>& chain,
                                      const unsigned char* image)
{
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // A mipmap filter while the levels arrive makes the driver lay out the
    // whole chain at level 0 instead of one image per level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    for (std::size_t level = 0; level < chain.size(); ++level)
        glTexImage2D(GL_TEXTURE_2D, GLint(level), GL_LUMINANCE, chain[level].columns, chain[level].rows, 0,
                     GL_LUMINANCE, GL_UNSIGNED_BYTE, image + chain[level].offset);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

bool VolumeRenderer::buildStack(StackAxis axis, std::vector<GLuint>& names, int maxTextureSize)
{
    const int w = volume->width, h = volume->height, d = volume->depth;
    const TextureBuild::SliceSize size = TextureBuild::stackSliceSize(axis, w, h, d);
    const int count = TextureBuild::stackCount(axis, w, h, d);
    if (size.columns > maxTextureSize || size.rows > maxTextureSize)
        return false;
    const std::vector<TextureBuild::MipLevel> chain = TextureBuild::mipChain(size.columns, size.rows);
    const std::size_t chainBytes = TextureBuild::mipChainBytes(chain);
    const int batch = std::min(count, stackBatchSlices);
    const int batches = (count + batch - 1) / batch;
    // X slices are a transpose of the volume, copied whole on every core
    // first (in parts it reads the volume in short scattered runs); Y and Z
    // slices are copied in the pipeline. Either way the parts (slices with
    // their mip chains) are made on the workers while an earlier batch is
    // uploaded.
    const bool whole = axis == TextureBuild::STACK_X;
    // Neighbouring Y slices share runs of voxels: a few per part.
    const int perPart = axis == TextureBuild::STACK_Y ? 4 : 1;
    const int sets = whole ? batches : std::min(batches, stackSets);
    const std::size_t setBytes = chainBytes * std::size_t(batch);
    Scratch copies = allocateBytes(setBytes * std::size_t(sets));
    if (!copies) {
        printf("ERROR: Could not allocate the slice copies of the 2D textures, nothing is drawn "
               "[create2DTextures(), VolumeRenderer]\n");
        return false;
    }
    if (whole)
        TextureBuild::copyStackSlices(*volume, axis, 0, count, copies.get(), chainBytes);

    PackedUnpackRows packed;
    Parallel::pipeline(
        batches, (batch + perPart - 1) / perPart, sets,
        [&](int k, int piece, int set) {
            const int first = k * batch + piece * perPart;
            const int last = std::min({count, first + perPart, (k + 1) * batch});
            unsigned char* images = copies.get() + std::size_t(set) * setBytes +
                                    std::size_t(first - k * batch) * chainBytes;
            if (first >= last)
                return;
            if (!whole)
                TextureBuild::copyStackSlicesHere(*volume, axis, first, last, images, chainBytes);
            for (int slice = first; slice < last; ++slice)
                TextureBuild::buildMipmaps(images + std::size_t(slice - first) * chainBytes, chain);
        },
        [&](int k, int set) {
            const int first = k * batch, last = std::min(count, first + batch);
            const unsigned char* buffer = copies.get() + std::size_t(set) * setBytes;
            for (int slice = first; slice < last; ++slice)
                uploadStackSlice(names[std::size_t(slice)], chain, buffer + std::size_t(slice - first) * chainBytes);
        });
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

void VolumeRenderer::create2DTextures()
{
    if (!TextureBuild::hasVoxels(volume))
        return;
    const int w = volume->width, h = volume->height, d = volume->depth;
    stackDepth = d;
    // Stacks of the same size keep their names, and the driver keeps their
    // storage: fresh storage is cleared before it is filled, which costs
    // more than the upload itself.
    const bool sameSize = stackNamesZ.size() == std::size_t(d) && stackNamesY.size() == std::size_t(h) &&
                          stackNamesX.size() == std::size_t(w);
    if (!sameSize)
        deleteStacks();

    createFramebufferTextures();

    stackHalfExtent[0] = float(w) * 0.5f;
    stackHalfExtent[1] = float(h) * 0.5f;
    stackHalfExtent[2] = float(d) * 0.5f;
    for (int i = 0; i < 3; ++i)
        stackNegHalfExtent[i] = -stackHalfExtent[i];

    // The trilinear pass finds the new voxels' cells on its first frame.
    cellRange.clear();
    cellRangeStale = true;

    // The slices are copied batch by batch as each stack is uploaded, not
    // into three whole-volume buffers first.
    printf("Creating 2D Texture maps... \n");
    printf("\n");

    const GLint limit = glLimit(GL_MAX_TEXTURE_SIZE);
    if (w > limit || h > limit || d > limit) {
        deleteStacks();
        printf("ERROR: The volume (%d x %d x %d) exceeds the largest 2D texture of the driver (%d), nothing is "
               "drawn [create2DTextures(), VolumeRenderer]\n",
               w, h, d, int(limit));
    } else {
        if (!sameSize) {
            stackNamesZ.assign(std::size_t(d), 0);
            stackNamesY.assign(std::size_t(h), 0);
            stackNamesX.assign(std::size_t(w), 0);
            glGenTextures(d, stackNamesZ.data());
            glGenTextures(h, stackNamesY.data());
            glGenTextures(w, stackNamesX.data());
        }
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glDisable(GL_TEXTURE_GEN_R);

        checkGLErrors();
        printf("Loading XY 2D Texture maps... \n");
        bool built = buildStack(TextureBuild::STACK_X, stackNamesX, limit);
        printf("\n");
        printf("Loading XZ 2D Texture maps... \n");
        built = built && buildStack(TextureBuild::STACK_Y, stackNamesY, limit);
        printf("\n");
        printf("Loading YZ 2D Texture maps... \n");
        built = built && buildStack(TextureBuild::STACK_Z, stackNamesZ, limit);
        const GLenum error = glGetError();
        if (built && error != GL_NO_ERROR) {
            printf("ERROR: OpenGL error 0x%04x while uploading the 2D textures, nothing is drawn "
                   "[create2DTextures(), VolumeRenderer]\n",
                   unsigned(error));
            checkGLErrors();
            built = false;
        }
        // Stacks are whole or absent: the 2D passes draw nothing without them.
        if (!built)
            deleteStacks();
    }

    cubeSize = float(std::max({volume->sourceWidth, volume->sourceHeight, volume->sourceDepth, 0}));
    const float box = float(1.1 * double(cubeSize));
    clipPlanes.init_box(box, box, box);
    setBoxCorners(boxCorners, Vector(cubeSize / 2.0f, cubeSize / 2.0f, cubeSize / 2.0f));

    updateHistogram();
    printf("\n");
}

void VolumeRenderer::init_3dTexture_bricks()
{
    printf("init_3dTexture_bricks()\n");
    // The old bricks go first: both sets together could be two volumes.
    brickData.clear();
    brickData.shrink_to_fit();
    brickEmpty.clear();
    brickCentres.clear();
    brickBounds.clear();
    if (!TextureBuild::hasVoxels(volume))
        return;

    const int n = bricksPerAxis;
    const int w = volume->width, h = volume->height, d = volume->depth;
    const int count = int(float(n) * float(n) * float(n));
    const float bw = float(w) / float(n), bh = float(h) / float(n), bd = float(d) / float(n);
    printf("Number of bricks: %d\n", count);
    printf("Brick Resolutions: %d x %d x %d\n", int(bw), int(bh), int(bd));
    if (n < 1) {
        printf("ERROR: %d bricks per axis, no bricks are built [init_3dTexture_bricks(), VolumeRenderer]\n", n);
        return;
    }

    std::vector<TextureBuild::BrickBounds> plan = TextureBuild::planBricks(w, h, d, n);
    if (glExt.texture3DSupported) {
        const GLint limit = glLimit(GL_MAX_3D_TEXTURE_SIZE);
        int side = 0;
        for (const TextureBuild::BrickBounds& brick : plan)
            side = std::max({side, brick.columns(), brick.rows(), brick.slices()});
        if (side > limit) {
            printf("ERROR: Bricks of %d voxels exceed the largest 3D texture of the driver (%d), nothing is drawn "
                   "[init_3dTexture_bricks(), VolumeRenderer]\n",
                   side, int(limit));
            return;
        }
    }

    brickData.resize(std::size_t(count));
    brickCentres.resize(std::size_t(count));
    brickEmpty.assign(std::size_t(count), 0);
    printf("Building Brick: ");
    int filled = 0;
    for (int b = 0; b < count; ++b) {
        const TextureBuild::BrickBounds& bounds = plan[std::size_t(b)];
        std::vector<unsigned char>& data = brickData[std::size_t(b)];
        try {
            data.resize(bounds.bytes());
        } catch (const std::bad_alloc&) {
            printf("\nERROR: Could not allocate brick %d (%zu bytes), nothing is drawn "
                   "[init_3dTexture_bricks(), VolumeRenderer]\n",
                   b, bounds.bytes());
            brickData.clear();
            brickData.shrink_to_fit();
            brickEmpty.clear();
            brickCentres.clear();
            return;
        }
        if (TextureBuild::copyBrick(*volume, bounds, data.data())) {
            ++filled;
        } else {
            data.clear();
            data.shrink_to_fit();
            brickEmpty[std::size_t(b)] = 1;
        }
        brickCentres[std::size_t(b)] = TextureBuild::brickCentre(bounds, w, h, d, b);
        printf("%d,", b);
    }
    printf("\n");
    printf("Bricks: %d / %d\n", filled, count);

    TextureBuild::sortBrickCentres(brickCentres);
    brickBounds = std::move(plan);
    bricksReady = 1;
}

void VolumeRenderer::uploadBrick(int b)
{
    if (!bricksReady || b < 0 || std::size_t(b) >= brickData.size() || std::size_t(b) >= brickBounds.size())
        return;
    const std::vector<unsigned char>& data = brickData[std::size_t(b)];
    const TextureBuild::BrickBounds& bounds = brickBounds[std::size_t(b)];
    if (data.empty() || data.size() != bounds.bytes() || !glExt.texture3DSupported || !glExt.glTexImage3D)
        return;
    glBindTexture(GL_TEXTURE_3D, textureName(TEX_VOLUME_R));
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    PackedUnpackRows packed;
    glExt.glTexImage3D(GL_TEXTURE_3D, 0, GL_RGB, bounds.columns(), bounds.rows(), bounds.slices(), 0, GL_RGB,
                       GL_UNSIGNED_BYTE, data.data());
}
