#include "GL_Errors.h"

#include <GL/gl.h>

bool checkGLErrors()
{
    bool any = false;
    // A lost context can report errors forever; the queue never holds more
    // than one flag per error kind, so a bound keeps this from spinning.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
        any = true;
    return any;
}
