#pragma once
// One curve of the 16-bit transfer-function editor drawn over the 65,536-bin
// histogram of the 16-bit volume, in a square of 1.25 x graphSize graph units
// stretched over the widget. The editor page owns two (luminance and
// opacity), shows one at a time and writes their thresholds, brightness,
// contrast and view switches directly. The widget computes no remap: after a
// finished edit it announces tfunc_remapsignal() and the page reads the
// sampled curve back.
//
// Cost: every repaint rescans all bins and draws one bar per non-empty bin,
// the 65,536-point sampled curve and, when shown, the cumulative path; with
// mouse tracking on, every mouse movement over the widget repaints.
#include "TransferCurve.h"

#include <QWidget>

#include <vector>

class QPainter;

class QtHistoTfuncPixmap : public QWidget
{
    Q_OBJECT

public:
    explicit QtHistoTfuncPixmap(float size);
    ~QtHistoTfuncPixmap() override;

    // Copies graphSize counts and schedules a repaint.
    void setHistogram(const double* counts);
    // Emits tfunc_remapsignal() when remapOnTheFly is 1.
    void remapIfOnTheFly();

    // Paints the whole widget through p (the paint event's own painter, or
    // one on an image of the widget's size).
    void paint(QPainter& p);

    int opacityCurve = 0;
    int histogramVisible = 1;
    int cumulativeVisible = 0;
    int curveVisible = 1;
    int logScale = 1;
    int remapOnTheFly = 1; // 1 announce edits, 0 not, -1 held back by the page
    TransferCurve curve;
    int brightness = 100;
    int contrast = 100;
    int thresholdMin = 0;
    int thresholdMax;
    float extent;
    float graphSize;
    float border;
    float lineWidth;
    std::vector<double> histogram;
    double histogramMax = 0.0;
    // The bars are filled column by column of device pixels; false fills
    // them bar by bar. Both give the same pixels (the tests compare them,
    // the benchmark times them).
    bool batchBars = true;

signals:
    void tfunc_remapsignal();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int toCurveX(double ex) const;
    int toCurveY(double ey) const;
    void drawGrid(QPainter& p);
    void drawBars(QPainter& p, float logMin, float logMax);
    void drawCumulative(QPainter& p);
    void drawCurve(QPainter& p);
};
