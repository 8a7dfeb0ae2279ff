/*
 * Runs the tokenizer over short strings and compares what comes out with the tokens expected. scan
 * drains a stream into Tok values, and the parameterised test checks these against a table, first
 * the count, then type and value. The remaining tests look at what a token list cannot show: the
 * fields after the end of input, the stream's EOF flag, the character class table, and numbers
 * under another locale or beyond the range of double. In all of them nextToken has to run before
 * the token fields mean anything, and those fields keep older values until a token of their kind
 * replaces them.
 */
#include "Tokenizer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One scanned token: its type and, for numbers, words and strings, its value.
struct Tok {
    int type;
    double number = 0.0;
    std::string text;
};

Tok num(double v) { return {TOKEN_NUMBER, v, {}}; }
Tok word(const std::string& s) { return {TOKEN_WORD, 0.0, s}; }
Tok quoted(const std::string& s) { return {TOKEN_QUOTED, 0.0, s}; }
// An ordinary character is its own token type. The cast keeps bytes above 127 from turning
// negative where char is signed.
Tok ch(char c) { return {static_cast<unsigned char>(c), 0.0, {}}; }

std::vector<Tok> scan(const std::string& text)
{
    std::istringstream in(text);
    Tokenizer t(&in);
    std::vector<Tok> out;
    // The cap turns a tokenizer that never reports the end into a wrong token count instead of a
    // hang.
    for (int guard = 0; guard < 1000; ++guard) {
        const int type = t.nextToken();
        if (type == TOKEN_END)
            break;
        EXPECT_EQ(type, t.tokenType);
        // Number and text start empty and are filled only for the matching type, because the
        // tokenizer still holds values of earlier tokens: after "size 42" stringValue is still
        // "size".
        Tok k{type, 0.0, {}};
        if (type == TOKEN_NUMBER)
            k.number = t.numberValue;
        if (type == TOKEN_WORD || type == TOKEN_QUOTED)
            k.text = t.stringValue;
        out.push_back(k);
    }
    return out;
}

struct Case {
    const char* name;
    std::string input;
    std::vector<Tok> expected;
};

// Makes the test framework print the case name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.name << '"'; }

} // namespace

class TokenizerCases : public ::testing::TestWithParam<Case> {};

TEST_P(TokenizerCases, ScansTheExpectedTokens)
{
    const Case& c = GetParam();
    const std::vector<Tok> got = scan(c.input);
    // Has to be an ASSERT, since the loop uses one index for both lists.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, c.expected[i].type) << c.name << " token " << i;
        if (c.expected[i].type == TOKEN_NUMBER)
            EXPECT_DOUBLE_EQ(got[i].number, c.expected[i].number) << c.name << " token " << i;
        else
            EXPECT_EQ(got[i].text, c.expected[i].text) << c.name << " token " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenizerCases, ::testing::Values(
    Case{"KeyEqualsNumber", "key = 12.5", {word("key"), ch('='), num(12.5)}},
    Case{"MinusBeforeLetter", "-a", {ch('-'), word("a")}},
    Case{"MinusBeforePoint", "-.5", {ch('-'), ch('.'), num(5)}},
    Case{"DoubleMinus", "--5", {ch('-'), num(-5)}},
    Case{"MinusAtEnd", "-", {ch('-')}},
    Case{"NegativeNumber", "-3.25", {num(-3.25)}},
    Case{"TwoPoints", "3.4.5", {num(3.4)}},
    Case{"MinusInsideNumber", "1-2", {num(1)}},
    Case{"TrailingPoint", "5.", {num(5)}},
    Case{"NoExponents", "1e-005", {num(1), word("e"), num(-5)}},
    Case{"DigitsEndAWord", "abc123", {word("abc"), num(123)}},
    Case{"UnderscoreWord", "TF_L_CONTROL_POINTS", {word("TF_L_CONTROL_POINTS")}},
    Case{"QuotedEndsAtLineBreak", "\"abc\ndef", {quoted("abc"), word("def")}},
    Case{"ApostropheQuote", "'a \"b' c", {quoted("a \"b"), word("c")}},
    Case{"QuotedEndsAtInputEnd", "\"abc", {quoted("abc")}},
    Case{"EmptyQuoted", "\"\" x", {quoted(""), word("x")}},
    Case{"HashComment", "# note\nx", {word("x")}},
    Case{"LineComment", "// note\r\nx", {word("x")}},
    Case{"LineCommentAtEnd", "x // note", {word("x")}},
    Case{"BlockComment", "/* note */x", {word("x")}},
    Case{"ShortestBlockComment", "/*/x", {word("x")}},
    Case{"UnterminatedBlockComment", "x /* never closed", {word("x")}},
    Case{"SlashAlone", "a/b", {word("a"), ch('/'), word("b")}},
    Case{"HighBytesAreWordCharacters", std::string("\xff\x80z"), {word(std::string("\xff\x80z"))}},
    Case{"ControlCharactersAreWhitespace", std::string("a\x01\x1f b", 5), {word("a"), word("b")}},
    Case{"OrdinaryCharacters", ".:,;=", {ch('.'), ch(':'), ch(','), ch(';'), ch('=')}},
    Case{"Empty", "", {}},
    Case{"OnlyWhitespace", " \t\r\n", {}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(Tokenizer, EndOfInputLeavesTheLastTokenVisible)
{
    std::istringstream in("size 42");
    Tokenizer t(&in);
    t.nextToken();
    t.nextToken();
    // The end is reported only through the return value; tokenType and both values stay those of
    // earlier tokens.
    EXPECT_EQ(t.nextToken(), TOKEN_END);
    EXPECT_EQ(t.tokenType, TOKEN_NUMBER);
    EXPECT_EQ(t.numberValue, 42.0);
    EXPECT_EQ(t.stringValue, "size");
    EXPECT_EQ(t.nextToken(), TOKEN_END);
    EXPECT_EQ(t.tokenType, TOKEN_NUMBER);
}

TEST(Tokenizer, ReaderLoopPatternSeesEveryToken)
{
    // Readers loop while the stream is not at EOF and look at tokenType.
    std::istringstream in("a 1 b");
    Tokenizer t(&in);
    std::vector<int> types;
    // Nothing follows the b, so reading it already meets the end and sets EOF. The loop stops
    // after three rounds, with no extra round that would record b twice.
    while (!in.eof()) {
        t.nextToken();
        types.push_back(t.tokenType);
    }
    EXPECT_EQ(types, (std::vector<int>{TOKEN_WORD, TOKEN_NUMBER, TOKEN_WORD}));
}

TEST(Tokenizer, CharacterClassesAreIndexedUnsigned)
{
    // An empty stream is enough, as the table is ready without any token being read.
    std::istringstream in;
    Tokenizer t(&in);
    EXPECT_EQ(t.charClass[255], Tokenizer::ALPHABETIC);
    EXPECT_EQ(t.charClass[static_cast<unsigned char>('-')], Tokenizer::NUMERIC);
    EXPECT_EQ(t.charClass[32], Tokenizer::WHITESPACE);
    EXPECT_EQ(t.charClass[34], Tokenizer::QUOTE);
    EXPECT_EQ(t.charClass[static_cast<unsigned char>('.')], 0);
}

TEST(Tokenizer, NumbersIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string it returned.
    const std::string saved = old ? old : "C";
    // A locale with a decimal comma, where one is installed.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    const std::vector<Tok> got = scan("0.5");
    // Put back before the checks, so that a failing ASSERT cannot leave later tests under the
    // comma locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_DOUBLE_EQ(got[0].number, 0.5) << (switched ? "under a comma locale" : "C locale only");
}

TEST(Tokenizer, HugeAndTinyNumbersStayFinite)
{
    // About 1e400, past the largest double of roughly 1.8e308; it must still come out as one
    // number token.
    const std::vector<Tok> big = scan(std::string(400, '9'));
    ASSERT_EQ(big.size(), 1u);
    EXPECT_TRUE(big[0].number > 1e300);
    // 1e-401 lies below the smallest positive double, so the value becomes 0.
    const std::vector<Tok> tiny = scan("0." + std::string(400, '0') + "1");
    ASSERT_EQ(tiny.size(), 1u);
    EXPECT_EQ(tiny[0].number, 0.0);
}
