// Numbers in files read and write in the C notation, whatever the locale
// (CTest runs this again under a decimal-comma locale).
#include "NumberText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

// readInt moves the pointer past what it used, leading blanks included, and leaves the rest for
// the next read. Too large a number is still a success: it saturates and all its digits are
// consumed.
TEST(NumberText, IntegersReadAsScanfsPercentIDoes)
{
    struct Case
    {
        const char* text;
        // Base 0 takes the base from the prefix, so "010" is 8 and "0x1F" is 31. Base 10 knows no
        // prefix: "010" is 10 and "0x1F" ends after its 0.
        int base;
        bool ok;
        long long value;
        int used; // characters consumed
    };
    const Case cases[] = {
        {"42", 0, true, 42, 2},
        {"  -17 rest", 0, true, -17, 5},
        {"+8", 0, true, 8, 2},
        {"0x1F", 0, true, 31, 4},
        {"010", 0, true, 8, 3},
        {"010", 10, true, 10, 3},
        {"08", 0, true, 0, 1},        // octal stops at 8
        {"0x", 0, true, 0, 1},        // no hexadecimal digit: the 0 alone
        {"0x1F", 10, true, 0, 1},
        {"12abc", 10, true, 12, 2},
        {"99999999999999999999", 0, true, LLONG_MAX, 20},
        {"-99999999999999999999", 0, true, LLONG_MIN, 21},
        {"-9223372036854775808", 10, true, LLONG_MIN, 20},
        {"", 0, false, 0, 0},
        {"-", 0, false, 0, 0},
        {"x1", 0, false, 0, 0},
        {"1,5", 0, true, 1, 1},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        // No failing case may touch this -1, nor move the pointer, so a caller can keep a default
        // value and try another reading at the same place.
        long long v = -1;
        EXPECT_EQ(NumberText::readInt(p, v, c.base), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -1) << c.text;
        EXPECT_EQ(p - c.text, c.used) << c.text;
    }
    // 3000000000 fits a long long but not an int, whose largest value is 2147483647. Plain
    // narrowing would wrap to a negative number.
    const char* big = "3000000000";
    int narrow = 0;
    ASSERT_TRUE(NumberText::readInt(big, narrow));
    EXPECT_EQ(narrow, INT_MAX) << "an int saturates too";
}

// Overflow gives an infinity and underflow gives 0, both as successes. An exponent without digits
// is not part of the number: "1e" reads as 1 and leaves the "e".
TEST(NumberText, RealsReadAsStrtodDoes)
{
    struct Case
    {
        const char* text;
        bool ok;
        double value;
        // Characters consumed, leading blanks included: "  -127.5 " uses 8 and leaves the last
        // blank.
        int used;
    };
    const double inf = HUGE_VAL;
    const Case cases[] = {
        {"0.5", true, 0.5, 3},
        {"  -127.5 ", true, -127.5, 8},
        {"+2.25", true, 2.25, 5},
        {"1e3", true, 1000.0, 3},
        {"1.5E-2x", true, 0.015, 6},
        {".5", true, 0.5, 2},
        {"5.", true, 5.0, 2},
        {"0x1.8p1", true, 3.0, 7},
        {"-0x10", true, -16.0, 5},
        {"inf", true, inf, 3},
        {"-Infinity", true, -inf, 9},
        {"1e400", true, inf, 5},
        {"-1e400", true, -inf, 6},
        {"1e-400", true, 0.0, 6},
        {"0.0000001e-400", true, 0.0, 14},
        {"0.001e400", true, inf, 9},
        {"0,5", true, 0.0, 1}, // a comma ends the number in every locale
        {"1e", true, 1.0, 1},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {".", false, 0, 0},
        {"e5", false, 0, 0},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        double v = -1;
        EXPECT_EQ(NumberText::readReal(p, v), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -1.0) << c.text;
        EXPECT_EQ(p - c.text, c.used) << c.text;
    }
    // NaN is unequal to itself, so it cannot stand in the table, whose values are compared with
    // EXPECT_EQ.
    const char* nan = "nan";
    double v = 0;
    ASSERT_TRUE(NumberText::readReal(nan, v));
    EXPECT_TRUE(std::isnan(v));
}

// Going through a double could round twice, first to the double and then to the float. 16777217 is
// 2^24 + 1, halfway between two floats, and goes to the even one, 16777216. The largest float must
// still read as finite, while 1e39 is beyond it.
TEST(NumberText, FloatsRoundOnceAndOverflowToInfinity)
{
    struct Case
    {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"0.1", 0.1f},
        {"16777217", 16777216.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"1e39", HUGE_VALF},
        {"-1e39", -HUGE_VALF},
        {"1e-50", 0.0f},
        {"1e400", HUGE_VALF},
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        float v = -1;
        ASSERT_TRUE(NumberText::readReal(p, v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(*p, '\0') << c.text;
    }
}

// scan returns the number of fields stored, as sscanf does, so a caller compares it with the
// number of fields it asked for.
TEST(NumberText, ScanMatchesLikeSscanf)
{
    float x = 9, y = 9, z = 9;
    EXPECT_EQ(NumberText::scan("v 0.5 0 -2.5e1", "v %f %f %f", {&x, &y, &z}), 3);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(z, -25.0f);

    // %lli stores a long long and %f a float; the type of each target has to fit its conversion.
    long long a[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_EQ(NumberText::scan("f 1//4 2//5 3//6", "f %lli//%lli %lli//%lli %lli//%lli",
                               {&a[0], &a[1], &a[2], &a[3], &a[4], &a[5]}),
              6);
    EXPECT_EQ(a[4], 3);
    EXPECT_EQ(a[5], 6);
    // The first mismatch ends the scan; later fields keep their values.
    EXPECT_EQ(NumberText::scan("f 1/2/3 4/5/6", "f %lli %lli %lli", {&a[0], &a[1], &a[2]}), 1);
    // Still the 4 of the scan before. The blank in the format matches nothing here, and the second
    // %lli then meets "/" and fails, so only a[0] is stored.
    EXPECT_EQ(a[1], 4);
    int w = 0, h = 0, d = 0;
    // One blank in the format matches a run of blanks, a tab or nothing. %i takes the base from
    // the prefix, so 0x10 is 16 and 010 is 8.
    EXPECT_EQ(NumberText::scan("Resolution:   8\t0x10 010", "Resolution: %i %i %i", {&w, &h, &d}), 3);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(d, 8);
    // The text lacks the colon, so the scan ends before its first field.
    EXPECT_EQ(NumberText::scan("Scale 1", "Scale: %f", {&x}), 0);
    // Set to something other than 0, so that the 0 found below must come from the scan. It reads
    // "0", and the comma then stops the second field.
    x = 7;
    EXPECT_EQ(NumberText::scan("v 0,5 1 2", "v %f %f %f", {&x, &y, &z}), 1) << "a comma is no decimal point";
    EXPECT_EQ(x, 0.0f);
}

// With 'g' the exponent picks the form: 123456 has exponent 5, below the precision of 6, and is
// written plainly, while 1234567 has exponent 6 and becomes 1.23457e+06. Small numbers stay plain
// down to exponent -4. An exponent has at least two digits.
TEST(NumberText, FormatWritesPrintfsCNotation)
{
    struct Case
    {
        double value;
        char conversion;
        // Significant digits for 'g', where 0 counts as 1, but digits after the point for 'e' and
        // 'f'.
        int precision;
        const char* text;
    };
    const Case cases[] = {
        {127.5, 'g', 6, "127.5"},
        {0.5f, 'g', 6, "0.5"},
        {1.5e-7, 'g', 6, "1.5e-07"},
        {1234567.0, 'g', 6, "1.23457e+06"},
        {123456.0, 'g', 6, "123456"},
        {0.0001, 'g', 6, "0.0001"},
        {-0.0, 'g', 6, "-0"},
        {0.333333333, 'g', 6, "0.333333"},
        {2.0, 'g', 0, "2"},
        {0.1, 'e', 9, "1.000000000e-01"},
        {-127.5, 'e', 9, "-1.275000000e+02"},
        {2.5, 'f', 3, "2.500"},
        {HUGE_VAL, 'g', 6, "inf"},
        {-HUGE_VAL, 'e', 9, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText::format(c.value, c.conversion, c.precision), c.text) << c.text;
    EXPECT_EQ(NumberText::format(std::nan("")), "nan");
}
