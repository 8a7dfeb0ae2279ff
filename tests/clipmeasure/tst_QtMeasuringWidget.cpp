// The measuring editor page and its pop-ups, driven as the user and the 3D
// view drive them: the signals each step sends, in order, and what the
// list holds afterwards.
#include "FileDialogue.h"
#include "QtMeasuringEditorDialogue.h"
#include "QtMeasuringWidget.h"
#include "FailingDisk.h"
#include "RecordingFeedback.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Formats each vertex as "x,y,z" and puts a blank between vertices. QString::arg() prints floats
// in the short %g form, so Vector(3, 4, 12) reads "3,4,12" with no trailing zeros, and the
// expected strings below rely on that.
QString verts(const std::vector<Vector>& v)
{
    QStringList parts;
    for (const Vector& p : v)
        parts << QStringLiteral("%1,%2,%3").arg(p.x).arg(p.y).arg(p.z);
    return parts.join(' ');
}

// Every signal of the page as a line of text, in emission order.
void record(QtMeasuringWidget* w, QStringList& log)
{
    using W = QtMeasuringWidget;
    // These lambdas hold log by reference and have no context object, so the list has to outlive
    // the widget. Qt calls slots in the order they were connected. Because init() calls record()
    // before a test adds its own connections, a signal is logged before such a connection can
    // react to it and send further ones.
    QObject::connect(w, &W::measure_start_signal, [&log] { log << "start"; });
    QObject::connect(w, &W::measure_stop_signal, [&log] { log << "stop"; });
    QObject::connect(w, &W::measure_pause_signal, [&log] { log << "pause"; });
    QObject::connect(w, &W::measure_edit_signal, [&log] { log << "edit"; });
    QObject::connect(w, &W::measure_add_item_signal,
                     [&log](std::vector<Vector> p, int k) { log << QStringLiteral("add %1 [%2]").arg(k).arg(verts(p)); });
    QObject::connect(w, &W::measure_update_item_signal, [&log](int i, std::vector<Vector> p, int k) {
        log << QStringLiteral("update %1 %2 [%3]").arg(i).arg(k).arg(verts(p));
    });
    QObject::connect(w, &W::measure_delete_item_signal, [&log](int i) { log << QStringLiteral("delete %1").arg(i); });
    QObject::connect(w, &W::measure_update_current_signal, [&log](int i) { log << QStringLiteral("current %1").arg(i); });
    QObject::connect(w, &W::measure_update_current_drawmode_signal,
                     [&log](int k) { log << QStringLiteral("drawmode %1").arg(k); });
    QObject::connect(w, &W::measure_update_current_verts_signal,
                     [&log](std::vector<Vector> p) { log << QStringLiteral("verts [%1]").arg(verts(p)); });
    QObject::connect(w, &W::measure_selected_vertindex_signal,
                     [&log](int i) { log << QStringLiteral("vertex %1").arg(i); });
    QObject::connect(w, &W::measure_setscale_signal,
                     [&log](float x, float y, float z) { log << QStringLiteral("scale %1 %2 %3").arg(x).arg(y).arg(z); });
    QObject::connect(w, &W::measure_setcutplane_signal, [&log](int p, float t, float a, float b) {
        log << QStringLiteral("cutplane %1 %2 %3 %4").arg(p).arg(t).arg(a).arg(b);
    });
    QObject::connect(w, &W::measure_clearall_signal, [&log] { log << "clearall"; });
}

// Searches the whole child tree for an exact caption and returns null if there is none. Callers
// pass the result straight to QTest::mouseClick, so a caption changed in the page has to be
// changed here to the letter.
QPushButton* button(QWidget* parent, const QString& text)
{
    for (QPushButton* b : parent->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Item texts from top to bottom, so one QCOMPARE checks the number, the order and the names of the
// entries together.
QStringList rows(QListWidget* list)
{
    QStringList r;
    for (int i = 0; i < list->count(); ++i)
        r << list->item(i)->text();
    return r;
}

} // namespace

// Each test function, and each data row, runs between its own init() and cleanup(), so it starts
// with a new page, an empty log and no messages from the test before. Most checks clear the log
// just before the step they look at and then compare the whole list, which also catches a signal
// too many.
class tst_QtMeasuringWidget : public QObject
{
    Q_OBJECT

private:
    QtMeasuringEditorDialogue* dialogue = nullptr;
    // Borrowed from dialogue->page and not deleted here; it is valid only between init() and
    // cleanup().
    QtMeasuringWidget* w = nullptr;
    // The slots made by record() write into this member through a reference, so it is cleared
    // between steps and lives longer than the widget.
    QStringList log;
    RecordingFeedback* feedback = nullptr;

    // A measurement made through "New": picks, kind button, name, "OK". The
    // view's answer to the add (a selected plane) comes from plane.
    void addMeasurement(const QString& name, const std::vector<Vector>& points, const QString& kindButton,
                        int plane)
    {
        // The answer arrives while the add signal is still being emitted, as the slot is called
        // directly within one thread. Plane 3 is stored as 3, 4.5, 10, 20, which the edit tests
        // later find again in the "cutplane" line.
        QMetaObject::Connection answer = connect(w, &QtMeasuringWidget::measure_add_item_signal, w,
                                                 [this, plane](std::vector<Vector>, int) {
                                                     w->measure_savecutplane_slot(plane, plane * 1.5f, 10, 20);
                                                 });
        QTest::mouseClick(button(w, QStringLiteral("New")), Qt::LeftButton);
        // A failing QVERIFY leaves only this helper; the calling test goes on with its next line.
        QVERIFY(w->popupDialog);
        for (const Vector& p : points)
            w->measure_point_slot(p);
        // The kind is chosen after the picks because the page checks it against the number of
        // vertices: "Line" holds with two points but falls back to kind 0 with three.
        QTest::mouseClick(button(w->popupDialog, kindButton), Qt::LeftButton);
        w->nameEdit->setText(name);
        QTest::mouseClick(button(w->popupDialog, QStringLiteral("OK")), Qt::LeftButton);
        // Without this, the next call would have two answers connected, and its measurement would
        // also be answered with this one's plane.
        disconnect(answer);
        // No event loop runs between the steps of a test, so a dialogue handed to deleteLater()
        // would linger. This delivers the pending deletions before the next command.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private slots:
    void init()
    {
        // Made before the page and deleted after it, so it is there for as long as the page can
        // report something.
        feedback = new RecordingFeedback;
        dialogue = new QtMeasuringEditorDialogue(nullptr, "QtMeasureEditor", false);
        w = dialogue->page;
        // The test object is shared by all test functions, so the log still holds the last test's
        // lines. Signals sent while the page is being built are not recorded, as record() comes
        // after it.
        log.clear();
        record(w, log);
    }

    void cleanup()
    {
        delete dialogue;
        delete feedback;
        // The choosers installed by the file test refer to its local variables, which are gone by
        // now; an empty one replaces them before another test can call them.
        FileDialogue::install({});
    }

    void newMeasurementStartsMeasuring()
    {
        QCOMPARE(dialogue->windowTitle(), QStringLiteral("Measuring Editor"));
        QTest::mouseClick(button(w, QStringLiteral("New")), Qt::LeftButton);
        QVERIFY(w->popupDialog);
        QCOMPARE(w->popupDialog->objectName(), QStringLiteral("Measurement Editor"));
        // The kind goes out before "start", so the view knows what it is to draw when measuring
        // begins.
        QCOMPARE(log, QStringList({"drawmode 0", "start"}));
        // The proposed name is the number of list entries plus one: "object1" for an empty list,
        // "object3" once two measurements exist.
        QCOMPARE(w->nameEdit->text(), QStringLiteral("object1"));
        QVERIFY(w->addPointButton->isChecked());
        QVERIFY(!w->editPointButton->isChecked());
        QCOMPARE(w->modeButtons[0]->text(), QStringLiteral("Point(s)"));
        QVERIFY(w->modeButtons[0]->isChecked());
        // Four decimals appear only in an untouched pop-up. After the first pick the same fields
        // are written without them, as "1" and "0".
        for (QLineEdit* e : {w->countEdit, w->lengthEdit, w->areaEdit, w->volumeEdit})
            QCOMPARE(e->text(), QStringLiteral("0.0000"));

        // A second pop-up is refused while one is open.
        log.clear();
        // A QPointer turns null when its dialogue is destroyed, so a pop-up that had been replaced
        // could not compare equal to it.
        QPointer<QDialog> first = w->popupDialog;
        QTest::mouseClick(button(w, QStringLiteral("New")), Qt::LeftButton);
        QTest::mouseClick(button(w, QStringLiteral("Set Scale")), Qt::LeftButton);
        QCOMPARE(w->popupDialog, first);
        QVERIFY(log.isEmpty());
    }

    void picksKindsAndRemoval()
    {
        QTest::mouseClick(button(w, QStringLiteral("New")), Qt::LeftButton);
        // A single vertex has no segment yet, so the count becomes 1 while the length stays 0.
        w->measure_point_slot(Vector(0, 0, 0));
        QCOMPARE(w->countEdit->text(), QStringLiteral("1"));
        QCOMPARE(w->lengthEdit->text(), QStringLiteral("0"));
        w->measure_point_slot(Vector(3, 4, 0));
        w->measure_point_slot(Vector(3, 4, 12));
        QCOMPARE(rows(w->vertexList), QStringList({"p1", "p2", "p3"}));

        log.clear();
        // Three vertices are picked at this point, which neither kind accepts: the page goes back
        // to the first button and sends drawmode 0 each time, not the number of the button that
        // was clicked.
        for (const char* kind : {"Line", "Sphere"}) {
            QTest::mouseClick(button(w->popupDialog, QString::fromLatin1(kind)), Qt::LeftButton);
            QVERIFY2(w->modeButtons[0]->isChecked(), kind);
        }
        QTest::mouseClick(button(w->popupDialog, QStringLiteral("L-Segment")), Qt::LeftButton);
        QCOMPARE(log, QStringList({"drawmode 0", "drawmode 0", "drawmode 2"}));
        // The open path adds up its segments: 5 from (0,0,0) to (3,4,0) and 12 from there to
        // (3,4,12).
        QCOMPARE(w->lengthEdit->text(), QStringLiteral("17"));

        // The view picks vertex 1; "-" removes it and tells the view what is left.
        log.clear();
        w->measure_editpoint_select_slot(1);
        w->measure_editpoint_select_slot(7); // outside the list: ignored
        QCOMPARE(w->currentVertex, 1);
        QTest::mouseClick(w->removePointButton, Qt::LeftButton);
        QCOMPARE(rows(w->vertexList), QStringList({"p1", "p3"}));
        QCOMPARE(w->countEdit->text(), QStringLiteral("2"));
        QVERIFY(!w->addPointButton->isChecked() && !w->editPointButton->isChecked());
        // Only the last line is compared, since selecting and removing may send other signals
        // before it.
        QCOMPARE(log.last(), QStringLiteral("verts [0,0,0 3,4,12]"));
        // With the middle vertex gone one segment remains, from (0,0,0) to (3,4,12): the root of 9
        // + 16 + 144 is 13.
        QCOMPARE(w->lengthEdit->text(), QStringLiteral("13"));
        // Names are not renumbered.
        w->measure_point_slot(Vector(1, 1, 1));
        // A new vertex is named after its position at the time of the pick. Two are left, so the
        // third is called "p3" beside the old "p3"; vertices have to be told apart by row, not by
        // name.
        QCOMPARE(rows(w->vertexList), QStringList({"p1", "p3", "p3"}));

        // Cancel drops the picks and leaves the list as it was.
        log.clear();
        QTest::mouseClick(button(w->popupDialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QCOMPARE(log, QStringList({"stop"}));
        QVERIFY(w->currentVertices.empty());
        QCOMPARE(w->measureList->count(), 0);
        QVERIFY(!w->popupDialog);
    }

    void pointButtonsDriveTheViewState()
    {
        QTest::mouseClick(button(w, QStringLiteral("New")), Qt::LeftButton);
        log.clear();
        QTest::mouseClick(w->addPointButton, Qt::LeftButton);  // unchecked: pause
        QTest::mouseClick(w->editPointButton, Qt::LeftButton); // checked: edit
        QTest::mouseClick(w->editPointButton, Qt::LeftButton); // unchecked: pause, no vertex
        QTest::mouseClick(w->addPointButton, Qt::LeftButton);  // checked: start
        // The two pauses differ: leaving edit mode also sends vertex -1, so that the view drops
        // its selected vertex, while unchecking the add button sends the pause alone.
        QCOMPARE(log, QStringList({"pause", "edit", "pause", "vertex -1", "start"}));
    }

    void okAddsAndDoubleClickEdits()
    {
        addMeasurement(QStringLiteral("first"), {Vector(0, 0, 0), Vector(3, 4, 0)}, QStringLiteral("Line"), 3);
        QCOMPARE(rows(w->measureList), QStringList({"first"}));
        // Earlier lines come from opening the pop-up and choosing the kind. What matters is the
        // end: the finished measurement is handed over before "stop" ends the measuring.
        QCOMPARE(log.mid(log.size() - 2), QStringList({"add 1 [0,0,0 3,4,0]", "stop"}));
        QCOMPARE(w->itemPlanes.size(), std::size_t(1));
        QVERIFY(!w->popupDialog);
        QCOMPARE(w->calc_item_length(0), 5.0f);

        log.clear();
        w->measureList->setCurrentRow(0);
        // Emitting the signal by hand moves no selection, so the row is made current first, as a
        // real double click would do.
        emit w->measureList->itemDoubleClicked(w->measureList->item(0));
        // The view gets the row, the kind and the stored plane before "start", and "edit" comes
        // last because the pop-up opens in edit mode. The plane values are those the answer gave
        // for plane 3, with 3 * 1.5 = 4.5.
        QCOMPARE(log, QStringList({"current 0", "drawmode 1", "cutplane 3 4.5 10 20", "start", "edit"}));
        QVERIFY(w->popupDialog && w->popupDialog->isVisible());
        QVERIFY(w->editPointButton->isChecked());
        QVERIFY(!w->addPointButton->isChecked());
        // The caption also shows which command opened the pop-up: "Points" for an edit, "Point(s)"
        // for a new measurement.
        QCOMPARE(w->modeButtons[0]->text(), QStringLiteral("Points"));
        QCOMPARE(rows(w->vertexList), QStringList({"p1", "p2"}));
        QCOMPARE(w->lengthEdit->text(), QStringLiteral("5"));

        // Selecting comes first, as measure_editpoint_slot() gets only a position and moves the
        // vertex selected before. Vertex 1 goes from (3,4,0) to (6,8,0), which doubles the length
        // from 5 to 10.
        w->measure_editpoint_select_slot(1);
        w->measure_editpoint_slot(Vector(6, 8, 0));
        QCOMPARE(w->lengthEdit->text(), QStringLiteral("10"));
        w->nameEdit->setText(QStringLiteral("renamed"));
        log.clear();
        QTest::mouseClick(button(w->popupDialog, QStringLiteral("OK")), Qt::LeftButton);
        QCOMPARE(log, QStringList({"update 0 1 [0,0,0 6,8,0]", "stop"}));
        QCOMPARE(rows(w->measureList), QStringList({"renamed"}));
        // OK on an edit replaces the entry in place, so the list of planes must not grow;
        // otherwise it would no longer match the rows.
        QCOMPARE(w->itemPlanes.size(), std::size_t(1));
    }

    // A pop-up closed by Escape or its window frame is cancelled: the next
    // command opens its own dialogue, filled as that command fills it.
    void closedPopupIsGoneForTheNextCommand_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QStringList>("nextSignals");
        // Opening the Scale Editor sends nothing, hence the empty list; "New" sends its two
        // signals each time.
        const QStringList scale, add({"drawmode 0", "start"});
        // Expected for m1: row 1, kind 3 for "L-Loop", and plane 1 with 1 * 1.5 as its second
        // value. Anything left over from m0 would show as row 0, kind 1 or plane 0.
        const QStringList edit({"current 1", "drawmode 3", "cutplane 1 1.5 10 20", "start", "edit"});
        QTest::newRow("Escape on Set Scale, Set Scale") << "Set Scale" << true << "Set Scale" << scale;
        QTest::newRow("frame closes Set Scale, New") << "Set Scale" << false << "New" << add;
        QTest::newRow("Escape on New, New") << "New" << true << "New" << add;
        QTest::newRow("frame closes New, Set Scale") << "New" << false << "Set Scale" << scale;
        QTest::newRow("Escape on an edit, edit another") << "edit m0" << true << "edit m1" << edit;
        QTest::newRow("frame closes an edit, edit another") << "edit m0" << false << "edit m1" << edit;
    }

    void closedPopupIsGoneForTheNextCommand()
    {
        QFETCH(QString, first);
        QFETCH(bool, escape);
        QFETCH(QString, next);
        QFETCH(QStringList, nextSignals);
        addMeasurement(QStringLiteral("m0"), {Vector(0, 0, 0), Vector(3, 4, 0)}, QStringLiteral("Line"), 0);
        addMeasurement(QStringLiteral("m1"), {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)},
                       QStringLiteral("L-Loop"), 1);
        // The list has to be on screen and laid out before visualItemRect() can give a position to
        // click, and before a pop-up's isVisible() means anything.
        dialogue->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialogue));
        auto run = [this](const QString& command) {
            if (command.startsWith(QLatin1String("edit "))) {
                // mid(5) cuts off "edit " and leaves the name. The rectangle of the item is in
                // viewport coordinates, so the mouse events go to the viewport and not to the list
                // itself.
                const auto found = w->measureList->findItems(command.mid(5), Qt::MatchExactly);
                QListWidgetItem* item = found.value(0);
                const QPoint at = w->measureList->visualItemRect(item).center();
                // A widget's double click is the second press only: the first comes before it.
                QTest::mouseClick(w->measureList->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(w->measureList->viewport(), Qt::LeftButton, {}, at);
            } else {
                QTest::mouseClick(button(w, command), Qt::LeftButton);
            }
        };

        // The first pop-up, changed by the user before it is closed.
        run(first);
        // Watches the dialogue itself, so that the test can tell whether it was really destroyed
        // and not merely hidden.
        QPointer<QDialog> old = w->popupDialog;
        QVERIFY(old && old->isVisible());
        // A null edit means that its pop-up is not open, so only the fields that exist are
        // changed. This needs the page to reset these pointers when a pop-up goes: the two
        // measurements above used a nameEdit, and a leftover one would be written to here after
        // "Set Scale".
        if (w->voxelEdits[0])
            w->voxelEdits[0]->setText(QStringLiteral("7"));
        if (w->nameEdit) {
            w->nameEdit->setText(QStringLiteral("stale"));
            w->measure_point_slot(Vector(9, 9, 9));
        }
        log.clear();
        if (escape)
            QTest::keyClick(old, Qt::Key_Escape);
        else
            old->close();
        // Carries out a pending deleteLater() now, before the check that the old dialogue is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!old);
        QVERIFY(!w->popupDialog);
        QVERIFY(w->currentVertices.empty());
        // Exactly one "stop", whichever way the pop-up was closed, and for the Scale Editor too
        // although it sent no "start".
        QCOMPARE(log, QStringList({"stop"}));

        log.clear();
        run(next);
        QCOMPARE(log, nextSignals);
        QVERIFY(w->popupDialog && w->popupDialog->isVisible());
        if (next == QLatin1String("Set Scale")) {
            QCOMPARE(w->popupDialog->objectName(), QStringLiteral("Scale Editor"));
            // The "7" typed into the closed pop-up must not come back; the value shown is the
            // page's own.
            QCOMPARE(w->voxelEdits[0]->text(), QStringLiteral("1"));
        } else if (next == QLatin1String("New")) {
            QCOMPARE(w->popupDialog->objectName(), QStringLiteral("Measurement Editor"));
            QCOMPARE(w->nameEdit->text(), QStringLiteral("object3"));
            // The pick at (9,9,9) was made in the closed pop-up and must not turn up in the new
            // one.
            QCOMPARE(w->vertexList->count(), 0);
            QVERIFY(w->addPointButton->isChecked());
        } else {
            QCOMPARE(w->popupDialog->objectName(), QStringLiteral("Measurement Editor"));
            QCOMPARE(w->nameEdit->text(), QStringLiteral("m1"));
            QCOMPARE(rows(w->vertexList), QStringList({"p1", "p2", "p3"}));
            // The buttons are indexed by kind, so 3 is the "L-Loop" that m1 was made with.
            QVERIFY(w->modeButtons[3]->isChecked());
            QVERIFY(w->editPointButton->isChecked());
        }
    }

    void refusedStartDropsTheDialogue()
    {
        // The view refuses to measure without a selected plane.
        connect(w, &QtMeasuringWidget::measure_start_signal, w, &QtMeasuringWidget::measure_close_slot);
        // The view's refusal arrives while "New" is still at work, since measure_close_slot() runs
        // inside the emission of the start signal. Whatever the page does after that signal has to
        // cope with the dialogue being gone already.
        QTest::mouseClick(button(w, QStringLiteral("New")), Qt::LeftButton);
        QVERIFY(!w->popupDialog);
        QCOMPARE(log, QStringList({"drawmode 0", "start", "stop"}));
        QCOMPARE(feedback->messages.size(), std::size_t(1));
        QCOMPARE(feedback->messages[0].title, QStringLiteral("WARNING"));
        QCOMPARE(feedback->messages[0].text, QStringLiteral("No clipping plane is currently selected! \n"));
    }

    void deleteKeepsEveryListInStep()
    {
        // The index serves as name, x coordinate and plane number alike, so an entry that slips to
        // another row can be recognised in each list.
        for (int i = 0; i < 4; ++i)
            addMeasurement(QStringLiteral("m%1").arg(i), {Vector(float(i), 0, 0), Vector(float(i), 1, 0)},
                           QStringLiteral("Line"), i);
        log.clear();
        w->measureList->setCurrentRow(2);
        QTest::mouseClick(button(w, QStringLiteral("Delete")), Qt::LeftButton);
        QCOMPARE(log, QStringList({"delete 2"}));
        QCOMPARE(rows(w->measureList), QStringList({"m0", "m1", "m3"}));
        QCOMPARE(w->itemVertices.size(), std::size_t(3));
        // Row 2 now belongs to m3 in every list, so both its vertex and its plane carry a 3; a 2
        // would mean that the list had kept the deleted entry.
        QCOMPARE(w->itemVertices[2][0].x, 3.0f);
        QCOMPARE(w->itemPlanes[2].x, 3.0f);
        QCOMPARE(w->itemKinds.size(), std::size_t(3));
    }

    void deleteWhileEditingNeverHitsAnotherMeasurement()
    {
        for (int i = 0; i < 3; ++i)
            addMeasurement(QStringLiteral("m%1").arg(i), {Vector(float(i), 0, 0)}, QStringLiteral("Point(s)"), 0);
        // Editing m2, the user deletes m0: OK still updates m2, now row 1.
        emit w->measureList->itemDoubleClicked(w->measureList->item(2));
        // The current row now differs from the row being edited, so OK cannot go by the selection,
        // nor by the row number noted when the pop-up opened.
        w->measureList->setCurrentRow(0);
        QTest::mouseClick(button(w, QStringLiteral("Delete")), Qt::LeftButton);
        w->nameEdit->setText(QStringLiteral("edited"));
        log.clear();
        QTest::mouseClick(button(w->popupDialog, QStringLiteral("OK")), Qt::LeftButton);
        // Row 1 is where m2 stands after the deletion, 0 is its kind and (2,0,0) its vertex.
        QCOMPARE(log.first(), QStringLiteral("update 1 0 [2,0,0]"));
        QCOMPARE(rows(w->measureList), QStringList({"m1", "edited"}));

        // Editing a measurement that is then deleted: OK changes nothing.
        emit w->measureList->itemDoubleClicked(w->measureList->item(0));
        w->measureList->setCurrentRow(0);
        QTest::mouseClick(button(w, QStringLiteral("Delete")), Qt::LeftButton);
        log.clear();
        QTest::mouseClick(button(w->popupDialog, QStringLiteral("OK")), Qt::LeftButton);
        // No "update" line: the edited measurement no longer exists, and the remaining row must
        // not take its place.
        QCOMPARE(log, QStringList({"stop"}));
        QCOMPARE(rows(w->measureList), QStringList({"edited"}));
        QVERIFY(!w->popupDialog);
        // The count covers the whole test, so both deletions and both OKs together gave a single
        // message.
        QCOMPARE(feedback->messages.size(), std::size_t(1));
    }

    void scaleEditor()
    {
        w->measure_setscale2_slot(0.5f, 0.5f, 2.0f);
        QTest::mouseClick(button(w, QStringLiteral("Set Scale")), Qt::LeftButton);
        QVERIFY(w->popupDialog);
        QCOMPARE(w->popupDialog->objectName(), QStringLiteral("Scale Editor"));
        QCOMPARE(w->voxelEdits[2]->text(), QStringLiteral("1"));
        QCOMPARE(w->unitEdits[0]->text(), QStringLiteral("0.5"));
        QCOMPARE(w->unitEdits[2]->text(), QStringLiteral("2"));

        // Refused entries: a message, the old values and the dialogue stays.
        for (const char* bad : {"0", "-1", "abc", "", "1e999", "2x"}) {
            // Each entry fails for a reason of its own: zero, negative, no number, empty, beyond
            // the range of a float, and a number with text after it.
            w->voxelEdits[0]->setText(QString::fromLatin1(bad));
            QTest::mouseClick(button(w->popupDialog, QStringLiteral("OK")), Qt::LeftButton);
            QVERIFY2(w->popupDialog, bad);
            QCOMPARE(w->voxelEdits[0]->text(), QStringLiteral("1"));
        }
        // One message for each of the six refused entries, and no scale signal for any of them.
        QCOMPARE(feedback->messages.size(), std::size_t(6));
        QVERIFY(log.isEmpty());

        w->voxelEdits[0]->setText(QStringLiteral("10"));
        w->unitEdits[0]->setText(QStringLiteral("5"));
        QTest::mouseClick(button(w->popupDialog, QStringLiteral("OK")), Qt::LeftButton);
        // The scale is the unit size divided by the voxel size, axis by axis: 5 / 10 = 0.5, 0.5 /
        // 1 = 0.5 and 2 / 1 = 2.
        QCOMPARE(log, QStringList({"scale 0.5 0.5 2"}));
        QVERIFY(!w->popupDialog);
        QCOMPARE(w->voxelSize[0], 10.0f);

        // Its Cancel is the Measurement Editor's: it also sends stop.
        log.clear();
        QTest::mouseClick(button(w, QStringLiteral("Set Scale")), Qt::LeftButton);
        QTest::mouseClick(button(w->popupDialog, QStringLiteral("Cancel")), Qt::LeftButton);
        QCOMPARE(log, QStringList({"stop"}));
    }

    void filesRoundTripAndBadFilesChangeNothing()
    {
        QTemporaryDir dir;
        const QString fn = dir.filePath(QStringLiteral("m.msr"));
        // The name contains the quote that also encloses names in the file. It is written as it
        // is, as 'it's', so a reader that stopped at the first closing quote would bring back
        // "it".
        addMeasurement(QStringLiteral("it's"), {Vector(0, 0, 0), Vector(3, 4, 0)}, QStringLiteral("Line"), 2);
        addMeasurement(QStringLiteral("ring"), {Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0)},
                       QStringLiteral("L-Loop"), 4);
        w->measure_setoriginalfn_slot(QStringLiteral("cells.tif"));
        FileDialogue::install([&](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) {
            return fn;
        });
        QTest::mouseClick(button(w, QStringLiteral("Save")), Qt::LeftButton);
        QVERIFY(feedback->messages.empty());
        QFile f(fn);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.startsWith("OBJECTCOUNT = 2\nORIGINALFILENAME = 'cells.tif'\nOBJECTNAME = 'it's'\n"));
        QVERIFY(text.contains("OBJECTLENGTH = 5\n"));

        // Reading replaces the list; a selected plane's answers while the
        // measurements go to the view are not new plane entries.
        w->measureList->setCurrentRow(0);
        // The list now differs from the file, so finding both names after the drop shows that they
        // were read and not just left standing.
        QTest::mouseClick(button(w, QStringLiteral("Delete")), Qt::LeftButton);
        connect(w, &QtMeasuringWidget::measure_add_item_signal, w,
                [this](std::vector<Vector>, int) { w->measure_savecutplane_slot(5, 0, 0, 0); });
        log.clear();
        w->dragndrop_slot(fn);
        QCOMPARE(rows(w->measureList), QStringList({"it's", "ring"}));
        QCOMPARE(log, QStringList({"clearall", "add 1 [0,0,0 3,4,0]", "add 3 [0,0,0 1,0,0 1,1,0]"}));
        QCOMPARE(w->itemPlanes.size(), std::size_t(2));
        // The plane comes from the file, where "ring" was saved with 4. Had the view's answer been
        // taken as an entry, there would be a 5 or a longer list.
        QCOMPARE(w->itemPlanes[1].x, 4.0f);

        // A file that contradicts itself, a mixed-case extension and a
        // missing file leave everything as it is.
        const QString bad = dir.filePath(QStringLiteral("bad.msr"));
        QFile b(bad);
        QVERIFY(b.open(QIODevice::WriteOnly));
        // The count promises one object, but no OBJECTNAME line introduces it before the vertex.
        b.write("OBJECTCOUNT = 1\nVERT = 1 2 3\n");
        // Closing writes the buffered text to disk, so that the page reads the whole file.
        b.close();
        log.clear();
        for (const QString& name : {bad, dir.filePath(QStringLiteral("m.Msr")), dir.filePath(QStringLiteral("none.msr"))})
            w->dragndrop_slot(name);
        // Not even "clearall" was sent, so a file has to be read and checked completely before the
        // old list is touched.
        QVERIFY(log.isEmpty());
        QCOMPARE(rows(w->measureList), QStringList({"it's", "ring"}));
        // The broken and the missing file say so; the other extension is no measurement file.
        QCOMPARE(feedback->messages.size(), std::size_t(2));
        QCOMPARE(feedback->messages[0].text, QStringLiteral("Not a measurement file; the measurements stay as they were."));
        QVERIFY(feedback->messages[0].informative.startsWith(QDir::toNativeSeparators(bad) + ": "));
        QVERIFY(feedback->messages[1].informative.contains("none.msr: No such file or directory"));
        feedback->messages.clear();

        // A save that cannot be written says so.
        FileDialogue::install([&](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) {
            return dir.filePath(QStringLiteral("no/such/dir/m.msr"));
        });
        QTest::mouseClick(button(w, QStringLiteral("Save")), Qt::LeftButton);
        QCOMPARE(feedback->messages.size(), std::size_t(1));
        QCOMPARE(feedback->messages[0].title, QStringLiteral("ERROR"));
        QVERIFY(feedback->messages[0].informative.contains(QStringLiteral("m.msr: No such file or directory")));

        // So does a disk that fills while writing, and the old file stays.
        FileDialogue::install([&](FileDialogue::Kind, QWidget*, const QString&, const QString&, const QString&) {
            return fn;
        });
        // Comparing the whole folder, not just m.msr, would also reveal a half-written temporary
        // file left beside it.
        const auto before = folderContents(dir.path());
        {
            // The braces end the limit before the folder is compared. The first three lines
            // checked in the saved text above already come to 67 characters, more than the 64
            // given here, so the save cannot finish.
            FileSizeLimit limit(64);
            QTest::mouseClick(button(w, QStringLiteral("Save")), Qt::LeftButton);
        }
        QCOMPARE(folderContents(dir.path()), before);
        QCOMPARE(feedback->messages.size(), std::size_t(2));
        QCOMPARE(feedback->messages[1].title, QStringLiteral("ERROR"));
        QVERIFY(feedback->messages[1].informative.contains(QDir::toNativeSeparators(fn) + ": File too large"));
    }
};

// Provides main() with an application object and runs the private slots as tests. The class is
// declared in a .cpp file, so its moc output has to be included below it.
QTEST_MAIN(tst_QtMeasuringWidget)
#include "tst_QtMeasuringWidget.moc"
