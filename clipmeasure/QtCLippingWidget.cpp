/*
 * Builds the clipping control panel and turns clicks, combo choices and dropped files into
 * signals; the clipping itself is left to whoever receives them. The constructor makes no
 * controls, so create() has to run before the selection and reset handlers, which use its widgets.
 * Plane choices from the combo, the view or a measurement meet in planespinbox_event, which brings
 * the combo, the panel and the interaction buttons into line and then reports the plane. The
 * shared state is the selected plane, -1 for none, and one interaction mode per plane, restored
 * whenever that plane is chosen again.
 */
#include "QtCLippingWidget.h"

#include "FileDialogue.h"
#include "FileDrop.h"
#include "QtButtonGroupBox.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QPushButton>

#include <cstdio>

namespace {

QPushButton* makeButton(const QString& text, QtButtonGroupBox* group, bool checkable = false, bool on = false)
{
    auto* b = new QPushButton(text, group);
    // Checkable has to come first: Qt ignores setChecked on a button that is not checkable.
    b->setCheckable(checkable);
    b->setChecked(on);
    group->add(b);
    return b;
}

// The column has no parent yet; it gets its owner when create() adds it to the topmost layout.
QBoxLayout* makeColumn()
{
    auto* l = new QBoxLayout(QBoxLayout::TopToBottom);
    l->setObjectName(QStringLiteral("vboxlayout"));
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(5);
    return l;
}

// Guards every index into interactionModes. The combo's "None" row is index 6 and fails the test,
// as does -1.
bool isPlane(int i)
{
    return i >= 0 && i < 6;
}

} // namespace

QtCLippingWidget::QtCLippingWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    // Without this Qt delivers no drag events to the widget, and dragEnterEvent and dropEvent
    // would never run.
    setAcceptDrops(true);
}

// Call it once: a second call would build a second set of controls, and Qt refuses another layout
// on a widget that has one.
void QtCLippingWidget::create()
{
    using W = QtCLippingWidget;

    auto* fileGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("File:"), this);
    openButton = makeButton(QStringLiteral("Open"), fileGroup);
    openButton->setIcon(QIcon(QStringLiteral("icons/fileopen.xpm")));
    openButton->setObjectName(QStringLiteral("open"));
    saveButton = makeButton(QStringLiteral("Save"), fileGroup);
    saveButton->setIcon(QIcon(QStringLiteral("icons/filesave.xpm")));
    saveButton->setObjectName(QStringLiteral("save"));
    connect(openButton, &QPushButton::clicked, this, &W::cutplane_load_event);
    connect(saveButton, &QPushButton::clicked, this, &W::cutplane_save_event);

    // The channel toggles act on a click, so a press released outside the
    // button changes neither the button nor the view.
    auto* channelGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Channels:"), this);
    QPushButton* red = makeButton(QStringLiteral("Red"), channelGroup, true, true);
    QPushButton* green = makeButton(QStringLiteral("Green"), channelGroup, true, true);
    QPushButton* blue = makeButton(QStringLiteral("Blue"), channelGroup, true, true);
    connect(red, &QPushButton::clicked, this, &W::red_button_event);
    connect(green, &QPushButton::clicked, this, &W::green_button_event);
    connect(blue, &QPushButton::clicked, this, &W::blue_button_event);

    auto* resetGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Reset:"), this);
    resetCurrentButton = makeButton(QStringLiteral("Reset Current"), resetGroup);
    resetAllButton = makeButton(QStringLiteral("Reset All"), resetGroup);
    // Both resets act on the press, so sliding off the button before letting go does not cancel
    // them.
    connect(resetCurrentButton, &QPushButton::pressed, this, &W::resetcurr_button_event);
    connect(resetAllButton, &QPushButton::pressed, this, &W::resetall_button_event);

    auto* actions = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Actions:"), this);
    planeBox = new QComboBox(actions);
    planeBox->setEditable(false);
    // The row number serves directly as the plane index, so the order is part of the interface:
    // choosing "Left" reports plane 4.
    planeBox->addItems({QStringLiteral("Bottom"), QStringLiteral("Top"), QStringLiteral("Back"),
                        QStringLiteral("Front"), QStringLiteral("Left"), QStringLiteral("Right"),
                        QStringLiteral("None")});
    planeBox->setCurrentIndex(PLANE_NONE);
    actions->add(planeBox);
    // activated fires for the user's choices only, so the setCurrentIndex calls in the handlers do
    // not come back here as new selections.
    connect(planeBox, &QComboBox::activated, this, &W::planespinbox_event);
    pickPlaneButton = makeButton(QStringLiteral("Select a Plane"), actions, true, false);
    connect(pickPlaneButton, &QPushButton::clicked, this, &W::pickplane_button_event);
    deselectButton = makeButton(QStringLiteral("Deselect Plane"), actions);
    connect(deselectButton, &QPushButton::pressed, this, &W::unpickplane_button_event);

    planePanel = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Selected Clipping Plane:"), this);
    auto* drawGroup = new QtButtonGroupBox(2, Qt::Horizontal, QString(), planePanel);
    drawModeBox = new QComboBox(drawGroup);
    drawModeBox->setEditable(false);
    // The row number is the draw mode sent out, 0 for "Off" to 3 for "Alpha Blended Texture";
    // showDrawMode relies on the same four rows.
    drawModeBox->addItems({QStringLiteral("Off"), QStringLiteral("Wireframe"), QStringLiteral("Solid Texture"),
                           QStringLiteral("Alpha Blended Texture")});
    drawModeBox->setCurrentIndex(3);
    drawGroup->add(drawModeBox);
    connect(drawModeBox, &QComboBox::activated, this, &W::planecombo_event);
    QPushButton* applyAll = makeButton(QStringLiteral("Apply to All"), drawGroup);
    applyAll->setObjectName(QStringLiteral("applyall"));
    connect(applyAll, &QPushButton::clicked, this, &W::applyall_event);
    planePanel->add(drawGroup);
    interactionGroup = new QtButtonGroupBox(3, Qt::Horizontal, QStringLiteral("Interaction Mode:"), planePanel);
    interactionGroup->setExclusive(true);
    for (const char* text : {"Translation", "Rotation AXIS 1", "Rotation AXIS 2"}) {
        auto* b = new QPushButton(QString::fromLatin1(text), interactionGroup);
        b->setCheckable(true);
        interactionGroup->addButton(b);
    }
    // The button ids double as the modes kept in interactionModes, so the first button must carry
    // id 0; a lookup with an unknown id returns null.
    interactionGroup->buttons->button(0)->setChecked(true);
    connect(interactionGroup, &QtButtonGroupBox::clicked, this, &W::interact_clicked_event);
    planePanel->add(interactionGroup);
    // No plane is selected at the start, so the per-plane controls wait until one is.
    planePanel->setEnabled(false);

    auto* operators = new QtButtonGroupBox(3, Qt::Horizontal, QStringLiteral("Clipping Operators:"), this);
    cropButton = makeButton(QStringLiteral("Crop Data"), operators);
    invCropButton = makeButton(QStringLiteral("Inverse-Crop Data"), operators);
    recentreButton = makeButton(QStringLiteral("Recentre Data"), operators);
    realignButton = makeButton(QStringLiteral("Realign Data"), operators);
    connect(cropButton, &QPushButton::pressed, this, &W::crop_button_event);
    connect(invCropButton, &QPushButton::pressed, this, &W::invcrop_button_event);
    connect(recentreButton, &QPushButton::pressed, this, &W::recentre_button_event);
    connect(realignButton, &QPushButton::pressed, this, &W::realign_button_event);
    realignButton->hide();

    QBoxLayout* right = makeColumn();
    right->addWidget(channelGroup, 0, Qt::AlignTop);
    right->addWidget(planePanel, 0, Qt::AlignTop);
    right->addWidget(operators, 0, Qt::AlignTop);
    QBoxLayout* left = makeColumn();
    left->setAlignment(Qt::AlignTop);
    left->addWidget(fileGroup, 0, Qt::AlignTop);
    left->addWidget(actions, 0, Qt::AlignTop);
    left->addWidget(resetGroup, 0, Qt::AlignTop);
    // Passing this installs the layout on the widget; the two columns added below then belong to
    // it, and the right one gets ten parts of the width to the left one's one.
    auto* topmost = new QBoxLayout(QBoxLayout::LeftToRight, this);
    topmost->setObjectName(QStringLiteral("topmost"));
    topmost->setContentsMargins(10, 10, 10, 10);
    topmost->setSpacing(5);
    topmost->addLayout(left, 1);
    topmost->addLayout(right, 10);
}

// --- selection ---

void QtCLippingWidget::planespinbox_event(int i)
{
    std::printf("planespinbox_event: selected: %d\n", i);
    // A stray index becomes -1, which blanks the combo, whereas PLANE_NONE shows its own entry.
    // Both end with selected at -1 and the panel disabled.
    if (!isPlane(i) && i != PLANE_NONE)
        i = -1;
    selected = i;
    planeBox->setCurrentIndex(i);
    if (!isPlane(i)) {
        selected = -1;
        planePanel->setEnabled(false);
    } else {
        planePanel->setEnabled(true);
        // Brings back the mode last used on this plane. If plane 4 was left in mode 2, choosing it
        // checks the third button and sends mode 2 first, then plane 4.
        const int mode = interactionModes[i];
        if (QAbstractButton* b = interactionGroup->buttons->button(mode))
            b->setChecked(true);
        emit cutplane_interact_clicked_signal(mode);
    }
    emit cutplane_selected_signal(selected);
}

void QtCLippingWidget::showDrawMode(int drawmode)
{
    // A mode outside 0-3 leaves the box without a current entry.
    drawModeBox->setCurrentIndex(drawmode >= 0 && drawmode < 4 ? drawmode : -1);
}

// Lighter than cutplane_selected_slot: it records the plane and passes on the draw mode, but
// leaves the plane combo, the panel and the pick button alone and does not report the selection.
void QtCLippingWidget::cutplane_selectedupdate_slot(int index, int drawmode)
{
    selected = isPlane(index) ? index : -1;
    emit cutplane_rendermode_signal(drawmode);
    showDrawMode(drawmode);
}

// Takes a selection made outside the panel. planespinbox_event reports it back through
// cutplane_selected_signal, so a receiver that calls this slot must expect that signal during the
// call. The draw mode is passed on only for a valid plane.
void QtCLippingWidget::cutplane_selected_slot(int index, int drawmode)
{
    if (!isPlane(index))
        index = -1;
    selected = index;
    planespinbox_event(index);
    if (index == -1) {
        planePanel->setEnabled(false);
    } else {
        planePanel->setEnabled(true);
        emit cutplane_rendermode_signal(drawmode);
        showDrawMode(drawmode);
    }
    // The signal is worked out from the state before the flip, so both agree afterwards: a checked
    // button sends 0 and pops up, an unchecked one sends 1 and goes down.
    emit cutplane_showall_signal(pickPlaneButton->isChecked() ? 0 : 1);
    pickPlaneButton->setChecked(!pickPlaneButton->isChecked());
}

// Opens the panel without touching selected. If that is still -1, a mode clicked now is sent out
// but stored for no plane.
void QtCLippingWidget::cutplane_enableplanepanel_slot()
{
    std::printf("cutplane_enableplanepanel_slot\n");
    planePanel->setEnabled(true);
    pickPlaneButton->setChecked(false);
    emit cutplane_showall_signal(0);
}

// The view has deselected every plane: show no plane, tell it nothing.
void QtCLippingWidget::cutplane_unselect_slot()
{
    selected = -1;
    // Neither setCurrentIndex nor setChecked triggers the connected handlers, which listen to
    // activated and clicked; that keeps this slot silent.
    planeBox->setCurrentIndex(PLANE_NONE);
    planePanel->setEnabled(false);
    pickPlaneButton->setChecked(false);
}

// Selects the plane with draw mode 0, "Off"; the three floats are not used.
void QtCLippingWidget::measure_setcutplane_slot(int plane, float, float, float)
{
    std::printf("QtCLippingWidget:: selected: %d\n", plane);
    cutplane_selected_slot(plane, 0);
    // The call above flips the pick button, so an unchecked one would now be down with all planes
    // shown. These two lines force picking off either way.
    pickPlaneButton->setChecked(false);
    emit cutplane_showall_signal(0);
}

void QtCLippingWidget::pickplane_button_event()
{
    // Runs after the click has toggled the button: on = the user starts picking.
    emit cutplane_showall_signal(pickPlaneButton->isChecked() ? 1 : 0);
}

// Listeners hear plane -1 first, then the unselect signal, then show-all 0.
void QtCLippingWidget::unpickplane_button_event()
{
    planePanel->setEnabled(false);
    planespinbox_event(PLANE_NONE);
    pickPlaneButton->setChecked(false);
    emit cutplane_unselect_signal();
    emit cutplane_showall_signal(0);
}

void QtCLippingWidget::resetall_button_event()
{
    pickPlaneButton->setChecked(false);
    // planespinbox_event leaves the interaction buttons alone when no plane is chosen, so button,
    // stored modes and view are set back to 0 here.
    interactionGroup->buttons->button(0)->setChecked(true);
    for (int& m : interactionModes)
        m = 0;
    emit cutplane_interact_clicked_signal(0);
    planespinbox_event(PLANE_NONE);
    emit cutplane_resetall_signal();
}

// Unlike Reset All, this keeps the plane's stored interaction mode, which returns when the plane
// is next selected.
void QtCLippingWidget::resetcurr_button_event()
{
    pickPlaneButton->setChecked(false);
    // While the plane is still selected, so the view resets that one.
    emit cutplane_resetcurrent_signal();
    planespinbox_event(PLANE_NONE);
}

// Remembers the mode for the selected plane so that planespinbox_event can restore it; with no
// plane selected the mode is only passed on.
void QtCLippingWidget::interact_clicked_event(int id)
{
    if (isPlane(selected))
        interactionModes[selected] = id;
    emit cutplane_interact_clicked_signal(id);
}

void QtCLippingWidget::planecombo_event(int drawmode)
{
    emit cutplane_rendermode_signal(drawmode);
}

void QtCLippingWidget::applyall_event()
{
    emit cutplane_applyall_drawmode_signal();
}

// --- channels and operators ---

void QtCLippingWidget::red_button_event()
{
    // The channel signals carry no on or off value, so a receiver has to keep that state itself,
    // starting from on like the buttons.
    emit cutplane_redclip_signal();
}

void QtCLippingWidget::green_button_event()
{
    emit cutplane_greenclip_signal();
}

void QtCLippingWidget::blue_button_event()
{
    emit cutplane_blueclip_signal();
}

void QtCLippingWidget::crop_button_event()
{
    emit cutplane_crop_signal();
}

void QtCLippingWidget::invcrop_button_event()
{
    emit cutplane_invcrop_signal();
}

void QtCLippingWidget::recentre_button_event()
{
    emit cutplane_recentre_signal();
}

void QtCLippingWidget::realign_button_event()
{
    emit cutplane_realign_signal();
}

// --- files ---

void QtCLippingWidget::cutplane_setcurrentworkingdir_slot(QString dn)
{
    currentWorkingDir = dn;
}

void QtCLippingWidget::cutplane_load_event()
{
    const QString fn = FileDialogue::getOpenFileName(this, QString(), currentWorkingDir, QStringLiteral("*.slc"));
    if (!fn.isEmpty())
        emit cutplane_load_signal(fn);
}

// The fourth character from the end decides about the suffix: "cut.txt" stays, while "cut" and
// "cut.data" become "cut.slc" and "cut.data.slc". The length test comes first because at() must
// not get a negative position.
void QtCLippingWidget::cutplane_save_event()
{
    QString fn = FileDialogue::getSaveFileName(this, QString(), currentWorkingDir, QStringLiteral("*.slc"));
    if (fn.isEmpty())
        return;
    // A name with a three-letter extension of its own is kept as typed.
    if (fn.size() < 4 || fn.at(fn.size() - 4) != QLatin1Char('.'))
        fn += QStringLiteral(".slc");
    emit cutplane_save_signal(fn);
}

void QtCLippingWidget::dragndrop_slot(QString sFileName)
{
    // A file with another extension is dropped silently; an accepted one takes the same signal as
    // the Open button.
    if (namesExtension(sFileName, QStringLiteral(".slc")))
        emit cutplane_load_signal(sFileName);
}

void QtCLippingWidget::dragEnterEvent(QDragEnterEvent* event)
{
    answerFileDrag(event);
}

void QtCLippingWidget::dropEvent(QDropEvent* event)
{
    // An empty name means there is no file to load, so the drop ends here without a signal.
    const QString name = droppedFileName(event->mimeData());
    if (!name.isEmpty())
        dragndrop_slot(name);
}
