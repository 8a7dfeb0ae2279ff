// The 8-bit editor's window: built on the shared editor window, owning the
// histogram counts its page draws and that the renderer fills.
#include "QtHistogram.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class tst_QtTransferFunctionEditorDialogue : public QObject
{
    Q_OBJECT

private slots:
    void dialogueHoldsThePageAsItsOnlyTab()
    {
        // The window looks for its icon under a path relative to the current directory. The test
        // therefore paints a red function.png in a temporary directory and makes that directory
        // current while the window is built.
        QTemporaryDir run;
        QVERIFY(QDir(run.path()).mkpath(QStringLiteral("icons/Simple")));
        QImage icon(16, 16, QImage::Format_RGB32);
        icon.fill(QColor(255, 0, 0));
        QVERIFY(icon.save(run.filePath(QStringLiteral("icons/Simple/function.png"))));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(run.path()));
        QWidget mainWindow;
        QtTransferFunctionEditorDialogue d(&mainWindow, "QtTransferFunction", false);
        // Put back before the checks, because a failing QCOMPARE leaves the function at once and
        // later tests would then run from a deleted directory.
        QDir::setCurrent(before);

        QCOMPARE(d.objectName(), QStringLiteral("QtTransferFunction"));
        QCOMPARE(d.windowTitle(), QStringLiteral("Transfer Function Editor"));
        QCOMPARE(d.windowIcon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(255, 0, 0));
        QVERIFY(!d.isModal());
        QVERIFY(!d.isVisible());
        QCOMPARE(d.size(), QSize(780, 700));
        QCOMPARE(d.tabWidget->count(), 1);
        QCOMPARE(d.tabWidget->tabText(0), QStringLiteral("Transfer Function"));
        QCOMPARE(d.tabWidget->widget(0), static_cast<QWidget*>(d.page));
        QCOMPARE(d.page->objectName(), QStringLiteral("transfertab"));
        QCOMPARE(d.closeButton->text(), QStringLiteral("Close"));
        // This compares addresses, not values: the page draws straight from the window's own
        // array, so the buffer must live as long as the page draws.
        QVERIFY(d.page->histogramWidget->histogram == d.histogramBuffer);
        for (double v : d.histogramBuffer)
            QCOMPARE(v, 0.0);

        // Shown first, since a window that was never visible would pass the next check without the
        // button doing anything.
        d.show();
        QTest::mouseClick(d.closeButton, Qt::LeftButton);
        QVERIFY(!d.isVisible());
    }

    void histogramCountsWrittenFromOutsideReachThePage()
    {
        QtTransferFunctionEditorDialogue d(nullptr, "QtTransferFunction", false);
        QCOMPARE(d.histogramMode(), int(TF_LA));
        // Only the channel changes. The opacity side chosen at construction stays, so channel 2
        // gives GA and not G.
        d.page->channel_button_event(2);
        QCOMPARE(d.histogramMode(), int(TF_GA));

        double counts[256] = {};
        counts[60] = 100;
        d.setHistogramCounts(counts);
        QCOMPARE(d.histogramBuffer[60], 100.0);

        QCOMPARE(d.page->histogramWidget->histogram[60], 100.0); // what the page draws
        // Null is ignored and the earlier counts stay.
        d.setHistogramCounts(nullptr);
        QCOMPARE(d.histogramBuffer[60], 100.0);
    }
};

QTEST_MAIN(tst_QtTransferFunctionEditorDialogue)
#include "tst_QtTransferFunctionEditorDialogue.moc"
