// The 16-bit editor page: its state after the build step, the exact signals
// (remaps, brightness and contrast, inversion) each control sends with and
// without remapping on the fly, and its ".tf2" files: save and load, the
// extension and drop-name rules, and loads that fail or bring their own
// thresholds.
#include "FileDialogue.h"
#include "QtButtonGroupBox.h"
#include "QtHistoTfuncPixmap.h"
#include "QtTransferFuncDialogue.h"
#include "QtTransferFuncWidget.h"
#include "RecordingFeedback.h"
#include "TransferFileText.h"
#include "TransferFunction16File.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Checks the shape a reset leaves: four points on the falling line x + y = 65536, for instance
// (16384, 49152). The exact comparisons work because these whole numbers have exact floating-point
// forms. The size check also demands a rebuilt sample table, so restored points alone are not
// enough.
bool onDefaultRamp(const QtHistoTfuncPixmap* w)
{
    const std::vector<Vector>& p = w->curve.spline.controlPoints;
    return p.size() == 4 && p[0].x == 0 && p[0].y == 65536 && p[1].x == 16384 && p[1].y == 49152 &&
           p[2].x == 49152 && p[2].y == 16384 && p[3].x == 65536 && p[3].y == 0 &&
           w->curve.spline.samples.size() == 65536;
}

// Sends the press and the release straight to the widget. sendEvent returns only after the
// handlers have run, so callers can check the results at once, even on a curve that is hidden.
void clickAt(QWidget* w, Qt::MouseButton b, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// The file is flushed and closed when f goes out of scope, so it can be loaded as soon as this
// returns. A failed QVERIFY leaves only this helper; the calling test carries on with the failure
// recorded.
void writeFile(const QString& name, const std::string& text)
{
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.data(), qint64(text.size()));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each test. Most tests drive the real controls of the page and then compare the log of
// received signals with an exact list, so a surplus signal fails as surely as a missing one.
class tst_QtTransferFuncWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<QtTransferFuncWidget> page;
    QStringList log; // every signal of the page, in order
    // One entry per remap, in the order luminance minimum, luminance maximum, opacity minimum,
    // opacity maximum.
    QList<QList<int>> remapThresholds;
    // Lives as long as the test object, not as long as one test. Files written by one test stay
    // there for later ones, and calling init() again does not remove them.
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QtHistoTfuncPixmap* opa() const { return page->opacityWidget; }
    QtHistoTfuncPixmap* lum() const { return page->luminanceWidget; }

    // Calls a slot by its bare name, without parentheses, through the meta-object. The page lives
    // in the same thread, so the call is direct and the slot has finished on return. A name that
    // matches no slot fails the QVERIFY.
    void invoke(const char* slot) { QVERIFY(QMetaObject::invokeMethod(page.get(), slot)); }
    // A finished drag of a point on the opacity curve.
    void editCurve(QtHistoTfuncPixmap* w)
    {
        // The fixed size keeps (200, 100) inside the widget and at the same place on the curve,
        // whatever the layout had given it.
        w->resize(400, 400);
        clickAt(w, Qt::RightButton, {200, 100});
    }

private slots:
    void initTestCase() { registerVectorMetaTypes(); }

    // Also called by hand inside tests that need a fresh page halfway. Assigning the new page
    // destroys the old one along with its connections, so no signal is logged twice.
    void init()
    {
        page = std::make_unique<QtTransferFuncWidget>(nullptr, "transfertab");
        page->create();
        log.clear();
        remapThresholds.clear();
        // Connected after create(), so anything sent while the page is being built stays out of
        // the log. The entry is added before the size checks, because a failed QCOMPARE returns
        // from the lambda and the remap would otherwise go uncounted.
        connect(page.get(), &QtTransferFuncWidget::tfunc_remap16bit_signal, this,
                [this](int minL, int maxL, const std::vector<Vector>& l, int minO, int maxO,
                       const std::vector<Vector>& o) {
                    log << QStringLiteral("remap");
                    remapThresholds << QList<int>{minL, maxL, minO, maxO};
                    QCOMPARE(l.size(), std::size_t(65536));
                    QCOMPARE(o.size(), std::size_t(65536));
                });
        connect(page.get(), &QtTransferFuncWidget::tfunc_brightcontrast_signal, this,
                [this](int m, int b, int c) { log << QStringLiteral("bc %1 %2 %3").arg(m).arg(b).arg(c); });
        connect(page.get(), &QtTransferFuncWidget::tfunc_invert_signal, this,
                [this](int m, int t) { log << QStringLiteral("invert %1 %2").arg(m).arg(t); });
    }

    void cleanup()
    {
        // Handlers installed by the tests may hold references to local variables of the test,
        // which are gone by now, so none may stay installed. Qt Test runs this after a failed test
        // as well.
        FileDialogue::install({});
        page.reset();
    }

    void theBuildStepLeavesTheOpacityCurveShown()
    {
        // The page marks the opacity curve with 1, as does opacityCurve below, but the signals
        // number the curves from 1: luminance is 1 and opacity is 2. That is why the other tests
        // expect "bc 2" and "invert 2" while opacity is shown.
        QCOMPARE(page->channelMode, 1);
        QVERIFY(lum()->isHidden());
        QVERIFY(!opa()->isHidden());
        QCOMPARE(lum()->opacityCurve, 0);
        QCOMPARE(opa()->opacityCurve, 1);
        QCOMPARE(lum()->remapOnTheFly, 1);
        QCOMPARE(opa()->remapOnTheFly, 1);
        QCOMPARE(page->thresholdMinLabel->text(), QStringLiteral("Min. Threshold:\t0"));
        QCOMPARE(page->thresholdMaxLabel->text(), QStringLiteral("Max Threshold:\t65535"));
        QCOMPARE(opa()->thresholdMax, 65535);
        QCOMPARE(lum()->thresholdMax, 65536); // until the first reset
        // With this button disabled, a user cannot switch to the luminance curve, so the tests
        // reach it through lum() instead.
        QVERIFY(!page->luminanceButton->isEnabled());
        QVERIFY(page->opacityButton->isChecked());
        QVERIFY(!page->applyGroup->isEnabled());
        QVERIFY(page->onTheFlyCheck->isChecked());
        QVERIFY(page->logScaleCheck->isChecked());
        QVERIFY(page->histogramCheck->isChecked() && page->curveCheck->isChecked());
        QVERIFY(!page->cumulativeCheck->isChecked());
        QCOMPARE(page->thresholdMaxSlider->maximum(), 65535);
        QCOMPARE(page->brightnessSlider->value(), 100);
        QVERIFY(page->findChild<QPushButton*>("restall"));
        QVERIFY(page->findChild<QPushButton*>("apply"));

        QtTransferFuncDialogue d(nullptr, "QtTransferFuncDialogue", false);
        QCOMPARE(d.windowTitle(), QStringLiteral("Transfer Function Editor"));
        QCOMPARE(d.tabWidget->tabText(0), QStringLiteral("Transfer Function"));
        QCOMPARE(d.page->objectName(), QStringLiteral("transfertab"));
        QCOMPARE(d.size(), QSize(780, 700));
    }

    // The actions capture this and not the page, so they look up page when they run and find the
    // one that init() has just made for their case. Capturing the page pointer itself would leave
    // them with a destroyed object.
    void eachActionSendsTheseSignals()
    {
        const struct Case
        {
            const char* what;
            bool onTheFly;
            std::function<void()> act;
            QStringList expected;
        } cases[] = {
            {"a finished curve edit", true, [this] { editCurve(opa()); }, {"remap"}},
            {"an edit of the hidden luminance curve", true, [this] { editCurve(lum()); }, {"remap"}},
            {"the minimum threshold", true, [this] { page->thresholdMinSlider->setValue(100); }, {"remap"}},
            {"the maximum threshold", true, [this] { page->thresholdMaxSlider->setValue(9000); }, {"remap"}},
            {"Reset All", true, [this] { QTest::mouseClick(page->resetAllButton, Qt::LeftButton); },
             {"bc 1 100 100", "bc 2 100 100", "remap"}},
            {"Reset Current", true, [this] { QTest::mouseClick(page->resetCurrentButton, Qt::LeftButton); },
             {"bc 2 100 100", "remap"}},
            {"Invert Current twice", true,
             [this] {
                 // Both clicks are expected to send the same message; the second one does not
                 // announce a return to normal.
                 QTest::mouseClick(page->invertButton, Qt::LeftButton);
                 QTest::mouseClick(page->invertButton, Qt::LeftButton);
             },
             {"invert 2 3", "invert 2 3"}},
            {"brightness then contrast", true,
             [this] {
                 // The sent values mirror the sliders around 100, as 200 minus the slider value:
                 // brightness 50 goes out as 150 and contrast 170 as 30. The second signal repeats
                 // the brightness, since each one carries both values.
                 page->brightnessSlider->setValue(50);
                 page->contrastSlider->setValue(170);
             },
             {"bc 2 150 100", "bc 2 150 30"}},
            {"the histogram", true, [this] { page->tfunc_16bit_histogram_slot(nullptr, nullptr); }, {}},
            {"a curve edit without on-the-fly", false, [this] { editCurve(opa()); }, {}},
            {"thresholds without on-the-fly", false,
             [this] {
                 page->thresholdMinSlider->setValue(100);
                 page->thresholdMaxSlider->setValue(9000);
             },
             {}},
            {"Reset All without on-the-fly", false,
             [this] { QTest::mouseClick(page->resetAllButton, Qt::LeftButton); }, {"bc 1 100 100", "bc 2 100 100"}},
            {"Apply", false, [this] { QTest::mouseClick(page->applyButton, Qt::LeftButton); }, {"remap"}},
        };
        for (const Case& c : cases) {
            init();
            if (!c.onTheFly) {
                // The box starts out checked, so one click turns it off. A real click is used so
                // that the page's own handling runs and enables the Apply group.
                QTest::mouseClick(page->onTheFlyCheck, Qt::LeftButton);
                QVERIFY(page->applyGroup->isEnabled());
            }
            c.act();
            // The message names the case and prints the signals that did arrive, which a plain
            // comparison inside the loop would not tie to a row of the table.
            QVERIFY2(log == c.expected, qPrintable(QStringLiteral("%1: %2").arg(c.what, log.join(", "))));
        }
    }

    // On a fresh page Reset All sends only three signals, because a slider set to the value it
    // already has emits nothing. Here brightness goes from 50 back to 100, which adds the leading
    // "bc 2 100 100". The minimum threshold also moves, from 300 to 0, yet there must still be
    // just one remap.
    void resetAllAfterMovedSlidersReportsEverySliderItMoves()
    {
        page->brightnessSlider->setValue(50);
        page->thresholdMinSlider->setValue(300);
        editCurve(opa());
        log.clear();
        remapThresholds.clear();
        QTest::mouseClick(page->resetAllButton, Qt::LeftButton);
        // Moving the brightness slider back re-sends the shown curve's values.
        QCOMPARE(log, QStringList({"bc 2 100 100", "bc 1 100 100", "bc 2 100 100", "remap"}));
        QCOMPARE(remapThresholds.last(), QList<int>({0, 65535, 0, 65535}));
        QVERIFY(onDefaultRamp(opa()) && onDefaultRamp(lum()));
        QCOMPARE(opa()->brightness, 100);
        QCOMPARE(page->brightnessLabel->text(), QStringLiteral("100%"));
    }

    void theMinimumSnapsBackToTheMaximum()
    {
        page->thresholdMaxSlider->setValue(1000);
        log.clear();
        // 5000 lies above the maximum of 1000, so the slider is put back to 1000. It changes value
        // twice, but only one remap may go out. Equal thresholds are allowed.
        page->thresholdMinSlider->setValue(5000);
        QCOMPARE(page->thresholdMinSlider->value(), 1000);
        QCOMPARE(page->thresholdMinLabel->text(), QStringLiteral("Min. Threshold:\t1000"));
        QCOMPARE(opa()->thresholdMin, 1000);
        QCOMPARE(opa()->thresholdMax, 1000);
        QCOMPARE(log, QStringList({"remap"}));
        // This is a valid move and sends a remap of its own, hence the clearing afterwards. The
        // maximum is then tried below it: 5 must end up as 10.
        page->thresholdMinSlider->setValue(10);
        log.clear();
        page->thresholdMaxSlider->setValue(5);
        QCOMPARE(page->thresholdMaxSlider->value(), 10);
        QCOMPARE(page->thresholdMaxLabel->text(), QStringLiteral("Max Threshold:\t10"));
        QCOMPARE(log, QStringList({"remap"}));
    }

    void onTheFlyClickedTwiceIsBackWhereItStarted()
    {
        // Both curves follow the box, and the Apply group is enabled exactly when the box is off.
        QTest::mouseClick(page->onTheFlyCheck, Qt::LeftButton);
        QCOMPARE(opa()->remapOnTheFly, 0);
        QCOMPARE(lum()->remapOnTheFly, 0);
        QVERIFY(page->applyGroup->isEnabled());
        QTest::mouseClick(page->onTheFlyCheck, Qt::LeftButton);
        QCOMPARE(opa()->remapOnTheFly, 1);
        QCOMPARE(lum()->remapOnTheFly, 1);
        QVERIFY(!page->applyGroup->isEnabled());
    }

    void clickingOpacityAgainKeepsTheMinimumAndOpensTheMaximum()
    {
        page->thresholdMinSlider->setValue(200);
        page->thresholdMaxSlider->setValue(3000);
        log.clear();
        QTest::mouseClick(page->opacityButton, Qt::LeftButton);
        QCOMPARE(opa()->thresholdMin, 200);
        QCOMPARE(opa()->thresholdMax, 65535);
        QCOMPARE(page->thresholdMaxSlider->value(), 65535);
        QCOMPARE(page->thresholdMaxLabel->text(), QStringLiteral("Max Threshold:\t65535"));
        // The maximum slider has moved from 3000 to 65535 with remapping on the fly switched on,
        // and still no remap may be sent. The next check makes sure the flag is on afterwards.
        QCOMPARE(log, QStringList());
        QCOMPARE(opa()->remapOnTheFly, 1);
    }

    void viewSwitchesToggleBothCurves()
    {
        QTest::mouseClick(page->cumulativeCheck, Qt::LeftButton);
        QTest::mouseClick(page->histogramCheck, Qt::LeftButton);
        QTest::mouseClick(page->curveCheck, Qt::LeftButton);
        QTest::mouseClick(page->logScaleCheck, Qt::LeftButton);
        // Cumulative starts off and the other three start on, so one click each gives 1, 0, 0, 0.
        // The hidden curve has to follow too, and changes of view send no signal.
        for (QtHistoTfuncPixmap* w : {lum(), opa()}) {
            QCOMPARE(w->cumulativeVisible, 1);
            QCOMPARE(w->histogramVisible, 0);
            QCOMPARE(w->curveVisible, 0);
            QCOMPARE(w->logScale, 0);
        }
        QCOMPARE(log, QStringList());
    }

    void theHistogramReachesBothCurves()
    {
        // The slot gets a bare pointer without a length, so the array must hold all 65536 counts.
        // The value in the last entry shows up a copy that stops one short.
        std::vector<double> counts(65536, 0.0);
        counts[7] = 3.0;
        counts[65535] = 9.0;
        page->tfunc_16bit_histogram_slot(counts.data(), nullptr);
        QCOMPARE(lum()->histogram, counts);
        QCOMPARE(opa()->histogram, counts);
    }

    void savedDefaultsLoadBackWithOneRemap()
    {
        // A new page has a luminance maximum of 65536; the reset brings it to 65535. Without it
        // the saved file would not match the default set below, in which only the points are
        // filled in.
        QTest::mouseClick(page->resetAllButton, Qt::LeftButton);
        page->tfunc16_setcurrentworkingdir_slot(dir.path());
        QString askedDir, askedFilter;
        FileDialogue::install([&](FileDialogue::Kind, QWidget*, const QString&, const QString& d, const QString& f) {
            askedDir = d;
            askedFilter = f;
            // The name is returned without an extension, so finding curve.tf2 afterwards shows
            // that saving added it.
            return path(QStringLiteral("curve"));
        });
        invoke("save_event");
        QCOMPARE(askedDir, dir.path());
        QCOMPARE(askedFilter, QStringLiteral("*.tf2"));
        QFile saved(path(QStringLiteral("curve.tf2")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        TransferFunction16Set defaults;
        defaults.luminance.points = lum()->curve.spline.controlPoints;
        defaults.opacity.points = opa()->curve.spline.controlPoints;
        QCOMPARE(saved.readAll(), QByteArray::fromStdString(TransferFunction16File::write(defaults)));

        // The new page is moved away from the defaults on both curves and on the slider, so that
        // the checks after loading cannot pass by accident. The saved file is still in dir.
        init();
        editCurve(opa());
        editCurve(lum());
        page->thresholdMinSlider->setValue(500);
        log.clear();
        remapThresholds.clear();
        FileDialogue::install([&](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) {
            return path(QStringLiteral("curve.tf2"));
        });
        invoke("open_event");
        QVERIFY(onDefaultRamp(opa()) && onDefaultRamp(lum()));
        QCOMPARE(log, QStringList({"remap"}));
        QCOMPARE(remapThresholds.last(), QList<int>({0, 65535, 0, 65535}));
        QCOMPARE(page->thresholdMinSlider->value(), 0);
    }

    // A dot in that position counts as an extension, whatever follows it, so "x.tfn" is kept. In
    // "my.curve" the fourth character from the end is "u", so ".tf2" is added, as it is to "ab",
    // which is too short to have one.
    void theSaveExtensionRuleLooksAtTheFourthCharacterFromTheEnd()
    {
        const struct
        {
            const char* given;
            const char* used;
        } cases[] = {{"curve", "curve.tf2"}, {"x.tf2", "x.tf2"}, {"my.curve", "my.curve.tf2"},
                     {"ab", "ab.tf2"},       {"x.tfn", "x.tfn"}};
        for (const auto& c : cases)
            QCOMPARE(TransferFileText::withExtension(QString::fromLatin1(c.given), QStringLiteral(".tf2")),
                     QString::fromLatin1(c.used));
    }

    void aFailedSaveShowsAnErrorBox()
    {
        RecordingFeedback feedback;
        QVERIFY(!page->saveTransferFunctions(path(QStringLiteral("no/such/dir/x.tf2"))));
        QCOMPARE(feedback.messages.size(), std::size_t(1));
        QCOMPARE(feedback.messages[0].title, QStringLiteral("ERROR"));
        FileDialogue::install([](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) {
            // An empty name stands for a cancelled dialogue. Neither saving nor opening may then
            // show a box, so the message count stays at the one from the failed save.
            return QString();
        });
        invoke("save_event");
        invoke("open_event");
        QCOMPARE(feedback.messages.size(), std::size_t(1));
        QCOMPARE(log, QStringList());
    }

    void dropNamesAreMatchedCaseSensitively()
    {
        // 77 serves as a marker: a new page has a minimum of 0, so finding 77 proves the file was
        // loaded. All three files hold the same valid content, so only the name can decide whether
        // a drop is taken.
        TransferFunction16Set s;
        s.opacity.thresholdMin = 77;
        s.opacity.points = opa()->curve.spline.controlPoints;
        for (const char* name : {"DATA.TF2", "data.Tf2", "x.tf2.bak"})
            writeFile(path(QString::fromLatin1(name)), TransferFunction16File::write(s));
        page->dragndrop_slot(path(QStringLiteral("data.Tf2")));
        QCOMPARE(log, QStringList());
        page->dragndrop_slot(path(QStringLiteral("DATA.TF2")));
        QCOMPARE(log, QStringList({"remap"}));
        QCOMPARE(opa()->thresholdMin, 77);

        init();
        QMimeData data;
        // A name that merely contains ".tf2" is accepted, even with another ending. The events are
        // sent by hand, so Qt does not hold back the drop if the enter event is refused; that is
        // why acceptance is checked separately.
        data.setUrls({QUrl::fromLocalFile(path(QStringLiteral("x.tf2.bak")))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page.get(), &dropped);
        QCOMPARE(opa()->thresholdMin, 77);
    }

    void aLoadTakesTheFilesThresholdsAndTurnsOnTheFlyBackOn()
    {
        TransferFunction16Set s;
        s.luminance.thresholdMin = 10;
        s.luminance.thresholdMax = 20;
        s.opacity.thresholdMin = 2000;
        s.opacity.thresholdMax = 50000;
        s.luminance.points = {Vector(0.0f, 65536.0f, 0.0f), Vector(30000.0f, 100.0f, 0.0f),
                              Vector(65536.0f, 0.0f, 0.0f)};
        writeFile(path(QStringLiteral("t.tf2")), TransferFunction16File::write(s)); // opacity: no points

        // This maximum is below the file's minimum of 2000. If the load moved the minimum slider
        // first under the usual snapping rule, it would be thrown back to 1000 and the check for
        // 2000 would fail.
        page->thresholdMaxSlider->setValue(1000);
        QTest::mouseClick(page->onTheFlyCheck, Qt::LeftButton);
        log.clear();
        page->tfunc_loadfile(path(QStringLiteral("t.tf2")));
        QCOMPARE(log, QStringList({"remap"}));
        QCOMPARE(remapThresholds.last(), QList<int>({10, 20, 2000, 50000}));
        // The sliders show the thresholds of the visible opacity curve; the luminance pair 10 and
        // 20 appears only in the remap.
        QCOMPARE(page->thresholdMinSlider->value(), 2000);
        QCOMPARE(page->thresholdMaxSlider->value(), 50000);
        QCOMPARE(page->thresholdMinLabel->text(), QStringLiteral("Min. Threshold:\t2000"));
        QCOMPARE(page->thresholdMaxLabel->text(), QStringLiteral("Max Threshold:\t50000"));
        QVERIFY(page->onTheFlyCheck->isChecked());
        QCOMPARE(lum()->remapOnTheFly, 1);
        QCOMPARE(opa()->remapOnTheFly, 1);
        QVERIFY(!page->applyGroup->isEnabled());
        QCOMPARE(lum()->curve.spline.controlPoints.size(), std::size_t(3));
        QCOMPARE(lum()->curve.spline.samples.size(), std::size_t(65536));
        QVERIFY(onDefaultRamp(opa())); // a curve without points takes the default ramp
    }

    // Each bad file must give one error box and leave the page as it was. In "cut.tf2" the
    // thresholds 4 and 5 are readable before the point list breaks off, so the minimum staying at
    // 123 shows that nothing is applied from a file that fails later on.
    void failedLoadsChangeNothing()
    {
        const struct
        {
            const char* name;
            const char* content; // null: no such file
        } cases[] = {{"missing.tf2", nullptr},
                     {"empty.tf2", ""},
                     {"other.tf2", "L 1 2 3\nTF_L_CONTROL_POINTS 1 2 3 4\n"},
                     {"huge.tf2", "OPACITY_TF_CONTROL_POINTS 2000000000 1 2 3\n"},
                     {"cut.tf2", "OPACITY_THRESHOLD_LEVELS 4 5 OPACITY_TF_CONTROL_POINTS 2 1 2 3 4"}};
        for (const auto& c : cases) {
            init();
            editCurve(opa());
            page->thresholdMinSlider->setValue(123);
            const std::vector<Vector> before = opa()->curve.spline.controlPoints;
            log.clear();
            // A null pointer means no file is written, while "" creates an empty one; the two
            // cases reach the loader differently.
            if (c.content)
                writeFile(path(QString::fromLatin1(c.name)), c.content);
            // Created anew for each case, so the count of one message does not include boxes from
            // earlier rows.
            RecordingFeedback feedback;
            page->tfunc_loadfile(path(QString::fromLatin1(c.name)));
            QCOMPARE(feedback.messages.size(), std::size_t(1));
            QCOMPARE(feedback.messages[0].title, QStringLiteral("ERROR"));
            QCOMPARE(opa()->curve.spline.controlPoints.size(), before.size());
            QCOMPARE(opa()->thresholdMin, 123);
            QVERIFY(onDefaultRamp(lum()));
            QCOMPARE(log, QStringList());
        }
        page->tfunc_loadfile(QString()); // an empty name: nothing at all
        QCOMPARE(log, QStringList());
    }
};

// Supplies main() with the application object that widgets need. The moc file has to be included
// below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(tst_QtTransferFuncWidget)
#include "tst_QtTransferFuncWidget.moc"
