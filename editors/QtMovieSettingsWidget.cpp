/*
 * Collects the settings of a movie and sends each request as a signal; no frame is made here. A
 * preset button first has to pass checkOutputDir(); the orthogonal sections are then emitted at
 * once, while the others open a dialogue put together by beginPresetDialog(), optional extra
 * groups and finishPresetDialog(). The handler returns with the dialogue still open, so its
 * controls are kept in members, and the OK slot reads them, closes the dialogue and emits. Angles
 * and channel choices stay in members and are the start values of the next dialogue.
 */
#include "QtMovieSettingsWidget.h"

#include "EditorControls.h"
#include "Feedback.h"
#include "FileDialogue.h"
#include "QtButtonGroupBox.h"

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdio>

// Both the text shown to the user and the mark for "nothing chosen": checkOutputDir() compares
// outputDir with it, so the two uses must keep sharing this one constant.
const QString QtMovieSettingsWidget::kNoDirectory = QStringLiteral("No Output Directory Selected!!!");

QtMovieSettingsWidget::QtMovieSettingsWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
}

// Has to run once, before any slot: it makes the controls that the slots use and sets the stored
// angles and channels at its end.
void QtMovieSettingsWidget::create()
{
    auto* topmost = new QVBoxLayout(this);
    topmost->setObjectName(QStringLiteral("topmost"));
    topmost->setContentsMargins(10, 10, 10, 10);
    topmost->setSpacing(5);
    topmost->setAlignment(Qt::AlignTop);

    auto* options = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Options:"), this);
    chooseDirButton =
        new QPushButton(QIcon(QStringLiteral("icons/filesave.xpm")), QStringLiteral("Choose Output Directory"), options);
    chooseDirButton->setObjectName(QStringLiteral("open"));
    options->add(chooseDirButton);
    connect(chooseDirButton, &QPushButton::clicked, this, &QtMovieSettingsWidget::choosedir_event);
    dirText = new QTextEdit(options);
    dirText->setReadOnly(true);
    dirText->setFixedHeight(50);
    outputDir = kNoDirectory;
    showOutputDir();
    options->add(dirText);

    auto* row = new QtButtonGroupBox(1, Qt::Vertical, QString(), options);
    auto* step = new QtButtonGroupBox(1, Qt::Horizontal, QString(), row);
    samplingLabel = new QLabel(QStringLiteral("Frame Step Size: 1"), step);
    step->add(samplingLabel);
    samplingSlider = makeEditorSlider(step, "moviesampling_slider", 1, 16, 1, 2, 1);
    step->add(samplingSlider);
    connect(samplingSlider, &QSlider::valueChanged, this, &QtMovieSettingsWidget::moviesampling_event);
    row->add(step);
    previewButton = toggleButton(QStringLiteral("Preview Mode"), false, row);
    previewButton->setObjectName(QStringLiteral("open"));
    row->add(previewButton);
    options->add(row);
    // Moves the slider from 1 to 8, so the page opens with a step of 8 and the label's first text
    // is replaced. It has to follow the creation of label and slider, since the slot uses both.
    moviesampling_event(8);

    auto* presets = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Movie Presets:"), this);
    // Each row keeps a button's text and slot together; the order of the rows is the order of the
    // buttons on the page.
    const struct
    {
        const char* text;
        void (QtMovieSettingsWidget::*handler)();
    } buttons[] = {
        {"Rotation", &QtMovieSettingsWidget::movie_rotate_event},
        {"Orthogonal Sections", &QtMovieSettingsWidget::movie_orthosect_event},
        {"Channel Fade", &QtMovieSettingsWidget::movie_chanfade_event},
        {"Channel Cross-Fade", &QtMovieSettingsWidget::movie_crosschanfade_event},
        {"Clip", &QtMovieSettingsWidget::movie_clip_event},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), presets);
        presets->add(button);
        connect(button, &QPushButton::clicked, this, b.handler);
        // Found by its handler and not by its position, so rows can be moved; the row itself must
        // stay, as crossFadeButton is used without a null check after the loop.
        if (b.handler == &QtMovieSettingsWidget::movie_crosschanfade_event)
            crossFadeButton = button;
    }

    topmost->addWidget(options, 0, Qt::AlignTop);
    topmost->addWidget(presets, 0, Qt::AlignTop);
    // The cross-fade keeps its dialogue and signal but is not offered.
    crossFadeButton->hide();

    rotationAngle = 360.0f;
    fadeAngle = 1080.0f;
    clipAngle = 360.0f;
    // These are rows of the channel lists: 0, 1, 2 open the fade dialogue as Red, None, None and
    // the cross-fade dialogue as Red, Green, Blue.
    channelOne = 0;
    channelTwo = 1;
    channelThree = 2;
}

// The field only displays; the check and the signals read outputDir, so call this after each
// change of it.
void QtMovieSettingsWidget::showOutputDir()
{
    dirText->setPlainText(outputDir);
}

void QtMovieSettingsWidget::choosedir_event()
{
    const QString dir =
        FileDialogue::getExistingDirectory(this, QStringLiteral("Please pick a save directory."), outputDir);
    // A cancelled chooser keeps the directory chosen before.
    if (!dir.isEmpty())
        outputDir = dir;
    showOutputDir();
}

// Sets the slider first (when it moves, its own valueChanged runs this once more first).
void QtMovieSettingsWidget::moviesampling_event(int n)
{
    samplingSlider->setValue(n);
    sampling = n;
    samplingLabel->setText(QStringLiteral("Frame Step Size: ") + QString::number(n));
}

// Each preset handler calls this before it opens a dialogue or emits. A checked preview passes
// even while outputDir still holds kNoDirectory, so a signal whose preview value is 1 can carry
// that text as its directory.
bool QtMovieSettingsWidget::checkOutputDir()
{
    if (previewButton->isChecked() || (outputDir != kNoDirectory && !outputDir.isEmpty()))
        return true;
    Feedback::showWarning(QStringLiteral("Warning..."),
                          QStringLiteral("Please specify an Output Directory or select Preview Mode \n"));
    return false;
}

void QtMovieSettingsWidget::movie_orthosect_event()
{
    if (!checkOutputDir())
        return;
    emit movie_orthosectmovie_signal(this, sampling, previewButton->isChecked() ? 1 : 0, outputDir);
}

// Makes the part that four presets share, the angle field and the axis toggles. The angle group is
// returned so that the clip preset can add a toggle to it. Further groups are appended to the
// layout in call order, so finishPresetDialog() comes last and its buttons end up at the bottom.
QtButtonGroupBox* QtMovieSettingsWidget::beginPresetDialog(float angle)
{
    presetDialog = new QDialog(this);
    presetDialog->setObjectName(QStringLiteral("Select Rotation Axis"));
    presetDialog->setModal(true);
    // Escape and the title bar close the dialogue too: it must not stay
    // behind hidden each time.
    presetDialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(presetDialog);
    layout->setObjectName(QStringLiteral("rotationmovie_layout"));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* angleGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Specify Angle of Rotation: "), presetDialog);
    angleEdit = new QLineEdit(angleGroup);
    // The mask takes one required digit, up to three more and two optional decimals, so at most
    // 9999.99 and no sign. The six significant digits used for the start text cover that, as in
    // 1234.56.
    angleEdit->setInputMask(QStringLiteral("9000.00"));
    angleEdit->setText(QString::number(double(angle), 'g', 6));
    angleGroup->add(angleEdit);
    layout->addWidget(angleGroup);

    auto* axisGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Select Axis of Rotation: "), presetDialog);
    // The three axes are read as separate flags in readPresetDialog(), not as one choice; Y starts
    // switched on.
    axisXButton = toggleButton(QStringLiteral("X"), false, axisGroup);
    axisYButton = toggleButton(QStringLiteral("Y"), true, axisGroup);
    axisZButton = toggleButton(QStringLiteral("Z"), false, axisGroup);
    for (QPushButton* b : {axisXButton.data(), axisYButton.data(), axisZButton.data()})
        axisGroup->add(b);
    layout->addWidget(axisGroup);
    return angleGroup;
}

// Works only after beginPresetDialog(), whose dialogue and layout it extends. Both variants share
// the three stored channels but number their rows differently: "None" is row 1 in the fade lists
// and row 3 in the cross-fade lists.
void QtMovieSettingsWidget::addChannelGroup(const QString& title, bool crossFade)
{
    auto* group = new QtButtonGroupBox(1, Qt::Vertical, title, presetDialog);
    const QString names[] = {QStringLiteral("Red"), QStringLiteral("Green"), QStringLiteral("Blue")};
    const char* objectNames[] = {"channelOne_combobox", "channelTwo_combobox", "channelThree_combobox"};
    const int stored[] = {channelOne, channelTwo, channelThree};
    void (QtMovieSettingsWidget::*handlers[])(int) = {&QtMovieSettingsWidget::channelOne_combobox_event,
                                                      &QtMovieSettingsWidget::channelTwo_combobox_event,
                                                      &QtMovieSettingsWidget::channelThree_combobox_event};
    QComboBox* combos[3];
    for (int k = 0; k < 3; ++k) {
        auto* combo = new QComboBox(group);
        combo->setObjectName(QString::fromLatin1(objectNames[k]));
        // Opened at the stored choice, so what is shown is what is sent.
        if (crossFade) {
            combo->addItems({names[0], names[1], names[2], QStringLiteral("None")});
            // Row and stored number are the same here; a number outside 0..3 opens as "None".
            combo->setCurrentIndex(stored[k] >= 0 && stored[k] <= 3 ? stored[k] : 3);
        } else {
            // The fade movie fades a channel whose choice is 0; any other is "None".
            combo->addItems({names[k], QStringLiteral("None")});
            // A stored 2 opens at row 1, "None", and stays 2 until the user picks a row, because
            // setCurrentIndex() does not emit activated.
            combo->setCurrentIndex(stored[k] == 0 ? 0 : 1);
        }
        // A pick is stored at once and so outlasts Cancel, unlike the angle, which is read at OK.
        connect(combo, &QComboBox::activated, this, handlers[k]);
        group->add(combo);
        combos[k] = combo;
    }
    channelOneCombo = combos[0];
    channelTwoCombo = combos[1];
    channelThreeCombo = combos[2];
    presetDialog->layout()->addWidget(group);
}

// ok is the preset's own slot and decides which movie signal follows. show() does not wait: the
// preset handler ends, and the answer arrives later through ok or the cancel slot. The modal flag
// set in beginPresetDialog() keeps the page from being used in the meantime.
void QtMovieSettingsWidget::finishPresetDialog(void (QtMovieSettingsWidget::*ok)())
{
    auto* okButton = new QPushButton(QStringLiteral("OK"), presetDialog);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), presetDialog);
    connect(okButton, &QPushButton::clicked, this, ok);
    connect(cancelButton, &QPushButton::clicked, this, &QtMovieSettingsWidget::cancbuttonrot_event);
    presetDialog->layout()->addWidget(okButton);
    presetDialog->layout()->addWidget(cancelButton);
    presetDialog->show();
}

void QtMovieSettingsWidget::movie_rotate_event()
{
    if (!checkOutputDir())
        return;
    beginPresetDialog(rotationAngle);
    finishPresetDialog(&QtMovieSettingsWidget::okbuttonrot_event);
}

void QtMovieSettingsWidget::movie_chanfade_event()
{
    if (!checkOutputDir())
        return;
    beginPresetDialog(fadeAngle);
    addChannelGroup(QStringLiteral("Specify Channels to Fade: "), false);
    finishPresetDialog(&QtMovieSettingsWidget::okbuttonfade_event);
}

void QtMovieSettingsWidget::movie_crosschanfade_event()
{
    if (!checkOutputDir())
        return;
    // Shares fadeAngle with the channel fade, so an angle accepted in one of the two dialogues is
    // the start value of the other.
    beginPresetDialog(fadeAngle);
    addChannelGroup(QStringLiteral("Specify Channel Cross-Fade Order: "), true);
    finishPresetDialog(&QtMovieSettingsWidget::okbuttoncrossfade_event);
}

void QtMovieSettingsWidget::movie_clip_event()
{
    if (!checkOutputDir())
        return;
    QtButtonGroupBox* angleGroup = beginPresetDialog(clipAngle);
    clipAfterRotationButton = toggleButton(QStringLiteral("Clip after Rotation"), false, angleGroup);
    angleGroup->add(clipAfterRotationButton);

    auto* clipGroup =
        new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Specify a Clipping Axis: "), presetDialog);
    // One button at a time, since okbuttonclip_event() turns the four into a single number.
    clipGroup->setExclusive(true);
    clipViewAlignedButton = toggleButton(QStringLiteral("View-Aligned"), false, clipGroup);
    clipXButton = toggleButton(QStringLiteral("X"), false, clipGroup);
    clipYButton = toggleButton(QStringLiteral("Y"), true, clipGroup);
    clipZButton = toggleButton(QStringLiteral("Z"), false, clipGroup);
    for (QPushButton* b : {clipViewAlignedButton.data(), clipXButton.data(), clipYButton.data(), clipZButton.data()})
        clipGroup->addButton(b);
    presetDialog->layout()->addWidget(clipGroup);
    finishPresetDialog(&QtMovieSettingsWidget::okbuttonclip_event);
}

// stored refers to the preset's angle member, so what is read here is also where its next dialogue
// starts. Call it before closePresetDialog(), while the controls are sure to exist. Text that is
// no number, such as an emptied field, stores 0.
void QtMovieSettingsWidget::readPresetDialog(int& preview, int& x, int& y, int& z, float& stored)
{
    preview = previewButton->isChecked() ? 1 : 0;
    x = axisXButton->isChecked() ? 1 : 0;
    y = axisYButton->isChecked() ? 1 : 0;
    z = axisZButton->isChecked() ? 1 : 0;
    bool ok = false;
    const float angle = angleEdit->text().toFloat(&ok);
    stored = ok ? angle : 0.0f;
}

// Runs inside a click of one of the dialogue's buttons: deleted once that is over.
void QtMovieSettingsWidget::closePresetDialog()
{
    presetDialog->close();
    presetDialog->deleteLater();
}

// The order is read, close, emit: a directly connected receiver starts with the dialogue already
// closed, and the emit uses only locals and members, none of the dialogue's controls. The other OK
// slots keep the same order.
void QtMovieSettingsWidget::okbuttonrot_event()
{
    int preview, x, y, z;
    readPresetDialog(preview, x, y, z, rotationAngle);
    closePresetDialog();
    emit movie_rotmovie_signal(this, sampling, preview, outputDir, x, y, z, rotationAngle);
}

void QtMovieSettingsWidget::okbuttonfade_event()
{
    int preview, x, y, z;
    readPresetDialog(preview, x, y, z, fadeAngle);
    closePresetDialog();
    emit movie_fademovie_signal(this, sampling, preview, outputDir, x, y, z, fadeAngle, channelOne, channelTwo,
                                channelThree);
}

void QtMovieSettingsWidget::okbuttonclip_event()
{
    int preview, x, y, z;
    readPresetDialog(preview, x, y, z, clipAngle);
    // Z gives 3, Y gives 2, X gives 1, and "View-Aligned" is what remains as 0. An untouched
    // dialogue sends 2, as Y starts switched on.
    const int clipmode = clipZButton->isChecked() ? 3 : clipYButton->isChecked() ? 2 : clipXButton->isChecked() ? 1 : 0;
    const int clipafterrot = clipAfterRotationButton->isChecked() ? 1 : 0;
    closePresetDialog();
    emit movie_clipmovie_signal(this, sampling, preview, outputDir, x, y, z, clipAngle, clipmode, clipafterrot);
}

void QtMovieSettingsWidget::okbuttoncrossfade_event()
{
    std::printf("BOH!\n");
    int preview, x, y, z;
    readPresetDialog(preview, x, y, z, fadeAngle);
    closePresetDialog();
    // The channel numbers are rows of the longer lists: 0 to 2 for red, green and blue, 3 for
    // "None".
    emit movie_crossfademovie_signal(this, sampling, preview, outputDir, x, y, z, fadeAngle, channelOne,
                                     channelTwo, channelThree);
}

// Reads no control, so the preset's stored angle is unchanged and its next dialogue opens with it.
void QtMovieSettingsWidget::cancbuttonrot_event()
{
    if (presetDialog)
        closePresetDialog();
}

// The meaning of the row depends on the open dialogue: 1 is "None" in the fade and green in the
// cross-fade. The same goes for the two slots below.
void QtMovieSettingsWidget::channelOne_combobox_event(int index)
{
    channelOne = index;
}

void QtMovieSettingsWidget::channelTwo_combobox_event(int index)
{
    channelTwo = index;
}

void QtMovieSettingsWidget::channelThree_combobox_event(int index)
{
    channelThree = index;
}
