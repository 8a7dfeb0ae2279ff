// One frame of the 3D view: drawn into a square off-screen target (the
// full-quality one, or the smaller level-of-detail one while the user drags)
// and then shown over the window as one textured square, optionally through
// the unsharp program. Stereo draws the frame once per eye, into colour
// channels (anaglyph) or the left and right buffers. grabFrame reads the
// window back for snapshots and movies. The arithmetic (target sizes,
// stereo frustum and masks, grab size and row order) is in FrameGeometry.
#include "VolumeRenderer.h"

#include "FrameGeometry.h"
#include "VolumeData.h"

#include <QOpenGLContext>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

bool framebufferObjectBound()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    return bound != 0;
}

// The window's buffers do not exist on a framebuffer object (the
// QOpenGLWidget's own): there the colour attachment stands for them.
void drawWindowBuffer(GLenum buffer)
{
    glDrawBuffer(framebufferObjectBound() ? GLenum(GL_COLOR_ATTACHMENT0_EXT) : buffer);
}

// Real left and right buffers: a stereo visual and the window itself bound.
bool stereoBuffersAvailable()
{
    GLboolean stereo = GL_FALSE;
    glGetBooleanv(GL_STEREO, &stereo);
    return stereo == GL_TRUE && !framebufferObjectBound();
}

void clearColour(const QColor& c)
{
    glClearColor(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, 1.0f);
}

GLint glLimit(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

} // namespace

void VolumeRenderer::render(int)
{
    if (fpsVisible)
        frameTimer.sample();
    clearColour(background);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    if (stereoOn) {
        renderStereo();
    } else {
        drawWindowBuffer(GL_BACK_LEFT);
        if (!TextureBuild::hasVoxels(volume)) {
            framebufferSizeLod = framebufferSize = 256;
            createFramebufferTextures();
            updatePostprocess();
        }
        renderFrame();
    }

    glFinish();
    if (fpsVisible)
        frameTimer.frame();
}

void VolumeRenderer::renderStereo()
{
    if (!TextureBuild::hasVoxels(volume))
        return;
    const FrameGeometry::StereoAspect aspect =
        FrameGeometry::stereoAspect(camera.viewportWidth, camera.viewportHeight);

    setDrawBuffer();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const bool quadBuffer = stereoMode == STEREO_QUAD_BUFFER;
    // Without left and right buffers the right eye would only overwrite the
    // left one in the same buffer.
    const bool leftOnly = quadBuffer && !stereoBuffersAvailable();
    if (leftOnly && !quadBufferWarned) {
        printf("WARNING: no stereo buffers for quad-buffer stereo, the left eye is shown alone\n");
        quadBufferWarned = true;
    }

    const float separation = stereoSeparation;
    for (int eye = 0; eye < (leftOnly ? 1 : 2); ++eye) {
        if (quadBuffer)
            clearColour(background);
        glClear(GL_DEPTH_BUFFER_BIT);

        if (eye == 1)
            stereoSeparation = -stereoSeparation;
        if (quadBuffer) {
            if (eye == 0)
                setDrawBufferLeft();
            else
                setDrawBufferRight();
        } else {
            const FrameGeometry::ColourMask m = FrameGeometry::anaglyphMask(stereoMode, eye);
            glColorMask(m.red, m.green, m.blue, m.alpha);
        }

        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        const FrameGeometry::Frustum f = FrameGeometry::stereoFrustum(stereoSeparation, camera, aspect);
        glFrustum(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
        glTranslatef(stereoSeparation, 0.0f, -zoom);

        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        clipPlanes.disable_all();
        renderFrame();
    }

    if (!quadBuffer)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    stereoSeparation = separation;
}

void VolumeRenderer::renderFrame()
{
    const bool targets = glExt.framebufferSupported != 0;
    const bool lod = lodActive == 1;
    GL_FrameBufferObject& target = lod ? fboLod : fboFull;

    if (targets) {
        currentFramebufferSize = lod ? framebufferSizeLod : framebufferSize;
        target.bind();
        target.attachTexture(textureName(lod ? TEX_TARGET_LOD : TEX_TARGET_FULL));
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();

        // Picking maps the window's width square onto the target.
        glViewport(0, 0, viewportWidth, viewportWidth);
        glGetIntegerv(GL_VIEWPORT, pickViewport);
        glViewport(0, 0, currentFramebufferSize, currentFramebufferSize);

        if (!stereoOn) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            const double m = volume ? double(volume->maxRes) : 0.0;
            const double extent = m + double(zoom);
            // Without a volume size the box is empty, which glOrtho refuses;
            // the identity is what the refusal would leave anyway.
            if (extent != 0.0)
                glOrtho(-extent, extent, -extent, extent, -1024.0, 1024.0);
            glGetDoublev(GL_PROJECTION_MATRIX, pickProjection);
        }
    }

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    updateLightPosition();
    glTranslatef(panX, panY, -zoom);
    if (lightGizmoVisible)
        drawLight(lightPosition, lightDirection);

    glPushMatrix();
    glMultMatrixf(trackball.transform);
    glGetDoublev(GL_MODELVIEW_MATRIX, pickModelview);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);

    // The clip-plane widget; the line width follows the level-of-detail edge
    // in both cases.
    float widgetWidth = lodActive != 0 ? float(framebufferSizeLod) * 0.25f : float(framebufferSizeLod);
    widgetWidth /= 64.0f;
    const Vector colour(textColour.red() / 255.0f, textColour.green() / 255.0f, textColour.blue() / 255.0f);
    const Vector view = Vector(0.0f, 0.0f, -1.0f) * inverseRotation;
    clipPlanes.disable_all();
    clipPlanes.render(widgetWidth, widgetWidth, 2.0f, colour, view);
    clipPlanes.enable_all();
    // Load the equations under the rotated modelview (volume space), then
    // leave them off for the overlays.
    if (clipPlanes.invert == 0) {
        clipPlanes.apply();
        clipPlanes.disable_all();
    } else if (clipPlanes.invert == 1) {
        invertPlanes.apply();
        invertPlanes.disable_all();
    }

    if (sectionMode != 0)
        drawSections(sectionMode);
    if (boxVisible)
        drawBox();
    drawClipPlaneBacks();
    drawMeasurements();
    if (cursorVisible)
        drawCursor();
    if (surfacesVisible) {
        drawCellNeighbours();
        drawSurfaces();
    }
    glPopMatrix();

    drawVolumePass();

    // Clip-plane caps in volume space, with the texture matrix at identity.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(panX, panY, -zoom);
    glPushMatrix();
    glMultMatrixf(trackball.transform);
    drawClipPlanes();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();

    if (targets)
        drawFinalImage();
    if (axesVisible)
        drawAxes();
}

bool VolumeRenderer::volumePassHasTextures() const
{
    switch (renderMode) {
    case RENDER_3D:
    case RENDER_3D_SECTIONS:
        return textures3DRefused == 0;
    case RENDER_2D:
    case RENDER_2D_TRILINEAR:
        return !stackNamesZ.empty() && !stackNamesY.empty() && !stackNamesX.empty();
    case RENDER_BRICKS:
        return !brickCentres.empty();
    default:
        return true;
    }
}

void VolumeRenderer::drawVolumePass()
{
    // The brick pass switches the clip planes itself.
    if (renderMode != RENDER_BRICKS)
        clipPlanes.enable_all();
    if (volumeVisible) {
        glEnable(GL_LIGHTING);
        glEnable(GL_BLEND);
        setBlendMode(blendMode);
        if (volumePassHasTextures()) {
            switch (renderMode) {
            case RENDER_2D:
                render2DStacks();
                break;
            case RENDER_3D:
                render3DTexture();
                break;
            case RENDER_3D_SECTIONS:
                render3DSinglePass();
                break;
            case RENDER_BRICKS:
                renderBricks();
                break;
            case RENDER_2D_TRILINEAR:
                render2DTrilinear();
                break;
            default:
                break;
            }
        }
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
    }
    if (renderMode != RENDER_BRICKS)
        clipPlanes.disable_all();
}

void VolumeRenderer::drawFinalImage()
{
    const bool lod = lodActive == 1;
    (lod ? fboLod : fboFull).unbind();
    glViewport(0, 0, viewportWidth, viewportHeight);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    clearColour(background);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-viewportWidth, viewportWidth, -viewportHeight, viewportHeight, -1024.0, 1024.0);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    const bool sharpen = glExt.shaderObjectsSupported && postprocessOn && unsharpProgram.program;
    if (sharpen)
        unsharpProgram.use();
    if (glExt.multitextureSupported)
        glExt.glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textureName(lod ? TEX_TARGET_LOD : TEX_TARGET_FULL));
    glColor3f(1.0f, 1.0f, 1.0f);
    // A square of the window's width: a taller window shows background above
    // and below it, a wider one cuts it at top and bottom.
    const float w = float(viewportWidth);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(-w, -w, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(w, -w, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(w, w, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(-w, w, 0.0f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    if (sharpen)
        unsharpProgram.unuse();
}

void VolumeRenderer::clampTargetSizes()
{
    const GLint maxTexture = glLimit(GL_MAX_TEXTURE_SIZE);
    const GLint maxRenderbuffer = glLimit(GL_MAX_RENDERBUFFER_SIZE_EXT);
    for (int* size : {&framebufferSize, &framebufferSizeLod}) {
        const int clamped = FrameGeometry::clampTargetSize(*size, maxTexture, maxRenderbuffer);
        if (clamped != *size)
            printf("WARNING: off-screen size %d is out of range, %d is used [createFramebufferTextures(), "
                   "VolumeRenderer]\n",
                   *size, clamped);
        *size = clamped;
    }
}

void VolumeRenderer::buildTargetTexture(int id, int size, GLint wrap, GLint internalFormat,
                                        const unsigned char* pixels)
{
    glBindTexture(GL_TEXTURE_2D, textureName(id));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}

void VolumeRenderer::createFramebufferTextures()
{
    if (!glExt.framebufferSupported)
        return;
    clampTargetSizes();
    const QRgb backgroundRgb = qRgb(background.red(), background.green(), background.blue());
    // Frames without data ask for the targets every frame: rebuild only when
    // something they hold changed.
    if (targetsBuilt.valid && targetsBuilt.full == framebufferSize && targetsBuilt.lod == framebufferSizeLod &&
        targetsBuilt.background == backgroundRgb)
        return;

    // One buffer of background pixels serves both targets.
    const int largest = std::max(framebufferSize, framebufferSizeLod);
    const std::size_t bytes = FrameGeometry::targetBufferBytes(largest);
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
    if (pixels) {
        const unsigned char rgba[4] = {(unsigned char)background.red(), (unsigned char)background.green(),
                                       (unsigned char)background.blue(), 255};
        for (std::size_t i = 0; i < bytes; i += 4)
            std::copy(rgba, rgba + 4, pixels.get() + i);
    } else {
        printf("ERROR: Could not allocate %zu bytes for the off-screen targets, they start undefined "
               "[createFramebufferTextures(), VolumeRenderer]\n",
               bytes);
    }

    fboFull.create(framebufferSize, framebufferSize);
    for (int id : {int(TEX_TARGET_FULL), TEX_TARGET_FULL + 1})
        buildTargetTexture(id, framebufferSize, GL_REPEAT, GL_RGBA8, pixels.get());
    fboLod.create(framebufferSizeLod, framebufferSizeLod);
    for (int id : {int(TEX_TARGET_LOD), TEX_TARGET_LOD + 1})
        buildTargetTexture(id, framebufferSizeLod, GL_REPEAT, GL_RGBA8, pixels.get());
    glBindTexture(GL_TEXTURE_2D, 0);
    // create() has already put back the framebuffer bound before it.
    targetsBuilt = {true, framebufferSize, framebufferSizeLod, backgroundRgb};
}

void VolumeRenderer::setLOD(int on)
{
    lodActive = on;
    currentFramebufferSize = on == 1 ? framebufferSizeLod : framebufferSize;
    if (glExt.shaderObjectsSupported && unsharpProgram.program) {
        unsharpProgram.use();
        unsharpProgram.sendUniform1f("texwidth", float(currentFramebufferSize));
        unsharpProgram.unuse();
    }
}

void VolumeRenderer::updatePostprocess()
{
    if (!glExt.shaderObjectsSupported || !unsharpProgram.program)
        return;
    unsharpProgram.use();
    unsharpProgram.sendUniform1f("postprocess2d_amount", postprocessAmount);
    unsharpProgram.sendUniform1f("texwidth", float(lodActive == 1 ? framebufferSizeLod : framebufferSize));
    unsharpProgram.unuse();
}

QImage VolumeRenderer::grabFrame()
{
    if (makeContextCurrent)
        makeContextCurrent();
    if (!QOpenGLContext::currentContext()) {
        printf("ERROR: No OpenGL context to read the frame from [grabFrame(), VolumeRenderer]\n");
        return QImage();
    }
    if (viewportWidth < 1 || viewportHeight < 1)
        return QImage();
    std::vector<unsigned char> pixels(std::size_t(viewportWidth) * std::size_t(viewportHeight) * 4);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, viewportWidth, viewportHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
    return FrameGeometry::grabImage(pixels.data(), viewportWidth, viewportHeight, volume ? volume->maxRes : 0);
}
