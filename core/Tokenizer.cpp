/*
 * Splits a text stream into tokens by looking bytes up in a table of class bits, and adds
 * push-back and exponents on top. nextToken takes one byte past any white space and lets its class
 * choose the branch; the number and word branches peek before taking more, so the byte that ends
 * them stays for the next call. Its results stay in shared fields until overwritten, so
 * TokenStream copies them into a Token before scanning on.
 */
#include "Tokenizer.h"

#include "NumberText.h"

#include <cmath>

Tokenizer::Tokenizer(std::istream* in) : input(in)
{
    for (int i = 0; i < 256; ++i)
        charClass[i] = 0;
    for (int i = 0; i <= 32; ++i)
        charClass[i] |= WHITESPACE;
    for (int c = '0'; c <= '9'; ++c)
        charClass[c] |= NUMERIC;
    charClass[static_cast<unsigned char>('-')] |= NUMERIC;
    for (int c = 'a'; c <= 'z'; ++c)
        charClass[c] |= ALPHABETIC;
    for (int c = 'A'; c <= 'Z'; ++c)
        charClass[c] |= ALPHABETIC;
    charClass[static_cast<unsigned char>('_')] |= ALPHABETIC;
    // Bytes from 128 up count as letters, so UTF-8 text outside ASCII stays within one word.
    for (int c = 128; c < 256; ++c)
        charClass[c] |= ALPHABETIC;
    charClass[34] |= QUOTE;
    charClass[39] |= QUOTE;
}

Tokenizer::~Tokenizer() = default;

namespace {

// Value of the longest leading "[-]digits[.digits]" of text (a token holds
// nothing else a real could take); 0 when there is none.
double leadingNumber(const std::string& text)
{
    const char* p = text.c_str();
    double value = 0.0;
    NumberText::readReal(p, value);
    return value;
}

} // namespace

int Tokenizer::nextToken()
{
    std::istream& in = *input;
    constexpr int eof = std::char_traits<char>::eof();
    for (;;) {
        int c = in.get();
        // End of input is tested before is() is asked: cast to unsigned char, -1 becomes 255,
        // which the table calls a letter.
        if (c == eof)
            return TOKEN_END;
        while (is(c, WHITESPACE)) {
            c = in.get();
            if (c == eof)
                return TOKEN_END;
        }

        if (is(c, NUMERIC)) {
            if (c == '-') {
                const int next = in.peek();
                // A minus starts a number only right before a digit: "--5" gives the token '-' and
                // then the number -5.
                if (next == eof || !is(next, NUMERIC) || next == '-') {
                    tokenType = '-';
                    return tokenType;
                }
            }
            std::string text(1, char(c));
            for (;;) {
                const int next = in.peek();
                if (next == eof || !(is(next, NUMERIC) || next == '.'))
                    break;
                text += char(in.get());
            }
            numberValue = leadingNumber(text);
            tokenType = TOKEN_NUMBER;
            return tokenType;
        }

        // Digits are not in this class, so "ab12" gives the word "ab" and then the number 12.
        if (is(c, ALPHABETIC)) {
            std::string text(1, char(c));
            for (;;) {
                const int next = in.peek();
                if (next == eof || !is(next, ALPHABETIC))
                    break;
                text += char(in.get());
            }
            stringValue = text;
            tokenType = TOKEN_WORD;
            return tokenType;
        }

        if (is(c, QUOTE)) {
            const int q = c;
            std::string text;
            for (;;) {
                const int next = in.get();
                // Only the same quote character closes the string, so the other kind may stand
                // inside it. A line end closes it too, and a backslash has no special meaning.
                if (next == eof || next == q || next == '\r' || next == '\n')
                    break;
                text += char(next);
            }
            stringValue = text;
            tokenType = TOKEN_QUOTED;
            return tokenType;
        }

        if (c == '#') {
            for (;;) {
                const int next = in.get();
                if (next == eof || next == '\n' || next == '\r')
                    break;
            }
            continue;
        }

        if (c == '/') {
            const int next = in.peek();
            if (next == '/') {
                in.get();
                int d;
                do {
                    d = in.get();
                } while (d != eof && d != '\n' && d != '\r');
                if (d == eof)
                    return TOKEN_END;
                continue;
            }
            if (next == '*') {
                in.get();
                int prev = '*'; // the star right after the slash counts
                for (;;) {
                    const int d = in.get();
                    if (d == eof)
                        return TOKEN_END;
                    if (d == '/' && prev == '*')
                        break;
                    prev = d;
                }
                continue;
            }
        }

        // Single characters keep their byte value, 0 to 255, and so cannot collide with the
        // negative TokenType values.
        tokenType = static_cast<unsigned char>(c);
        return tokenType;
    }
}

Token TokenStream::next()
{
    if (!pending.empty()) {
        Token t = pending.front();
        pending.pop_front();
        return t;
    }
    Token t;
    t.type = tokenizer.nextToken();
    // Only the field that belongs to the type is copied; the other may still hold the value of an
    // earlier token.
    if (t.type == TOKEN_NUMBER)
        t.number = tokenizer.numberValue;
    else if (t.type == TOKEN_WORD || t.type == TOKEN_QUOTED)
        t.text = tokenizer.stringValue;
    return t;
}

// "1.5e-3" arrives as 1.5, "e" and -3 and becomes 1.5 * 0.001 = 0.0015; in "1e+06" the plus is a
// token of its own. An exponent must be whole: "2e1.5" gives 2 and leaves the rest unread. out is
// written only on success.
bool TokenStream::number(double& out)
{
    const Token t = next();
    if (t.type != TOKEN_NUMBER)
        return false;
    double value = t.number;
    const Token e = next();
    if (e.type == TOKEN_WORD && (e.text == "e" || e.text == "E")) {
        Token s = next();
        Token plus;
        const bool hadPlus = s.type == '+';
        if (hadPlus) {
            plus = s;
            s = next();
        }
        if (s.type == TOKEN_NUMBER && s.number == std::trunc(s.number)) {
            value *= std::pow(10.0, s.number);
        } else {
            // pushBack puts a token at the front, so the last one read goes back first; next()
            // then returns e, the plus and s in their original order.
            pushBack(s);
            if (hadPlus)
                pushBack(plus);
            pushBack(e);
        }
    } else {
        pushBack(e);
    }
    out = value;
    return true;
}
