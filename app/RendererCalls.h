#pragma once
// The renderer operations that the 3D view's handlers and slots call, behind
// one narrow interface. The view's own RendererForwarder hands each call to
// its VolumeRenderer; tests put a recorder in its place to see which calls a
// mouse drag or a setting slot makes, in which order, without drawing.
// Members of the renderer are written directly, as everywhere else: only
// operations go through here. Calls that need OpenGL arrive with the view's
// context current (the view queues them until OpenGL is initialised).
#include "Vector.h"

#include <QImage>
#include <vector>

class VolumeRenderer;

// The thirty values of a transfer-parameter reset: per mode R, G, B, RA, GA,
// BA in turn the threshold pair (lower first), the brightness and contrast
// pair, and the invert flag.
struct TransferParameters
{
    int thresholds[12];
    int brightContrast[12];
    bool invert[6];
};

class RendererCalls
{
public:
    virtual ~RendererCalls();

    // Frame, projection and off-screen targets.
    virtual void render(int redrawFlag) = 0;
    virtual void resize(int width, int height) = 0;
    virtual void createFramebufferTextures() = 0;
    virtual void setLOD(int on) = 0;
    virtual void updatePostprocess() = 0;
    virtual void drawScaleBar() = 0;
    virtual QImage grabFrame() = 0;

    // Volume textures after the voxels changed: all of them, or the 3D ones.
    virtual void loadTextures() = 0;
    virtual void create3DTextures() = 0;

    // Lookup tables and histogram.
    virtual void uploadLUTs() = 0;
    virtual void updateHistogram() = 0;
    virtual void setCurveLUT(const std::vector<Vector>& curve, float graphSize, float border, int mode) = 0;
    virtual void setCurvesLUT(const std::vector<Vector>& r, const std::vector<Vector>& g,
                              const std::vector<Vector>& b, const std::vector<Vector>& ra,
                              const std::vector<Vector>& ga, const std::vector<Vector>& ba, float graphSize,
                              float border) = 0;
    virtual void setBrightContrast(int mode, int brightness, int contrast) = 0;
    virtual void setThreshold(int mode, int thresholdMin, int thresholdMax) = 0;
    virtual void invertLUT(int mode) = 0;
    virtual void setInvertFlags(int mode, int toggleState) = 0;
    virtual void setTransferParameters(const TransferParameters& p) = 0;

    // Lights.
    virtual void setLightColours(Vector ambient, Vector diffuse, Vector specular) = 0;
    virtual void setLightingModel(int model) = 0;
    virtual void setGooch(Vector warm, Vector cool, int contribution, int exponent, int alphaThreshold,
                          int degenerateThreshold) = 0;
};

// The production implementation: every call goes to the renderer.
class RendererForwarder : public RendererCalls
{
public:
    explicit RendererForwarder(VolumeRenderer& renderer) : r(renderer) {}

    void render(int redrawFlag) override;
    void resize(int width, int height) override;
    void createFramebufferTextures() override;
    void setLOD(int on) override;
    void updatePostprocess() override;
    void drawScaleBar() override;
    QImage grabFrame() override;

    void loadTextures() override;
    void create3DTextures() override;

    void uploadLUTs() override;
    void updateHistogram() override;
    void setCurveLUT(const std::vector<Vector>& curve, float graphSize, float border, int mode) override;
    void setCurvesLUT(const std::vector<Vector>& r, const std::vector<Vector>& g, const std::vector<Vector>& b,
                      const std::vector<Vector>& ra, const std::vector<Vector>& ga,
                      const std::vector<Vector>& ba, float graphSize, float border) override;
    void setBrightContrast(int mode, int brightness, int contrast) override;
    void setThreshold(int mode, int thresholdMin, int thresholdMax) override;
    void invertLUT(int mode) override;
    void setInvertFlags(int mode, int toggleState) override;
    void setTransferParameters(const TransferParameters& p) override;

    void setLightColours(Vector ambient, Vector diffuse, Vector specular) override;
    void setLightingModel(int model) override;
    void setGooch(Vector warm, Vector cool, int contribution, int exponent, int alphaThreshold,
                  int degenerateThreshold) override;

private:
    VolumeRenderer& r;
};
