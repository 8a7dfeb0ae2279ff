#pragma once
// The console facility behind the OpenGL support classes' "wait for a key
// press" after shader-file errors and missing uniforms. Diagnostics always
// go to stdout; the wait happens only when the settings asked for a console,
// stdin is a terminal and KESTRAVA_NO_PAUSE is unset, so tests and runs
// without a terminal never block.
class GL_Console
{
public:
    // Set by start-up when the settings open the console.
    static void setOpen(bool open);
    static bool isOpen();
    // Waits for Enter when the conditions above hold; returns at once otherwise.
    static void waitForKeyPress();
};
