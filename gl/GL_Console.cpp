/*
 * Holds one process-wide flag and the pause that depends on it.
 */
#include "GL_Console.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
bool consoleOpen = false;
}

void GL_Console::setOpen(bool open)
{
    consoleOpen = open;
}

bool GL_Console::isOpen()
{
    return consoleOpen;
}

void GL_Console::waitForKeyPress()
{
    // Flushed before the early return, so diagnostics appear even without a pause.
    fflush(stdout);
    if (!consoleOpen || std::getenv("KESTRAVA_NO_PAUSE") || !isatty(STDIN_FILENO))
        return;
    printf("Press Enter to continue . . .\n");
    fflush(stdout);
    // An int, so that EOF stays distinct from every character.
    int c;
    do {
        c = getchar();
    } while (c != '\n' && c != EOF);
}
