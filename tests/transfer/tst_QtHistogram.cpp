// The 8-bit histogram and curve widget at 320 x 320 pixels, where one pixel
// is one graph unit: the graph's top-left corner is pixel (32, 32), and a
// pixel p at a multiple of 5 maps to the curve coordinate p - 32 exactly.
#include "QtHistogram.h"

#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

using Samples = std::vector<Vector>;

// 256 graph units plus a border of 32 on both sides, which makes the scale exactly one.
constexpr int kSide = 320;
constexpr int kOrigin = 32; // graph (0, 0) in pixels

QPoint pixelOf(int cx, int cy) { return QPoint(cx + kOrigin, cy + kOrigin); }

// The signal spy stores arguments as QVariant. If the type does not match, the cast gives an empty
// vector, and the size checks then fail.
Samples samplesOf(const QVariant& v) { return qvariant_cast<Samples>(v); }

// Compares without tolerance: the curves checked with it are copies or were computed from
// identical points, so the floats must agree exactly.
bool sameSamples(const Samples& a, const Samples& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    return true;
}

// Checks the points and the computed samples together, so a copy that took over one and left the
// other stale is noticed. The selection and any lifted point are not compared.
bool sameControlPoints(const TransferCurve& a, const TransferCurve& b)
{
    return sameSamples(a.spline.controlPoints, b.spline.controlPoints) && sameSamples(a.spline.samples, b.spline.samples);
}

// The default control points lie on x + y = 256, and a curve through points on a line stays on it.
// The tolerance covers rounding in the spline. The test recognises the line, not where along it
// the samples sit.
bool onDefaultRamp(const Samples& s)
{
    if (s.size() != 256)
        return false;
    for (const Vector& v : s)
        if (std::fabs(v.x + v.y - 256.0f) > 1e-3f)
            return false;
    return true;
}

// Moves with the given buttons held, as the window system reports a drag.
void drag(QWidget* w, QPoint to, Qt::MouseButtons held)
{
    // QTest::mouseMove has no parameter for held buttons, which the widget needs to see a drag, so
    // the event is built by hand.
    QMouseEvent e(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The small tolerance absorbs rounding when translucent colours are blended.
bool near(QRgb p, QColor c, int tolerance = 2)
{
    return std::abs(qRed(p) - c.red()) <= tolerance && std::abs(qGreen(p) - c.green()) <= tolerance &&
           std::abs(qBlue(p) - c.blue()) <= tolerance;
}

// Pixel of graph point (gx, gy) in a rendered widget.
QRgb at(const QImage& img, int gx, int gy) { return img.pixel(gx + kOrigin, gy + kOrigin); }

int countPixels(const QImage& img, QColor c, QRect deviceArea)
{
    int n = 0;
    // bottom() and right() of a QRect are the last row and column inside it, hence the comparisons
    // with <=.
    for (int y = deviceArea.top(); y <= deviceArea.bottom(); ++y)
        for (int x = deviceArea.left(); x <= deviceArea.right(); ++x)
            n += near(img.pixel(x, y), c, 0) ? 1 : 0;
    return n;
}

// Counts the paint events of the widget it is installed on as an event filter, and lets them
// through.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class tst_QtHistogram : public QObject
{
    Q_OBJECT

    double counts[256];
    // Created in init() and deleted in cleanup(). It holds a pointer to counts, so tests can
    // change a bin and render again without handing the buffer over.
    QtHistogram* w = nullptr;

    // Draws the widget without showing it, at one image pixel per widget pixel. Magenta marks
    // whatever was left unpainted.
    QImage render()
    {
        QImage img(kSide, kSide, QImage::Format_RGB32);
        img.fill(Qt::magenta);
        w->render(&img);
        return img;
    }

private slots:
    // Qt Test runs this before each test function.
    void init()
    {
        // The array belongs to the test object and outlives each test, so counts from the previous
        // one must be cleared.
        for (double& c : counts)
            c = 0.0;
        w = new QtHistogram(nullptr, "histogram", 256.0f);
        w->resize(kSide, kSide);
        w->histogram = counts;
        w->setMode(TF_R);
    }

    // Runs after each test function, also after one that failed and returned early.
    void cleanup()
    {
        delete w;
        w = nullptr;
    }

    void constructionGivesEightRampsAndDefaultParameters()
    {
        QCOMPARE(w->objectName(), QStringLiteral("histogram"));
        QCOMPARE(w->extent, 320.0f);
        QCOMPARE(w->border, 32.0f);
        QCOMPARE(w->graphSize, 256.0f);
        QVERIFY(w->hasMouseTracking());
        QCOMPARE(w->histogramVisible, 1);
        QCOMPARE(w->cumulativeVisible, 0);
        QCOMPARE(w->curveVisible, 1);
        QCOMPARE(w->logScale, 0);
        // init() has already given w a buffer, so the null pointer after construction can be seen
        // only on a new widget.
        QtHistogram fresh(nullptr, "h", 256.0f);
        QVERIFY(fresh.histogram == nullptr);
        for (int m = 0; m < TransferModeCount; ++m) {
            QCOMPARE(w->brightness[m], 100);
            QCOMPARE(w->contrast[m], 100);
            QCOMPARE(w->thresholdMin[m], 0);
            QCOMPARE(w->thresholdMax[m], 255);
            QCOMPARE(w->invert[m], false);
            QCOMPARE(w->curves[m].radius, 10.0f);
            QCOMPARE(int(w->curves[m].spline.controlPoints.size()), 4);
            QVERIFY(onDefaultRamp(w->curves[m].spline.samples));
        }
    }

    void leftDragMovesThePointAndReleaseAnnouncesTheCurve()
    {
        QSignalSpy curve(w, &QtHistogram::hist_tfunc_signal);
        QSignalSpy redraw(w, &QtHistogram::hist_redraw_signal);
        QStringList order;
        // Two spies can count signals but cannot tell which came first, so both also write into
        // one shared list.
        connect(w, &QtHistogram::hist_tfunc_signal, this, [&] { order << "curve"; });
        connect(w, &QtHistogram::hist_redraw_signal, this, [&] { order << "redraw"; });
        TransferCurve& c = w->curves[TF_R - 1];

        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(95, 225)); // (63, 193): within 10 of (64, 192)
        QCOMPARE(c.selected, 1);
        // Maps to (88, 168). Both pixels are multiples of 5, so the floats below can be compared
        // exactly.
        drag(w, QPoint(120, 200), Qt::LeftButton);
        QCOMPARE(c.spline.controlPoints[1].x, 88.0f);
        QCOMPARE(c.spline.controlPoints[1].y, 168.0f);
        QCOMPARE(curve.count(), 0); // a press and a drag announce nothing

        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(120, 200));
        QCOMPARE(c.selected, -1);
        QCOMPARE(curve.count(), 1);
        QCOMPARE(redraw.count(), 1);
        // The curve goes out before the redraw request, so a receiver of the redraw can already
        // work with the new curve.
        QCOMPARE(order, QStringList({"curve", "redraw"}));
        const QList<QVariant> args = curve.takeFirst();
        QVERIFY(sameSamples(samplesOf(args[0]), c.spline.samples));
        QCOMPARE(int(samplesOf(args[0]).size()), 256);
        QCOMPARE(args[1].toFloat(), 255.0f);
        QCOMPARE(args[2].toFloat(), 0.0f);
        // The mode of the edited curve travels with the samples.
        QCOMPARE(args[3].toInt(), int(TF_R));
        QCOMPARE(args[4].toInt(), 0);
        // Only the edited mode's curve changed.
        QVERIFY(onDefaultRamp(w->curves[TF_G - 1].spline.samples));
    }

    void rightPressInsertsInsideTheGraphOnly()
    {
        QSignalSpy curve(w, &QtHistogram::hist_tfunc_signal);
        TransferCurve& c = w->curves[TF_R - 1];
        QTest::mousePress(w, Qt::RightButton, {}, QPoint(5, 5)); // (-27, -27): outside
        QCOMPARE(int(c.spline.controlPoints.size()), 4);
        QTest::mouseRelease(w, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(curve.count(), 1); // a right release announces even without a change

        // x = 128 falls between the points at 64 and 192, so the new point takes index 2, which is
        // also what must be selected.
        QTest::mousePress(w, Qt::RightButton, {}, pixelOf(128, 40));
        QCOMPARE(int(c.spline.controlPoints.size()), 5);
        QCOMPARE(c.selected, 2);
        drag(w, pixelOf(133, 48), Qt::RightButton); // the new point can be dragged at once
        QCOMPARE(c.spline.controlPoints[2].x, 133.0f);
        QTest::mouseRelease(w, Qt::RightButton, {}, pixelOf(133, 48));
        QCOMPARE(curve.count(), 2);
        QVERIFY(sameSamples(samplesOf(curve.last()[0]), c.spline.samples));
    }

    void middleButtonDeletesWithoutAnnouncing()
    {
        QSignalSpy curve(w, &QtHistogram::hist_tfunc_signal);
        QSignalSpy redraw(w, &QtHistogram::hist_redraw_signal);
        TransferCurve& c = w->curves[TF_R - 1];

        // Hits the point at (64, 192) squarely, so it is the minimum of four, and not a miss, that
        // keeps it.
        QTest::mousePress(w, Qt::MiddleButton, {}, pixelOf(64, 192));
        QCOMPARE(int(c.spline.controlPoints.size()), 4); // four points: nothing removed

        c.insertPoint(128, 128);
        // Ensures nothing is selected before the press, so the -1 checked below belongs to the
        // middle button's own handling.
        c.selected = -1;
        QTest::mousePress(w, Qt::MiddleButton, {}, pixelOf(128, 128));
        QCOMPARE(int(c.spline.controlPoints.size()), 4);
        QCOMPARE(c.selected, -1);
        QTest::mouseRelease(w, Qt::MiddleButton, {}, pixelOf(128, 128));
        QCOMPARE(curve.count(), 0);
        QCOMPARE(redraw.count(), 0);

        // A release of the middle button while the left one is held still finishes the edit.
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pixelOf(10, 10)), QPointF(pixelOf(10, 10)),
                            Qt::MiddleButton, Qt::LeftButton, Qt::NoModifier);
        // The event releases the middle button while its held set still contains the left. The
        // handler therefore looks at the held buttons too, since the plain middle release above
        // announced nothing.
        QApplication::sendEvent(w, &release);
        QCOMPARE(curve.count(), 1);
    }

    void draggingAnInnerPointOffTheGraphDeletesItOnRelease()
    {
        QSignalSpy curve(w, &QtHistogram::hist_tfunc_signal);
        TransferCurve& c = w->curves[TF_R - 1];
        c.insertPoint(128, 128);
        c.selected = -1;

        QTest::mousePress(w, Qt::LeftButton, {}, pixelOf(128, 128));
        drag(w, QPoint(160, 30), Qt::LeftButton); // (128, -2): above the graph
        QCOMPARE(c.pendingFlag, 1);
        // The lifted point leaves the curve at once and is kept aside, so the curve already shows
        // how it would look without it.
        QCOMPARE(int(c.spline.controlPoints.size()), 4);

        // The lifted point shows as a yellow outline square apart from the curve.
        const QImage img = render();
        // The rectangle covers rows 26 to 29, above the graph's top at row 32, where no part of
        // the curve itself can be counted.
        QVERIFY(countPixels(img, QColor(255, 255, 0), QRect(155, 26, 10, 4)) >= 4);

        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(160, 30));
        QCOMPARE(c.pendingFlag, 0);
        QCOMPARE(int(c.spline.controlPoints.size()), 4);
        QCOMPARE(curve.count(), 1);
        // The announced samples are those of the curve after the point was dropped, back on the
        // straight ramp.
        QVERIFY(onDefaultRamp(samplesOf(curve.first()[0])));
        QCOMPARE(countPixels(render(), QColor(255, 255, 0), QRect(0, 0, kSide, kSide)), 0);
    }

    void withFourPointsADragStaysInsideTheGraph()
    {
        TransferCurve& c = w->curves[TF_R - 1];
        QTest::mousePress(w, Qt::LeftButton, {}, pixelOf(64, 192));
        // Curve y = 300 is below the graph's edge at 256. With just four points the drag may not
        // lift the point, so y is clamped to 256 instead.
        drag(w, pixelOf(64, 300), Qt::LeftButton);
        QCOMPARE(c.pendingFlag, 0);
        QCOMPARE(c.spline.controlPoints[1].y, 256.0f);
        QTest::mouseRelease(w, Qt::LeftButton, {}, pixelOf(64, 300));
        QCOMPARE(int(c.spline.controlPoints.size()), 4);
    }

    void editingLuminanceCopiesTheCurveIntoRedGreenAndBlue()
    {
        w->setMode(TF_L);
        QTest::mousePress(w, Qt::LeftButton, {}, pixelOf(64, 192));
        drag(w, pixelOf(64, 100), Qt::LeftButton);
        QVERIFY(onDefaultRamp(w->curves[TF_R - 1].spline.samples)); // not before the release
        QTest::mouseRelease(w, Qt::LeftButton, {}, pixelOf(64, 100));
        // The copy happens at the release: until then the other curves keep their ramps, as
        // checked above.
        for (int m : {TF_R, TF_G, TF_B})
            QVERIFY(sameControlPoints(w->curves[m - 1], w->curves[TF_L - 1]));
        for (int m : {TF_LA, TF_RA, TF_GA, TF_BA})
            QVERIFY(onDefaultRamp(w->curves[m - 1].spline.samples));

        // TF_LA feeds its own group of three. The last check makes sure that the group filled from
        // TF_L was not overwritten.
        w->setMode(TF_LA);
        QTest::mousePress(w, Qt::LeftButton, {}, pixelOf(192, 64));
        drag(w, pixelOf(192, 10), Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton, {}, pixelOf(192, 10));
        for (int m : {TF_RA, TF_GA, TF_BA})
            QVERIFY(sameControlPoints(w->curves[m - 1], w->curves[TF_LA - 1]));
        QVERIFY(!sameControlPoints(w->curves[TF_R - 1], w->curves[TF_LA - 1]));
    }

    void aHiddenCurveIgnoresTheMouseAndDoesNotRepaint()
    {
        QSignalSpy curve(w, &QtHistogram::hist_tfunc_signal);
        PaintCounter counter;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Installed after the window is exposed, so the paints of the first showing are not
        // counted.
        w->installEventFilter(&counter);

        w->curveVisible = 0;
        QTest::mousePress(w, Qt::LeftButton, {}, pixelOf(64, 192));
        drag(w, pixelOf(100, 100), Qt::LeftButton);
        QTest::mouseRelease(w, Qt::LeftButton, {}, pixelOf(100, 100));
        QTest::mousePress(w, Qt::RightButton, {}, pixelOf(128, 40));
        // A paint request is delivered later through the event loop, so some time must pass before
        // its absence can be asserted.
        QTest::qWait(50);
        QCOMPARE(w->curves[TF_R - 1].selected, -1);
        QCOMPARE(int(w->curves[TF_R - 1].spline.controlPoints.size()), 4);
        QVERIFY(onDefaultRamp(w->curves[TF_R - 1].spline.samples));
        QCOMPARE(curve.count(), 0);
        QCOMPARE(counter.paints, 0);

        // A visible curve repaints on every move, even without a button held.
        w->curveVisible = 1;
        drag(w, pixelOf(100, 100), Qt::NoButton);
        QTRY_VERIFY(counter.paints > 0);
    }

    void resetParametersCarryTheSixChannelModesInOrder()
    {
        // Each invert flag alone, so a flag sent in another's place shows.
        for (int on = 0; on < TransferModeCount; ++on) {
            for (int m = 0; m < TransferModeCount; ++m) {
                // The value tells both the mode and the field: index 3, for example, holds 31, 32,
                // 33 and 34. An argument taken from the wrong place is then recognisable by its
                // number.
                w->thresholdMin[m] = 10 * m + 1;
                w->thresholdMax[m] = 10 * m + 2;
                w->brightness[m] = 10 * m + 3;
                w->contrast[m] = 10 * m + 4;
                w->invert[m] = m == on;
            }
            QSignalSpy spy(w, &QtHistogram::hist_reset_transfer_function_parameters_signal);
            w->emitResetParameters();
            QCOMPARE(spy.count(), 1);
            const QList<QVariant> a = spy.first();
            // Twelve threshold values, twelve brightness and contrast values and six flags.
            QCOMPARE(a.size(), 30);
            const int channelModes[6] = {TF_R, TF_G, TF_B, TF_RA, TF_GA, TF_BA};
            // For k = 3, TF_RA, the thresholds are arguments 6 and 7, brightness and contrast 18
            // and 19, and the flag 27. TF_L and TF_LA are not sent, so when the set flag is theirs
            // all six flags must be false.
            for (int k = 0; k < 6; ++k) {
                const int m = channelModes[k] - 1;
                QCOMPARE(a[2 * k].toInt(), 10 * m + 1);
                QCOMPARE(a[2 * k + 1].toInt(), 10 * m + 2);
                QCOMPARE(a[12 + 2 * k].toInt(), 10 * m + 3);
                QCOMPARE(a[12 + 2 * k + 1].toInt(), 10 * m + 4);
                QVERIFY2(a[24 + k].toBool() == (m == on), qPrintable(QStringLiteral("flag %1 set, mode %2").arg(on).arg(m)));
                // toBool() would also accept an integer, so the type of the argument is checked
                // separately.
                QCOMPARE(a[24 + k].metaType(), QMetaType::fromType<bool>());
            }
        }
    }

    void syncingParametersCopiesTheAllChannelModeFirst()
    {
        struct Case
        {
            int mode;
            std::vector<int> copied;
            // Modes that must keep their defaults. TF_G belongs to no group source, so it copies
            // nothing, yet the signal is still expected once.
            std::vector<int> untouched;
        } cases[] = {
            {TF_L, {TF_R, TF_G, TF_B}, {TF_RA, TF_GA, TF_BA}},
            {TF_LA, {TF_RA, TF_GA, TF_BA}, {TF_R, TF_G, TF_B}},
            {TF_G, {}, {TF_R, TF_B, TF_RA, TF_GA, TF_BA}},
        };
        for (const Case& k : cases) {
            QtHistogram h(nullptr, "h", 256.0f);
            h.setMode(k.mode);
            const int s = k.mode - 1;
            // None of these equals a default, so a field missed by the copy shows in the
            // comparisons.
            h.brightness[s] = 150, h.contrast[s] = 60, h.thresholdMin[s] = 7, h.thresholdMax[s] = 99;
            h.invert[s] = true;
            QSignalSpy spy(&h, &QtHistogram::hist_reset_transfer_function_parameters_signal);
            h.syncChannelParameters();
            QCOMPARE(spy.count(), 1);
            for (int m : k.copied) {
                QCOMPARE(h.brightness[m - 1], 150);
                QCOMPARE(h.contrast[m - 1], 60);
                QCOMPARE(h.thresholdMin[m - 1], 7);
                QCOMPARE(h.thresholdMax[m - 1], 99);
                QCOMPARE(h.invert[m - 1], true);
            }
            for (int m : k.untouched) {
                QCOMPARE(h.brightness[m - 1], 100);
                QCOMPARE(h.thresholdMax[m - 1], 255);
                QCOMPARE(h.invert[m - 1], false);
            }
        }
    }

    void allCurvesSignalCarriesTheSixChannelCurvesAndTheGraphSize()
    {
        const int channelModes[6] = {TF_R, TF_G, TF_B, TF_RA, TF_GA, TF_BA};
        for (int k = 0; k < 6; ++k) {
            TransferCurve& c = w->curves[channelModes[k] - 1];
            // The ramp would need y = 192 at this point. The values 0 to 100 take all six curves
            // off it and make each one different.
            c.spline.controlPoints[1].y = float(20 * k);
            // Samples do not follow a changed control point by themselves; without this call the
            // signal would carry the old ramp.
            c.spline.compute();
        }
        QSignalSpy spy(w, &QtHistogram::hist_transfer_function_all_signal);
        // The source mode is current now, so a copy made by mistake in emitAllCurves() would turn
        // R, G and B back into ramps.
        w->setMode(TF_L);
        w->emitAllCurves(); // sends as stored, without copying L
        QCOMPARE(spy.count(), 1);
        const QList<QVariant> a = spy.first();
        for (int k = 0; k < 6; ++k)
            QVERIFY(sameSamples(samplesOf(a[k]), w->curves[channelModes[k] - 1].spline.samples));
        QCOMPARE(a[6].toFloat(), 256.0f);
        QCOMPARE(a[7].toFloat(), 0.0f);

        w->syncAndEmitAllCurves(); // copies L into R, G, B first
        QCOMPARE(spy.count(), 2);
        // The curve of TF_L was not altered, so its ramp must have replaced the first three
        // curves.
        for (int k = 0; k < 3; ++k)
            QVERIFY(onDefaultRamp(samplesOf(spy.last()[k])));
        // Argument 4 is TF_GA, which TF_L does not feed, so its altered curve has to survive.
        QVERIFY(!onDefaultRamp(samplesOf(spy.last()[4])));
    }

    void resetsRestoreCurvesParametersAndViewFlags()
    {
        for (int m = 0; m < TransferModeCount; ++m) {
            w->curves[m].insertPoint(100, 30);
            w->brightness[m] = 50;
            w->thresholdMin[m] = 20;
            w->invert[m] = true;
        }
        w->histogramVisible = 0, w->cumulativeVisible = 1, w->curveVisible = 0;
        counts[10] = 5;

        // Resets one mode's curve and parameters, yet also the view flags, which belong to the
        // widget as a whole. Other modes and the counts stay, as checked below.
        w->resetMode(TF_G);
        QCOMPARE(w->histogramVisible, 1);
        QCOMPARE(w->cumulativeVisible, 0);
        QCOMPARE(w->curveVisible, 1);
        QCOMPARE(int(w->curves[TF_G - 1].spline.controlPoints.size()), 4);
        QCOMPARE(w->brightness[TF_G - 1], 100);
        QCOMPARE(w->thresholdMin[TF_G - 1], 0);
        QCOMPARE(w->invert[TF_G - 1], false);
        QCOMPARE(int(w->curves[TF_R - 1].spline.controlPoints.size()), 5);
        QCOMPARE(w->brightness[TF_R - 1], 50);
        QCOMPARE(counts[10], 5.0);

        w->resetAll();
        for (int m = 0; m < TransferModeCount; ++m) {
            QVERIFY(onDefaultRamp(w->curves[m].spline.samples));
            QCOMPARE(w->brightness[m], 100);
            QCOMPARE(w->thresholdMin[m], 0);
            QCOMPARE(w->invert[m], false);
        }
        // resetAll() clears the counts through the shared pointer, so the caller's own array is
        // changed.
        QCOMPARE(counts[10], 0.0);

        w->histogram = nullptr;
        w->resetAll(); // no buffer yet: nothing to clear
    }

    void barsRiseFromTheBottomScaledByTheLargestInnerBin()
    {
        w->setMode(TF_G);
        w->curveVisible = 0;
        counts[100] = 50;
        // Sets the scale: 100 reaches the full 256 units, so the 50 in bin 100 reaches 128 and its
        // bar fills the rows from 128 down. Rows 129 and 126 below test either side of that edge.
        counts[150] = 100;
        counts[0] = 1000; // bins 0 and 255 do not enter the scale...
        counts[255] = 1000;
        const QColor bar(0, 200, 0);
        const QImage img = render();
        QCOMPARE(w->histogramMax, 100.0);
        QVERIFY(near(at(img, 150, 3), bar));   // full height
        QVERIFY(near(at(img, 100, 255), bar)); // half height: 128 units
        QVERIFY(near(at(img, 100, 129), bar));
        QVERIFY(near(at(img, 100, 126), Qt::white));
        QVERIFY(near(at(img, 120, 250), Qt::white)); // an empty bin
        QVERIFY(near(at(img, 150, -3), QColor(128, 128, 128))); // nothing above the graph

        // ...so a larger count there is drawn at full height, clamped to the graph.
        w->thresholdMax[TF_G - 1] = 256; // move the threshold shading off bin 255
        // Row 3 is just under the top of the graph, so a bar found there has full height.
        QVERIFY(near(at(render(), 255, 3), bar));
    }

    void anAllZeroOrMissingHistogramDrawsNoBars()
    {
        w->curveVisible = 0;
        w->cumulativeVisible = 1;
        const QImage zero = render();
        // The maximum falls back to 1 when no inner bin has a count, so scaling does not divide by
        // zero.
        QCOMPARE(w->histogramMax, 1.0);
        // The area stays two pixels inside the graph's edge. Bars of this mode and the cumulative
        // curve are both red, so one count rules out both.
        QCOMPARE(countPixels(zero, QColor(255, 0, 0), QRect(34, 34, 250, 250)), 0); // no bars, no cumulative curve
        w->histogram = nullptr;
        // A null buffer must give the same picture as a buffer of zeros, pixel for pixel.
        QCOMPARE(render(), zero);
    }

    void logScaleReachesFullHeightAtTheLargestInnerCount()
    {
        w->setMode(TF_B);
        w->curveVisible = 0;
        w->logScale = 1;
        counts[40] = 1;       // the smallest log: height 0
        counts[60] = 1000;    // the largest: full height
        // The square root of 1000, whose logarithm is half that of 1000. The bar is 128 units
        // high, so row 131 is filled and row 125 is not.
        counts[80] = 31.6228; // half way in logs
        const QColor bar(0, 0, 255);
        const QImage img = render();
        QVERIFY(near(at(img, 60, 3), bar));
        QVERIFY(near(at(img, 40, 254), Qt::white));
        QVERIFY(near(at(img, 80, 254), bar));
        QVERIFY(near(at(img, 80, 131), bar));
        QVERIFY(near(at(img, 80, 125), Qt::white));
    }

    // With every non-empty inner bin of one count the logarithms have no
    // range; those bins used to get 0/0 and vanish.
    void logScaleWithOneCountDrawsNonEmptyBinsAtFullHeight()
    {
        w->setMode(TF_B);
        w->curveVisible = 0;
        w->logScale = 1;
        for (int i = 10; i <= 20; ++i)
            counts[i] = 7;
        const QImage img = render();
        QVERIFY(near(at(img, 15, 3), QColor(0, 0, 255)));
        // An empty bin stays empty; the full height given to a single count must not spread to it.
        QVERIFY(near(at(img, 25, 3), Qt::white));
    }

    // With counts only in bins 0 and 255 no inner bin sets the log range,
    // which stayed reversed (0 below ln 2^30): a larger count there was drawn
    // shorter, a million background voxels at a third of the graph.
    void logScaleWithOnlyTheExcludedBinsFilledDrawsThemAtFullHeight()
    {
        w->setMode(TF_G);
        w->curveVisible = 0;
        w->logScale = 1;
        w->thresholdMax[TF_G - 1] = 256; // move the threshold shading off bin 255
        const QColor bar(0, 200, 0);
        // Both counts are the only ones present in their turn, so the bar has to be full height
        // for the large and the small one alike.
        for (double c : {1e6, 10.0}) {
            counts[255] = c;
            const QImage img = render();
            QVERIFY2(near(at(img, 255, 3), bar), qPrintable(QString::number(c)));
            QVERIFY(near(at(img, 120, 3), Qt::white));
        }
    }

    void thresholdShadingCoversTheValuesOutsideTheWindow()
    {
        w->curveVisible = 0;
        w->thresholdMin[TF_R - 1] = 100;
        w->thresholdMax[TF_R - 1] = 200;
        const QColor shaded(255, 127, 127); // red at alpha 128 over white
        QImage img = render();
        QVERIFY(near(at(img, 50, 10), shaded));
        // Inside the window from 100 to 200 the background stays white.
        QVERIFY(near(at(img, 150, 10), Qt::white));
        QVERIFY(near(at(img, 230, 10), shaded));

        // Both thresholds at one value: the shading covers the whole graph.
        w->thresholdMin[TF_R - 1] = 120;
        // An empty window leaves no value inside it, so both sides of 120 are shaded.
        w->thresholdMax[TF_R - 1] = 120;
        img = render();
        QVERIFY(near(at(img, 50, 10), shaded));
        QVERIFY(near(at(img, 150, 10), shaded));
    }

    void cumulativeCurveClimbsWhereTheCountsAre()
    {
        w->setMode(TF_L);
        w->curveVisible = 0;
        // Without the bars the cumulative curve is the only thing left to sample.
        w->histogramVisible = 0;
        w->cumulativeVisible = 1;
        counts[100] = 10;
        const QImage img = render();
        const QColor red(255, 0, 0);
        // Flat along the bottom up to bin 99, one step to the top at bin 100.
        QVERIFY(countPixels(img, red, QRect(kOrigin + 98, kOrigin + 128, 4, 1)) >= 1);
        // Beyond the step the curve runs along the top edge, so the column at 150 has no red
        // between the edges.
        QVERIFY(countPixels(img, red, QRect(kOrigin + 150, kOrigin + 1, 1, 254)) == 0);
        // A thin line on the border between two pixel rows may land in either, so both are
        // accepted here and at the top.
        QVERIFY(near(at(img, 50, 256), red) || near(at(img, 50, 255), red));
        QVERIFY(near(at(img, 200, 0), red) || near(at(img, 200, 1), red));
    }

    void theCurveIsDrawnInTheModeColourOverTheGraph()
    {
        w->setMode(TF_G);
        // A small square rather than one pixel, because smoothing may shift the darkest pixel of
        // the line by one.
        const QRect aroundCurve(kOrigin + 99, kOrigin + 155, 3, 3); // the ramp passes (100, 156)
        QImage img = render();
        // Two pixels off the centre, still inside the filled marker and clear of the black curve
        // line through its middle.
        QVERIFY(near(at(img, 62, 190), QColor(0, 255, 0))); // the marker of (64, 192)
        QVERIFY(countPixels(img, Qt::black, aroundCurve) >= 1);
        w->curveVisible = 0;
        img = render();
        // The same pixels lose both the marker and the line once the curve is hidden, which shows
        // that they came from the curve.
        QVERIFY(near(at(img, 62, 190), Qt::white));
        QCOMPARE(countPixels(img, Qt::black, aroundCurve), 0);
    }
};

// Provides main() with a QApplication, which must exist before init() creates the first widget.
QTEST_MAIN(tst_QtHistogram)
#include "tst_QtHistogram.moc"
