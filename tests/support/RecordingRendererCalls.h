/*
 * Each override formats its arguments into one string and passes it to add(), which appends it to
 * the shared log in calls. operations() and frames() later split that log by the text at the start
 * of each entry, so the wording of a line is a contract between the override that writes it and
 * these readers. A test sets clear and frame beforehand, lets the view run, then compares the log.
 * render() issues real GL commands and so needs a current context.
 */
#pragma once
// A stand-in for the renderer operations of the 3D view: records each call
// with its arguments as one text line ("setLOD 1", "uploadLUTs") and draws
// nothing, except that render() clears the frame to a colour so that what
// the view draws over it can be read back. Install it with
// QtGLWidget::setRendererCalls.
#include "RendererCalls.h"

#include <GL/gl.h>
#include <QImage>
#include <QString>
#include <QStringList>

class RecordingRendererCalls : public RendererCalls
{
public:
    QStringList calls;
    QImage frame; // what grabFrame returns
    // Red, green and blue of the cleared frame; render() fixes alpha at 1.
    float clear[3] = {0.0f, 0.0f, 0.0f};

    void render(int redrawFlag) override
    {
        add(QStringLiteral("render %1").arg(redrawFlag));
        glClearColor(clear[0], clear[1], clear[2], 1.0f);
        // Depth is cleared too, so that values left from an earlier frame cannot hide what is
        // drawn next.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void resize(int w, int h) override { add(QStringLiteral("resize %1 %2").arg(w).arg(h)); }
    void createFramebufferTextures() override { add(QStringLiteral("createFramebufferTextures")); }
    void setLOD(int on) override { add(QStringLiteral("setLOD %1").arg(on)); }
    void updatePostprocess() override { add(QStringLiteral("updatePostprocess")); }
    void drawScaleBar() override { add(QStringLiteral("drawScaleBar")); }
    QImage grabFrame() override
    {
        add(QStringLiteral("grabFrame"));
        // A null image until the test assigns frame.
        return frame;
    }
    void uploadLUTs() override { add(QStringLiteral("uploadLUTs")); }
    void loadTextures() override { add(QStringLiteral("loadTextures")); }
    void create3DTextures() override { add(QStringLiteral("create3DTextures")); }
    void updateHistogram() override { add(QStringLiteral("updateHistogram")); }
    void setCurveLUT(const std::vector<Vector>& c, float gs, float b, int mode) override
    {
        // Only the number of points is logged: moving a point leaves the line unchanged. Three
        // points with 0.5, 1 and mode 0 give "setCurveLUT 3 0.5 1 0".
        add(QStringLiteral("setCurveLUT %1 %2 %3 %4").arg(c.size()).arg(gs).arg(b).arg(mode));
    }
    void setCurvesLUT(const std::vector<Vector>& r, const std::vector<Vector>& g, const std::vector<Vector>& b,
                      const std::vector<Vector>& ra, const std::vector<Vector>& ga, const std::vector<Vector>& ba,
                      float gs, float border) override
    {
        add(QStringLiteral("setCurvesLUT %1 %2 %3 %4 %5 %6 %7 %8")
                .arg(r.size()).arg(g.size()).arg(b.size()).arg(ra.size()).arg(ga.size()).arg(ba.size())
                .arg(gs).arg(border));
    }
    void setBrightContrast(int m, int b, int c) override
    {
        add(QStringLiteral("setBrightContrast %1 %2 %3").arg(m).arg(b).arg(c));
    }
    void setThreshold(int m, int lo, int hi) override
    {
        add(QStringLiteral("setThreshold %1 %2 %3").arg(m).arg(lo).arg(hi));
    }
    void invertLUT(int m) override { add(QStringLiteral("invertLUT %1").arg(m)); }
    void setInvertFlags(int m, int t) override { add(QStringLiteral("setInvertFlags %1 %2").arg(m).arg(t)); }
    void setTransferParameters(const TransferParameters& p) override
    {
        // The three groups are joined without a mark between them, so a value is known by its
        // position; flags appear as 1 or 0.
        QStringList v;
        for (int x : p.thresholds)
            v << QString::number(x);
        for (int x : p.brightContrast)
            v << QString::number(x);
        for (bool x : p.invert)
            v << QString::number(int(x));
        add(QStringLiteral("setTransferParameters ") + v.join(' '));
    }
    void setLightColours(Vector a, Vector d, Vector s) override
    {
        // One different component per vector: (1,2,3), (4,5,6), (7,8,9) log "setLightColours 1 5
        // 9", which exposes swapped arguments but not a change in the other components.
        add(QStringLiteral("setLightColours %1 %2 %3").arg(a.x).arg(d.y).arg(s.z));
    }
    void setLightingModel(int m) override { add(QStringLiteral("setLightingModel %1").arg(m)); }
    void setGooch(Vector w, Vector c, int a, int b, int t, int d) override
    {
        // Of the two vectors only w.x and c.z are logged.
        add(QStringLiteral("setGooch %1 %2 %3 %4 %5 %6").arg(w.x).arg(c.z).arg(a).arg(b).arg(t).arg(d));
    }

    // The calls other than frames (render, drawScaleBar), in order.
    QStringList operations() const
    {
        QStringList out;
        for (const QString& c : calls)
            if (!c.startsWith(QLatin1String("render")) && c != QLatin1String("drawScaleBar"))
                out << c;
        return out;
    }
    // The redraw flag of every frame rendered, in order.
    QList<int> frames() const
    {
        QList<int> out;
        for (const QString& c : calls)
            if (c.startsWith(QLatin1String("render ")))
                out << c.mid(7).toInt();
        return out;
    }
    // Empties the log only; frame and clear keep their values.
    void reset() { calls.clear(); }

private:
    void add(const QString& c) { calls << c; }
};
