/*
 * Keeps a list of measurements and edits one at a time in a pop-up, while a view connected by
 * signals and slots supplies the points. Row r of the list has its vertices, kind and plane at
 * index r of parallel vectors, so a change to one must be matched in the others. Points collect in
 * currentVertices, a working copy that OK stores and announces and Cancel drops. Readouts are
 * computed from that copy, the checked mode button and the current scale. At most one pop-up is
 * open, and its widget pointers are null while it is closed, which the slots test before acting.
 */
#include "QtMeasuringWidget.h"

#include "Feedback.h"
#include "FileDialogue.h"
#include "FileDrop.h"
#include "InputFile.h"
#include "MeasurementFile.h"
#include "NumberText.h"
#include "QtButtonGroupBox.h"
#include "SafeFile.h"

#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

QString general(float v)
{
    return QString::fromStdString(NumberText::format(double(v), 'g', 6));
}

QString fixed4(float v)
{
    return QString::fromStdString(NumberText::format(double(v), 'f', 4));
}

// A positive, finite number, or nothing.
bool positiveNumber(const QString& text, float& out)
{
    // The bytes need a named local, because s points into them for the rest of the function.
    const QByteArray bytes = text.trimmed().toLatin1();
    const char* s = bytes.constData();
    float v = 0.0f;
    // Anything left after the number refuses the text, so "2.5" passes while "2.5mm" stops at the
    // "m". Zero, negative, infinite and NaN values are refused too, and out is then left
    // unwritten.
    if (!NumberText::readReal(s, v) || *s != '\0' || !std::isfinite(v) || !(v > 0.0f))
        return false;
    out = v;
    return true;
}

} // namespace

QtMeasuringWidget::QtMeasuringWidget(QWidget* parent, const char* name) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    // Without this Qt would not deliver the drag and drop events handled below.
    setAcceptDrops(true);
}

void QtMeasuringWidget::create()
{
    auto* top = new QHBoxLayout(this);
    top->setObjectName(QStringLiteral("isotab_blayout"));
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(5);
    auto* left = new QVBoxLayout;
    left->setObjectName(QStringLiteral("left_blayout"));
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(5);
    left->setAlignment(Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setObjectName(QStringLiteral("rigth_blayout"));
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(5);
    // Stretch 1 against 10 gives the list column nearly all the extra width when the page grows.
    top->addLayout(left, 1);
    top->addLayout(right, 10);

    // The group is both the Qt parent, which deletes the button, and the box that lays it out
    // through add().
    auto button = [](const QString& text, const char* name, QtButtonGroupBox* group) {
        auto* b = new QPushButton(text, group);
        b->setObjectName(QString::fromLatin1(name));
        group->add(b);
        return b;
    };
    auto* file = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("File:"), this);
    QPushButton* open = button(QStringLiteral("Open"), "open", file);
    open->setIcon(QIcon(QStringLiteral("icons/fileopen.xpm")));
    QPushButton* save = button(QStringLiteral("Save"), "save", file);
    save->setIcon(QIcon(QStringLiteral("icons/filesave.xpm")));
    connect(open, &QPushButton::clicked, this, &QtMeasuringWidget::open_event);
    connect(save, &QPushButton::clicked, this, &QtMeasuringWidget::save_event);

    auto* scale = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Scale:"), this);
    QPushButton* setScale = button(QStringLiteral("Set Scale"), "setscale", scale);
    connect(setScale, &QPushButton::clicked, this, &QtMeasuringWidget::setscale_event);

    auto* actions = new QtButtonGroupBox(1, Qt::Horizontal, QStringLiteral("Actions:"), this);
    QPushButton* add = button(QStringLiteral("New"), "new", actions);
    QPushButton* del = button(QStringLiteral("Delete"), "del", actions);
    connect(add, &QPushButton::clicked, this, &QtMeasuringWidget::add_event);
    connect(del, &QPushButton::clicked, this, &QtMeasuringWidget::del_event);
    for (QPushButton* b : {setScale, add, del})
        b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);

    left->addWidget(file, 0, Qt::AlignTop);
    left->addWidget(scale, 0, Qt::AlignTop);
    left->addWidget(actions, 0, Qt::AlignTop);

    auto* listGroup = new QtButtonGroupBox(2, Qt::Horizontal, QString(), this);
    measureList = new QListWidget(listGroup);
    listGroup->add(measureList);
    right->addWidget(listGroup);
    connect(measureList, &QListWidget::itemDoubleClicked, this, &QtMeasuringWidget::listboxdoubleclick_event);
}

// Gathers the four per-axis triples the calculations need. They are read afresh on each call, so a
// change of scale shows in the next length, area or volume without touching stored vertices.
MeasureScale QtMeasuringWidget::scaleFields() const
{
    MeasureScale s;
    for (int a = 0; a < 3; ++a) {
        s.voxelSize[a] = voxelSize[a];
        s.unitSize[a] = unitSize[a];
        s.rescale[a] = rescale[a];
        s.spacing[a] = spacing[a];
    }
    return s;
}

// The mode buttons are the only record of the kind being edited: 0 points, 1 line, 2 L-segment, 3
// L-loop, 4 2D polygon, 5 sphere. With no Measurement Editor open the pointers are null and the
// result is -1, which the calculations turn into 0.
int QtMeasuringWidget::checkedKind() const
{
    for (int k = 0; k < 6; ++k)
        if (modeButtons[k] && modeButtons[k]->isChecked())
            return k;
    return -1;
}

// --- calculations ---------------------------------------------------------------------

float QtMeasuringWidget::calc_length()
{
    std::printf("unitX: %f\n", double(unitSize[0]));
    std::printf("voxX: %f\n", double(voxelSize[0]));
    std::printf("spacingX: %f\n", double(spacing[0]));
    const int kind = checkedKind();
    // Covers both -1, no mode, and 0, loose points, which have no length.
    if (kind <= 0)
        return 0.0f;
    return Measure::length(currentVertices, kind, scaleFields().factors());
}

// Length of a stored measurement, from its own kind instead of the checked button, so saving works
// with no editor open. A row without vertices or a kind gives 0.
float QtMeasuringWidget::calc_item_length(int i)
{
    if (i < 0 || std::size_t(i) >= itemVertices.size() || std::size_t(i) >= itemKinds.size())
        return 0.0f;
    return Measure::length(itemVertices[std::size_t(i)], itemKinds[std::size_t(i)], scaleFields().factors());
}

// Only the polygon and the sphere have an area. The sphere needs two vertices before it is
// computed; the other kinds give 0.
float QtMeasuringWidget::calc_area()
{
    const int kind = checkedKind();
    if (kind == 5) {
        if (currentVertices.size() < 2)
            return 0.0f;
        std::printf("sphere\n");
        return Measure::sphereArea(currentVertices, scaleFields().factors());
    }
    if (kind == 4)
        return Measure::polygonArea(currentVertices, scaleFields().factors());
    return 0.0f;
}

float QtMeasuringWidget::calc_volume()
{
    if (checkedKind() != 5)
        return 0.0f;
    return Measure::sphereVolume(currentVertices, scaleFields().factors());
}

// --- files -------------------------------------------------------------------------------

void QtMeasuringWidget::open_event()
{
    open_file(FileDialogue::getOpenFileName(this, QString(), workingDir, QStringLiteral("*.msr")));
}

// Shared by the Open button and by drops. An empty name, as from a cancelled file dialogue, does
// nothing.
void QtMeasuringWidget::open_file(QString fn)
{
    if (fn.isEmpty())
        return;
    QByteArray bytes;
    QString error;
    if (!InputFile::readText(fn, InputFile::kTextLimit, bytes, &error)) {
        std::printf("ERROR: cannot open the measurement file %s: %s\n", fn.toLocal8Bit().constData(),
                    error.toLocal8Bit().constData());
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not read the measurement file."),
                              QDir::toNativeSeparators(fn) + QStringLiteral(": ") + error);
        return;
    }
    // The file is parsed into a local list, so one that fails to parse leaves the current
    // measurements as they were.
    MeasurementList list;
    if (!MeasurementFile::read(bytes, list, error)) {
        std::printf("ERROR: %s: %s; the measurements stay as they were\n", fn.toLocal8Bit().constData(),
                    error.toLocal8Bit().constData());
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Not a measurement file; the measurements stay as they were."),
                              QDir::toNativeSeparators(fn) + QStringLiteral(": ") + error);
        return;
    }
    measureList->clear();
    itemVertices = list.vertices;
    itemKinds = list.kinds;
    itemPlanes = list.planes;
    // The receiver is told to clear before the new items are sent, so that its rows start again
    // from 0 in step with the list.
    emit measure_clearall_signal();
    // Adding an item can be answered at once through measure_savecutplane_slot, which appends a
    // plane. The planes have already come from the file, so the flag makes that slot ignore such
    // answers; otherwise a file of 3 planes could end with 6 entries and later additions would
    // land on the wrong row.
    sendingReadList = true;
    for (std::size_t i = 0; i < list.size(); ++i) {
        measureList->insertItem(int(i), list.names[i]);
        emit measure_add_item_signal(list.vertices[i], list.kinds[i]);
    }
    sendingReadList = false;
}

void QtMeasuringWidget::save_event()
{
    const QString fn = FileDialogue::getSaveFileName(this, QString(), workingDir, QStringLiteral("*.msr"));
    if (fn.isEmpty())
        return;
    MeasurementList list;
    std::vector<float> lengths;
    for (int i = 0; i < measureList->count(); ++i) {
        list.names.push_back(measureList->item(i)->text());
        // Lengths are worked out here under the present scale, as the page stores only vertices
        // and kinds.
        lengths.push_back(calc_item_length(i));
    }
    list.vertices = itemVertices;
    list.kinds = itemKinds;
    list.planes = itemPlanes;
    // The names set the number of measurements; vertices and kinds are brought to that size so
    // index i means the same row in all three. A missing kind becomes 0, points.
    list.vertices.resize(list.names.size());
    list.kinds.resize(list.names.size(), 0);
    QString failure;
    if (!SafeFile::writeWhole(fn, MeasurementFile::write(list, originalFileName, lengths), &failure)) {
        std::printf("Could not save %s\n", failure.toLocal8Bit().constData());
        std::fflush(stdout);
        Feedback::showWarning(QStringLiteral("ERROR"), QStringLiteral("Could not save the measurements."), failure);
    }
}

// Names without ".msr" or ".MSR" are ignored silently, as other pages may be offered the same
// drop.
void QtMeasuringWidget::dragndrop_slot(QString sFileName)
{
    if (!sFileName.isEmpty() && (sFileName.contains(QLatin1String(".msr")) || sFileName.contains(QLatin1String(".MSR"))))
        open_file(sFileName);
}

void QtMeasuringWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsFileDrag(event->mimeData()))
        event->acceptProposedAction();
}

void QtMeasuringWidget::dropEvent(QDropEvent* event)
{
    const QString fn = droppedFileName(event->mimeData());
    if (!fn.isEmpty())
        dragndrop_slot(fn);
}

// --- slots fed by the main window ---------------------------------------------------

void QtMeasuringWidget::measure_setscale2_slot(float x, float y, float z)
{
    // The arguments are units per voxel, so the voxel count becomes 1 and the ratio unit / voxel
    // equals x, y and z. That is the same ratio okscalebutton_event sends out. Nothing is emitted
    // here, so the two cannot call each other in a loop.
    unitSize[0] = x, unitSize[1] = y, unitSize[2] = z;
    voxelSize[0] = voxelSize[1] = voxelSize[2] = 1.0f;
    std::printf("scale: %f %f %f\n", double(x), double(y), double(z));
}

void QtMeasuringWidget::measure_setrescale_slot(float x, float y, float z)
{
    std::printf("rescale measurewidget: %f, %f, %f \n", double(x), double(y), double(z));
    rescale[0] = x, rescale[1] = y, rescale[2] = z;
}

void QtMeasuringWidget::measure_setspacing_slot(float x, float y, float z)
{
    spacing[0] = x, spacing[1] = y, spacing[2] = z;
}

void QtMeasuringWidget::measure_setoriginalfn_slot(QString fn)
{
    originalFileName = fn;
}

void QtMeasuringWidget::measure_setcurrentworkingdir_slot(QString dn)
{
    workingDir = dn;
}

void QtMeasuringWidget::measure_savecutplane_slot(int plane, float translate, float rot1, float rot2)
{
    std::printf("SAVING OK\n");
    std::printf("measure save slot: %d, %f, %f, %f\n", plane, double(translate), double(rot1), double(rot2));
    // During open_file the planes are already in place, so an answer to its add signals must not
    // be appended.
    if (sendingReadList)
        return;
    // The plane index travels as a float in x, with the translation in y and the two angles in z
    // and w; listboxdoubleclick_event unpacks them in that order. Being appended, the entry
    // belongs to the measurement added last.
    itemPlanes.push_back(Vector(float(plane), translate, rot1, rot2));
}

// --- the list ----------------------------------------------------------------------------

void QtMeasuringWidget::del_event()
{
    const int r = measureList->currentRow();
    // No current row means there is nothing to delete.
    if (r < 0)
        return;
    const int before = measureList->count();
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete measureList->takeItem(r);
    // The measurement open for editing keeps its identity: it moves up with
    // the rows after r, and is gone when it was row r.
    if (popupDialog && editing) {
        // With row 4 open for editing, deleting row 2 makes it row 3, and OK then updates the
        // right measurement. Deleting row 4 itself gives -1, which okeditmeasurebutton_event
        // reports as deleted.
        if (currentItem == r)
            currentItem = -1;
        else if (currentItem > r)
            --currentItem;
    } else {
        currentItem = r;
    }
    std::printf("index: %d\n", r);
    std::printf("size: %d\n", before);
    const std::size_t i = std::size_t(r);
    // Each vector is tested by itself because they can differ in length: a measurement made
    // without a plane may have no plane entry.
    if (i < itemVertices.size())
        itemVertices.erase(itemVertices.begin() + r);
    if (i < itemKinds.size())
        itemKinds.erase(itemKinds.begin() + r);
    if (i < itemPlanes.size())
        itemPlanes.erase(itemPlanes.begin() + r);
    // Sent once the page's own vectors are already shifted, so a receiver that calls back finds
    // them in step.
    emit measure_delete_item_signal(r);
}

// --- pop-ups -----------------------------------------------------------------------------

bool QtMeasuringWidget::popupOpen()
{
    if (!popupDialog)
        return false;
    // Only one pop-up can exist, since the scale and measurement editors share popupDialog and the
    // closing code. The open one is brought to the front and the caller gives up.
    std::printf("A measuring pop-up is already open.\n");
    popupDialog->show();
    popupDialog->raise();
    popupDialog->activateWindow();
    return true;
}

QDialog* QtMeasuringWidget::createPopup(const char* objectName)
{
    auto* d = new QDialog(this);
    d->setObjectName(QString::fromLatin1(objectName));
    // Its name says what it asks; untitled, it would bear the program's name.
    d->setWindowTitle(d->objectName());
    // Non-modal, so that the user can pick points in the view while the editor is open.
    d->setModal(false);
    // Escape and the window's close button reject the dialogue: that is its
    // Cancel, so a hidden pop-up never lingers to be shown again.
    connect(d, &QDialog::rejected, this, &QtMeasuringWidget::cancbutton_event);
    popupDialog = d;
    return d;
}

// Ends whichever pop-up is open and resets the pointers into it. It does not touch currentVertices
// or the view, so callers clear the points and send the stop signal themselves. Calling it with
// none open is harmless.
void QtMeasuringWidget::closePopup()
{
    if (QDialog* d = popupDialog) {
        // Closed from here, the dialogue must not run Cancel once more.
        disconnect(d, nullptr, this, nullptr);
        d->hide();
        // Deletion is deferred because this usually runs inside a click handler of one of the
        // dialogue's own buttons.
        d->deleteLater();
    }
    // These pointers double as the "is it open" test: refreshReadouts, measure_point_slot and the
    // OK handlers return on null. A pointer left set would dangle once the dialogue is deleted.
    popupDialog = nullptr;
    nameEdit = nullptr;
    addPointButton = removePointButton = editPointButton = nullptr;
    for (QPushButton*& b : modeButtons)
        b = nullptr;
    vertexList = nullptr;
    countEdit = lengthEdit = areaEdit = volumeEdit = nullptr;
    for (int a = 0; a < 3; ++a)
        voxelEdits[a] = unitEdits[a] = nullptr;
    editing = false;
}

void QtMeasuringWidget::setscale_event()
{
    if (popupOpen())
        return;
    QDialog* d = createPopup("Scale Editor");
    auto* layout = new QVBoxLayout(d);
    layout->setObjectName(QStringLiteral("scale_dialogue_layout"));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    // Each row is its own one-line group, so the heading and the three axes share the same
    // three-part layout.
    auto row = [&]() {
        auto* g = new QtButtonGroupBox(1, Qt::Vertical, QString(), d);
        layout->addWidget(g, 0);
        return g;
    };
    QtButtonGroupBox* head = row();
    head->add(new QLabel(QString(), head));
    head->add(new QLabel(QStringLiteral("Voxel(s)"), head));
    head->add(new QLabel(QStringLiteral("Unit(s)"), head));
    const char* axes[3] = {"X: ", "Y: ", "Z: "};
    for (int a = 0; a < 3; ++a) {
        QtButtonGroupBox* g = row();
        g->add(new QLabel(QString::fromLatin1(axes[a]), g));
        // The fields start from the stored scale, so pressing OK without typing keeps it to the
        // six digits shown.
        voxelEdits[a] = new QLineEdit(general(voxelSize[a]), g);
        unitEdits[a] = new QLineEdit(general(unitSize[a]), g);
        g->add(voxelEdits[a]);
        g->add(unitEdits[a]);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), d);
    layout->addWidget(ok, 0);
    layout->addWidget(cancel, 0);
    connect(ok, &QPushButton::clicked, this, &QtMeasuringWidget::okscalebutton_event);
    connect(cancel, &QPushButton::clicked, this, &QtMeasuringWidget::cancbutton_event);
    d->show();
}

void QtMeasuringWidget::okscalebutton_event()
{
    if (!voxelEdits[0])
        return;
    // A voxel count or unit length of 0, below 0 or not a number would give
    // an infinite or meaningless scale: such entries are refused whole.
    float voxels[3], units[3];
    for (int a = 0; a < 3; ++a) {
        if (!positiveNumber(voxelEdits[a]->text(), voxels[a]) || !positiveNumber(unitEdits[a]->text(), units[a])) {
            // One bad entry puts all six fields back to the stored values, and the pop-up stays
            // open for another try.
            for (int b = 0; b < 3; ++b) {
                voxelEdits[b]->setText(general(voxelSize[b]));
                unitEdits[b]->setText(general(unitSize[b]));
            }
            Feedback::showWarning(QStringLiteral("WARNING"),
                                  QStringLiteral("Voxels and units must be numbers above 0! \n"));
            return;
        }
    }
    // Stored only after all three axes have passed, so a bad Z cannot leave X and Y changed.
    for (int a = 0; a < 3; ++a) {
        voxelSize[a] = voxels[a];
        unitSize[a] = units[a];
    }
    closePopup();
    // What goes out is units per voxel: 10 voxels for 5 units sends 0.5. The check above has kept
    // every divisor over 0.
    emit measure_setscale_signal(unitSize[0] / voxelSize[0], unitSize[1] / voxelSize[1], unitSize[2] / voxelSize[2]);
}

// Builds the editor for a new measurement or an existing one, but neither fills nor shows it;
// add_event and listboxdoubleclick_event do that. The modes differ in the layout of the readouts,
// the first mode label and the slot behind OK.
void QtMeasuringWidget::buildMeasurementEditor(bool addMode)
{
    QDialog* d = createPopup("Measurement Editor");
    // Tells del_event that currentItem names the row being edited and must follow deletions.
    editing = !addMode;
    auto* layout = new QVBoxLayout(d);
    layout->setObjectName(QStringLiteral("add_dialogue_layout"));
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* nameGroup = new QtButtonGroupBox(1, Qt::Horizontal, QString(), d);
    nameGroup->add(new QLabel(QStringLiteral("Name:\t"), nameGroup));
    nameEdit = new QLineEdit(nameGroup);
    nameGroup->add(nameEdit);
    layout->addWidget(nameGroup, 0);

    auto* points = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Point Options: "), d);
    addPointButton = new QPushButton(QStringLiteral("+"), points);
    addPointButton->setCheckable(true);
    removePointButton = new QPushButton(QStringLiteral("-"), points);
    editPointButton = new QPushButton(QStringLiteral("Edit"), points);
    editPointButton->setCheckable(true);
    for (QPushButton* b : {addPointButton, removePointButton, editPointButton})
        points->add(b);
    connect(addPointButton, &QPushButton::clicked, this, &QtMeasuringWidget::addpntbutton_event);
    connect(removePointButton, &QPushButton::clicked, this, &QtMeasuringWidget::rmvpntbutton_event);
    connect(editPointButton, &QPushButton::clicked, this, &QtMeasuringWidget::editpntbutton_event);
    layout->addWidget(points, 0);

    auto* modes = new QtButtonGroupBox(3, Qt::Horizontal, QStringLiteral("Select Measuring Mode: "), d);
    // One mode at a time, which is what lets checkedKind stop at the first checked button.
    modes->setExclusive(true);
    const char* labels[6] = {addMode ? "Point(s)" : "Points", "Line", "L-Segment", "L-Loop", "2D Polygon", "Sphere"};
    for (int k = 0; k < 6; ++k) {
        modeButtons[k] = new QPushButton(QString::fromLatin1(labels[k]), modes);
        modeButtons[k]->setCheckable(true);
        modes->addButton(modeButtons[k]);
        // Connected to clicked, which setChecked does not emit. Code that checks a button must
        // send the draw mode itself.
        connect(modeButtons[k], &QPushButton::clicked, this, &QtMeasuringWidget::drawmode_event);
    }
    layout->addWidget(modes, 0);

    auto* readouts = new QtButtonGroupBox(addMode ? 8 : 1, Qt::Vertical, QStringLiteral("Measurements: "), d);
    auto readout = [&](const char* label) {
        readouts->add(new QLabel(QString::fromLatin1(label), readouts));
        auto* e = new QLineEdit(readouts);
        if (addMode)
            e->setMaxLength(21);
        else
            e->setMaximumWidth(64);
        readouts->add(e);
        return e;
    };
    auto* vertices = new QtButtonGroupBox(1, Qt::Vertical, QStringLiteral("Vertices: "), d);
    if (addMode) {
        auto* inner = new QtButtonGroupBox(2, Qt::Vertical, QStringLiteral("Vertices: "), vertices);
        vertexList = new QListWidget(inner);
        inner->add(vertexList);
        vertices->add(inner);
        // For a new measurement the readouts sit inside the vertices group, so they move there
        // from the dialogue; for an edit they stay a group of their own below it.
        readouts->setParent(vertices);
        vertices->add(readouts);
    } else {
        vertexList = new QListWidget(vertices);
        vertices->add(vertexList);
    }
    countEdit = readout("Count:");
    lengthEdit = readout("Length:");
    areaEdit = readout("Area:");
    volumeEdit = readout("Volume:");
    layout->addWidget(vertices, 0);
    if (!addMode)
        layout->addWidget(readouts, 0);
    connect(vertexList, &QListWidget::currentItemChanged, this,
            &QtMeasuringWidget::vertices_currentItemChanged_slot);

    auto* ok = new QPushButton(QStringLiteral("OK"), d);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), d);
    layout->addWidget(ok, 0);
    layout->addWidget(cancel, 0);
    connect(ok, &QPushButton::clicked, this,
            addMode ? &QtMeasuringWidget::okaddmeasurebutton_event : &QtMeasuringWidget::okeditmeasurebutton_event);
    connect(cancel, &QPushButton::clicked, this, &QtMeasuringWidget::cancbutton_event);
}

// Called after every change of points or mode. The slots fed by the view can arrive with no
// Measurement Editor open, and then there is nothing to fill.
void QtMeasuringWidget::refreshReadouts()
{
    if (!lengthEdit)
        return;
    lengthEdit->setText(general(calc_length()));
    areaEdit->setText(general(calc_area()));
    volumeEdit->setText(general(calc_volume()));
}

void QtMeasuringWidget::add_event()
{
    if (popupOpen())
        return;
    buildMeasurementEditor(true);
    // Matches the Points button checked below, as checking it from code does not run
    // drawmode_event.
    emit measure_update_current_drawmode_signal(0);
    // A suggestion only: with two measurements listed it reads "object3". Rows, not names,
    // identify measurements, so the user may type a duplicate.
    nameEdit->setText(QStringLiteral("object%1").arg(measureList->count() + 1));
    addPointButton->setChecked(true);
    editPointButton->setChecked(false);
    modeButtons[0]->setChecked(true);
    countEdit->setText(fixed4(float(currentVertices.size())));
    lengthEdit->setText(fixed4(calc_length()));
    areaEdit->setText(fixed4(calc_area()));
    volumeEdit->setText(fixed4(calc_volume()));
    popupDialog->show();
    // Sent last, with the editor complete, because the view may answer at once with
    // measure_close_slot, which closes it again.
    emit measure_start_signal();
}

void QtMeasuringWidget::listboxdoubleclick_event(QListWidgetItem* item)
{
    if (!item || popupOpen())
        return;
    const int r = measureList->row(item);
    // The vectors are indexed by r from here on, so a row without vertices or a kind is not
    // opened.
    if (r < 0 || std::size_t(r) >= itemVertices.size() || std::size_t(r) >= itemKinds.size())
        return;
    // Names the row that okeditmeasurebutton_event will write back to.
    currentItem = r;
    emit measure_update_current_signal(r);
    emit measure_update_current_drawmode_signal(itemKinds[std::size_t(r)]);
    std::printf("SENDING CUTPLANE\n");
    // A file's "PLANE = -1" is a measurement made without a plane, like one
    // without an entry: the user's selected plane stays for the edit.
    if (std::size_t(r) < itemPlanes.size() && itemPlanes[std::size_t(r)].x >= 0.0f) {
        // Puts back the plane the measurement was made on before the view is asked to start, since
        // starting can be refused when no plane is selected.
        const Vector& p = itemPlanes[std::size_t(r)];
        std::printf("listboxdoubleclick_event: %d %f %f %f \n", int(p.x), double(p.y), double(p.z), double(p.w));
        emit measure_setcutplane_signal(int(p.x), p.y, p.z, p.w);
    } else {
        std::printf("Uh Oh\n");
        std::printf("size: %d\n", int(itemPlanes.size()));
    }
    buildMeasurementEditor(false);
    nameEdit->setText(item->text());
    addPointButton->setChecked(false);
    editPointButton->setChecked(true);
    const int kind = itemKinds[std::size_t(r)];
    // A kind outside 0 to 5 checks no button; checkedKind then gives -1, and OK stores 0 unless
    // the user picks a mode.
    if (kind >= 0 && kind < 6)
        modeButtons[kind]->setChecked(true);
    // Edits go to this copy, so Cancel leaves the stored measurement unchanged.
    currentVertices = itemVertices[std::size_t(r)];
    for (std::size_t i = 0; i < currentVertices.size(); ++i)
        vertexList->insertItem(int(i), QStringLiteral("p%1").arg(i + 1));
    countEdit->setText(QString::number(currentVertices.size()));
    refreshReadouts();
    // The start signal can run measure_close_slot before it returns, leaving popupDialog null or,
    // in principle, replaced. The guarded pointer also becomes null if the old dialogue has been
    // deleted, so both cases are caught before the buttons are used.
    QPointer<QDialog> dialog = popupDialog;
    emit measure_start_signal();
    if (!dialog || dialog != popupDialog)
        return; // the view refused: measure_close_slot has dropped the dialog
    addPointButton->setChecked(false);
    emit measure_edit_signal();
    popupDialog->show();
}

void QtMeasuringWidget::addpntbutton_event()
{
    if (!addPointButton)
        return;
    // The two buttons exclude each other by hand, as both may also be off, which is the paused
    // state.
    editPointButton->setChecked(false);
    if (addPointButton->isChecked())
        emit measure_start_signal();
    else
        emit measure_pause_signal();
}

void QtMeasuringWidget::editpntbutton_event()
{
    if (!editPointButton)
        return;
    addPointButton->setChecked(false);
    if (editPointButton->isChecked()) {
        emit measure_edit_signal();
    } else {
        emit measure_pause_signal();
        // -1 means no vertex, the same value vertices_clicked_slot sends when the list has no
        // current item.
        emit measure_selected_vertindex_signal(-1);
    }
}

void QtMeasuringWidget::rmvpntbutton_event()
{
    if (!removePointButton)
        return;
    // Removing a point ends both adding and editing on the panel.
    addPointButton->setChecked(false);
    editPointButton->setChecked(false);
    std::printf("current_vert: %d\n", currentVertex);
    int k = currentVertex;
    const int n = int(currentVertices.size());
    if (k < 0 || n == 0 || k > n)
        return;
    // An index one past the end is taken as the last vertex: with 3 vertices and k = 3, vertex 2
    // is removed. Anything further out has already been turned away.
    if (k == n) {
        k = n - 1;
        currentVertex = k;
    }
    // Erased before the list item, because taking the current item can change the selection and
    // re-enter vertices_clicked_slot, which sets currentVertex again. From here on k is used, not
    // currentVertex.
    currentVertices.erase(currentVertices.begin() + k);
    delete vertexList->takeItem(k);
    if (currentVertices.empty())
        vertexList->clear();
    countEdit->setText(QString::number(currentVertices.size()));
    refreshReadouts();
    emit measure_update_current_verts_signal(currentVertices);
}

void QtMeasuringWidget::drawmode_event()
{
    const int kind = checkedKind();
    if (kind < 0)
        return;
    int sent = kind;
    // A line and a sphere take at most two points. With 3 points, choosing Sphere falls back to
    // Points and sends 0; with 2 it stays and sends 5.
    if ((kind == 1 || kind == 5) && currentVertices.size() > 2) {
        modeButtons[0]->setChecked(true);
        sent = 0;
    }
    emit measure_update_current_drawmode_signal(sent);
    // Comes after the fallback, so the readouts follow the button that ended up checked.
    refreshReadouts();
}

void QtMeasuringWidget::vertices_currentItemChanged_slot(QListWidgetItem* curr, QListWidgetItem*)
{
    vertices_clicked_slot(curr);
}

void QtMeasuringWidget::vertices_clicked_slot(QListWidgetItem* item)
{
    // A null item arrives when the list loses its current row, as when it is emptied.
    currentVertex = item && vertexList ? vertexList->row(item) : -1;
    emit measure_selected_vertindex_signal(currentVertex);
}

void QtMeasuringWidget::measure_point_slot(Vector v)
{
    if (!vertexList)
        return; // no Measurement Editor to take the point
    currentVertices.push_back(v);
    // Counted after the push, so the first point becomes "p1" in row 0.
    const int n = int(currentVertices.size());
    countEdit->setText(QString::number(n));
    refreshReadouts();
    vertexList->insertItem(n - 1, QStringLiteral("p%1").arg(n));
}

// Moves the selected vertex to v. With no valid selection the point is dropped; the list needs no
// change, as its rows show only labels.
void QtMeasuringWidget::measure_editpoint_slot(Vector v)
{
    if (currentVertex < 0 || std::size_t(currentVertex) >= currentVertices.size())
        return;
    currentVertices[std::size_t(currentVertex)] = v;
    refreshReadouts();
}

void QtMeasuringWidget::measure_editpoint_select_slot(int index)
{
    if (index < 0 || std::size_t(index) >= currentVertices.size())
        return;
    currentVertex = index;
    // Sent explicitly because setCurrentRow signals only when the row changes. When it does
    // change, the same index goes out a second time through vertices_clicked_slot.
    emit measure_selected_vertindex_signal(index);
    if (vertexList)
        vertexList->setCurrentRow(index);
}

void QtMeasuringWidget::okaddmeasurebutton_event()
{
    if (!nameEdit)
        return;
    const int kind = checkedKind() < 0 ? 0 : checkedKind();
    // Stored before the add signal, so a plane sent back during it is appended after the vertices
    // and kind it belongs to.
    itemVertices.push_back(currentVertices);
    itemKinds.push_back(kind);
    measureList->addItem(nameEdit->text());
    // Receivers get a separate copy, so a slot that alters currentVertices during the signal
    // cannot change what later receivers see.
    const std::vector<Vector> pnts = currentVertices;
    emit measure_add_item_signal(pnts, kind);
    emit measure_stop_signal();
    currentVertices.clear();
    // Comes last, since the name and the mode are read from widgets that this drops.
    closePopup();
}

void QtMeasuringWidget::okeditmeasurebutton_event()
{
    if (!nameEdit)
        return;
    const int kind = checkedKind() < 0 ? 0 : checkedKind();
    // del_event keeps this in step while the editor is open, so it still names the measurement
    // that was opened, or is -1.
    const int r = currentItem;
    if (r < 0 || r >= measureList->count() || std::size_t(r) >= itemVertices.size() ||
        std::size_t(r) >= itemKinds.size()) {
        // The measurement was deleted while it was open: nothing to update.
        Feedback::showWarning(QStringLiteral("WARNING"),
                              QStringLiteral("The measurement being edited has been deleted! \n"));
        currentVertices.clear();
        emit measure_stop_signal();
        closePopup();
        return;
    }
    measureList->item(r)->setText(nameEdit->text());
    std::printf("okeditmeasurebutton_event1\n");
    itemVertices[std::size_t(r)] = currentVertices;
    itemKinds[std::size_t(r)] = kind;
    // The points are cleared only after the update has gone out, as the signal carries them.
    emit measure_update_item_signal(r, currentVertices, kind);
    std::printf("okeditmeasurebutton_event2\n");
    emit measure_stop_signal();
    currentVertices.clear();
    closePopup();
}

// Cancel for both pop-ups, also reached by Escape and the window's close button. The stored
// vectors are left alone, because edits exist only in currentVertices.
void QtMeasuringWidget::cancbutton_event()
{
    currentVertices.clear();
    emit measure_stop_signal();
    closePopup();
}

// The view's refusal to start measuring without a selected plane. After the warning it does what
// Cancel does; it can run inside the start signal of add_event or listboxdoubleclick_event.
void QtMeasuringWidget::measure_close_slot()
{
    Feedback::showWarning(QStringLiteral("WARNING"), QStringLiteral("No clipping plane is currently selected! \n"));
    currentVertices.clear();
    emit measure_stop_signal();
    closePopup();
}
