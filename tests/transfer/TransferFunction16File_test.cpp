// The ".tf2" text: the exact file of the default curves, round trips, the
// token rules of the reader (keys in any order, other words passed over,
// non-numbers keeping the previous value) and the inputs it refuses without
// touching the caller's curves.
#include "TransferFunction16File.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Falls in a straight line: x + y is 65536 at each of the four points, for example 16384 + 49152,
// and z is 0.
std::vector<Vector> defaultRamp()
{
    return {Vector(0.0f, 65536.0f, 0.0f), Vector(16384.0f, 49152.0f, 0.0f), Vector(49152.0f, 16384.0f, 0.0f),
            Vector(65536.0f, 0.0f, 0.0f)};
}

// Sets just the points. The thresholds stay as the set's constructor leaves them, and the
// exact-text test below relies on those being 0 and 65535.
TransferFunction16Set defaults()
{
    TransferFunction16Set s;
    s.luminance.points = defaultRamp();
    s.opacity.points = defaultRamp();
    return s;
}

// Runs the reader over a string. The message is copied out on success as well as on failure, and a
// caller that does not need it passes no pointer.
bool read(const std::string& text, TransferFunction16Set& set, std::string* error = nullptr)
{
    std::istringstream in(text);
    std::string e;
    const bool ok = TransferFunction16File::read(in, set, e);
    if (error)
        *error = e;
    return ok;
}

void expectPoints(const std::vector<Vector>& got, const std::vector<Vector>& want)
{
    // Stops this helper on a size mismatch, so the loop below cannot index past the end of want.
    // The calling test itself goes on.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, want[i].x) << i;
        EXPECT_EQ(got[i].y, want[i].y) << i;
        EXPECT_EQ(got[i].z, want[i].z) << i;
        // The text holds three coordinates per point, so w has to come back as 1 without being
        // stored.
        EXPECT_EQ(got[i].w, 1.0f) << i;
    }
}

const std::string kRule = "//==========================================================\n";

// Builds the expected text of one curve. The header and the rule lines are repeated for each
// curve, so a complete file holds them twice. The comparison is byte for byte, spelling of the
// comment lines included.
std::string section(const std::string& key, const std::string& body)
{
    return "// Transfer Function File\n\n" + kRule + "// Threshold levels:\n// min, max\n// int, int\n" + kRule +
           key + "_THRESHOLD_LEVELS\n0\t65535\n// Trasnfer Functions\n// size, cp.x, cp.y, cp.z .....\n"
           "// int, float, float, float ....\n" + kRule + key + "_TF_CONTROL_POINTS\n" + body + "\n";
}

} // namespace

TEST(TransferFunction16File, TheDefaultCurvesWriteExactlyThisText)
{
    // The text ends in a line break and section() adds another, which gives the blank line after
    // each curve.
    const std::string points = "4\n0\t65536\t0\n16384\t49152\t0\n49152\t16384\t0\n65536\t0\t0\n";
    EXPECT_EQ(TransferFunction16File::write(defaults()), section("LUMINANCE", points) + section("OPACITY", points));
}

TEST(TransferFunction16File, WrittenCurvesReadBackAsTheyWere)
{
    TransferFunction16Set a = defaults();
    a.luminance.thresholdMin = 17;
    a.luminance.thresholdMax = 40000;
    a.opacity.thresholdMin = 0;
    // 65536 is the top of the clamping range and one more than the default maximum, so it must
    // survive the round trip unchanged.
    a.opacity.thresholdMax = 65536;
    // Goes between x = 16384 and x = 49152, giving opacity five points against four for luminance.
    // Curves swapped by the writer or reader would then differ in size.
    a.opacity.points.insert(a.opacity.points.begin() + 2, Vector(20000.0f, 100.0f, 0.0f));
    TransferFunction16Set b;
    ASSERT_TRUE(read(TransferFunction16File::write(a), b));
    EXPECT_EQ(b.luminance.thresholdMin, 17);
    EXPECT_EQ(b.luminance.thresholdMax, 40000);
    EXPECT_EQ(b.opacity.thresholdMax, 65536);
    expectPoints(b.luminance.points, a.luminance.points);
    expectPoints(b.opacity.points, a.opacity.points);
}

TEST(TransferFunction16File, CoordinatesKeepSixSignificantDigitsAndNoExponent)
{
    TransferFunction16Set s = defaults();
    // One value for each rule: 12345.678 is cut to six digits as 12345.7, 0.00001 would turn into
    // an exponent in general notation, and -2.5 shows that coordinates are not clamped like
    // thresholds.
    s.opacity.points[1] = Vector(12345.678f, 0.00001f, -2.5f);
    const std::string text = TransferFunction16File::write(s);
    EXPECT_NE(text.find("\n12345.7\t0.00001\t-2.5\n"), std::string::npos) << text;
    TransferFunction16Set back;
    ASSERT_TRUE(read(text, back));
    // Compares y alone, because x lost digits in the text and cannot return as 12345.678.
    EXPECT_FLOAT_EQ(back.opacity.points[1].y, 0.00001f);
}

TEST(TransferFunction16File, TheReaderFollowsTheTokens)
{
    const struct Case
    {
        const char* what;
        std::string text;
        // Values of 11, 22, 33 and 44 mean untouched, as set in the loop below. In "x 9" the x
        // leaves the minimum at 33 and 9 becomes the maximum. In the doubled luminance key the
        // second key is used up as the minimum, which stays 11, and 8 becomes the maximum.
        int lumMin, lumMax, opaMin, opaMax;
        // An empty list means the curve ends up without points although it started with four: a
        // successful read replaces both curves, even one the text does not mention. For "2 1 2 3 a
        // 5 b" the second point takes x = 1 and z = 3 from the first, giving (1, 5, 3).
        std::vector<Vector> lum, opa;
    } cases[] = {
        {"keys in the order opacity, luminance",
         "OPACITY_TF_CONTROL_POINTS 1 1 2 3 OPACITY_THRESHOLD_LEVELS 4 5 "
         "LUMINANCE_THRESHOLD_LEVELS 6 7 LUMINANCE_TF_CONTROL_POINTS 1 8 9 10",
         6, 7, 4, 5, {Vector(8.0f, 9.0f, 10.0f)}, {Vector(1.0f, 2.0f, 3.0f)}},
        {"only the opacity keys: the luminance curve gets no points",
         "OPACITY_THRESHOLD_LEVELS 4 5 OPACITY_TF_CONTROL_POINTS 1 1 2 3", 11, 22, 4, 5, {},
         {Vector(1.0f, 2.0f, 3.0f)}},
        {"a repeated key appends; the count carries over when the next is not a number",
         "OPACITY_TF_CONTROL_POINTS 1 1 2 3 OPACITY_TF_CONTROL_POINTS x 4 5 6", 11, 22, 33, 44, {},
         {Vector(1.0f, 2.0f, 3.0f), Vector(4.0f, 5.0f, 6.0f)}},
        {"a coordinate that is not a number keeps the previous point's",
         "LUMINANCE_TF_CONTROL_POINTS 2 1 2 3 a 5 \"b\"", 11, 22, 33, 44,
         {Vector(1.0f, 2.0f, 3.0f), Vector(1.0f, 5.0f, 3.0f)}, {}},
        {"a threshold that is not a number keeps the old value; the two tokens are used up",
         "OPACITY_THRESHOLD_LEVELS x 9 LUMINANCE_THRESHOLD_LEVELS LUMINANCE_THRESHOLD_LEVELS 8", 11, 8, 33, 9, {},
         {}},
        {"another word is skipped alone: the numbers after it are passed over",
         "OTHER_THRESHOLD_LEVELS 1 2 OPACITY_THRESHOLD_LEVELS 7.9 65535.9", 11, 22, 7, 65535, {}, {}},
        {"thresholds outside the graph are clamped to it",
         "OPACITY_THRESHOLD_LEVELS -3.2 99999999999 LUMINANCE_THRESHOLD_LEVELS 65537 -1", 65536, 0, 0, 65536, {},
         {}},
        {"keys are case-sensitive; a count of zero or less appends nothing",
         "opacity_threshold_levels 1 2 OPACITY_TF_CONTROL_POINTS -2 LUMINANCE_TF_CONTROL_POINTS 0", 11, 22, 33, 44,
         {}, {}},
        {"comments hide keys", "// OPACITY_THRESHOLD_LEVELS 1 2\nLUMINANCE_THRESHOLD_LEVELS 1 2", 1, 2, 33, 44, {},
         {}},
        {"the count starts at one", "OPACITY_TF_CONTROL_POINTS x 1 2 3 4 5 6", 11, 22, 33, 44, {},
         {Vector(1.0f, 2.0f, 3.0f)}},
    };
    // In the last case x is not a number, so the count stays at its starting value of one; 1 2 3
    // form the point and 4 5 6 are passed over like other words.
    for (const Case& c : cases) {
        TransferFunction16Set s = defaults();
        s.luminance.thresholdMin = 11;
        s.luminance.thresholdMax = 22;
        s.opacity.thresholdMin = 33;
        s.opacity.thresholdMax = 44;
        std::string error;
        ASSERT_TRUE(read(c.text, s, &error)) << c.what << ": " << error;
        EXPECT_EQ(s.luminance.thresholdMin, c.lumMin) << c.what;
        EXPECT_EQ(s.luminance.thresholdMax, c.lumMax) << c.what;
        EXPECT_EQ(s.opacity.thresholdMin, c.opaMin) << c.what;
        EXPECT_EQ(s.opacity.thresholdMax, c.opaMax) << c.what;
        // expectPoints does not know the case, so the trace adds its name to failures reported
        // from inside the helper.
        SCOPED_TRACE(c.what);
        expectPoints(s.luminance.points, c.lum);
        expectPoints(s.opacity.points, c.opa);
    }
}

TEST(TransferFunction16File, RefusedInputsLeaveTheCurvesAsTheyWere)
{
    const struct
    {
        const char* what;
        // A std::string because the last case is assembled at run time: a 1 with 41 zeros is
        // beyond the largest float, about 3.4e38, and reads as infinite.
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no key", "// Transfer Function File\n1 2 3\nLUMINANCE 4 5\n"},
        {"a count of two billion with three points",
         "OPACITY_TF_CONTROL_POINTS 2000000000 1 2 3\n"},
        {"one point more than the cap", "OPACITY_TF_CONTROL_POINTS 65538 1 2 3"},
        {"more points than the cap over two keys",
         "OPACITY_TF_CONTROL_POINTS 2 1 2 3 4 5 6 OPACITY_TF_CONTROL_POINTS 65536 1 2 3"},
        {"the input ends inside a point", "LUMINANCE_TF_CONTROL_POINTS 2 1 2 3 4 5"},
        {"the input ends before the count", "LUMINANCE_TF_CONTROL_POINTS"},
        {"the input ends inside the thresholds", "OPACITY_THRESHOLD_LEVELS 5"},
        {"an infinite coordinate", "OPACITY_TF_CONTROL_POINTS 1 1" + std::string(40, '0') + " 2 3"},
    };
    // The cap is 65537 points per curve, counted over repeated keys: 2 + 65536 is one too many.
    // Several cases give more than one ground for refusal, so the test asks for a message but not
    // for its wording.
    for (const auto& c : cases) {
        TransferFunction16Set s = defaults();
        // Differs from the default of 0, so a reader that reset the set before failing would be
        // noticed.
        s.opacity.thresholdMin = 3;
        std::string error;
        EXPECT_FALSE(read(c.text, s, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(s.opacity.thresholdMin, 3) << c.what;
        SCOPED_TRACE(c.what);
        expectPoints(s.luminance.points, defaultRamp());
        expectPoints(s.opacity.points, defaultRamp());
    }
}
