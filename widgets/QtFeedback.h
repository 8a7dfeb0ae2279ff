#pragma once
// The progress dialogue and warning box the user sees: a modal "Please Wait"
// QProgressDialog with a "Cancel" button per long operation, and a modal
// QMessageBox with one OK button per warning. The application installs one
// with Feedback::install once its QApplication exists; without a
// QApplication it behaves like the headless provider.
#include "Feedback.h"

class QtFeedback : public Feedback
{
public:
    std::unique_ptr<Progress> progress(const ProgressOptions& options) override;
    void warning(const QString& title, const QString& text, const QString& informative) override;

private:
    HeadlessFeedback headless;
};
