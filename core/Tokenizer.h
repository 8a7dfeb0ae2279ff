#pragma once
// The lexical scanner behind every text file the program reads (settings,
// metadata, surface lists, transfer functions, measurements): words, numbers
// without exponents, quoted strings and single characters, with '#', '//'
// and '/* */' comments skipped. It knows no keywords and never owns its stream.
#include <deque>
#include <istream>
#include <string>

enum TokenType {
    TOKEN_END = -1,
    TOKEN_NUMBER = -2,
    TOKEN_WORD = -3,
    TOKEN_QUOTED = -4,
};

class Tokenizer
{
public:
    enum CharClass : unsigned char { WHITESPACE = 1, NUMERIC = 2, ALPHABETIC = 4, QUOTE = 8 };

    explicit Tokenizer(std::istream* input);
    virtual ~Tokenizer();

    // Scans the next token; at end of input returns TOKEN_END and leaves
    // tokenType, numberValue and stringValue as they were.
    int nextToken();

    std::istream* input;
    unsigned char charClass[256];
    int tokenType = 0;
    double numberValue = 0.0;
    std::string stringValue;

private:
    bool is(int c, unsigned char cls) const { return charClass[static_cast<unsigned char>(c)] & cls; }
};

// One token, kept so that it can be pushed back.
struct Token
{
    int type = TOKEN_END;
    double number = 0.0;
    std::string text;
};

// The Tokenizer with push-back, so that an exponent, which the Tokenizer
// splits into a number, the word "e" (or "E") and a signed integer, reads
// as one value. Files written with %g hold such values.
class TokenStream
{
public:
    explicit TokenStream(std::istream* in) : tokenizer(in) {}

    Token next();
    void pushBack(const Token& t) { pending.push_front(t); }

    // A number, with its exponent when one follows. False when the token at
    // this place is no number (it is used up, as every value place uses one).
    bool number(double& out);

private:
    Tokenizer tokenizer;
    std::deque<Token> pending;
};
