/*
 * Keeps one curve and one set of brightness, contrast, thresholds and inversion per transfer mode,
 * draws the current mode over a 256-bin histogram and lets the mouse edit its curve. Mode m is
 * stored at index m - 1 throughout, and currentCurve() returns null for a mode outside the range.
 * A finished edit runs through finishEdit(): the curve is released, a TF_L or TF_LA curve is
 * copied to its three channels, and then the signals go out. Saving and loading pass through a
 * TransferFunctionSet, which holds control points only, so the samples are computed again on load.
 */
#include "QtHistogram.h"

#include "FileDialogue.h"
#include "HistogramBars.h"
#include "TransferFileText.h"
#include "WaitCursor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// The colours of one mode. The threshold fills have an alpha of 128, so bars beneath them still
// show.
struct ModeColours
{
    QColor bar;
    QColor curve;
    QColor thresholdOutline;
    QColor thresholdFill;
};

// Indexed by mode - 1.
const ModeColours kModeColours[TransferModeCount] = {
    {QColor(32, 32, 32), QColor(128, 128, 128), QColor(0, 0, 0), QColor(128, 128, 128, 128)},
    {QColor(64, 64, 64), QColor(128, 128, 128), QColor(0, 0, 0), QColor(128, 128, 128, 128)},
    {QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 0, 0, 128)},
    {QColor(0, 200, 0), QColor(0, 255, 0), QColor(0, 255, 0), QColor(0, 255, 0, 128)},
    {QColor(0, 0, 255), QColor(0, 0, 255), QColor(0, 0, 255), QColor(0, 0, 255, 128)},
    {QColor(100, 0, 0), QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 0, 0, 128)},
    {QColor(0, 100, 0), QColor(0, 255, 0), QColor(0, 255, 0), QColor(0, 255, 0, 128)},
    {QColor(0, 0, 100), QColor(0, 0, 255), QColor(0, 0, 255), QColor(0, 0, 255, 128)},
};

// The six channel modes in the order every all-curves signal carries them.
const int kChannelModes[6] = {TF_R, TF_G, TF_B, TF_RA, TF_GA, TF_BA};

// Everything is drawn in graph units scaled to the widget: cosmetic pens keep
// lines one device pixel wide at any widget size.
QPen graphPen(const QColor& colour, Qt::PenStyle style = Qt::SolidLine, Qt::PenCapStyle cap = Qt::SquareCap,
              Qt::PenJoinStyle join = Qt::BevelJoin)
{
    QPen pen(QBrush(colour), 1.0, style, cap, join);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// With a graph size of 256 the extent is 320 and the border 32 on each side. Parameters and curves
// of all modes are filled here, so switching the mode later needs no set-up.
QtHistogram::QtHistogram(QWidget* parent, const char* name, float graphSize_)
    : QLabel(parent), extent(graphSize_ * 1.25f), graphSize(graphSize_), border((extent - graphSize_) * 0.5f)
{
    registerVectorMetaTypes();
    setObjectName(QString::fromLatin1(name));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    setScaledContents(true);
    setMouseTracking(true);
    for (int i = 0; i < TransferModeCount; ++i)
        resetParameters(i);
    initCurves();
}

void QtHistogram::initCurves()
{
    std::printf("graph_size: %d\n", int(graphSize));
    for (TransferCurve& c : curves)
        c.init(graphSize, 0, 10);
}

// Takes any value and does not repaint. Outside the transfer modes there is no curve to edit, and
// neither bars nor threshold shades are drawn.
void QtHistogram::setMode(int mode_)
{
    mode = mode_;
}

void QtHistogram::redraw()
{
    update();
}

void QtHistogram::hist_setcurrentworkingdir_slot(QString dn)
{
    currentWorkingDir = dn;
}

// Null when the mode has no curve, so callers must test the result or have made sure of the mode.
TransferCurve* QtHistogram::currentCurve()
{
    return isTransferMode(mode) ? &curves[mode - 1] : nullptr;
}

// Takes an index, which is the mode minus 1, not the mode itself.
void QtHistogram::resetParameters(int index)
{
    brightness[index] = 100;
    contrast[index] = 100;
    thresholdMin[index] = 0;
    thresholdMax[index] = 255;
    invert[index] = false;
}

// The mode and the log scale setting are left as they are. The maximum is computed again on the
// next paint.
void QtHistogram::resetViewFlags()
{
    histogramVisible = 1;
    cumulativeVisible = 0;
    curveVisible = 1;
    histogramMax = 0.0;
}

// m need not be the current mode. The view flags are reset even when m is not a transfer mode;
// only the curve and its parameters depend on that.
void QtHistogram::resetMode(int m)
{
    resetViewFlags();
    if (!isTransferMode(m))
        return;
    curves[m - 1].reset();
    resetParameters(m - 1);
}

void QtHistogram::resetAll()
{
    resetViewFlags();
    for (int m : {TF_R, TF_G, TF_B, TF_RA, TF_GA, TF_BA, TF_L, TF_LA})
        curves[m - 1].reset();
    for (int i = 0; i < TransferModeCount; ++i)
        resetParameters(i);
    // The zeros are written into the array that histogram points to, which must hold 256 values.
    if (histogram)
        for (int i = 0; i < 256; ++i)
            histogram[i] = 0.0;
}

// The order is fixed: six threshold pairs, six brightness and contrast pairs, then six inversions,
// each running R, G, B, RA, GA, BA. Slots receive the values by position alone, so both sides must
// change together. The values of TF_L and TF_LA are not sent; syncChannelParameters() copies them
// to the channels first.
void QtHistogram::emitResetParameters()
{
    const int r = TF_R - 1, g = TF_G - 1, b = TF_B - 1, ra = TF_RA - 1, ga = TF_GA - 1, ba = TF_BA - 1;
    emit hist_reset_transfer_function_parameters_signal(
        thresholdMin[r], thresholdMax[r], thresholdMin[g], thresholdMax[g], thresholdMin[b], thresholdMax[b],
        thresholdMin[ra], thresholdMax[ra], thresholdMin[ga], thresholdMax[ga], thresholdMin[ba], thresholdMax[ba],
        brightness[r], contrast[r], brightness[g], contrast[g], brightness[b], contrast[b],
        brightness[ra], contrast[ra], brightness[ga], contrast[ga], brightness[ba], contrast[ba],
        invert[r], invert[g], invert[b], invert[ra], invert[ga], invert[ba]);
}

void QtHistogram::syncChannelParameters()
{
    // 0 stands for nothing to copy, which works because index m - 1 makes 1 the lowest usable
    // mode.
    int from = 0;
    int to[3] = {0, 0, 0};
    if (mode == TF_L) {
        from = TF_L;
        to[0] = TF_R, to[1] = TF_G, to[2] = TF_B;
    } else if (mode == TF_LA) {
        from = TF_LA;
        to[0] = TF_RA, to[1] = TF_GA, to[2] = TF_BA;
    }
    if (from != 0) {
        for (int m : to) {
            brightness[m - 1] = brightness[from - 1];
            contrast[m - 1] = contrast[from - 1];
            thresholdMin[m - 1] = thresholdMin[from - 1];
            thresholdMax[m - 1] = thresholdMax[from - 1];
            invert[m - 1] = invert[from - 1];
        }
    }
    // Sent in every mode, also when no values were copied.
    emitResetParameters();
}

// Overwrites the three channels' own curves. Only the spline is copied, so each channel keeps its
// own selection and pending point. In the other modes nothing changes.
void QtHistogram::copyAllChannelCurve()
{
    if (mode == TF_L)
        for (int m : {TF_B, TF_G, TF_R})
            curves[m - 1].spline = curves[TF_L - 1].spline;
    else if (mode == TF_LA)
        for (int m : {TF_BA, TF_GA, TF_RA})
            curves[m - 1].spline = curves[TF_LA - 1].spline;
}

void QtHistogram::emitCurrentCurve()
{
    // Comes before the signal so that a slot reading the channel curves already finds the new
    // ones.
    copyAllChannelCurve();
    if (TransferCurve* c = currentCurve())
        emit hist_tfunc_signal(c->spline.samples, 255.0f, 0.0f, mode, 0);
}

void QtHistogram::emitAllCurves()
{
    // The return type is spelled out because a plain auto return would copy each sample vector.
    const auto s = [this](int m) -> const std::vector<Vector>& { return curves[m - 1].spline.samples; };
    emit hist_transfer_function_all_signal(s(kChannelModes[0]), s(kChannelModes[1]), s(kChannelModes[2]),
                                           s(kChannelModes[3]), s(kChannelModes[4]), s(kChannelModes[5]),
                                           graphSize, 0.0f);
}

// The all-curves signal carries the six channels only, so an edit made in TF_L or TF_LA reaches it
// through this copy.
void QtHistogram::syncAndEmitAllCurves()
{
    copyAllChannelCurve();
    emitAllCurves();
}

TransferFunctionSet QtHistogram::transferFunctions() const
{
    TransferFunctionSet set;
    for (int i = 0; i < TransferModeCount; ++i) {
        set.brightness[i] = brightness[i];
        set.contrast[i] = contrast[i];
        set.thresholdMin[i] = thresholdMin[i];
        set.thresholdMax[i] = thresholdMax[i];
        set.invert[i] = invert[i];
        set.points[i] = curves[i].spline.controlPoints;
    }
    return set;
}

// Replaces every mode's parameters and curve, but neither repaints nor emits a signal.
void QtHistogram::setTransferFunctions(const TransferFunctionSet& set)
{
    for (int i = 0; i < TransferModeCount; ++i) {
        brightness[i] = set.brightness[i];
        contrast[i] = set.contrast[i];
        thresholdMin[i] = set.thresholdMin[i];
        thresholdMax[i] = set.thresholdMax[i];
        invert[i] = set.invert[i];
        TransferCurve& curve = curves[i];
        // The selected index and the pending point belong to the old control points and could
        // refer to one that no longer exists.
        curve.selected = -1;
        curve.pendingFlag = 0;
        // A degree-2 curve needs three points; fewer (a missing section
        // included) give the default ramp.
        if (set.points[i].size() < 3) {
            // Only the curve falls back; the brightness, contrast, thresholds and inversion taken
            // from the set above stay.
            curve.reset();
            continue;
        }
        curve.spline.controlPoints = set.points[i];
        // n is the index of the last control point, so five points give 4. Both the points and n
        // must be in place before compute() builds the samples.
        curve.spline.n = int(set.points[i].size()) - 1;
        curve.spline.compute();
    }
}

QString QtHistogram::withTransferFunctionExtension(const QString& name)
{
    return TransferFileText::withExtension(name, QStringLiteral(".tfn"));
}

bool QtHistogram::saveTransferFunctions(const QString& chosen)
{
    return TransferFileText::save(chosen, QStringLiteral(".tfn"), TransferFunctionFile::write(transferFunctions()));
}

void QtHistogram::tfunc_save_slot()
{
    std::printf("tfunc_save_slot\n");
    std::fflush(stdout);
    const QString name =
        FileDialogue::getSaveFileName(this, QString(), currentWorkingDir, QStringLiteral("*.tfn"));
    // An empty name ends the slot before anything is written.
    if (name.isEmpty())
        return;
    saveTransferFunctions(name);
}

void QtHistogram::loadTransferFunctions(const QString& name)
{
    if (name.isEmpty())
        return;
    std::string text;
    if (!TransferFileText::read(name, text))
        return;
    std::istringstream in(text);
    // Reading works on a copy that starts from the present state. A malformed file therefore
    // leaves the widget unchanged, and whatever read() does not set keeps its current value.
    TransferFunctionSet set = transferFunctions();
    std::string error;
    if (!TransferFunctionFile::read(in, set, error)) {
        TransferFileText::reportMalformed(name, error);
        return;
    }
    setTransferFunctions(set);
}

void QtHistogram::openTransferFunctions()
{
    // An empty name from the dialogue needs no test here, since loadTransferFunctions() returns on
    // it.
    loadTransferFunctions(
        FileDialogue::getOpenFileName(this, QString(), currentWorkingDir, QStringLiteral("*.tfn")));
}

// With a graph size of 256 and a widget 640 pixels wide, pixel 320 gives 320 / 640 * 320 - 32 =
// 128. The y axis works alike and grows downwards, so 0 is the top of the graph.
int QtHistogram::toCurveX(double ex) const
{
    return toGraphUnits(ex, width(), extent, border);
}

int QtHistogram::toCurveY(double ey) const
{
    return toGraphUnits(ey, height(), extent, border);
}

void QtHistogram::mousePressEvent(QMouseEvent* e)
{
    TransferCurve* c = currentCurve();
    // A hidden curve cannot be edited, and a mode without a curve has nothing to edit.
    if (curveVisible == 0 || !c)
        return;
    const int cx = toCurveX(e->position().x());
    const int cy = toCurveY(e->position().y());
    if (e->button() == Qt::LeftButton)
        c->press(TransferCurve::PICK, cx, cy);
    else if (e->button() == Qt::MiddleButton)
        c->press(TransferCurve::DELETE, cx, cy);
    else if (e->button() == Qt::RightButton)
        c->press(TransferCurve::INSERT, cx, cy);
}

void QtHistogram::mouseMoveEvent(QMouseEvent* e)
{
    TransferCurve* c = currentCurve();
    if (curveVisible == 0 || !c)
        return;
    // Mouse tracking is on, so this also runs for moves with no button held; the curve itself has
    // to tell a drag from a mere move.
    c->drag(toCurveX(e->position().x()), toCurveY(e->position().y()));
    update();
}

void QtHistogram::mouseReleaseEvent(QMouseEvent* e)
{
    if (curveVisible == 0 || !currentCurve())
        return;
    // The released button is missing from buttons() and is added back, so this is the state just
    // before the release.
    const Qt::MouseButtons before = e->buttons() | e->button();
    if (!(before & (Qt::LeftButton | Qt::RightButton)))
        return;
    finishEdit();
}

// Uses the current curve without a test, so callers must have checked that there is one, as
// mouseReleaseEvent() does. The release comes first so that the signals carry the curve as it
// stands after the edit. The wait object lives until the end and so spans the slots that run
// directly from the signals.
void QtHistogram::finishEdit()
{
    WaitCursor wait;
    currentCurve()->release();
    emitCurrentCurve();
    emit hist_redraw_signal();
}

void QtHistogram::resizeEvent(QResizeEvent*) {}

void QtHistogram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(width() / extent, height() / extent);
    p.fillRect(QRect(0, 0, int(extent), int(extent)), QColor(128, 128, 128));
    p.translate(border, border);
    drawContents(p);
}

// Expects a painter already scaled to graph units with its origin at the graph's top left corner,
// as paintEvent() sets it up.
void QtHistogram::drawContents(QPainter& p)
{
    drawHistogram(p);
    if (curveVisible != 0)
        if (const TransferCurve* c = currentCurve())
            drawCurve(p, *c, kModeColours[mode - 1].curve);
}

void QtHistogram::drawHistogram(QPainter& p)
{
    // Bins 0 and 255 (background and saturation) take no part in the scale.
    const HistogramScale scale = histogramScale(histogram, 1, 255);
    // Kept in the member because it is the linear divisor below, where 0 is replaced by 1.
    histogramMax = scale.max;

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRect(0, 0, int(graphSize), int(graphSize)));
    p.setBrush(Qt::NoBrush);
    p.setPen(graphPen(Qt::black));
    p.setFont(QFont(QStringLiteral("Arial"), 6, QFont::Bold, false));

    const float step = graphSize * 0.125f;
    for (int k = 0; k <= 8; ++k) {
        const float t = step * float(k);
        p.drawLine(int(t), 0, int(t), int(graphSize + border * 0.25f));
        // The grid lines run a quarter of the border past the left and bottom edges, which makes
        // them tick marks next to the labels.
        p.drawLine(int(-border * 0.25f), int(t), int(graphSize), int(t));
        const QString label = QString::number(int(t));
        p.drawText(QRectF(t - step / 2, graphSize + 0.4f * border, step, 8), Qt::AlignCenter, label);
        p.drawText(QRectF(-border, graphSize - t - 4, step, 8), Qt::AlignCenter, label);
    }

    // Null in a mode without colours: grid and cumulative line are still drawn, bars and threshold
    // shades are not.
    const ModeColours* colours = isTransferMode(mode) ? &kModeColours[mode - 1] : nullptr;
    if (histogramVisible == 1 && colours) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours->bar);
        if (histogramMax == 0.0)
            histogramMax = 1.0;
        for (int i = 0; i < 256; ++i) {
            // Bins 0 and 255 are drawn too although they are outside the scale. With a maximum of
            // 300, a count of 9000 in bin 0 gives 30 on the linear scale and is cut to 1, full
            // height.
            const float v = barFraction(count(i), scale, histogramMax, logScale != 0);
            const int h = int(graphSize * v + 0.5f);
            // Each bar is one unit wide and centred on its bin number, in line with the curve's x
            // values.
            p.drawRect(QRectF(i - 0.5, graphSize - h, 1.0, h));
        }
    }

    if (cumulativeVisible == 1) {
        double sum = 0.0;
        for (int i = 0; i < 256; ++i)
            sum += count(i);
        // An empty histogram has no shares to plot and would divide by zero.
        if (sum != 0.0) {
            QPainterPath path(QPointF(0, 0));
            double running = 0.0;
            for (int i = 0; i < 256; ++i) {
                running += count(i);
                // When a quarter of all counts is reached, a graph size of 256 gives a height of
                // 64, so y is 192. The last bin ends at the top, y 0.
                path.lineTo(i, graphSize - int(running / sum * graphSize + 0.5));
            }
            p.setPen(graphPen(QColor(255, 0, 0)));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
    }

    if (colours) {
        const int m = mode - 1;
        p.setPen(graphPen(colours->thresholdOutline));
        p.setBrush(colours->thresholdFill);
        // Shades what the thresholds cut off. With 50 and 200 on a graph of 256, that is 0 to 50
        // and 200 to 256.
        p.drawRect(QRectF(0, 0, thresholdMin[m], graphSize));
        p.drawRect(QRectF(thresholdMax[m], 0, graphSize - thresholdMax[m], graphSize));
        p.setBrush(Qt::NoBrush);
    }
}

void QtHistogram::drawCurve(QPainter& p, const TransferCurve& curve, const QColor& colour)
{
    const std::vector<Vector>& cp = curve.spline.controlPoints;
    if (!cp.empty()) {
        QPainterPath polygon(QPointF(cp[0].x, cp[0].y));
        // Collected in the same pass as the polygon but drawn after it, so the filled squares
        // cover the dashed line where they meet.
        QPainterPath markers;
        for (std::size_t i = 0; i < cp.size(); ++i) {
            if (i > 0)
                polygon.lineTo(cp[i].x, cp[i].y);
            // Squares of five graph units centred on the point. They grow with the widget, while
            // their outline stays one pixel wide.
            markers.addRect(QRectF(cp[i].x - 2.5, cp[i].y - 2.5, 5.0, 5.0));
        }
        p.setPen(graphPen(colour, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(polygon);
        p.setPen(graphPen(Qt::black, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.setBrush(colour);
        p.drawPath(markers);
        p.setBrush(Qt::NoBrush);
    }

    // A point not yet part of the curve, shown as a yellow outline while the flag is 1.
    if (curve.pendingFlag == 1) {
        const int x = int(curve.pending.x - 2.5f);
        const int y = int(curve.pending.y - 2.5f);
        p.setPen(graphPen(QColor(255, 255, 0)));
        p.drawRect(QRect(x, y, 4, 4));
    }

    // The curve proper is drawn last so that markers and polygon do not hide it. Before any
    // samples exist it is left out, since the path needs a first point.
    const std::vector<Vector>& s = curve.spline.samples;
    if (!s.empty()) {
        QPainterPath line(QPointF(s[0].x, s[0].y));
        for (std::size_t i = 1; i < s.size(); ++i)
            line.lineTo(s[i].x, s[i].y);
        p.setPen(graphPen(Qt::black, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(line);
    }
}
