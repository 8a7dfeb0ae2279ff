#pragma once
// The ".tfn" text of the 8-bit editor's state: per TransferMode the
// brightness, contrast, thresholds and invert flag, and the control points of
// its curve. No widget: the histogram widget hands its state in and takes a
// read one back, the fuzz target drives the reader alone.
//
// The reader follows the tokens, not the lines: keys select what the next
// numbers fill, misplaced tokens shift values rather than fail. It parses
// into a copy and only a file that holds at least one key and only finite
// coordinates replaces the caller's state.
#include "TransferMode.h"
#include "Vector.h"

#include <istream>
#include <string>
#include <vector>

struct TransferFunctionSet
{
    // Indexed by mode - 1.
    int brightness[TransferModeCount];
    int contrast[TransferModeCount];
    int thresholdMin[TransferModeCount];
    int thresholdMax[TransferModeCount];
    bool invert[TransferModeCount];
    std::vector<Vector> points[TransferModeCount];
};

namespace TransferFunctionFile
{

// The whole file for `set`, lines ending in "\n". Coordinates in at most six
// significant digits and never with an exponent (the tokenizer reads none).
std::string write(const TransferFunctionSet& set);

// Reads a file's text into `set`: parameters that occur as numbers replace
// the current ones (brightness and contrast clamped to 0..200, thresholds to
// 0..255), every curve takes the points of its section, or none. On failure
// `set` is unchanged and `error` says why.
bool read(std::istream& in, TransferFunctionSet& set, std::string& error);

// The pieces both transfer-function formats share: a coordinate in the
// stream's default notation with six significant digits (plain decimals where
// that would need an exponent), a number truncated toward zero and saturated
// at the int range, and the rule line "//" followed by 58 "=".
std::string coordinate(float value);
int truncatedInt(double v);
extern const std::string ruleLine;

} // namespace TransferFunctionFile
