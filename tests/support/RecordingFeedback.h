#pragma once
// A Feedback for tests: installs itself for its lifetime, shows nothing,
// records every progress operation and warning, and can cancel an operation
// at step k (the k-th setValue call, counted from 0, sees the cancel, so
// exactly k steps run).
#include "Feedback.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class RecordingFeedback : public Feedback
{
public:
    struct Operation
    {
        ProgressOptions options;
        std::vector<int> values; // every setValue, in order
        int raised = 0;          // raise() calls
        bool finished = false;   // the progress object was destroyed
        bool canceled = false;   // wasCanceled() has reported true
    };
    struct Message
    {
        QString title;
        QString text;
        QString informative;
    };

    RecordingFeedback() { previous = Feedback::install(this); }
    ~RecordingFeedback() override { Feedback::install(previous); }
    RecordingFeedback(const RecordingFeedback&) = delete;
    RecordingFeedback& operator=(const RecordingFeedback&) = delete;

    // Cancel the operation-th progress created (0 = the first) at step k.
    void cancelAt(int step, int operation = 0)
    {
        cancelStep = step;
        cancelOperation = operation;
    }

    std::unique_ptr<Progress> progress(const ProgressOptions& o) override
    {
        auto op = std::make_shared<Operation>();
        op->options = o;
        const int index = int(operations.size());
        operations.push_back(op);
        const int stopAt = index == cancelOperation ? cancelStep : -1;
        return std::make_unique<Recorder>(op, stopAt);
    }

    void warning(const QString& title, const QString& text, const QString& informative) override
    {
        messages.push_back({title, text, informative});
    }

    // Convenience views of what was recorded.
    QStringList labels() const
    {
        QStringList l;
        for (const auto& op : operations)
            l << op->options.label;
        return l;
    }
    QStringList texts() const
    {
        QStringList l;
        for (const auto& m : messages)
            l << m.text;
        return l;
    }

    std::vector<std::shared_ptr<Operation>> operations;
    std::vector<Message> messages;

private:
    class Recorder : public Progress
    {
    public:
        Recorder(std::shared_ptr<Operation> op, int stopAt) : op(std::move(op)), stopAt(stopAt) {}
        ~Recorder() override { op->finished = true; }
        void setValue(int step) override { op->values.push_back(step); }
        bool wasCanceled() override
        {
            if (stopAt >= 0 && int(op->values.size()) > stopAt)
                op->canceled = true;
            return op->canceled;
        }
        void raise() override { ++op->raised; }

    private:
        std::shared_ptr<Operation> op;
        int stopAt;
    };

    Feedback* previous = nullptr;
    int cancelStep = -1;
    int cancelOperation = 0;
};
