// The settings file re-read while the viewer runs (the window is shown, so
// this needs a display): a change during an operation waits for its end, a
// missing file keeps the session, a file put back by a rename is read again.
#include "Feedback.h"
#include "QtMainWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemWatcher>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Waits up to two seconds for done().
template <class F> bool eventually(F done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Replaces settings.ini by a rename, as editors save files.
void writeSettings(int width)
{
    QFile f(QStringLiteral("settings.ini.new"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("window_width = %1\nvolume_maxquality = 10\nvolume_maxsize = 128\n").arg(width).toLatin1());
    f.close();
    QFile::remove(QStringLiteral("settings.ini"));
    ASSERT_TRUE(QFile::rename(QStringLiteral("settings.ini.new"), QStringLiteral("settings.ini")));
}

} // namespace

TEST(QtMainWindowSettings, ReReadWaitsForOperationsAndSurvivesAMissingFile)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    writeSettings(700);
    {
        auto* w = new QtMainWindow();
        w->loadSettings();
        EXPECT_EQ(w->settingsLoads, 1);
        EXPECT_EQ(w->windowWidth, 700);

        // While an operation runs (its progress object lives), a change waits.
        auto progress = Feedback::startProgress(QStringLiteral("Loading RAW Volume..."), 10);
        writeSettings(800);
        w->fileChanged(QStringLiteral("settings.ini"));
        spin(400);
        EXPECT_EQ(w->settingsLoads, 1);
        EXPECT_EQ(w->windowWidth, 700);
        progress.reset();
        EXPECT_TRUE(eventually([w] { return w->settingsLoads >= 2; }));
        EXPECT_EQ(w->windowWidth, 800);

        // A missing file keeps the session and its settings.
        QFile::remove(QStringLiteral("settings.ini"));
        w->fileChanged(QStringLiteral("settings.ini"));
        spin(300);
        const int loads = w->settingsLoads;
        EXPECT_EQ(w->windowWidth, 800);
        // Put back by a rename, it is watched and read again.
        writeSettings(900);
        EXPECT_TRUE(eventually([w, loads] { return w->settingsLoads > loads; }));
        EXPECT_EQ(w->windowWidth, 900);
        EXPECT_TRUE(w->settingsWatcher->files().contains(QStringLiteral("settings.ini")));
        w->close(); // deletes the window
        spin(100);
    }
    QDir::setCurrent(previous);
}
