/*
 * Sets up the renderer's OpenGL state, shader programs and textures, and keeps the projection,
 * rotation, lights and blending in step with the settings. initializeGL needs a current context
 * and comes before the other OpenGL work: it loads the extensions that programs and framebuffer
 * objects reach through glExt, then generates the texture names and loads the programs. Constant
 * tables pair programs with their samplers and parameters, and sendUniforms reads the parameter
 * values from the renderer when it is called. Variants for one channel or one slab shape are built
 * at first use and cached; a change of lighting model drops the slab ones.
 */
#include "VolumeRenderer.h"

#include "ColourConversion.h"
#include "VolumeData.h"

#include <QOpenGLContext>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

struct Sampler
{
    const char* name;
    int unit;
};
struct FloatUniform
{
    const char* name;
    float VolumeRenderer::*value;
};
struct ColourUniform
{
    const char* name;
    Vector VolumeRenderer::*value;
};

// What a program is sent after loading: the texture units of its samplers
// and the renderer's current values of its parameters. Each list ends at the
// first entry without a name.
struct UniformSet
{
    // Unused entries are zeroed by the aggregate initialisers, which the null-name tests rely on.
    // A full list has no such entry, as with the five samplers of vol2dtrilin, so a loop must also
    // stop at the array's end, and one more sampler needs a larger array here.
    Sampler samplers[5];
    FloatUniform floats[4];
    ColourUniform colours[2];
};

// The volume program's samplers, the same under every lighting model.
const UniformSet volumeSamplers = {
    {{"volumeTexture", UNIT_VOLUME}, {"RGBlookupTexture", UNIT_COLOUR_LUT}, {"RAGABAlookupTexture", UNIT_ALPHA_LUT}},
    {},
    {},
};
const UniformSet silhouetteParameters = {
    {},
    {{"silhCont", &VolumeRenderer::silhouetteContribution}, {"silhExp", &VolumeRenderer::silhouetteExponent}},
    {},
};
const UniformSet goochParameters = {
    {},
    {{"silhCont", &VolumeRenderer::silhouetteContribution},
     {"silhExp", &VolumeRenderer::silhouetteExponent},
     {"alphathresh", &VolumeRenderer::alphaThreshold},
     {"degenthresh", &VolumeRenderer::degenerateThreshold}},
    {{"gooch_warmCol", &VolumeRenderer::goochWarm}, {"gooch_coolCol", &VolumeRenderer::goochCool}},
};

// Per LightingModel: its volume program, the lightingState it leaves and
// the parameters its program takes.
struct LightingProgram
{
    const char* base;
    int state;
    const UniformSet* parameters;
};
// The row is the model passed to setLightingModel, while state is what lightingState holds
// afterwards: row 3, Gooch, leaves 6. slabProgram finds its row by state, so the states must stay
// distinct.
const LightingProgram lightingPrograms[6] = {
    {"Shaders/volume_allchannelsNOLIGHT", 2, nullptr},
    {"Shaders/volume_allchannelsLAMBERTIAN", 3, nullptr},
    {"Shaders/volume_allchannelsBLING-PHONG", 4, nullptr},
    {"Shaders/volume_allchannelsGOOCH", 6, &goochParameters},
    {"Shaders/volume_allchannelsSEM", 7, &silhouetteParameters},
    {"Shaders/volume_allchannelsTOON", 8, nullptr},
};
// These repeat the state column for the two models setGooch handles; a change in one place needs
// the other.
const int goochState = 6;
const int semState = 7;

// The programs of the slicing passes, which take only samplers, in loading order.
struct PassProgram
{
    GL_ShaderObj VolumeRenderer::*program;
    const char* base;
    UniformSet uniforms;
};
// trilinearProgram also searches this table for the samplers of vol2dTrilinearProgram, so that its
// one-channel variants get the same texture units as the shared program.
const PassProgram passPrograms[] = {
    {&VolumeRenderer::vol2dProgram,
     "Shaders/vol2d",
     {{{"Texmap0", UNIT_SLICE},
       {"RGBlookupTexture", UNIT_SLICE_COLOUR_LUT},
       {"RAGABAlookupTexture", UNIT_SLICE_ALPHA_LUT}},
      {},
      {}}},
    {&VolumeRenderer::vol2dTrilinearProgram,
     "Shaders/vol2dtrilin",
     {{{"Texmap0", UNIT_SLICE},
       {"Texmap1", UNIT_NEXT_SLICE},
       {"RGBlookupTexture", UNIT_SLICE_COLOUR_LUT},
       {"RAGABAlookupTexture", UNIT_SLICE_ALPHA_LUT},
       {"GreyLookupTexture", UNIT_SLICE_GREY_LUT}},
      {},
      {}}},
    {&VolumeRenderer::sectionsProgram,
     "Shaders/volume_sections",
     {{{"volumeTextureR", UNIT_VOLUME_R},
       {"volumeTextureG", UNIT_VOLUME_G},
       {"volumeTextureB", UNIT_VOLUME_B},
       {"RGBlookupTexture", UNIT_COLOUR_LUT}},
      {},
      {}}},
    {&VolumeRenderer::capProgram, "Shaders/volume_allchannelsNOLIGHT", volumeSamplers},
    {&VolumeRenderer::singlePassProgram,
     "Shaders/volume_allchannelsSINGPASS_NOLIGHT",
     {{{"volumeTextureR", UNIT_VOLUME_R},
       {"volumeTextureG", UNIT_VOLUME_G},
       {"volumeTextureB", UNIT_VOLUME_B},
       {"RGBlookupTexture", UNIT_COLOUR_LUT}},
      {},
      {}}},
};

// Makes a program text's channel uniform a constant; false where it has none.
bool fixChannel(std::string& text, int channel)
{
    // The text must match exactly: a declaration with other spacing counts as none.
    const std::string uniform = "uniform int channel;";
    const size_t at = text.find(uniform);
    if (at == std::string::npos)
        return false;
    text.replace(at, uniform.size(), "const int channel = " + std::to_string(channel) + ";");
    return true;
}

// Uses program, sends every uniform of the sets (a null set sends nothing)
// with the values r holds now, and leaves no program in use.
void sendUniforms(const VolumeRenderer& r, GL_ShaderObj& program, std::initializer_list<const UniformSet*> sets)
{
    program.use();
    for (const UniformSet* set : sets) {
        if (!set)
            continue;
        for (const Sampler& s : set->samplers)
            if (s.name)
                program.sendUniform1i(s.name, s.unit);
        for (const FloatUniform& f : set->floats)
            if (f.name)
                program.sendUniform1f(f.name, r.*f.value);
        for (const ColourUniform& c : set->colours) {
            if (!c.name)
                continue;
            const Vector& v = r.*c.value;
            const float rgb[3] = {v.x, v.y, v.z};
            program.sendUniform3fv(c.name, 1, rgb);
        }
    }
    program.unuse();
}

// Fixed texture ids that stand for generated names.
const int fixedTextureIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22};

const double degreesToRadians = 0.017453292519943295;

// OpenGL multiplies position and spot direction by the modelview matrix current at this call, so
// the caller sets that matrix first. A position with w = 0 makes the light directional and leaves
// the three attenuation factors without effect.
void setLight(GLenum light, const Vector& position, const Vector& direction)
{
    const float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    const float specular[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    const float pos[4] = {position.x, position.y, position.z, position.w};
    const float dir[3] = {direction.x, direction.y, direction.z};
    glEnable(light);
    glLightfv(light, GL_AMBIENT, ambient);
    glLightfv(light, GL_DIFFUSE, diffuse);
    glLightfv(light, GL_SPECULAR, specular);
    glLightfv(light, GL_POSITION, pos);
    glLightfv(light, GL_SPOT_DIRECTION, dir);
    glLightf(light, GL_SPOT_CUTOFF, 15.0f);
    glLightf(light, GL_SPOT_EXPONENT, 2.0f);
    glLightf(light, GL_CONSTANT_ATTENUATION, 1.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, 0.5f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, 0.5f);
}

void lightColour(GLenum light, GLenum which, const Vector& c)
{
    const float v[4] = {c.x, c.y, c.z, c.w};
    glLightfv(light, which, v);
}

// Binding 0 is the window system's own framebuffer, the only one that has buffers such as GL_BACK.
bool framebufferObjectBound()
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    return bound != 0;
}

} // namespace

VolumeRenderer::VolumeRenderer()
    : drawBufferName("GL_BACK"), sliceOffset(0), cubeSize(1.0f), numSlices(512), channelR(1), channelG(1),
      channelB(1), progressDialog(nullptr), framebufferSize(256), framebufferSizeLod(256),
      currentFramebufferSize(0), lodActive(0), goochWarm(1.0f, 1.0f, 0.0f), goochCool(0.0f, 0.0f, 1.0f),
      silhouetteContribution(1.0f), silhouetteExponent(4.0f), alphaThreshold(1.0f), degenerateThreshold(0.0f),
      lutHistogram(1), bricksReady(0), currentBrick(0), bricksPerAxis(2), transferEditor(nullptr),
      lightingState(0), trackball(512.0f, 512.0f), measuringOn(0), measureDrawMode(-1), measureCurrentItem(-1),
      measureSelectedVertex(-1), editingOn(0), measurePicked(0), scaleBarLabelX(0.0f), scaleBarLabelY(0.0f),
      cursorPosition(-128.0f, -128.0f, -128.0f), cursorVoxel(0.0f, 0.0f, 0.0f), volume(nullptr),
      viewportWidth(512), viewportHeight(512), stackDepth(1), numSlicesFull(512), numSlicesLod(128),
      blendMode(BLEND_ALPHA), camera(Vector(0.0f, 0.0f, -400.0f), Vector(0.0f, 0.0f, 0.0f), Vector(0.0f, 1.0f, 0.0f)),
      zoom(0.0f), panX(0.0f), panY(0.0f), sectionX(0), sectionY(0), sectionZ(0), lightGizmoVisible(0),
      volumeVisible(0), stereoMode(STEREO_QUAD_BUFFER), stereoOn(0), renderMode(0), surfacesVisible(0),
      boxVisible(0), scaleBarVisible(0), cursorVisible(0), fpsVisible(0), axesVisible(0), arbitrarySlice(0),
      clipRed(1), clipBlue(1), clipGreen(1), clipIso(1), orthographic(1), framebufferLodOn(0), sliceLodOn(1),
      postprocessOn(1), stereoSeparation(0.0f), sectionMode(0), lightDistance(512.0f), lightAzimuth(0.0f),
      lightAltitude(0.0f), silhouetteAmount(0.5f), postprocessAmount(1.0f),
      textures3DRefused(0)
{
    std::memset(inverseRotation, 0, sizeof inverseRotation);
    std::memset(pickModelview, 0, sizeof pickModelview);
    std::memset(pickProjection, 0, sizeof pickProjection);
    std::memset(pickViewport, 0, sizeof pickViewport);
    // OpenGL never generates the name 0, so 0 marks an id without a texture.
    std::memset(textureNames, 0, sizeof textureNames);
    for (int m = 0; m < 8; ++m) {
        // 100, 100 and the range 0 to 255 are neutral: a source of 80 is multiplied by 1, raised
        // to the power 1 and stays 80.
        brightness[m] = 100;
        contrast[m] = 100;
        thresholdMax[m] = 255;
        thresholdMin[m] = 0;
        invert[m] = 0;
    }
    for (int& mode : clipDrawMode)
        mode = 3;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const unsigned char v = (unsigned char)i;
            colourLUT[i][c] = alphaLUT[i][c] = colourCurveLUT[i][c] = alphaCurveLUT[i][c] = v;
        }
    static const float corners[8][3] = {{-1, 1, 1},  {1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                                        {-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
    for (int i = 0; i < 8; ++i)
        boxCorners[i] = Vector(corners[i][0] * 128.0f, corners[i][1] * 128.0f, corners[i][2] * 128.0f);
    for (int i = 0; i < 3; ++i) {
        stackHalfExtent[i] = stackNegHalfExtent[i] = 0.0f;
        viewAxis[i] = 0.0f;
    }
    camera.viewportWidth = 512;
    camera.viewportHeight = 512;
    clipPlanes.init(256.0f);
    sparePlanes.init(256.0f);
    invertPlanes.init(256.0f);
    pickPlanes.init(512.0f);
}

VolumeRenderer::~VolumeRenderer()
{
    transferEditor = nullptr;
    releaseTextures();
}

// Ends with the stored names cleared whether or not the textures could be deleted, so a second
// call finds nothing to delete and initializeGL can call it before generating new names.
void VolumeRenderer::releaseTextures()
{
    // Names of a context that is gone went with it: only forget them.
    textureContext.release([this] { deleteTextures(); });
    stackNamesZ.clear();
    stackNamesY.clear();
    stackNamesX.clear();
    std::memset(textureNames, 0, sizeof textureNames);
}

void VolumeRenderer::deleteTextures()
{
    deleteStacks();
    for (int id : fixedTextureIds)
        if (textureNames[id])
            glDeleteTextures(1, &textureNames[id]);
    std::memset(textureNames, 0, sizeof textureNames);
}

GLuint VolumeRenderer::textureName(int id) const
{
    if (id < 0 || id >= int(std::size(textureNames)))
        return 0;
    return textureNames[id];
}

void VolumeRenderer::init()
{
    frameTimer.start();
}

// readShaderSource hands over two new[] arrays, which are released here once install is done with
// them. Success is judged by the program handle alone, and callers send uniforms only after true.
bool VolumeRenderer::loadProgram(GL_ShaderObj& program, const char* base)
{
    char* vertexText = nullptr;
    char* fragmentText = nullptr;
    if (!program.readShaderSource(base, &vertexText, &fragmentText))
        return false;
    program.install(vertexText, fragmentText);
    delete[] vertexText;
    delete[] fragmentText;
    return program.program != 0;
}

void VolumeRenderer::createTargetTexture(int id, int size)
{
    buildTargetTexture(id, size, GL_CLAMP, GL_RGBA, nullptr);
}

void VolumeRenderer::initializeGL()
{
    init();
    setDrawBuffer();
    glShadeModel(GL_SMOOTH);

    // This fills the support flags and function pointers that the rest of the method tests and
    // calls, so it precedes the framebuffer, blending and shader steps.
    glExt.load_GLextension();
    for (GL_ShaderObj* p : {&sectionsProgram, &volumeProgram, &surfaceProgram, &unsharpProgram, &vol2dProgram,
                            &vol2dTrilinearProgram, &capProgram, &singlePassProgram})
        p->ext = &glExt;
    fboFull.ext = &glExt;
    fboLod.ext = &glExt;
    meshList.glLoader = &glExt;
    meshList.build_buffers();

    // Names of an earlier initialisation go in their own context; after a
    // reparent Qt has destroyed that context and they are gone already.
    releaseTextures();
    for (int id : fixedTextureIds)
        glGenTextures(1, &textureNames[id]);
    textureContext.attach([this] { deleteTextures(); });
    slabDepthWidth = slabDepthHeight = 0;

    targetsBuilt.valid = false;
    if (glExt.framebufferSupported) {
        // The sizes are clamped before use because each framebuffer object and its two textures
        // must be created with the same size.
        clampTargetSizes();
        fboFull.create(framebufferSize, framebufferSize);
        createTargetTexture(TEX_TARGET_FULL, framebufferSize);
        createTargetTexture(TEX_TARGET_FULL + 1, framebufferSize);
        fboLod.create(framebufferSizeLod, framebufferSizeLod);
        createTargetTexture(TEX_TARGET_LOD, framebufferSizeLod);
        createTargetTexture(TEX_TARGET_LOD + 1, framebufferSizeLod);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_BLEND);
    // Applying the stored mode again gives a new context the same blending, and also sets
    // background and text colour.
    setBlendMode(blendMode);

    lightPosition = Vector(0.0f, 256.0f, 256.0f, 0.0f);
    lightDirection = -lightPosition;
    lightDirection.normalize();
    for (int i = 0; i < 8; ++i)
        glDisable(GLenum(GL_LIGHT0 + i));
    glMatrixMode(GL_MODELVIEW);
    // With the identity loaded, the light positions below are taken as eye coordinates.
    glLoadIdentity();
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1.0f);
    setLight(GL_LIGHT0, lightPosition, lightDirection);
    const Vector light1Position(0.0f, 256.0f, -256.0f, 0.0f);
    Vector light1Direction = -light1Position;
    light1Direction.normalize();
    setLight(GL_LIGHT1, light1Position, light1Direction);

    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glLineWidth(2.0f);
    glPointSize(10.0f);

    if (!glExt.shaderObjectsSupported)
        return;

    if (loadProgram(surfaceProgram, "Shaders/perfragment")) {
        surfaceProgram.use();
        const float white[3] = {1.0f, 1.0f, 1.0f};
        surfaceProgram.sendUniform3fv("surfcol", 1, white);
        surfaceProgram.unuse();
    }
    // postprocessAmount keeps the value the settings gave it.
    if (loadProgram(unsharpProgram, "Shaders/unsharp")) {
        unsharpProgram.use();
        unsharpProgram.sendUniform1f("texwidth", float(lodActive == 1 ? currentFramebufferSize : framebufferSize));
        unsharpProgram.sendUniform1f("postprocess2d_amount", postprocessAmount);
        // The norm is the sum of the nine kernel weights below, 1 + 2 + 1 + 2 + 4 + 2 + 1 + 2 + 1
        // = 16, so the two must change together.
        unsharpProgram.sendUniform1f("kernel_norm", 16.0f);
        const float kernel[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
        unsharpProgram.sendUniform1fv("kernel", 9, kernel);
        unsharpProgram.unuse();
    }
    for (const PassProgram& p : passPrograms)
        if (loadProgram(this->*p.program, p.base))
            sendUniforms(*this, this->*p.program, {&p.uniforms});
    // Variants built for an earlier context are useless in this one. Clearing the tried flag as
    // well lets trilinearProgram build them again at the next request.
    for (int c = 0; c < 6; ++c) {
        trilinearPrograms[c].reset();
        trilinearTried[c] = false;
    }
    greyTable = false;
    // Each initialisation starts without lighting, whatever model was set before; the call also
    // drops slab programs of an earlier context.
    setLightingModel(LIGHTING_NONE);
}

// Two cases change nothing: an unknown name, and GL_FRONT_AND_BACK for a stereo eye, since that
// would draw one eye's image into both eyes' buffers.
void VolumeRenderer::selectDrawBuffer(GLenum front, GLenum back, bool stereoEye)
{
    GLenum buffer = GL_NONE;
    if (drawBufferName == "GL_FRONT") {
        buffer = front;
    } else if (drawBufferName == "GL_BACK") {
        buffer = back;
    } else if (drawBufferName == "GL_FRONT_AND_BACK") {
        if (stereoEye) {
            printf("WARNING: no support for GL_FRONT_AND_BACK in Stereo mode\n");
            return;
        }
        buffer = GL_FRONT_AND_BACK;
    } else {
        return;
    }
    // The window buffers do not exist on a framebuffer object.
    glDrawBuffer(framebufferObjectBound() ? GLenum(GL_COLOR_ATTACHMENT0_EXT) : buffer);
}

void VolumeRenderer::setDrawBuffer()
{
    selectDrawBuffer(GL_FRONT, GL_BACK, false);
}

void VolumeRenderer::setDrawBufferLeft()
{
    selectDrawBuffer(GL_FRONT_LEFT, GL_BACK_LEFT, true);
}

void VolumeRenderer::setDrawBufferRight()
{
    selectDrawBuffer(GL_FRONT_RIGHT, GL_BACK_RIGHT, true);
}

// Sets equation, factors and background together. An unknown mode is stored but leaves these three
// as they were; the text colour is recomputed all the same.
void VolumeRenderer::setBlendMode(int mode)
{
    blendMode = mode;
    auto equation = [this](GLenum e) {
        if (glExt.blendMinmaxSupported)
            glExt.glBlendEquationEXT(e);
    };
    switch (mode) {
    case BLEND_ALPHA:
        equation(GL_FUNC_ADD_EXT);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        background = userBackground;
        break;
    case BLEND_MIP:
        equation(GL_MAX_EXT);
        glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
        background = QColor(0, 0, 0);
        break;
    case BLEND_MINIP:
        equation(GL_MIN_EXT);
        glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
        background = QColor(0, 0, 0);
        break;
    case BLEND_ATTENUATE:
        printf("%d\n", numSlices);
        equation(GL_FUNC_ADD_EXT);
        glBlendFunc(GL_CONSTANT_ALPHA_EXT, GL_ONE);
        // Source factor 0.01 and destination factor 1 make slices add up: a channel at 1.0
        // contributes 0.01 per slice, so in exact arithmetic 100 such slices reach full intensity.
        if (glExt.glBlendColorEXT)
            glExt.glBlendColorEXT(1.0f, 1.0f, 1.0f, 0.01f);
        background = QColor(0, 0, 0);
        break;
    default:
        break;
    }

    Vector hsv;
    rgbToHsv(Vector(background.red() / 255.0f, background.green() / 255.0f, background.blue() / 255.0f), hsv);
    textColour = hsv.z > 0.5f ? QColor(0, 0, 0, 255) : QColor(255, 255, 255, 255);
}

// The argument is a row of lightingPrograms, not the value lightingState ends with. Passing a
// former lightingState back in would pick another model: 2 is the unlit program as a state but the
// third row as a model.
void VolumeRenderer::setLightingModel(int model)
{
    // Without shader objects there is no program to load; a model outside the
    // table would leave a state whose uniforms the loaded program lacks.
    if (!glExt.shaderObjectsSupported || model < LIGHTING_NONE || model > LIGHTING_TOON)
        return;
    lightingState = model;
    // Slab programs contain the text of the old lighting program, and their key does not include
    // the model, so keeping them would return the old shading.
    slabPrograms.clear();
    const LightingProgram& lighting = lightingPrograms[model];
    if (loadProgram(volumeProgram, lighting.base))
        sendUniforms(*this, volumeProgram, {&volumeSamplers, lighting.parameters});
    lightingState = lighting.state;
}

// Gooch takes all six values, the silhouette model only contribution and exponent. Under other
// models the call changes nothing, so values given then are not kept for later.
void VolumeRenderer::setGooch(Vector warm, Vector cool, int contribution, int exponent, int alphaThresholdValue,
                              int degenerateThresholdValue)
{
    if (lightingState == goochState) {
        goochWarm = warm;
        goochCool = cool;
        // The integers count tenths: 25 becomes 2.5. Dividing by 10.0 keeps the fraction that an
        // integer division would drop.
        alphaThreshold = float(alphaThresholdValue / 10.0);
        degenerateThreshold = float(degenerateThresholdValue / 10.0);
    } else if (lightingState != semState) {
        return;
    }
    silhouetteContribution = float(contribution);
    silhouetteExponent = float(exponent);
    const int model = lightingState == goochState ? LIGHTING_GOOCH : LIGHTING_SEM;
    sendUniforms(*this, volumeProgram, {&volumeSamplers, lightingPrograms[model].parameters});
    // The cached slabs need the new values too. Failed builds have no program, and those with
    // composite 0 were never sent the parameters, so both are skipped.
    for (auto& slab : slabPrograms)
        if (slab.second->shader.program && slab.second->shades)
            sendUniforms(*this, slab.second->shader, {lightingPrograms[model].parameters});
}

void VolumeRenderer::setLightColours(Vector ambient, Vector diffuse, Vector specular)
{
    lightColour(GL_LIGHT0, GL_AMBIENT, ambient);
    lightColour(GL_LIGHT0, GL_DIFFUSE, diffuse);
    lightColour(GL_LIGHT0, GL_SPECULAR, specular);
}

// Places the light on the z axis at lightDistance, tilts it about x by the altitude and then turns
// it about y by the azimuth, in that order because rotations do not commute. The direction points
// back at the origin: distance 512 and both angles 0 give (0, 0, 512) and (0, 0, -1).
void VolumeRenderer::updateLightPosition()
{
    glPushMatrix();
    lightPosition = Vector(0.0f, 0.0f, lightDistance, 1.0f);
    lightPosition.rotate(Vector(1.0f, 0.0f, 0.0f), float(lightAltitude * degreesToRadians));
    lightPosition.rotate(Vector(0.0f, 1.0f, 0.0f), float(lightAzimuth * degreesToRadians));
    // w = 1 makes this a positional light, so distance attenuation applies, unlike the directional
    // light that initializeGL sets.
    lightPosition.w = 1.0f;
    lightDirection = Vector(0.0f, 0.0f, 0.0f, 1.0f) - lightPosition;
    lightDirection.normalize();
    const float pos[4] = {lightPosition.x, lightPosition.y, lightPosition.z, 1.0f};
    const float dir[3] = {lightDirection.x, lightDirection.y, lightDirection.z};
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, dir);
    glPopMatrix();
}

void VolumeRenderer::resize(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Camera and trackballs receive at least 1, so a ratio with the height as divisor stays
    // finite; the viewport above has already taken the real value.
    if (height == 0)
        height = 1;

    camera.viewportWidth = width;
    camera.viewportHeight = height;

    const double m = volume ? double(volume->maxRes) : 0.0;
    // Half the side of the visible square: maxRes 512 and zoom -112 give 400, so a negative zoom
    // magnifies.
    const double extent = m + double(zoom);
    glOrtho(-extent, extent, -extent, extent, -1024.0, 1024.0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    trackball.setViewportSize(float(width), float(height));
    viewportWidth = width;
    viewportHeight = height;
    for (CutPlane& plane : clipPlanes.planes)
        plane.trackball.setViewportSize(float(width), float(height));
}

// Replaces the whole transform, so a scale or translation held there is lost; setRotationKeepScale
// is the one that keeps the scale.
void VolumeRenderer::setRotation(float ax, float ay, float az)
{
    float m[16];
    matrix4_from_euler_degrees(m, ax, ay, az);
    std::memcpy(trackball.transform, m, sizeof m);
    const int part[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        trackball.thisRotation[i] = m[part[i]];
}

// Divides the scale out of the transform to get the pure rotation. The squares of a rotation
// matrix sum to 3, and a scale of 2 makes that 12, so sqrt(12 / 3) gives back 2. This assumes one
// scale for all axes.
void VolumeRenderer::takeRotationFromTransform()
{
    const int part[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    float sum = 0.0f;
    for (int i : part)
        sum += trackball.transform[i] * trackball.transform[i];
    const float scale = std::sqrt(sum / 3.0f);
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return;
    for (int i = 0; i < 9; ++i)
        trackball.thisRotation[i] = trackball.transform[part[i]] / scale;
}

// Combines the given angles with thisRotation and writes the result r into the transform. The
// returned scale is measured first, from the transform as it was before the call.
float VolumeRenderer::setRotationKeepScale(float ax, float ay, float az)
{
    float m[16];
    matrix4_from_euler_degrees(m, ax, ay, az);
    float r[9];
    const int part[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        r[i] = m[part[i]];
    matrix3_multiply(r, trackball.thisRotation);

    float sum = 0.0f;
    for (int i : part)
        sum += trackball.transform[i] * trackball.transform[i];
    const float scale = std::sqrt(sum / 3.0f);
    matrix4_set_rotation_keep_scale(trackball.transform, r);
    return scale;
}

// The program stays owned by trilinearPrograms. The result is null for a channel outside 0 to 5
// and after a failed build.
GL_ShaderObj* VolumeRenderer::trilinearProgram(int channel)
{
    if (channel < 0 || channel > 5)
        return nullptr;
    if (trilinearTried[channel])
        return trilinearPrograms[channel] ? trilinearPrograms[channel].get() : nullptr;
    // Set before the build, so that a failure is remembered too and the shader files are not read
    // again at each call.
    trilinearTried[channel] = true;
    auto program = std::make_unique<GL_ShaderObj>();
    program->ext = &glExt;
    char *vertex = nullptr, *fragment = nullptr;
    if (!program->readShaderSource("Shaders/vol2dtrilin", &vertex, &fragment))
        return nullptr;
    // The channel fixed: the compiler drops the other channels' branches and
    // fetches, which the software rasteriser would run for every fragment.
    std::string text = fragment;
    if (fixChannel(text, channel))
        program->install(vertex, text.c_str());
    delete[] vertex;
    delete[] fragment;
    if (!program->program)
        return nullptr;
    // The shared program's samplers; a variant may have dropped some.
    program->use();
    for (const PassProgram& pass : passPrograms)
        if (pass.program == &VolumeRenderer::vol2dTrilinearProgram)
            for (const Sampler& s : pass.uniforms.samplers) {
                const GLint where = s.name ? glExt.glGetUniformLocationARB(program->program, s.name) : -1;
                if (where >= 0)
                    glExt.glUniform1iARB(where, s.unit);
            }
    program->unuse();
    trilinearPrograms[channel] = std::move(program);
    return trilinearPrograms[channel].get();
}

// Returns a program for one combination of sample count, composite, channel and clipping, built at
// its first request, or null if that failed. slabPrograms owns it, so the pointer holds only until
// setLightingModel clears the cache.
VolumeRenderer::SlabProgram* VolumeRenderer::slabProgram(int samples, int composite, int channel, bool clip)
{
    // Packs the four values into one number, unique while composite is 0 to 3 and channel 0 to 7:
    // samples 4, composite 1, channel 2 with clipping give ((4 * 4 + 1) * 8 + 2) * 2 + 1 = 277.
    const int key = ((samples * 4 + composite) * 8 + channel) * 2 + (clip ? 1 : 0);
    auto found = slabPrograms.find(key);
    if (found != slabPrograms.end())
        return found->second->shader.program ? found->second.get() : nullptr;
    // A failed build is kept too, so that it is not tried every frame.
    auto& slot = slabPrograms[key];
    slot = std::make_unique<SlabProgram>();
    SlabProgram& slab = *slot;
    slab.shader.ext = &glExt;
    // The row is found by state, since lightingState no longer holds the row number once
    // setLightingModel returns. The constructor's state 0 matches no row, so there is no slab
    // before a lighting model is set.
    const LightingProgram* lighting = nullptr;
    for (const LightingProgram& l : lightingPrograms)
        if (l.state == lightingState)
            lighting = &l;
    if (!lighting || samples < 2)
        return nullptr;

    char *vertex = nullptr, *fragment = nullptr, *sampleVertex = nullptr, *sampleFragment = nullptr;
    if (!slab.shader.readShaderSource("Shaders/volume_slab", &vertex, &fragment))
        return nullptr;
    std::string text;
    if (slab.shader.readShaderSource(lighting->base, &sampleVertex, &sampleFragment)) {
        // The lighting program without its version line, its channel fixed:
        // the compiler then drops the other channels' branches and fetches,
        // which the software rasteriser would run for every sample.
        std::string sample = sampleFragment;
        const std::string version = "#version 120\n";
        // A version directive must come before any other code, so it is cut off here and put back
        // in front of the defines. A source that does not begin with exactly this line, or has no
        // channel uniform, leaves text empty and the build fails.
        if (sample.compare(0, version.size(), version) == 0 && fixChannel(sample, channel)) {
            // The calls are written out instead of looped: 3 samples give slabSample(0.0);
            // slabSample(1.0); slabSample(2.0);.
            std::string steps;
            for (int j = 0; j < samples; ++j)
                steps += " slabSample(" + std::to_string(j) + ".0);";
            text = version + "#define SLAB_SAMPLES " + std::to_string(samples) + "\n#define SLAB_STEPS" + steps +
                "\n#define SLAB_COMPOSITE " + std::to_string(composite) + "\n" + (clip ? "#define SLAB_CLIP\n" : "") +
                sample.substr(version.size()) + fragment;
        }
    }
    if (!text.empty())
        slab.shader.install(vertex, text.c_str());
    // delete[] accepts the null pointers that may be left when the lighting source could not be
    // read. sampleVertex is only released, since the slab has its own vertex shader.
    delete[] vertex;
    delete[] fragment;
    delete[] sampleVertex;
    delete[] sampleFragment;
    if (!slab.shader.program)
        return nullptr;

    const GLhandleARB p = slab.shader.program;
    auto where = [&](const char* name) { return glExt.glGetUniformLocationARB(p, name); };
    // Locations are fixed once the program is linked, so they are looked up once and kept. A name
    // the compiler dropped gives -1, which glUniform calls ignore.
    slab.textureStep = where("slabTextureStep");
    slab.eyeStep = where("slabEyeStep");
    slab.depthStep = where("slabDepthStep");
    slab.count = where("slabCount");
    slab.depthView = where("slabDepthView");
    slab.clipPlanes = where("slabClipPlanes");
    slab.clipStepA = where("slabClipStepA");
    slab.clipStepB = where("slabClipStepB");
    slab.clipSamples = where("slabClipSamples");
    slab.clipDepth = where("slabClipDepth");
    slab.shader.use();
    // Channels 0 to 2 use their own number as texture unit; higher ones read UNIT_VOLUME.
    const Sampler samplers[] = {{"volumeTexture", channel <= 2 ? channel : UNIT_VOLUME},
                                {"volumeTexture2", UNIT_VOLUME_G},
                                {"RGBlookupTexture", UNIT_COLOUR_LUT},
                                {"RAGABAlookupTexture", UNIT_ALPHA_LUT},
                                {"slabDepth", UNIT_SLAB_DEPTH}};
    // Only the 16-bit channel reads volumeTexture2.
    for (const Sampler& s : samplers)
        if (where(s.name) >= 0)
            glExt.glUniform1iARB(where(s.name), s.unit);
    slab.shader.unuse();
    slab.shades = composite != 0;
    if (slab.shades)
        sendUniforms(*this, slab.shader, {lighting->parameters});
    return &slab;
}
