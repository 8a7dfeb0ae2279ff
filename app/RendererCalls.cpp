/*
 * Passes each operation of the RendererCalls interface straight to the VolumeRenderer held by
 * reference, on the caller's thread and without queueing or checks. Only setTransferParameters
 * reshapes its argument, unpacking a struct into single values. The renderer must outlive the
 * forwarder.
 */
#include "RendererCalls.h"

#include "VolumeRenderer.h"

// Being virtual, it lets an implementation be deleted through a RendererCalls pointer.
RendererCalls::~RendererCalls() = default;

// A new operation needs a pure virtual in RendererCalls, an override in RendererForwarder and a
// forwarding line here; other implementations of the interface must then provide it too.
void RendererForwarder::render(int redrawFlag) { r.render(redrawFlag); }
void RendererForwarder::resize(int width, int height) { r.resize(width, height); }
void RendererForwarder::createFramebufferTextures() { r.createFramebufferTextures(); }
void RendererForwarder::setLOD(int on) { r.setLOD(on); }
void RendererForwarder::updatePostprocess() { r.updatePostprocess(); }
void RendererForwarder::drawScaleBar() { r.drawScaleBar(); }
QImage RendererForwarder::grabFrame() { return r.grabFrame(); }

void RendererForwarder::uploadLUTs() { r.uploadLUTs(); }
void RendererForwarder::loadTextures() { r.loadTextures(); }
void RendererForwarder::create3DTextures() { r.create3DTextures(); }
void RendererForwarder::updateHistogram() { r.updateHistogram(); }
void RendererForwarder::setCurveLUT(const std::vector<Vector>& curve, float graphSize, float border, int mode)
{
    r.setCurveLUT(curve, graphSize, border, mode);
}
// The six curves go in the mode order R, G, B, RA, GA, BA. They all have the same type, so the
// compiler would not notice two that were swapped.
void RendererForwarder::setCurvesLUT(const std::vector<Vector>& cr, const std::vector<Vector>& cg,
                                     const std::vector<Vector>& cb, const std::vector<Vector>& ra,
                                     const std::vector<Vector>& ga, const std::vector<Vector>& ba, float graphSize,
                                     float border)
{
    r.setCurvesLUT(cr, cg, cb, ra, ga, ba, graphSize, border);
}
void RendererForwarder::setBrightContrast(int mode, int b, int c) { r.setBrightContrast(mode, b, c); }
void RendererForwarder::setThreshold(int mode, int lo, int hi) { r.setThreshold(mode, lo, hi); }
void RendererForwarder::invertLUT(int mode) { r.invertLUT(mode); }
void RendererForwarder::setInvertFlags(int mode, int toggle) { r.setInvertFlags(mode, toggle); }
void RendererForwarder::setTransferParameters(const TransferParameters& p)
{
    // The renderer takes the thirty values by position, so the order of the call below is what
    // gives each its meaning. For mode G, the second, the thresholds are t[2] and t[3], brightness
    // and contrast bc[2] and bc[3], and the invert flag inv[1].
    const int* t = p.thresholds;
    const int* bc = p.brightContrast;
    const bool* inv = p.invert;
    r.setTransferParameters(t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10], t[11], bc[0], bc[1],
                            bc[2], bc[3], bc[4], bc[5], bc[6], bc[7], bc[8], bc[9], bc[10], bc[11], inv[0], inv[1],
                            inv[2], inv[3], inv[4], inv[5]);
}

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
