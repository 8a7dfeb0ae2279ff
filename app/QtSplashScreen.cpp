/*
 * Places a window of the image's size before showing it and paints the image unscaled; a click
 * only hides it, so finish() is still needed to delete it.
 */
#include "QtSplashScreen.h"

#include "WindowPlacement.h"

#include <QPainter>
#include <cstdio>

QtSplashScreen::QtSplashScreen(const QPixmap& image, int mainScreen) : QWidget(nullptr), pixmap(image)
{
    setWindowTitle(QStringLiteral("Kestrava Viewer v2.04"));
    resize(pixmap.size());
    std::printf("window_main_screen: %d\n", mainScreen);
    const Placement p = placeWindow(currentScreenLayout(), mainScreen, size(), true);
    std::printf("%s", p.console.c_str());
    move(p.position);
    show();
    // Paints at once, without waiting for the event loop.
    repaint();
    raise();
}

void QtSplashScreen::finish()
{
    close();
    // Needs an object made with new; its pointer must not be used once the event loop runs again.
    deleteLater();
}

void QtSplashScreen::mousePressEvent(QMouseEvent*)
{
    hide();
}

void QtSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, pixmap);
}
