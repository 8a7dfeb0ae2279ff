#pragma once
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
