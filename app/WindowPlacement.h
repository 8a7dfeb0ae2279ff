#pragma once
// Where the main window and the splash window open: centred on the desktop
// with one screen; with two or more, centred on screen 0 or on screen 1,
// which is taken to lie right of screen 0, top-aligned (the screens' own
// positions are not used). Products and halves in double, truncated.
#include <QPoint>
#include <QSize>
#include <string>

struct ScreenLayout
{
    int screenCount = 1;
    QSize desktop;      // the whole desktop
    QSize screen0, screen1;
};

struct Placement
{
    QPoint position;
    std::string console; // the lines to print
};

// forSplash leaves out the "single-screen" and screen-size lines.
Placement placeWindow(const ScreenLayout& screens, int mainScreen, QSize window, bool forSplash = false);

// The layout of the running application's screens.
ScreenLayout currentScreenLayout();
