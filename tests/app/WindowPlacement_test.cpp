/*
 * Checks placeWindow against a table of screen layouts, chosen screens and window sizes. Each row
 * carries the inputs with the expected position and console text, and one loop runs them all
 * through the same two comparisons. On a single screen the window is centred on the desktop; with
 * more, on screen 0 or screen 1.
 */
#include "WindowPlacement.h"

#include <gtest/gtest.h>

TEST(WindowPlacement, CentresOnTheDesktopOrOnTheChosenScreen)
{
    struct Case
    {
        ScreenLayout screens;
        // Values other than 0 select screen 1 in the multi-screen rows: 5 gives x = 1920 + (1280 -
        // 1000) / 2 = 2060, and -1 does too.
        int mainScreen;
        QSize window;
        // A splash window prints less: no size lines on several screens, nothing at all on one.
        bool splash;
        QPoint position;
        const char* console;
    } cases[] = {
        {{1, QSize(1280, 1024), QSize(1280, 1024), QSize()}, 0, QSize(988, 766), false, QPoint(146, 129),
         "single-screen \n"},
        // Odd sizes: 1279 * 0.5 - 987 * 0.5 = 146 exactly; 1023 * 0.5 - 765 * 0.5 = 129.
        {{1, QSize(1279, 1023), QSize(1279, 1023), QSize()}, 0, QSize(987, 765), false, QPoint(146, 129),
         "single-screen \n"},
        // Larger than the desktop: negative, truncated toward zero (-10.5 -> -10).
        {{1, QSize(100, 100), QSize(100, 100), QSize()}, 1, QSize(121, 121), false, QPoint(-10, -10),
         "single-screen \n"},
        {{2, QSize(3200, 1200), QSize(1920, 1200), QSize(1280, 1024)}, 0, QSize(1000, 800), false, QPoint(460, 200),
         "mutli-screen \nscreen0: 1920 x 1200\nscreen1: 1280 x 1024\npos screen0: 460 x 200\n"},
        // Screen 1 lies right of screen 0, top-aligned, whatever its own position.
        {{2, QSize(3200, 1200), QSize(1920, 1200), QSize(1280, 1024)}, 5, QSize(1000, 800), false,
         QPoint(2060, 112), "mutli-screen \nscreen0: 1920 x 1200\nscreen1: 1280 x 1024\npos screen1: 2060 x 112\n"},
        {{3, QSize(3200, 1200), QSize(1920, 1200), QSize(1280, 1024)}, -1, QSize(480, 270), true, QPoint(2320, 377),
         "mutli-screen \npos screen1: 2320 x 377\n"},
        {{1, QSize(1280, 1024), QSize(1280, 1024), QSize()}, 0, QSize(480, 270), true, QPoint(400, 377), ""},
    };
    for (const Case& c : cases) {
        const Placement p = placeWindow(c.screens, c.mainScreen, c.window, c.splash);
        EXPECT_EQ(p.position, c.position) << c.console;
        EXPECT_EQ(p.console, c.console);
    }
}
