/*
 * Loads a pair of shader texts from disk, compiles and links them into a program, and sets that
 * program's uniforms. The texts from readShaderSource() go to install(), then use() must make the
 * program current before the sendUniform calls. Compile and link logs are printed along the way.
 * The installed handles belong to the context that made them and are released through the context
 * guard. Methods that need GL do nothing until a loader with shader support is set.
 */
#include "GL_ShaderObj.h"

#include "GL_Console.h"
#include "GL_Errors.h"

#include <climits>
#include <cstdio>
#include <new>
#include <string>

namespace {

// Size of the file as the program reads it: the position at the end plus 1,
// or -1 when it cannot be opened.
long shaderSize(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    if (!f) {
        printf("ERROR: Shader file not found...%s [shaderSize(), GL_ShaderOBJ]\n", path.c_str());
        GL_Console::waitForKeyPress();
        return -1;
    }
    // Stays -1 when seeking or asking for the position fails, so the caller treats that like a
    // file that cannot be opened.
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0) {
        // A directory opens too, and ext4 puts its end at LONG_MAX.
        long end = ftell(f);
        if (end >= 0 && end < LONG_MAX)
            size = end + 1;
    }
    fclose(f);
    return size;
}

// Reads at most size - 1 characters and ends the text after them; null on a
// read error.
char* readText(const std::string& path, long size)
{
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return nullptr;
    char* text = new (std::nothrow) char[size];
    if (!text) {
        fclose(f);
        return nullptr;
    }
    // For a 10-byte file size is 11: at most 10 characters are read, and the terminator lands at
    // index 10 or lower. An empty file has size 1 and gives an empty text.
    size_t count = fread(text, 1, size_t(size - 1), f);
    // Has to be asked before fclose, after which the stream may no longer be used.
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        delete[] text;
        return nullptr;
    }
    text[count] = '\0';
    return text;
}

} // namespace

GL_ShaderObj::GL_ShaderObj() : ext(nullptr), program(0), vertexShader(0), fragmentShader(0)
{
}

GL_ShaderObj::~GL_ShaderObj()
{
    releaseInstalled();
}

// Returns 1 with two texts that the caller must free with delete[], or 0 with both pointers null.
// The outputs are set only once both files are read, so a caller never gets half a pair.
int GL_ShaderObj::readShaderSource(const char* base, char** vertexText, char** fragmentText)
{
    *vertexText = nullptr;
    *fragmentText = nullptr;
    const std::string vertPath = std::string(base) + ".vert";
    const std::string fragPath = std::string(base) + ".frag";

    // Both sizes are taken before either is tested, so two missing files are both named in the
    // log.
    long vertSize = shaderSize(vertPath);
    long fragSize = shaderSize(fragPath);
    if (vertSize == -1 || fragSize == -1) {
        printf("ERROR: Cannot determine size of the shader... %s [readShaderSource(), GL_ShaderOBJ]\n", base);
        GL_Console::waitForKeyPress();
        return 0;
    }

    char* vert = readText(vertPath, vertSize);
    if (!vert) {
        printf("ERROR: Cannot read the file... %s.vert [readShaderSource(), GL_ShaderOBJ]\n", base);
        GL_Console::waitForKeyPress();
        return 0;
    }
    char* frag = readText(fragPath, fragSize);
    if (!frag) {
        delete[] vert;
        printf("ERROR: Cannot read the file... %s.frag [readShaderSource(), GL_ShaderOBJ]\n", base);
        GL_Console::waitForKeyPress();
        return 0;
    }

    printf("SHADERS: Loaded successfully... %s\n", vertPath.c_str());
    printf("SHADERS: Loaded successfully... %s\n", fragPath.c_str());
    fflush(stdout);
    *vertexText = vert;
    *fragmentText = frag;
    return 1;
}

// For use inside install(), where ready() has already vouched for ext. Taking the handle by
// reference lets it clear the field as well.
void GL_ShaderObj::release(GLhandleARB& handle)
{
    if (handle)
        ext->glDeleteObjectARB(handle);
    handle = 0;
}

// Goes through the delete function kept by install() instead of ext, so it does not need the
// loader to be still there.
void GL_ShaderObj::deleteInstalled()
{
    for (GLhandleARB* handle : {&program, &vertexShader, &fragmentShader}) {
        if (*handle && deleteObject)
            deleteObject(*handle);
        *handle = 0;
    }
}

void GL_ShaderObj::releaseInstalled()
{
    names.release([this] { deleteInstalled(); });
    program = vertexShader = fragmentShader = 0;
}

int GL_ShaderObj::install(const char* vertexText, const char* fragmentText)
{
    if (!ready() || !vertexText || !fragmentText)
        return 0;
    // Handles of another context name nothing here.
    if (!names.isCurrent())
        releaseInstalled();

    GLhandleARB vert = ext->glCreateShaderObjectARB(GL_VERTEX_SHADER_ARB);
    GLhandleARB frag = ext->glCreateShaderObjectARB(GL_FRAGMENT_SHADER_ARB);
    ext->glShaderSourceARB(vert, 1, &vertexText, nullptr);
    ext->glShaderSourceARB(frag, 1, &fragmentText, nullptr);

    // Starting at 0 makes a failed status query count as not compiled. Both shaders are compiled
    // before either result is tested, so both logs get printed.
    GLint vertCompiled = 0;
    GLint fragCompiled = 0;
    ext->glCompileShaderARB(vert);
    checkGLErrors();
    ext->glGetObjectParameterivARB(vert, GL_OBJECT_COMPILE_STATUS_ARB, &vertCompiled);
    shader_info(vert);
    ext->glCompileShaderARB(frag);
    checkGLErrors();
    ext->glGetObjectParameterivARB(frag, GL_OBJECT_COMPILE_STATUS_ARB, &fragCompiled);
    shader_info(frag);

    if (!vertCompiled || !fragCompiled) {
        // The previous program and its shaders stay in place.
        release(vert);
        release(frag);
        fflush(stdout);
        return 0;
    }

    // Each install replaces the objects of the one before (the volume program
    // is installed again whenever the lighting model changes).
    release(program);
    // GL only marks a program that is still in use and deletes it once it is no longer current.
    // The new one is not made current here; the caller has to call use() again.
    release(vertexShader);
    release(fragmentShader);
    vertexShader = vert;
    fragmentShader = frag;
    deleteObject = ext->glDeleteObjectARB;
    // Needed once per context: the callback reads the fields when it runs, so it also covers
    // handles from later installs.
    if (!names.isCurrent())
        names.attach([this] { deleteInstalled(); });

    program = ext->glCreateProgramObjectARB();
    ext->glAttachObjectARB(program, vertexShader);
    ext->glAttachObjectARB(program, fragmentShader);
    ext->glLinkProgramARB(program);
    checkGLErrors();
    GLint linked = 0;
    ext->glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    shader_info(program);
    fflush(stdout);
    // A link failure, unlike a compile failure, comes after the previous objects were released;
    // the unlinked program stays in the field until the next install or release.
    return linked ? 1 : 0;
}

// Serves shaders and programs alike, since the ARB interface gives both the same handle type and
// log query.
void GL_ShaderObj::shader_info(GLhandleARB handle)
{
    checkGLErrors();
    GLint length = 0;
    ext->glGetObjectParameterivARB(handle, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    checkGLErrors();
    if (length > 0) {
        GLcharARB* log = new (std::nothrow) GLcharARB[size_t(length) + 1];
        if (!log) {
            printf("ERROR: Could not allocate InfoLog buffer... [shader_info(), GL_ShaderOBJ]\n");
        } else {
            GLsizei written = 0;
            ext->glGetInfoLogARB(handle, length, &written, log);
            // The index is held inside the reported length: for length 20, a written count of 19
            // ends the text at 19, and a count of 20 or more is also cut to 19.
            log[written < length ? written : length - 1] = '\0';
            printf("SHADERS: Log: %s\n", log);
            delete[] log;
        }
    }
    checkGLErrors();
}

bool GL_ShaderObj::ready() const
{
    return ext && ext->shaderObjectsSupported;
}

// Before any install program is 0, which selects the fixed-function pipeline.
void GL_ShaderObj::use()
{
    if (ready())
        ext->glUseProgramObjectARB(program);
}

void GL_ShaderObj::unuse()
{
    if (ready())
        ext->glUseProgramObjectARB(0);
}

// Looks the name up on every call. An unknown name, or a uniform the linker dropped as unused,
// gives -1; the setters pass that on, as GL silently ignores values sent to location -1.
GLint GL_ShaderObj::location(const char* name, const char* setter)
{
    GLint loc = ext->glGetUniformLocationARB(program, name);
    if (loc == -1)
        printf("Error: can't find uniform variable \"%s\"\n", name);
    checkGLErrors();
    if (loc == -1) {
        printf("ERROR: Cannot find variable... %s[%s(), GL_ShaderOBJ]\n", name, setter);
        GL_Console::waitForKeyPress();
    }
    return loc;
}

// The location comes from this object's program, but GL writes to the program in use, so use()
// must come first. The same holds for the other setters.
void GL_ShaderObj::sendUniform1f(const char* name, float value)
{
    if (!ready())
        return;
    ext->glUniform1fARB(location(name, "sendUniform1f"), value);
}

void GL_ShaderObj::sendUniform1i(const char* name, int value)
{
    if (!ready())
        return;
    ext->glUniform1iARB(location(name, "sendUniform1i"), value);
}

void GL_ShaderObj::sendUniform1fv(const char* name, int count, const float* values)
{
    if (!ready())
        return;
    ext->glUniform1fvARB(location(name, "sendUniform1fv"), count, values);
}

// Here count is the number of three-component vectors, not of floats: a count of 2 reads 6 values.
void GL_ShaderObj::sendUniform3fv(const char* name, int count, const float* values)
{
    if (!ready())
        return;
    ext->glUniform3fvARB(location(name, "sendUniform3fv"), count, values);
}
