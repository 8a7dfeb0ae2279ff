#pragma once
// The drawing and mouse-editing surface of the 8-bit transfer-function
// editor: the 256-bin histogram of the volume, the current mode's curve and
// its threshold shading, in a square of 1.25 x graphSize units stretched over
// the widget. It keeps, per TransferMode, one curve, a brightness, a contrast,
// two thresholds and an invert flag; the editor page writes the parameters
// directly. What it decides reaches the renderer only through its signals,
// and a curve only on mouse release (a press or a move just edits and, on a
// move, repaints). The histogram counts are owned by the editor dialogue.
#include "TransferCurve.h"
#include "TransferFunctionFile.h"
#include "TransferMode.h"
#include "Vector.h"

#include <QLabel>
#include <QString>

#include <vector>

class QPainter;
class QColor;

class QtHistogram : public QLabel
{
    Q_OBJECT

public:
    QtHistogram(QWidget* parent, const char* name, float graphSize);

    void initCurves();
    void setMode(int mode);
    void redraw();

    void resetMode(int mode);
    void resetAll();
    void emitResetParameters();
    void syncChannelParameters();
    void emitCurrentCurve();
    void emitAllCurves();
    void syncAndEmitAllCurves();

    // The ".tfn" writer, reader and open dialogue.
    void tfunc_save_slot();
    void loadTransferFunctions(const QString& fileName);
    void openTransferFunctions();
    // The writer behind tfunc_save_slot for a name the dialogue returned
    // (".tfn" appended when the name has no three-letter extension); false
    // after an "ERROR" box.
    bool saveTransferFunctions(const QString& chosen);
    static QString withTransferFunctionExtension(const QString& name);
    // The per-mode parameters and control points the files hold.
    TransferFunctionSet transferFunctions() const;
    void setTransferFunctions(const TransferFunctionSet& set);

    // The curve of `mode`, or null when mode is not a TransferMode.
    TransferCurve* currentCurve();

    QString currentWorkingDir;
    int histogramVisible = 1;
    int cumulativeVisible = 0;
    int curveVisible = 1;
    int mode = TF_L;
    TransferCurve curves[TransferModeCount];
    int brightness[TransferModeCount];
    int contrast[TransferModeCount];
    int thresholdMin[TransferModeCount];
    int thresholdMax[TransferModeCount];
    bool invert[TransferModeCount];
    float extent;
    float graphSize;
    float border;
    double* histogram = nullptr; // 256 counts, not owned; null counts as all zero
    double histogramMax = 0.0;
    int logScale = 0;

public slots:
    void hist_setcurrentworkingdir_slot(QString dn);

signals:
    void hist_redraw_signal();
    void hist_tfunc_signal(const std::vector<Vector>& cp, float size, float border, int mode, int toggle);
    void hist_transfer_function_all_signal(const std::vector<Vector>& r, const std::vector<Vector>& g,
                                           const std::vector<Vector>& b, const std::vector<Vector>& ra,
                                           const std::vector<Vector>& ga, const std::vector<Vector>& ba,
                                           float size, float border);
    // Thresholds (min, max), then (brightness, contrast), then invert, each
    // for the modes R, G, B, RA, GA, BA in turn.
    void hist_reset_transfer_function_parameters_signal(
        int rMin, int rMax, int gMin, int gMax, int bMin, int bMax,
        int raMin, int raMax, int gaMin, int gaMax, int baMin, int baMax,
        int rBright, int rCont, int gBright, int gCont, int bBright, int bCont,
        int raBright, int raCont, int gaBright, int gaCont, int baBright, int baCont,
        bool rInvert, bool gInvert, bool bInvert, bool raInvert, bool gaInvert, bool baInvert);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void finishEdit();
    // Makes the R, G, B (or RA, GA, BA) curves copies of the L (or LA) curve.
    void copyAllChannelCurve();
    void resetParameters(int index);
    void resetViewFlags();
    // Event position in curve coordinates, truncated toward zero.
    int toCurveX(double ex) const;
    int toCurveY(double ey) const;
    double count(int bin) const { return histogram ? histogram[bin] : 0.0; }

    void drawContents(QPainter& p);
    void drawHistogram(QPainter& p);
    void drawCurve(QPainter& p, const TransferCurve& curve, const QColor& colour);
};
