// Pass operations that the frame already calls but that are not built yet:
// each does nothing. When one gets its definition in its own source file,
// its empty definition here is deleted.
#include "VolumeRenderer.h"

void VolumeRenderer::renderBricks() {}
