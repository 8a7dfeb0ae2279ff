/*
 * Runs rgbToHsv() over a table of colours that covers the hue sectors, ties between channels,
 * colours without a hue and input on 0..255.
 */
#include "ColourConversion.h"

#include <gtest/gtest.h>

TEST(ColourConversion, RgbToHsvOfPrimariesGreysAndTies)
{
    struct Case { const char* what; Vector rgb; float h, s, v; };
    // Value keeps the scale of the input. Grey gets hue -1 but black gets 0. Orange is 60 * 128 /
    // 255 = 30.1176.
    const Case cases[] = {
        {"red", {1, 0, 0}, 0, 1, 1},
        {"green", {0, 1, 0}, 120, 1, 1},
        {"blue", {0, 0, 1}, 240, 1, 1},
        {"magenta: red wins the tie with blue", {1, 0, 1}, 300, 1, 1},
        {"yellow: red wins the tie with green", {1, 1, 0}, 60, 1, 1},
        {"cyan: green wins the tie with blue", {0, 1, 1}, 180, 1, 1},
        {"grey", {0.5f, 0.5f, 0.5f}, -1, 0, 0.5f},
        {"black", {0, 0, 0}, 0, 0, 0},
        {"orange on 0..255", {255, 128, 0}, 30.1176f, 1, 255},
        {"pale rose", {1.0f, 0.5f, 0.75f}, 330, 0.5f, 1},
    };
    for (const Case& c : cases) {
        // Filled with 7 so that a component left unwritten shows up.
        Vector hsv(7.0f, 7.0f, 7.0f, 7.0f);
        rgbToHsv(c.rgb, hsv);
        EXPECT_NEAR(hsv.x, c.h, 1e-4f) << c.what;
        EXPECT_NEAR(hsv.y, c.s, 1e-6f) << c.what;
        EXPECT_NEAR(hsv.z, c.v, 1e-6f) << c.what;
        EXPECT_EQ(hsv.w, 7.0f) << c.what << ": w must stay";
    }
}
