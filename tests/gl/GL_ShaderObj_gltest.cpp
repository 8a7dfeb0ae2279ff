// Shader programs from files: reading, compiling, linking, uniforms, and the
// reports of each failure.
#include "GL_Console.h"
#include "GL_Ext_Loader.h"
#include "GL_ShaderObj.h"
#include "ConsoleCapture.h"
#include "GlTestContext.h"
#include "PixelCapture.h"

#include <QDir>
#include <QFile>
#include <QOpenGLFramebufferObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Runs a GL_ShaderObj against a live OpenGL context. Texts go through files in a temporary
// directory or straight into install, and the linked program is judged by the colour of one pixel
// it draws. Console output is captured around calls whose printed lines are compared, so a change
// of wording or order in a message fails a test. The two texts here form the valid program; the
// compile and link tests swap in a fragment text that fails at one particular stage.
const char* const passVert =
    "#version 120\n"
    "void main() {\n"
    "  gl_ClipVertex = gl_ModelViewMatrix * gl_Vertex;\n"
    "  gl_Position = ftransform();\n"
    "}\n";
// Every setter's kind of uniform, all of them active.
const char* const uniformFrag =
    "#version 120\n"
    "uniform float gain;\n"
    "uniform int pick;\n"
    "uniform float weights[3];\n"
    "uniform vec3 tint;\n"
    "void main() {\n"
    "  float w = pick == 1 ? weights[1] : weights[0] + weights[2];\n"
    "  gl_FragColor = vec4(tint * gain, w);\n"
    "}\n";

class GlShaderObj : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without a context,
    // a directory and the shader entry points.
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok) << "no OpenGL context";
        ASSERT_TRUE(dir.isValid());
        // Whatever loading prints is captured and dropped, so it neither clutters the log nor
        // reaches a later comparison of messages.
        testing::internal::CaptureStdout();
        ext.load_GLextension();
        capturedStdout();
        ASSERT_EQ(ext.shaderObjectsSupported, 1);
        shader.ext = &ext;
    }

    std::string base(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    void write(const std::string& path, const char* text)
    {
        // The file is closed when f goes out of scope, so the text is on disk before the reader
        // opens it. No text mode is asked for, so line ends stay as written and can be compared
        // exactly.
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Draws a quad over a 4 x 4 target with the program in use; returns the
    // RGBA of one pixel.
    Rgba drawPixel()
    {
        QOpenGLFramebufferObject target(4, 4);
        target.bind();
        glViewport(0, 0, 4, 4);
        // With both matrices at identity, ftransform() passes the corners through unchanged and
        // the quad from -1 to 1 covers the whole target.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Blending would mix the shader's alpha into the colour; the uniform test needs all four
        // channels as the shader wrote them.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        // Read before release(), which binds another framebuffer and would make the pixel come
        // from there.
        const Rgba px = pixelAt(1, 1);
        target.release();
        return px;
    }

    // Members are destroyed in reverse order: the shader object goes first, while its loader and
    // the context it made its names in still exist. Keep the context at the top.
    GlTestContext gl;
    QTemporaryDir dir;
    GL_Ext_Loader ext;
    GL_ShaderObj shader;
};

} // namespace

TEST_F(GlShaderObj, ReadsBothFilesOfABaseName)
{
    write(base("pair") + ".vert", passVert);
    write(base("pair") + ".frag", uniformFrag);
    char* vert = nullptr;
    char* frag = nullptr;
    testing::internal::CaptureStdout();
    int ok = shader.readShaderSource(base("pair").c_str(), &vert, &frag);
    std::string out = capturedStdout();

    ASSERT_EQ(ok, 1);
    EXPECT_STREQ(vert, passVert);
    EXPECT_STREQ(frag, uniformFrag);
    EXPECT_EQ(out, "SHADERS: Loaded successfully... " + base("pair") + ".vert\n"
                   + "SHADERS: Loaded successfully... " + base("pair") + ".frag\n");
    // The reader hands over arrays made with new[]; the caller owns them.
    delete[] vert;
    delete[] frag;
}

// A size of zero counts as a successful read: the result is 1 and a terminated text of length 0,
// not a null pointer.
TEST_F(GlShaderObj, AnEmptyShaderFileReadsAsAnEmptyText)
{
    write(base("empty") + ".vert", "");
    write(base("empty") + ".frag", "");
    char* vert = nullptr;
    char* frag = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(shader.readShaderSource(base("empty").c_str(), &vert, &frag), 1);
    capturedStdout();
    ASSERT_NE(vert, nullptr);
    EXPECT_STREQ(vert, "");
    EXPECT_STREQ(frag, "");
    delete[] vert;
    delete[] frag;
}

TEST_F(GlShaderObj, AMissingFileGivesBothMessagesAndNoTextsWithoutWaiting)
{
    struct Case
    {
        bool writeVert, writeFrag;
        std::vector<std::string> missing;
    };
    const Case cases[] = {
        {true, false, {".frag"}},
        {false, true, {".vert"}},
        {false, false, {".vert", ".frag"}},
    };
    // Even with the console open the wait must not block a run without a terminal.
    GL_Console::setOpen(true);
    int n = 0;
    for (const Case& c : cases) {
        // The counter gives each case its own base name (unsharp0, unsharp1, unsharp2), so a file
        // written for one case cannot stand in for the missing file of the next.
        const std::string b = base(("unsharp" + std::to_string(n++)).c_str());
        if (c.writeVert)
            write(b + ".vert", passVert);
        if (c.writeFrag)
            write(b + ".frag", uniformFrag);
        // A non-null start value proves that the reader itself sets both pointers to null;
        // starting from null, the checks would pass even if it left them alone.
        char* vert = reinterpret_cast<char*>(1);
        char* frag = reinterpret_cast<char*>(1);
        testing::internal::CaptureStdout();
        int ok = shader.readShaderSource(b.c_str(), &vert, &frag);
        std::string out = capturedStdout();

        EXPECT_EQ(ok, 0);
        EXPECT_EQ(vert, nullptr);
        EXPECT_EQ(frag, nullptr);
        std::string expected;
        // This ext is a file ending and hides the fixture's loader of the same name inside the
        // loop.
        for (const std::string& ext : c.missing)
            expected += "ERROR: Shader file not found..." + b + ext + " [shaderSize(), GL_ShaderOBJ]\n";
        expected += "ERROR: Cannot determine size of the shader... " + b + " [readShaderSource(), GL_ShaderOBJ]\n";
        EXPECT_EQ(out, expected);
    }
    // The console flag is static and would otherwise carry over into the tests that run after this
    // one.
    GL_Console::setOpen(false);
}

// A directory opens for reading on Linux and reports an end position of
// LONG_MAX on ext4: that is no size to allocate a text by.
TEST_F(GlShaderObj, AShaderPathThatIsADirectoryIsReportedAndNotRead)
{
    const std::string b = base("folder");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(b + ".vert")));
    // The fragment file is valid, yet its text must not come back either: one unreadable half
    // fails the pair.
    write(b + ".frag", uniformFrag);
    char* vert = reinterpret_cast<char*>(1);
    char* frag = reinterpret_cast<char*>(1);
    testing::internal::CaptureStdout();
    int ok = shader.readShaderSource(b.c_str(), &vert, &frag);
    std::string out = capturedStdout();

    EXPECT_EQ(ok, 0);
    EXPECT_EQ(vert, nullptr);
    EXPECT_EQ(frag, nullptr);
    // It exists, so there is no not-found line; its size cannot be determined.
    EXPECT_EQ(out, "ERROR: Cannot determine size of the shader... " + b + " [readShaderSource(), GL_ShaderOBJ]\n");
}

TEST_F(GlShaderObj, InstallsAProgramAndSendsEveryKindOfUniform)
{
    testing::internal::CaptureStdout();
    // The streamed capturedStdout() runs only if the assertion fails; on success the next line
    // ends the capture.
    ASSERT_EQ(shader.install(passVert, uniformFrag), 1) << capturedStdout();
    std::string out = capturedStdout();
    EXPECT_NE(shader.program, 0u);
    EXPECT_NE(shader.vertexShader, 0u);
    EXPECT_NE(shader.fragmentShader, 0u);

    // Uniforms are set on the program in use, so use() has to come before the setters.
    shader.use();
    // With pick 0 the alpha is weights[0] + weights[2] = 0.75, or 191 of 255. Red is 1.0 * 0.8 =
    // 204 and green 0.5 * 0.8 = 102; the tolerance of 1 allows for rounding.
    const float weights[3] = {0.25f, 1.0f, 0.5f};
    const float tint[3] = {1.0f, 0.5f, 0.0f};
    testing::internal::CaptureStdout();
    shader.sendUniform1f("gain", 0.8f);
    shader.sendUniform1i("pick", 0);
    shader.sendUniform1fv("weights", 3, weights);
    shader.sendUniform3fv("tint", 1, tint);
    out = capturedStdout();
    EXPECT_EQ(out, "") << "every uniform was found";
    Rgba px = drawPixel();
    EXPECT_NEAR(px[0], 204, 1);
    EXPECT_NEAR(px[1], 102, 1);
    EXPECT_EQ(px[2], 0);
    EXPECT_NEAR(px[3], 191, 1); // 0.25 + 0.5

    testing::internal::CaptureStdout();
    // Switches alpha to weights[1] = 1.0, hence 255. This shows that the middle array element
    // arrived too; the other uniforms keep their values between draws.
    shader.sendUniform1i("pick", 1);
    capturedStdout();
    EXPECT_EQ(drawPixel()[3], 255);
    shader.unuse();
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

TEST_F(GlShaderObj, AnUnknownUniformPrintsBothMessagesOncePerCall)
{
    ASSERT_EQ(shader.install(passVert, uniformFrag), 1);
    shader.use();
    struct Case
    {
        std::function<void()> call;
        const char* setter;
    };
    const float v[3] = {0, 0, 0};
    const Case cases[] = {
        {[&] { shader.sendUniform1f("nothere", 1.0f); }, "sendUniform1f"},
        {[&] { shader.sendUniform1i("nothere", 1); }, "sendUniform1i"},
        {[&] { shader.sendUniform1fv("nothere", 3, v); }, "sendUniform1fv"},
        {[&] { shader.sendUniform3fv("nothere", 1, v); }, "sendUniform3fv"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        c.call();
        std::string out = capturedStdout();
        // The first line is the same for all setters, the second names the setter that was called.
        EXPECT_EQ(out, std::string("Error: can't find uniform variable \"nothere\"\n")
                           + "ERROR: Cannot find variable... nothere[" + c.setter + "(), GL_ShaderOBJ]\n");
    }
    // A -1 location is ignored by OpenGL: no error is left behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    shader.unuse();
}

TEST_F(GlShaderObj, AFailedCompileReturnsZeroAndKeepsTheProgram)
{
    ASSERT_EQ(shader.install(passVert, uniformFrag), 1);
    // Kept to show that a failed install leaves the earlier program's name in place.
    const GLhandleARB before = shader.program;
    testing::internal::CaptureStdout();
    // The undeclared name breaks the fragment text on its own, so the failure comes at compiling,
    // before any link.
    int ok = shader.install(passVert, "#version 120\nvoid main() { gl_FragColor = undefinedThing; }\n");
    std::string out = capturedStdout();
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(shader.program, before);
    EXPECT_NE(out.find("SHADERS: Log: "), std::string::npos) << "the compiler's log is printed";
}

TEST_F(GlShaderObj, AFailedLinkReturnsZeroAndPrintsTheLog)
{
    // The fragment stage reads a varying the vertex stage never declares.
    const char* frag = "#version 120\nvarying vec3 fromNowhere;\n"
                       "void main() { gl_FragColor = vec4(fromNowhere, 1.0); }\n";
    testing::internal::CaptureStdout();
    int ok = shader.install(passVert, frag);
    std::string out = capturedStdout();
    EXPECT_EQ(ok, 0);
    EXPECT_NE(out.find("SHADERS: Log: "), std::string::npos) << out;
}

TEST_F(GlShaderObj, WithoutShaderSupportNothingIsCalled)
{
    // This loader never ran load_GLextension, while the fixture's context is still current: it is
    // the loader's state, not a lacking context, that makes install return 0 and turns the other
    // calls into no-ops.
    GL_Ext_Loader none;
    GL_ShaderObj bare;
    bare.ext = &none;
    EXPECT_EQ(bare.install(passVert, uniformFrag), 0);
    bare.use();
    bare.sendUniform1f("gain", 1.0f);
    bare.unuse();
    EXPECT_EQ(bare.program, 0u);
}
