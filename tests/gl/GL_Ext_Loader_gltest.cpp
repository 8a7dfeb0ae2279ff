// The extension loader on the real driver and on simulated drivers.
#include "GL_Ext_Loader.h"
#include "ConsoleCapture.h"
#include "GlTestContext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Counts matches that do not overlap, because each search resumes just past the last match. The
// text searched for must not be empty: the position would then stop advancing and the loop would
// not end.
int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size()))
        ++n;
    return n;
}

// Every entry point of every block, for checks over the whole table.
std::vector<void*> allEntryPoints(const GL_Ext_Loader& e)
{
    // The casts give function pointers of different types one common type, so a single loop can
    // compare them with null. The values are copied at the time of the call, so call this after
    // loading. The list is kept by hand: an entry point added to the loader is checked by these
    // tests only once it is added here too.
    return {
        (void*)e.glGenBuffersARB, (void*)e.glBindBufferARB, (void*)e.glBufferDataARB,
        (void*)e.glDeleteBuffersARB, (void*)e.glBufferSubDataARB, (void*)e.glGetBufferParameterivARB,
        (void*)e.glMapBufferARB, (void*)e.glUnmapBufferARB,
        (void*)e.glIsRenderbufferEXT, (void*)e.glBindRenderbufferEXT, (void*)e.glDeleteRenderbuffersEXT,
        (void*)e.glGenRenderbuffersEXT, (void*)e.glRenderbufferStorageEXT,
        (void*)e.glGetRenderbufferParameterivEXT, (void*)e.glIsFramebufferEXT,
        (void*)e.glBindFramebufferEXT, (void*)e.glDeleteFramebuffersEXT, (void*)e.glGenFramebuffersEXT,
        (void*)e.glCheckFramebufferStatusEXT, (void*)e.glFramebufferTexture1DEXT,
        (void*)e.glFramebufferTexture2DEXT, (void*)e.glFramebufferTexture3DEXT,
        (void*)e.glFramebufferRenderbufferEXT, (void*)e.glGetFramebufferAttachmentParameterivEXT,
        (void*)e.glGenerateMipmapEXT,
        (void*)e.glCreateProgramObjectARB, (void*)e.glCreateShaderObjectARB, (void*)e.glDeleteObjectARB,
        (void*)e.glDetachObjectARB, (void*)e.glAttachObjectARB, (void*)e.glShaderSourceARB,
        (void*)e.glCompileShaderARB, (void*)e.glLinkProgramARB, (void*)e.glGetInfoLogARB,
        (void*)e.glUseProgramObjectARB, (void*)e.glGetObjectParameterivARB,
        (void*)e.glGetObjectParameterfvARB, (void*)e.glGetUniformLocationARB,
        (void*)e.glBindAttribLocationARB, (void*)e.glUniform1fARB, (void*)e.glUniform2fARB,
        (void*)e.glUniform3fARB, (void*)e.glUniform4fARB, (void*)e.glUniform1iARB, (void*)e.glUniform2iARB,
        (void*)e.glUniform3iARB, (void*)e.glUniform4iARB, (void*)e.glUniform1fvARB,
        (void*)e.glUniform2fvARB, (void*)e.glUniform3fvARB, (void*)e.glUniform4fvARB,
        (void*)e.glUniform1ivARB, (void*)e.glUniform2ivARB, (void*)e.glUniform3ivARB,
        (void*)e.glUniform4ivARB, (void*)e.glVertexAttrib4fvARB, (void*)e.glVertexAttrib3fvARB,
        (void*)e.glVertexAttrib2fvARB, (void*)e.glVertexAttrib1fvARB, (void*)e.glVertexAttrib4fARB,
        (void*)e.glVertexAttrib3fARB, (void*)e.glVertexAttrib2fARB, (void*)e.glVertexAttrib1fARB,
        (void*)e.glVertexAttribPointerARB, (void*)e.glEnableVertexAttribArrayARB,
        (void*)e.glDisableVertexAttribArrayARB,
        (void*)e.glActiveTexture, (void*)e.glClientActiveTextureARB, (void*)e.glTexImage3D,
        (void*)e.glBlendEquationEXT, (void*)e.glBlendColorEXT,
    };
}

// Ten names for seven blocks: the shader block needs four of them and the other blocks one each.
// Adjacent literals are joined as they stand, so the space ending each of the first lines keeps
// two names from merging into one.
const char* const everyExtension =
    "GL_ARB_vertex_buffer_object GL_EXT_framebuffer_object GL_ARB_shader_objects "
    "GL_ARB_fragment_shader GL_ARB_vertex_shader GL_ARB_shading_language_100 "
    "GL_ARB_multitexture GL_EXT_texture3D GL_EXT_blend_minmax GL_EXT_blend_color";

// Resolves every name to a dummy address, except the ones listed.
GL_Ext_Loader::ProcResolver resolverWithout(std::set<std::string> missing)
{
    // Static storage keeps the address valid after this function returns. It is the address of an
    // int, so pointers resolved this way may be compared with null but must not be called.
    static int dummy;
    // The set is captured by value because the resolver is used after the parameter is gone.
    return [missing](const char* name) -> void* {
        return missing.count(name) ? nullptr : static_cast<void*>(&dummy);
    };
}

// Gives each test its own context, created with the fixture before SetUp runs. A failed assertion
// in SetUp keeps the test body from running, so the loader is not exercised without a context.
class GlExtLoader : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(gl.ok) << "no OpenGL context"; }
    GlTestContext gl;
};

} // namespace

// Uses the driver's own extension list and entry points, with nothing injected, so it passes only
// where the driver offers all seven blocks.
TEST_F(GlExtLoader, FindsEveryBlockAndEntryPointOnTheDriver)
{
    GL_Ext_Loader ext;
    testing::internal::CaptureStdout();
    ext.load_GLextension();
    std::string out = capturedStdout();

    EXPECT_EQ(ext.vertexBufferSupported, 1);
    EXPECT_EQ(ext.framebufferSupported, 1);
    EXPECT_EQ(ext.shaderObjectsSupported, 1);
    EXPECT_EQ(ext.multitextureSupported, 1);
    EXPECT_EQ(ext.texture3DSupported, 1);
    EXPECT_EQ(ext.blendMinmaxSupported, 1);
    for (void* p : allEntryPoints(ext))
        EXPECT_NE(p, nullptr);
    // One line per extension name, not per block: four from the shader block and one from each of
    // the other six.
    EXPECT_EQ(countOf(out, "EXT: Using: "), 10) << out;
    EXPECT_EQ(countOf(out, "ERROR"), 0) << out;
    EXPECT_NE(out.find("Texture Mapping Units\n"), std::string::npos) << out;
    EXPECT_NE(out.find("MAXSIZE: "), std::string::npos) << out;
}

TEST_F(GlExtLoader, ACoreOnlyDriverReportsSevenMissingBlocksAndLeavesEverythingUnset)
{
    GL_Ext_Loader ext;
    // This list replaces the driver's for the loader, so the blocks count as missing even on a
    // driver that has them.
    ext.set_GLextensionList("GL_ARB_texture_border_clamp GL_EXT_bgra");
    testing::internal::CaptureStdout();
    ext.load_GLextension();
    std::string out = capturedStdout();

    // One report per block. The shader block has four names but gives up after its first, so it
    // adds one line and not four.
    EXPECT_EQ(countOf(out, "ERROR: Extension not supported: "), 7) << out;
    EXPECT_EQ(countOf(out, "EXT: Using: "), 0) << out;
    EXPECT_EQ(out.find("GL_ARB_fragment_shader"), std::string::npos) << "block 3 stops at its first name";
    EXPECT_EQ(ext.vertexBufferSupported + ext.framebufferSupported + ext.shaderObjectsSupported
                  + ext.multitextureSupported + ext.texture3DSupported + ext.blendMinmaxSupported,
              0);
    // The blend colour block has no flag in the sum above, so its pointer is what shows that it
    // stayed unset.
    for (void* p : allEntryPoints(ext))
        EXPECT_EQ(p, nullptr);
}

TEST_F(GlExtLoader, ShaderBlockStopsAtTheFirstMissingName)
{
    GL_Ext_Loader ext;
    // Only the vertex shader name is left out. The shading language name is present on purpose:
    // its absence from the output, both as found and as missing, proves that the checks stopped
    // before reaching it.
    ext.set_GLextensionList("GL_ARB_shader_objects GL_ARB_fragment_shader GL_ARB_shading_language_100");
    testing::internal::CaptureStdout();
    ext.load_GLextension();
    std::string out = capturedStdout();

    EXPECT_EQ(ext.shaderObjectsSupported, 0);
    // The first two names were found, yet no pointer is set, since the block needs all four names.
    EXPECT_EQ(ext.glCreateProgramObjectARB, nullptr);
    EXPECT_NE(out.find("ERROR: Extension not supported: GL_ARB_vertex_shader\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("GL_ARB_shading_language_100"), std::string::npos) << out;
}

TEST_F(GlExtLoader, ABlockWithAMissingEntryPointIsUnsupportedAndLaterBlocksRepeatTheReport)
{
    GL_Ext_Loader ext;
    ext.set_GLextensionList(everyExtension);
    // Every other name resolves to a non-null address, so a null pointer in the buffer block below
    // can't come from its own lookup. It shows that one failed entry point clears the rest of its
    // block.
    ext.set_GLprocResolver(resolverWithout({"glMapBufferARB"}));
    testing::internal::CaptureStdout();
    ext.load_GLextension();
    std::string out = capturedStdout();

    EXPECT_EQ(ext.vertexBufferSupported, 0);
    EXPECT_EQ(ext.glGenBuffersARB, nullptr) << "no pointer of an unsupported block is left set";
    EXPECT_EQ(ext.glUnmapBufferARB, nullptr);
    // The repeated error report does not disable later blocks: their flags and pointers are still
    // set.
    EXPECT_EQ(ext.framebufferSupported, 1);
    EXPECT_EQ(ext.shaderObjectsSupported, 1);
    EXPECT_EQ(ext.blendMinmaxSupported, 1);
    EXPECT_NE(ext.glBlendColorEXT, nullptr);
    // Reported after block 1 and after each of the six blocks that ran later.
    EXPECT_EQ(countOf(out, "ERROR: from GETGLPROC... [load_GLextension(), GL_Ext_Loader]\n"), 7) << out;
}

TEST_F(GlExtLoader, AMissingBlendColourEntryPointLeavesItNull)
{
    GL_Ext_Loader ext;
    ext.set_GLextensionList(everyExtension);
    ext.set_GLprocResolver(resolverWithout({"glBlendColorEXT"}));
    testing::internal::CaptureStdout();
    ext.load_GLextension();
    std::string out = capturedStdout();

    EXPECT_EQ(ext.glBlendColorEXT, nullptr);
    EXPECT_EQ(ext.blendMinmaxSupported, 1);
    // The same kind of failure in the first block is reported seven times. Here it is reported
    // once, because no block runs after the blend colour one to repeat it. The blend minmax flag
    // is unaffected, as that block is separate.
    EXPECT_EQ(countOf(out, "ERROR: from GETGLPROC"), 1) << out;
}

TEST_F(GlExtLoader, ExtensionNamesMatchOnlyAsWholeNames)
{
    struct Case
    {
        const char* list;
        const char* name;
        int expected;
    };
    // The name is tried alone, in the middle, at the end and before a trailing space. The near
    // misses that follow have a suffix, a missing last letter and a prefix; a plain substring
    // search would wrongly accept the first and the last of these. A double space between names
    // must not hide the one after it.
    const Case cases[] = {
        {"GL_ARB_multitexture", "GL_ARB_multitexture", 1},
        {"GL_A GL_ARB_multitexture GL_B", "GL_ARB_multitexture", 1},
        {"GL_A GL_ARB_multitexture", "GL_ARB_multitexture", 1},
        {"GL_A GL_ARB_multitexture ", "GL_ARB_multitexture", 1},
        {"GL_ARB_multitexture_ext GL_B", "GL_ARB_multitexture", 0},
        {"GL_A GL_ARB_multitextur", "GL_ARB_multitexture", 0},
        {"XGL_ARB_multitexture", "GL_ARB_multitexture", 0},
        {"GL_A  GL_B", "GL_B", 1},
        {"", "GL_A", 0},
        {"GL_A", "", 0},
    };
    for (const Case& c : cases) {
        // A new loader for each case keeps one list from carrying over into the next.
        GL_Ext_Loader ext;
        ext.set_GLextensionList(c.list);
        testing::internal::CaptureStdout();
        int found = ext.check_GLextension(c.name);
        std::string out = capturedStdout();
        EXPECT_EQ(found, c.expected) << "list \"" << c.list << "\" name \"" << c.name << "\"";
        // The line is built from the returned result, not the expected one. A wrong result
        // therefore fails the check above, while this one still tests that the message agrees with
        // what was returned.
        const std::string line = std::string(found ? "EXT: Using: " : "ERROR: Extension not supported: ")
            + c.name + "\n";
        EXPECT_EQ(out, line);
    }
}

TEST_F(GlExtLoader, ANullNameIsReportedAndNotFound)
{
    GL_Ext_Loader ext;
    testing::internal::CaptureStdout();
    int found = ext.check_GLextension(nullptr);
    std::string out = capturedStdout();
    EXPECT_EQ(found, 0);
    // Comparing the whole output also shows that neither the found nor the unsupported line is
    // printed for a null name.
    EXPECT_EQ(out, "ERROR: No extensionName or extensionList... [check_GLextension(), GL_Ext_Loader]\n");
}
