#pragma once
// Empties OpenGL's error queue. The shader operations call it around their
// queries so that an old error is not taken for theirs.

// Reads glGetError until no error is left; true when at least one was pending.
bool checkGLErrors();
