#pragma once
// What the code under test prints: its traces and errors go to stdout and
// stderr, and tests check them (or keep them off the test log).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// Everything printed on stdout since testing::internal::CaptureStdout().
inline std::string capturedStdout()
{
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// Runs f and returns what it printed on stdout.
template <class F> std::string printedBy(F&& f)
{
    testing::internal::CaptureStdout();
    f();
    return capturedStdout();
}

// Runs f and returns what it printed on stderr.
template <class F> std::string errorsBy(F&& f)
{
    testing::internal::CaptureStderr();
    f();
    std::fflush(stderr);
    return testing::internal::GetCapturedStderr();
}

// Captures what the process writes to standard output and standard error
// (printf traces, libtiff's handlers) while it lives; text() ends the
// capture and returns both, stdout first.
#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <string>
#include <unistd.h>

class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        out.open();
        err.open();
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut = dup(1);
        savedErr = dup(2);
        dup2(out.handle(), 1);
        dup2(err.handle(), 2);
    }
    ~ConsoleCapture() { stop(); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text()
    {
        stop();
        return read(out) + read(err);
    }

private:
    void stop()
    {
        if (savedOut < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
        savedOut = savedErr = -1;
    }
    static std::string read(QTemporaryFile& f)
    {
        QFile again(f.fileName());
        again.open(QIODevice::ReadOnly);
        return again.readAll().toStdString();
    }

    QTemporaryFile out, err;
    int savedOut = -1, savedErr = -1;
};
