// The editor window every editor shares and the button-group box its pages
// are built from.
#include "QtButtonGroupBox.h"
#include "QtEditorDialogue.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

// Each slot builds the widget under test on the stack, drives it through its own calls or
// simulated mouse clicks, and compares the state that results. The first two slots cover the
// editor window: title, icon, pages, modality and what its close button does. The other three
// cover the button box: where added controls land in the grid, which ids buttons get and which
// clicks it reports. Qt Test runs each slot independently, so none relies on state left by
// another.
class tst_QtEditorDialogue : public QObject
{
    Q_OBJECT

private slots:
    void editorHasTitleIconOneTabAndACloseButtonThatHides()
    {
        QTemporaryDir run;
        QVERIFY(run.isValid());
        // The icon is addressed by a path relative to the current directory, so the test builds
        // that folder tree in a temporary directory and makes it current before the title and icon
        // are set.
        QVERIFY(QDir(run.path()).mkpath(QStringLiteral("icons/Simple")));
        QImage icon(16, 16, QImage::Format_RGB32);
        icon.fill(QColor(0, 0, 255));
        QVERIFY(icon.save(run.filePath(QStringLiteral("icons/Simple/test.png"))));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(run.path()));

        // Declared before the dialogue so that it is destroyed after it: the child then detaches
        // itself first, and the owner does not try to delete an object that lives on the stack.
        QWidget owner;
        QtEditorDialogue d(&owner, "QtTestEditor", false);
        d.setTitleAndIcon(QStringLiteral("Test Editor"), QStringLiteral("icons/Simple/test.png"));
        auto* page = new QWidget(&d);
        page->setObjectName(QStringLiteral("testtab"));
        d.addPage(page, QStringLiteral("Tests"));
        // Restored only after setTitleAndIcon(), which needs the relative path to resolve. Later
        // slots would otherwise start in a directory that is deleted with the temporary one.
        QDir::setCurrent(before);

        QCOMPARE(d.objectName(), QStringLiteral("QtTestEditor"));
        QCOMPARE(d.parentWidget(), &owner);
        QVERIFY(!d.isModal());
        QCOMPARE(d.windowTitle(), QStringLiteral("Test Editor"));
        QVERIFY(!d.windowIcon().isNull());
        // A non-null icon alone would not prove that the file was read. PNG is lossless, so the
        // centre pixel must come back as exactly the blue that was filled in.
        QCOMPARE(d.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(0, 0, 255));
        QCOMPARE(d.tabWidget->count(), 1);
        QCOMPARE(d.tabWidget->tabText(0), QStringLiteral("Tests"));
        QCOMPARE(d.tabWidget->widget(0), page);
        const QList<QPushButton*> buttons = d.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 1); // no OK button
        QCOMPARE(buttons.first(), d.closeButton);
        QCOMPARE(d.closeButton->text(), QStringLiteral("Close"));

        QSignalSpy cancel(&d, &QtEditorDialogue::cancelButtonPressed);
        d.show();
        QVERIFY(d.isVisible());
        QTest::mouseClick(d.closeButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(cancel.count(), 1);
        d.show(); // hidden, not destroyed: it can be shown again
        QVERIFY(d.isVisible());
        QCOMPARE(d.tabWidget->widget(0), page);
    }

    void aMissingIconFileLeavesTheWindowWithoutAnIcon()
    {
        QtEditorDialogue d(nullptr, "QtModalEditor", true);
        d.setTitleAndIcon(QStringLiteral("Editor"), QStringLiteral("icons/Simple/no-such-icon.png"));
        QVERIFY(d.isModal());
        QCOMPARE(d.windowTitle(), QStringLiteral("Editor"));
        // Asks for the pixmap rather than isNull() on the icon, because an icon object may exist
        // and still have nothing to draw.
        QVERIFY(d.windowIcon().pixmap(16, 16).isNull());
    }

    // Qt Test pairs this with the slot of the same name without _data and runs that slot once per
    // row.
    void stripsPlaceControlsInColumnsOrRows_data()
    {
        QTest::addColumn<int>("strips");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QList<QPoint>>("cells"); // (row, column) of each control in turn
        QTest::newRow("one strip horizontal: one column")
            << 1 << int(Qt::Horizontal) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}};
        QTest::newRow("one strip vertical: one row")
            << 1 << int(Qt::Vertical) << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}};
        // Horizontal fills along a row: control i goes to row i / 3, column i % 3, so control 3
        // wraps to (1, 0).
        QTest::newRow("three strips horizontal: three columns by rows")
            << 3 << int(Qt::Horizontal) << QList<QPoint>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}};
        // Vertical swaps the two: control i goes to row i % 2, column i / 2, so control 2 starts
        // column 1 at (0, 1).
        QTest::newRow("two strips vertical: two rows by columns")
            << 2 << int(Qt::Vertical) << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}};
    }

    void stripsPlaceControlsInColumnsOrRows()
    {
        QFETCH(int, strips);
        QFETCH(int, orientation);
        QFETCH(QList<QPoint>, cells);
        QtButtonGroupBox box(strips, Qt::Orientation(orientation), QStringLiteral("View:"), nullptr);
        QCOMPARE(box.title(), QStringLiteral("View:"));
        QCOMPARE(box.alignment(), int(Qt::AlignLeft));
        QList<QWidget*> added;
        for (int i = 0; i < cells.size(); ++i) {
            auto* c = new QCheckBox(QString::number(i), &box);
            box.add(c);
            added << c;
        }
        // Positions are read only once every control is in, so a later add() that moved an earlier
        // control would show up here.
        for (int i = 0; i < cells.size(); ++i) {
            int row, column, rowSpan, columnSpan;
            box.grid->getItemPosition(box.grid->indexOf(added[i]), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(QPoint(row, column), cells[i]);
        }
    }

    void buttonsGetConsecutiveIdsAndReportClicks()
    {
        QtButtonGroupBox box(1, Qt::Vertical, QStringLiteral("Channels:"), nullptr);
        QPushButton* b[3];
        for (int i = 0; i < 3; ++i) {
            b[i] = new QPushButton(QString::number(i), &box);
            b[i]->setCheckable(true);
            // The returned id is the button's place in the order of adding, starting at 0; the
            // click signal carries the same number.
            QCOMPARE(box.addButton(b[i]), i);
        }
        QSignalSpy clicked(&box, &QtButtonGroupBox::clicked);

        // Not exclusive unless asked.
        QTest::mouseClick(b[0], Qt::LeftButton);
        QTest::mouseClick(b[2], Qt::LeftButton);
        QVERIFY(b[0]->isChecked() && b[2]->isChecked());
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.last()[0].toInt(), 2);
        b[1]->setChecked(true); // set from code: no click reported
        QCOMPARE(clicked.count(), 2);

        QtButtonGroupBox exclusive(1, Qt::Vertical, QString(), nullptr);
        exclusive.setExclusive(true);
        QPushButton* e[2];
        // A reference to the pointer, so that the new button is stored in the array and can be
        // clicked below.
        for (QPushButton*& x : e) {
            x = new QPushButton(&exclusive);
            x->setCheckable(true);
            exclusive.addButton(x);
        }
        QTest::mouseClick(e[0], Qt::LeftButton);
        QTest::mouseClick(e[1], Qt::LeftButton);
        QVERIFY(!e[0]->isChecked() && e[1]->isChecked());
        QTest::mouseClick(e[1], Qt::LeftButton); // the checked button stays checked
        QVERIFY(e[1]->isChecked());
    }
};

QTEST_MAIN(tst_QtEditorDialogue)
#include "tst_QtEditorDialogue.moc"
