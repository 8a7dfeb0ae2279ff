#pragma once
// Keeps the OpenGL driver's libraries (the DRI driver, Mesa's GLX and
// gallium, LLVM) mapped until the process ends. The driver unloads itself
// with the last context; LeakSanitizer then reports its blocks with frames it
// can no longer name ("<unknown module>"), which no suppression matches.
// Pinned, its frames keep their library names and the suppressions of the
// driver's own libraries apply. Only sanitizer builds call it; it costs one
// walk over the loaded libraries.
void GL_keepDriverLoaded();
