#pragma once
// One GLSL program built from a pair of source files, <base>.vert and
// <base>.frag, relative to the working directory. The renderer owns eight
// and lends each its GL_Ext_Loader before first use; every operation needs
// the view's context current and shader objects supported.
//
// Problems (missing file, failed compile or link, unknown uniform) are
// reported on stdout and the caller carries on with whatever program results.
#include "GL_Ext_Loader.h"

class GL_ShaderObj
{
public:
    GL_ShaderObj();

    // Reads both files; the texts are new[]-allocated and belong to the caller
    // (release with delete[]). 1 on success; on failure 0 and both outputs null.
    int readShaderSource(const char* base, char** vertexText, char** fragmentText);
    // Compiles both texts and links them; 1 when all three steps succeed.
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
};
