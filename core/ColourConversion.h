#pragma once
// Colour to hue/saturation/value. The renderer picks black or white overlay
// text from the background's value; the main window uses it for its colour
// settings. Works on any range (0..1 or 0..255): value keeps the input range.
#include "Vector.h"

// hsv.x = hue in degrees (-1 for greys), hsv.y = saturation, hsv.z = value;
// hsv.w is left untouched. Ties for the largest channel go to the earlier of
// red, green, blue.
void rgbToHsv(const Vector& rgb, Vector& hsv);
