/*
 * Feeds short settings texts to the reader and checks the entries that come back, in the order of
 * the text. The two helpers wrap a string in a stream: one for the full read, which returns an
 * entry for each known key, the other for the early read of just the screen and console numbers. A
 * key whose value is missing or of the wrong kind still gives an entry, marked invalid, so the
 * tests check valid before they trust a value. The table of keys, indexed from 0 to SET_KEY_COUNT
 * - 1, decides which kind of value each key takes.
 */
#include "SettingsReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

namespace {

std::vector<SettingEntry> readText(const std::string& text)
{
    std::istringstream in(text);
    return SettingsReader::read(in);
}

WindowPreRead preReadText(const std::string& text)
{
    std::istringstream in(text);
    return SettingsReader::preRead(in);
}

} // namespace

// The names are compared letter by letter because settings files contain them as they stand.
// Changing an odd spelling in the table would make the reader skip that key in existing files.
TEST(SettingsReader, KnowsTheFortyOneKeysInLoaderOrder)
{
    ASSERT_EQ(SET_KEY_COUNT, 41);
    EXPECT_STREQ(settingKeyInfo(SET_WINDOW_WIDTH).name, "window_width");
    EXPECT_STREQ(settingKeyInfo(SET_WINDOW_CONSOLLE).name, "window_consolle");
    EXPECT_STREQ(settingKeyInfo(SET_VIEW_STEREO_SEPERATION).name, "view_stereo_seperation");
    EXPECT_STREQ(settingKeyInfo(SET_VIEW_BB_TOGGLE).name, "view_BB_toggle");
    EXPECT_STREQ(settingKeyInfo(SET_FILE_DEFAUL_MOVIE_DIR).name, "file_defaul_movie_dir");
    EXPECT_STREQ(settingKeyInfo(SET_FILE_LAST_WORKING_DIR).name, "file_last_working_dir");
}

// Every key with a value of its kind reads as one valid entry.
TEST(SettingsReader, EveryKeyReadsItsValue)
{
    for (int k = 0; k < SET_KEY_COUNT; ++k) {
        const SettingKeyInfo& info = settingKeyInfo(k);
        std::string value;
        // Text has to be quoted to count as a string; a bare word would leave the entry invalid.
        switch (info.kind) {
        case KIND_INT: value = "7"; break;
        case KIND_FLOAT: value = "2.5"; break;
        case KIND_STRING: value = "\"some text\""; break;
        case KIND_COLOUR: value = "10 20 30"; break;
        }
        const auto entries = readText(std::string(info.name) + " = " + value + "\n");
        ASSERT_EQ(entries.size(), 1u) << info.name;
        const SettingEntry& e = entries[0];
        EXPECT_EQ(e.key, k) << info.name;
        EXPECT_TRUE(e.valid) << info.name;
        switch (info.kind) {
        case KIND_INT: EXPECT_EQ(e.intValue(), 7) << info.name; break;
        case KIND_FLOAT: EXPECT_FLOAT_EQ(e.floatValue(), 2.5f) << info.name; break;
        case KIND_STRING: EXPECT_EQ(e.text, QStringLiteral("some text")) << info.name; break;
        case KIND_COLOUR:
            EXPECT_EQ(e.colourPart(0), 10);
            EXPECT_EQ(e.colourPart(1), 20);
            EXPECT_EQ(e.colourPart(2), 30);
            break;
        }
    }
}

// number is compared only for valid rows of an int or float key. In the other rows, the string key
// among them, it is a filler. A double holds INT_MAX and INT_MIN exactly.
struct ValueCase
{
    const char* text;
    int key;
    bool valid;
    double number; // int or float keys
};

// Wrong kinds leave the entry invalid; numbers truncate, saturate.
TEST(SettingsReader, ValueKindsAndConversions)
{
    // Fractions are cut towards zero, so -800.9 gives -800 and not -801. In "window_width 1 640"
    // the 1 is used up as the separator and 640 is the value. Single quotes work like double ones.
    // The rows end without a line break, so the end of the text must also end a value.
    const ValueCase cases[] = {
        {"window_width = 800.9", SET_WINDOW_WIDTH, true, 800},
        {"window_width = -800.9", SET_WINDOW_WIDTH, true, -800},
        {"window_width = \"800\"", SET_WINDOW_WIDTH, false, 0},
        {"window_width = big", SET_WINDOW_WIDTH, false, 0},
        {"window_width : 640", SET_WINDOW_WIDTH, true, 640},  // any token separates
        {"window_width 1 640", SET_WINDOW_WIDTH, true, 640},  // even a number
        {"window_width = 99999999999999999999", SET_WINDOW_WIDTH, true, INT_MAX},
        {"window_width = -99999999999999999999", SET_WINDOW_WIDTH, true, INT_MIN},
        {"mouse_wheel_sensitivity = 0.5", SET_MOUSE_WHEEL_SENSITIVITY, true, 0.5},
        {"view_default_orientation = FRONT", SET_VIEW_DEFAULT_ORIENTATION, false, 0},
        {"view_gldrawbuffer = 'GL_FRONT'", SET_VIEW_GLDRAWBUFFER, true, 0},
        {"window_width =", SET_WINDOW_WIDTH, false, 0},
        {"window_width", SET_WINDOW_WIDTH, false, 0},
    };
    for (const ValueCase& c : cases) {
        const auto entries = readText(c.text);
        ASSERT_EQ(entries.size(), 1u) << c.text;
        EXPECT_EQ(entries[0].key, c.key) << c.text;
        EXPECT_EQ(entries[0].valid, c.valid) << c.text;
        if (c.valid && settingKeyInfo(c.key).kind == KIND_INT) {
            EXPECT_EQ(entries[0].intValue(), int(c.number)) << c.text;
        }
        if (c.valid && settingKeyInfo(c.key).kind == KIND_FLOAT) {
            EXPECT_FLOAT_EQ(entries[0].floatValue(), float(c.number)) << c.text;
        }
    }
    // An exponent without digits is ignored, so "1e" reads as 1. The number below lies beyond the
    // float range of about 3.4e38 and stops at FLT_MAX instead of becoming infinity.
    EXPECT_FLOAT_EQ(readText("view_stereo_seperation = 1e")[0].floatValue(), 1.0f);
    EXPECT_EQ(readText("view_stereo_seperation = 999999999999999999999999999999999999999999999999")[0].floatValue(),
              FLT_MAX);
}

TEST(SettingsReader, ColourPartsClampAndNeedThreeNumbers)
{
    // Each part is cut to a whole number and limited to 0..255: 300 gives 255, -5 gives 0 and
    // 128.7 gives 128.
    auto e = readText("view_bb_colour = 300 -5 128.7");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_TRUE(e[0].valid);
    EXPECT_EQ(e[0].colourPart(0), 255);
    EXPECT_EQ(e[0].colourPart(1), 0);
    EXPECT_EQ(e[0].colourPart(2), 128);

    e = readText("view_bb_colour = 10, 20, 30");
    ASSERT_EQ(e.size(), 1u);
    EXPECT_FALSE(e[0].valid); // commas are not white space

    // A colour cut short by the next key keeps that key.
    e = readText("view_background_colour = 1 2\nwindow_width = 5");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_FALSE(e[0].valid);
    EXPECT_EQ(e[1].key, SET_WINDOW_WIDTH);
    EXPECT_EQ(e[1].intValue(), 5);
}

// A key followed directly by its number loses it: the number is the
// separator, and the next key's word, not a number, is read again as a key.
TEST(SettingsReader, KeyWithoutSeparatorLosesItsValueToTheNextKey)
{
    const auto e = readText("window_width 800\nwindow_height = 600\n");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].key, SET_WINDOW_WIDTH);
    EXPECT_FALSE(e[0].valid);
    EXPECT_EQ(e[1].key, SET_WINDOW_HEIGHT);
    EXPECT_TRUE(e[1].valid);
    EXPECT_EQ(e[1].intValue(), 600);
}

TEST(SettingsReader, CommentsUnknownWordsAndRepeatsInFileOrder)
{
    // Every line carries a different number, so a line that is read by mistake shows in the
    // result. Repeated keys are not merged: both the 7 and the 8 come back, in file order.
    const auto e = readText("# window_width = 1\n"
                            "// window_height = 2\n"
                            "/* window_maximised = 3\n window_main_screen = 4 */\n"
                            "Window_Width = 5\n"   // keys are case-sensitive
                            "nonsense = 6 ; , \n"
                            "window_width = 7 # trailing comment\n"
                            "window_width = 8\n");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].intValue(), 7);
    EXPECT_EQ(e[1].intValue(), 8);
}

TEST(SettingsReader, PreReadStopsAtTheFirstConsoleKey)
{
    // Both numbers start at 0. Before the console key a repeated screen key overwrites the earlier
    // one, so 5 and then 3 gives 3. The console key ends the reading even when its value is
    // unusable: after "off" the screen line below it is not seen.
    struct Case
    {
        const char* text;
        int screen, console;
    } cases[] = {
        {"window_main_screen = 1\nwindow_consolle = 1\n", 1, 1},
        {"window_consolle = 2\nwindow_main_screen = 1\n", 0, 2},
        {"window_consolle = off\nwindow_main_screen = 1\n", 0, 0},
        {"window_main_screen = 5\nwindow_main_screen = 3\n", 3, 0},
        {"window_width = 5\n", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        const WindowPreRead r = preReadText(c.text);
        EXPECT_EQ(r.mainScreen, c.screen) << c.text;
        EXPECT_EQ(r.console, c.console) << c.text;
    }
}
