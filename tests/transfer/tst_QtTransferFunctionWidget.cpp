// The 8-bit editor page: which curve the channel and side buttons pick, what
// the sliders write and announce, the resets, invert, collapse, the view
// switches and a dropped ".tfn" name.
#include "DropTestUtil.h"
#include "QtButtonGroupBox.h"
#include "QtHistogram.h"
#include "QtTransferFunctionWidget.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// True for an untouched or freshly reset curve: four control points and 256 samples that lie on
// the falling diagonal x + y = 256, such as (64, 192). The sample test allows 0.001 for float
// rounding, and the sizes are checked first so that an empty curve can't pass through the loop.
bool onDefaultRamp(const TransferCurve& c)
{
    if (c.spline.controlPoints.size() != 4 || c.spline.samples.size() != 256)
        return false;
    for (const Vector& v : c.spline.samples)
        if (std::fabs(v.x + v.y - 256.0f) > 1e-3f)
            return false;
    return true;
}

// Takes a curve off the default ramp. The point (100, 30) adds up to 130 instead of 256 and is a
// fifth control point, so onDefaultRamp fails by count alone. Clearing the selection leaves no
// point picked for later edits.
void bend(TransferCurve& c)
{
    c.insertPoint(100, 30);
    c.selected = -1;
}

} // namespace

// Each test runs on a new page from init(), already past create() and showing the opacity curve of
// channel I (mode LA). Tests drive it through clicks, slider values or direct slot calls, then
// compare three places that must agree: the page's fields, the histogram widget's per-mode arrays
// and the emitted signals. Those arrays are indexed by mode - 1.
class tst_QtTransferFunctionWidget : public QObject
{
    Q_OBJECT

    double counts[256];
    // Owned here and replaced for each test. It is declared after counts, so even at the end of
    // the object the page goes before the array its widget points to.
    std::unique_ptr<QtTransferFunctionWidget> page;
    // Borrowed from the page. It dangles between cleanup() and the next init(), so it may only be
    // used inside a test.
    QtHistogram* hw = nullptr;

    // Channel ids index this array: 0 is intensity, then red, green and blue. There is no range
    // check, so an id such as 7 must go to channel_button_event directly.
    QPushButton* channelButton(int channel) const
    {
        QPushButton* b[] = {page->intensityButton, page->redButton, page->greenButton, page->blueButton};
        return b[channel];
    }
    QPushButton* sideButton(int side) const { return side == 0 ? page->luminanceButton : page->opacityButton; }

    // Clicks the side first and the channel second, and each click picks a mode from the pair as
    // it then stands. From LA, select(1, 0) goes through L before it reaches R. Tests that count
    // signals exactly therefore create their spies after this call, unless they expect no signal
    // at all.
    void select(int channel, int side)
    {
        QTest::mouseClick(sideButton(side), Qt::LeftButton);
        QTest::mouseClick(channelButton(channel), Qt::LeftButton);
    }

    // Returns whether the page accepted the drop. The data stays with the caller, which may keep
    // it on the stack.
    bool drop(QMimeData* data) { return dropOn(page.get(), data); }

private slots:
    // Runs before each test. The widget only holds a pointer to the counts, so they are zeroed and
    // handed over here, and a test can later read from the array what the page wrote through that
    // pointer.
    void init()
    {
        for (double& c : counts)
            c = 0.0;
        page = std::make_unique<QtTransferFunctionWidget>(nullptr, "transfertab");
        page->create();
        hw = page->histogramWidget;
        hw->histogram = counts;
    }

    // Destroys the page after each test, also after a failed one, so that no state or connection
    // carries over.
    void cleanup() { page.reset(); }

    void createEndsOnTheOpacityCurveOfAllChannels()
    {
        // A separate page, because init() has already called create() on the shared one and its
        // signals are gone by now.
        QtTransferFunctionWidget fresh(nullptr, "transfertab");
        QVERIFY(fresh.acceptDrops());
        QCOMPARE(fresh.mode, 1);
        // Both spies must be connected before create(), which emits while it sets up the controls.
        QSignalSpy update(&fresh, &QtTransferFunctionWidget::tfunc_histoupdate_signal);
        QSignalSpy rebuild(&fresh, &QtTransferFunctionWidget::tfunc_rebuild_histogram_signal);
        fresh.create();
        QCOMPARE(update.count(), 1);
        QCOMPARE(update.first()[0].toInt(), 1);
        QCOMPARE(rebuild.count(), 2); // L selected first, then LA
        QCOMPARE(fresh.mode, int(TF_LA));
        QCOMPARE(fresh.histogramWidget->mode, int(TF_LA));
        QCOMPARE(fresh.histogramWidget->objectName(), QStringLiteral("histogram"));
        QCOMPARE(fresh.channel, 0);
        QCOMPARE(fresh.channelMode, 1);
        QCOMPARE(fresh.histogramWidget->logScale, 1);
        QVERIFY(fresh.intensityButton->isChecked());
        QVERIFY(fresh.opacityButton->isChecked());
        QVERIFY(!fresh.luminanceButton->isChecked());
        QVERIFY(fresh.updateCheck->isChecked() && fresh.logScaleCheck->isChecked());
        QVERIFY(fresh.histogramCheck->isChecked() && fresh.curveCheck->isChecked());
        QVERIFY(!fresh.cumulativeCheck->isChecked());
        QCOMPARE(fresh.thresholdMinLabel->text(), QStringLiteral("Min. Threshold:\t0"));
        QCOMPARE(fresh.thresholdMaxLabel->text(), QStringLiteral("Max Threshold:\t255"));
        QCOMPARE(fresh.brightnessLabel->text(), QStringLiteral("100%"));
        QCOMPARE(fresh.contrastLabel->text(), QStringLiteral("100%"));
        // The slider stores 200 minus the percentage, so 100% happens to be position 100 as well.
        QCOMPARE(fresh.brightnessSlider->value(), 100);
        // Without tracking, a drag reports its value once, when the handle is let go, instead of
        // at each step. setValue() still reports at once, which the slider tests below rely on.
        for (QSlider* s : {fresh.thresholdMinSlider, fresh.thresholdMaxSlider, fresh.brightnessSlider,
                           fresh.contrastSlider})
            QVERIFY(!s->hasTracking());
        // Position 0 means 200%, so the slider has to be turned round for up to mean brighter. The
        // first flag flips the drawing, the second makes keys and wheel agree with it.
        QVERIFY(fresh.brightnessSlider->invertedAppearance() && fresh.brightnessSlider->invertedControls());
        QCOMPARE(fresh.thresholdMaxSlider->maximum(), 255);
        QCOMPARE(fresh.contrastSlider->maximum(), 200);
        QCOMPARE(fresh.channelGroup->title(), QStringLiteral("Channels:"));
        QCOMPARE(fresh.redButton->maximumWidth(), 42);
    }

    // The full table of four channels by two sides, with side 0 for luminance and 1 for opacity.
    // Channel 2 with side 1, for example, must give GA.
    void channelAndSideSelectTheMode_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("mode");
        QTest::newRow("I luminance") << 0 << 0 << int(TF_L);
        QTest::newRow("I opacity") << 0 << 1 << int(TF_LA);
        QTest::newRow("R luminance") << 1 << 0 << int(TF_R);
        QTest::newRow("R opacity") << 1 << 1 << int(TF_RA);
        QTest::newRow("G luminance") << 2 << 0 << int(TF_G);
        QTest::newRow("G opacity") << 2 << 1 << int(TF_GA);
        QTest::newRow("B luminance") << 3 << 0 << int(TF_B);
        QTest::newRow("B opacity") << 3 << 1 << int(TF_BA);
    }

    void channelAndSideSelectTheMode()
    {
        QFETCH(int, channel);
        QFETCH(int, side);
        QFETCH(int, mode);
        QSignalSpy rebuild(page.get(), &QtTransferFunctionWidget::tfunc_rebuild_histogram_signal);
        select(channel, side);
        QCOMPARE(page->channel, channel);
        QCOMPARE(page->channelMode, side);
        QCOMPARE(page->mode, mode);
        QCOMPARE(hw->mode, mode);
        QVERIFY(channelButton(channel)->isChecked());
        QVERIFY(sideButton(side)->isChecked());
        // Only a lower bound, since select() makes two clicks and may pass through another mode on
        // the way.
        QVERIFY(rebuild.count() >= 1);
    }

    // Id 7 has no row in the mode table. The page remembers the id, but page and widget both stay
    // on LA and no rebuild is asked for.
    void anIdOutsideTheTableStoresItAndChangesNothingElse()
    {
        QSignalSpy rebuild(page.get(), &QtTransferFunctionWidget::tfunc_rebuild_histogram_signal);
        page->channel_button_event(7);
        QCOMPARE(page->channel, 7);
        QCOMPARE(page->mode, int(TF_LA));
        QCOMPARE(hw->mode, int(TF_LA));
        QCOMPARE(rebuild.count(), 0);
        // Must be zero again after a refused id too, so that later slider moves are not taken for
        // the page's own updates.
        QCOMPARE(page->updatingControls, 0);
    }

    void switchingShowsTheModesValuesWithoutAnnouncingThem()
    {
        // Written straight into the widget's arrays, so the sliders can learn these values only
        // through the switch to G.
        hw->thresholdMin[TF_G - 1] = 30;
        hw->thresholdMax[TF_G - 1] = 90;
        hw->brightness[TF_G - 1] = 150;
        hw->contrast[TF_G - 1] = 40;
        // Connected before the switch, because the point is that moving four sliders to the new
        // mode's values emits neither signal.
        QSignalSpy threshold(page.get(), &QtTransferFunctionWidget::tfunc_threshold_signal);
        QSignalSpy bc(page.get(), &QtTransferFunctionWidget::tfunc_brightcontrast_signal);
        select(2, 0);
        QCOMPARE(page->thresholdMinSlider->value(), 30);
        QCOMPARE(page->thresholdMaxSlider->value(), 90);
        // 200 - 150 = 50, and for contrast 200 - 40 = 160. The labels below show the percentages,
        // not these positions.
        QCOMPARE(page->brightnessSlider->value(), 50);
        QCOMPARE(page->contrastSlider->value(), 160);
        QCOMPARE(page->thresholdMinLabel->text(), QStringLiteral("Min. Threshold:\t30"));
        QCOMPARE(page->thresholdMaxLabel->text(), QStringLiteral("Max Threshold:\t90"));
        QCOMPARE(page->brightnessLabel->text(), QStringLiteral("150%"));
        QCOMPARE(page->contrastLabel->text(), QStringLiteral("40%"));
        // The page's own field holds the percentage as well, not the slider position.
        QCOMPARE(page->brightness, 150);
        QCOMPARE(threshold.count(), 0);
        QCOMPARE(bc.count(), 0);
        // Nothing was written back into other modes either.
        QCOMPARE(hw->thresholdMin[TF_R - 1], 0);
        QCOMPARE(hw->brightness[TF_L - 1], 100);
    }

    void thresholdsClampAgainstEachOtherAndLabelTheirValues()
    {
        select(0, 0); // channel I, luminance: mode L covering R, G and B
        QSignalSpy threshold(page.get(), &QtTransferFunctionWidget::tfunc_threshold_signal);

        page->thresholdMinSlider->setValue(100);
        QCOMPARE(threshold.count(), 1);
        QCOMPARE(threshold.last(), QList<QVariant>({int(TF_L), 100, 255}));
        for (int m : {TF_L, TF_R, TF_G, TF_B})
            QCOMPARE(hw->thresholdMin[m - 1], 100);
        for (int m : {TF_LA, TF_RA, TF_GA, TF_BA})
            QCOMPARE(hw->thresholdMin[m - 1], 0);
        QCOMPARE(page->thresholdMinLabel->text(), QStringLiteral("Min. Threshold:\t100"));

        page->thresholdMaxSlider->setValue(50); // below the minimum: held at it
        QCOMPARE(page->thresholdMaxSlider->value(), 100);
        QCOMPARE(page->thresholdMax, 100);
        QCOMPARE(page->thresholdMaxLabel->text(), QStringLiteral("Max Threshold:\t100"));
        // The slot moves the handle from 50 back to 100, which changes the slider again. That
        // second change must stay silent, or one user action would be announced twice.
        QCOMPARE(threshold.count(), 2); // once, not again for the handle moved back
        QCOMPARE(threshold.last(), QList<QVariant>({int(TF_L), 100, 100}));

        page->thresholdMaxSlider->setValue(220);
        page->thresholdMinSlider->setValue(240); // above the maximum: held at it
        QCOMPARE(page->thresholdMinSlider->value(), 220);
        QCOMPARE(page->thresholdMin, 220);
        // One signal for 220 and one for the clamped 240, on top of the two before.
        QCOMPARE(threshold.count(), 4);
        QCOMPARE(threshold.last(), QList<QVariant>({int(TF_L), 220, 220}));
        QCOMPARE(hw->thresholdMax[TF_B - 1], 220);

        select(1, 0); // R shows what channel I wrote
        QCOMPARE(page->thresholdMinSlider->value(), 220);
        QCOMPARE(page->thresholdMaxSlider->value(), 220);
        page->thresholdMinSlider->setValue(10); // a single channel writes only its own mode
        QCOMPARE(threshold.last(), QList<QVariant>({int(TF_R), 10, 220}));
        QCOMPARE(hw->thresholdMin[TF_R - 1], 10);
        QCOMPARE(hw->thresholdMin[TF_L - 1], 220);
        QCOMPARE(hw->thresholdMin[TF_G - 1], 220);
    }

    void brightnessAndContrastSlidersHoldTwoHundredMinusThePercentage()
    {
        QSignalSpy bc(page.get(), &QtTransferFunctionWidget::tfunc_brightcontrast_signal);
        // 200 - 0 = 200%. The signal carries mode, brightness and contrast together, so the
        // unchanged contrast of 100 goes out too.
        page->brightnessSlider->setValue(0); // the top of the slider
        QCOMPARE(page->brightness, 200);
        QCOMPARE(page->brightnessLabel->text(), QStringLiteral("200%"));
        QCOMPARE(bc.last(), QList<QVariant>({int(TF_LA), 200, 100}));
        for (int m : {TF_LA, TF_RA, TF_GA, TF_BA})
            QCOMPARE(hw->brightness[m - 1], 200);
        QCOMPARE(hw->brightness[TF_L - 1], 100);

        page->contrastSlider->setValue(200); // the bottom
        QCOMPARE(page->contrast, 0);
        QCOMPARE(page->contrastLabel->text(), QStringLiteral("0%"));
        QCOMPARE(bc.last(), QList<QVariant>({int(TF_LA), 200, 0}));
        QCOMPARE(hw->contrast[TF_GA - 1], 0);

        // BA already has brightness 200 from the write made through LA, so moving contrast to 30
        // announces 200 together with 200 - 30 = 170. LA keeps its contrast of 0.
        select(3, 1);
        page->contrastSlider->setValue(30);
        QCOMPARE(bc.last(), QList<QVariant>({int(TF_BA), 200, 170}));
        QCOMPARE(hw->contrast[TF_BA - 1], 170);
        QCOMPARE(hw->contrast[TF_LA - 1], 0);
        // Three slider moves, three signals: the switch to BA added none.
        QCOMPARE(bc.count(), 3);
    }

    void releasingAnySliderIsAnnounced()
    {
        QSignalSpy released(page.get(), &QtTransferFunctionWidget::tfunc_slider_released_signal);
        // The release signal is emitted by hand, with no drag, to check only that each of the four
        // sliders is wired to the page's one signal.
        for (QSlider* s : {page->thresholdMinSlider, page->thresholdMaxSlider, page->brightnessSlider,
                           page->contrastSlider})
            emit s->sliderReleased();
        QCOMPARE(released.count(), 4);
    }

    // The page acts when the button goes down, while the button still shows its old state, so it
    // sends the opposite: unchecked gives 1. The release then toggles the button to match.
    void invertActsOnPressWithTheOppositeOfTheShownState()
    {
        QSignalSpy invert(page.get(), &QtTransferFunctionWidget::tfunc_invert_signal);
        QSignalSpy curve(hw, &QtHistogram::hist_tfunc_signal);
        // Two spies can't tell which signal came first, so both handlers append to one list. The
        // invert flag has to be announced before the curve that is sent because of it.
        QStringList order;
        connect(page.get(), &QtTransferFunctionWidget::tfunc_invert_signal, this, [&] { order << "invert"; });
        connect(hw, &QtHistogram::hist_tfunc_signal, this, [&] { order << "curve"; });

        // Press and release are sent separately to show that the press alone has already done the
        // work.
        QTest::mousePress(page->invertButton, Qt::LeftButton);
        QCOMPARE(invert.count(), 1);
        QCOMPARE(invert.last(), QList<QVariant>({int(TF_LA), 1}));
        QVERIFY(hw->invert[TF_LA - 1]);
        QCOMPARE(order, QStringList({"invert", "curve"}));
        QCOMPARE(curve.last()[3].toInt(), int(TF_LA));
        QTest::mouseRelease(page->invertButton, Qt::LeftButton);
        QVERIFY(page->invertButton->isChecked());

        // The button keeps its state across a switch; the next press sends the opposite.
        select(1, 1);
        QVERIFY(page->invertButton->isChecked());
        QTest::mouseClick(page->invertButton, Qt::LeftButton);
        // The button was still checked from LA, so the press sends 0 for RA: the value comes from
        // the button and not from the mode's own flag.
        QCOMPARE(invert.last(), QList<QVariant>({int(TF_RA), 0}));
        QCOMPARE(hw->invert[TF_RA - 1], false);
        QVERIFY(!page->invertButton->isChecked());
        QTest::mouseClick(page->invertButton, Qt::LeftButton);
        QCOMPARE(invert.last(), QList<QVariant>({int(TF_RA), 1}));

        // A reset clears the mode's flag but not the button.
        QTest::mouseClick(page->resetCurrentButton, Qt::LeftButton);
        QCOMPARE(hw->invert[TF_RA - 1], false);
        QVERIFY(page->invertButton->isChecked());
        QTest::mouseClick(page->invertButton, Qt::LeftButton);
        // The button stayed checked through the reset, so this press sends 0 although RA's flag is
        // already false.
        QCOMPARE(invert.last(), QList<QVariant>({int(TF_RA), 0}));
    }

    void resetCurrentRestoresOnlyTheCurrentModeAndAnnouncesIt()
    {
        select(0, 0);
        // Every mode is changed, so that the checks can tell the modes that were reset from the
        // ones left alone.
        for (int m = 0; m < TransferModeCount; ++m) {
            bend(hw->curves[m]);
            hw->brightness[m] = 50;
            hw->invert[m] = true;
        }
        page->cumulativeCheck->setChecked(true);
        page->histogramCheck->setChecked(false);
        // The widget's flags are set along with the boxes, so the reset has to put back both.
        hw->cumulativeVisible = 1;
        hw->histogramVisible = 0;
        QSignalSpy params(hw, &QtHistogram::hist_reset_transfer_function_parameters_signal);
        QSignalSpy curve(hw, &QtHistogram::hist_tfunc_signal);
        QSignalSpy rebuild(page.get(), &QtTransferFunctionWidget::tfunc_rebuild_histogram_signal);

        QTest::mouseClick(page->resetCurrentButton, Qt::LeftButton);
        // Null means no override cursor is left. Qt keeps these on a stack for the whole
        // application, so one missing restore would leave the busy cursor everywhere.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(onDefaultRamp(hw->curves[TF_L - 1]));
        QCOMPARE(hw->brightness[TF_L - 1], 100);
        for (int m : {TF_R, TF_G, TF_B}) { // the all-channel curve and parameters reach R, G and B
            QVERIFY(onDefaultRamp(hw->curves[m - 1]));
            QCOMPARE(hw->brightness[m - 1], 100);
            QCOMPARE(hw->invert[m - 1], false);
        }
        // The opacity side is outside a luminance reset, so these modes keep their bent curve and
        // their 50%.
        for (int m : {TF_LA, TF_RA}) {
            QVERIFY(!onDefaultRamp(hw->curves[m - 1]));
            QCOMPARE(hw->brightness[m - 1], 50);
        }
        // One signal carries the parameters of several modes, including those that were not reset,
        // which is why RA's 50 is in it.
        QCOMPARE(params.count(), 1);
        QCOMPARE(params.first()[12].toInt(), 100); // R's brightness
        QCOMPARE(params.first()[18].toInt(), 50);  // RA's brightness
        // Four curves were restored, yet the curve is announced once.
        QCOMPARE(curve.count(), 1);
        QCOMPARE(rebuild.count(), 1);
        QCOMPARE(page->brightnessLabel->text(), QStringLiteral("100%"));
        QVERIFY(page->histogramCheck->isChecked() && !page->cumulativeCheck->isChecked());
        QCOMPARE(hw->histogramVisible, 1);
        QCOMPARE(hw->cumulativeVisible, 0);

        select(2, 1); // a single channel resets only itself
        QTest::mouseClick(page->resetCurrentButton, Qt::LeftButton);
        // On GA the reset no longer spreads: BA and LA stay bent.
        QVERIFY(onDefaultRamp(hw->curves[TF_GA - 1]));
        QVERIFY(!onDefaultRamp(hw->curves[TF_BA - 1]));
        QVERIFY(!onDefaultRamp(hw->curves[TF_LA - 1]));
    }

    void resetAllRestoresEveryModeAndClearsTheHistogram()
    {
        select(3, 0);
        for (int m = 0; m < TransferModeCount; ++m) {
            bend(hw->curves[m]);
            hw->thresholdMax[m] = 70;
        }
        // A count in the array that the widget points to, to show that the reset clears the
        // caller's memory and not a copy.
        counts[42] = 9;
        QSignalSpy params(hw, &QtHistogram::hist_reset_transfer_function_parameters_signal);
        QSignalSpy all(hw, &QtHistogram::hist_transfer_function_all_signal);
        QSignalSpy rebuild(page.get(), &QtTransferFunctionWidget::tfunc_rebuild_histogram_signal);
        // The slot is called directly, so no button click is involved.
        page->resetall_button_action();
        for (int m = 0; m < TransferModeCount; ++m) {
            QVERIFY(onDefaultRamp(hw->curves[m]));
            QCOMPARE(hw->thresholdMax[m], 255);
        }
        QCOMPARE(counts[42], 0.0);
        QCOMPARE(params.count(), 1);
        // The eight curves go out in a single signal, and the histogram is rebuilt once, not once
        // per mode.
        QCOMPARE(all.count(), 1);
        QCOMPARE(rebuild.count(), 1);
        // The reset restores values but not the selection: B is still shown, now with its
        // threshold back at 255.
        QCOMPARE(page->mode, int(TF_B));
        QCOMPARE(page->thresholdMaxSlider->value(), 255);
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    void collapseDisablesTheColourChannelsAndKeepsTheCurrentOne()
    {
        select(1, 0);
        QSignalSpy collapse(page.get(), &QtTransferFunctionWidget::tfunc_collapse_signal);
        // Acts on the press like the invert button. The count is still 1 after the release, so a
        // full click collapses once.
        QTest::mousePress(page->collapseButton, Qt::LeftButton);
        QCOMPARE(collapse.count(), 1);
        QTest::mouseRelease(page->collapseButton, Qt::LeftButton);
        QCOMPARE(collapse.count(), 1);
        QVERIFY(!page->redButton->isEnabled());
        QVERIFY(!page->greenButton->isEnabled());
        QVERIFY(!page->blueButton->isEnabled());
        QVERIFY(page->intensityButton->isEnabled());
        // Red remains the current channel even though its button can no longer be clicked. The
        // page does not fall back to intensity.
        QCOMPARE(page->channel, 1);
        QCOMPARE(page->mode, int(TF_R));
    }

    void viewAndHistogramBoxesSwitchTheWidget()
    {
        QSignalSpy update(page.get(), &QtTransferFunctionWidget::tfunc_histoupdate_signal);
        // This box starts checked, so one click turns the histogram off. The cumulative box starts
        // unchecked, so one click turns that view on.
        QTest::mouseClick(page->histogramCheck, Qt::LeftButton);
        QCOMPARE(hw->histogramVisible, 0);
        QTest::mouseClick(page->cumulativeCheck, Qt::LeftButton);
        QCOMPARE(hw->cumulativeVisible, 1);
        QTest::mouseClick(page->curveCheck, Qt::LeftButton);
        QCOMPARE(hw->curveVisible, 0);
        QTest::mouseClick(page->curveCheck, Qt::LeftButton);
        QCOMPARE(hw->curveVisible, 1);

        QTest::mouseClick(page->updateCheck, Qt::LeftButton);
        // The count of 1 also shows that the three view boxes clicked before did not emit this
        // signal.
        QCOMPARE(update.count(), 1);
        QCOMPARE(update.last()[0].toInt(), 0);
        QTest::mouseClick(page->updateCheck, Qt::LeftButton);
        QCOMPARE(update.last()[0].toInt(), 1);

        QTest::mouseClick(page->logScaleCheck, Qt::LeftButton);
        QCOMPARE(hw->logScale, 0);
        QTest::mouseClick(page->logScaleCheck, Qt::LeftButton);
        QCOMPARE(hw->logScale, 1);
    }

    // The name counts when it contains ".tfn" or ".TFN" anywhere, so "a.tfn.old" is taken. The
    // case must be uniform: ".Tfn" is not recognised.
    void droppedTfnNameReachesTheLoadSequence_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("handled");
        QTest::newRow("lower case") << "/tmp/curves.tfn" << true;
        QTest::newRow("upper case") << "/tmp/CURVES.TFN" << true;
        QTest::newRow("inside the name") << "/tmp/a.tfn.old" << true;
        QTest::newRow("mixed case") << "/tmp/curves.Tfn" << false;
        QTest::newRow("16-bit file") << "/tmp/curves.tf2" << false;
    }

    void droppedTfnNameReachesTheLoadSequence()
    {
        QFETCH(QString, name);
        QFETCH(bool, handled);
        // The view starts away from its defaults, so a handled name shows itself by resetting both
        // flags and the box, and an ignored one by leaving them.
        page->cumulativeCheck->setChecked(true);
        hw->cumulativeVisible = 1;
        hw->curveVisible = 0;
        QSignalSpy params(hw, &QtHistogram::hist_reset_transfer_function_parameters_signal);
        QSignalSpy all(hw, &QtHistogram::hist_transfer_function_all_signal);
        QSignalSpy rebuild(page.get(), &QtTransferFunctionWidget::tfunc_rebuild_histogram_signal);

        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(name)});
        // Accepted in all five rows, since the drop is judged by its kind of data. The name is
        // looked at only afterwards.
        QVERIFY(drop(data));
        delete data;

        // A handled name gives one of each signal. An ignored one gives none, so the renderer is
        // not disturbed.
        QCOMPARE(params.count(), handled ? 1 : 0);
        QCOMPARE(all.count(), handled ? 1 : 0);
        QCOMPARE(rebuild.count(), handled ? 1 : 0);
        QCOMPARE(hw->cumulativeVisible, handled ? 0 : 1);
        QCOMPARE(hw->curveVisible, handled ? 1 : 0);
        QCOMPARE(page->cumulativeCheck->isChecked(), !handled);
    }

    void aDropWithoutAFileDoesNothing()
    {
        QSignalSpy params(hw, &QtHistogram::hist_reset_transfer_function_parameters_signal);
        QMimeData text;
        text.setText(QStringLiteral("curves.tfn"));
        QVERIFY(drop(&text)); // text is accepted for the drag, but names no file
        QMimeData nothing;
        nothing.setData(QStringLiteral("application/octet-stream"), "x");
        // Data that is neither text nor a file is already refused at the drag.
        QVERIFY(!drop(&nothing));
        // An empty name given straight to the slot is ignored too.
        page->dragndrop_slot(QString());
        QCOMPARE(params.count(), 0);
    }

    void histogramSlotCopiesTheCountsAndAsksForARebuild()
    {
        double in[256];
        for (int i = 0; i < 256; ++i)
            in[i] = i * 2.0;
        QSignalSpy rebuild(page.get(), &QtTransferFunctionWidget::tfunc_rebuild_histogram_signal);
        // The values are copied through the widget's pointer into counts: entry 255 becomes 255 *
        // 2 = 510. The local array need not outlive the call.
        page->tfunc_histogram_slot(in);
        QCOMPARE(counts[0], 0.0);
        QCOMPARE(counts[255], 510.0);
        QCOMPARE(rebuild.count(), 1);
        // Null keeps the previous counts.
        page->tfunc_histogram_slot(nullptr);
        QCOMPARE(counts[255], 510.0);
    }
};

QTEST_MAIN(tst_QtTransferFunctionWidget)
#include "tst_QtTransferFunctionWidget.moc"
