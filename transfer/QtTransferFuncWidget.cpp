/*
 * Holds a luminance and an opacity curve over 65536 grey values and turns edits of their controls
 * into signals. A threshold move is clamped, stored in the page and in the widget current() picks,
 * and may emit a remap; a curve widget's own remap signal arrives through tfunc_remapslot. The
 * remap signal carries both curves whichever is shown, while brightness and contrast travel in a
 * signal of their own. Code that sets several controls first puts remapOnTheFly to -1, so that no
 * string of partial remaps goes out. create() must run before the handlers, which use the widgets
 * it makes.
 */
#include "QtTransferFuncWidget.h"

#include "EditorControls.h"
#include "FileDialogue.h"
#include "FileDrop.h"
#include "QtButtonGroupBox.h"
#include "QtHistoTfuncPixmap.h"
#include "TransferFileText.h"
#include "TransferFunction16File.h"
#include "TransferMode.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cstdio>
#include <sstream>

namespace {

// Number of grey values on the horizontal axis; thresholds are inclusive and run from 0 to
// kGraphSize - 1, that is 65535.
const int kGraphSize = 65536;

QSlider* thresholdSlider(const char* name, int value, QWidget* parent)
{
    // The single step is set to 0 afterwards, so the arrow keys do not move a threshold.
    QSlider* s = makeEditorSlider(parent, name, 0, kGraphSize - 1, 0, 8191, value);
    s->setSingleStep(0);
    return s;
}

QPushButton* namedButton(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// Any non-zero flag becomes 0, so a remapOnTheFly of -1 would turn into 0 as well, not into 1.
int toggled(int flag) { return flag == 0 ? 1 : 0; }

// The curve a file gave, or the default ramp where it gave too few points
// for a degree-2 curve (a missing key included).
void takePoints(QtHistoTfuncPixmap* w, const TransferFunction16Curve& c)
{
    // Brightness and contrast are not part of the file's curve, so the widget keeps the ones it
    // has.
    TransferCurve& curve = w->curve;
    curve.release();
    if (c.points.size() < 3) {
        curve.reset();
    } else {
        curve.spline.controlPoints = c.points;
        // n is the index of the last control point, not their number: 5 points give n = 4.
        // compute() comes last because the points and n must both be in place by then.
        curve.spline.n = int(c.points.size()) - 1;
        curve.spline.compute();
    }
    w->thresholdMin = c.thresholdMin;
    w->thresholdMax = c.thresholdMax;
}

// Gathers what a file stores for one curve: the two thresholds and the control points. The sampled
// curve is left out, as takePoints computes it again on loading.
TransferFunction16Curve curveOf(const QtHistoTfuncPixmap* w)
{
    TransferFunction16Curve c;
    c.thresholdMin = w->thresholdMin;
    c.thresholdMax = w->thresholdMax;
    c.points = w->curve.spline.controlPoints;
    return c;
}

} // namespace

QtTransferFuncWidget::QtTransferFuncWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setAcceptDrops(true);
}

// Mode 0 is luminance and any other value is opacity; currentMode() uses the same test, so the
// widget and the mode number sent with a signal agree.
QtHistoTfuncPixmap* QtTransferFuncWidget::current() const
{
    return channelMode == 0 ? luminanceWidget : opacityWidget;
}

int QtTransferFuncWidget::currentMode() const
{
    return channelMode == 0 ? TF_L : TF_LA;
}

void QtTransferFuncWidget::create()
{
    // Made without a parent: setLayout() at the end of create() makes them children of this page,
    // which then owns them. They come first because current() hands them to nearly every handler.
    luminanceWidget = new QtHistoTfuncPixmap(float(kGraphSize));
    opacityWidget = new QtHistoTfuncPixmap(float(kGraphSize));
    for (QtHistoTfuncPixmap* w : {luminanceWidget, opacityWidget})
        connect(w, &QtHistoTfuncPixmap::tfunc_remapsignal, this, &QtTransferFuncWidget::tfunc_remapslot);
    luminanceWidget->opacityCurve = 0;
    opacityWidget->opacityCurve = 1;
    // Remapping stays off while the page is being built; it is switched on in the last two lines,
    // when the controls agree with the curves.
    luminanceWidget->remapOnTheFly = 0;
    opacityWidget->remapOnTheFly = 0;
    std::printf("opensave_grp\n");

    auto* fileGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("File:"), this);
    fileGroup->setAlignment(Qt::AlignLeft);
    openButton = namedButton(QStringLiteral("Open"), "open", fileGroup);
    openButton->setIcon(QIcon(QStringLiteral("icons/fileopen.xpm")));
    saveButton = namedButton(QStringLiteral("Save"), "save", fileGroup);
    saveButton->setIcon(QIcon(QStringLiteral("icons/filesave.xpm")));
    fileGroup->add(openButton);
    fileGroup->add(saveButton);
    connect(openButton, &QPushButton::clicked, this, &QtTransferFuncWidget::open_event);
    connect(saveButton, &QPushButton::clicked, this, &QtTransferFuncWidget::save_event);

    // Built as on the 8-bit page; a 16-bit volume has one channel, so they
    // select nothing here.
    channelGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Channels:"), this);
    channelGroup->setAlignment(Qt::AlignLeft);
    channelGroup->setExclusive(true);
    QPushButton* channels[4] = {toggleButton(QStringLiteral("I"), true, channelGroup),
                                toggleButton(QStringLiteral("R"), false, channelGroup),
                                toggleButton(QStringLiteral("G"), false, channelGroup),
                                toggleButton(QStringLiteral("B"), false, channelGroup)};
    setTextColour(channels[1], Qt::red);
    setTextColour(channels[2], QColor(0, 128, 0));
    setTextColour(channels[3], Qt::blue);
    for (QPushButton* b : channels) {
        b->setMaximumWidth(42);
        b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        b->setEnabled(b == channels[0]);
        channelGroup->addButton(b);
    }

    auto* modeGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Channel Mode:"), this);
    modeGroup->setAlignment(Qt::AlignLeft);
    modeGroup->setExclusive(true);
    luminanceButton = toggleButton(QStringLiteral("Luminance"), false, modeGroup);
    // With this button disabled the user can only choose Opacity. The luminance curve still exists
    // behind it and still goes into each remap signal and each saved file.
    luminanceButton->setEnabled(false);
    opacityButton = toggleButton(QStringLiteral("Opacity"), true, modeGroup);
    modeGroup->addButton(luminanceButton);
    modeGroup->addButton(opacityButton);
    connect(modeGroup, &QtButtonGroupBox::clicked, this, &QtTransferFuncWidget::channelmode_button_event);

    viewGroup = new QtButtonGroupBox(3, Qt::Horizontal, QStringLiteral("View:"), this);
    histogramCheck = new QCheckBox(QStringLiteral("Histogram"), viewGroup);
    histogramCheck->setChecked(true);
    cumulativeCheck = new QCheckBox(QStringLiteral("CumFrequency"), viewGroup);
    curveCheck = new QCheckBox(QStringLiteral("TransferFunc"), viewGroup);
    curveCheck->setChecked(true);
    for (QCheckBox* c : {histogramCheck, cumulativeCheck, curveCheck})
        viewGroup->add(c);
    // The check boxes are connected through clicked, which Qt emits for the user's clicks but not
    // for setChecked(). The sliders below use valueChanged, which setValue() does trigger, so code
    // that moves a slider also runs its handler.
    connect(histogramCheck, &QCheckBox::clicked, this, &QtTransferFuncWidget::histoview_action);
    connect(cumulativeCheck, &QCheckBox::clicked, this, &QtTransferFuncWidget::cumfreview_action);
    connect(curveCheck, &QCheckBox::clicked, this, &QtTransferFuncWidget::transferfun_action);

    auto* histogramGroup = new QtButtonGroupBox(2, Qt::Horizontal, QStringLiteral("Histogram"), this);
    logScaleCheck = new QCheckBox(QStringLiteral("Log Scale"), histogramGroup);
    logScaleCheck->setChecked(true);
    onTheFlyCheck = new QCheckBox(QStringLiteral("on-the-fly"), histogramGroup);
    onTheFlyCheck->setChecked(true);
    histogramGroup->add(logScaleCheck);
    histogramGroup->add(onTheFlyCheck);
    connect(logScaleCheck, &QCheckBox::clicked, this, &QtTransferFuncWidget::logscalehistcb_action);
    connect(onTheFlyCheck, &QCheckBox::clicked, this, &QtTransferFuncWidget::remaponflycb_action);

    applyGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Transfer Function:"), this);
    applyButton = namedButton(QStringLiteral("Apply"), "apply", applyGroup);
    applyButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    applyGroup->add(applyButton);
    // Apply is only of use while on-the-fly remapping is off, and the box starts checked;
    // remaponflycb_action keeps the two opposed.
    applyGroup->setEnabled(false);
    connect(applyButton, &QPushButton::clicked, this, &QtTransferFuncWidget::apply_button_action);

    auto* resetGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Reset:"), this);
    resetCurrentButton = namedButton(QStringLiteral("Reset Current"), "restcurr", resetGroup);
    resetAllButton = namedButton(QStringLiteral("Reset All"), "restall", resetGroup);
    for (QPushButton* b : {resetCurrentButton, resetAllButton}) {
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        resetGroup->add(b);
    }
    connect(resetCurrentButton, &QPushButton::clicked, this, &QtTransferFuncWidget::resetcurrent_button_action);
    connect(resetAllButton, &QPushButton::clicked, this, &QtTransferFuncWidget::resetall_button_action);

    auto* actionGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Actions:"), this);
    actionGroup->setAlignment(Qt::AlignLeft);
    // A 16-bit volume is remapped into one channel already.
    collapseButton = namedButton(QStringLiteral("Collapse to I"), "invert", actionGroup);
    invertButton = toggleButton(QStringLiteral("Invert Current"), false, actionGroup);
    invertButton->setObjectName(QStringLiteral("invert"));
    actionGroup->add(collapseButton);
    actionGroup->add(invertButton);
    // The handler runs as soon as the button goes down and does not read its checked state.
    connect(invertButton, &QPushButton::pressed, this, &QtTransferFuncWidget::invert_button_action);

    std::printf("threshold_grp");
    thresholdGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), this);
    thresholdMinLabel = new QLabel(QStringLiteral("Min. Threshold:\t0"), thresholdGroup);
    thresholdMinSlider = thresholdSlider("threshmin_slider", 0, thresholdGroup);
    thresholdMaxLabel = new QLabel(QStringLiteral("Max. Threshold:\t65535"), thresholdGroup);
    thresholdMaxSlider = thresholdSlider("threshmax_slider", kGraphSize - 1, thresholdGroup);
    for (QWidget* w : std::initializer_list<QWidget*>{thresholdMinLabel, thresholdMinSlider, thresholdMaxLabel,
                                                      thresholdMaxSlider})
        thresholdGroup->add(w);
    // Connected after both sliders have their starting values and both labels exist, so building
    // them runs no handler and a handler finds the label it writes to.
    connect(thresholdMinSlider, &QSlider::valueChanged, this, &QtTransferFuncWidget::threshmin_action);
    connect(thresholdMaxSlider, &QSlider::valueChanged, this, &QtTransferFuncWidget::threshmax_action);

    auto* brightContrastGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), this);
    brightContrastGroup->setAlignment(Qt::AlignLeft);
    auto* brightGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), brightContrastGroup);
    auto* contGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), brightContrastGroup);
    brightGroup->add(new QLabel(QStringLiteral("Bright."), brightGroup));
    brightnessSlider = makePercentSlider(brightGroup, "threshmin_slider");
    brightGroup->add(brightnessSlider);
    brightnessLabel = new QLabel(percentText(100), brightGroup);
    brightGroup->add(brightnessLabel);
    contGroup->add(new QLabel(QStringLiteral("Cont."), contGroup));
    contrastSlider = makePercentSlider(contGroup, "threshmax_slider");
    contGroup->add(contrastSlider);
    contrastLabel = new QLabel(percentText(100), contGroup);
    contGroup->add(contrastLabel);
    brightContrastGroup->add(brightGroup);
    brightContrastGroup->add(contGroup);
    connect(brightnessSlider, &QSlider::valueChanged, this, &QtTransferFuncWidget::brightness_action);
    connect(contrastSlider, &QSlider::valueChanged, this, &QtTransferFuncWidget::contrast_action);

    QBoxLayout* centre = makeBoxLayout(QBoxLayout::TopToBottom, "tfunc_histlayout_centre");
    centre->addWidget(viewGroup, 1);
    // Both curve widgets sit in the same column with the same stretch. Only one is visible at a
    // time and a hidden widget takes no room in a box layout, so switching mode swaps them in
    // place.
    centre->addWidget(luminanceWidget, 10);
    centre->addWidget(opacityWidget, 10);
    centre->addWidget(thresholdGroup, 1);
    QBoxLayout* right = makeBoxLayout(QBoxLayout::LeftToRight, "tfunc_vboxlayout1");
    right->addLayout(centre, 0);
    right->addWidget(brightContrastGroup, 0);
    QBoxLayout* left = makeBoxLayout(QBoxLayout::TopToBottom, "tfunc_vboxlayout2");
    left->setAlignment(Qt::AlignTop);
    for (QWidget* g : std::initializer_list<QWidget*>{fileGroup, channelGroup, modeGroup, histogramGroup,
                                                      actionGroup, resetGroup, applyGroup})
        left->addWidget(g, 0, Qt::AlignTop);
    QBoxLayout* top = makeBoxLayout(QBoxLayout::LeftToRight, "tfunc_topmost");
    top->addLayout(left, 1);
    top->addLayout(right, 10);
    setLayout(top);

    // Brings the visible widget, labels and sliders in line with opacity mode, matching the button
    // checked above. It puts back the remap flag it finds, here 0, so the flags can be raised to 1
    // only after it.
    channelmode_button_event(1);
    luminanceWidget->remapOnTheFly = 1;
    opacityWidget->remapOnTheFly = 1;
}

void QtTransferFuncWidget::resetAll()
{
    resetall_button_action();
}

// Sends the sampled curves, not the control points, with each curve's own thresholds. It does not
// look at remapOnTheFly: the callers decide, and Apply calls it precisely when that flag is off.
void QtTransferFuncWidget::emitRemap()
{
    emit tfunc_remap16bit_signal(luminanceWidget->thresholdMin, luminanceWidget->thresholdMax,
                                 luminanceWidget->curve.spline.samples, opacityWidget->thresholdMin,
                                 opacityWidget->thresholdMax, opacityWidget->curve.spline.samples);
}

void QtTransferFuncWidget::repaintCurves()
{
    luminanceWidget->update();
    opacityWidget->update();
    update();
}

void QtTransferFuncWidget::channelmode_button_event(int mode)
{
    thresholdMin = 0;
    thresholdMax = kGraphSize - 1;
    // Must be set before current() is asked below, or the controls would be filled from the widget
    // that is being hidden.
    channelMode = mode;
    // One saved value serves both widgets because their flags are changed together and so hold the
    // same value between events.
    const int saved = luminanceWidget->remapOnTheFly;
    // -1 means muted for the moment. The tests in this class look for exactly 1, so the slider
    // changes below emit no remap, and the saved flag tells afterwards whether remapping was on or
    // off.
    luminanceWidget->remapOnTheFly = -1;
    opacityWidget->remapOnTheFly = -1;
    luminanceWidget->setVisible(mode == 0);
    opacityWidget->setVisible(mode != 0);
    QtHistoTfuncPixmap* c = current();
    threshmin_action(c->thresholdMin);
    thresholdMinSlider->setValue(c->thresholdMin);
    threshmax_action(c->thresholdMax);
    thresholdMaxSlider->setValue(c->thresholdMax);
    // The sliders run backwards: a contrast of 130 puts the handle at 70, and contrast_action
    // turns 70 back into 200 - 70 = 130. If the handle moves, a brightness and contrast signal
    // goes out too, since muting covers remaps only.
    contrastSlider->setValue(200 - c->contrast);
    brightnessSlider->setValue(200 - c->brightness);
    update();
    luminanceWidget->remapOnTheFly = saved;
    opacityWidget->remapOnTheFly = saved;
}

// Keeps the minimum at or below the maximum. With the maximum at 40000, a move to 50000 is cut to
// 40000; equal thresholds are allowed.
void QtTransferFuncWidget::threshmin_action(int i)
{
    std::printf("QtTransferFuncWidget::threshmin_action\n");
    if (i > thresholdMax) {
        // The handle snaps back; this handler finishes the move once.
        const QSignalBlocker block(thresholdMinSlider);
        thresholdMinSlider->setValue(thresholdMax);
        i = thresholdMax;
    }
    thresholdMin = i;
    thresholdMinLabel->setText(QStringLiteral("Min. Threshold:\t") + QString::number(i));
    QtHistoTfuncPixmap* c = current();
    // Both bounds are written, not just the one that moved, so the widget's pair matches the
    // page's after each call, whatever the widget held before.
    c->thresholdMin = thresholdMin;
    c->thresholdMax = thresholdMax;
    if (c->remapOnTheFly == 1)
        emitRemap();
}

// Mirror of threshmin_action: a maximum pulled below the minimum stops there. With the minimum at
// 20000, a move to 15000 becomes 20000.
void QtTransferFuncWidget::threshmax_action(int i)
{
    std::printf("QtTransferFuncWidget::threshmax_action\n");
    if (i < thresholdMin) {
        const QSignalBlocker block(thresholdMaxSlider);
        thresholdMaxSlider->setValue(thresholdMin);
        i = thresholdMin;
    }
    thresholdMax = i;
    thresholdMaxLabel->setText(QStringLiteral("Max Threshold:\t") + QString::number(i));
    QtHistoTfuncPixmap* c = current();
    c->thresholdMin = thresholdMin;
    c->thresholdMax = thresholdMax;
    c->remapIfOnTheFly();
}

// The slider is reversed, so a handle at 70 gives a brightness of 130. The signal carries the
// contrast as well, so the receiver gets the full pair for the mode, and it goes out whether or
// not on-the-fly remapping is on.
void QtTransferFuncWidget::brightness_action(int i)
{
    brightness = 200 - i;
    brightnessLabel->setText(percentText(brightness));
    QtHistoTfuncPixmap* c = current();
    c->brightness = brightness;
    emit tfunc_brightcontrast_signal(currentMode(), c->brightness, c->contrast);
}

void QtTransferFuncWidget::contrast_action(int i)
{
    contrast = 200 - i;
    contrastLabel->setText(percentText(contrast));
    QtHistoTfuncPixmap* c = current();
    c->contrast = contrast;
    emit tfunc_brightcontrast_signal(currentMode(), c->brightness, c->contrast);
}

// The page keeps no invert state of its own; it only reports which mode the press was for.
void QtTransferFuncWidget::invert_button_action()
{
    emit tfunc_invert_signal(currentMode(), 3);
}

void QtTransferFuncWidget::apply_button_action()
{
    emitRemap();
}

// Reached from either curve widget, but it is the visible one's flag that counts. While that is 0
// or -1 the edit stays in the widget and goes out with the next remap.
void QtTransferFuncWidget::tfunc_remapslot()
{
    if (current()->remapOnTheFly == 1)
        emitRemap();
}

// This and the next three handlers flip the flags of both widgets, so the view stays the same when
// the mode changes. They flip rather than read the check box, so the boxes' starting state must
// match the widgets' starting flags or they stay opposed.
void QtTransferFuncWidget::histoview_action()
{
    for (QtHistoTfuncPixmap* w : {luminanceWidget, opacityWidget})
        w->histogramVisible = toggled(w->histogramVisible);
    repaintCurves();
}

void QtTransferFuncWidget::cumfreview_action()
{
    for (QtHistoTfuncPixmap* w : {luminanceWidget, opacityWidget})
        w->cumulativeVisible = toggled(w->cumulativeVisible);
    repaintCurves();
}

void QtTransferFuncWidget::transferfun_action()
{
    for (QtHistoTfuncPixmap* w : {luminanceWidget, opacityWidget})
        w->curveVisible = toggled(w->curveVisible);
    repaintCurves();
}

void QtTransferFuncWidget::logscalehistcb_action()
{
    for (QtHistoTfuncPixmap* w : {luminanceWidget, opacityWidget})
        w->logScale = toggled(w->logScale);
    repaintCurves();
}

// Ticking the box emits nothing by itself; edits made while it was off go out with the next remap,
// since that carries both curves whole.
void QtTransferFuncWidget::remaponflycb_action()
{
    for (QtHistoTfuncPixmap* w : {opacityWidget, luminanceWidget})
        w->remapOnTheFly = toggled(w->remapOnTheFly);
    applyGroup->setEnabled(!(opacityWidget->remapOnTheFly == 1 || luminanceWidget->remapOnTheFly == 1));
}

// The handlers are called directly as well because setValue() emits nothing when the handle is
// already there, and the label and widget would keep old values. The minimum is set first and is
// clamped against the page's present maximum, so a caller must make room: the resets pass 0, which
// fits below any maximum, and tfunc_loadfile sets thresholdMax beforehand.
void QtTransferFuncWidget::showThresholds(int min, int max)
{
    threshmin_action(min);
    thresholdMinSlider->setValue(min);
    threshmax_action(max);
    thresholdMaxSlider->setValue(max);
}

void QtTransferFuncWidget::resetcurrent_button_action()
{
    QtHistoTfuncPixmap* c = current();
    const int saved = c->remapOnTheFly;
    // Muted until the end, so that the curve, thresholds and sliders change together and at most
    // one remap is asked for.
    c->remapOnTheFly = -1;
    c->curve.reset();
    showThresholds(0, kGraphSize - 1);
    // Both fields are set before either slider moves, so a signal sent by a slider handler already
    // carries 100 and 100.
    c->contrast = 100;
    c->brightness = 100;
    contrastSlider->setValue(100);
    brightnessSlider->setValue(100);
    // Emitted even though the sliders may have done so, because a slider already at 100 stays
    // silent.
    emit tfunc_brightcontrast_signal(currentMode(), 100, 100);
    c->remapOnTheFly = saved;
    c->remapIfOnTheFly();
}

void QtTransferFuncWidget::resetall_button_action()
{
    const int saved = luminanceWidget->remapOnTheFly;
    luminanceWidget->remapOnTheFly = -1;
    opacityWidget->remapOnTheFly = -1;
    for (QtHistoTfuncPixmap* w : {luminanceWidget, opacityWidget}) {
        w->curve.reset();
        w->thresholdMin = 0;
        w->thresholdMax = kGraphSize - 1;
    }
    // The page has one pair of threshold sliders, and this moves them for the visible widget; the
    // loop above has already given the full range to the hidden one.
    showThresholds(0, kGraphSize - 1);
    for (QtHistoTfuncPixmap* w : {luminanceWidget, opacityWidget}) {
        w->contrast = 100;
        w->brightness = 100;
        contrastSlider->setValue(100);
        brightnessSlider->setValue(100);
        // The slider handlers report only for the current mode, so each mode is named here
        // explicitly to cover the hidden one too.
        emit tfunc_brightcontrast_signal(w == luminanceWidget ? TF_L : TF_LA, 100, 100);
    }
    // Both flags are restored before the single remap request, because tfunc_remapslot checks the
    // visible widget's flag, and that may be the opacity one.
    opacityWidget->remapOnTheFly = saved;
    luminanceWidget->remapOnTheFly = saved;
    luminanceWidget->remapIfOnTheFly();
}

// A 16-bit volume has one channel, so the same counts are given to both curves.
void QtTransferFuncWidget::tfunc_16bit_histogram_slot(double* histo16, double*)
{
    std::printf("QtTransferFuncWidget::tfunc_16bit_histogram_slot\n");
    luminanceWidget->setHistogram(histo16);
    opacityWidget->setHistogram(histo16);
    update();
}

void QtTransferFuncWidget::tfunc16_setcurrentworkingdir_slot(QString dn)
{
    currentWorkingDir = dn;
}

// Both curves are written whichever mode is shown. Brightness and contrast are not in the set and
// are not saved.
bool QtTransferFuncWidget::saveTransferFunctions(const QString& chosen)
{
    TransferFunction16Set set;
    set.luminance = curveOf(luminanceWidget);
    set.opacity = curveOf(opacityWidget);
    return TransferFileText::save(chosen, QStringLiteral(".tf2"), TransferFunction16File::write(set));
}

void QtTransferFuncWidget::save_event()
{
    std::printf("QtHistoTfuncPixmap save()\n");
    std::fflush(stdout);
    const QString name = FileDialogue::getSaveFileName(this, QString(), currentWorkingDir, QStringLiteral("*.tf2"));
    if (name.isEmpty())
        return;
    saveTransferFunctions(name);
}

void QtTransferFuncWidget::open_event()
{
    // No check is needed here, as tfunc_loadfile returns at once on an empty name.
    tfunc_loadfile(FileDialogue::getOpenFileName(this, QString(), currentWorkingDir, QStringLiteral("*.tf2")));
}

void QtTransferFuncWidget::tfunc_loadfile(QString fn)
{
    if (fn.isEmpty())
        return;
    std::string text;
    if (!TransferFileText::read(fn, text))
        return;
    // The file is read into this separate set, and the widgets are touched only after read() has
    // succeeded, so a malformed file leaves both curves as they were.
    TransferFunction16Set set;
    set.luminance = curveOf(luminanceWidget);
    set.opacity = curveOf(opacityWidget);
    std::istringstream in(text);
    std::string error;
    if (!TransferFunction16File::read(in, set, error)) {
        TransferFileText::reportMalformed(fn, error);
        return;
    }
    takePoints(opacityWidget, set.opacity);
    takePoints(luminanceWidget, set.luminance);
    repaintCurves();

    // Both curves remap on the fly again, as the checked box says.
    onTheFlyCheck->setChecked(true);
    luminanceWidget->remapOnTheFly = 1;
    opacityWidget->remapOnTheFly = 1;
    applyGroup->setEnabled(false);

    QtHistoTfuncPixmap* c = current();
    // Copied first because threshmin_action writes the page's pair into the widget, which would
    // otherwise change the values still to be shown.
    const int min = c->thresholdMin;
    const int max = c->thresholdMax;
    // showThresholds can run each threshold handler twice, once directly and once through its
    // slider, so up to four remaps would go out unmuted. One follows at the end.
    c->remapOnTheFly = -1;
    // The file's pair, not the page's previous maximum, bounds the minimum.
    thresholdMin = 0;
    thresholdMax = max;
    showThresholds(min, max);
    c->remapOnTheFly = 1;
    update();
    c->remapIfOnTheFly();
}

// Names without .tf2 or .TF2, such as one ending in .Tf2, are ignored without a message, as is an
// empty name.
void QtTransferFuncWidget::dragndrop_slot(QString sFileName)
{
    if (sFileName.isEmpty() || !(sFileName.contains(QStringLiteral(".tf2")) || sFileName.contains(QStringLiteral(".TF2"))))
        return;
    tfunc_loadfile(sFileName);
}

void QtTransferFuncWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt delivers the later drop only if the drag is accepted here; the file's name is not checked
    // until dragndrop_slot.
    if (acceptsFileDrag(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void QtTransferFuncWidget::dropEvent(QDropEvent* event)
{
    dragndrop_slot(droppedFileName(event->mimeData()));
}
