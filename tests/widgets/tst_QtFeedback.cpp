// The Qt implementation of Feedback: the progress dialogue and the warning
// box look and behave as the readers and long operations expect.
#include "QtFeedback.h"
#include "RecordingFeedback.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Checks QtFeedback by looking at the real Qt windows it opens, and Feedback's static calls by
// swapping the installed object. The progress slot finds the dialogue among the top-level widgets
// and follows it from creation to destruction. The warning slot has to inspect and close its box
// from a timer, because the call blocks while the box is open. The last slot nests one feedback
// object inside another and checks that the outer one is current again afterwards.
class tst_QtFeedback : public QObject
{
    Q_OBJECT

private slots:
    void progressIsAModalPleaseWaitDialogueThatCanBeCancelled()
    {
        QtFeedback qt;
        auto progress = qt.progress(ProgressOptions{QStringLiteral("Loading RAW Volume..."), 12, 10, nullptr});
        QProgressDialog* dialog = nullptr;
        // The progress handle is not asked for its dialogue; having no parent, the dialogue is a
        // top-level widget and can be found by its type.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w))
                dialog = d;
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("progress"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Please Wait"));
        QCOMPARE(dialog->labelText(), QStringLiteral("Loading RAW Volume..."));
        QCOMPARE(dialog->maximum(), 12);
        QCOMPARE(dialog->minimumDuration(), 10);
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QVERIFY(!dialog->autoReset());
        QVERIFY(!dialog->autoClose());
        QVERIFY(!dialog->parentWidget());

        // With auto-reset on, QProgressDialog would reset itself at the maximum and value() would
        // no longer be 12.
        progress->setValue(12); // reaching the end neither resets nor closes it
        QCOMPARE(dialog->value(), 12);
        QVERIFY(!progress->wasCanceled());
        dialog->cancel();
        QVERIFY(progress->wasCanceled());
        // QPointer turns null when its object is destroyed. No event loop runs between the reset
        // and the check, so the handle must delete the dialogue at once, not later.
        QPointer<QProgressDialog> alive(dialog);
        progress.reset();
        QVERIFY(!alive);
    }

    void warningIsAParentlessModalBoxWithOneOkButton()
    {
        QString title, text, informative;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        bool parentless = false;
        // Queued before warning() is called and run by the box's own event loop. What it sees is
        // copied to the locals above, since the box may be gone once the call returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
            icon = box->icon();
            buttons = int(box->buttons().size());
            parentless = !box->parentWidget();
            QCOMPARE(box->standardButton(box->defaultButton()), QMessageBox::Ok);
            // Ends the modal loop; without this click warning() would wait for a user.
            box->defaultButton()->click();
        });
        QtFeedback().warning(QStringLiteral("ERROR"), QStringLiteral("Failed to allocate memory in [VOLIO load_RAW()]\n"),
                             QStringLiteral("/data/cells.raw: No space left on device"));
        QCOMPARE(title, QStringLiteral("ERROR"));
        QCOMPARE(text, QStringLiteral("Failed to allocate memory in [VOLIO load_RAW()]\n"));
        QCOMPARE(informative, QStringLiteral("/data/cells.raw: No space left on device"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(buttons, 1);
        QVERIFY(parentless);
    }

    void installedFeedbackReplacesTheQtOneUntilRemoved()
    {
        QtFeedback qt;
        Feedback* before = Feedback::install(&qt);
        {
            // Installs itself when constructed and puts the previous object back when the block
            // ends, as the checks on current() inside and after the block show.
            RecordingFeedback recording;
            QCOMPARE(&Feedback::current(), static_cast<Feedback*>(&recording));
            Feedback::showWarning(QStringLiteral("WARNING"), QStringLiteral("text"));
            // The progress started below reports cancellation from value 1 on: still false after
            // setValue(0), true after setValue(1).
            recording.cancelAt(1);
            auto p = Feedback::startProgress(QStringLiteral("label"), 3);
            p->setValue(0);
            QVERIFY(!p->wasCanceled());
            p->setValue(1);
            QVERIFY(p->wasCanceled());
            QCOMPARE(recording.texts(), QStringList{QStringLiteral("text")});
            QCOMPARE(recording.labels(), QStringList{QStringLiteral("label")});
        }
        QCOMPARE(&Feedback::current(), static_cast<Feedback*>(&qt));
        // qt is about to go out of scope, so the earlier object must be current again before that.
        Feedback::install(before);
    }
};

QTEST_MAIN(tst_QtFeedback)
#include "tst_QtFeedback.moc"
