// The renderer's OpenGL initialisation and state setters inside a context
// whose "window" is a framebuffer object, as inside a QOpenGLWidget.
#include "VolumeRenderer.h"

#include "ConsoleCapture.h"
#include "GlTestContext.h"
#include "VolumeData.h"

#include <QDir>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Queries one integer of OpenGL state. The result is signed, so callers cast it to GLenum or
// GLuint before comparing it with constants and object names; a query OpenGL rejects leaves it at
// 0.
GLint getInt(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// Gives each test a fresh context, a framebuffer object bound as the window, a volume and a
// renderer that has not been initialised. Tests call initialise() themselves, so they can write
// settings or look at the renderer before initializeGL runs.
class Renderer : public ::testing::Test
{
protected:
    // A failed ASSERT here returns early and googletest then skips the test body but still runs
    // TearDown, which therefore has to cope with members that were never created.
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::Depth);
        widget = std::make_unique<QOpenGLFramebufferObject>(64, 64, format);
        // Stays bound for the whole test, so its handle, not 0, is the binding the renderer must
        // come back to after using its own targets.
        ASSERT_TRUE(widget->bind());
        volume = std::make_unique<VolumeData>();
        // The projection expected in the resize test is worked out from this 256.
        volume->maxRes = 256;
        r = std::make_unique<VolumeRenderer>();
        // The renderer gets a raw pointer while the fixture keeps ownership, so the volume has to
        // outlive the renderer.
        r->volume = volume.get();
    }

    // Destroys the renderer first, while the context, the bound framebuffer and the volume it
    // points to still exist. The null check covers a SetUp that stopped before creating the
    // framebuffer.
    void TearDown() override
    {
        r.reset();
        if (widget)
            widget->release();
    }

    // Runs initializeGL and returns what it printed.
    std::string initialise()
    {
        // Googletest allows one stdout capture at a time, so a caller must not have one open when
        // it calls this.
        testing::internal::CaptureStdout();
        r->initializeGL();
        return capturedStdout();
    }

    // Declared first so that it is destroyed last: members go in reverse order, and the
    // framebuffer object still needs its context when it is released.
    GlTestContext gl;
    std::unique_ptr<QOpenGLFramebufferObject> widget;
    std::unique_ptr<VolumeData> volume;
    std::unique_ptr<VolumeRenderer> r;
};

} // namespace

TEST_F(Renderer, InitialisationBuildsEveryProgramWithoutAnError)
{
    // The searches below are case-sensitive, hence both spellings of the word; on failure the
    // whole console text is shown.
    std::string out = initialise();
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_EQ(out.find("can't find uniform"), std::string::npos) << out;

    QOpenGLFunctions* f = gl.context.functions();
    for (GL_ShaderObj* p : {&r->surfaceProgram, &r->unsharpProgram, &r->vol2dProgram, &r->vol2dTrilinearProgram,
                            &r->sectionsProgram, &r->capProgram, &r->singlePassProgram, &r->volumeProgram}) {
        // Stops the test on a zero name, because querying the link status of program 0 would only
        // add an OpenGL error of its own.
        ASSERT_NE(p->program, 0u);
        GLint linked = 0;
        f->glGetProgramiv(p->program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    // State 2 is also what LIGHTING_NONE gives in the lighting model test, so the renderer starts
    // unlit.
    EXPECT_EQ(r->lightingState, 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Every uniform the renderer's passes send, program by program: each must
// have a location, or the console shows a "can't find uniform" line per frame.
TEST_F(Renderer, EveryUniformThePassesSendHasALocation)
{
    initialise();
    struct Send
    {
        // One program with its uniform names sorted by the setter that sends them. Samplers are
        // listed under ints, since OpenGL sets a sampler through the integer call.
        GL_ShaderObj* program;
        std::vector<const char*> ints;
        std::vector<const char*> floats;
        std::vector<const char*> vec3s;
    };
    const std::vector<Send> sends = {
        {&r->volumeProgram, {"channel", "volumeTexture", "volumeTexture2", "RGBlookupTexture", "RAGABAlookupTexture"}, {}, {}},
        {&r->capProgram, {"channel", "volumeTexture", "RGBlookupTexture", "RAGABAlookupTexture"}, {}, {}},
        {&r->vol2dTrilinearProgram, {"channel", "Texmap0", "Texmap1", "RGBlookupTexture", "RAGABAlookupTexture"}, {}, {}},
        {&r->vol2dProgram, {"Texmap0", "RGBlookupTexture", "RAGABAlookupTexture"}, {}, {}},
        {&r->singlePassProgram, {"volumeTextureR", "volumeTextureG", "volumeTextureB", "RGBlookupTexture"}, {}, {}},
        {&r->sectionsProgram, {"volumeTextureR", "volumeTextureG", "volumeTextureB", "RGBlookupTexture"}, {}, {}},
        {&r->surfaceProgram, {}, {}, {"surfcol"}},
        {&r->unsharpProgram, {}, {"texwidth", "postprocess2d_amount", "kernel_norm"}, {}},
    };
    const float v3[3] = {1, 1, 1};
    for (const Send& s : sends) {
        // Uniform setters act on the program in use, so it must be current before anything is
        // sent.
        s.program->use();
        testing::internal::CaptureStdout();
        for (const char* name : s.ints)
            s.program->sendUniform1i(name, 0);
        for (const char* name : s.floats)
            s.program->sendUniform1f(name, 1.0f);
        for (const char* name : s.vec3s)
            s.program->sendUniform3fv(name, 1, v3);
        // Ends the capture before the expectations run. Empty text means no setter reported a
        // missing uniform; the error check after it catches a uniform that exists but has another
        // type, which OpenGL answers with GL_INVALID_OPERATION.
        std::string out = capturedStdout();
        s.program->unuse();
        EXPECT_EQ(out, "");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a setter of the wrong type";
    }
}

// The passes bind their textures to these units; each sampler must read its own.
TEST_F(Renderer, EverySamplerReadsTheUnitItsPassBindsAfterInitialisationAndEachModelChange)
{
    initialise();
    QOpenGLFunctions* f = gl.context.functions();
    // Reads a sampler's unit straight from the program object, which need not be in use. If the
    // name has no location the query fails and v stays -1, which matches no expected unit.
    auto unit = [&](const GL_ShaderObj& p, const char* name) {
        GLint v = -1;
        f->glGetUniformiv(p.program, f->glGetUniformLocation(p.program, name), &v);
        return v;
    };
    struct Case
    {
        GL_ShaderObj* program;
        std::vector<std::pair<const char*, int>> samplers;
    };
    // Shared by the cap and volume programs, and used again after each model change. Inside this
    // test the name hides the fixture's volume member.
    const std::vector<std::pair<const char*, int>> volume = {
        {"volumeTexture", 0}, {"RGBlookupTexture", 3}, {"RAGABAlookupTexture", 4}};
    const std::vector<std::pair<const char*, int>> channels = {
        {"volumeTextureR", 0}, {"volumeTextureG", 1}, {"volumeTextureB", 2}, {"RGBlookupTexture", 3}};
    // The units differ by program: RGBlookupTexture is on unit 2 in the two vol2d programs but on
    // unit 3 in the other four, so a unit cannot be carried over from one program to another.
    const Case cases[] = {
        {&r->vol2dProgram, {{"Texmap0", 0}, {"RGBlookupTexture", 2}, {"RAGABAlookupTexture", 3}}},
        {&r->vol2dTrilinearProgram,
         {{"Texmap0", 0}, {"Texmap1", 1}, {"RGBlookupTexture", 2}, {"RAGABAlookupTexture", 3}, {"GreyLookupTexture", 4}}},
        {&r->sectionsProgram, channels},
        {&r->singlePassProgram, channels},
        {&r->capProgram, volume},
        {&r->volumeProgram, volume},
    };
    for (const Case& c : cases)
        for (const auto& [name, expected] : c.samplers)
            EXPECT_EQ(unit(*c.program, name), expected) << name;
    // Uniform values belong to a program object, and a newly linked one starts with its samplers
    // on unit 0. A model change that loads a program must therefore send the units again, or the
    // lookup tables would be read from the volume's unit.
    for (int model : {LIGHTING_LAMBERTIAN, LIGHTING_BLINN_PHONG, LIGHTING_GOOCH, LIGHTING_SEM, LIGHTING_TOON}) {
        testing::internal::CaptureStdout();
        r->setLightingModel(model);
        // Called under every model in the loop, including those that ignore the values, to show
        // that it leaves the sampler units alone.
        r->setGooch(Vector(1, 0.5f, 0), Vector(0, 0.5f, 1), 2, 3, 8, 1);
        capturedStdout();
        for (const auto& [name, expected] : volume)
            EXPECT_EQ(unit(r->volumeProgram, name), expected) << "model " << model << " " << name;
    }
}

TEST_F(Renderer, EachLightingModelLoadsItsProgramAndState)
{
    initialise();
    struct Case
    {
        int model;
        int state;
    };
    // LIGHTING_NONE comes last on purpose: it leaves lightingState at 2, the value the
    // out-of-range model below is expected to keep.
    const Case cases[] = {{LIGHTING_LAMBERTIAN, 3}, {LIGHTING_BLINN_PHONG, 4}, {LIGHTING_GOOCH, 6},
                          {LIGHTING_SEM, 7},        {LIGHTING_TOON, 8},        {LIGHTING_NONE, 2}};
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        r->setLightingModel(c.model);
        std::string out = capturedStdout();
        EXPECT_EQ(r->lightingState, c.state) << "model " << c.model;
        EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
        // Gooch and SEM take their parameters without a missing-uniform report.
        testing::internal::CaptureStdout();
        // Must print nothing under any of these models, whether the model takes the values or
        // ignores them.
        r->setGooch(Vector(1, 0.5f, 0), Vector(0, 0.5f, 1), 2, 3, 8, 1);
        out = capturedStdout();
        EXPECT_EQ(out, "") << "model " << c.model;
    }
    testing::internal::CaptureStdout();
    // 9 is no entry of the table, so the call must neither print nor load anything.
    r->setLightingModel(9);
    EXPECT_EQ(capturedStdout(), "");
    EXPECT_EQ(r->lightingState, 2) << "a model outside the table changes nothing";
}

TEST_F(Renderer, GoochValuesSetUnderAnotherModelAreIgnoredAndStoredOnesReachTheProgram)
{
    initialise();
    QOpenGLFunctions* f = gl.context.functions();
    // Reads a uniform of the current volume program. A scalar fills only the first element and
    // leaves the others at -1, so scalar checks look at [0]; a name without a location leaves all
    // three at -1.
    auto uniform = [&](const char* name) {
        float v[3] = {-1, -1, -1};
        f->glGetUniformfv(r->volumeProgram.program, f->glGetUniformLocation(r->volumeProgram.program, name), v);
        return std::vector<float>(v, v + 3);
    };

    testing::internal::CaptureStdout();
    r->setLightingModel(LIGHTING_GOOCH);
    // The last two arguments arrive as tenths: 7 is stored as an alpha threshold of 0.7 and 2 as a
    // degenerate threshold of 0.2, while 3 and 6 are kept as they are.
    r->setGooch(Vector(0.9f, 0.8f, 0.1f), Vector(0.1f, 0.2f, 0.7f), 3, 6, 7, 2);
    r->setLightingModel(LIGHTING_LAMBERTIAN);
    r->setGooch(Vector(0, 0, 0), Vector(0, 0, 0), 9, 9, 9, 9); // ignored
    // Going back to Gooch without another setGooch means the uniforms checked below can only come
    // from the stored members. Had the call under Lambertian been stored, they would show 9 and
    // black instead.
    r->setLightingModel(LIGHTING_GOOCH);
    capturedStdout();

    EXPECT_FLOAT_EQ(r->silhouetteContribution, 3.0f);
    EXPECT_FLOAT_EQ(r->silhouetteExponent, 6.0f);
    EXPECT_FLOAT_EQ(r->alphaThreshold, 0.7f);
    EXPECT_FLOAT_EQ(r->degenerateThreshold, 0.2f);
    EXPECT_FLOAT_EQ(uniform("silhCont")[0], 3.0f);
    EXPECT_FLOAT_EQ(uniform("silhExp")[0], 6.0f);
    EXPECT_FLOAT_EQ(uniform("alphathresh")[0], 0.7f);
    EXPECT_FLOAT_EQ(uniform("degenthresh")[0], 0.2f);
    // Exact comparison works here because the same float literals are sent and read back without
    // arithmetic.
    EXPECT_EQ(uniform("gooch_warmCol"), (std::vector<float>{0.9f, 0.8f, 0.1f}));
    EXPECT_EQ(uniform("gooch_coolCol"), (std::vector<float>{0.1f, 0.2f, 0.7f}));

    // SEM keeps only the silhouette pair.
    testing::internal::CaptureStdout();
    r->setLightingModel(LIGHTING_SEM);
    // The final 1, 1 would make both thresholds 0.1 if SEM took them; alphaThreshold staying at
    // 0.7 from the Gooch call shows that it does not.
    r->setGooch(Vector(1, 1, 1), Vector(1, 1, 1), 5, 2, 1, 1);
    capturedStdout();
    EXPECT_FLOAT_EQ(r->silhouetteContribution, 5.0f);
    EXPECT_FLOAT_EQ(r->alphaThreshold, 0.7f);
    EXPECT_FLOAT_EQ(uniform("silhCont")[0], 5.0f);
    EXPECT_FLOAT_EQ(uniform("silhExp")[0], 2.0f);
}

TEST_F(Renderer, BlendStateBackgroundAndTextColourFollowEachCompositingMode)
{
    initialise();
    // A value unlikely to appear by chance, so the "77" printed by the attenuating mode can be
    // recognised as the slice count.
    r->numSlices = 77;
    struct Case
    {
        int mode;
        QColor user;
        GLenum equation, source, destination;
        QColor background, text;
        std::string printed;
    };
    const QColor black(0, 0, 0), white(255, 255, 255);
    // Only BLEND_ALPHA uses the user's background; the other modes force black. Text contrasts
    // with the background's value: 200 gives black text, 40 gives white. BLEND_ATTENUATE has to
    // stay last, because the checks after the loop rely on the blend state it leaves.
    const Case cases[] = {
        {BLEND_ALPHA, QColor(200, 200, 200), GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
         QColor(200, 200, 200), black, ""},
        {BLEND_ALPHA, QColor(40, 40, 40), GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, QColor(40, 40, 40),
         white, ""},
        {BLEND_ALPHA, QColor(0, 0, 200), GL_FUNC_ADD, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, QColor(0, 0, 200),
         black, ""}, // the value of a saturated blue is its brightest channel
        {BLEND_MIP, QColor(200, 200, 200), GL_MAX, GL_SRC_COLOR, GL_DST_COLOR, black, white, ""},
        {BLEND_MINIP, QColor(200, 200, 200), GL_MIN, GL_SRC_COLOR, GL_DST_COLOR, black, white, ""},
        {BLEND_ATTENUATE, QColor(200, 200, 200), GL_FUNC_ADD, GL_CONSTANT_ALPHA, GL_ONE, black, white, "77\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Written before setBlendMode, which derives both the background and the text colour from
        // it.
        r->userBackground = c.user;
        testing::internal::CaptureStdout();
        r->setBlendMode(c.mode);
        EXPECT_EQ(capturedStdout(), c.printed);
        EXPECT_EQ(r->blendMode, c.mode);
        EXPECT_EQ(GLenum(getInt(GL_BLEND_EQUATION_RGB)), c.equation);
        EXPECT_EQ(GLenum(getInt(GL_BLEND_SRC_RGB)), c.source);
        EXPECT_EQ(GLenum(getInt(GL_BLEND_DST_RGB)), c.destination);
        EXPECT_EQ(r->background, c.background);
        EXPECT_EQ(r->textColour, c.text);
        EXPECT_EQ(r->textColour.alpha(), 255);
    }
    // Left by the attenuating mode, whose GL_CONSTANT_ALPHA source factor takes its weight from
    // this alpha: each fragment adds 0.01 of its colour.
    float colour[4] = {0, 0, 0, 0};
    glGetFloatv(GL_BLEND_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[3], 0.01f);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);

    // An unknown mode keeps the state and the background, and recomputes the text colour.
    r->background = QColor(250, 250, 250);
    // The mode number is stored even though it is unknown, while the equation and factors remain
    // those of BLEND_ATTENUATE. The background of 250 is bright, so the text turns from white to
    // black.
    r->setBlendMode(7);
    EXPECT_EQ(r->blendMode, 7);
    EXPECT_EQ(GLenum(getInt(GL_BLEND_EQUATION_RGB)), GLenum(GL_FUNC_ADD));
    EXPECT_EQ(GLenum(getInt(GL_BLEND_SRC_RGB)), GLenum(GL_CONSTANT_ALPHA));
    EXPECT_EQ(r->background, QColor(250, 250, 250));
    EXPECT_EQ(r->textColour, black);
}

TEST_F(Renderer, InitialisationKeepsTheSettingsWrittenBeforeIt)
{
    // Qt initialises OpenGL only when the view is first shown, after the settings.
    r->blendMode = BLEND_MIP;
    // These values are chosen to be told apart from defaults, so an initialisation that reset a
    // member would show up in the checks below.
    r->numSlicesFull = 64;
    r->postprocessAmount = 0.5f;
    r->framebufferSize = 128;
    r->clipRed = 0;
    r->lightDistance = 300.0f;
    r->userBackground = QColor(10, 20, 30);
    initialise();
    EXPECT_EQ(r->blendMode, BLEND_MIP);
    // Reading the state from OpenGL shows that initialisation applied the stored mode, not merely
    // that it left the member alone.
    EXPECT_EQ(GLenum(getInt(GL_BLEND_EQUATION_RGB)), GLenum(GL_MAX));
    EXPECT_EQ(r->numSlicesFull, 64);
    EXPECT_FLOAT_EQ(r->postprocessAmount, 0.5f);
    EXPECT_EQ(r->clipRed, 0);
    EXPECT_FLOAT_EQ(r->lightDistance, 300.0f);
    EXPECT_EQ(r->fboFull.targetWidth, 128);

    // The settings must also reach the shader: framebufferSize 128 appears both as the width of
    // the full target and as the texwidth uniform. Both floats start at 0, so a failed query
    // cannot pass.
    QOpenGLFunctions* f = gl.context.functions();
    float amount = 0;
    f->glGetUniformfv(r->unsharpProgram.program,
                      f->glGetUniformLocation(r->unsharpProgram.program, "postprocess2d_amount"), &amount);
    EXPECT_FLOAT_EQ(amount, 0.5f);
    float width = 0;
    f->glGetUniformfv(r->unsharpProgram.program, f->glGetUniformLocation(r->unsharpProgram.program, "texwidth"),
                      &width);
    EXPECT_FLOAT_EQ(width, 128.0f);
}

TEST_F(Renderer, InitialisationSetsUpTheTwoLightsAndTheFixedState)
{
    initialise();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(glIsEnabled(GLenum(GL_LIGHT0 + i)), i < 2 ? GL_TRUE : GL_FALSE) << "light " << i;
    // The two lights are enabled individually while fixed-function lighting as a whole stays off
    // after initialisation.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_MATERIAL));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GLenum(getInt(GL_DEPTH_FUNC)), GLenum(GL_LEQUAL));

    // Reused for every query below; single-valued parameters such as the cutoff write only v[0],
    // so the other elements then hold older values.
    float v[4];
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    glGetLightfv(GL_LIGHT1, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[1], 0.25f);
    glGetLightfv(GL_LIGHT0, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[1], 256.0f);
    EXPECT_FLOAT_EQ(v[2], 256.0f);
    // A w of 0 makes this a directional light, unlike the point light with w 1 that
    // updateLightPosition sets later.
    EXPECT_FLOAT_EQ(v[3], 0.0f);
    glGetLightfv(GL_LIGHT1, GL_POSITION, v);
    EXPECT_FLOAT_EQ(v[2], -256.0f);
    glGetLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, v);
    EXPECT_NEAR(v[1], -std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(v[2], std::sqrt(0.5f), 1e-6);
    glGetLightfv(GL_LIGHT0, GL_SPOT_CUTOFF, v);
    EXPECT_FLOAT_EQ(v[0], 15.0f);
    glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    glGetFloatv(GL_LIGHT_MODEL_TWO_SIDE, v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);

    // The unit vector from the light towards the origin: with y and z both 256 and no x, each
    // component is -256 / (256 * sqrt(2)), about -0.7071.
    EXPECT_NEAR(r->lightDirection.y, -std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(r->lightDirection.z, -std::sqrt(0.5f), 1e-6);
    EXPECT_FLOAT_EQ(r->lightDirection.w, 0.0f);
}

TEST_F(Renderer, FixedTextureIdsMapToDistinctGeneratedNamesAndTheTargetsAreReady)
{
    EXPECT_EQ(r->textureName(TEX_TARGET_FULL), 0u) << "no names before initialisation";
    // Different sizes for the two targets, so that a mix-up between the full and the reduced one
    // would be noticed.
    r->framebufferSize = 64;
    r->framebufferSizeLod = 32;
    initialise();
    std::vector<GLuint> names;
    // The valid ids form two ranges, 0 to 11 and 20 to 22. The ids tried after the loop, 12, -1
    // and 23, lie just outside them and must give 0.
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, 21, 22}) {
        GLuint n = r->textureName(id);
        EXPECT_NE(n, 0u) << id;
        // Compares with every name found so far, so two ids sharing one texture would fail.
        for (GLuint other : names)
            EXPECT_NE(n, other) << id;
        names.push_back(n);
    }
    EXPECT_EQ(r->textureName(12), 0u);
    EXPECT_EQ(r->textureName(-1), 0u);
    EXPECT_EQ(r->textureName(23), 0u);

    struct Target
    {
        GL_FrameBufferObject* fbo;
        int texture;
        int size;
    };
    for (const Target& t : {Target{&r->fboFull, TEX_TARGET_FULL, 64}, Target{&r->fboLod, TEX_TARGET_LOD, 32}}) {
        EXPECT_EQ(t.fbo->targetWidth, t.size);
        // Each target owns two consecutive texture ids, and both must already have storage of the
        // target's size.
        for (int id : {t.texture, t.texture + 1}) {
            glBindTexture(GL_TEXTURE_2D, r->textureName(id));
            GLint w = 0;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            EXPECT_EQ(w, t.size) << "texture " << id;
        }
        EXPECT_EQ(GLuint(getInt(GL_FRAMEBUFFER_BINDING)), widget->handle()) << "creation keeps the widget bound";
        // bind and unbind must be paired: unbinding has to return to the widget's framebuffer,
        // because inside a QOpenGLWidget framebuffer 0 is not the one being shown.
        t.fbo->bind();
        testing::internal::CaptureStdout();
        t.fbo->attachTexture(r->textureName(t.texture));
        EXPECT_EQ(capturedStdout(), "") << "complete";
        t.fbo->unbind();
        EXPECT_EQ(GLuint(getInt(GL_FRAMEBUFFER_BINDING)), widget->handle());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer, DrawBuffersMapToTheColourAttachmentOnAFramebufferObject)
{
    initialise();
    struct Case
    {
        const char* name;
        void (VolumeRenderer::*select)();
        bool changes;
        std::string printed;
    };
    // Printed only by the left and right setters, which leave the draw buffer as it was when asked
    // for both buffers.
    const std::string warning = "WARNING: no support for GL_FRONT_AND_BACK in Stereo mode\n";
    // Names such as GL_BACK are not valid draw buffers for a framebuffer object, so the recognised
    // ones must become GL_COLOR_ATTACHMENT0. GL_LEFT is not recognised: nothing changes and
    // nothing is printed.
    const Case cases[] = {
        {"GL_BACK", &VolumeRenderer::setDrawBuffer, true, ""},
        {"GL_FRONT", &VolumeRenderer::setDrawBufferLeft, true, ""},
        {"GL_BACK", &VolumeRenderer::setDrawBufferRight, true, ""},
        {"GL_FRONT_AND_BACK", &VolumeRenderer::setDrawBuffer, true, ""},
        {"GL_FRONT_AND_BACK", &VolumeRenderer::setDrawBufferLeft, false, warning},
        {"GL_FRONT_AND_BACK", &VolumeRenderer::setDrawBufferRight, false, warning},
        {"GL_LEFT", &VolumeRenderer::setDrawBuffer, false, ""},
    };
    for (const Case& c : cases) {
        // A known starting value, so that an untouched draw buffer reads back as GL_NONE and can
        // be told from one set to the colour attachment.
        glDrawBuffer(GL_NONE);
        r->drawBufferName = c.name;
        testing::internal::CaptureStdout();
        (r.get()->*c.select)();
        EXPECT_EQ(capturedStdout(), c.printed) << c.name;
        EXPECT_EQ(GLenum(getInt(GL_DRAW_BUFFER)), c.changes ? GLenum(GL_COLOR_ATTACHMENT0) : GLenum(GL_NONE))
            << c.name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
    }
    // The last case leaves GL_NONE selected, so drawing to the widget's framebuffer is switched on
    // again.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

TEST_F(Renderer, ResizeCountsAZeroHeightAsOneAndSpansTheZoomedVolume)
{
    initialise();
    r->zoom = 100.0f;
    r->resize(800, 0);

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    // OpenGL receives the real height of 0, whereas the stored heights count it as 1, which keeps
    // later divisions by the height defined.
    EXPECT_EQ(viewport[3], 0);
    EXPECT_EQ(r->viewportWidth, 800);
    EXPECT_EQ(r->viewportHeight, 1);
    EXPECT_EQ(r->camera.viewportHeight, 1);

    // The expected scales come from a separate Trackball given 800 by 1, so the test does not
    // repeat its formula. The trackball of each of the six clip planes must follow the same
    // resize.
    Trackball expected;
    expected.setViewportSize(800.0f, 1.0f);
    EXPECT_FLOAT_EQ(r->trackball.scaleX, expected.scaleX);
    EXPECT_FLOAT_EQ(r->trackball.scaleY, expected.scaleY);
    ASSERT_EQ(r->clipPlanes.planes.size(), 6u);
    for (const CutPlane& p : r->clipPlanes.planes)
        EXPECT_FLOAT_EQ(p.trackball.scaleY, expected.scaleY);

    // maxRes 256 and zoom 100: the box spans -356 to 356 in x and y, -1024 to 1024 in z.
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // An orthographic scale is 2 divided by the span: 2 * (256 + 100) = 712 in x and y, and 2 *
    // 1024 = 2048 in z. x and y agree although the window is 800 by 1, and a centred box has no
    // translation.
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 712.0f);
    EXPECT_FLOAT_EQ(projection[5], 2.0f / 712.0f);
    EXPECT_FLOAT_EQ(projection[10], -2.0f / 2048.0f);
    EXPECT_FLOAT_EQ(projection[12], 0.0f);
    // resize has to leave the modelview matrix selected and reset, since later matrix calls act on
    // whichever is current.
    EXPECT_EQ(GLenum(getInt(GL_MATRIX_MODE)), GLenum(GL_MODELVIEW));
    float modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_FLOAT_EQ(modelview[0], 1.0f);
    EXPECT_FLOAT_EQ(modelview[12], 0.0f);
}

TEST_F(Renderer, LightZeroFollowsItsDistanceAndAngles)
{
    initialise();
    struct Case
    {
        float altitude, azimuth;
        float x, y, z; // |component| expected
    };
    // At distance 400 an altitude of 30 gives y = 400 * sin 30 = 200 and z = 400 * cos 30 =
    // 346.41. Signs are not fixed here, only sizes.
    const Case cases[] = {{0, 0, 0, 0, 400}, {90, 0, 0, 400, 0}, {0, 90, 400, 0, 0}, {30, 0, 0, 200, 346.41016f}};
    r->lightDistance = 400.0f;
    for (const Case& c : cases) {
        r->lightAltitude = c.altitude;
        r->lightAzimuth = c.azimuth;
        r->updateLightPosition();
        EXPECT_NEAR(std::fabs(r->lightPosition.x), c.x, 1e-3);
        EXPECT_NEAR(std::fabs(r->lightPosition.y), c.y, 1e-3);
        EXPECT_NEAR(std::fabs(r->lightPosition.z), c.z, 1e-3);

        float pos[4], dir[3];
        // OpenGL multiplies a light's position by the modelview matrix at the moment it is set, so
        // these values match lightPosition only if that matrix left it unchanged.
        glGetLightfv(GL_LIGHT0, GL_POSITION, pos);
        glGetLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, dir);
        EXPECT_FLOAT_EQ(pos[3], 1.0f) << "a point light";
        EXPECT_NEAR(pos[0], r->lightPosition.x, 1e-3);
        EXPECT_NEAR(pos[1], r->lightPosition.y, 1e-3);
        EXPECT_NEAR(pos[2], r->lightPosition.z, 1e-3);
        // The spot looks from the light to the origin.
        EXPECT_NEAR(dir[0], -r->lightPosition.x / 400.0f, 1e-5);
        // Dividing by the distance of 400 gives a unit vector; in the last case y has size 200 /
        // 400 = 0.5.
        EXPECT_NEAR(dir[1], -r->lightPosition.y / 400.0f, 1e-5);
        EXPECT_NEAR(dir[2], -r->lightPosition.z / 400.0f, 1e-5);
    }
    // The stack starts at depth 1, so a push left without its pop would read 5 after four updates.
    const int depth = getInt(GL_MODELVIEW_STACK_DEPTH);
    EXPECT_EQ(depth, 1) << "the pushed matrix is popped";
}

TEST_F(Renderer, LightColoursSetLightZeroOnly)
{
    initialise();
    // The components read back below differ from one colour to the next, so swapped ambient,
    // diffuse and specular arguments would fail. Light 1 must keep the diffuse 0.5 it got at
    // initialisation.
    r->setLightColours(Vector(0.1f, 0.2f, 0.3f, 1.0f), Vector(0.4f, 0.5f, 0.6f, 0.7f), Vector(0.8f, 0.9f, 1.0f, 1.0f));
    float v[4];
    glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
    EXPECT_FLOAT_EQ(v[2], 0.3f);
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[3], 0.7f);
    glGetLightfv(GL_LIGHT0, GL_SPECULAR, v);
    EXPECT_FLOAT_EQ(v[1], 0.9f);
    glGetLightfv(GL_LIGHT1, GL_DIFFUSE, v);
    EXPECT_FLOAT_EQ(v[0], 0.5f);
}

TEST_F(Renderer, MissingShaderFilesAreReportedAndTheRendererCarriesOn)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    const QString before = QDir::currentPath();
    // Shader paths are relative to the working directory, so running from an empty one makes every
    // shader file missing without touching the real files.
    ASSERT_TRUE(QDir::setCurrent(empty.path()));
    std::string out = initialise();
    // Restored before the checks, since the working directory belongs to the whole process and
    // later tests need to find their shaders.
    QDir::setCurrent(before);

    EXPECT_NE(out.find("ERROR: Shader file not found...Shaders/unsharp.frag [shaderSize(), GL_ShaderOBJ]"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ERROR: Cannot determine size of the shader... Shaders/volume_allchannelsNOLIGHT"),
              std::string::npos);
    EXPECT_EQ(out.find("can't find uniform"), std::string::npos) << "no uniforms are sent without a program";
    // Without a program the name stays 0, yet lightingState still reads 2, so callers cannot take
    // the state as a sign that a program was loaded.
    EXPECT_EQ(r->volumeProgram.program, 0u);
    EXPECT_EQ(r->lightingState, 2);
    r->setGooch(Vector(), Vector(), 1, 1, 1, 1); // no program: nothing to send to
    r->setBlendMode(BLEND_ALPHA);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
