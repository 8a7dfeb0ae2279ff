// Our GLSL programs: every file pair the renderer loads compiles and links on
// the driver, keeps every uniform the renderer sends active with the type its
// setter needs, and writes gl_ClipVertex so that the user clip planes cut.
#include "ConsoleCapture.h"
#include "GL_Ext_Loader.h"
#include "GL_ShaderObj.h"
#include "GlTestContext.h"
#include "PixelCapture.h"

#include <QFile>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

struct Uniform
{
    const char* name;
    GLenum type;
    int size;
};

struct Program
{
    const char* base;
    std::vector<Uniform> uniforms;
};

const std::vector<Uniform> volumeUniforms = {
    {"volumeTexture", GL_SAMPLER_3D, 1},     {"volumeTexture2", GL_SAMPLER_3D, 1},
    {"RGBlookupTexture", GL_SAMPLER_2D, 1},  {"RAGABAlookupTexture", GL_SAMPLER_2D, 1},
    {"channel", GL_INT, 1},
};

std::vector<Uniform> with(std::vector<Uniform> a, const std::vector<Uniform>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Uniform> silhouette = {{"silhCont", GL_FLOAT, 1}, {"silhExp", GL_FLOAT, 1}};
const std::vector<Uniform> threeChannels = {
    {"volumeTextureR", GL_SAMPLER_3D, 1}, {"volumeTextureG", GL_SAMPLER_3D, 1},
    {"volumeTextureB", GL_SAMPLER_3D, 1}, {"RGBlookupTexture", GL_SAMPLER_2D, 1},
};

const std::vector<Program> programs = {
    {"Shaders/perfragment", {{"surfcol", GL_FLOAT_VEC3, 1}}},
    {"Shaders/unsharp",
     {{"texwidth", GL_FLOAT, 1}, {"postprocess2d_amount", GL_FLOAT, 1}, {"kernel_norm", GL_FLOAT, 1},
      {"kernel", GL_FLOAT, 9}}},
    {"Shaders/vol2d",
     {{"Texmap0", GL_SAMPLER_2D, 1}, {"RGBlookupTexture", GL_SAMPLER_2D, 1},
      {"RAGABAlookupTexture", GL_SAMPLER_2D, 1}}},
    {"Shaders/vol2dtrilin",
     {{"Texmap0", GL_SAMPLER_2D, 1}, {"Texmap1", GL_SAMPLER_2D, 1}, {"RGBlookupTexture", GL_SAMPLER_2D, 1},
      {"RAGABAlookupTexture", GL_SAMPLER_2D, 1}, {"GreyLookupTexture", GL_SAMPLER_2D, 1}, {"channel", GL_INT, 1}}},
    {"Shaders/volume_sections", threeChannels},
    {"Shaders/volume_allchannelsSINGPASS_NOLIGHT", threeChannels},
    {"Shaders/volume_allchannelsNOLIGHT", volumeUniforms},
    {"Shaders/volume_allchannelsLAMBERTIAN", volumeUniforms},
    {"Shaders/volume_allchannelsBLING-PHONG", volumeUniforms},
    {"Shaders/volume_allchannelsGOOCH",
     with(with(volumeUniforms, silhouette),
          {{"gooch_warmCol", GL_FLOAT_VEC3, 1}, {"gooch_coolCol", GL_FLOAT_VEC3, 1},
           {"alphathresh", GL_FLOAT, 1}, {"degenthresh", GL_FLOAT, 1}})},
    {"Shaders/volume_allchannelsSEM", with(volumeUniforms, silhouette)},
    {"Shaders/volume_allchannelsTOON", volumeUniforms},
};

// Name -> (type, size) of every active uniform of a linked program.
std::map<std::string, std::pair<GLenum, int>> activeUniforms(GLuint program)
{
    std::map<std::string, std::pair<GLenum, int>> result;
    QOpenGLFunctions* f = QOpenGLContext::currentContext()->functions();
    GLint count = 0;
    f->glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        f->glGetActiveUniform(program, GLuint(i), sizeof(name), &length, &size, &type, name);
        std::string n(name, size_t(length));
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0)
            n.resize(n.size() - 3);
        result[n] = {type, size};
    }
    return result;
}

class OurShaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        ASSERT_TRUE(QFile::exists("Shaders/perfragment.vert")) << "run from the repository root";
        testing::internal::CaptureStdout();
        ext.load_GLextension();
        capturedStdout();
        ASSERT_EQ(ext.shaderObjectsSupported, 1);
        glGenTextures(5, textures);
    }

    void TearDown() override
    {
        if (fbo) {
            ext.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            ext.glDeleteFramebuffersEXT(1, &fbo);
            ext.glDeleteRenderbuffersEXT(1, &colourBuffer);
        }
        glDeleteTextures(5, textures);
    }

    void install(GL_ShaderObj& shader, const char* base)
    {
        shader.ext = &ext;
        char* vert = nullptr;
        char* frag = nullptr;
        testing::internal::CaptureStdout();
        int ok = shader.readShaderSource(base, &vert, &frag) && shader.install(vert, frag);
        std::string log = capturedStdout();
        delete[] vert;
        delete[] frag;
        ASSERT_TRUE(ok) << log;
    }

    // A 4 x 4 colour target with identity matrices, blending off.
    void bindSmallTarget()
    {
        ext.glGenFramebuffersEXT(1, &fbo);
        ext.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        ext.glGenRenderbuffersEXT(1, &colourBuffer);
        ext.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colourBuffer);
        ext.glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 4, 4);
        ext.glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                         colourBuffer);
        glViewport(0, 0, 4, 4);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
    }

    // One quad over the target at texture depth r; returns a pixel's RGBA.
    std::vector<int> drawSlice(float r)
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        glTexCoord3f(0, 0, r);
        glVertex2f(-1, -1);
        glTexCoord3f(1, 0, r);
        glVertex2f(1, -1);
        glTexCoord3f(1, 1, r);
        glVertex2f(1, 1);
        glTexCoord3f(0, 1, r);
        glVertex2f(-1, 1);
        glEnd();
        const Rgba px = pixelAt(1, 1);
        return {px.begin(), px.end()};
    }

    // The 256 x 1 tables on units 3 (colour) and 4 (opacity).
    void bindTables(const unsigned char* colour, const unsigned char* opacity)
    {
        for (int t = 3; t < 5; ++t) {
            ext.glActiveTexture(GL_TEXTURE0 + t);
            glBindTexture(GL_TEXTURE_2D, textures[t]);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 1, 0, GL_RGB, GL_UNSIGNED_BYTE,
                         t == 3 ? colour : opacity);
        }
        ext.glActiveTexture(GL_TEXTURE0);
    }

    void bindVolume(int unit, int size, const unsigned char* voxels, GLint filter)
    {
        ext.glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_3D, textures[unit]);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, filter);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        ext.glTexImage3D(GL_TEXTURE_3D, 0, GL_LUMINANCE, size, size, size, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                         voxels);
        ext.glActiveTexture(GL_TEXTURE0);
    }

    GlTestContext gl;
    GL_Ext_Loader ext;
    GLuint fbo = 0;
    GLuint colourBuffer = 0;
    GLuint textures[5] = {0, 0, 0, 0, 0};
};

} // namespace

TEST_F(OurShaders, EveryProgramLinksAndKeepsTheUniformsTheRendererSends)
{
    for (const Program& p : programs) {
        SCOPED_TRACE(p.base);
        GL_ShaderObj shader;
        shader.ext = &ext;
        char* vert = nullptr;
        char* frag = nullptr;
        testing::internal::CaptureStdout();
        int read = shader.readShaderSource(p.base, &vert, &frag);
        int installed = read ? shader.install(vert, frag) : 0;
        std::string log = capturedStdout();
        ASSERT_EQ(read, 1) << log;
        EXPECT_EQ(installed, 1) << log;

        EXPECT_NE(std::string(vert).find("gl_ClipVertex"), std::string::npos) << "vertex shader";
        EXPECT_EQ(std::string(vert).rfind("#version 120\n", 0), 0u);
        EXPECT_EQ(std::string(frag).rfind("#version 120\n", 0), 0u);
        delete[] vert;
        delete[] frag;

        auto active = activeUniforms(shader.program);
        for (const Uniform& u : p.uniforms) {
            auto it = active.find(u.name);
            ASSERT_NE(it, active.end()) << u.name << " is not active";
            EXPECT_EQ(it->second.first, u.type) << u.name;
            EXPECT_EQ(it->second.second, u.size) << u.name;
        }
    }
}

// The volume programs' sampler layout: channel textures on units 0 to 2, the
// colour table on unit 3 and the opacity table on unit 4. A one-voxel-deep
// volume drawn through tables that map every value v to (v, 255 - v, 0) with
// opacity 255 must show those colours, for each channel on its own.
TEST_F(OurShaders, VolumeProgramsLookVoxelsUpThroughBothTables)
{
    GL_ShaderObj shader;
    install(shader, "Shaders/volume_allchannelsNOLIGHT");

    const unsigned char values[3] = {200, 100, 50};
    for (int c = 0; c < 3; ++c)
        bindVolume(c, 1, &values[c], GL_NEAREST);
    unsigned char colour[256 * 3];
    unsigned char opacity[256 * 3];
    for (int i = 0; i < 256; ++i) {
        colour[i * 3] = (unsigned char)i;
        colour[i * 3 + 1] = (unsigned char)(255 - i);
        colour[i * 3 + 2] = 0;
        opacity[i * 3] = opacity[i * 3 + 1] = opacity[i * 3 + 2] = 255;
    }
    bindTables(colour, opacity);
    bindSmallTarget();

    struct Case
    {
        int channel;
        int expected[3];
    };
    const Case cases[] = {
        {0, {200, 0, 0}},  // red through the red curve only
        {1, {0, 155, 0}},  // green value 100 through the green curve
        {2, {0, 0, 0}},    // blue curve is 0 everywhere
        {3, {200, 55, 0}}, // grey: the red texture through all three curves
    };
    shader.use();
    shader.sendUniform1i("RGBlookupTexture", 3);
    shader.sendUniform1i("RAGABAlookupTexture", 4);
    for (const Case& c : cases) {
        shader.sendUniform1i("channel", c.channel);
        shader.sendUniform1i("volumeTexture", c.channel < 3 ? c.channel : 0);
        std::vector<int> px = drawSlice(0.5f);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(px[k], c.expected[k], 1) << "channel " << c.channel << " component " << k;
        EXPECT_EQ(px[3], 255);
    }
    // Slices reach past the volume (texture coordinates -0.5 to 1.5): nothing is drawn there.
    shader.sendUniform1i("channel", 3);
    shader.sendUniform1i("volumeTexture", 0);
    EXPECT_EQ(drawSlice(1.25f)[3], 0);
    shader.unuse();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The gradient is taken in texture space and must come back to eye space
// through the texture matrix: a ramp along the volume's x axis, turned by the
// texture matrix, is lit only by a light on the side its normal faces.
TEST_F(OurShaders, LitVolumeProgramsShadeByTheGradientTurnedIntoEyeSpace)
{
    GL_ShaderObj shader;
    install(shader, "Shaders/volume_allchannelsLAMBERTIAN");

    const int n = 8;
    std::vector<unsigned char> ramp(n * n * n);
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                ramp[size_t((z * n + y) * n + x)] = (unsigned char)(x * 32);
    bindVolume(0, n, ramp.data(), GL_LINEAR);
    unsigned char colour[256 * 3];
    unsigned char opacity[256 * 3];
    for (int i = 0; i < 256 * 3; ++i) {
        colour[i] = 255;
        opacity[i] = 255;
    }
    bindTables(colour, opacity);
    bindSmallTarget();

    const float black[4] = {0, 0, 0, 1};
    const float white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);

    struct Case
    {
        float turnDegrees; // of the texture matrix about z
        float light[3];    // direction towards light 0, eye space
        bool lit;
    };
    // The value grows along texture x; the surface normal faces down the gradient.
    const Case cases[] = {
        {0, {-1, 0, 0}, true},
        {0, {1, 0, 0}, false},
        {90, {0, 1, 0}, true}, // texture x = eye y after the turn: gradient -y, normal +y
        {90, {0, -1, 0}, false},
        {90, {-1, 0, 0}, false},
    };
    shader.use();
    shader.sendUniform1i("RGBlookupTexture", 3);
    shader.sendUniform1i("RAGABAlookupTexture", 4);
    shader.sendUniform1i("channel", 3);
    shader.sendUniform1i("volumeTexture", 0);
    for (const Case& c : cases) {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glTranslatef(0.5f, 0.5f, 0.5f);
        glRotatef(c.turnDegrees, 0, 0, 1);
        glTranslatef(-0.5f, -0.5f, -0.5f);
        glMatrixMode(GL_MODELVIEW);
        const float position[4] = {c.light[0], c.light[1], c.light[2], 0};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        std::vector<int> px = drawSlice(0.5f);
        if (c.lit)
            EXPECT_GT(px[0], 200) << "turn " << c.turnDegrees << " light " << c.light[0] << "," << c.light[1];
        else
            EXPECT_LT(px[0], 10) << "turn " << c.turnDegrees << " light " << c.light[0] << "," << c.light[1];
    }
    shader.unuse();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
