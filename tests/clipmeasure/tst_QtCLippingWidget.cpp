// The clipping page and its window: selection through the plane box and from
// the view (with the view's answer arriving inside the emission), drag modes
// remembered per plane, the resets' emission orders, "Select a Plane", the
// channel toggles, operators, plane files and dropped names.
#include "DropTestUtil.h"
#include "FileDialogue.h"
#include "QtButtonGroupBox.h"
#include "QtCLippingWidget.h"
#include "QtClippingEditorDialogue.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// Qt Test runs each private slot as a test, with init() before and cleanup() after it, and once
// per row where a function of the same name ending in _data supplies rows. The page is therefore
// new for each run, while this object and its other members live through all of them.
class tst_QtCLippingWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<QtCLippingWidget> page;
    QStringList sent;           // every signal of the page, in order
    // Indexed by plane, 0 to 5. A test that changes an entry changes it for the tests after it as
    // well, since init() leaves the array alone.
    int viewDrawMode[6] = {0, 1, 2, 3, 1, 2}; // what the stand-in view answers per plane

    // Finds a button by its exact label, so a changed label on the page makes this return null.
    // The callers use the result without checking it.
    QPushButton* button(const char* text) const
    {
        for (QPushButton* b : page->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text))
                return b;
        return nullptr;
    }

    // Acts as a user picking an entry. setCurrentIndex() alone doesn't emit activated(), which Qt
    // keeps for user choices, so it is emitted by hand. Indices 0 to 5 are planes and 6 is "None".
    void choosePlane(int index)
    {
        page->planeBox->setCurrentIndex(index);
        emit page->planeBox->activated(index);
    }

    // The id of the checked drag mode button, or -1 if none is checked.
    int checkedMode() const { return page->interactionGroup->buttons->checkedId(); }

private slots:
    // The signals are connected after create(), so nothing emitted while the page is built gets
    // into the log. Clearing sent drops what the previous test left there.
    void init()
    {
        page = std::make_unique<QtCLippingWidget>(nullptr, "cliptab");
        page->create();
        sent.clear();
        using W = QtCLippingWidget;
        // The page is both sender and context of the connections, so they end with it and no
        // lambda is called for a page that is gone.
        QtCLippingWidget* p = page.get();
        const auto record = [this](const QString& s) { sent << s; };
        connect(p, &W::cutplane_load_signal, p, [record](QString f) { record("load " + f); });
        connect(p, &W::cutplane_save_signal, p, [record](QString f) { record("save " + f); });
        connect(p, &W::cutplane_showall_signal, p, [record](int v) { record(QString("showall %1").arg(v)); });
        connect(p, &W::cutplane_resetall_signal, p, [record] { record("resetall"); });
        connect(p, &W::cutplane_resetcurrent_signal, p, [record] { record("resetcurrent"); });
        connect(p, &W::cutplane_redclip_signal, p, [record] { record("redclip"); });
        connect(p, &W::cutplane_greenclip_signal, p, [record] { record("greenclip"); });
        connect(p, &W::cutplane_blueclip_signal, p, [record] { record("blueclip"); });
        connect(p, &W::cutplane_rendermode_signal, p, [record](int v) { record(QString("rendermode %1").arg(v)); });
        connect(p, &W::cutplane_crop_signal, p, [record] { record("crop"); });
        connect(p, &W::cutplane_invcrop_signal, p, [record] { record("invcrop"); });
        connect(p, &W::cutplane_recentre_signal, p, [record] { record("recentre"); });
        connect(p, &W::cutplane_realign_signal, p, [record] { record("realign"); });
        connect(p, &W::cutplane_interact_clicked_signal, p, [record](int v) { record(QString("interact %1").arg(v)); });
        connect(p, &W::cutplane_unselect_signal, p, [record] { record("unselect"); });
        connect(p, &W::cutplane_applyall_drawmode_signal, p, [record] { record("applyall"); });
        // The view selects the plane and answers with its draw mode at once.
        connect(p, &W::cutplane_selected_signal, p, [this, record, p](int i) {
            // Logged before the answer, because the answer makes the page emit its draw mode from
            // inside this emission. The other way round "rendermode" would appear ahead of the
            // "selected" that caused it.
            record(QString("selected %1").arg(i));
            // The range check keeps the -1 of "None" from indexing the array; such a selection is
            // answered with mode 0.
            p->cutplane_selectedupdate_slot(i, i >= 0 && i < 6 ? viewDrawMode[i] : 0);
        });
    }

    void cleanup() { page.reset(); }

    void windowAndStartingState()
    {
        // The dialogue has a page of its own, separate from the one made in init(), so clicks in
        // it leave sent untouched.
        QtClippingEditorDialogue d(nullptr, "QtClippingEditor", false);
        QCOMPARE(d.windowTitle(), QStringLiteral("Clipping Editor"));
        QCOMPARE(d.tabWidget->tabText(0), QStringLiteral("Clipping"));
        QCOMPARE(d.page->objectName(), QStringLiteral("cliptab"));
        QVERIFY(d.page->acceptDrops());
        d.show();
        QTest::mouseClick(d.closeButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());

        QCOMPARE(page->selected, -1);
        QCOMPARE(page->planeBox->currentText(), QStringLiteral("None"));
        // Six planes and "None" as the last entry, index 6.
        QCOMPARE(page->planeBox->count(), 7);
        QCOMPARE(page->planeBox->itemText(0), QStringLiteral("Bottom"));
        QCOMPARE(page->planeBox->itemText(5), QStringLiteral("Right"));
        QCOMPARE(page->drawModeBox->currentText(), QStringLiteral("Alpha Blended Texture"));
        QVERIFY(!page->planePanel->isEnabled());
        QVERIFY(!page->pickPlaneButton->isChecked());
        QCOMPARE(checkedMode(), 0);
        // isHidden() and not !isVisible(): the page itself is never shown here, so none of its
        // children would count as visible anyway.
        QVERIFY(page->realignButton->isHidden());
        for (const char* t : {"Red", "Green", "Blue"})
            QVERIFY(button(t)->isChecked());
        QCOMPARE(page->findChild<QPushButton*>("applyall")->text(), QStringLiteral("Apply to All"));
    }

    void choosingAPlaneSendsItsModeThenTheSelection()
    {
        choosePlane(4); // "Left"
        QCOMPARE(sent, QStringList({"interact 0", "selected 4", "rendermode 1"}));
        QCOMPARE(page->selected, 4);
        QVERIFY(page->planePanel->isEnabled());
        QCOMPARE(page->drawModeBox->currentIndex(), 1); // the view's answer for plane 4
        sent.clear();
        choosePlane(6); // "None"
        QCOMPARE(sent, QStringList({"selected -1", "rendermode 0"}));
        QCOMPARE(page->selected, -1);
        QVERIFY(!page->planePanel->isEnabled());
    }

    void dragModesAreRememberedPerPlaneUntilResetAll()
    {
        choosePlane(1); // "Top"
        QTest::mouseClick(page->interactionGroup->buttons->button(2), Qt::LeftButton);
        QCOMPARE(sent.last(), QStringLiteral("interact 2"));
        // Plane 0 has had no drag mode set, so the 2 chosen for plane 1 must not carry over to it.
        choosePlane(0);
        QCOMPARE(checkedMode(), 0);
        sent.clear();
        choosePlane(1);
        QCOMPARE(checkedMode(), 2);
        // Coming back to plane 1 both checks its button again and sends the mode to the view,
        // ahead of the selection.
        QCOMPARE(sent.first(), QStringLiteral("interact 2"));

        page->pickPlaneButton->setChecked(true);
        sent.clear();
        QTest::mouseClick(page->resetAllButton, Qt::LeftButton);
        // The plane is deselected before "resetall" goes out, the reverse of the order that
        // resetting only the current plane uses.
        QCOMPARE(sent, QStringList({"interact 0", "selected -1", "rendermode 0", "resetall"}));
        QVERIFY(!page->pickPlaneButton->isChecked());
        QCOMPARE(checkedMode(), 0);
        QCOMPARE(page->planeBox->currentIndex(), 6);
        // Plane 1 had mode 2 before the reset; getting 0 now shows that the remembered modes were
        // cleared too, not just the checked button.
        choosePlane(1);
        QCOMPARE(checkedMode(), 0);
    }

    // "resetcurrent" carries no plane index, so it has to go out while the plane is still the
    // selected one. After "selected -1" there would be no current plane left to reset.
    void resetCurrentResetsBeforeItDeselects()
    {
        choosePlane(3); // "Front"
        sent.clear();
        QTest::mouseClick(page->resetCurrentButton, Qt::LeftButton);
        QCOMPARE(sent, QStringList({"resetcurrent", "selected -1", "rendermode 0"}));
        QCOMPARE(page->selected, -1);
        QVERIFY(!page->planePanel->isEnabled());
    }

    void deselectPlane()
    {
        choosePlane(2);
        page->pickPlaneButton->setChecked(true);
        sent.clear();
        QTest::mouseClick(page->deselectButton, Qt::LeftButton);
        // The first two entries are the same as when "None" is chosen in the box; "unselect" and
        // "showall 0" are what the button adds.
        QCOMPARE(sent, QStringList({"selected -1", "rendermode 0", "unselect", "showall 0"}));
        QVERIFY(!page->pickPlaneButton->isChecked());
        QCOMPARE(page->planeBox->currentIndex(), 6);
    }

    void selectAPlaneTogglesShowAll()
    {
        QTest::mouseClick(page->pickPlaneButton, Qt::LeftButton);
        QTest::mouseClick(page->pickPlaneButton, Qt::LeftButton);
        QCOMPARE(sent, QStringList({"showall 1", "showall 0"}));
        QVERIFY(!page->pickPlaneButton->isChecked());
    }

    // A press released outside a toggle neither toggles it nor the view.
    void pressReleasedOutsideDoesNothing()
    {
        for (QPushButton* b : {page->pickPlaneButton, button("Red"), button("Green"), button("Blue")}) {
            const bool before = b->isChecked();
            QTest::mousePress(b, Qt::LeftButton);
            // The point (-20, -20) is relative to the button and lies outside it, so Qt drops the
            // press without a click.
            QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(-20, -20));
            QCOMPARE(b->isChecked(), before);
        }
        QCOMPARE(sent, QStringList());
        // Ordinary clicks on the same buttons do send, which shows that the empty log above wasn't
        // due to missing connections.
        QTest::mouseClick(button("Red"), Qt::LeftButton);
        QTest::mouseClick(button("Green"), Qt::LeftButton);
        QTest::mouseClick(button("Blue"), Qt::LeftButton);
        QCOMPARE(sent, QStringList({"redclip", "greenclip", "blueclip"}));
        // The channel buttons start checked, so one click switches the channel off.
        QVERIFY(!button("Red")->isChecked());
    }

    void aPickInTheViewSelectsAndEndsShowAll()
    {
        QTest::mouseClick(page->pickPlaneButton, Qt::LeftButton);
        sent.clear();
        page->cutplane_selected_slot(5, 2);
        QCOMPARE(sent, QStringList({"interact 0", "selected 5", "rendermode 2", "rendermode 2", "showall 0"}));
        QVERIFY(!page->pickPlaneButton->isChecked());
        QCOMPARE(page->planeBox->currentIndex(), 5);
        QVERIFY(page->planePanel->isEnabled());
        QCOMPARE(page->drawModeBox->currentIndex(), 2);
    }

    void aMeasurementsPlaneIsRestoredUndrawn()
    {
        // The entry is 3 by default, and answering with that would contradict the "Off" expected
        // in the box.
        viewDrawMode[3] = 0; // the view stores the "Off" the page sends
        page->measure_setcutplane_slot(3, 12.5f, 0.1f, 0.2f);
        QCOMPARE(page->planeBox->currentIndex(), 3);
        QVERIFY(page->planePanel->isEnabled());
        QCOMPARE(page->drawModeBox->currentText(), QStringLiteral("Off"));
        QVERIFY(!page->pickPlaneButton->isChecked());
        // Only the last signal and the presence of "rendermode 0" are checked, so this test leaves
        // the order of the earlier ones open.
        QCOMPARE(sent.last(), QStringLiteral("showall 0"));
        QVERIFY(sent.contains("rendermode 0"));
    }

    // 7 is the first index past "None" in the box, and 1000 is far past it; both must act like -1.
    void indicesOutsideThePlanesMeanNone_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("minus one") << -1;
        QTest::newRow("seven") << 7;
        QTest::newRow("large") << 1000;
    }

    void indicesOutsideThePlanesMeanNone()
    {
        QFETCH(int, index);
        choosePlane(2);
        sent.clear();
        page->cutplane_selected_slot(index, 9);
        QCOMPARE(page->selected, -1);
        QVERIFY(!page->planePanel->isEnabled());
        QCOMPARE(sent.first(), QStringLiteral("selected -1"));
        QVERIFY(!sent.contains("rendermode 9"));
        // A draw mode outside 0-3 from the view is passed on and shows no entry.
        choosePlane(2);
        page->cutplane_selectedupdate_slot(2, 7);
        QCOMPARE(sent.last(), QStringLiteral("rendermode 7"));
        QCOMPARE(page->drawModeBox->currentIndex(), -1);
    }

    void thePanelFromTheView()
    {
        // setChecked() from code sends nothing to the view, as the exact log below shows without a
        // clear in between; only the slot's "showall 0" is in it.
        page->pickPlaneButton->setChecked(true);
        page->cutplane_enableplanepanel_slot();
        QVERIFY(page->planePanel->isEnabled());
        QVERIFY(!page->pickPlaneButton->isChecked());
        QCOMPARE(sent, QStringList({"showall 0"}));
        choosePlane(1);
        sent.clear();
        // Here the view itself has dropped the plane, so the page only updates its widgets and
        // sends nothing back, unlike the deselect button with its four signals.
        page->cutplane_unselect_slot();
        QCOMPARE(sent, QStringList());
        QCOMPARE(page->selected, -1);
        QCOMPARE(page->planeBox->currentIndex(), 6);
        QVERIFY(!page->planePanel->isEnabled());
    }

    void operatorsAndDrawModes()
    {
        // This button starts hidden, so it is shown before it is clicked along with the others.
        page->realignButton->show();
        for (const char* t : {"Crop Data", "Inverse-Crop Data", "Recentre Data", "Realign Data"})
            QTest::mouseClick(button(t), Qt::LeftButton);
        QCOMPARE(sent, QStringList({"crop", "invcrop", "recentre", "realign"}));
        choosePlane(0);
        sent.clear();
        // The box's current entry isn't moved, so the 2 that is sent comes from the signal's
        // argument and not from the box.
        emit page->drawModeBox->activated(2);
        QTest::mouseClick(button("Apply to All"), Qt::LeftButton);
        QCOMPARE(sent, QStringList({"rendermode 2", "applyall"}));
    }

    // Only .txt and .slc count as extensions to keep: "ab.cd" has a dot but still becomes
    // "ab.cd.slc". "x" is shorter than an extension, so looking at the end of the name has to cope
    // with that.
    void savedNamesGetTheExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "planes" << "save planes.slc";
        QTest::newRow("txt kept") << "planes.txt" << "save planes.txt";
        QTest::newRow("slc kept") << "planes.slc" << "save planes.slc";
        QTest::newRow("two letters") << "ab.cd" << "save ab.cd.slc";
        QTest::newRow("short") << "x" << "save x.slc";
        QTest::newRow("cancelled") << "" << "";
    }

    void savedNamesGetTheExtension()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        page->cutplane_setcurrentworkingdir_slot(QStringLiteral("/data/run/"));
        QString dir, filter;
        // The handler takes the place of the real dialogue: it returns the row's name as the
        // user's answer and notes the directory and filter it was given. install() returns the
        // previous handler, which is put back at the end.
        const auto previous = FileDialogue::install(
            [&](FileDialogue::Kind, QWidget*, const QString&, const QString& d, const QString& f) {
                dir = d;
                filter = f;
                return typed;
            });
        QTest::mouseClick(button("Save"), Qt::LeftButton);
        // An empty expectation means that no signal at all may be sent, not a "save" with an empty
        // name.
        QCOMPARE(sent, expected.isEmpty() ? QStringList() : QStringList({expected}));
        // The directory set through the slot reaches the dialogue unchanged, with its trailing
        // slash.
        QCOMPARE(dir, QStringLiteral("/data/run/"));
        QCOMPARE(filter, QStringLiteral("*.slc"));
        FileDialogue::install(previous);
    }

    void openSendsTheChosenFile()
    {
        QString answer = QStringLiteral("/data/planes.slc");
        // Starts as a kind that this button doesn't ask for, so the comparison below also shows
        // that the handler was called.
        FileDialogue::Kind kind = FileDialogue::DIRECTORY;
        const auto previous = FileDialogue::install(
            [&](FileDialogue::Kind k, QWidget*, const QString&, const QString&, const QString&) {
                kind = k;
                return answer;
            });
        QTest::mouseClick(button("Open"), Qt::LeftButton);
        QCOMPARE(kind, FileDialogue::OPEN_FILE);
        // The handler holds answer by reference, so the second click gets an empty name, as from a
        // cancelled dialogue. The log must still hold just the first load.
        answer.clear();
        QTest::mouseClick(button("Open"), Qt::LeftButton);
        QCOMPARE(sent, QStringList({"load /data/planes.slc"}));
        FileDialogue::install(previous);
    }

    // A name loads if it contains .slc or .SLC anywhere, which is why "planes.slc.bak" does. Mixed
    // case as in ".Slc" matches neither spelling.
    void droppedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loads");
        QTest::newRow("upper") << "/tmp/planes.SLC" << true;
        QTest::newRow("lower") << "/tmp/planes.slc" << true;
        QTest::newRow("mixed") << "/tmp/planes.Slc" << false;
        QTest::newRow("inside") << "/tmp/planes.slc.bak" << true;
        QTest::newRow("other") << "/tmp/cells.obj" << false;
    }

    void droppedFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, loads);
        // The drop is accepted for each row, also for a name that isn't loaded; only the log tells
        // them apart.
        QVERIFY(dropFileOn(page.get(), name));
        QCOMPARE(sent, loads ? QStringList({"load " + name}) : QStringList());
        sent.clear();
        // An empty name and, below, dropped plain text must both stay silent. The single check at
        // the end covers the two.
        page->dragndrop_slot(QString());
        QMimeData text;
        text.setText(name);
        QVERIFY(dropOn(page.get(), &text)); // text is accepted for the drag but names no file
        QCOMPARE(sent, QStringList());
    }
};

QTEST_MAIN(tst_QtCLippingWidget)
#include "tst_QtCLippingWidget.moc"
