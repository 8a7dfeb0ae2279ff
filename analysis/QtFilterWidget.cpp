/*
 * Builds the filter page and turns the user's choices into one filter_signal. A filter button
 * calls openFilterDialogue(), which stores the filter type and shows a modeless parameter
 * dialogue; OK reads its fields, closes it and emits type, width, strength, dimension and channel
 * flags. filterDialogue refers to the one dialogue in use, and takeFilterDialogue() detaches it
 * before it is closed or deleted. The constructor makes no controls, so create() has to run before
 * the page is shown.
 */
#include "QtFilterWidget.h"

#include "EditorControls.h"
#include "FileDrop.h"
#include "NumberText.h"
#include "QtButtonGroupBox.h"
#include "VolumeFilter.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDoubleValidator>
#include <QDropEvent>
#include <QIcon>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <cstdio>

namespace {

// Decides both whether the dialogue gets a strength field and whether OK reads one, so the two
// cannot disagree.
bool hasStrength(int type)
{
    return type == FILTER_GAUSSIAN || type == FILTER_UNSHARP;
}

// The parameter dialogue's title: the filter as its button names it.
QString parameterTitle(int type)
{
    // A type that matches none of the three tests gets the mean filter's title.
    const char* name = type == FILTER_GAUSSIAN ? "Gaussian Smooth"
                       : type == FILTER_MEDIAN ? "Median Filter"
                       : type == FILTER_UNSHARP ? "Unsharp Mask"
                                                : "Mean Filter";
    return QString::fromLatin1(name) + QStringLiteral(" Parameters");
}

// Qt's validators follow the user's locale, under which "0,5" would pass a
// decimal-comma check and then read as 0: the fields take the notation the
// conversion reads, and no group separators.
QLocale fieldLocale()
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    return c;
}

} // namespace

QtFilterWidget::QtFilterWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    // Without this Qt delivers no drag or drop events to the page, and the two handlers at the end
    // would not run.
    setAcceptDrops(true);
}

void QtFilterWidget::create()
{
    auto* fileGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("File:"), this);
    openButton = new QPushButton(QIcon(QStringLiteral("icons/fileopen.xpm")), QStringLiteral("Open"), fileGroup);
    openButton->setObjectName(QStringLiteral("open"));
    fileGroup->add(openButton);
    saveButton = new QPushButton(QIcon(QStringLiteral("icons/filesave.xpm")), QStringLiteral("Save"), fileGroup);
    saveButton->setObjectName(QStringLiteral("save"));
    fileGroup->add(saveButton);
    connect(openButton, &QPushButton::clicked, this, &QtFilterWidget::load_event);
    connect(saveButton, &QPushButton::clicked, this, &QtFilterWidget::save_event);

    auto* channelGroup = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Channels:"), this);
    redButton = toggleButton(QStringLiteral("Red"), true, channelGroup);
    greenButton = toggleButton(QStringLiteral("Green"), true, channelGroup);
    blueButton = toggleButton(QStringLiteral("Blue"), true, channelGroup);
    // The order matters: channel_button_event() uses the number it receives as an index into
    // channels, which filterok_event() prints as red, green, blue.
    for (QPushButton* b : {redButton, greenButton, blueButton})
        channelGroup->addButton(b);
    connect(channelGroup, &QtButtonGroupBox::clicked, this, &QtFilterWidget::channel_button_event);

    auto* resetGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Reset:"), this);
    resetButton = new QPushButton(QStringLiteral("Reset"), resetGroup);
    resetGroup->add(resetButton);
    connect(resetButton, &QPushButton::pressed, this, &QtFilterWidget::reset_button_event);

    filtersGroup = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Filters:"), this);
    // One row for each filter button, with its label, object name and slot. A further filter needs
    // a row here, a slot that calls openFilterDialogue() and a title in parameterTitle().
    const struct
    {
        const char* text;
        const char* name;
        void (QtFilterWidget::*slot)();
    } filters[] = {
        {"Mean Filter", "mean", &QtFilterWidget::mean_event},
        {"Median Filter", "median", &QtFilterWidget::median_event},
        {"Gaussian Smooth", "gaussian", &QtFilterWidget::gaussian_event},
        {"Unsharp Mask", "unsharp", &QtFilterWidget::unsharp_event},
    };
    for (const auto& f : filters) {
        auto* b = new QPushButton(QString::fromLatin1(f.text), filtersGroup);
        b->setObjectName(QString::fromLatin1(f.name));
        filtersGroup->add(b);
        connect(b, &QPushButton::clicked, this, f.slot);
    }

    auto* left = new QBoxLayout(QBoxLayout::TopToBottom);
    left->setObjectName(QStringLiteral("vboxlayout"));
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(5);
    left->setAlignment(Qt::AlignTop);
    left->addWidget(fileGroup, 0, Qt::AlignTop);
    left->addWidget(resetGroup, 0, Qt::AlignTop);
    auto* right = new QBoxLayout(QBoxLayout::TopToBottom);
    right->setObjectName(QStringLiteral("vboxlayout"));
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(5);
    right->addWidget(channelGroup, 0, Qt::AlignTop);
    right->addWidget(filtersGroup, 0, Qt::AlignTop);
    auto* topmost = new QBoxLayout(QBoxLayout::LeftToRight, this);
    topmost->setObjectName(QStringLiteral("topmost"));
    topmost->setContentsMargins(10, 10, 10, 10);
    topmost->setSpacing(5);
    // The stretch factors share the width 1 to 10, so the channel and filter groups take nearly
    // all of it when the window grows.
    topmost->addLayout(left, 1);
    topmost->addLayout(right, 10);

    // Has to agree with the three toggles made above as switched on, because a click flips the
    // stored flag and does not read the button's state.
    channels.assign(3, true);
}

// --- parameter dialogue ---

void QtFilterWidget::openFilterDialogue(int type, const QString& width)
{
    // An older dialogue must not read or close this one's controls: it goes first.
    delete takeFilterDialogue();
    // Remembered for filterok_event(), which runs later and gets no argument that names the
    // filter.
    filterType = type;

    auto* d = new QDialog(this);
    d->setWindowTitle(parameterTitle(type));
    // The rest of the program stays usable meanwhile, so another filter button can be pressed
    // while this dialogue is open.
    d->setModal(false);
    // Escape and the window frame close it too; without this every such
    // dialogue would stay hidden on the page for the rest of the run.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, d);
    layout->setObjectName(QStringLiteral("filter_layout"));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* dimGroup = new QtButtonGroupBox(2, Qt::Horizontal, QString(), d);
    dim2DButton = toggleButton(QStringLiteral("2D"), false, dimGroup);
    dim3DButton = toggleButton(QStringLiteral("3D"), true, dimGroup);
    // Exclusive before the buttons join: the group only learns which
    // button is on from a button added or toggled while it is exclusive.
    dimGroup->setExclusive(true);
    dimGroup->addButton(dim2DButton);
    dimGroup->addButton(dim3DButton);

    const QLocale numbers = fieldLocale();
    auto* fieldGroup = new QtButtonGroupBox(2, Qt::Horizontal, QString(), d);
    fieldGroup->add(new QLabel(QStringLiteral("Kernel Width"), fieldGroup));
    // The field is kept in a member because OK is handled in another method, which tests it for
    // null before reading.
    widthField = new QLineEdit(width, fieldGroup);
    auto* widthValidator = new QIntValidator(1, 32, widthField);
    widthValidator->setLocale(numbers);
    widthField->setValidator(widthValidator);
    fieldGroup->add(widthField);
    // Mean and median get no strength field; for them filterok_event() sends a strength of 0.
    if (hasStrength(type)) {
        fieldGroup->add(new QLabel(QStringLiteral("Kernel Strength"), fieldGroup));
        strengthField = new QLineEdit(QStringLiteral("0.5"), fieldGroup);
        // Accepts 0 to 32 with at most two decimals, so 0.25 passes and 0.125 does not.
        auto* strengthValidator = new QDoubleValidator(0.0, 32.0, 2, strengthField);
        strengthValidator->setLocale(numbers);
        strengthField->setValidator(strengthValidator);
        fieldGroup->add(strengthField);
    }

    auto* buttonGroup = new QtButtonGroupBox(2, Qt::Horizontal, QString(), d);
    auto* ok = new QPushButton(QStringLiteral("OK"), buttonGroup);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), buttonGroup);
    buttonGroup->add(ok);
    buttonGroup->add(cancel);
    // Return in a field means OK: left to itself the dialogue would make
    // the first toggle its default button, and Return would flip 2D/3D.
    for (QPushButton* b : {dim2DButton.data(), dim3DButton.data(), cancel})
        b->setAutoDefault(false);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QtFilterWidget::filterok_event);
    connect(cancel, &QPushButton::clicked, this, &QtFilterWidget::filtercancel_event);

    layout->addWidget(dimGroup);
    layout->addWidget(fieldGroup);
    layout->addWidget(buttonGroup);
    filterDialogue = d;
    // Returns at once. The result arrives later through filterok_event() or filtercancel_event(),
    // or not at all when the window is closed by its frame.
    d->show();
}

// Clears the member before handing the dialogue over, so a repeated OK or Cancel finds null and
// does nothing. The caller then has to close or delete what it gets; null means no dialogue was
// open.
QDialog* QtFilterWidget::takeFilterDialogue()
{
    QDialog* d = filterDialogue.data();
    filterDialogue = nullptr;
    return d;
}

// The width passed by these four slots is only the text the field starts with; the value used is
// whatever stands there on OK.
void QtFilterWidget::gaussian_event() { openFilterDialogue(FILTER_GAUSSIAN, QStringLiteral("3")); }
void QtFilterWidget::median_event() { openFilterDialogue(FILTER_MEDIAN, QStringLiteral("1")); }
void QtFilterWidget::unsharp_event() { openFilterDialogue(FILTER_UNSHARP, QStringLiteral("3")); }
void QtFilterWidget::mean_event() { openFilterDialogue(FILTER_MEAN, QStringLiteral("1")); }

void QtFilterWidget::filterok_event()
{
    if (!filterDialogue)
        return;
    // Everything is read before the emission: the filter runs under a
    // progress dialogue, and the closed dialogue is deleted later.
    const int dim = dim2DButton && dim2DButton->isChecked() ? 0 : 1;
    bool ok = false;
    // Text that is no whole number, an empty field for instance, gives a width of 0, which lies
    // outside the validator's 1 to 32 and so can be told from a valid entry.
    int size = widthField ? widthField->text().toInt(&ok, 10) : 0;
    if (!ok)
        size = 0;
    float sigma = 0.0f;
    const bool strength = hasStrength(filterType);
    if (strength && strengthField) {
        // toFloat() reads the C notation whatever the user's locale, which is what fieldLocale()
        // makes the validator demand.
        sigma = strengthField->text().toFloat(&ok);
        if (!ok)
            sigma = 0.0f;
    }
    // Detached before the signal goes out: if a receiver lets events through and another filter
    // button is pressed, openFilterDialogue() will not delete the dialogue whose OK click is still
    // being handled.
    takeFilterDialogue()->close();

    // The size tests make a missing channel print as 0 and avoid reading past the end of channels.
    std::printf("r: %d, g: %d, b: %d\n", int(channels.size() > 0 && channels[0]),
                int(channels.size() > 1 && channels[1]), int(channels.size() > 2 && channels[2]));
    std::printf("filter_selected: %d\n", filterType);
    std::printf("dim_mode: %d\n", dim);
    std::printf("kernel_width: %d\n", size);
    if (strength)
        std::printf("kernel_strength: %s\n", NumberText::format(double(sigma), 'f', 6).c_str());
    // Pushes the lines out before the filter starts, as stdout may be buffered and the emission
    // below can take long.
    std::fflush(stdout);
    emit filter_signal(filterType, size, double(sigma), dim, channels);
}

void QtFilterWidget::filtercancel_event()
{
    // Closing also deletes the dialogue, through WA_DeleteOnClose. No signal is emitted, so the
    // channel flags are all that remains of the user's choices.
    if (QDialog* d = takeFilterDialogue())
        d->close();
}

// --- page controls ---

void QtFilterWidget::channel_button_event(int selected)
{
    // Numbers outside the list are ignored, -1 included. After create() the flags are on, on, on;
    // a click on the second button gives on, off, on, and another click restores it.
    if (selected >= 0 && std::size_t(selected) < channels.size())
        channels[std::size_t(selected)] = !channels[std::size_t(selected)];
}

void QtFilterWidget::reset_button_event() {}
void QtFilterWidget::load_event() {}
void QtFilterWidget::save_event() {}
void QtFilterWidget::dragndrop_slot(QString) {}

void QtFilterWidget::dragEnterEvent(QDragEnterEvent* event)
{
    answerFileDrag(event);
}

void QtFilterWidget::dropEvent(QDropEvent* event)
{
    const QString name = droppedFileName(event->mimeData());
    // A drop that yields no file name is ignored.
    if (!name.isEmpty())
        dragndrop_slot(name);
}
