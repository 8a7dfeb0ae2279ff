#include "TransferFunctionFile.h"

#include "NumberText.h"
#include "Tokenizer.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace TransferFunctionFile
{
namespace
{

// Row keys in the order of the parameter rows, section keys in the order of
// the curve sections.
const int kRowModes[TransferModeCount] = {TF_L, TF_LA, TF_R, TF_G, TF_B, TF_RA, TF_GA, TF_BA};
const int kSectionModes[TransferModeCount] = {TF_L, TF_LA, TF_R, TF_RA, TF_G, TF_GA, TF_B, TF_BA};

const char* modeKey(int mode)
{
    static const char* const keys[TransferModeCount] = {"L", "LA", "R", "G", "B", "RA", "GA", "BA"};
    return keys[mode - 1];
}

std::string sectionKey(int mode)
{
    return std::string("TF_") + modeKey(mode) + "_CONTROL_POINTS";
}

int rowMode(const std::string& word)
{
    for (int m = TF_L; m <= TF_BA; ++m)
        if (word == modeKey(m))
            return m;
    return 0;
}

int sectionMode(const std::string& word)
{
    for (int m = TF_L; m <= TF_BA; ++m)
        if (word == sectionKey(m))
            return m;
    return 0;
}

int clamped(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace

const std::string ruleLine = "//" + std::string(58, '=');

// The conversion of a double beyond the int range is undefined.
int truncatedInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= double(INT_MAX))
        return INT_MAX;
    if (v <= double(INT_MIN))
        return INT_MIN;
    return int(v);
}

// The tokenizer reads no exponent.
std::string coordinate(float value)
{
    return NumberText::plain(double(value));
}

std::string write(const TransferFunctionSet& set)
{
    std::string out;
    out += "// Transfer Function File\n";
    out += "\n";
    out += "// brightness, contrast, threshmax, threshmin, invert\n";
    out += "// int, int, int, int, bool\n";
    out += ruleLine + "\n";
    for (int r = 0; r < TransferModeCount; ++r) {
        if (r == 5)
            out += "\n";
        const int m = kRowModes[r];
        const int i = m - 1;
        out += modeKey(m);
        for (int v : {set.brightness[i], set.contrast[i], set.thresholdMax[i], set.thresholdMin[i]})
            out += "\t" + std::to_string(v);
        out += set.invert[i] ? "\t1\n" : "\t0\n";
    }
    out += "\n";
    out += "// Trasnfer Functions\n";
    out += "// size, cp.x, cp.y, cp.z .....\n";
    out += "// int, float, float, float ....\n";
    out += ruleLine + "\n";
    for (int m : kSectionModes) {
        const std::vector<Vector>& points = set.points[m - 1];
        out += sectionKey(m) + "\n";
        out += std::to_string(points.size()) + "\n";
        for (const Vector& p : points)
            out += coordinate(p.x) + "\t" + coordinate(p.y) + "\t" + coordinate(p.z) + "\n";
        out += "\n";
    }
    return out;
}

bool read(std::istream& in, TransferFunctionSet& set, std::string& error)
{
    TransferFunctionSet next = set;
    for (std::vector<Vector>& points : next.points)
        points.clear();

    Tokenizer tok(&in);
    // The working point and count carry over from one section to the next.
    Vector point(0.0f, 0.0f, 0.0f);
    int count = 0;
    int keys = 0;
    // The reader examines the token it holds; at the end of the input the
    // tokenizer keeps the last token's type and value, so every loop stops on
    // what nextToken() returns, never on tokenType.
    int last = tok.nextToken();
    while (last != TOKEN_END) {
        if (tok.tokenType != TOKEN_WORD) {
            last = tok.nextToken();
            continue;
        }
        if (const int m = rowMode(tok.stringValue)) {
            ++keys;
            const int i = m - 1;
            int* const fields[4] = {&next.brightness[i], &next.contrast[i], &next.thresholdMax[i],
                                    &next.thresholdMin[i]};
            const int limits[4] = {200, 200, 255, 255};
            for (int f = 0; f < 5; ++f) {
                last = tok.nextToken();
                if (tok.tokenType != TOKEN_NUMBER)
                    continue;
                if (f < 4)
                    *fields[f] = clamped(truncatedInt(tok.numberValue), 0, limits[f]);
                else
                    next.invert[i] = truncatedInt(tok.numberValue) != 0;
            }
            // The fifth token is examined again: it may be the next key.
            continue;
        }
        if (const int m = sectionMode(tok.stringValue)) {
            ++keys;
            last = tok.nextToken();
            if (last == TOKEN_NUMBER)
                count = truncatedInt(tok.numberValue);
            std::vector<Vector>& points = next.points[m - 1];
            // Only the points the file holds: a point needs at least its
            // first coordinate before the input ends.
            for (int k = 0; k < count; ++k) {
                last = tok.nextToken();
                if (last == TOKEN_END)
                    break;
                for (int c = 0; c < 3; ++c) {
                    if (c > 0)
                        last = tok.nextToken();
                    if (tok.tokenType != TOKEN_NUMBER)
                        continue;
                    const float v = float(tok.numberValue);
                    if (!std::isfinite(v)) {
                        error = "a control point coordinate is out of range";
                        return false;
                    }
                    (c == 0 ? point.x : (c == 1 ? point.y : point.z)) = v;
                }
                points.push_back(Vector(point.x, point.y, point.z));
                if (last == TOKEN_END)
                    break;
            }
            continue;
        }
        last = tok.nextToken();
    }
    if (keys == 0) {
        error = "no transfer function keys found";
        return false;
    }
    set = next;
    return true;
}

} // namespace TransferFunctionFile
