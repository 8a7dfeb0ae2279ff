// Overlay operations that the frame already calls but that are not built
// yet: each does nothing. When they get their own source file
// (VolumeRenderer_overlays.cpp), this file is deleted.
#include "VolumeRenderer.h"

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
