// The ".tfn" text: the default state written byte for byte, round trips,
// the token-driven reader's rules, and files it refuses without a change.
#include "TransferFunctionFile.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The editor's state after a reset: parameters 100, 100, 0, 255, false and
// the four-point ramp of a 256-unit graph in every curve.
TransferFunctionSet defaults()
{
    // Every field is assigned here, so the tests do not depend on what the set's constructor does.
    // Arrays are indexed by mode minus one.
    TransferFunctionSet s;
    for (int i = 0; i < TransferModeCount; ++i) {
        s.brightness[i] = 100;
        s.contrast[i] = 100;
        s.thresholdMin[i] = 0;
        s.thresholdMax[i] = 255;
        s.invert[i] = false;
        // The points lie on the line x + y = 256, with y counted downward from the top of the
        // graph.
        s.points[i] = {Vector(0, 256, 0), Vector(64, 192, 0), Vector(192, 64, 0), Vector(256, 0, 0)};
    }
    return s;
}

// The optional error pointer lets tests that expect success leave the message out.
bool read(const std::string& text, TransferFunctionSet& set, std::string* error = nullptr)
{
    std::istringstream in(text);
    std::string e;
    const bool ok = TransferFunctionFile::read(in, set, e);
    if (error)
        *error = e;
    return ok;
}

// Turns a curve into one string, so that a failed comparison prints both point lists whole. Six
// fixed decimals are used, and the expected strings in the tables below must be written the same
// way: 1 appears as 1.000000.
std::string points(const std::vector<Vector>& p)
{
    std::string s;
    for (const Vector& v : p)
        s += QString::asprintf("(%s,%s,%s)", qPrintable(QString::number(v.x, 'f', 6)),
                               qPrintable(QString::number(v.y, 'f', 6)), qPrintable(QString::number(v.z, 'f', 6)))
                 .toStdString();
    return s;
}

// Gives the parameters in the order of a file row, where the maximum threshold comes before the
// minimum. The mode counts from one.
std::string row(const TransferFunctionSet& s, int mode)
{
    const int i = mode - 1;
    return std::to_string(s.brightness[i]) + " " + std::to_string(s.contrast[i]) + " " +
           std::to_string(s.thresholdMax[i]) + " " + std::to_string(s.thresholdMin[i]) + " " +
           (s.invert[i] ? "1" : "0");
}

// The default ramp as a section body: the count, four tab-separated points and the blank line that
// closes a section.
const char* kRamp = "4\n0\t256\t0\n64\t192\t0\n192\t64\t0\n256\t0\t0\n\n";

} // namespace

TEST(TransferFunctionFile, DefaultStateIsWrittenExactly)
{
    std::string golden = "// Transfer Function File\n"
                         "\n"
                         "// brightness, contrast, threshmax, threshmin, invert\n"
                         "// int, int, int, int, bool\n"
                         "//==========================================================\n"
                         "L\t100\t100\t255\t0\t0\n"
                         "LA\t100\t100\t255\t0\t0\n"
                         "R\t100\t100\t255\t0\t0\n"
                         "G\t100\t100\t255\t0\t0\n"
                         "B\t100\t100\t255\t0\t0\n"
                         "\n"
                         "RA\t100\t100\t255\t0\t0\n"
                         "GA\t100\t100\t255\t0\t0\n"
                         "BA\t100\t100\t255\t0\t0\n"
                         "\n"
                         "// Trasnfer Functions\n"
                         "// size, cp.x, cp.y, cp.z .....\n"
                         "// int, float, float, float ....\n"
                         "//==========================================================\n";
    // Sections alternate, R then RA, while the rows above list R, G and B first and RA, GA and BA
    // after a blank line. The two orders are separate parts of the format.
    for (const char* key : {"L", "LA", "R", "RA", "G", "GA", "B", "BA"})
        golden += std::string("TF_") + key + "_CONTROL_POINTS\n" + kRamp;
    // Pins the rule line to two slashes and 58 equals signs, so a miscounted literal is reported
    // apart from the large text comparison.
    EXPECT_EQ(std::string("//==========================================================").size(), 60u);
    EXPECT_EQ(TransferFunctionFile::write(defaults()), golden);
}

TEST(TransferFunctionFile, WritingAndReadingRestoresEveryCurveAndParameter)
{
    TransferFunctionSet s = defaults();
    for (int i = 0; i < TransferModeCount; ++i) {
        // Values depend on the index, so a row stored under another mode shows. Index 2, for
        // example, gets 12, 188, 6 and 248.
        s.brightness[i] = 10 + i;
        s.contrast[i] = 190 - i;
        s.thresholdMin[i] = 3 * i;
        s.thresholdMax[i] = 250 - i;
        s.invert[i] = i % 3 == 0;
        s.points[i].clear();
        // Curve i gets i + 3 points, so no two curves have the same size. The division is on
        // integers: for i = 1 the x values are 0, 85, 170 and 256. The step of 10.5 in y gives
        // fractions to write.
        for (int k = 0; k <= i + 2; ++k)
            s.points[i].push_back(Vector(float(k * 256 / (i + 2)), 256.0f - 10.5f * float(k), float(k == 1)));
    }
    // Values that general notation would write with an exponent.
    s.points[3][1] = Vector(0.00003f, 1234567.0f, -0.5f);
    const std::string text = TransferFunctionFile::write(s);
    EXPECT_EQ(text.find("e-"), std::string::npos) << "no exponent";
    EXPECT_EQ(text.find("e+"), std::string::npos) << "no exponent";
    // Starts from the defaults, which differ from what was written, so a field the reader skips is
    // caught below.
    TransferFunctionSet back = defaults();
    ASSERT_TRUE(read(text, back));
    for (int m = TF_L; m <= TF_BA; ++m) {
        EXPECT_EQ(row(back, m), row(s, m)) << m;
        // Index 3 belongs to TF_G. Its extreme values may differ in the last digits after the trip
        // through text, so they are compared with a float tolerance and then replaced by the
        // originals, which lets the string comparison cover the other points of the curve.
        if (m == TF_G) {
            EXPECT_FLOAT_EQ(back.points[3][1].x, 0.00003f);
            EXPECT_FLOAT_EQ(back.points[3][1].y, 1234567.0f);
            back.points[3][1] = s.points[3][1];
        }
        EXPECT_EQ(points(back.points[m - 1]), points(s.points[m - 1])) << m;
    }
}

TEST(TransferFunctionFile, ReadsExactlyThePointsTheFileHoldsWithOrWithoutTheLastLineBreak)
{
    // White space after the last number must not count as one more point, and its absence must not
    // lose the last point.
    for (const char* end : {"", "\n", "\r\n", "\n\n  \n"}) {
        TransferFunctionSet s = defaults();
        ASSERT_TRUE(read(std::string("TF_L_CONTROL_POINTS\n3\n0\t256\t0\n128\t128\t0\n256\t0\t0") + end, s));
        EXPECT_EQ(points(s.points[0]), points({Vector(0, 256, 0), Vector(128, 128, 0), Vector(256, 0, 0)}))
            << "ending " << int(std::string(end).size());
        // A count larger than the points left adds none.
        ASSERT_TRUE(read(std::string("TF_R_CONTROL_POINTS\n9\n0\t256\t0\n256\t0\t0") + end, s));
        // The count is an upper limit: nine are announced, two are present, two are kept. A point
        // that has begun is treated differently, as a case in the next test shows.
        EXPECT_EQ(s.points[TF_R - 1].size(), 2u);
    }
}

TEST(TransferFunctionFile, TheReaderFollowsTokensNotLines)
{
    struct Case
    {
        const char* what;
        const char* text;
        // Selects the row or curve to look at. Some texts appear twice with different modes,
        // because one misread token affects two of them.
        int mode;
        const char* row;    // brightness contrast max min invert of mode, or null
        const char* pointsOf; // points of mode, or null
    };
    // In "G 1 2 3 B 9 8 7 6 5" the B is used up as the minimum, which keeps its 0, and 9 makes
    // invert true; 8 7 6 5 are then skipped. A key in the fifth place is instead left for the next
    // row. In "LA 5 6" the 6 is repeated for both thresholds and, being non-zero, for invert.
    const Case cases[] = {
        {"a row's order", "R 1 2 3 4 1", TF_R, "1 2 3 4 1", nullptr},
        {"keys are case-sensitive", "r 1 2 3 4 1 R 5 6 7 8 0", TF_R, "5 6 7 8 0", nullptr},
        {"four numbers keep invert, next key read", "G 1 2 3 4 B 7 7 7 7 1", TF_G, "1 2 3 4 0", nullptr},
        {"four numbers, the next key still read", "G 1 2 3 4 B 7 7 7 7 1", TF_B, "7 7 7 7 1", nullptr},
        {"three numbers consume the next key", "G 1 2 3 B 9 8 7 6 5", TF_G, "1 2 3 0 1", nullptr},
        {"and skip the rest of its row", "G 1 2 3 B 9 8 7 6 5", TF_B, "100 100 255 0 0", nullptr},
        {"file ending inside a row repeats its last number", "LA 5 6", TF_LA, "5 6 6 6 1", nullptr},
        {"clamped parameters", "L 999999999999 -5 300 -1 0", TF_L, "200 0 255 0 0", nullptr},
        {"fractions truncate toward zero", "BA 10.9 -0.9 7.99 1.5 0.4", TF_BA, "10 0 7 1 0", nullptr},
        {"a section for some modes only", "TF_GA_CONTROL_POINTS 3 0 0 0 1 1 1 2 2 2", TF_GA, nullptr,
         "(0.000000,0.000000,0.000000)(1.000000,1.000000,1.000000)(2.000000,2.000000,2.000000)"},
        {"other curves then hold no points", "TF_GA_CONTROL_POINTS 3 0 0 0 1 1 1 2 2 2", TF_L, nullptr, ""},
        {"a count not a number reuses the last", "TF_L_CONTROL_POINTS 1 5 6 7 TF_R_CONTROL_POINTS x 1 2 3", TF_R,
         nullptr, "(1.000000,2.000000,3.000000)"},
        {"a large count takes the next keys' tokens as coordinates",
         "TF_B_CONTROL_POINTS 3 1 2 3 TF_G_CONTROL_POINTS 2 9 9 9", TF_B, nullptr,
         "(1.000000,2.000000,3.000000)(1.000000,2.000000,9.000000)(9.000000,9.000000,9.000000)"},
        {"a file ending inside a point keeps the last number", "TF_RA_CONTROL_POINTS 2 1 2 3 4", TF_RA, nullptr,
         "(1.000000,2.000000,3.000000)(4.000000,4.000000,4.000000)"},
        {"a huge count reads to the end only", "TF_L_CONTROL_POINTS 99999999999999999999 1 2 3", TF_L, nullptr,
         "(1.000000,2.000000,3.000000)"},
        {"a negative count reads no point", "TF_L_CONTROL_POINTS -4 1 2 3", TF_L, nullptr, ""},
    };
    // For the count of 3 in TF_B, the second point meets the next key as x and keeps 1, then takes
    // 2 and 9. The third gets 9 and 9, and its z repeats the last 9 because the text has ended.
    for (const Case& c : cases) {
        // Fresh defaults for each case: a row of 100 100 255 0 0 in the table therefore means the
        // mode was not touched.
        TransferFunctionSet s = defaults();
        std::string error;
        ASSERT_TRUE(read(c.text, s, &error)) << c.what << ": " << error;
        if (c.row) {
            EXPECT_EQ(row(s, c.mode), c.row) << c.what;
        }
        // Null skips this check, while an empty string is a real expectation: the curve must hold
        // no points.
        if (c.pointsOf) {
            EXPECT_EQ(points(s.points[c.mode - 1]), c.pointsOf) << c.what;
        }
    }
}

TEST(TransferFunctionFile, MalformedFilesChangeNothing)
{
    // The last text has a valid key and fails on a coordinate beyond the range of a float, so a
    // known key alone is not enough to accept a file. The texts are C strings, so the one with
    // zero bytes ends at the first of them.
    const char* cases[] = {
        "",
        "\n\n",
        "// only a comment\n",
        "hello world 1 2 3",
        "\x89PNG\r\n\x1a\n\x00\x00",
        "l 1 2 3 4 5\ntf_l_control_points 1 0 0 0",
        "TF_L_CONTROL_POINTS 1 1 2 "
        "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
        "99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
    };
    for (const char* text : cases) {
        TransferFunctionSet s = defaults();
        s.brightness[2] = 42;
        // The written text covers every parameter and point, so comparing it before and after
        // replaces a check of each field.
        const std::string before = TransferFunctionFile::write(s);
        std::string error;
        EXPECT_FALSE(read(text, s, &error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(TransferFunctionFile::write(s), before) << text;
    }
}
