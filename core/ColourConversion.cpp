/*
 * Finds the largest and smallest channel, then derives value, saturation and hue from them,
 * leaving early for black and for greys.
 */
#include "ColourConversion.h"

void rgbToHsv(const Vector& rgb, Vector& hsv)
{
    const float r = rgb.x, g = rgb.y, b = rgb.z;
    enum { Red, Green, Blue } channel = Red;
    float max = r;
    if (g > max) {
        max = g;
        channel = Green;
    }
    if (b > max) {
        max = b;
        channel = Blue;
    }
    float min = r;
    if (g < min)
        min = g;
    if (b < min)
        min = b;

    hsv.z = max;
    // Black must return before the division by max.
    if (max == 0.0f) {
        hsv.x = hsv.y = 0.0f;
        return;
    }
    const float d = max - min;
    hsv.y = d / max;
    if (hsv.y == 0.0f) {
        hsv.x = -1.0f;
        return;
    }
    float h;
    if (channel == Red)
        h = (g - b) / d;
    else if (channel == Green)
        h = 2.0f + (b - r) / d;
    else
        h = 4.0f + (r - g) / d;
    h *= 60.0f;
    // With red largest and blue above green the sector is negative: (255, 0, 51) gives -0.2, so
    // -12 degrees becomes 348.
    if (h < 0.0f)
        h += 360.0f;
    hsv.x = h;
}
