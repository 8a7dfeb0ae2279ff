#pragma once
// Numbers as the program's files and messages hold them, read and written
// the same under every locale. Qt's application object switches the C
// library's number formatting to the user's locale (a decimal comma in
// German), so no reader or writer uses scanf, strtod or printf for numbers:
// they come here, where text is always the "C" notation (from_chars and
// to_chars). Used by the tokenizer (and so every file read through it),
// VOLIO's headers and metadata, the OBJ readers and writers, the clip-plane,
// transfer-function and measurement files and the cell report.
#include <initializer_list>
#include <string>

namespace NumberText
{

// An integer as scanf's %i reads it (base 0) or in the given base: leading
// white space, an optional sign, then "0x" hexadecimal or "0" octal or
// decimal for base 0. Beyond the type the value saturates, as strtol does.
// On success s moves past the digits; on failure s and out stay.
bool readInt(const char*& s, long long& out, int base = 0);
bool readInt(const char*& s, int& out, int base = 0);

// A real as strtod and scanf's %f read it: leading white space, an optional
// sign, decimal or exponent notation, "0x" hexadecimal, inf or nan. Beyond
// the type it reads as an infinity, below it as zero, as strtod does. On
// success s moves past the number; on failure s and out stay.
bool readReal(const char*& s, double& out);
bool readReal(const char*& s, float& out);

// sscanf's matching for the conversions %i (int*), %lli (long long*) and
// %f (float*): a blank in format matches any run of white space, other
// characters must match themselves. Returns the number of fields converted;
// fields after the first mismatch keep their values.
int scan(const char* text, const char* format, std::initializer_list<void*> outputs);

// printf's %.<precision><conversion> for conversion 'g', 'e' or 'f', as in
// the "C" locale ("inf", "nan" included).
std::string format(double value, char conversion = 'g', int precision = 6);

// %g at six significant digits where that needs no exponent, plain decimals
// otherwise (1e-05 as 0.00001, 1e+07 as 10000000), so that the Tokenizer,
// which reads no exponents, reads the value back. Values that are not finite
// have no plain form and are written as 0.
std::string plain(double value);

} // namespace NumberText
