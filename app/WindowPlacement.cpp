/*
 * Works out the top-left corner that centres a window, along with the text to print, which is
 * returned and not printed here. placeWindow depends only on its arguments, so any layout can be
 * tried without real screens. currentScreenLayout supplies the layout of the running application.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>

namespace {

std::string format(const char* pattern, int a, int b)
{
    char line[96];
    std::snprintf(line, sizeof line, pattern, a, b);
    return line;
}

} // namespace

Placement placeWindow(const ScreenLayout& screens, int mainScreen, QSize window, bool forSplash)
{
    Placement p;
    const double halfW = window.width() * 0.5, halfH = window.height() * 0.5;
    if (screens.screenCount < 2) {
        if (!forSplash)
            p.console = "single-screen \n";
        p.position = QPoint(int(screens.desktop.width() * 0.5 - halfW), int(screens.desktop.height() * 0.5 - halfH));
        return p;
    }
    p.console = "mutli-screen \n";
    const QSize s0 = screens.screen0, s1 = screens.screen1;
    if (!forSplash) {
        p.console += format("screen0: %d x %d\n", s0.width(), s0.height());
        p.console += format("screen1: %d x %d\n", s1.width(), s1.height());
    }
    double cx, cy;
    const char* line;
    // Any value but 0 means screen 1. With screens of 1920x1080 and 1280x1024, an 800x600 window
    // has its centre at (2560, 512) and its corner at (2160, 212).
    if (mainScreen != 0) {
        cx = s0.width() + s1.width() * 0.5;
        cy = s1.height() * 0.5;
        line = "pos screen1: %d x %d\n";
    } else {
        cx = s0.width() * 0.5;
        cy = s0.height() * 0.5;
        line = "pos screen0: %d x %d\n";
    }
    p.position = QPoint(int(cx - halfW), int(cy - halfH));
    p.console += format(line, p.position.x(), p.position.y());
    return p;
}

ScreenLayout currentScreenLayout()
{
    ScreenLayout s;
    const QList<QScreen*> list = QGuiApplication::screens();
    s.screenCount = int(list.size());
    if (QScreen* primary = QGuiApplication::primaryScreen())
        s.desktop = primary->virtualSize();
    // An absent screen keeps an invalid size, which placeWindow does not read when the count is
    // below 2.
    if (list.size() > 0)
        s.screen0 = list[0]->geometry().size();
    if (list.size() > 1)
        s.screen1 = list[1]->geometry().size();
    return s;
}
