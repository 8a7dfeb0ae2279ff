#pragma once
// The ".tf2" text of the 16-bit editor: for the luminance and then the
// opacity curve its threshold pair and its control points, in graph units of
// a 65,536-unit graph. No widget: the editor page hands its two curves in and
// takes a read pair back, the fuzz target drives the reader alone.
//
// The reader follows the tokens: four keys select what the next numbers fill,
// every other token is passed over, a token that is not a number where one is
// expected keeps the previous value. It parses into a copy; only a file that
// holds at least one key, ends no point list early, names no more points than
// a curve can use and only finite coordinates replaces the caller's curves.
#include "Vector.h"

#include <istream>
#include <string>
#include <vector>

struct TransferFunction16Curve
{
    int thresholdMin = 0;
    int thresholdMax = 65535;
    std::vector<Vector> points;
};

struct TransferFunction16Set
{
    TransferFunction16Curve luminance;
    TransferFunction16Curve opacity;
};

namespace TransferFunction16File
{

// More control points than one per input value of the graph and its right
// edge make no curve a mouse could edit; a larger count is refused.
constexpr int maxPoints = 65537;
// Thresholds are input values of the graph: a file's are clamped to
// 0 .. 65536 (the curve widget's own upper default), so the window the remap
// gets from them cannot overflow.
constexpr int maxThreshold = 65536;

// The whole file, lines ending in "\n" (text mode adds the platform's).
std::string write(const TransferFunction16Set& set);

// Reads a file's text into `set`: thresholds that occur as numbers replace
// the ones `set` holds (clamped to 0 .. maxThreshold), each curve takes
// exactly the points of its key(s), none when its key is missing. On failure `set` is unchanged and `error`
// says why.
bool read(std::istream& in, TransferFunction16Set& set, std::string& error);

} // namespace TransferFunction16File
