/*
 * Decides which OpenGL extension blocks are usable and fills the function pointers that belong to
 * them. For each block the extension string is searched for its name, the entry points are looked
 * up straight into the members, and the block's flag is set only when every lookup succeeded. Both
 * sources, the string and the lookup, can be replaced, and a replacement has to be in place before
 * the load runs. Two blocks also query the driver for limits, so the load needs a current context
 * even with both sources replaced. Progress and failures go to stdout; nothing is returned or
 * thrown.
 */
#include "GL_Ext_Loader.h"

#include <QOpenGLContext>

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Asks the context current on the calling thread. Without one the answer is null, which fetch()
// treats like a missing entry point, so the block ends up unsupported instead of crashing here.
void* contextProc(const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    return reinterpret_cast<void*>(context->getProcAddress(name));
}

// Entry points are stored through a pointer to the member; function and
// object pointers have the same size on every platform we build for.
template <typename F>
void** slotOf(F& member)
{
    // resolve() results are written through the returned void**. Were a function pointer smaller
    // than void*, that write would spill into the next member; the check turns this into a build
    // error.
    static_assert(sizeof(F) == sizeof(void*), "function pointer size");
    return reinterpret_cast<void**>(&member);
}

} // namespace

// All flags start at 0 and all pointers at null, so a loader that has not run load_GLextension()
// yet already reads as one without extensions. A pointer added to the class needs its null here
// too, because a block that is not offered never writes its members.
GL_Ext_Loader::GL_Ext_Loader()
    : shaderObjectsSupported(0), framebufferSupported(0), vertexBufferSupported(0),
      texture3DSupported(0), multitextureSupported(0), blendMinmaxSupported(0),
      glGenBuffersARB(nullptr), glBindBufferARB(nullptr), glBufferDataARB(nullptr),
      glDeleteBuffersARB(nullptr), glBufferSubDataARB(nullptr),
      glGetBufferParameterivARB(nullptr), glMapBufferARB(nullptr), glUnmapBufferARB(nullptr),
      glIsRenderbufferEXT(nullptr), glBindRenderbufferEXT(nullptr),
      glDeleteRenderbuffersEXT(nullptr), glGenRenderbuffersEXT(nullptr),
      glRenderbufferStorageEXT(nullptr), glGetRenderbufferParameterivEXT(nullptr),
      glIsFramebufferEXT(nullptr), glBindFramebufferEXT(nullptr),
      glDeleteFramebuffersEXT(nullptr), glGenFramebuffersEXT(nullptr),
      glCheckFramebufferStatusEXT(nullptr), glFramebufferTexture1DEXT(nullptr),
      glFramebufferTexture2DEXT(nullptr), glFramebufferTexture3DEXT(nullptr),
      glFramebufferRenderbufferEXT(nullptr), glGetFramebufferAttachmentParameterivEXT(nullptr),
      glGenerateMipmapEXT(nullptr),
      glCreateProgramObjectARB(nullptr), glCreateShaderObjectARB(nullptr),
      glDeleteObjectARB(nullptr), glDetachObjectARB(nullptr), glAttachObjectARB(nullptr),
      glShaderSourceARB(nullptr), glCompileShaderARB(nullptr), glLinkProgramARB(nullptr),
      glGetInfoLogARB(nullptr), glUseProgramObjectARB(nullptr),
      glGetObjectParameterivARB(nullptr), glGetObjectParameterfvARB(nullptr),
      glGetUniformLocationARB(nullptr), glBindAttribLocationARB(nullptr),
      glUniform1fARB(nullptr), glUniform2fARB(nullptr), glUniform3fARB(nullptr),
      glUniform4fARB(nullptr), glUniform1iARB(nullptr), glUniform2iARB(nullptr),
      glUniform3iARB(nullptr), glUniform4iARB(nullptr), glUniform1fvARB(nullptr),
      glUniform2fvARB(nullptr), glUniform3fvARB(nullptr), glUniform4fvARB(nullptr),
      glUniform1ivARB(nullptr), glUniform2ivARB(nullptr), glUniform3ivARB(nullptr),
      glUniform4ivARB(nullptr), glVertexAttrib4fvARB(nullptr), glVertexAttrib3fvARB(nullptr),
      glVertexAttrib2fvARB(nullptr), glVertexAttrib1fvARB(nullptr),
      glVertexAttrib4fARB(nullptr), glVertexAttrib3fARB(nullptr), glVertexAttrib2fARB(nullptr),
      glVertexAttrib1fARB(nullptr), glVertexAttribPointerARB(nullptr),
      glEnableVertexAttribArrayARB(nullptr), glDisableVertexAttribArrayARB(nullptr),
      glActiveTexture(nullptr), glClientActiveTextureARB(nullptr), glTexImage3D(nullptr),
      glBlendEquationEXT(nullptr), glBlendColorEXT(nullptr)
{
}

void GL_Ext_Loader::set_GLextensionList(const char* list)
{
    // The flag, not the text, decides whether the override applies. A caller's list without any
    // names therefore still replaces the driver's and simulates a driver that offers nothing,
    // while null switches back to glGetString. The text is copied, so the caller may free its own.
    hasExtensionListOverride = list != nullptr;
    extensionListOverride = list ? list : "";
}

void GL_Ext_Loader::set_GLprocResolver(ProcResolver resolver)
{
    // Passing an empty function brings back the lookup through the current context, since
    // resolve() tests whether a resolver is held.
    procResolver = std::move(resolver);
}

void* GL_Ext_Loader::resolve(const char* name) const
{
    return procResolver ? procResolver(name) : contextProc(name);
}

// Compares whole names between spaces instead of searching for a substring, because one extension
// name can be the beginning of another. Looking for GL_EXT_texture (14 characters) in a list that
// only has GL_EXT_texture3D (16) fails on the length, where strstr would have found it. The
// comparison is case-sensitive, and each call that reaches the search prints its outcome.
int GL_Ext_Loader::check_GLextension(const char* name)
{
    // glGetString returns null when it cannot supply the list, for example in a core profile,
    // where this query is an error. The test below then reports the extension as missing. With an
    // override the driver is not asked at all.
    const char* list = hasExtensionListOverride
        ? extensionListOverride.c_str()
        : reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!name || !list) {
        printf("ERROR: No extensionName or extensionList... [check_GLextension(), GL_Ext_Loader]\n");
        return 0;
    }

    const size_t nameLength = strlen(name);
    const char* p = list;
    const char* end = list + strlen(list);
    while (p < end) {
        size_t length = strcspn(p, " ");
        // Two spaces in a row give a length of 0; the length > 0 test keeps such a gap from
        // matching an empty name.
        if (length == nameLength && length > 0 && strncmp(p, name, length) == 0) {
            printf("EXT: Using: %s\n", name);
            return 1;
        }
        // Steps over the name and the space behind it. After the last name there is no space, so p
        // lands one past the terminator: with "A B" it goes 0, 2, 4 while end is at 3. The loop
        // must therefore test p < end and not p != end.
        p += length + 1;
    }
    printf("ERROR: Extension not supported: %s\n", name);
    return 0;
}

// All or nothing: a block is either filled completely or left completely null. Results go directly
// into the loader's members through the slots, and the loop carries on after a miss, so every slot
// has been overwritten by the time the outcome is known.
bool GL_Ext_Loader::fetch(const Entry* entries, int count)
{
    bool all = true;
    for (int i = 0; i < count; ++i) {
        *entries[i].slot = resolve(entries[i].name);
        if (!*entries[i].slot)
            all = false;
    }
    if (!all) {
        // An offered block whose entry points cannot all be found would end
        // in a call through null: treat it as not offered.
        for (int i = 0; i < count; ++i)
            *entries[i].slot = nullptr;
    }
    return all;
}

// Each block follows the same steps: check the name, list the entry points, fetch them, set the
// flag, report. The blocks do not depend on each other, so a failure in one leaves the following
// ones to be tried. A name in an Entry table must match the member in its slot, because the cast
// to void** hides a mismatch of types from the compiler.
void GL_Ext_Loader::load_GLextension()
{
    // Once a lookup has failed, every later block that runs reports it again.
    bool lookupFailed = false;
    // Captures the variable by reference, so each call sees its value at that moment. If the
    // framebuffer block fails, its own report prints the error, and so does that of every later
    // offered block, even one that loaded completely.
    auto report = [&lookupFailed]() {
        if (lookupFailed)
            printf("ERROR: from GETGLPROC... [load_GLextension(), GL_Ext_Loader]\n");
    };

    if (check_GLextension("GL_ARB_vertex_buffer_object")) {
        const Entry entries[] = {
            {"glGenBuffersARB", slotOf(glGenBuffersARB)},
            {"glBindBufferARB", slotOf(glBindBufferARB)},
            {"glBufferDataARB", slotOf(glBufferDataARB)},
            {"glDeleteBuffersARB", slotOf(glDeleteBuffersARB)},
            {"glBufferSubDataARB", slotOf(glBufferSubDataARB)},
            {"glGetBufferParameterivARB", slotOf(glGetBufferParameterivARB)},
            {"glMapBufferARB", slotOf(glMapBufferARB)},
            {"glUnmapBufferARB", slotOf(glUnmapBufferARB)},
        };
        bool ok = fetch(entries, int(std::size(entries)));
        lookupFailed = lookupFailed || !ok;
        // The flag follows the lookups and not the extension string. If the driver lists the
        // extension but one of the eight names cannot be found, the flag is 0 and the other seven
        // pointers are null again.
        vertexBufferSupported = ok ? 1 : 0;
        report();
    }

    if (check_GLextension("GL_EXT_framebuffer_object")) {
        // The array length is taken with std::size at the fetch below, so an added entry point
        // needs only a line here, its member in the class and its null in the constructor.
        const Entry entries[] = {
            {"glIsRenderbufferEXT", slotOf(glIsRenderbufferEXT)},
            {"glBindRenderbufferEXT", slotOf(glBindRenderbufferEXT)},
            {"glDeleteRenderbuffersEXT", slotOf(glDeleteRenderbuffersEXT)},
            {"glGenRenderbuffersEXT", slotOf(glGenRenderbuffersEXT)},
            {"glRenderbufferStorageEXT", slotOf(glRenderbufferStorageEXT)},
            {"glGetRenderbufferParameterivEXT", slotOf(glGetRenderbufferParameterivEXT)},
            {"glIsFramebufferEXT", slotOf(glIsFramebufferEXT)},
            {"glBindFramebufferEXT", slotOf(glBindFramebufferEXT)},
            {"glDeleteFramebuffersEXT", slotOf(glDeleteFramebuffersEXT)},
            {"glGenFramebuffersEXT", slotOf(glGenFramebuffersEXT)},
            {"glCheckFramebufferStatusEXT", slotOf(glCheckFramebufferStatusEXT)},
            {"glFramebufferTexture1DEXT", slotOf(glFramebufferTexture1DEXT)},
            {"glFramebufferTexture2DEXT", slotOf(glFramebufferTexture2DEXT)},
            {"glFramebufferTexture3DEXT", slotOf(glFramebufferTexture3DEXT)},
            {"glFramebufferRenderbufferEXT", slotOf(glFramebufferRenderbufferEXT)},
            {"glGetFramebufferAttachmentParameterivEXT",
             slotOf(glGetFramebufferAttachmentParameterivEXT)},
            {"glGenerateMipmapEXT", slotOf(glGenerateMipmapEXT)},
        };
        bool ok = fetch(entries, int(std::size(entries)));
        lookupFailed = lookupFailed || !ok;
        framebufferSupported = ok ? 1 : 0;
        report();
    }

    // Four extensions share one flag, as shaders are usable only with all of them. The && stops at
    // the first that is missing, so the log names that one and says nothing about those after it.
    if (check_GLextension("GL_ARB_shader_objects") && check_GLextension("GL_ARB_fragment_shader")
        && check_GLextension("GL_ARB_vertex_shader")
        && check_GLextension("GL_ARB_shading_language_100")) {
        const Entry entries[] = {
            {"glCreateProgramObjectARB", slotOf(glCreateProgramObjectARB)},
            {"glCreateShaderObjectARB", slotOf(glCreateShaderObjectARB)},
            {"glDeleteObjectARB", slotOf(glDeleteObjectARB)},
            {"glDetachObjectARB", slotOf(glDetachObjectARB)},
            {"glAttachObjectARB", slotOf(glAttachObjectARB)},
            {"glShaderSourceARB", slotOf(glShaderSourceARB)},
            {"glCompileShaderARB", slotOf(glCompileShaderARB)},
            {"glLinkProgramARB", slotOf(glLinkProgramARB)},
            {"glGetInfoLogARB", slotOf(glGetInfoLogARB)},
            {"glUseProgramObjectARB", slotOf(glUseProgramObjectARB)},
            {"glGetObjectParameterivARB", slotOf(glGetObjectParameterivARB)},
            {"glGetObjectParameterfvARB", slotOf(glGetObjectParameterfvARB)},
            {"glGetUniformLocationARB", slotOf(glGetUniformLocationARB)},
            {"glBindAttribLocationARB", slotOf(glBindAttribLocationARB)},
            {"glUniform1fARB", slotOf(glUniform1fARB)},
            {"glUniform2fARB", slotOf(glUniform2fARB)},
            {"glUniform3fARB", slotOf(glUniform3fARB)},
            {"glUniform4fARB", slotOf(glUniform4fARB)},
            {"glUniform1iARB", slotOf(glUniform1iARB)},
            {"glUniform2iARB", slotOf(glUniform2iARB)},
            {"glUniform3iARB", slotOf(glUniform3iARB)},
            {"glUniform4iARB", slotOf(glUniform4iARB)},
            {"glUniform1fvARB", slotOf(glUniform1fvARB)},
            {"glUniform2fvARB", slotOf(glUniform2fvARB)},
            {"glUniform3fvARB", slotOf(glUniform3fvARB)},
            {"glUniform4fvARB", slotOf(glUniform4fvARB)},
            {"glUniform1ivARB", slotOf(glUniform1ivARB)},
            {"glUniform2ivARB", slotOf(glUniform2ivARB)},
            {"glUniform3ivARB", slotOf(glUniform3ivARB)},
            {"glUniform4ivARB", slotOf(glUniform4ivARB)},
            {"glVertexAttrib4fvARB", slotOf(glVertexAttrib4fvARB)},
            {"glVertexAttrib3fvARB", slotOf(glVertexAttrib3fvARB)},
            {"glVertexAttrib2fvARB", slotOf(glVertexAttrib2fvARB)},
            {"glVertexAttrib1fvARB", slotOf(glVertexAttrib1fvARB)},
            {"glVertexAttrib4fARB", slotOf(glVertexAttrib4fARB)},
            {"glVertexAttrib3fARB", slotOf(glVertexAttrib3fARB)},
            {"glVertexAttrib2fARB", slotOf(glVertexAttrib2fARB)},
            {"glVertexAttrib1fARB", slotOf(glVertexAttrib1fARB)},
            {"glVertexAttribPointerARB", slotOf(glVertexAttribPointerARB)},
            {"glEnableVertexAttribArrayARB", slotOf(glEnableVertexAttribArrayARB)},
            {"glDisableVertexAttribArrayARB", slotOf(glDisableVertexAttribArrayARB)},
        };
        bool ok = fetch(entries, int(std::size(entries)));
        lookupFailed = lookupFailed || !ok;
        shaderObjectsSupported = ok ? 1 : 0;
        report();
    }

    if (check_GLextension("GL_ARB_multitexture")) {
        // Starts at 0, so the message below prints 0 if the query fails and leaves the variable
        // untouched. The count is only printed; it has no influence on the flag.
        GLint units = 0;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        const Entry entries[] = {
            {"glActiveTexture", slotOf(glActiveTexture)},
            {"glClientActiveTextureARB", slotOf(glClientActiveTextureARB)},
        };
        bool ok = fetch(entries, int(std::size(entries)));
        lookupFailed = lookupFailed || !ok;
        multitextureSupported = ok ? 1 : 0;
        printf("Support for %d Texture Mapping Units\n", int(units));
        report();
    }

    if (check_GLextension("GL_EXT_texture3D")) {
        GLint maxSize = 0;
        // The limit is only logged. Nothing here stores it, so code that creates 3D textures has
        // to query it again if it needs to stay within it.
        glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &maxSize);
        printf("MAXSIZE: %d\n", int(maxSize));
        const Entry entries[] = {{"glTexImage3D", slotOf(glTexImage3D)}};
        bool ok = fetch(entries, 1);
        lookupFailed = lookupFailed || !ok;
        texture3DSupported = ok ? 1 : 0;
        report();
    }

    if (check_GLextension("GL_EXT_blend_minmax")) {
        const Entry entries[] = {{"glBlendEquationEXT", slotOf(glBlendEquationEXT)}};
        bool ok = fetch(entries, 1);
        lookupFailed = lookupFailed || !ok;
        blendMinmaxSupported = ok ? 1 : 0;
        report();
    }

    // With no flag to set, the pointer itself carries the result: fetch() leaves it null on a
    // failed lookup, and the constructor's null remains when the extension is not offered.
    if (check_GLextension("GL_EXT_blend_color")) {
        const Entry entries[] = {{"glBlendColorEXT", slotOf(glBlendColorEXT)}};
        bool ok = fetch(entries, 1);
        lookupFailed = lookupFailed || !ok;
        report();
    }
    // Stdout may be fully buffered when redirected; flushing here gets the extension report out
    // even if the process later dies in a GL call.
    fflush(stdout);
}
