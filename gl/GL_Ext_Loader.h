#pragma once
// The renderer's contact with OpenGL beyond the 1.x core: which extension
// blocks the driver offers, and their entry points. The renderer owns one and
// lends it by pointer to its shader programs, off-screen targets and meshes.
//
// Loaded once at OpenGL initialisation with the context current. Test a
// block's support flag before calling any of its pointers; the blend-colour
// entry point has no flag and is tested for null. Every pointer of a block
// that is not supported (not offered, or offered with a missing entry point)
// stays null.
#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <string>

class GL_Ext_Loader
{
public:
    // Looks an entry point up by name; null when there is none.
    using ProcResolver = std::function<void*(const char*)>;

    GL_Ext_Loader();

    // 1 when name is one whole name of the extension list, else 0.
    int check_GLextension(const char* name);
    // Runs the seven extension blocks in order.
    void load_GLextension();

    // Replace the driver's extension string and entry-point lookup (tests
    // simulate other drivers with these). A null list restores the driver's.
    void set_GLextensionList(const char* list);
    void set_GLprocResolver(ProcResolver resolver);

    // Support flags, 0 or 1. There is no flag for blend colour.
    int shaderObjectsSupported;
    int framebufferSupported;
    int vertexBufferSupported;
    int texture3DSupported;
    int multitextureSupported;
    int blendMinmaxSupported;

    // Block 1: GL_ARB_vertex_buffer_object
    PFNGLGENBUFFERSARBPROC glGenBuffersARB;
    PFNGLBINDBUFFERARBPROC glBindBufferARB;
    PFNGLBUFFERDATAARBPROC glBufferDataARB;
    PFNGLDELETEBUFFERSARBPROC glDeleteBuffersARB;
    PFNGLBUFFERSUBDATAARBPROC glBufferSubDataARB;
    PFNGLGETBUFFERPARAMETERIVARBPROC glGetBufferParameterivARB;
    PFNGLMAPBUFFERARBPROC glMapBufferARB;
    PFNGLUNMAPBUFFERARBPROC glUnmapBufferARB;

    // Block 2: GL_EXT_framebuffer_object
    PFNGLISRENDERBUFFEREXTPROC glIsRenderbufferEXT;
    PFNGLBINDRENDERBUFFEREXTPROC glBindRenderbufferEXT;
    PFNGLDELETERENDERBUFFERSEXTPROC glDeleteRenderbuffersEXT;
    PFNGLGENRENDERBUFFERSEXTPROC glGenRenderbuffersEXT;
    PFNGLRENDERBUFFERSTORAGEEXTPROC glRenderbufferStorageEXT;
    PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC glGetRenderbufferParameterivEXT;
    PFNGLISFRAMEBUFFEREXTPROC glIsFramebufferEXT;
    PFNGLBINDFRAMEBUFFEREXTPROC glBindFramebufferEXT;
    PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
    PFNGLGENFRAMEBUFFERSEXTPROC glGenFramebuffersEXT;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC glCheckFramebufferStatusEXT;
    PFNGLFRAMEBUFFERTEXTURE1DEXTPROC glFramebufferTexture1DEXT;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC glFramebufferTexture2DEXT;
    PFNGLFRAMEBUFFERTEXTURE3DEXTPROC glFramebufferTexture3DEXT;
    PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC glFramebufferRenderbufferEXT;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC glGetFramebufferAttachmentParameterivEXT;
    PFNGLGENERATEMIPMAPEXTPROC glGenerateMipmapEXT;

    // Block 3: GL_ARB_shader_objects, _fragment_shader, _vertex_shader,
    // _shading_language_100
    PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB;
    PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB;
    PFNGLDELETEOBJECTARBPROC glDeleteObjectARB;
    PFNGLDETACHOBJECTARBPROC glDetachObjectARB;
    PFNGLATTACHOBJECTARBPROC glAttachObjectARB;
    PFNGLSHADERSOURCEARBPROC glShaderSourceARB;
    PFNGLCOMPILESHADERARBPROC glCompileShaderARB;
    PFNGLLINKPROGRAMARBPROC glLinkProgramARB;
    PFNGLGETINFOLOGARBPROC glGetInfoLogARB;
    PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB;
    PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB;
    PFNGLGETOBJECTPARAMETERFVARBPROC glGetObjectParameterfvARB;
    PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB;
    PFNGLBINDATTRIBLOCATIONARBPROC glBindAttribLocationARB;
    PFNGLUNIFORM1FARBPROC glUniform1fARB;
    PFNGLUNIFORM2FARBPROC glUniform2fARB;
    PFNGLUNIFORM3FARBPROC glUniform3fARB;
    PFNGLUNIFORM4FARBPROC glUniform4fARB;
    PFNGLUNIFORM1IARBPROC glUniform1iARB;
    PFNGLUNIFORM2IARBPROC glUniform2iARB;
    PFNGLUNIFORM3IARBPROC glUniform3iARB;
    PFNGLUNIFORM4IARBPROC glUniform4iARB;
    PFNGLUNIFORM1FVARBPROC glUniform1fvARB;
    PFNGLUNIFORM2FVARBPROC glUniform2fvARB;
    PFNGLUNIFORM3FVARBPROC glUniform3fvARB;
    PFNGLUNIFORM4FVARBPROC glUniform4fvARB;
    PFNGLUNIFORM1IVARBPROC glUniform1ivARB;
    PFNGLUNIFORM2IVARBPROC glUniform2ivARB;
    PFNGLUNIFORM3IVARBPROC glUniform3ivARB;
    PFNGLUNIFORM4IVARBPROC glUniform4ivARB;
    PFNGLVERTEXATTRIB4FVARBPROC glVertexAttrib4fvARB;
    PFNGLVERTEXATTRIB3FVARBPROC glVertexAttrib3fvARB;
    PFNGLVERTEXATTRIB2FVARBPROC glVertexAttrib2fvARB;
    PFNGLVERTEXATTRIB1FVARBPROC glVertexAttrib1fvARB;
    PFNGLVERTEXATTRIB4FARBPROC glVertexAttrib4fARB;
    PFNGLVERTEXATTRIB3FARBPROC glVertexAttrib3fARB;
    PFNGLVERTEXATTRIB2FARBPROC glVertexAttrib2fARB;
    PFNGLVERTEXATTRIB1FARBPROC glVertexAttrib1fARB;
    PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB;
    PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB;
    PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB;

    // Block 4: GL_ARB_multitexture
    PFNGLACTIVETEXTUREPROC glActiveTexture;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB;

    // Block 5: GL_EXT_texture3D
    PFNGLTEXIMAGE3DPROC glTexImage3D;

    // Block 6: GL_EXT_blend_minmax
    PFNGLBLENDEQUATIONEXTPROC glBlendEquationEXT;

    // Block 7: GL_EXT_blend_color (no flag: test the pointer)
    PFNGLBLENDCOLOREXTPROC glBlendColorEXT;

private:
    struct Entry
    {
        const char* name;
        void** slot;
    };
    // Fetches every entry of a block; false when any lookup returned null.
    bool fetch(const Entry* entries, int count);
    void* resolve(const char* name) const;

    ProcResolver procResolver;
    std::string extensionListOverride;
    bool hasExtensionListOverride = false;
};
