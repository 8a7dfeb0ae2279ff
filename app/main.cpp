// Start-up: the application, the OpenGL check, the pre-read of two window
// settings, the splash image, the main window with its settings applied, the
// file named on the command line, then the event loop; after it the parallel
// layer's workers are ended and waited for, so that none is still ending while
// the process exits (where a leak checker stops every thread).
#include "GL_Console.h"
#include "GL_DriverPin.h"
#include "GL_SurfaceFormat.h"
#include "QtFeedback.h"
#include "QtMainWindow.h"
#include "QtSplashScreen.h"
#include "InputFile.h"
#include "Parallel.h"
#include "SettingsReader.h"

#include <QApplication>
#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

WindowPreRead startup;

// Ends the process when "settings.ini" cannot be opened.
void readWindowSettings()
{
    QByteArray bytes;
    QString cause;
    if (!InputFile::readText(QStringLiteral("settings.ini"), InputFile::kTextLimit, bytes, &cause)) {
        qWarning("Error loading INI file!\n");
        qWarning("settings.ini: %s", qPrintable(cause));
        std::exit(1);
    }
    std::istringstream in(bytes.toStdString());
    startup = SettingsReader::preRead(in, startup);
}

bool hasOpenGL()
{
    QOpenGLContext context;
    if (!context.create())
        return false;
#ifdef KV_SANITIZE
    QOffscreenSurface surface;
    surface.create();
    if (context.makeCurrent(&surface)) {
        GL_keepDriverLoaded();
        context.doneCurrent();
    }
#endif
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // For the end-to-end runs, which read the log while the viewer runs (a
    // preloaded stdbuf would come before a sanitizer's runtime).
    if (std::getenv("KESTRAVA_LINE_BUFFERED"))
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
    GL_setDefaultSurfaceFormat();
    QCoreApplication::addLibraryPath(QStringLiteral("plugins/"));
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    if (!hasOpenGL()) {
        qWarning("This system has no OpenGL support. Exiting.");
        return -1;
    }
    readWindowSettings();
    // Diagnostics always go to standard output; the console setting only
    // decides whether the program may wait for a key press there.
    GL_Console::setOpen(startup.console == 1);
    static QtFeedback feedback;
    Feedback::install(&feedback);

    auto* splash = new QtSplashScreen(QPixmap(QStringLiteral("icons/splash.png")), startup.mainScreen);
    app.processEvents();

    auto* window = new QtMainWindow();
    window->setWindowTitle(QStringLiteral("Kestrava Viewer v2.04"));
    window->loadSettings();
    if (argc > 1)
        window->dragndrop_slot(QString::fromLocal8Bit(argv[1]));

    QTimer::singleShot(1000, splash, &QtSplashScreen::finish);
    QTimer::singleShot(1000, window, &QWidget::show);
    const int code = app.exec();
    Parallel::joinWorkers();
    return code;
}
