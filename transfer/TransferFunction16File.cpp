/*
 * Converts a pair of 16-bit curves to text and back. write emits one section per curve through
 * writeSection; read walks the tokens once, and the two Keys entries tie each keyword to the curve
 * it fills. What is read goes into a copy that replaces the caller's set in the last step, so an
 * early return changes nothing but the error text.
 */
#include "TransferFunction16File.h"

#include "Tokenizer.h"
#include "TransferFunctionFile.h"

#include <algorithm>
#include <cmath>

namespace TransferFunction16File
{
namespace
{

// One curve's keywords, shared by writer and reader so that the two cannot drift apart; name
// serves the error messages.
struct Keys
{
    const char* name;
    const char* thresholds;
    const char* points;
};

const Keys kLuminance = {"luminance", "LUMINANCE_THRESHOLD_LEVELS", "LUMINANCE_TF_CONTROL_POINTS"};
const Keys kOpacity = {"opacity", "OPACITY_THRESHOLD_LEVELS", "OPACITY_TF_CONTROL_POINTS"};

// Each section repeats the comment header and ends with a blank line. The count goes before the
// points because read needs it to know how many triples follow.
void writeSection(std::string& out, const Keys& keys, const TransferFunction16Curve& curve)
{
    const std::string& rule = TransferFunctionFile::ruleLine;
    out += "// Transfer Function File\n";
    out += "\n";
    out += rule + "\n";
    out += "// Threshold levels:\n";
    out += "// min, max\n";
    out += "// int, int\n";
    out += rule + "\n";
    out += keys.thresholds;
    out += "\n";
    out += std::to_string(curve.thresholdMin) + "\t" + std::to_string(curve.thresholdMax) + "\n";
    out += "// Trasnfer Functions\n";
    out += "// size, cp.x, cp.y, cp.z .....\n";
    out += "// int, float, float, float ....\n";
    out += rule + "\n";
    out += keys.points;
    out += "\n";
    out += std::to_string(curve.points.size()) + "\n";
    for (const Vector& p : curve.points)
        out += TransferFunctionFile::coordinate(p.x) + "\t" + TransferFunctionFile::coordinate(p.y) + "\t" +
               TransferFunctionFile::coordinate(p.z) + "\n";
    out += "\n";
}

} // namespace

std::string write(const TransferFunction16Set& set)
{
    std::string out;
    writeSection(out, kLuminance, set.luminance);
    writeSection(out, kOpacity, set.opacity);
    return out;
}

bool read(std::istream& in, TransferFunction16Set& set, std::string& error)
{
    TransferFunction16Set next = set;
    next.luminance.points.clear();
    next.opacity.points.clear();

    Tokenizer tok(&in);
    // The count and the coordinates carry over from one key to the next.
    int count = 1;
    float coord[3] = {0.0f, 0.0f, 0.0f};
    int keys = 0;
    // At the end of the input the tokenizer keeps the last token's type and
    // value, so every step looks at what nextToken() returns.
    for (int type = tok.nextToken(); type != TOKEN_END; type = tok.nextToken()) {
        if (type != TOKEN_WORD)
            continue;
        // word refers to the tokenizer's own string, so it has to be compared before the next
        // nextToken call.
        const std::string& word = tok.stringValue;
        TransferFunction16Curve* curve = nullptr;
        const Keys* k = nullptr;
        bool thresholds = false;
        for (const Keys* candidate : {&kLuminance, &kOpacity}) {
            if (word == candidate->thresholds || word == candidate->points) {
                k = candidate;
                curve = candidate == &kLuminance ? &next.luminance : &next.opacity;
                thresholds = word == candidate->thresholds;
            }
        }
        if (!curve)
            continue;
        ++keys;
        if (thresholds) {
            int* const fields[2] = {&curve->thresholdMin, &curve->thresholdMax};
            for (int* field : fields) {
                // A token that is not a number still uses up its field: "x 500" keeps the minimum
                // and sets the maximum to 500. A value of 70000 is stored as 65536.
                const int t = tok.nextToken();
                if (t == TOKEN_END) {
                    error = std::string("the file ends inside the ") + k->name + " threshold levels";
                    return false;
                }
                if (t == TOKEN_NUMBER)
                    *field = std::clamp(TransferFunctionFile::truncatedInt(tok.numberValue), 0, maxThreshold);
            }
            continue;
        }
        const int t = tok.nextToken();
        if (t == TOKEN_END) {
            error = std::string("the file ends before the number of ") + k->name + " control points";
            return false;
        }
        if (t == TOKEN_NUMBER)
            count = TransferFunctionFile::truncatedInt(tok.numberValue);
        // count is tested alone first, since it can be as large as INT_MAX and the sum would then
        // overflow. The sum covers a repeated key: 40000 points followed by 30000 more exceed
        // 65537 and are refused. A negative count passes and adds no points.
        if (count > maxPoints || int(curve->points.size()) + count > maxPoints) {
            error = std::string("too many ") + k->name + " control points (" + std::to_string(count) + ")";
            return false;
        }
        for (int p = 0; p < count; ++p) {
            for (float& c : coord) {
                const int ct = tok.nextToken();
                if (ct == TOKEN_END) {
                    error = std::string("the file ends inside the ") + k->name + " control points";
                    return false;
                }
                // A skipped token leaves c at the previous point's value: "1 2 x" after (7, 8, 9)
                // gives (1, 2, 9).
                if (ct != TOKEN_NUMBER)
                    continue;
                const float v = float(tok.numberValue);
                // The check follows the narrowing because a finite double can exceed the float
                // range.
                if (!std::isfinite(v)) {
                    error = "a control point coordinate is out of range";
                    return false;
                }
                c = v;
            }
            curve->points.push_back(Vector(coord[0], coord[1], coord[2], 1.0f));
        }
    }
    // Without this test a text holding no key would empty both curves.
    if (keys == 0) {
        error = "no 16-bit transfer function keys found";
        return false;
    }
    set = next;
    return true;
}

} // namespace TransferFunction16File
