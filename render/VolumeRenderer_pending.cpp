// Lookup-table, pass and overlay operations that the frame and the texture
// builds already call but that are not built yet: each does nothing. When
// one gets its own source file (VolumeRenderer_luts.cpp, _passes.cpp,
// _overlays.cpp), its empty definition here is deleted.
#include "VolumeRenderer.h"

void VolumeRenderer::uploadLUTs() {}
void VolumeRenderer::updateHistogram() {}

void VolumeRenderer::render2DStacks() {}
void VolumeRenderer::render3DTexture() {}
void VolumeRenderer::render3DSinglePass() {}
void VolumeRenderer::renderBricks() {}
void VolumeRenderer::render2DTrilinear() {}
