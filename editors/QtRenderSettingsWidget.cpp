/*
 * Builds a page of sliders, switches and a size list, and turns changes to them into signals. A
 * slider move runs its slot, which rounds where a step is needed, brings slider, stored field and
 * label into line through showValue, and then emits. The list and the channel buttons also store
 * what they send, while the on/off switches are read from their buttons at each click. Code that
 * writes the stored quality, post-processing or texture fields directly reaches the screen and the
 * signals only through refresh().
 */
#include "QtRenderSettingsWidget.h"

#include "EditorControls.h"
#include "QtButtonGroupBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The order is the order of the combo box, so a position in one is a position in the other. Every
// size is above 7, which lets maxtexturesize_event tell a position from a size; the count of 8 is
// repeated there.
const int kTextureSizes[8] = {32, 64, 128, 256, 384, 512, 768, 1024};

// Quality 1..10 as the factor the view multiplies the volume size by, in
// single precision as sent: (j / 10 - 0.5) * 2 + 1, that is j / 5.
float qualityFactor(int j)
{
    // Quality 1 gives (0.1 - 0.5) * 2 + 1 = 0.2, quality 5 gives 1.0 and quality 10 gives 2.0.
    return (float(j) / 10.0f - 0.5f) * 2.0f + 1.0f;
}

} // namespace

// The control pointers stay null until create() has run, and the slots use them unchecked, so
// create() has to come before refresh().
QtRenderSettingsWidget::QtRenderSettingsWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
}

// The label and slider pointers come in by reference, so the page's own members are filled here;
// the slots find their controls through those members. The returned group is not yet in a layout,
// and the caller places it.
QtButtonGroupBox* QtRenderSettingsWidget::labelAboveSlider(QWidget* parent, QLabel*& label, const char* text,
                                                           QSlider*& slider, const char* name, int min, int max,
                                                           int pageStep, int tick, int position,
                                                           void (QtRenderSettingsWidget::*slot)(int))
{
    auto* group = new QtButtonGroupBox(1, Qt::Horizontal, QString(), parent);
    label = new QLabel(QString::fromLatin1(text), group);
    group->add(label);
    slider = makeEditorSlider(group, name, min, max, pageStep, tick, position);
    group->add(slider);
    // Connected last, so a start position given while the slider is built does not run the slot
    // and overwrite the stored value.
    connect(slider, &QSlider::valueChanged, this, slot);
    return group;
}

void QtRenderSettingsWidget::create()
{
    auto* topmost = new QHBoxLayout(this);
    topmost->setObjectName(QStringLiteral("topmost"));
    topmost->setContentsMargins(10, 10, 10, 10);
    topmost->setSpacing(5);
    auto* column = new QVBoxLayout();
    column->setObjectName(QStringLiteral("vboxlayout"));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    topmost->addLayout(column, 10);

    // 1. Channel enables (hidden).
    channelGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Channels:"), this);
    for (const char* text : {"Red", "Green", "Blue"}) {
        auto* b = new QPushButton(QString::fromLatin1(text), channelGroup);
        b->setCheckable(true);
        // Starts pressed to agree with the channel fields, which start at 1.
        b->setChecked(true);
        channelGroup->addButton(b);
    }
    connect(channelGroup, &QtButtonGroupBox::clicked, this, &QtRenderSettingsWidget::channel_button_event);
    groups[1] = channelGroup;

    // 2. Texture-size limit.
    auto* texture = new QtButtonGroupBox(1, Qt::Horizontal, QString(), this);
    texture->add(new QLabel(QStringLiteral("Max Texture Size: "), texture));
    maxTextureSizeCombo = new QComboBox(texture);
    maxTextureSizeCombo->setObjectName(QStringLiteral("maxtexturesize_combobox"));
    for (int size : kTextureSizes)
        maxTextureSizeCombo->addItem(QString::number(size));
    maxTextureSizeCombo->setCurrentIndex(2);
    texture->add(maxTextureSizeCombo);
    // activated fires for a choice by the user and not for setCurrentIndex, so
    // maxtexturesize_event can set the list without being called again.
    connect(maxTextureSizeCombo, &QComboBox::activated, this, &QtRenderSettingsWidget::maxtexturesize_event);
    groups[2] = texture;

    // 3. Quality.
    groups[3] = labelAboveSlider(this, qualityLabel, "Render Quality: 0", qualitySlider, "renderquality_slider", 1, 10,
                                 1, 1, 1, &QtRenderSettingsWidget::renderquality_event);

    // 4. On-move quality with its switch.
    auto* onMove = new QtButtonGroupBox(1, Qt::Vertical, QString(), this);
    qualityOnMoveButton = makeOnOffButton<QPushButton>(onMove, QStringLiteral("ON\nOFF"));
    onMove->add(qualityOnMoveButton);
    connect(qualityOnMoveButton, &QPushButton::clicked, this, &QtRenderSettingsWidget::renderquality_lodtoggle_event);
    qualityOnMoveGroup = labelAboveSlider(onMove, qualityOnMoveLabel, "Render Quality (On Move): 0",
                                          qualityOnMoveSlider, "renderquality_lod_slider", 1, 10, 1, 1, 1,
                                          &QtRenderSettingsWidget::renderqualitylod_event);
    onMove->add(qualityOnMoveGroup);
    groups[4] = onMove;

    // 5.-8. Explicit slice counts and off-screen sizes (hidden).
    groups[5] = labelAboveSlider(this, numbSlicesLabel, "Number of Slices: 0", numbSlicesSlider, "numbslices_slider", 1,
                                 1024, 32, 32, 256, &QtRenderSettingsWidget::numbslices_event);
    groups[6] = labelAboveSlider(this, fboSizeLabel, "Frame-Buffer: 0", fboSizeSlider, "fbosize_slider", 1, 1024, 32,
                                 32, 512, &QtRenderSettingsWidget::fbosize_event);
    auto* subSlice = new QtButtonGroupBox(1, Qt::Vertical, QString(), this);
    subSliceButton = makeOnOffButton<QPushButton>(subSlice, QStringLiteral("Sub-Slice \n ON/OFF"));
    subSlice->add(subSliceButton);
    connect(subSliceButton, &QPushButton::clicked, this, &QtRenderSettingsWidget::numbsliceslodtoggle_event);
    subSlice->add(labelAboveSlider(subSlice, numbSlicesLodLabel, "LOD Number of Slices: 0", numbSlicesLodSlider,
                                   "numbsliceslod_slider", 1, 1024, 32, 32, 256,
                                   &QtRenderSettingsWidget::numbsliceslod_event));
    groups[7] = subSlice;
    auto* subSample = new QtButtonGroupBox(1, Qt::Vertical, QString(), this);
    subSampleButton = makeOnOffButton<QPushButton>(subSample, QStringLiteral("Sub-Sample \n ON/OFF"));
    subSample->add(subSampleButton);
    connect(subSampleButton, &QPushButton::clicked, this, &QtRenderSettingsWidget::framebuffertoggle_event);
    subSample->add(labelAboveSlider(subSample, minFboSizeLabel, "LOD Frame-Buffer: 0", minFboSizeSlider,
                                    "min_fbosize_slider", 1, 1024, 32, 32, 256, &QtRenderSettingsWidget::min_fbosize_event));
    // The slot rounds down to a multiple of 32, so a step of 1 up from 256 would give 257 and fall
    // back to 256; a step of 32 reaches 288.
    minFboSizeSlider->setSingleStep(32);
    groups[8] = subSample;

    // 9. Post-processing with its switch.
    auto* post = new QtButtonGroupBox(1, Qt::Vertical, QString(), this);
    postProcessButton = makeOnOffButton<QPushButton>(post, QStringLiteral("ON\nOFF"));
    post->add(postProcessButton);
    connect(postProcessButton, &QPushButton::clicked, this, &QtRenderSettingsWidget::postprocesstoggle_event);
    postprocessGroup = labelAboveSlider(post, postprocessLabel, "Post-Processing: 0", postprocessSlider,
                                        "postprocess_slider", 0, 200, 5, 10, 50, &QtRenderSettingsWidget::postprocess_event);
    post->add(postprocessGroup);
    groups[9] = post;

    // Entry 0 of groups stays null; the page is stacked in the order 1 to 9.
    for (int g = 1; g <= 9; ++g)
        column->addWidget(groups[g], 0, Qt::AlignTop);

    // The main window connects the signals later, so these reach nobody.
    numbslices_event(numbSlices);
    fbosize_event(frameBufferSize);
    // Moves the slider from its start at 50 to the stored 100. The two quality sliders get no such
    // call and take their stored values from refresh().
    postprocess_event(postProcess);
    numbsliceslod_event(numbSlicesLod);
    min_fbosize_event(frameBufferSizeLod);
    // Hidden groups keep their controls, so their slots still work when called from code.
    for (int g : {1, 5, 6, 7, 8})
        groups[g]->hide();
}

// Calls the slots instead of only moving the sliders, because a slider already at the value emits
// nothing and the view would not be told. Slice counts, off-screen sizes and switches are not
// re-sent.
void QtRenderSettingsWidget::refresh()
{
    maxtexturesize_event(maxTextureSize);
    postprocess_event(postProcess);
    renderquality_event(renderQuality);
    renderqualitylod_event(renderQualityOnMove);
}

// Setting the slider first keeps it in step when called from code; when it
// moves, its own valueChanged runs the slot once more before this call goes on.
void QtRenderSettingsWidget::showValue(QSlider* slider, int& store, QLabel* label, const char* text, int value)
{
    // The slider stops at the ends of its range, while the field and label take the value as
    // passed: 0 slices puts the slider at 1 but stores and shows 0.
    slider->setValue(value);
    store = value;
    label->setText(QString::fromLatin1(text) + QString::number(value));
}

void QtRenderSettingsWidget::renderquality_event(int j)
{
    showValue(qualitySlider, renderQuality, qualityLabel, "Render Quality: ", j);
    emit rendersettings_renderquality_signal(qualityFactor(j));
}

void QtRenderSettingsWidget::renderqualitylod_event(int j)
{
    showValue(qualityOnMoveSlider, renderQualityOnMove, qualityOnMoveLabel, "Render Quality (On Move): ", j);
    emit rendersettings_renderqualitylod_signal(qualityFactor(j));
}

void QtRenderSettingsWidget::postprocess_event(int j)
{
    // Rounds down to a step of 5. A drag to 53 becomes 50; moving the slider back to 50 runs this
    // slot again, where the slider no longer moves, so the nesting ends there and 50 is sent
    // twice.
    j -= j % 5;
    showValue(postprocessSlider, postProcess, postprocessLabel, "Post-Process: ", j);
    emit rendersettings_postprocess_signal(j);
}

void QtRenderSettingsWidget::numbslices_event(int j)
{
    // Rounds down to a multiple of 32: 300 becomes 288, and values from 1 to 31 become 0.
    j -= j % 32;
    showValue(numbSlicesSlider, numbSlices, numbSlicesLabel, "Number of Slices: ", j);
    emit rendersettings_numbslices_signal(j);
}

void QtRenderSettingsWidget::numbsliceslod_event(int j)
{
    j -= j % 32;
    showValue(numbSlicesLodSlider, numbSlicesLod, numbSlicesLodLabel, "LOD Number of Slices: ", j);
    emit rendersettings_numbsliceslod_signal(j);
}

void QtRenderSettingsWidget::fbosize_event(int j)
{
    j -= j % 32;
    showValue(fboSizeSlider, frameBufferSize, fboSizeLabel, "Frame-Buffer: ", j);
    emit rendersettings_framebuffer_signal(j);
}

void QtRenderSettingsWidget::min_fbosize_event(int j)
{
    j -= j % 32;
    showValue(minFboSizeSlider, frameBufferSizeLod, minFboSizeLabel, "LOD Frame-Buffer: ", j);
    emit rendersettings_framebuffer_lod_signal(j);
}

// 0..7 are entries of the size list (the combo box and refresh() with a
// stored index), anything else a size. The list always shows the size that
// is sent, so what the editor shows is the limit that applies.
void QtRenderSettingsWidget::maxtexturesize_event(int j)
{
    int entry = -1;
    if (j >= 0 && j < 8) {
        entry = j;
    } else {
        for (int i = 0; i < 8; ++i)
            if (kTextureSizes[i] == j)
                entry = i;
        // A size that is not in the list, such as 100, is only stored; the list keeps its entry
        // and no signal is sent.
        if (entry < 0) {
            maxTextureSize = j;
            return;
        }
    }
    // Stores the size even when a position came in: 3 becomes 256, and a later refresh() finds 256
    // at entry 3 again, so repeating it changes nothing.
    maxTextureSize = kTextureSizes[entry];
    maxTextureSizeCombo->setCurrentIndex(entry);
    emit rendersettings_maxtexturesize_signal(maxTextureSize);
}

// One button drives both level-of-detail switches, sending the same two signals as the hidden
// Sub-Slice and Sub-Sample buttons. Those buttons are not updated to match.
void QtRenderSettingsWidget::renderquality_lodtoggle_event()
{
    const int on = qualityOnMoveButton->isChecked() ? 1 : 0;
    emit rendersettings_numbsliceslodtoggle_signal(on);
    emit rendersettings_framebuffertoggle_signal(on);
    qualityOnMoveGroup->setEnabled(on);
}

// Sends only the switch. The amount stays stored and is not sent again when post-processing is
// turned back on.
void QtRenderSettingsWidget::postprocesstoggle_event()
{
    const int on = postProcessButton->isChecked() ? 1 : 0;
    emit rendersettings_postprocesstoggle_signal(on);
    postprocessGroup->setEnabled(on);
}

void QtRenderSettingsWidget::numbsliceslodtoggle_event()
{
    emit rendersettings_numbsliceslodtoggle_signal(subSliceButton->isChecked() ? 1 : 0);
}

void QtRenderSettingsWidget::framebuffertoggle_event()
{
    emit rendersettings_framebuffertoggle_signal(subSampleButton->isChecked() ? 1 : 0);
}

void QtRenderSettingsWidget::channel_button_event(int id)
{
    const auto buttons = channelGroup->buttons;
    // An id without a button counts as off and matches no field below, so the channel values go
    // out unchanged.
    const int on = buttons->button(id) && buttons->button(id)->isChecked() ? 1 : 0;
    if (id == 0)
        channelRed = on;
    else if (id == 1)
        channelGreen = on;
    else if (id == 2)
        channelBlue = on;
    // All four values go out together whichever button was clicked; the fourth has no button here
    // and is passed on as stored.
    emit rendersettings_channelmode_signal(channelRed, channelGreen, channelBlue, channelFourth);
}
