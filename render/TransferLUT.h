#pragma once
// The arithmetic of the transfer-function lookup tables, without OpenGL: the
// entry rule (brightness, contrast, thresholds), the curve rule, the mode
// groups and the slice-distance opacity correction. The renderer's table
// operations are thin over these; each runs over 256 entries and only when a
// table or the slice count changes, never per frame.
#include "TransferMode.h"
#include "Vector.h"

using LUTTable = unsigned char[256][3];

namespace TransferLUT {

// The eight curve modes are core's TransferMode; the tables' code names
// them TransferLUT::TF_L .. TF_BA as well.
using ::TF_L, ::TF_LA, ::TF_R, ::TF_G, ::TF_B, ::TF_RA, ::TF_GA, ::TF_BA;

// value(s): int(powf(float(s) * B, C)) with B = b / 100, C = c / 100, clamped
// to 0 .. 255. Results beyond int range (a huge contrast) clamp like any
// other result above 255.
int entryValue(int source, int brightness, int contrast);

// The rendered entry i: value when thresholdMin < i <= thresholdMax, else 0.
inline int renderedEntry(int i, int value, int thresholdMin, int thresholdMax)
{
    return (thresholdMin < i && i <= thresholdMax) ? value : 0;
}

// Source byte of a curve sample at graph height y (graph units, y down):
// 255 - int(y + 0.5) with y and the result kept to 0 .. 255 (the editor's
// first sample lies at y = 256, which would give -1).
int curveSource(double y);

// True when any invert flag of the modes R .. BA (3 to 8) is set: the curve
// operations treat them as one switch.
bool anyInvert(const unsigned char invert[8]);

// Is the mode one of 1 .. 8?
inline bool validMode(int mode) { return isTransferMode(mode); }
// Opacity table (LA, RA, GA, BA) rather than the colour table?
inline bool isOpacityMode(int mode) { return mode == TF_LA || mode >= TF_RA; }
// Table channel a single-channel mode builds: 0 red, 1 green, 2 blue.
inline int modeChannel(int mode) { return mode >= TF_RA ? mode - TF_RA : mode - TF_R; }

// The modes whose parameters a change of `mode` stores: L stands for 1, 3, 4,
// 5, LA for 2, 6, 7, 8, any other mode for itself. Returns the count.
int parameterGroup(int mode, int out[4]);

// Exponent of the slice-distance correction: 1 / (numSlices / width), the
// quotient in float and the reciprocal in double, rounded to float.
float opacityExponent(int numSlices, int width);

// a' = (1 - powf(1 - a / 255, e)) * 255, clamped to 0 .. 255 and truncated,
// for every byte of the table.
void correctOpacity(const LUTTable in, float exponent, LUTTable out);

// Rebuilds one channel (or all three for L and LA) of a rendered table from
// the same channel of its curve table, with the given parameters: the shared
// step of the brightness/contrast and threshold operations.
void rebuildFromCurve(const LUTTable curve, LUTTable rendered, int mode, int brightness, int contrast,
                      int thresholdMin, int thresholdMax);

} // namespace TransferLUT
