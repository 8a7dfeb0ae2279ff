#pragma once
// What long operations and file readers show the user: one progress object
// per operation (a modal "Please Wait" dialogue, one step per slice as a
// rule) and modal warning boxes. Readers, savers, filters and texture uploads
// take these through Feedback::current(), so tests install a recording
// replacement and run headless without a dialogue ever blocking.
//
// Until something is installed (the application installs the Qt dialogues
// from widgets/), progress is silent and messages go to stderr, so
// command-line tools, benchmarks and core tests run without a display.
#include <QString>
#include <memory>

class QWidget;

// One long operation. setValue() is called at the start of every step and
// lets the event loop run; the operation stops at the next step once
// wasCanceled() says so. Destroying it closes the dialogue.
class Progress
{
public:
    Progress();
    virtual ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // Operations under way (progress objects alive): while one runs, work
    // that would replace the volume waits.
    static int running();
    virtual void setValue(int step) = 0;
    virtual bool wasCanceled() = 0;
    virtual void raise() = 0; // bring the dialogue to the front
};

struct ProgressOptions
{
    QString label;
    int steps = 0;
    // Milliseconds before the dialogue appears; negative keeps Qt's default.
    int minimumDuration = -1;
    QWidget* parent = nullptr;
};

class Feedback
{
public:
    virtual ~Feedback();

    virtual std::unique_ptr<Progress> progress(const ProgressOptions& options) = 0;
    // A modal box without parent, warning icon and a single OK button,
    // whatever the title ("WARNING", "ERROR"). The informative text (the
    // file and the cause, as a rule) stands below the text when not empty.
    virtual void warning(const QString& title, const QString& text, const QString& informative) = 0;

    // The provider in use: the installed one, else the headless one.
    static Feedback& current();
    // Installs a provider (not owned; nullptr restores the headless one) and
    // returns the one installed before.
    static Feedback* install(Feedback* replacement);

    // Shorthands through current().
    static std::unique_ptr<Progress> startProgress(const QString& label, int steps, int minimumDuration = -1,
                                                   QWidget* parent = nullptr);
    static void showWarning(const QString& title, const QString& text, const QString& informative = QString());
};

// What runs without a display: progress nobody sees and nobody can cancel,
// messages as "title: text" lines on stderr.
class HeadlessFeedback : public Feedback
{
public:
    std::unique_ptr<Progress> progress(const ProgressOptions& options) override;
    void warning(const QString& title, const QString& text, const QString& informative) override;
};
