#include "RendererCalls.h"

#include "VolumeRenderer.h"

RendererCalls::~RendererCalls() = default;

// PENDING(merge): the operations below marked "pending" reach the renderer
// once its frame, lookup-table and overlay code is merged.
void RendererForwarder::render(int) {}                       // pending
void RendererForwarder::resize(int width, int height) { r.resize(width, height); }
void RendererForwarder::createFramebufferTextures() {}       // pending
void RendererForwarder::setLOD(int) {}                       // pending
void RendererForwarder::updatePostprocess() {}               // pending
void RendererForwarder::drawScaleBar() {}                    // pending
QImage RendererForwarder::grabFrame() { return QImage(); }   // pending

void RendererForwarder::uploadLUTs() {}                      // pending
void RendererForwarder::updateHistogram() {}                 // pending
void RendererForwarder::setCurveLUT(const std::vector<Vector>&, float, float, int) {} // pending
void RendererForwarder::setCurvesLUT(const std::vector<Vector>&, const std::vector<Vector>&,
                                     const std::vector<Vector>&, const std::vector<Vector>&,
                                     const std::vector<Vector>&, const std::vector<Vector>&, float, float)
{
} // pending
void RendererForwarder::setBrightContrast(int, int, int) {}  // pending
void RendererForwarder::setThreshold(int, int, int) {}       // pending
void RendererForwarder::invertLUT(int) {}                    // pending
void RendererForwarder::setInvertFlags(int, int) {}          // pending
void RendererForwarder::setTransferParameters(const TransferParameters&) {} // pending

void RendererForwarder::setLightColours(Vector ambient, Vector diffuse, Vector specular)
{
    r.setLightColours(ambient, diffuse, specular);
}
void RendererForwarder::setLightingModel(int model) { r.setLightingModel(model); }
void RendererForwarder::setGooch(Vector warm, Vector cool, int contribution, int exponent, int alphaThreshold,
                                 int degenerateThreshold)
{
    r.setGooch(warm, cool, contribution, exponent, alphaThreshold, degenerateThreshold);
}
