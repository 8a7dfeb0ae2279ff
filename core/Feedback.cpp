#include "Feedback.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <cstdio>

Progress::~Progress() = default;
Feedback::~Feedback() = default;

namespace {

Feedback* installed = nullptr;

bool haveWidgets()
{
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
        if (o.minimumDuration >= 0)
            dialog.setMinimumDuration(o.minimumDuration);
        dialog.setAutoReset(false);
        dialog.setAutoClose(false);
    }
    void setValue(int step) override { dialog.setValue(step); }
    bool wasCanceled() override { return dialog.wasCanceled(); }
    void raise() override { dialog.raise(); }

private:
    QProgressDialog dialog;
};

// Without a QApplication there is nothing to show and nobody to cancel.
class SilentProgress : public Progress
{
public:
    void setValue(int) override {}
    bool wasCanceled() override { return false; }
    void raise() override {}
};

} // namespace

std::unique_ptr<Progress> QtFeedback::progress(const ProgressOptions& options)
{
    if (!haveWidgets())
        return std::make_unique<SilentProgress>();
    return std::make_unique<DialogProgress>(options);
}

void QtFeedback::warning(const QString& title, const QString& text)
{
    if (!haveWidgets()) {
        std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

Feedback& Feedback::current()
{
    static QtFeedback qt;
    return installed ? *installed : qt;
}

Feedback* Feedback::install(Feedback* replacement)
{
    Feedback* previous = installed;
    installed = replacement;
    return previous;
}

std::unique_ptr<Progress> Feedback::startProgress(const QString& label, int steps, int minimumDuration,
                                                  QWidget* parent)
{
    return current().progress(ProgressOptions{label, steps, minimumDuration, parent});
}

void Feedback::showWarning(const QString& title, const QString& text)
{
    current().warning(title, text);
}
