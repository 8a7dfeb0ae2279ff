#pragma once
// One GLSL program built from a pair of source files, <base>.vert and
// <base>.frag, relative to the working directory. The renderer owns eight
// and lends each its GL_Ext_Loader before first use; every operation needs
// the view's context current and shader objects supported.
//
// Problems (missing file, failed compile or link, unknown uniform) are
// reported on stdout and the caller carries on with whatever program results.
//
// The program and its shaders are deleted in the context that made them: by
// the next install, on destruction, and when Qt destroys that context (the
// handles then read 0 until the next install).
#include "GL_ContextBound.h"
#include "GL_Ext_Loader.h"

class GL_ShaderObj
{
public:
    GL_ShaderObj();
    ~GL_ShaderObj();
    GL_ShaderObj(const GL_ShaderObj&) = delete;
    GL_ShaderObj& operator=(const GL_ShaderObj&) = delete;

    // Reads both files; the texts are new[]-allocated and belong to the caller
    // (release with delete[]). 1 on success; on failure 0 and both outputs null.
    int readShaderSource(const char* base, char** vertexText, char** fragmentText);
    // Compiles both texts and links them in the current context; 1 when all
    // three steps succeed. A failed compile keeps the previous program when
    // it belongs to this context.
    int install(const char* vertexText, const char* fragmentText);
    // Prints the info log of a shader or program object.
    void shader_info(GLhandleARB handle);

    void use();
    void unuse();

    // The program must be in use.
    void sendUniform1f(const char* name, float value);
    void sendUniform1i(const char* name, int value);
    void sendUniform1fv(const char* name, int count, const float* values);
    void sendUniform3fv(const char* name, int count, const float* values);

    GL_Ext_Loader* ext;
    GLhandleARB program;
    GLhandleARB vertexShader;
    GLhandleARB fragmentShader;

private:
    // Without shader support every call is a no-op.
    bool ready() const;
    // Location of name in program, with the reports of a missing uniform.
    GLint location(const char* name, const char* setter);
    void release(GLhandleARB& handle);
    // The program and shaders of the last install, in their own context.
    void releaseInstalled();
    void deleteInstalled();

    // Kept from install: the renderer's loader may be gone first.
    PFNGLDELETEOBJECTARBPROC deleteObject = nullptr;
    GL_ContextBound names;
};
