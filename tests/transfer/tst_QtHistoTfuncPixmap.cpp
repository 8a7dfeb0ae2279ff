// The 16-bit curve widget: its graph units, mouse edits at known pixels
// against curve coordinates, when a release announces a remap, and that
// filling the 65,536 bars column by column draws the same pixels as filling
// them one by one.
#include "QtHistoTfuncPixmap.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A 400 x 400 widget: one pixel is 204.8 graph units and the graph's
// top-left corner lies at pixel (40, 40).
std::unique_ptr<QtHistoTfuncPixmap> widget()
{
    // The full width of 81920 units spread over 400 pixels gives 204.8 units per pixel, the factor
    // behind every coordinate in these tests.
    auto w = std::make_unique<QtHistoTfuncPixmap>(65536.0f);
    w->resize(400, 400);
    return w;
}

// Delivers the event directly and returns after the widget has handled it, so the curve can be
// inspected at once. The held buttons are those down after the event.
void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPointF at)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
// Qt includes the button just pressed in the held set, and a release below no longer contains its
// own button.
void press(QWidget* w, Qt::MouseButton b, QPointF at) { mouse(w, QEvent::MouseButtonPress, b, b, at); }
void move(QWidget* w, Qt::MouseButtons held, QPointF at) { mouse(w, QEvent::MouseMove, Qt::NoButton, held, at); }
void release(QWidget* w, Qt::MouseButton b, QPointF at) { mouse(w, QEvent::MouseButtonRelease, b, Qt::NoButton, at); }

// Leaves out z, which the mouse does not edit. In these coordinates y grows downward, as on the
// screen.
std::vector<QPointF> points(const QtHistoTfuncPixmap& w)
{
    std::vector<QPointF> out;
    for (const Vector& v : w.curve.spline.controlPoints)
        out.emplace_back(v.x, v.y);
    return out;
}

QImage render(QtHistoTfuncPixmap& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    // Magenta fills the image first, so an area the widget does not paint gives a defined colour
    // instead of leftover memory.
    image.fill(Qt::magenta);
    QPainter p(&image);
    w.paint(p);
    return image;
}

} // namespace

class tst_QtHistoTfuncPixmap : public QObject
{
    Q_OBJECT

private slots:
    void graphUnitsOfA65536Graph()
    {
        const auto w = widget();
        // The graph plus a border of one eighth on both sides: 65536 + 2 * 8192 = 81920.
        QCOMPARE(w->extent, 81920.0f);
        QCOMPARE(w->border, 8192.0f);
        // Two pixels at this widget size.
        QCOMPARE(w->lineWidth, 409.6f);
        // The pick radius in graph units, about 6.4 pixels here.
        QCOMPARE(w->curve.radius, 1310.0f);
        QCOMPARE(w->thresholdMax, 65536);
        QCOMPARE(w->histogram.size(), std::size_t(65536));
        QCOMPARE(w->curve.spline.samples.size(), std::size_t(65536));
        QCOMPARE(points(*w), (std::vector<QPointF>{{0, 65536}, {16384, 49152}, {49152, 16384}, {65536, 0}}));
        QVERIFY(w->hasMouseTracking());
        QCOMPARE(w->logScale, 1);
        QCOMPARE(w->remapOnTheFly, 1);
    }

    // A pixel p becomes p * 204.8 - 8192. Pixel 120 gives 16384 and pixel 280 gives 49152, which
    // is the second default point.
    void mouseEditsLandOnTheseCurveCoordinates()
    {
        const struct Case
        {
            const char* what;
            std::function<void(QtHistoTfuncPixmap*)> act;
            std::vector<QPointF> expected;
        } cases[] = {
            {"a left drag moves the picked point (120, 280 is point 1)",
             [](QtHistoTfuncPixmap* w) {
                 press(w, Qt::LeftButton, {120, 280});
                 // Pixel 130 gives 18432 and pixel 270 gives 47104, the coordinates expected for
                 // the moved point.
                 move(w, Qt::LeftButton, {130, 270});
                 release(w, Qt::LeftButton, {130, 270});
             },
             {{0, 65536}, {18432, 47104}, {49152, 16384}, {65536, 0}}},
            {"a press within the pick radius but not on the point still picks it",
             [](QtHistoTfuncPixmap* w) {
                 // The straight distance is about 1738 units, more than the radius of 1310, so a
                 // circular test would miss the point. Each axis on its own is within reach.
                 press(w, Qt::LeftButton, {126, 274}); // 1228.8 units off in both axes
                 move(w, Qt::LeftButton, {200, 200});
                 release(w, Qt::LeftButton, {200, 200});
             },
             {{0, 65536}, {32768, 32768}, {49152, 16384}, {65536, 0}}},
            {"a right press inserts where it is, truncated toward zero",
             [](QtHistoTfuncPixmap* w) {
                 // Gives 32972.8 and 12492.8 before the fraction is dropped. Rounding to nearest
                 // would yield 32973 and 12493.
                 press(w, Qt::RightButton, {201, 101});
                 release(w, Qt::RightButton, {201, 101});
             },
             {{0, 65536}, {16384, 49152}, {32972, 12492}, {49152, 16384}, {65536, 0}}},
            {"a middle press deletes an inner point of five",
             [](QtHistoTfuncPixmap* w) {
                 // A fifth point comes first, because a curve of four refuses to lose one, as the
                 // case after this shows.
                 press(w, Qt::RightButton, {200, 100});
                 release(w, Qt::RightButton, {200, 100});
                 press(w, Qt::MiddleButton, {120, 280});
                 release(w, Qt::MiddleButton, {120, 280});
             },
             {{0, 65536}, {32768, 12288}, {49152, 16384}, {65536, 0}}},
            {"a middle press keeps four points",
             [](QtHistoTfuncPixmap* w) { press(w, Qt::MiddleButton, {120, 280}); },
             {{0, 65536}, {16384, 49152}, {49152, 16384}, {65536, 0}}},
            {"a point dragged above the graph and released there is gone",
             [](QtHistoTfuncPixmap* w) {
                 press(w, Qt::RightButton, {200, 100});
                 // Pixel 20 lies at -4096, above the graph. The right press that inserted the
                 // point has also selected it, so the drag needs no second press.
                 move(w, Qt::RightButton, {200, 20});
                 // On failure this returns from the lambda alone; the checks in the loop still
                 // run.
                 QCOMPARE(w->curve.pendingFlag, 1);
                 release(w, Qt::RightButton, {200, 20});
             },
             {{0, 65536}, {16384, 49152}, {49152, 16384}, {65536, 0}}},
            {"a lifted point dragged back before the release stays",
             [](QtHistoTfuncPixmap* w) {
                 press(w, Qt::RightButton, {200, 100});
                 move(w, Qt::RightButton, {200, 20});
                 // Pixel 120 is y = 16384, inside the graph again. Whether the point is dropped is
                 // settled at the release, by where it is then.
                 move(w, Qt::RightButton, {200, 120});
                 release(w, Qt::RightButton, {200, 120});
             },
             {{0, 65536}, {16384, 49152}, {32768, 16384}, {49152, 16384}, {65536, 0}}},
            {"with the curve hidden nothing changes",
             [](QtHistoTfuncPixmap* w) {
                 w->curveVisible = 0;
                 press(w, Qt::RightButton, {200, 100});
                 move(w, Qt::RightButton, {210, 110});
                 press(w, Qt::LeftButton, {120, 280});
                 move(w, Qt::LeftButton, {200, 200});
                 release(w, Qt::LeftButton, {200, 200});
             },
             {{0, 65536}, {16384, 49152}, {49152, 16384}, {65536, 0}}},
        };
        for (const Case& c : cases) {
            // A new widget for every case, so no edit or selection leaks into the next.
            const auto w = widget();
            c.act(w.get());
            QVERIFY2(points(*w) == c.expected, c.what);
            QCOMPARE(w->curve.pendingFlag, 0);
            // The lookup table must keep one entry per graph unit, however many control points the
            // edit left.
            QCOMPARE(w->curve.spline.samples.size(), std::size_t(65536));
        }
    }

    void aReleaseAnnouncesTheEditOnlyWhenRemappingOnTheFly()
    {
        // A flag of -1 counts as off: an announcement needs exactly 1. The last case shows that a
        // hidden curve announces nothing even with the flag set.
        const struct
        {
            int flag;
            Qt::MouseButton button;
            int curveVisible;
            int emitted;
        } cases[] = {{1, Qt::LeftButton, 1, 1}, {1, Qt::RightButton, 1, 1}, {1, Qt::MiddleButton, 1, 0},
                     {0, Qt::LeftButton, 1, 0},  {-1, Qt::LeftButton, 1, 0}, {1, Qt::LeftButton, 0, 0}};
        for (const auto& c : cases) {
            const auto w = widget();
            w->remapOnTheFly = c.flag;
            w->curveVisible = c.curveVisible;
            QSignalSpy spy(w.get(), &QtHistoTfuncPixmap::tfunc_remapsignal);
            // Each case selects the second point with the left button. The release may name
            // another button, so a right release ends a left selection too.
            press(w.get(), Qt::LeftButton, {120, 280});
            release(w.get(), c.button, {120, 280});
            // After a middle release the point stays selected. With the curve hidden the press
            // selected nothing, so -1 is expected there as well.
            QCOMPARE(spy.count(), c.emitted);
            // The selection ends with any release of the left or right button.
            QCOMPARE(w->curve.selected, c.curveVisible == 1 && c.button == Qt::MiddleButton ? 1 : -1);
        }
        const auto w = widget();
        QSignalSpy spy(w.get(), &QtHistoTfuncPixmap::tfunc_remapsignal);
        // The flag is 1 after construction, so this call emits. The second, with the flag at 0,
        // must not, which leaves one signal.
        w->remapIfOnTheFly();
        w->remapOnTheFly = 0;
        w->remapIfOnTheFly();
        QCOMPARE(spy.count(), 1);
    }

    void aHiddenCurveRepaintsNothingOnAMove()
    {
        const auto w = widget();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Lets the paints caused by showing the window finish before counting begins.
        QCoreApplication::processEvents();
        int paints = 0;
        struct Counter : QObject
        {
            int* n;
            explicit Counter(int* n_) : n(n_) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*n;
                // Passes the event on, so the widget still paints while it is being counted.
                return false;
            }
        } counter(&paints);
        w->installEventFilter(&counter);
        w->curveVisible = 0;
        move(w.get(), Qt::NoButton, {200, 200});
        // update() merely posts a paint, so a pending one has to be delivered before a count of
        // zero means anything.
        QCoreApplication::processEvents();
        QCOMPARE(paints, 0);
        w->curveVisible = 1;
        move(w.get(), Qt::NoButton, {201, 200});
        QTRY_VERIFY(paints > 0);
        w->removeEventFilter(&counter);
    }

    void barsByColumnOrOneByOneGiveTheSamePixels()
    {
        const auto w = widget();
        // A repeatable uneven pattern with values up to 1998. Every third bin is empty, so gaps
        // between bars are compared too.
        for (std::size_t i = 0; i < w->histogram.size(); ++i)
            w->histogram[i] = double((i * 7919u) % 1000u) * double(i % 3u);
        w->histogram[0] = 1e9;
        w->cumulativeVisible = 1;
        // At 400 pixels one column covers 204.8 bins. The second size is neither square nor a
        // round fraction of the graph, so bar edges fall at other places within the pixels.
        for (int log : {1, 0}) {
            w->logScale = log;
            w->resize(log == 1 ? QSize(400, 400) : QSize(333, 257));
            w->batchBars = true;
            // Between the two renderings just the batching flag changes, so any difference in
            // pixels comes from how the bars are filled.
            const QImage batched = render(*w);
            w->batchBars = false;
            QCOMPARE(render(*w), batched);
        }
    }

    void barsThresholdsAndScaleOnTheImage()
    {
        const auto w = widget();
        // Keeps the curve and its markers from covering the sampled pixels.
        w->curveVisible = 0;
        // Bins 32768 .. 36863 fill pixel columns 200 .. 219 (grid lines every 40 pixels).
        for (int i = 32768; i < 36864; ++i)
            w->histogram[std::size_t(i)] = 5.0;
        w->thresholdMin = 16384;
        // With a linear scale and 5 as the largest count, each filled bin reaches the full height,
        // so row 190 is inside the bars.
        w->logScale = 0;
        QImage image = render(*w);
        QCOMPARE(w->histogramMax, 5.0);
        QCOMPARE(image.pixel(213, 190), qRgb(32, 32, 32));
        QCOMPARE(image.pixel(303, 190), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(20, 190), qRgb(128, 128, 128)); // the border
        const QRgb shaded = image.pixel(83, 190);            // left of the minimum threshold
        // The shading is translucent over white, so a range is accepted rather than one blended
        // value. Pixel 83 is at about 8806 units, below the threshold of 16384.
        QVERIFY(qRed(shaded) > 180 && qRed(shaded) < 200);
        // The same bars are now drawn in a lighter grey, 64 instead of 32.
        w->opacityCurve = 1;
        w->logScale = 1; // every non-empty bin holds one count: full height
        image = render(*w);
        QCOMPARE(image.pixel(213, 190), qRgb(64, 64, 64));

        // Only bin 0 filled: nothing else to scale by, the maximum is taken as 1.
        const auto b = widget();
        b->histogram[0] = 1000.0;
        // The maximum is worked out while painting, so a rendering has to come before the check.
        render(*b);
        QCOMPARE(b->histogramMax, 1.0);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_QtHistoTfuncPixmap)
#include "tst_QtHistoTfuncPixmap.moc"
