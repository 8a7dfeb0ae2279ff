/*
 * Computes table bytes from curve bytes: a curve height becomes a source byte, brightness and
 * contrast turn that into a value, and thresholds zero it outside their range. The functions keep
 * no state, so the caller holds the curve and rendered tables and passes them in.
 */
#include "TransferLUT.h"

#include <algorithm>
#include <cmath>

namespace TransferLUT {

int entryValue(int source, int brightness, int contrast)
{
    // With brightness 150 and contrast 100, source 100 gives 150; source 200 gives 300 and ends at
    // 255.
    const float b = float(brightness / 100.0);
    const float c = float(contrast / 100.0);
    const float v = powf(float(source) * b, c);
    // Clamp before truncating: a power beyond int range (or NaN from a
    // negative brightness) must not reach the conversion.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return int(v);
}

int curveSource(double y)
{
    // fmin/fmax also turn a NaN height into a bound.
    y = std::fmax(0.0, std::fmin(255.0, y));
    // Height 0 gives 255; heights of 254.5 and more give 0.
    const int s = 255 - int(y + 0.5);
    return std::clamp(s, 0, 255);
}

bool anyInvert(const unsigned char invert[8])
{
    for (int m = TF_R; m <= TF_BA; ++m)
        if (invert[m - 1])
            return true;
    return false;
}

int parameterGroup(int mode, int out[4])
{
    static const int luminance[4] = {TF_L, TF_R, TF_G, TF_B};
    static const int opacity[4] = {TF_LA, TF_RA, TF_GA, TF_BA};
    const int* group = mode == TF_L ? luminance : mode == TF_LA ? opacity : nullptr;
    // For a single mode only out[0] is written, so the caller must go by the returned count.
    if (!group) {
        out[0] = mode;
        return 1;
    }
    std::copy(group, group + 4, out);
    return 4;
}

float opacityExponent(int numSlices, int width)
{
    // 256 slices over width 512 give quotient 0.5 and exponent 2.
    const float quotient = float(numSlices) / float(width);
    return float(1.0 / double(quotient));
}

void correctOpacity(const LUTTable in, float exponent, LUTTable out)
{
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) {
            const float a = float(in[i][c]);
            // With exponent 2, byte 128 becomes 191 (191.7 truncated).
            const float v = (1.0f - powf(1.0f - a / 255.0f, exponent)) * 255.0f;
            out[i][c] = (unsigned char)(v > 0.0f ? (v < 255.0f ? int(v) : 255) : 0);
        }
}

void rebuildFromCurve(const LUTTable curve, LUTTable rendered, int mode, int brightness, int contrast,
                      int thresholdMin, int thresholdMax)
{
    const bool all = mode == TF_L || mode == TF_LA;
    // L and LA have no channel of their own: channel 0 of the curve supplies all three.
    const int channel = all ? 0 : modeChannel(mode);
    for (int i = 0; i < 256; ++i) {
        const int v = renderedEntry(i, entryValue(curve[i][channel], brightness, contrast), thresholdMin,
                                    thresholdMax);
        if (all)
            rendered[i][0] = rendered[i][1] = rendered[i][2] = (unsigned char)v;
        else
            rendered[i][channel] = (unsigned char)v;
    }
}

} // namespace TransferLUT
