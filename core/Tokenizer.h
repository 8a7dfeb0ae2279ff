#pragma once
// The lexical scanner behind every text file the program reads (settings,
// metadata, surface lists, transfer functions, measurements): words, numbers
// without exponents, quoted strings and single characters, with '#', '//'
// and '/* */' comments skipped. It knows no keywords and never owns its stream.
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
