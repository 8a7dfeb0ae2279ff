/*
 * Draws the histogram and its transfer curve in graph units and turns mouse positions back into
 * the same units. The constructor fixes the geometry and paint() scales it to the widget's present
 * size, so a resize needs no recalculation. Mouse presses, moves and releases pass to the curve's
 * press(), drag() and release() while the curve is visible. Painting goes from back to front:
 * background, grid, bars, cumulative line, threshold shades, curve. It also refreshes
 * histogramMax, which drawBars() uses as its divisor, so paint() has to compute the scale first.
 */
#include "QtHistoTfuncPixmap.h"

#include "HistogramBars.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Qt 4's default pen: one device pixel wide at any scale.
QPen thinPen(const QColor& colour)
{
    QPen pen(colour);
    pen.setWidth(0);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// For a size of 65536 the extent is 81920, the border 8192 and the line width 409.6. Members are
// initialised in the order the class declares them, so extent must stay declared ahead of border
// and lineWidth. A size of zero or less gives an empty histogram.
QtHistoTfuncPixmap::QtHistoTfuncPixmap(float size)
    : QWidget(nullptr),
      thresholdMax(int(size)),
      extent(1.25f * size),
      graphSize(size),
      border((extent - size) / 2.0f),
      lineWidth(extent / 200.0f),
      histogram(std::size_t(size > 0.0f ? size : 0.0f), 0.0)
{
    setMouseTracking(true);
    std::printf("graph_size: %d\n", int(size));
    curve.init(graphSize, 0, int(graphSize / 50.0f));
}

QtHistoTfuncPixmap::~QtHistoTfuncPixmap() = default;

// The array must hold at least histogram.size() values. Null keeps the previous counts and still
// schedules a repaint.
void QtHistoTfuncPixmap::setHistogram(const double* counts)
{
    if (counts)
        std::copy(counts, counts + histogram.size(), histogram.begin());
    update();
}

void QtHistoTfuncPixmap::remapIfOnTheFly()
{
    if (remapOnTheFly == 1)
        emit tfunc_remapsignal();
}

// With size 65536 and a widget 500 pixels wide, pixel 250 gives 250 / 500 * 81920 - 8192 = 32768,
// the middle of the graph. Pixels in the left border give negative values, down to -8192.
int QtHistoTfuncPixmap::toCurveX(double ex) const
{
    return toGraphUnits(ex, width(), extent, border);
}

int QtHistoTfuncPixmap::toCurveY(double ey) const
{
    return toGraphUnits(ey, height(), extent, border);
}

void QtHistoTfuncPixmap::mousePressEvent(QMouseEvent* e)
{
    if (curveVisible == 0)
        return;
    const int x = toCurveX(e->position().x());
    const int y = toCurveY(e->position().y());
    if (e->button() == Qt::LeftButton)
        curve.press(TransferCurve::PICK, x, y);
    else if (e->button() == Qt::MiddleButton)
        curve.press(TransferCurve::DELETE, x, y);
    else if (e->button() == Qt::RightButton)
        curve.press(TransferCurve::INSERT, x, y);
}

void QtHistoTfuncPixmap::mouseMoveEvent(QMouseEvent* e)
{
    if (curveVisible == 0)
        return;
    curve.drag(toCurveX(e->position().x()), toCurveY(e->position().y()));
    update();
}

void QtHistoTfuncPixmap::mouseReleaseEvent(QMouseEvent* e)
{
    if (curveVisible == 0)
        return;
    // On a release, buttons() no longer contains the button just let go, so button() is added back
    // to get the state before it. A release with neither left nor right involved stops here.
    const Qt::MouseButtons before = e->buttons() | e->button();
    if (!(before & (Qt::LeftButton | Qt::RightButton)))
        return;
    std::printf("QtHistoTfuncPixmap::mouseReleaseEvent\n");
    if (remapOnTheFly == 1)
        emit tfunc_remapsignal();
    curve.release();
}

// Nothing to do: paint() derives its scale from the current width and height each time.
void QtHistoTfuncPixmap::resizeEvent(QResizeEvent*) {}

void QtHistoTfuncPixmap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p);
}

void QtHistoTfuncPixmap::paint(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.scale(width() / extent, height() / extent);
    p.fillRect(QRect(0, 0, int(extent), int(extent)), QColor(128, 128, 128));
    // From here on (0, 0) is the top left corner of the graph, and the border lies at negative
    // coordinates and beyond graphSize.
    p.translate(border, border);

    // Bin 0 (the background) takes no part in the scale.
    const int bins = int(histogram.size());
    // Bin 0 is still drawn; if it exceeds the scale, barFraction() cuts it to full height.
    const HistogramScale scale = histogramScale(histogram.data(), 1, bins);
    histogramMax = scale.max;

    p.setPen(thinPen(Qt::black));
    p.setBrush(Qt::white);
    p.drawRect(QRect(0, 0, int(graphSize), int(graphSize)));
    p.setBrush(Qt::NoBrush);
    drawGrid(p);
    if (histogramVisible == 1)
        drawBars(p, scale.logMin, scale.logMax);
    if (cumulativeVisible == 1)
        drawCumulative(p);

    // Half transparent and drawn after the bars, so the bins cut off by the thresholds stay
    // visible under the shade. With thresholdMax equal to graphSize the right shade has no width.
    p.setPen(thinPen(Qt::black));
    p.setBrush(QColor(128, 128, 128, 128));
    p.drawRect(QRectF(0, 0, thresholdMin, graphSize));
    p.drawRect(QRectF(thresholdMax, 0, graphSize - thresholdMax, graphSize));
    p.setBrush(Qt::NoBrush);

    if (curveVisible != 0)
        drawCurve(p);
}

void QtHistoTfuncPixmap::drawGrid(QPainter& p)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(int(2.0f * lineWidth));
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.setPen(thinPen(Qt::black));
    const float boxHeight = (logScale == 0 ? 2.5f : 4.0f) * lineWidth;
    const float step = graphSize / 8.0f;
    float t = 0.0f;
    for (int k = 0; k <= 8; ++k, t += step) {
        const int tick = int(t);
        p.drawLine(tick, 0, tick, int(graphSize + border / 4.0f));
        p.drawLine(int(-border / 4.0f), tick, int(graphSize), tick);
        const QString label = QString::number(tick);
        p.drawText(QRectF(t - graphSize / 16.0f, graphSize + 0.4f * border, step, boxHeight), Qt::AlignCenter,
                   label);
        // The y labels are placed from the bottom up although y grows downwards: the label for 0
        // sits near graphSize and the largest near the top.
        p.drawText(QRectF(-border, graphSize - t - 4.0f, step, boxHeight), Qt::AlignCenter, label);
    }
}

void QtHistoTfuncPixmap::drawBars(QPainter& p, float logMin, float logMax)
{
    const QColor colour = opacityCurve == 0 ? QColor(32, 32, 32) : QColor(64, 64, 64);
    // Happens when each bin in the scale is empty. The divisor must not be 0; with 1, a filled bin
    // 0 is simply cut to full height.
    if (histogramMax == 0.0)
        histogramMax = 1.0;
    HistogramScale scale;
    scale.max = histogramMax;
    scale.logMin = logMin;
    scale.logMax = logMax;
    std::vector<int> heights(histogram.size());
    for (std::size_t i = 0; i < histogram.size(); ++i)
        heights[i] = int(graphSize * barFraction(histogram[i], scale, histogramMax, logScale == 1) + 0.5f);

    // A bar fills the device pixels whose centres it covers. Filled as
    // rectangles in graph units, bars narrower than a pixel would cover no
    // pixel at all, and at any usual size a bar is far narrower than one.
    const QTransform device = p.deviceTransform();
    // Whatever the painter applies after the world transform, such as a device pixel ratio of 2.
    // Setting its inverse as the world transform makes one unit exactly one device pixel, so the
    // rectangles below can use whole pixel numbers.
    const QTransform ratio = p.worldTransform().inverted() * device;
    const double bottom = graphSize * device.m22() + device.dy();
    // ceil(x - 0.5) is the first row whose centre lies at or below x, used as an exclusive end. A
    // bottom of 450.3 gives 450, while 450.6 gives 451 because the centre of row 450, at 450.5, is
    // then covered.
    const int bottomRow = int(std::ceil(bottom - 0.5));
    const auto topRow = [&](int h) { return int(std::ceil((graphSize - h) * device.m22() + device.dy() - 0.5)); };
    p.save();
    p.setWorldTransform(ratio.inverted());
    if (!batchBars) {
        for (std::size_t i = 0; i < heights.size(); ++i) {
            if (heights[i] == 0)
                continue;
            // The end of one bar is computed like the start of the next, so neighbours neither
            // overlap nor leave a gap. A bar that covers no column centre gets end equal to first
            // and is skipped.
            const int first = int(std::ceil((double(i) - 0.5) * device.m11() + device.dx() - 0.5));
            const int end = int(std::ceil((double(i) + 0.5) * device.m11() + device.dx() - 0.5));
            const int top = topRow(heights[i]);
            if (end > first && bottomRow > top)
                p.fillRect(QRect(first, top, end - first, bottomRow - top), colour);
        }
        p.restore();
        return;
    }
    // The same pixels column by column: the bar under a column's centre
    // decides it, and neighbouring columns of one height are one rectangle.
    const QRect pixels = device.mapRect(QRectF(-0.5, 0.0, graphSize, graphSize)).toAlignedRect();
    const int bins = int(heights.size());
    int runStart = 0, runTop = 0, runEnd = 0;
    const auto flush = [&] {
        if (runEnd > runStart && runTop < bottomRow)
            p.fillRect(QRect(runStart, runTop, runEnd - runStart, bottomRow - runTop), colour);
    };
    // Goes one column past each side to allow for rounding; columns outside the bins come out
    // empty.
    for (int c = std::max(pixels.left() - 1, 0); c <= pixels.right() + 1; ++c) {
        // The inverse of the mapping from bins to columns. At 500 pixels for size 65536, the
        // centre of column 100 is (100.5 - 50) * 163.84 = 8273.92, which picks bin 8274.
        const double gx = (c + 0.5 - device.dx()) / device.m11();
        const double bin = std::floor(gx + 0.5);
        // Marks an empty column: it is never above bottomRow, so flush() draws nothing for it.
        int top = INT_MAX;
        // The range is tested while the bin is still a double, before a negative value could be
        // converted to an unsigned index.
        if (bin >= 0.0 && bin < double(bins) && heights[std::size_t(bin)] != 0)
            top = topRow(heights[std::size_t(bin)]);
        if (top != runTop || c != runEnd) {
            flush();
            runStart = c;
            runTop = top;
        }
        runEnd = c + 1;
    }
    // The last run has no following column to end it.
    flush();
    // Brings back graph units for the drawing that follows.
    p.restore();
}

void QtHistoTfuncPixmap::drawCumulative(QPainter& p)
{
    double sum = 0.0;
    for (double v : histogram)
        sum += v;
    // Without counts there is no share to plot, and the division below would be by zero.
    if (sum == 0.0)
        return;
    QPainterPath path(QPointF(0, 0));
    double running = 0.0;
    for (std::size_t j = 0; j < histogram.size(); ++j) {
        running += histogram[j];
        // Half of all counts gives 32768 of 65536, the middle of the graph. The last bin reaches
        // the full sum and so the top edge.
        path.lineTo(double(j), graphSize - int(running / sum * graphSize + 0.5));
    }
    p.setPen(thinPen(Qt::red));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void QtHistoTfuncPixmap::drawCurve(QPainter& p)
{
    const QColor colour(Qt::darkGray);
    const std::vector<Vector>& cp = curve.spline.controlPoints;
    if (!cp.empty()) {
        QPainterPath polygon(QPointF(cp[0].x, cp[0].y));
        for (const Vector& v : cp)
            polygon.lineTo(v.x, v.y);
        // Unlike thinPen(), this width is in graph units and scales with the widget: 409.6 units
        // are 2.5 pixels at a width of 500.
        p.setPen(QPen(QBrush(colour), lineWidth, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(polygon);
        p.setPen(QPen(QBrush(Qt::black), 2.0 * lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p.setBrush(colour);
        for (const Vector& v : cp)
            p.drawRect(QRectF(v.x - lineWidth / 2.0, v.y - lineWidth / 2.0, lineWidth, lineWidth));
        p.setBrush(Qt::NoBrush);
    }
    // A pending point is outlined in yellow above the control points but beneath the sampled line.
    if (curve.pendingFlag == 1) {
        const int x = int(curve.pending.x - 2.5f);
        const int y = int(curve.pending.y - 2.5f);
        p.setPen(thinPen(Qt::yellow));
        p.drawRect(QRect(QPoint(x, y), QPoint(x + 4, y + 4)));
    }
    const std::vector<Vector>& s = curve.spline.samples;
    if (!s.empty()) {
        QPainterPath line(QPointF(s[0].x, s[0].y));
        for (const Vector& v : s)
            line.lineTo(v.x, v.y);
        line.lineTo(s.back().x, s.back().y);
        p.setPen(QPen(QBrush(Qt::black), lineWidth / 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(line);
    }
}
