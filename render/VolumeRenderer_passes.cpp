// The volume passes of a frame, one per RenderMode: view-aligned slices of
// the 3D channel textures (per channel, or all channels at once), the
// axis-aligned 2D stacks (plain or blended with the neighbouring slice) and
// the bricks. Each slice is a textured polygon coloured by the programs'
// table lookups and composited by the blend mode of the frame. Where the
// slices go is computed by SliceGeometry; this file makes the GL calls.
//
// Cost: the 3D passes draw 2 x numSlices slices per channel, each cut to the
// volume's box so that no fragment outside the volume is shaded; the plain
// 2D pass one quad per slice of the facing stack. The 3D-texture pass draws
// slabs of slabSamples slices instead where it can (drawSlabs): the same
// samples, with a fraction of the rasterising, blending and 8-bit rounding.
#include "VolumeRenderer.h"

#include "SliceGeometry.h"
#include "VolumeData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace SliceGeometry;

namespace {

// The largest dimension of the volume, as the view-aligned slices use it.
int largestDimension(const VolumeData& v)
{
    return std::max({v.width, v.height, v.depth, 0});
}

// lightingState of LIGHTING_NONE.
const int lightingStateUnlit = 2;

// How a slab program composites its samples (SLAB_COMPOSITE).
enum SlabComposite { SLAB_NONE = 0, SLAB_OVER = 1, SLAB_MAX = 2, SLAB_MIN = 3 };

} // namespace

bool VolumeRenderer::readyCellRanges()
{
    if (cellRangeStale) {
        cellRange = TextureBuild::cellRanges(*volume, cellEdge, cellCounts);
        cellRangeStale = false;
    }
    return !cellRange.empty() &&
        size_t(cellCounts[0]) * size_t(cellCounts[1]) * size_t(cellCounts[2]) * 6 == cellRange.size() &&
        cellCounts[0] * cellEdge >= volume->width && cellCounts[1] * cellEdge >= volume->height &&
        cellCounts[2] * cellEdge >= volume->depth;
}

void VolumeRenderer::addingEntries(unsigned channels, bool maximum, int adding[257]) const
{
    adding[0] = 0;
    for (int i = 0; i < 256; ++i) {
        bool adds = false;
        for (int c = 0; c < 3; ++c)
            if (channels & (1u << c))
                adds = adds || uploadedAlphaLUT[i][c] != 0 || (maximum && uploadedColourLUT[i][c] != 0);
        adding[i + 1] = adding[i] + (adds ? 1 : 0);
    }
}

bool VolumeRenderer::cellAdds(size_t cell, int channel, const int adding[257]) const
{
    const unsigned char* range = cellRange.data() + cell * 6 + 2 * channel;
    // A 16-bit value lies within one entry of its high byte's.
    const int pad = volume->is16bit ? 1 : 0;
    const int low = std::max(0, range[0] - pad), high = std::min(255, range[1] + pad);
    return low <= high && adding[high + 1] - adding[low] > 0;
}

void VolumeRenderer::setTextureMatrix3D()
{
    transpose(trackball.transform, inverseRotation);
    const float spacing[3] = {volume->spacing.x, volume->spacing.y, volume->spacing.z};
    float m[16];
    textureMatrix3D(volume->maxRes, volume->width, volume->height, volume->depth, spacing, inverseRotation, m);
    // The texture matrix belongs to the active unit: make it unit 0's.
    if (glExt.multitextureSupported)
        glExt.glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
}

void VolumeRenderer::setTextureMatrix2D()
{
    transpose(clipPlanes.planes[0].trackball.transform, inverseRotation);
    const float cx = volume->width / cubeSize * volume->spacing.x;
    const float cy = volume->height / cubeSize * volume->spacing.y;
    const float cz = volume->depth / cubeSize * volume->spacing.z;
    if (glExt.multitextureSupported)
        glExt.glActiveTexture(GL_TEXTURE0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glTranslatef(cx, cy, cz);
    glMultMatrixf(inverseRotation);
    glTranslatef(-cx, -cy, -cz);
    glMatrixMode(GL_MODELVIEW);
}

template <class PerSlice>
void VolumeRenderer::drawViewAlignedSlices(PerSlice perSlice)
{
    const int M = largestDimension(*volume);
    float texture[16];
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    const SliceClipper clipper(texture, M);
    const float inverseM = M > 0 ? 1.0f / float(M) : 0.0f;
    float polygon[18];
    for (const ViewSlice& slice : viewAlignedSlices(numSlices, M)) {
        const int corners = clipper.clip(slice.z, polygon);
        if (corners == 0)
            continue;
        auto draw = [&] {
            glBegin(GL_POLYGON);
            for (int k = 0; k < corners; ++k) {
                const float* p = polygon + 3 * k;
                glTexCoord3f(0.5f + p[0] * inverseM, 0.5f + p[1] * inverseM, slice.r);
                glVertex3f(p[0], p[1], p[2]);
            }
            glEnd();
        };
        perSlice(draw);
    }
}

void VolumeRenderer::refreshOpacityCorrection()
{
    if (volume && volume->voxels && (uploadedSlices != numSlices || uploadedWidth != volume->width))
        uploadLUTs();
}

void VolumeRenderer::render3DTexture()
{
    if (!volume || !volume->voxels)
        return;
    refreshOpacityCorrection();
    setTextureMatrix3D();
    const bool programs = glExt.multitextureSupported && glExt.shaderObjectsSupported;
    if (programs) {
        const GLenum targets[6] = {GL_TEXTURE_3D, GL_TEXTURE_3D, GL_TEXTURE_3D,
                                   GL_TEXTURE_2D, GL_TEXTURE_2D, GL_TEXTURE_2D};
        const int ids[6] = {TEX_VOLUME_R, TEX_VOLUME_G, TEX_VOLUME_B, TEX_COLOUR_LUT, TEX_ALPHA_LUT, TEX_CLIP_CAP};
        for (int u = UNIT_CLIP_CAP; u >= UNIT_VOLUME_R; --u) {
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glBindTexture(targets[u], textureName(ids[u]));
            glEnable(targets[u]);
        }
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    const bool slabs = programs && drawSlabs();
    if (programs && !slabs)
        volumeProgram.use();

    if (slabs) {
        // The slabs have drawn the pass.
    } else if (volume->greyscale) {
        if (clipRed && clipGreen && clipBlue)
            clipPlanes.enable_all();
        else
            clipPlanes.disable_all();
        if (programs) {
            volumeProgram.sendUniform1i("channel", volume->is16bit ? 4 : 3);
            volumeProgram.sendUniform1i("volumeTexture", 0);
            if (volume->is16bit)
                volumeProgram.sendUniform1i("volumeTexture2", 1);
        }
        drawViewAlignedSlices([](auto& draw) { draw(); });
    } else {
        const int drawn[3] = {channelR, channelG, channelB};
        const int clipped[3] = {clipRed, clipGreen, clipBlue};
        // The locations are looked up once (with the setters' reports of a
        // missing uniform); every quad then only sends its values.
        GLint channelLocation = -1, textureLocation = -1;
        if (programs) {
            volumeProgram.sendUniform1i("channel", 0);
            volumeProgram.sendUniform1i("volumeTexture", 0);
            channelLocation = glExt.glGetUniformLocationARB(volumeProgram.program, "channel");
            textureLocation = glExt.glGetUniformLocationARB(volumeProgram.program, "volumeTexture");
        }
        int clipState = -1;
        drawViewAlignedSlices([&](auto& draw) {
            for (int c = 0; c < 3; ++c) {
                if (!drawn[c])
                    continue;
                const int on = clipped[c] ? 1 : 0;
                if (on != clipState) {
                    if (on)
                        clipPlanes.enable_all();
                    else
                        clipPlanes.disable_all();
                    clipState = on;
                }
                if (programs) {
                    glExt.glUniform1iARB(channelLocation, c);
                    glExt.glUniform1iARB(textureLocation, c);
                }
                draw();
            }
        });
    }

    if (programs) {
        volumeProgram.unuse();
        for (int u = UNIT_CLIP_CAP; u >= UNIT_VOLUME_R; --u) {
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glDisable(u <= UNIT_VOLUME_B ? GL_TEXTURE_3D : GL_TEXTURE_2D);
        }
    }
}

bool VolumeRenderer::drawSlabs()
{
    const int K = lightingState == lightingStateUnlit ? slabSamples : slabSamplesLit;
    if (K < 2 || numSlices < 1)
        return false;
    // Colour channels alternate slice by slice under alpha blending, and
    // each channel's blend darkens the others: only one order of all the
    // draws gives that picture. Maximum and minimum do not depend on order.
    int composite = SLAB_NONE;
    if (blendMode == BLEND_ALPHA && volume->greyscale)
        composite = SLAB_OVER;
    else if (blendMode == BLEND_MIP && glExt.blendMinmaxSupported)
        composite = SLAB_MAX;
    else if (blendMode == BLEND_MINIP && glExt.blendMinmaxSupported)
        composite = SLAB_MIN;
    if (composite == SLAB_NONE)
        return false;
    float projection[16], modelview[16], texture[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Only along parallel rays does a pixel meet every slice at the same
    // place in the slice (stereo frames look through a frustum).
    if (projection[3] != 0.0f || projection[7] != 0.0f || projection[11] != 0.0f || projection[15] != 1.0f)
        return false;
    // The programs test each sample against the depth buffer as the depth
    // test (GL_LEQUAL) would test its slice.
    GLint depthBits = 0, depthFunction = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    if (depthBits <= 0 || !glIsEnabled(GL_DEPTH_TEST) || depthFunction != GL_LEQUAL)
        return false;

    // The draws of one slice, as the slices would make them.
    struct Draw {
        int channel;
        bool clipped;
        SlabProgram* program = nullptr;
    } draws[3];
    int drawCount = 0;
    if (volume->greyscale) {
        draws[drawCount++] = {volume->is16bit ? 4 : 3, clipRed && clipGreen && clipBlue};
    } else {
        const int drawn[3] = {channelR, channelG, channelB};
        const int clipped[3] = {clipRed, clipGreen, clipBlue};
        for (int c = 0; c < 3; ++c)
            if (drawn[c])
                draws[drawCount++] = {c, clipped[c] != 0};
    }
    if (drawCount == 0)
        return true;

    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_TEXTURE_MATRIX, texture);
    const int M = largestDimension(*volume);
    const SliceClipper clipper(texture, M);
    if (!clipper.valid)
        return true;

    // The clip planes (eye space) that cut the volume; the others keep
    // every sample and are left out.
    bool anyClipped = false, allClipped = true;
    for (int d = 0; d < drawCount; ++d) {
        anyClipped = anyClipped || draws[d].clipped;
        allClipped = allClipped && draws[d].clipped;
    }
    float planes[6][4];
    bool cutting = false;
    for (int i = 0; i < 6; ++i) {
        double e[4];
        glGetClipPlane(GLenum(GL_CLIP_PLANE0 + i), e);
        bool cuts = false;
        const double length = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        for (const auto& c : clipper.corners) {
            double value = e[3];
            for (int k = 0; k < 3; ++k)
                value += e[k] * (double(modelview[k]) * c[0] + double(modelview[4 + k]) * c[1] +
                                 double(modelview[8 + k]) * c[2] + double(modelview[12 + k]));
            cuts = cuts || value < -1e-3 * length;
        }
        for (int k = 0; k < 4; ++k)
            planes[i][k] = cuts ? float(e[k]) : (k == 3 ? 1.0f : 0.0f);
        cutting = cutting || cuts;
    }
    const bool clip = anyClipped && cutting;
    for (int d = 0; d < drawCount; ++d) {
        draws[d].program = slabProgram(K, composite, draws[d].channel, clip);
        if (!draws[d].program)
            return false;
    }

    // What was drawn before the volume hides the samples behind it, slice
    // by slice: the programs read its depth.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glExt.glActiveTexture(GLenum(GL_TEXTURE0 + UNIT_SLAB_DEPTH));
    glBindTexture(GL_TEXTURE_2D, textureName(TEX_SLAB_DEPTH));
    if (slabDepthWidth != viewport[2] || slabDepthHeight != viewport[3]) {
        slabDepthWidth = viewport[2];
        slabDepthHeight = viewport[3];
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, slabDepthWidth, slabDepthHeight, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
    }
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], slabDepthWidth, slabDepthHeight);
    glExt.glActiveTexture(GL_TEXTURE0);

    // From one slice to the next: r grows by 1 / n and z by M / n.
    const float n = float(numSlices);
    const float dz = float(M) / n;
    const float eyeStep[3] = {modelview[8] * dz, modelview[9] * dz, modelview[10] * dz};
    const float textureStep[3] = {texture[8] / n, texture[9] / n, texture[10] / n};
    float depthRange[2];
    glGetFloatv(GL_DEPTH_RANGE, depthRange);
    const float ndcStep = projection[2] * eyeStep[0] + projection[6] * eyeStep[1] + projection[10] * eyeStep[2];
    const float depthStep = ndcStep * 0.5f * (depthRange[1] - depthRange[0]);
    float clipStep[6];
    for (int i = 0; i < 6; ++i)
        clipStep[i] = planes[i][0] * eyeStep[0] + planes[i][1] * eyeStep[1] + planes[i][2] * eyeStep[2];
    // Uses p and sends it the frame's steps, depth view and planes; a
    // uniform a program lacks is at -1, which GL ignores.
    auto useSlabProgram = [&](const SlabProgram& p, bool clippedSamples) {
        glExt.glUseProgramObjectARB(p.shader.program);
        glExt.glUniform3fvARB(p.textureStep, 1, textureStep);
        glExt.glUniform3fvARB(p.eyeStep, 1, eyeStep);
        glExt.glUniform1fARB(p.depthStep, depthStep);
        glExt.glUniform1iARB(p.count, K);
        glExt.glUniform4fARB(p.depthView, float(viewport[0]), float(viewport[1]), 1.0f / float(slabDepthWidth),
                             1.0f / float(slabDepthHeight));
        if (clip) {
            glExt.glUniform4fvARB(p.clipPlanes, 6, planes[0]);
            glExt.glUniform3fvARB(p.clipStepA, 1, clipStep);
            glExt.glUniform3fvARB(p.clipStepB, 1, clipStep + 3);
            glExt.glUniform1fARB(p.clipSamples, clippedSamples ? 1.0f : 0.0f);
            glExt.glUniform1fARB(p.clipDepth, allClipped ? 1.0f : 0.0f);
        }
    };
    for (int d = 0; d < drawCount; ++d)
        useSlabProgram(*draws[d].program, draws[d].clipped);
    // The programs test the planes sample by sample; the fixed-function
    // planes would cut a whole slab at its farthest slice.
    clipPlanes.disable_all();

    const std::vector<ViewSlice> slices = viewAlignedSlices(numSlices, M);
    float polygon[60];
    int first = -1, last = -1;
    for (int i = 0; i < int(slices.size()); ++i)
        if (clipper.clip(slices[size_t(i)].z, polygon) > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    const float inverseM = 1.0f / float(M);
    auto vertex = [&](float x, float y, float z, float r) {
        glTexCoord3f(0.5f + x * inverseM, 0.5f + y * inverseM, r);
        glVertex3f(x, y, z);
    };

    // Empty space: tiles of the view (in slice positions) and per tile the
    // depths between which a sample can add anything. Every cell of the
    // volume whose values reach a table entry that adds something marks the
    // tiles under it with its depth range; a slab then draws only the tiles
    // whose range it meets, and a pass of the whole slabs writes the depth.
    // Not for minimum (every sample lowers it) nor lit maxima (the lights
    // brighten a black sample).
    const bool maySkip = composite != SLAB_MIN && !(composite == SLAB_MAX && lightingState != lightingStateUnlit);
    const bool skipping = maySkip && readyCellRanges();
    TileRanges ranges;
    if (skipping) {
        int adding[3][257];
        for (int d = 0; d < drawCount; ++d)
            addingEntries(draws[d].channel <= 2 ? 1 << draws[d].channel : 7, composite == SLAB_MAX, adding[d]);
        const int size[3] = {volume->width, volume->height, volume->depth};
        ranges = tileRanges(clipper, size, cellEdge, cellCounts, 32, [&](size_t cell) {
            for (int d = 0; d < drawCount; ++d)
                if (cellAdds(cell, draws[d].channel <= 2 ? draws[d].channel : 0, adding[d]))
                    return true;
            return false;
        });
    }

    for (int a = first; a >= 0 && a <= last; a += K) {
        const int count = std::min(K, last - a + 1);
        const float zFar = slices[size_t(a)].z, zNear = slices[size_t(a + count - 1)].z, r = slices[size_t(a)].r;
        const int corners = skipping ? 0 : clipper.clipSlab(zFar, zNear, polygon);
        if (!skipping && corners == 0)
            continue;
        for (int d = 0; d < drawCount; ++d) {
            const SlabProgram& p = *draws[d].program;
            // One draw keeps the program the uniforms were sent to.
            if (drawCount > 1)
                glExt.glUseProgramObjectARB(p.shader.program);
            if (count != K)
                glExt.glUniform1iARB(p.count, count);
            if (!skipping) {
                glBegin(GL_POLYGON);
                for (int k = 0; k < corners; ++k)
                    vertex(polygon[3 * k], polygon[3 * k + 1], polygon[3 * k + 2], r);
                glEnd();
                continue;
            }
            // The runs of tiles in each row whose samples can add something.
            glBegin(GL_QUADS);
            for (int j = 0; j < ranges.tiles; ++j)
                for (int i = 0; i < ranges.tiles;) {
                    if (!ranges.meets(i, j, zFar, zNear)) {
                        ++i;
                        continue;
                    }
                    int end = i + 1;
                    while (end < ranges.tiles && ranges.meets(end, j, zFar, zNear))
                        ++end;
                    vertex(ranges.edgeX(i), ranges.edgeY(j), zFar, r);
                    vertex(ranges.edgeX(end), ranges.edgeY(j), zFar, r);
                    vertex(ranges.edgeX(end), ranges.edgeY(j + 1), zFar, r);
                    vertex(ranges.edgeX(i), ranges.edgeY(j + 1), zFar, r);
                    i = end;
                }
            glEnd();
        }
    }

    if (skipping) {
        // The depth the slices would have written: that of the nearest
        // sample inside the volume and the planes, also where it adds
        // nothing (the clip-plane caps are drawn against it).
        SlabProgram* depthOnly = slabProgram(K, SLAB_NONE, 3, clip);
        if (depthOnly) {
            GLboolean mask[4];
            glGetBooleanv(GL_COLOR_WRITEMASK, mask);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            const SlabProgram& p = *depthOnly;
            useSlabProgram(p, false);
            for (int a = first; a >= 0 && a <= last; a += K) {
                const int count = std::min(K, last - a + 1);
                const int corners = clipper.clipSlab(slices[size_t(a)].z, slices[size_t(a + count - 1)].z, polygon);
                if (corners == 0)
                    continue;
                glExt.glUniform1iARB(p.count, count);
                glBegin(GL_POLYGON);
                for (int k = 0; k < corners; ++k)
                    vertex(polygon[3 * k], polygon[3 * k + 1], polygon[3 * k + 2], slices[size_t(a)].r);
                glEnd();
            }
            glColorMask(mask[0], mask[1], mask[2], mask[3]);
        }
    }
    glExt.glUseProgramObjectARB(0);
    return true;
}

void VolumeRenderer::render3DSinglePass()
{
    if (!volume || !volume->voxels)
        return;
    setTextureMatrix3D();
    const bool programs = glExt.multitextureSupported && glExt.shaderObjectsSupported;
    if (programs) {
        const int ids[4] = {TEX_VOLUME_R, TEX_VOLUME_G, TEX_VOLUME_B, TEX_COLOUR_LUT};
        for (int u = UNIT_COLOUR_LUT; u >= UNIT_VOLUME_R; --u) {
            const GLenum target = u <= UNIT_VOLUME_B ? GL_TEXTURE_3D : GL_TEXTURE_2D;
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glBindTexture(target, textureName(ids[u]));
            glEnable(target);
        }
        singlePassProgram.use();
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    drawViewAlignedSlices([](auto& draw) { draw(); });
    if (programs) {
        singlePassProgram.unuse();
        for (int u = UNIT_COLOUR_LUT; u >= UNIT_VOLUME_R; --u) {
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
            glDisable(u <= UNIT_VOLUME_B ? GL_TEXTURE_3D : GL_TEXTURE_2D);
        }
    }
}

void VolumeRenderer::render2DStacks()
{
    render2D(false);
}

void VolumeRenderer::render2DTrilinear()
{
    render2D(true);
}

void VolumeRenderer::render2D(bool trilinear)
{
    if (!volume || stackNamesZ.empty() || stackNamesY.empty() || stackNamesX.empty())
        return;
    refreshOpacityCorrection();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(trackball.transform);
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    SliceGeometry::viewAxis(m, viewAxis);

    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    GL_ShaderObj& program = trilinear ? vol2dTrilinearProgram : vol2dProgram;
    if (glExt.shaderObjectsSupported)
        program.use();
    setTextureMatrix2D();

    const int axis = dominantAxis(viewAxis);
    if (trilinear)
        drawStackTrilinear(axis, viewAxis[axis]);
    else
        drawStack(axis, viewAxis[axis]);

    if (glExt.shaderObjectsSupported)
        program.unuse();
    if (glExt.multitextureSupported)
        glExt.glActiveTexture(GL_TEXTURE0);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glPopMatrix();
}

namespace {

// One stack quad at coordinate c along axis with texture coordinate r, its
// corners as the stacks' images lie (Z: s along x, t along y; Y: s along x,
// t along z; X: s along z, t along y).
void stackQuad(int axis, float c, float r, const float h[3])
{
    static const float st[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    glBegin(GL_QUADS);
    for (const auto& q : st) {
        const float a = q[0] * 2.0f - 1.0f, b = q[1] * 2.0f - 1.0f;
        glTexCoord3f(q[0], q[1], r);
        if (axis == 2)
            glVertex3f(a * h[0], b * h[1], c);
        else if (axis == 1)
            glVertex3f(a * h[0], c, b * h[2]);
        else
            glVertex3f(c, b * h[1], a * h[2]);
    }
    glEnd();
}

// A rectangle of window pixels, x0 .. x1 - 1 by y0 .. y1 - 1.
struct PixelRect {
    int x0, y0, x1, y1;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The pixels a stack quad at coordinate c along axis covers with texture
// coordinates in [s0, s1] x [t0, t1], with a pixel to spare, within the
// viewport; false where a corner lies behind the eye.
bool stackQuadPixels(int axis, float c, const float h[3], const float st[4], const double mvp[16],
                     const GLint viewport[4], PixelRect& out)
{
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (int q = 0; q < 4; ++q) {
        const float a = st[q & 1] * 2.0f - 1.0f, b = st[2 + (q >> 1)] * 2.0f - 1.0f;
        float p[3];
        if (axis == 2)
            p[0] = a * h[0], p[1] = b * h[1], p[2] = c;
        else if (axis == 1)
            p[0] = a * h[0], p[1] = c, p[2] = b * h[2];
        else
            p[0] = c, p[1] = b * h[1], p[2] = a * h[2];
        double clip[4];
        for (int k = 0; k < 4; ++k)
            clip[k] = mvp[k] * p[0] + mvp[4 + k] * p[1] + mvp[8 + k] * p[2] + mvp[12 + k];
        if (!(clip[3] > 1e-6))
            return false;
        for (int k = 0; k < 2; ++k) {
            const double w = double(viewport[k]) + (clip[k] / clip[3] + 1.0) * 0.5 * double(viewport[2 + k]);
            lo[k] = std::min(lo[k], w);
            hi[k] = std::max(hi[k], w);
        }
    }
    auto clampTo = [](double v, GLint from, GLint size) {
        return int(std::clamp(v, double(from), double(from) + double(size)));
    };
    out = {clampTo(std::floor(lo[0]) - 1.0, viewport[0], viewport[2]),
           clampTo(std::floor(lo[1]) - 1.0, viewport[1], viewport[3]),
           clampTo(std::ceil(hi[0]) + 2.0, viewport[0], viewport[2]),
           clampTo(std::ceil(hi[1]) + 2.0, viewport[1], viewport[3])};
    return true;
}

} // namespace

void VolumeRenderer::drawStack(int axis, float v)
{
    const std::vector<GLuint>& names = axis == 0 ? stackNamesX : axis == 1 ? stackNamesY : stackNamesZ;
    const int D = int(names.size());
    const bool units = glExt.multitextureSupported;
    auto unit = [&](int u) {
        if (units)
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
    };
    if (units) {
        unit(UNIT_SLICE_COLOUR_LUT);
        glBindTexture(GL_TEXTURE_2D, textureName(TEX_COLOUR_LUT));
        glEnable(GL_TEXTURE_2D);
        unit(UNIT_SLICE_ALPHA_LUT);
        glBindTexture(GL_TEXTURE_2D, textureName(TEX_ALPHA_LUT));
        glEnable(GL_TEXTURE_2D);
    }
    unit(UNIT_SLICE);
    glEnable(GL_TEXTURE_2D);
    for (const StackStep& s : plainStack(D, stackAscending(axis, v))) {
        glBindTexture(GL_TEXTURE_2D, names[size_t(s.slice)]);
        stackQuad(axis, s.position, s.r, stackHalfExtent);
    }
    glDisable(GL_TEXTURE_2D);
    if (units) {
        unit(UNIT_SLICE_ALPHA_LUT);
        glDisable(GL_TEXTURE_2D);
        unit(UNIT_SLICE_COLOUR_LUT);
        glDisable(GL_TEXTURE_2D);
        unit(UNIT_SLICE);
    }
}

void VolumeRenderer::drawStackTrilinear(int axis, float v)
{
    const std::vector<GLuint>& names = axis == 0 ? stackNamesX : axis == 1 ? stackNamesY : stackNamesZ;
    const int D = int(names.size());
    const bool units = glExt.multitextureSupported;
    const bool programs = glExt.shaderObjectsSupported;
    auto unit = [&](int u) {
        if (units)
            glExt.glActiveTexture(GLenum(GL_TEXTURE0 + u));
    };
    if (units) {
        unit(UNIT_SLICE_COLOUR_LUT);
        glBindTexture(GL_TEXTURE_2D, textureName(TEX_COLOUR_LUT));
        glEnable(GL_TEXTURE_2D);
        unit(UNIT_SLICE_ALPHA_LUT);
        glBindTexture(GL_TEXTURE_2D, textureName(TEX_ALPHA_LUT));
        glEnable(GL_TEXTURE_2D);
    }
    const bool grey = volume->greyscale != 0;
    const int greyChannel = greyTable ? 3 : 4;
    if (units && greyTable && grey) {
        unit(UNIT_SLICE_GREY_LUT);
        glBindTexture(GL_TEXTURE_2D, textureName(TEX_GREY_LUT));
        glEnable(GL_TEXTURE_2D);
    }
    // Each channel's own program where it built, else the shared one told
    // the channel.
    GLint channelLocation = -1;
    GL_ShaderObj* fixed[6] = {};
    if (programs) {
        channelLocation = glExt.glGetUniformLocationARB(vol2dTrilinearProgram.program, "channel");
        for (int c = 0; c < 5; ++c)
            fixed[c] = (grey ? c == greyChannel : c <= 2) ? trilinearProgram(c) : nullptr;
    }
    GL_ShaderObj* current = programs ? &vol2dTrilinearProgram : nullptr;
    auto select = [&](int c) {
        if (!programs)
            return;
        GL_ShaderObj* wanted = fixed[c] ? fixed[c] : &vol2dTrilinearProgram;
        if (wanted != current) {
            wanted->use();
            current = wanted;
        }
        if (!fixed[c])
            glExt.glUniform1iARB(channelLocation, c);
    };
    if (grey)
        select(greyChannel);
    const int drawn[3] = {channelR, channelG, channelB};
    const int clipped[3] = {clipRed, clipGreen, clipBlue};
    auto clipBy = [&](bool on) {
        if (on)
            clipPlanes.enable_all();
        else
            clipPlanes.disable_all();
    };
    const std::vector<StackStep> steps = trilinearStack(axis, D, numSlices, stackAscending(axis, v));

    // Empty space. Under alpha blending and maxima a fragment whose table
    // entry adds nothing leaves the target as it was: each step draws only
    // the pixels over the cells of its two slices whose values reach an
    // entry that adds something (the cells' ranges hold every byte the
    // bilinear samples there read), and afterwards the rest of its quad
    // writes only its depth, which the overlays drawn after test against.
    // The quads and their fragments are those of the whole stack.
    std::vector<PixelRect> shown;
    double mvp[16];
    GLint viewport[4];
    const bool maySkip = skipEmptyStackCells && programs && D > 0 &&
        (blendMode == BLEND_ALPHA || (blendMode == BLEND_MIP && glExt.blendMinmaxSupported)) && [&] {
            float texture[16];
            glGetFloatv(GL_TEXTURE_MATRIX, texture);
            for (int i = 0; i < 16; ++i)
                if (texture[i] != (i % 5 == 0 ? 1.0f : 0.0f))
                    return false; // turned texture coordinates are not the slices' own
            return true;
        }();
    const int size[3] = {volume->width, volume->height, volume->depth};
    const bool skipping = maySkip && size[axis] == D && readyCellRanges();
    const int* cells = cellCounts;
    if (skipping) {
        // The stacks hold each voxel's first byte; every drawn channel reads
        // it through its own table entries.
        int adding[257];
        const unsigned channels = grey ? 7u : unsigned((drawn[0] ? 1 : 0) | (drawn[1] ? 2 : 0) | (drawn[2] ? 4 : 0));
        addingEntries(channels, blendMode == BLEND_MIP, adding);
        // Per layer of cells along the axis, the cells (along the quad's s
        // and t) that add something: s runs along x, x, z and t along y, z,
        // y for the z, y and x stacks.
        const int sAxis = axis == 0 ? 2 : 0, tAxis = axis == 1 ? 2 : 1;
        struct CellRect {
            int i0 = 1 << 30, i1 = -1, j0 = 1 << 30, j1 = -1;
        };
        std::vector<CellRect> layers(size_t(cells[axis]));
        for (int z = 0; z < cells[2]; ++z)
            for (int y = 0; y < cells[1]; ++y)
                for (int x = 0; x < cells[0]; ++x) {
                    if (!cellAdds((size_t(z) * size_t(cells[1]) + size_t(y)) * size_t(cells[0]) + size_t(x), 0, adding))
                        continue;
                    const int at[3] = {x, y, z};
                    CellRect& r = layers[size_t(at[axis])];
                    r.i0 = std::min(r.i0, at[sAxis]);
                    r.i1 = std::max(r.i1, at[sAxis] + 1);
                    r.j0 = std::min(r.j0, at[tAxis]);
                    r.j1 = std::max(r.j1, at[tAxis] + 1);
                }
        double modelview[16], projection[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        multiply(projection, modelview, mvp);
        const PixelRect all = {viewport[0], viewport[1], viewport[0] + viewport[2], viewport[1] + viewport[3]};
        shown.reserve(steps.size());
        for (const StackStep& s : steps) {
            CellRect r = layers[size_t(s.slice / cellEdge)];
            const CellRect& n = layers[size_t(s.neighbour / cellEdge)];
            r = {std::min(r.i0, n.i0), std::max(r.i1, n.i1), std::min(r.j0, n.j0), std::max(r.j1, n.j1)};
            PixelRect pixels = {0, 0, 0, 0};
            if (r.i0 < r.i1) {
                const float st[4] = {float(r.i0 * cellEdge) / float(size[sAxis]),
                                     std::min(1.0f, float(r.i1 * cellEdge) / float(size[sAxis])),
                                     float(r.j0 * cellEdge) / float(size[tAxis]),
                                     std::min(1.0f, float(r.j1 * cellEdge) / float(size[tAxis]))};
                if (!stackQuadPixels(axis, s.position, stackHalfExtent, st, mvp, viewport, pixels))
                    pixels = all;
            }
            shown.push_back(pixels);
        }
        glEnable(GL_SCISSOR_TEST);
    }

    for (size_t i = 0; i < steps.size(); ++i) {
        const StackStep& s = steps[i];
        if (skipping) {
            const PixelRect& p = shown[i];
            if (p.empty())
                continue;
            glScissor(p.x0, p.y0, p.x1 - p.x0, p.y1 - p.y0);
        }
        if (units) {
            unit(UNIT_NEXT_SLICE);
            glBindTexture(GL_TEXTURE_2D, names[size_t(s.neighbour)]);
            glEnable(GL_TEXTURE_2D);
        }
        unit(UNIT_SLICE);
        glBindTexture(GL_TEXTURE_2D, names[size_t(s.slice)]);
        glEnable(GL_TEXTURE_2D);
        if (grey) {
            stackQuad(axis, s.position, s.r, stackHalfExtent);
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            if (!drawn[c])
                continue;
            clipBy(clipped[c]);
            select(c);
            stackQuad(axis, s.position, s.r, stackHalfExtent);
        }
    }

    if (skipping) {
        // The depth of the pixels each step left out, its quad clipped as its
        // draws would clip it: cut where every drawn channel is clipped.
        bool anyDrawn = grey, allClipped = true;
        for (int c = 0; c < 3; ++c)
            if (!grey && drawn[c]) {
                anyDrawn = true;
                allClipped = allClipped && clipped[c];
            }
        if (!grey && anyDrawn)
            clipBy(allClipped);
        fixed[5] = trilinearProgram(5);
        select(5);
        GLboolean mask[4];
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        const int vx0 = viewport[0], vy0 = viewport[1], vx1 = viewport[0] + viewport[2],
                  vy1 = viewport[1] + viewport[3];
        for (size_t i = 0; anyDrawn && i < steps.size(); ++i) {
            const PixelRect& p = shown[i];
            PixelRect rest[4] = {{vx0, vy0, vx1, vy1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
            if (!p.empty())
                rest[0] = {vx0, vy0, vx1, p.y0}, rest[1] = {vx0, p.y1, vx1, vy1}, rest[2] = {vx0, p.y0, p.x0, p.y1},
                rest[3] = {p.x1, p.y0, vx1, p.y1};
            for (const PixelRect& q : rest) {
                if (q.empty())
                    continue;
                glScissor(q.x0, q.y0, q.x1 - q.x0, q.y1 - q.y0);
                stackQuad(axis, steps[i].position, steps[i].r, stackHalfExtent);
            }
        }
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        glDisable(GL_SCISSOR_TEST);
        // The planes as the last channel's draws leave them.
        for (int c = 2; !grey && c >= 0; --c)
            if (drawn[c]) {
                clipBy(clipped[c]);
                break;
            }
    }
    // render2D ends the program it began with.
    if (current && current != &vol2dTrilinearProgram)
        vol2dTrilinearProgram.use();
    for (int u = units ? int(UNIT_SLICE_GREY_LUT) : int(UNIT_SLICE); u >= UNIT_SLICE; --u) {
        unit(u);
        glDisable(GL_TEXTURE_2D);
    }
}

void VolumeRenderer::drawStackZ(float v)
{
    drawStack(2, v);
}

void VolumeRenderer::drawStackY(float v)
{
    drawStack(1, v);
}

void VolumeRenderer::drawStackX(float v)
{
    drawStack(0, v);
}

void VolumeRenderer::drawStackTrilinearZ(float v)
{
    drawStackTrilinear(2, v);
}

void VolumeRenderer::drawStackTrilinearY(float v)
{
    drawStackTrilinear(1, v);
}

void VolumeRenderer::drawStackTrilinearX(float v)
{
    drawStackTrilinear(0, v);
}

void VolumeRenderer::sortBricks()
{
    const Vector eye(0.0f, 0.0f, -zoom);
    std::vector<Vector> keys;
    keys.reserve(brickViewCentres.size());
    for (size_t i = 0; i < brickViewCentres.size(); ++i) {
        Vector d = brickViewCentres[i] - eye;
        keys.emplace_back(0.0f, 0.0f, -d.length(), float(i));
    }
    // z descending is distance ascending; equal distances keep their order.
    std::stable_sort(keys.begin(), keys.end());
    brickOrder.resize(keys.size());
    for (size_t j = 0; j < keys.size(); ++j)
        brickOrder[j] = int(keys[j].w);
}

void VolumeRenderer::renderBricks()
{
    if (!volume || !volume->voxels || brickCentres.empty())
        return;
    const int N = bricksPerAxis;
    const float half = 256.0f / float(N);
    refreshOpacityCorrection();
    brickViewCentres.resize(brickCentres.size());
    brickOrder.resize(brickCentres.size());
    brickBox.init(256.0f / float(N));

    float L[16];
    std::memcpy(L, trackball.transform, sizeof L);
    L[3] = L[7] = L[11] = 0.0f;
    transpose(L, L);
    for (size_t i = 0; i < brickCentres.size(); ++i) {
        brickViewCentres[i] = brickCentres[i] * trackball.transform;
        brickViewCentres[i].w = brickCentres[i].w;
    }
    sortBricks();

    // The brick's texture matrix, and the part of each slice inside the
    // brick (in coordinates about the brick's centre).
    double t[16];
    {
        // T(0.5) * L * T(-0.5)
        for (int i = 0; i < 16; ++i)
            t[i] = L[i];
        for (int r = 0; r < 3; ++r) {
            const double c = 0.5 - 0.5 * (t[r] + t[4 + r] + t[8 + r]);
            t[12 + r] = c;
        }
    }
    float textureMatrix[16];
    for (int i = 0; i < 16; ++i)
        textureMatrix[i] = float(t[i]);
    const SliceClipper clipper(textureMatrix, int(half));
    const float inverseHalf = 1.0f / half;

    const bool units = glExt.multitextureSupported;
    const bool programs = glExt.shaderObjectsSupported;
    for (int j : brickOrder) {
        const Vector vc = brickViewCentres[size_t(j)];
        const int b = int(vc.w);
        if (b < 0 || size_t(b) >= brickEmpty.size() || brickEmpty[size_t(b)])
            continue;
        // The colour and opacity tables go on the units the volume programs
        // read them from. Texture names 1 and 2 are the green and blue 3D
        // textures: bound as 2D here they could never be 3D textures again.
        if (units) {
            glExt.glActiveTexture(GL_TEXTURE0 + UNIT_COLOUR_LUT);
            glBindTexture(GL_TEXTURE_2D, textureName(TEX_COLOUR_LUT));
            glExt.glActiveTexture(GL_TEXTURE0 + UNIT_ALPHA_LUT);
            glBindTexture(GL_TEXTURE_2D, textureName(TEX_ALPHA_LUT));
            glExt.glActiveTexture(GL_TEXTURE0);
        }
        glEnable(GL_TEXTURE_3D);
        uploadBrick(b);

        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(panX, panY, -zoom);
        glTranslatef(vc.x, vc.y, vc.z);
        glMultMatrixf(trackball.transform);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        brickBox.showAll = 1;
        brickBox.apply();
        brickBox.enable_all();
        glPopMatrix();

        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(textureMatrix);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(panX, panY, -zoom);

        if (programs) {
            volumeProgram.use();
            // The brick holds RGB voxels in one texture; the programs read
            // its first byte, through the tables as grey.
            volumeProgram.sendUniform1i("channel", 3);
            volumeProgram.sendUniform1i("volumeTexture", 0);
        }
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_3D);
        glEnable(GL_BLEND);
        setBlendMode(blendMode);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        float polygon[18];
        for (float s = -half; s < half; s += 1.0f) {
            const int corners = clipper.clip(s, polygon);
            if (corners == 0)
                continue;
            const float r = (s + half * 0.5f) / half;
            glBegin(GL_POLYGON);
            for (int k = 0; k < corners; ++k) {
                const float* p = polygon + 3 * k;
                glTexCoord3f(0.5f + p[0] * inverseHalf, 0.5f + p[1] * inverseHalf, r);
                glVertex3f(vc.x + p[0], vc.y + p[1], vc.z + s);
            }
            glEnd();
        }
        glDisable(GL_TEXTURE_3D);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        if (programs)
            volumeProgram.unuse();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        brickBox.disable_all();
    }
}
