/*
 * Converts between text and numbers without regard to the locale, using from_chars, to_chars and
 * an integer parser of its own. The read functions skip leading white space and move the caller's
 * pointer past the number only on success, which lets scan chain them along a format. Input must
 * end in a null character, because the parsers look ahead without knowing a length.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

namespace NumberText
{

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

int digitValue(char c, int base)
{
    int d = -1;
    if (c >= '0' && c <= '9')
        d = c - '0';
    else if (c >= 'a' && c <= 'z')
        d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z')
        d = c - 'A' + 10;
    // A digit too large for the base also gives -1, so an 8 ends an octal number.
    return d < base ? d : -1;
}

bool isHexDigit(char c)
{
    return digitValue(c, 16) >= 0;
}

// Whether a number that from_chars found out of range is too large (else too
// small): the position of its first significant digit plus its exponent.
bool tooLarge(const char* p, const char* end)
{
    if (*p == '-' || *p == '+')
        ++p;
    int base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16; // with a binary exponent: the sign of the sum still decides
        p += 2;
    }
    // Digits before the point count from the first non-zero one; if there is none, each zero
    // straight after the point counts -1. So 123.4 gives 3 and 0.001 gives -2.
    long long magnitude = 0;
    bool significant = false;
    for (; p < end && digitValue(*p, base) >= 0; ++p) {
        significant |= *p != '0';
        magnitude += significant;
    }
    if (p < end && *p == '.')
        for (++p; p < end && digitValue(*p, base) >= 0; ++p) {
            if (significant || *p != '0') {
                significant = true;
                continue;
            }
            --magnitude;
        }
    long long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E' || *p == 'p' || *p == 'P')) {
        const char* e = p + 1;
        readInt(e, exponent, 10);
    }
    // readInt may return a saturated exponent, so both parts are clamped before the sum can
    // overflow. 1e400 gives 1 + 400, too large; 1e-400 gives 1 - 400, too small.
    return std::clamp(magnitude, -100000LL, 100000LL) + std::clamp(exponent, -100000LL, 100000LL) > 0;
}

} // namespace

bool readInt(const char*& s, long long& out, int base)
{
    const char* p = s;
    while (isSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The prefix counts only with a hex digit behind it: with base 0, "0xg" reads as octal 0 and
    // stops at the x.
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isHexDigit(p[2]);
    if (base == 0)
        base = hexPrefix ? 16 : p[0] == '0' ? 8 : 10;
    if (base == 16 && hexPrefix)
        p += 2;
    if (digitValue(*p, base) < 0)
        return false;
    // Accumulated negatively, so that LLONG_MIN fits.
    long long value = 0;
    bool saturated = false;
    for (int d; (d = digitValue(*p, base)) >= 0; ++p) {
        // Further digits are still consumed, so the pointer ends behind the whole number.
        if (saturated)
            continue;
        // Tests value * base - d < LLONG_MIN without computing the product. Division rounds
        // negative values towards zero, which keeps the test exact: for base 10 and d = 8 the
        // bound is -922337203685477580.
        if (value < (LLONG_MIN + d) / base) {
            saturated = true;
            value = LLONG_MIN;
            continue;
        }
        value = value * base - d;
    }
    // LLONG_MIN has no positive counterpart, so it turns into LLONG_MAX.
    if (!negative)
        value = value == LLONG_MIN ? LLONG_MAX : -value;
    out = value;
    s = p;
    return true;
}

bool readInt(const char*& s, int& out, int base)
{
    long long wide = 0;
    if (!readInt(s, wide, base))
        return false;
    // Out-of-range values stick to the nearest int instead of wrapping round.
    out = int(std::clamp<long long>(wide, INT_MIN, INT_MAX));
    return true;
}

bool readReal(const char*& s, double& out)
{
    const char* p = s;
    while (isSpace(*p))
        ++p;
    const char* number = p;
    const bool negative = *p == '-';
    // from_chars accepts no leading plus. In "+-5" the plus stays, so the text is refused.
    if (*p == '+' && p[1] != '-')
        ++p;
    const char* end = p + std::strlen(p);
    double value = 0.0;
    std::from_chars_result res{};
    const char* digits = negative ? p + 1 : p;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
        (isHexDigit(digits[2]) || (digits[2] == '.' && isHexDigit(digits[3])))) {
        // from_chars expects hex digits without their 0x, so the prefix is stepped over and the
        // sign applied by hand.
        res = std::from_chars(digits + 2, end, value, std::chars_format::hex);
        if (negative)
            value = -value;
    } else {
        res = std::from_chars(p, end, value, std::chars_format::general);
    }
    if (res.ec == std::errc::invalid_argument)
        return false;
    // from_chars leaves value unset here but still reports where the number ends, so the result is
    // chosen from the text: infinity or zero, with its sign.
    if (res.ec == std::errc::result_out_of_range) {
        value = tooLarge(number, res.ptr) ? HUGE_VAL : 0.0;
        if (negative)
            value = -value;
    }
    out = value;
    s = res.ptr;
    return true;
}

bool readReal(const char*& s, float& out)
{
    const char* p = s;
    double wide = 0.0;
    if (!readReal(p, wide))
        return false;
    // Rounded once from the text where that can be done, as strtof does.
    const char* q = s;
    while (isSpace(*q))
        ++q;
    if (*q == '+' && q[1] != '-')
        ++q;
    float value = 0.0f;
    // Going through double would round twice. A hex text stops this parse at its x, short of p,
    // and an out-of-range one reports an error; both fall back to the double.
    const auto res = std::from_chars(q, p, value, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != p)
        value = std::fabs(wide) > double(FLT_MAX) ? std::copysign(HUGE_VALF, float(std::signbit(wide) ? -1 : 1))
                                                   : float(wide);
    out = value;
    s = p;
    return true;
}

// Outputs are cast unchecked: each pointer must match its conversion in order, long long for %lli,
// int for %i and float for %f. The result counts the values stored, so "%f %f" on "1.5 x" returns
// 1.
int scan(const char* in, const char* fmt, std::initializer_list<void*> outputs)
{
    auto out = outputs.begin();
    int converted = 0;
    while (*fmt) {
        // White space in the format matches any run of it in the input, even an empty one.
        if (isSpace(*fmt)) {
            while (isSpace(*in))
                ++in;
            ++fmt;
            continue;
        }
        if (*fmt == '%' && out != outputs.end()) {
            ++fmt;
            if (std::strncmp(fmt, "lli", 3) == 0) {
                fmt += 3;
                long long v;
                if (!readInt(in, v))
                    return converted;
                *static_cast<long long*>(*out++) = v;
            } else if (*fmt == 'i') {
                ++fmt;
                int v;
                if (!readInt(in, v))
                    return converted;
                *static_cast<int*>(*out++) = v;
            } else if (*fmt == 'f') {
                ++fmt;
                float v;
                if (!readReal(in, v))
                    return converted;
                *static_cast<float*>(*out++) = v;
            } else {
                return converted;
            }
            ++converted;
            continue;
        }
        if (*in != *fmt)
            return converted;
        ++in;
        ++fmt;
    }
    return converted;
}

std::string format(double value, char conversion, int precision)
{
    const std::chars_format kind = conversion == 'e'   ? std::chars_format::scientific
                                   : conversion == 'f' ? std::chars_format::fixed
                                                       : std::chars_format::general;
    // %g with precision 0 means 1 significant digit.
    if (kind == std::chars_format::general && precision == 0)
        precision = 1;
    // The longest fixed double has a sign, 309 digits and a point, leaving room for about 200
    // decimals; a longer result comes back as an empty string.
    char buffer[512];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value, kind, precision);
    if (res.ec != std::errc())
        return std::string();
    return std::string(buffer, res.ptr);
}

// Writes a number without an exponent: 1234567 would be 1.23457e+06 with six digits, so it is
// rewritten in fixed notation as 1234567. Infinities and NaN become 0.
std::string plain(double value)
{
    if (!std::isfinite(value))
        return "0";
    std::string text = format(value, 'g', 6);
    if (text.find('e') == std::string::npos)
        return text;
    if (std::fabs(value) >= 1.0)
        return format(value, 'f', 0);
    // 0.00001 becomes 0.000010000000 and is trimmed back to 0.00001; 1e-20 loses all its decimals
    // and then the point, leaving 0.
    text = format(value, 'f', 12);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace NumberText
