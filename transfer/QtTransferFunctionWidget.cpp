/*
 * Keeps the controls and the per-mode arrays of the histogram widget in step. A channel and a side
 * give a mode number, and mode - 1 indexes those arrays. Picking a curve loads its stored values
 * into the sliders while updatingControls mutes their handlers; a drag by the user runs the other
 * way, from slider to array to signal. Resets and file loads change the stored values first,
 * announce them, then select the current channel again so that the controls follow. create() must
 * have made the widgets before the slots are used.
 */
#include "QtTransferFunctionWidget.h"

#include "EditorControls.h"
#include "FileDrop.h"
#include "QtButtonGroupBox.h"
#include "QtHistogram.h"
#include "TransferMode.h"
#include "WaitCursor.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

QSlider* thresholdSlider(int value, QWidget* parent)
{
    return makeEditorSlider(parent, "", 0, 255, 1, 8, value);
}

} // namespace

QtTransferFunctionWidget::QtTransferFunctionWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setAcceptDrops(true);
}

int QtTransferFunctionWidget::modeFor(int channel, int channelMode)
{
    // Rows are the channels I, R, G, B and columns are luminance, opacity: channel 2 with side 1
    // gives TF_GA. The 0 returned for a pair outside the table is no mode, so callers must test
    // for it before they index with mode - 1.
    static const int table[4][2] = {{TF_L, TF_LA}, {TF_R, TF_RA}, {TF_G, TF_GA}, {TF_B, TF_BA}};
    if (channel < 0 || channel > 3 || channelMode < 0 || channelMode > 1)
        return 0;
    return table[channel][channelMode];
}

void QtTransferFunctionWidget::create()
{
    histogramWidget = new QtHistogram(this, "histogram", 256.0f);

    fileGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("File:"), this);
    openButton = new QPushButton(QIcon(QStringLiteral("icons/fileopen.xpm")), QStringLiteral("Open"), fileGroup);
    saveButton = new QPushButton(QIcon(QStringLiteral("icons/filesave.xpm")), QStringLiteral("Save"), fileGroup);
    fileGroup->add(openButton);
    fileGroup->add(saveButton);
    connect(openButton, &QPushButton::clicked, this, &QtTransferFunctionWidget::open_event);
    connect(saveButton, &QPushButton::clicked, this, &QtTransferFunctionWidget::save_event);

    channelGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Channels:"), this);
    channelGroup->setExclusive(true);
    intensityButton = toggleButton(QStringLiteral("I"), true, channelGroup);
    redButton = toggleButton(QStringLiteral("R"), false, channelGroup);
    greenButton = toggleButton(QStringLiteral("G"), false, channelGroup);
    blueButton = toggleButton(QStringLiteral("B"), false, channelGroup);
    setTextColour(redButton, Qt::red);
    setTextColour(greenButton, QColor(0, 128, 0));
    setTextColour(blueButton, Qt::blue);
    // The id the group reports for a click is used directly as channel, a row of the table in
    // modeFor(), so it has to come out as I 0, R 1, G 2, B 3.
    for (QPushButton* b : {intensityButton, redButton, greenButton, blueButton}) {
        b->setMaximumWidth(42);
        b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        channelGroup->addButton(b);
    }
    connect(channelGroup, &QtButtonGroupBox::clicked, this, &QtTransferFunctionWidget::channel_button_event);

    channelModeGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Channel Mode:"), this);
    channelModeGroup->setExclusive(true);
    luminanceButton = toggleButton(QStringLiteral("Luminance"), false, channelModeGroup);
    opacityButton = toggleButton(QStringLiteral("Opacity"), true, channelModeGroup);
    channelModeGroup->addButton(luminanceButton);
    channelModeGroup->addButton(opacityButton);
    connect(channelModeGroup, &QtButtonGroupBox::clicked, this, &QtTransferFunctionWidget::channelmode_button_event);

    resetGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Reset:"), this);
    resetCurrentButton = new QPushButton(QStringLiteral("Reset Current"), resetGroup);
    resetAllButton = new QPushButton(QStringLiteral("Reset All"), resetGroup);
    for (QPushButton* b : {resetCurrentButton, resetAllButton}) {
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        resetGroup->add(b);
    }
    connect(resetCurrentButton, &QPushButton::clicked, this, &QtTransferFunctionWidget::resetcurr_button_action);
    connect(resetAllButton, &QPushButton::clicked, this, &QtTransferFunctionWidget::resetall_button_action);

    actionGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Actions:"), this);
    collapseButton = new QPushButton(QStringLiteral("Collapse to I"), actionGroup);
    invertButton = toggleButton(QStringLiteral("Invert Current"), false, actionGroup);
    actionGroup->add(collapseButton);
    actionGroup->add(invertButton);
    // Both act on press: the invert handler reads the state before the toggle.
    connect(collapseButton, &QPushButton::pressed, this, &QtTransferFunctionWidget::collapse_button_action);
    connect(invertButton, &QPushButton::pressed, this, &QtTransferFunctionWidget::invert_button_action);

    viewGroup = new QtButtonGroupBox(3, Qt::Horizontal, QStringLiteral("View:"), this);
    histogramCheck = new QCheckBox(QStringLiteral("Histogram"), viewGroup);
    cumulativeCheck = new QCheckBox(QStringLiteral("CumFrequency"), viewGroup);
    curveCheck = new QCheckBox(QStringLiteral("TransferFunc"), viewGroup);
    histogramCheck->setChecked(true);
    curveCheck->setChecked(true);
    for (QCheckBox* c : {histogramCheck, cumulativeCheck, curveCheck})
        viewGroup->add(c);
    connect(histogramCheck, &QCheckBox::clicked, this, &QtTransferFunctionWidget::histoview_action);
    connect(cumulativeCheck, &QCheckBox::clicked, this, &QtTransferFunctionWidget::cumfreview_action);
    connect(curveCheck, &QCheckBox::clicked, this, &QtTransferFunctionWidget::transferfun_action);

    histogramGroup = new QtButtonGroupBox(2, Qt::Horizontal, QStringLiteral("Histogram:"), this);
    updateCheck = new QCheckBox(QStringLiteral("Update"), histogramGroup);
    updateCheck->setChecked(true);
    emit tfunc_histoupdate_signal(1);
    logScaleCheck = new QCheckBox(QStringLiteral("Log Scale"), histogramGroup);
    logScaleCheck->setChecked(true);
    // Set by hand, because setChecked() emits no clicked signal and logscalehistcb_action()
    // therefore does not run.
    histogramWidget->logScale = 1;
    histogramGroup->add(updateCheck);
    histogramGroup->add(logScaleCheck);
    connect(updateCheck, &QCheckBox::clicked, this, &QtTransferFunctionWidget::updatehisto_action);
    connect(logScaleCheck, &QCheckBox::clicked, this, &QtTransferFunctionWidget::logscalehistcb_action);

    thresholdGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), this);
    thresholdMinLabel = new QLabel(thresholdGroup);
    thresholdMinSlider = thresholdSlider(0, thresholdGroup);
    thresholdMaxLabel = new QLabel(thresholdGroup);
    thresholdMaxSlider = thresholdSlider(255, thresholdGroup);
    for (QWidget* w : std::initializer_list<QWidget*>{thresholdMinLabel, thresholdMinSlider, thresholdMaxLabel,
                                                      thresholdMaxSlider})
        thresholdGroup->add(w);
    // valueChanged fires for a drag and for setValue() alike, hence the updatingControls test in
    // the handlers. sliderReleased comes only when the user lets go of the handle.
    connect(thresholdMinSlider, &QSlider::valueChanged, this, &QtTransferFunctionWidget::threshmin_action);
    connect(thresholdMaxSlider, &QSlider::valueChanged, this, &QtTransferFunctionWidget::threshmax_action);
    connect(thresholdMinSlider, &QSlider::sliderReleased, this, &QtTransferFunctionWidget::released_slider_slot);
    connect(thresholdMaxSlider, &QSlider::sliderReleased, this, &QtTransferFunctionWidget::released_slider_slot);

    brightContrastGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), this);
    auto* brightGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), brightContrastGroup);
    auto* contGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), brightContrastGroup);
    brightGroup->add(new QLabel(QStringLiteral("Bright."), brightGroup));
    brightnessSlider = makePercentSlider(brightGroup);
    brightGroup->add(brightnessSlider);
    brightnessLabel = new QLabel(percentText(100), brightGroup);
    brightGroup->add(brightnessLabel);
    contGroup->add(new QLabel(QStringLiteral("Cont."), contGroup));
    contrastSlider = makePercentSlider(contGroup);
    contGroup->add(contrastSlider);
    contrastLabel = new QLabel(percentText(100), contGroup);
    contGroup->add(contrastLabel);
    brightContrastGroup->add(brightGroup);
    brightContrastGroup->add(contGroup);
    connect(brightnessSlider, &QSlider::valueChanged, this, &QtTransferFunctionWidget::brightness_action);
    connect(contrastSlider, &QSlider::valueChanged, this, &QtTransferFunctionWidget::contrast_action);
    connect(brightnessSlider, &QSlider::sliderReleased, this, &QtTransferFunctionWidget::released_slider_slot);
    connect(contrastSlider, &QSlider::sliderReleased, this, &QtTransferFunctionWidget::released_slider_slot);

    QBoxLayout* top = makeBoxLayout(QBoxLayout::LeftToRight);
    setLayout(top);
    QBoxLayout* left = makeBoxLayout(QBoxLayout::TopToBottom);
    left->setAlignment(Qt::AlignTop);
    for (QWidget* g : std::initializer_list<QWidget*>{fileGroup, channelGroup, channelModeGroup, histogramGroup,
                                                      actionGroup, resetGroup})
        left->addWidget(g, 0, Qt::AlignTop);
    top->addLayout(left);
    QBoxLayout* right = makeBoxLayout(QBoxLayout::LeftToRight);
    QBoxLayout* column = makeBoxLayout(QBoxLayout::TopToBottom);
    column->addWidget(viewGroup, 1);
    column->addWidget(histogramWidget, 10);
    column->addWidget(thresholdGroup, 1);
    right->addLayout(column);
    right->addWidget(brightContrastGroup, 0);
    top->addLayout(right);

    channel = 0;
    channelMode = 0;
    selectChannelAndSide();
    channelMode = 1;
    selectChannelAndSide();
}

void QtTransferFunctionWidget::redrawHistogram()
{
    histogramWidget->redraw();
}

void QtTransferFunctionWidget::selectChannelAndSide()
{
    updatingControls = 1;
    const int m = modeFor(channel, channelMode);
    if (m != 0) {
        mode = m;
        refreshControls(histogramWidget->thresholdMin[m - 1], histogramWidget->thresholdMax[m - 1],
                        histogramWidget->brightness[m - 1], histogramWidget->contrast[m - 1]);
    }
    // Cleared before the early return, so that an invalid pair cannot leave the sliders muted, and
    // before setMode() and the signal, so that a slider moved in response to them counts as an
    // edit again.
    updatingControls = 0;
    if (m == 0)
        return;
    histogramWidget->setMode(mode);
    emit tfunc_rebuild_histogram_signal();
    update();
}

void QtTransferFunctionWidget::refreshControls(int tmin, int tmax, int b, int c)
{
    // The members take the new values before a slider moves, because threshmin_action() checks
    // against thresholdMax. Going from 0..50 to 100..200, a thresholdMax still at 50 would push
    // the new minimum back from 100 to 50.
    thresholdMin = tmin;
    thresholdMax = tmax;
    brightness = b;
    contrast = c;
    thresholdMinSlider->setValue(tmin);
    thresholdMaxSlider->setValue(tmax);
    // setValue() emits nothing when the slider already has that value, so the texts are set here
    // and not left to the handlers.
    setThresholdLabels();
    // The slider runs opposite to the value, and brightness_action() undoes this with the same
    // subtraction: brightness 130 puts the slider at 70, and 200 - 70 gives 130 again.
    brightnessSlider->setValue(200 - b);
    brightnessLabel->setText(percentText(b));
    contrastSlider->setValue(200 - c);
    contrastLabel->setText(percentText(c));
}

void QtTransferFunctionWidget::setThresholdLabels()
{
    thresholdMinLabel->setText(QStringLiteral("Min. Threshold:\t") + QString::number(thresholdMin));
    thresholdMaxLabel->setText(QStringLiteral("Max Threshold:\t") + QString::number(thresholdMax));
}

void QtTransferFunctionWidget::writeToCoveredModes(int* perMode, int value)
{
    const int m = modeFor(channel, channelMode);
    if (m == TF_L)
        for (int k : {TF_L, TF_R, TF_G, TF_B})
            perMode[k - 1] = value;
    else if (m == TF_LA)
        for (int k : {TF_LA, TF_RA, TF_GA, TF_BA})
            perMode[k - 1] = value;
    else if (m != 0)
        perMode[m - 1] = value;
}

void QtTransferFunctionWidget::channel_button_event(int id)
{
    // Resets and file loads also come through here with the channel unchanged, just to reload the
    // controls from the arrays.
    channel = id;
    selectChannelAndSide();
}

void QtTransferFunctionWidget::channelmode_button_event(int id)
{
    channelMode = id;
    selectChannelAndSide();
}

void QtTransferFunctionWidget::threshmin_action(int v)
{
    // The two thresholds may meet but not cross: with the maximum at 100, a drag of the minimum to
    // 120 ends at 100.
    if (v > thresholdMax) {
        // Moving the handle back must not run this handler a second time.
        const QSignalBlocker block(thresholdMinSlider);
        thresholdMinSlider->setValue(thresholdMax);
        v = thresholdMax;
    }
    thresholdMin = v;
    setThresholdLabels();
    if (updatingControls != 0)
        return;
    writeToCoveredModes(histogramWidget->thresholdMin, thresholdMin);
    emit tfunc_threshold_signal(mode, thresholdMin, thresholdMax);
}

void QtTransferFunctionWidget::threshmax_action(int v)
{
    // Mirrors the check in threshmin_action(): with the minimum at 40, a drag to 10 ends at 40.
    // The blocked setValue() emits nothing, so v is corrected by hand.
    if (v < thresholdMin) {
        const QSignalBlocker block(thresholdMaxSlider);
        thresholdMaxSlider->setValue(thresholdMin);
        v = thresholdMin;
    }
    thresholdMax = v;
    setThresholdLabels();
    if (updatingControls != 0)
        return;
    writeToCoveredModes(histogramWidget->thresholdMax, thresholdMax);
    emit tfunc_threshold_signal(mode, thresholdMin, thresholdMax);
}

void QtTransferFunctionWidget::brightness_action(int v)
{
    // Position 50 means a brightness of 150. Contrast travels in the same signal, so the receiver
    // gets the pair though just one slider moved.
    brightness = 200 - v;
    brightnessLabel->setText(percentText(brightness));
    if (updatingControls != 0)
        return;
    writeToCoveredModes(histogramWidget->brightness, brightness);
    emit tfunc_brightcontrast_signal(mode, brightness, contrast);
}

void QtTransferFunctionWidget::contrast_action(int v)
{
    contrast = 200 - v;
    contrastLabel->setText(percentText(contrast));
    if (updatingControls != 0)
        return;
    writeToCoveredModes(histogramWidget->contrast, contrast);
    emit tfunc_brightcontrast_signal(mode, brightness, contrast);
}

void QtTransferFunctionWidget::invert_button_action()
{
    if (!isTransferMode(mode))
        return;
    // If the button is unchecked at the press, state becomes true and the signal carries 1.
    // Connecting to clicked instead, which comes after the toggle, would turn the result round.
    const bool state = !invertButton->isChecked();
    histogramWidget->invert[mode - 1] = state;
    emit tfunc_invert_signal(mode, state ? 1 : 0);
    histogramWidget->emitCurrentCurve();
}

void QtTransferFunctionWidget::setViewChecks()
{
    // setChecked() does not emit clicked, so the toggling handlers stay quiet and this changes the
    // boxes alone, not the visibility flags of the histogram widget.
    histogramCheck->setChecked(true);
    curveCheck->setChecked(true);
    cumulativeCheck->setChecked(false);
}

void QtTransferFunctionWidget::resetcurr_button_action()
{
    WaitCursor wait;
    histogramWidget->resetMode(mode);
    histogramWidget->syncChannelParameters();
    histogramWidget->emitCurrentCurve();
    setViewChecks();
    // Reselecting the channel moves the sliders to the reset values without sending threshold or
    // brightness signals, since updatingControls is set meanwhile.
    channel_button_event(channel);
}

void QtTransferFunctionWidget::resetall_button_action()
{
    WaitCursor wait;
    histogramWidget->resetAll();
    histogramWidget->syncChannelParameters();
    histogramWidget->syncAndEmitAllCurves();
    setViewChecks();
    channel_button_event(channel);
}

void QtTransferFunctionWidget::collapse_button_action()
{
    redButton->setEnabled(false);
    greenButton->setEnabled(false);
    blueButton->setEnabled(false);
    emit tfunc_collapse_signal();
}

void QtTransferFunctionWidget::histoview_action()
{
    // Flips the flag rather than reading the box, so the two must agree beforehand. Code that sets
    // one without a click has to set the other as well, as announceLoadedFunctions() does.
    histogramWidget->histogramVisible = histogramWidget->histogramVisible ? 0 : 1;
    histogramWidget->redraw();
    update();
}

void QtTransferFunctionWidget::cumfreview_action()
{
    histogramWidget->cumulativeVisible = histogramWidget->cumulativeVisible ? 0 : 1;
    histogramWidget->redraw();
    update();
}

void QtTransferFunctionWidget::transferfun_action()
{
    histogramWidget->curveVisible = histogramWidget->curveVisible ? 0 : 1;
    histogramWidget->redraw();
    update();
}

void QtTransferFunctionWidget::updatehisto_action()
{
    emit tfunc_histoupdate_signal(updateCheck->isChecked() ? 1 : 0);
}

void QtTransferFunctionWidget::logscalehistcb_action()
{
    histogramWidget->logScale = logScaleCheck->isChecked() ? 1 : 0;
    histogramWidget->redraw();
}

void QtTransferFunctionWidget::released_slider_slot()
{
    // Shared by the four sliders. It carries no values, which travel with the threshold and
    // brightness signals; it marks the end of a drag.
    emit tfunc_slider_released_signal();
}

void QtTransferFunctionWidget::announceLoadedFunctions()
{
    // The file's channel curves and parameters go to the view as stored,
    // without copying the all-channel curves over them.
    histogramWidget->emitResetParameters();
    histogramWidget->emitAllCurves();
    // Flags and boxes are set together because the view handlers toggle: a flag left at 0 under a
    // checked box would make the next click show the histogram while unchecking its box.
    histogramWidget->histogramVisible = 1;
    histogramWidget->cumulativeVisible = 0;
    histogramWidget->curveVisible = 1;
    setViewChecks();
    // Comes last so that the sliders show the loaded values; the channel and side chosen before
    // the load are kept.
    channel_button_event(channel);
}

void QtTransferFunctionWidget::open_event()
{
    WaitCursor wait;
    histogramWidget->openTransferFunctions();
    announceLoadedFunctions();
}

void QtTransferFunctionWidget::save_event()
{
    histogramWidget->tfunc_save_slot();
}

void QtTransferFunctionWidget::dragndrop_slot(QString name)
{
    // A file with another extension is ignored without a message.
    if (!namesExtension(name, QStringLiteral(".tfn")))
        return;
    WaitCursor wait;
    histogramWidget->loadTransferFunctions(name);
    announceLoadedFunctions();
}

void QtTransferFunctionWidget::tfunc_histogram_slot(const double* histo)
{
    // The counts are copied into the 256-entry buffer the histogram widget was given, so the
    // caller's array need not outlive the call. When either pointer is null the old counts stay,
    // yet the signal still goes out.
    if (histo && histogramWidget->histogram)
        for (int i = 0; i < 256; ++i)
            histogramWidget->histogram[i] = histo[i];
    emit tfunc_rebuild_histogram_signal();
    update();
}

void QtTransferFunctionWidget::dragEnterEvent(QDragEnterEvent* e)
{
    answerFileDrag(e);
}

void QtTransferFunctionWidget::dropEvent(QDropEvent* e)
{
    const QString name = droppedFileName(e->mimeData());
    if (!name.isEmpty())
        dragndrop_slot(name);
}
