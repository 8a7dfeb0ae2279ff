/*
 * Sends progress and warnings to one process-wide provider, or to a fallback that shows no
 * progress and prints to stderr while none is installed. The Progress base counts its live objects
 * itself, so running() covers those of every provider.
 */
#include "Feedback.h"

#include <cstdio>

namespace {
int gRunning = 0;
}

Progress::Progress()
{
    ++gRunning;
}

Progress::~Progress()
{
    --gRunning;
}

int Progress::running()
{
    return gRunning;
}
Feedback::~Feedback() = default;

namespace {

// Not owned: a provider must outlive the time it is installed.
Feedback* installed = nullptr;

class SilentProgress : public Progress
{
public:
    void setValue(int) override {}
    bool wasCanceled() override { return false; }
    void raise() override {}
};

} // namespace

std::unique_ptr<Progress> HeadlessFeedback::progress(const ProgressOptions&)
{
    return std::make_unique<SilentProgress>();
}

void HeadlessFeedback::warning(const QString& title, const QString& text, const QString& informative)
{
    std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    if (!informative.isEmpty())
        std::fprintf(stderr, "%s\n", informative.toLocal8Bit().constData());
}

Feedback& Feedback::current()
{
    // Built on first use, so it does not depend on the initialisation order of other statics.
    static HeadlessFeedback headless;
    return installed ? *installed : headless;
}

Feedback* Feedback::install(Feedback* replacement)
{
    // Handing back the old provider lets a caller restore it; nested installs are undone in
    // reverse order.
    Feedback* previous = installed;
    installed = replacement;
    return previous;
}

std::unique_ptr<Progress> Feedback::startProgress(const QString& label, int steps, int minimumDuration,
                                                  QWidget* parent)
{
    return current().progress(ProgressOptions{label, steps, minimumDuration, parent});
}

void Feedback::showWarning(const QString& title, const QString& text, const QString& informative)
{
    current().warning(title, text, informative);
}
