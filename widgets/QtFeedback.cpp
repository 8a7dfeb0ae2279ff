/*
 * Shows progress and warnings as Qt dialogues, checking on each call whether widgets can be used
 * and otherwise delegating to the headless member.
 */
#include "QtFeedback.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>

namespace {

bool haveWidgets()
{
    // The cast also gives null when there is no application object or only a QCoreApplication.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

class DialogProgress : public Progress
{
public:
    explicit DialogProgress(const ProgressOptions& o)
        : dialog(o.label, QStringLiteral("Cancel"), 0, o.steps, o.parent)
    {
        dialog.setWindowTitle(QStringLiteral("Please Wait"));
        dialog.setObjectName(QStringLiteral("progress"));
        dialog.setWindowModality(Qt::ApplicationModal);
        // A negative value keeps Qt's own default delay before the dialogue appears.
        if (o.minimumDuration >= 0)
            dialog.setMinimumDuration(o.minimumDuration);
        // With both off, reaching o.steps neither resets nor hides the dialogue; it stays until
        // cancelled or destroyed.
        dialog.setAutoReset(false);
        dialog.setAutoClose(false);
    }
    // On a modal dialogue this also processes pending events, which lets a Cancel click register
    // but can run other slots inside the call.
    void setValue(int step) override { dialog.setValue(step); }
    bool wasCanceled() override { return dialog.wasCanceled(); }
    void raise() override { dialog.raise(); }

private:
    QProgressDialog dialog;
};

} // namespace

std::unique_ptr<Progress> QtFeedback::progress(const ProgressOptions& options)
{
    if (!haveWidgets())
        return headless.progress(options);
    return std::make_unique<DialogProgress>(options);
}

void QtFeedback::warning(const QString& title, const QString& text, const QString& informative)
{
    if (!haveWidgets()) {
        headless.warning(title, text, informative);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setInformativeText(informative);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
