// Lookup-table, pass and overlay operations that the frame and the texture
// builds already call but that are not built yet: each does nothing. When
// one gets its own source file (VolumeRenderer_luts.cpp, _passes.cpp,
// _overlays.cpp), its empty definition here is deleted.
#include "VolumeRenderer.h"

void VolumeRenderer::renderBricks() {}
