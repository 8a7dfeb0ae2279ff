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

void VolumeRenderer::drawLight(Vector, Vector) {}
void VolumeRenderer::drawSections(int) {}
void VolumeRenderer::drawBox() {}
void VolumeRenderer::drawClipPlaneBacks() {}
void VolumeRenderer::drawMeasurements() {}
void VolumeRenderer::drawCursor() {}
void VolumeRenderer::drawCellNeighbours() {}
void VolumeRenderer::drawSurfaces() {}
void VolumeRenderer::drawClipPlanes() {}
void VolumeRenderer::drawAxes() {}
