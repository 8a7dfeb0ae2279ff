/*
 * Runs the surface list and the edit cycle behind it. New and double-click load the current fields
 * (name, colour, quality, value, smoothing, clip), msg_event() shows them in a modal dialogue
 * whose handlers write back into the same fields, and an OK sends them out as a signal and updates
 * the list row. The dialogue outlives its modal run so that its name and clip state can still be
 * read, then closeItemDialogue() deletes it. create() has to come before anything that touches the
 * list, since listBox is null until then.
 */
#include "QtIsoSurfaceWidget.h"

#include "ColourDialogue.h"
#include "Feedback.h"
#include "FileDialogue.h"
#include "FileDrop.h"
#include "ModalDialogue.h"
#include "QtButtonGroupBox.h"
#include "QtIsoSurfaceItemDialogue.h"
#include "QuestionBox.h"

#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>

#include <cmath>

namespace {

QPushButton* makeToggle(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    // Starts checked to agree with the channels array, which starts all true.
    b->setChecked(true);
    return b;
}

QIcon swatchIcon(const QColor& colour)
{
    QPixmap p(10, 10);
    p.fill(colour);
    return QIcon(p);
}

// A colour component 0..1 as a byte; values from a file outside that range
// (or not numbers) are clamped so the swatch stays a valid colour.
int toByte(float c)
{
    const float v = c * 255.0f;
    // Written as a negated test so that NaN, which fails every comparison, also ends at 0 instead
    // of reaching the cast to int. In range the cast truncates: 0.5 gives 127.5 and so 127.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : int(v);
}

} // namespace

QtIsoSurfaceWidget::QtIsoSurfaceWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    setAcceptDrops(true);
}

void QtIsoSurfaceWidget::create()
{
    auto* fileGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("File:"), this);
    auto* open = new QPushButton(QIcon(QStringLiteral("icons/fileopen.xpm")), QStringLiteral("Open"), fileGroup);
    open->setObjectName(QStringLiteral("open"));
    fileGroup->add(open);
    auto* save = new QPushButton(QIcon(QStringLiteral("icons/filesave.xpm")), QStringLiteral("Save"), fileGroup);
    save->setObjectName(QStringLiteral("save"));
    fileGroup->add(save);
    connect(open, &QPushButton::clicked, this, &QtIsoSurfaceWidget::open_event);
    connect(save, &QPushButton::clicked, this, &QtIsoSurfaceWidget::save_event);

    auto* actions = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Actions:"), this);
    auto* add = new QPushButton(QStringLiteral("New"), actions);
    add->setObjectName(QStringLiteral("new"));
    add->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    actions->add(add);
    auto* del = new QPushButton(QStringLiteral("Delete"), actions);
    del->setObjectName(QStringLiteral("del"));
    del->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    actions->add(del);
    connect(add, &QPushButton::clicked, this, &QtIsoSurfaceWidget::add_event);
    connect(del, &QPushButton::clicked, this, &QtIsoSurfaceWidget::del_event);

    auto* channelGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Channels:"), this);
    redButton = makeToggle(QStringLiteral("Red"), channelGroup);
    greenButton = makeToggle(QStringLiteral("Green"), channelGroup);
    blueButton = makeToggle(QStringLiteral("Blue"), channelGroup);
    for (QPushButton* b : {redButton, greenButton, blueButton})
        channelGroup->add(b);
    // clicked, unlike toggled, is not emitted by setChecked(): code that changes a button that way
    // must update channels itself.
    connect(redButton, &QPushButton::clicked, this, &QtIsoSurfaceWidget::redchannel_button_event);
    connect(greenButton, &QPushButton::clicked, this, &QtIsoSurfaceWidget::greenchannel_button_event);
    connect(blueButton, &QPushButton::clicked, this, &QtIsoSurfaceWidget::bluechannel_button_event);

    auto* listGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), this);
    listBox = new QListWidget(listGroup);
    listBox->setObjectName(QStringLiteral("ListBox"));
    listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    listBox->setIconSize(QSize(10, 10));
    listGroup->add(listBox);
    connect(listBox, &QListWidget::itemDoubleClicked, this, &QtIsoSurfaceWidget::listbox_event);

    auto* left = new QBoxLayout(QBoxLayout::TopToBottom);
    left->setObjectName(QStringLiteral("left_blayout"));
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(5);
    left->setAlignment(Qt::AlignTop);
    left->addWidget(fileGroup, 0, Qt::AlignTop);
    left->addWidget(actions, 0, Qt::AlignTop);
    auto* right = new QBoxLayout(QBoxLayout::TopToBottom);
    right->setObjectName(QStringLiteral("rigth_blayout"));
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(5);
    right->addWidget(channelGroup, 0);
    right->addWidget(listGroup, 0);
    auto* tab = new QBoxLayout(QBoxLayout::LeftToRight, this);
    tab->setObjectName(QStringLiteral("isotab_blayout"));
    tab->setContentsMargins(10, 10, 10, 10);
    tab->setSpacing(5);
    tab->addLayout(left, 1);
    tab->addLayout(right, 10);
}

// The fourth component is ignored and the colour is always opaque; toVector() likewise writes a
// fixed 1 there.
QColor QtIsoSurfaceWidget::fromVector(const Vector& c)
{
    return QColor(toByte(c.x), toByte(c.y), toByte(c.z), 255);
}

Vector QtIsoSurfaceWidget::toVector(const QColor& c)
{
    return Vector(float(c.red() / 255.0), float(c.green() / 255.0), float(c.blue() / 255.0), 1.0f);
}

void QtIsoSurfaceWidget::isosurface_setcurrentworkingdir_slot(QString dn)
{
    currentWorkingDir = dn;
}

// --- sliders of the item dialogue ---

void QtIsoSurfaceWidget::showSliderValue(QSlider* slider, QLabel* label, int& stored, int v, const QString& text)
{
    // setValue() emits valueChanged only when the value differs, so the handler re-enters at most
    // once: a snapped value snaps to itself and the second pass moves nothing. Without a dialogue
    // the value is still stored.
    if (slider)
        slider->setValue(v);
    stored = v;
    if (label)
        label->setText(text);
}

void QtIsoSurfaceWidget::isoqual_event(int j)
{
    // Nearest multiple of 12.5, truncated: 0, 12, 25, 37, 50, 62, 75, 87, 100.
    const float steps = float(double(j) / 12.5);
    // Adding 0.5 before truncating picks the nearest step. Dragged to 40: 40 / 12.5 = 3.2, plus
    // 0.5 is 3.7, cut to 3, times 12.5 is 37.5, stored as 37. The handle then jumps to 37, which
    // gives 2.96 + 0.5, again step 3 and 37.
    const int q = int(std::trunc(std::trunc(steps + 0.5f) * 12.5));
    showSliderValue(itemDialogue ? itemDialogue->qualitySlider : nullptr,
                    itemDialogue ? itemDialogue->qualityLabel : nullptr, quality, q,
                    QStringLiteral("IsoSurface Quality:\t%1%").arg(q));
}

void QtIsoSurfaceWidget::isosmooth_event(int j)
{
    // Snaps to the nearest of 0, 25, 50, 75 and 100: 37 gives 1.98, cut to 1, so 25; 38 gives
    // 2.02, cut to 2, so 50.
    const int s = int(std::trunc(double(j) / 25.0 + 0.5)) * 25;
    showSliderValue(itemDialogue ? itemDialogue->smoothingSlider : nullptr,
                    itemDialogue ? itemDialogue->smoothingLabel : nullptr, smoothing, s,
                    QStringLiteral("Gaussian Smoothing:\t%1%").arg(s));
}

void QtIsoSurfaceWidget::isoval_event(int j)
{
    // Each integer is a valid value here, so nothing is snapped and a drag does not re-enter the
    // handler.
    showSliderValue(itemDialogue ? itemDialogue->valueSlider : nullptr,
                    itemDialogue ? itemDialogue->valueLabel : nullptr, isoValue, j,
                    QStringLiteral("IsoSurface Value:\t%1").arg(j));
}

// --- the item dialogue ---

void QtIsoSurfaceWidget::msg_event()
{
    auto* d = new QtIsoSurfaceItemDialogue(this, currentName, numbVerts, numbFaces, clipState == 1);
    // Set before the handlers below are called, because they reach the sliders and labels through
    // this pointer.
    itemDialogue = d;
    connect(d->qualitySlider, &QSlider::valueChanged, this, &QtIsoSurfaceWidget::isoqual_event);
    // The direct call is needed even though the slider is connected: a slider already at the
    // stored value emits nothing and its label would stay empty, as with an iso value of 0. It
    // also snaps what the view reported, so a quality of 30 becomes 25.
    isoqual_event(quality);
    connect(d->smoothingSlider, &QSlider::valueChanged, this, &QtIsoSurfaceWidget::isosmooth_event);
    isosmooth_event(smoothing);
    connect(d->valueSlider, &QSlider::valueChanged, this, &QtIsoSurfaceWidget::isoval_event);
    isoval_event(isoValue);
    d->showColour(currentColour);
    connect(d->changeButton, &QPushButton::clicked, this, &QtIsoSurfaceWidget::msgbox_colourdlg_event);
    connect(d->cropButton, &QPushButton::clicked, this, &QtIsoSurfaceWidget::crop_button_event);
    connect(d->okButton, &QPushButton::clicked, this, &QtIsoSurfaceWidget::msgbox_ok);
    connect(d->cancelButton, &QPushButton::clicked, this, &QtIsoSurfaceWidget::msgbox_cancel);
    // A new surface has no place in the view's list yet: nothing to crop against.
    d->cropButton->setEnabled(selected >= 0);
    ModalDialogue::run(d);
}

void QtIsoSurfaceWidget::closeItemDialogue()
{
    // Callers must have read the name and clip state by now. The reset to null is what the
    // handlers' checks for an open dialogue rely on.
    delete itemDialogue;
    itemDialogue = nullptr;
}

void QtIsoSurfaceWidget::msgbox_ok()
{
    if (!itemDialogue)
        return;
    const QString name = itemDialogue->nameField->text();
    // An edited surface may keep its own name, so its row is skipped; for a new one selected is -1
    // and every row is compared. A duplicate leaves the dialogue open and result unchanged.
    for (int i = 0; i < itemCount && i < listBox->count(); ++i)
        if (i != selected && listBox->item(i)->text() == name) {
            Feedback::showWarning(QStringLiteral("Warning..."),
                                  QStringLiteral("Please enter a UNIQUE name for the item! \n"));
            return;
        }
    // The callers branch on result, not on the dialogue's own return code. Closing it by Escape or
    // the window frame bypasses both button handlers and leaves -1, which they treat like CANCEL.
    result = 1;
    itemDialogue->accept();
}

void QtIsoSurfaceWidget::msgbox_cancel()
{
    result = 0;
    if (itemDialogue)
        itemDialogue->reject();
}

void QtIsoSurfaceWidget::msgbox_colourdlg_event()
{
    const QColor chosen = ColourDialogue::getColour(currentColour, this);
    // A cancelled chooser answers an invalid colour: the surface keeps its own.
    if (!chosen.isValid())
        return;
    // Only the field and the swatch change here; the list icon and the view follow after OK.
    currentColour = chosen;
    if (itemDialogue)
        itemDialogue->showColour(currentColour);
}

void QtIsoSurfaceWidget::crop_button_event()
{
    // Sent at once, while the dialogue is still open, so a later CANCEL does not take the crop
    // back.
    if (selected >= 0)
        emit isosurface_crop_signal(selected);
}

void QtIsoSurfaceWidget::appendItem(const QString& name, const QColor& colour)
{
    auto* item = new QListWidgetItem(swatchIcon(colour), name);
    // itemCount is the insertion row, so it has to match the list's length for the new item to
    // land last. Selecting the item makes it the one Delete would act on.
    listBox->insertItem(itemCount, item);
    listBox->setCurrentItem(item);
    item->setSelected(true);
    ++itemCount;
}

// --- New, edit, Delete ---

void QtIsoSurfaceWidget::add_event()
{
    result = -1;
    // No row is being edited: this makes the name check cover the whole list and disables the crop
    // button.
    selected = -1;
    // The number is the current count, so it can repeat after a deletion: with items 0, 1 and 2,
    // deleting 0 leaves two, and the next suggestion is Iso-Surface-2 again. msgbox_ok() then asks
    // for another name.
    currentName = QStringLiteral("Iso-Surface-") + QString::number(itemCount);
    currentColour = QColor(255, 255, 255);
    isoValue = 0;
    quality = 25;
    smoothing = 25;
    numbVerts = 0;
    numbFaces = 0;
    clipState = 1;
    msg_event();
    if (result == 1) {
        currentName = itemDialogue->nameField->text();
        const Vector col = toVector(currentColour);
        // With quality 0 an OK adds nothing: no signal is sent and no row appears.
        if (quality != 0) {
            clipState = itemDialogue->clipButton->isChecked() ? 1 : 0;
            emit isosurface_new_signal(currentName, quality, isoValue, smoothing, col, channels, clipState);
            appendItem(currentName, currentColour);
        }
    }
    closeItemDialogue();
}

void QtIsoSurfaceWidget::listbox_event(QListWidgetItem*)
{
    result = -1;
    // The row comes from the list's selection, not from the item passed in. If nothing is
    // selected, the previous index stays and is checked below.
    for (int i = 0; i < itemCount && i < listBox->count(); ++i)
        if (listBox->item(i)->isSelected())
            selected = i;
    // A stale index (the selected item was deleted) names no surface.
    if (selected < 0 || selected >= listBox->count())
        return;
    currentName = listBox->item(selected)->text();
    // The view still knows the surface by this name, so the update signal carries it beside the
    // possibly edited one.
    const QString oldName = currentName;
    Vector c(0.0f, 0.0f, 0.0f, 1.0f);
    // The receiver answers through these pointers, so it must be connected directly: the fields
    // are used right after the emission, and c is a local. If nothing answers, c stays black and
    // the other fields keep their last values.
    emit isosurface_get_signal(currentName, &quality, &isoValue, &smoothing, &c, &numbVerts, &numbFaces, &clipState);
    currentColour = fromVector(c);
    msg_event();
    if (result == 1) {
        currentName = itemDialogue->nameField->text();
        const Vector col = toVector(currentColour);
        if (quality != 0) {
            clipState = itemDialogue->clipButton->isChecked() ? 1 : 0;
            emit isosurface_update_signal(oldName, currentName, quality, isoValue, smoothing, col, channels,
                                          clipState);
            // The row is changed in place, never removed and re-added, so its index keeps naming
            // the same surface.
            QListWidgetItem* item = listBox->item(selected);
            item->setIcon(swatchIcon(currentColour));
            item->setText(currentName);
        }
    }
    closeItemDialogue();
}

void QtIsoSurfaceWidget::del_event()
{
    if (itemCount < 1)
        return;
    if (!QuestionBox::askYesNo(this, QStringLiteral("Deleting..."),
                               QStringLiteral("Are you sure you want to delete the selected item? \n")))
        return;
    for (int i = 0; i < itemCount && i < listBox->count(); ++i)
        if (listBox->item(i)->isSelected()) {
            // The name is copied first because the item is gone when the signal goes out.
            // takeItem() gives up ownership, hence the delete.
            currentName = listBox->item(i)->text();
            delete listBox->takeItem(i);
            emit isosurface_del_signal(currentName);
            --itemCount;
            // Single selection leaves no second row to find, and the rows after i have moved up,
            // so the loop must not go on.
            return;
        }
}

void QtIsoSurfaceWidget::addnew_event(QString name, Vector col)
{
    numbVerts = 0;
    numbFaces = 0;
    currentName = name;
    currentColour = fromVector(col);
    appendItem(currentName, currentColour);
    clipState = 1;
}

void QtIsoSurfaceWidget::clear_all()
{
    numbVerts = 0;
    numbFaces = 0;
    while (listBox->count() > 0) {
        // Taking row 0 each time sends the deletions in list order; the name is again copied
        // before the item is deleted.
        QListWidgetItem* item = listBox->takeItem(0);
        const QString name = item->text();
        delete item;
        --itemCount;
        emit isosurface_del_signal(name);
    }
    // Brings the count back in line with the empty list even if the two had drifted apart.
    itemCount = 0;
}

// --- channels ---

void QtIsoSurfaceWidget::redchannel_button_event()
{
    // Only stored: existing surfaces stay as they are until the next New or edit passes the array
    // on.
    channels[0] = redButton->isChecked();
}

void QtIsoSurfaceWidget::greenchannel_button_event()
{
    channels[1] = greenButton->isChecked();
}

void QtIsoSurfaceWidget::bluechannel_button_event()
{
    channels[2] = blueButton->isChecked();
}

// --- files ---

void QtIsoSurfaceWidget::open_event()
{
    const QString fn = FileDialogue::getOpenFileName(this, QString(), currentWorkingDir, QStringLiteral("*.obj"));
    // An empty name means no file was chosen. The list is not touched here; a row appears when
    // addnew_event() is called.
    if (!fn.isEmpty())
        emit isosurface_load_signal(fn);
}

void QtIsoSurfaceWidget::save_event()
{
    emit isosurface_save_signal();
}

void QtIsoSurfaceWidget::dragndrop_slot(QString sFileName)
{
    // Files with another extension are ignored without a message.
    if (namesExtension(sFileName, QStringLiteral(".obj")))
        emit isosurface_load_signal(sFileName);
}

void QtIsoSurfaceWidget::dragEnterEvent(QDragEnterEvent* event)
{
    answerFileDrag(event);
}

void QtIsoSurfaceWidget::dropEvent(QDropEvent* event)
{
    const QString name = droppedFileName(event->mimeData());
    // Goes through the slot so that drops on the page get the same extension check.
    if (!name.isEmpty())
        dragndrop_slot(name);
}
