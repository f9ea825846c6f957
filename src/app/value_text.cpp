/*
 * Turns doubles into display texts and parses texts back into numbers. SetVal prints a fixed
 * number of decimals padded to five characters. MFTStr imitates general, exponent and fixed float
 * formats by first rounding to significant digits through toDecimal. IsVal, GetVal and GetValue
 * accept a decimal comma before a strict grammar check in parseDecimal. Non-finite values print as
 * NAN, INF or -INF, and no function keeps state.
 */
#include "app/value_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace taviron {

namespace {

constexpr std::string_view Degree = "\xC2\xB0";            // °
constexpr std::string_view MicronSq = "\xC2\xB5m\xC2\xB2"; // µm²
constexpr std::string_view Micron = "\xC2\xB5m";           // µm

std::string nonFinite(double r) {
    if (std::isnan(r)) return "NAN";
    return r < 0 ? "-INF" : "INF";
}

// A "-" in front of a text that shows only zeros (a tiny negative value rounded away) is noise.
void dropNegativeZero(std::string& s) {
    if (s.empty() || s[0] != '-') return;
    // E.g. "-0.00" from -0.001 at two decimals becomes "0.00", while "-0.01" keeps its sign.
    if (s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
}

std::string toFixed(double r, int decimals) {
    // Wide enough for any fixed double with up to 18 decimals, since the largest double has 309
    // integer digits.
    std::array<char, 400> buf{};
    auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), r, std::chars_format::fixed, decimals);
    std::string s(buf.data(), res.ptr);
    dropNegativeZero(s);
    return s;
}

// Decimal digits of a value rounded to 'precision' significant digits:
// value = 0.d1d2d3... x 10^exp.
struct Decimal {
    bool negative = false;
    std::string digits; // empty for zero
    int exp = 0;
};

// Splits a scientific to_chars result into digits and exponent; e.g. 1234.5 at precision 3 prints
// as 1.23e+03, giving digits "123" and exp 4. Zero returns empty digits with only the sign kept.
Decimal toDecimal(double v, int precision) {
    Decimal d;
    d.negative = std::signbit(v);
    if (v == 0) return d;
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(v),
                             std::chars_format::scientific, precision - 1);
    std::string_view s(buf.data(), static_cast<size_t>(res.ptr - buf.data()));
    const size_t e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') d.digits += s[i];
    int exponent = 0;
    std::string_view es = s.substr(e + 1);
    if (!es.empty() && es[0] == '+') es.remove_prefix(1);
    std::from_chars(es.data(), es.data() + es.size(), exponent);
    d.exp = exponent + 1;
    return d;
}

std::string exponentText(int e, int minDigits, bool alwaysSign) {
    std::string s = e < 0 ? "-" : (alwaysSign ? "+" : "");
    std::string n = std::to_string(std::abs(e));
    if (static_cast<int>(n.size()) < minDigits)
        n.insert(0, static_cast<size_t>(minDigits) - n.size(), '0');
    return s + n;
}

std::string formatGeneral(double v, int precision, int digits) {
    Decimal d = toDecimal(v, precision);
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty()) return "0";
    std::string s = d.negative ? "-" : "";
    if (d.exp > precision || d.exp < -4) {
        s += d.digits[0];
        if (d.digits.size() > 1) s += "." + d.digits.substr(1);
        return s + "E" + exponentText(d.exp - 1, digits, false);
    }
    if (d.exp <= 0) return s + "0." + std::string(static_cast<size_t>(-d.exp), '0') + d.digits;
    const auto intDigits = static_cast<size_t>(d.exp);
    if (d.digits.size() <= intDigits)
        return s + d.digits + std::string(intDigits - d.digits.size(), '0');
    return s + d.digits.substr(0, intDigits) + "." + d.digits.substr(intDigits);
}

// Trailing zeros stay and the exponent is always signed; zero prints as precision zeros without
// sign, e.g. precision 3 and digits 2 give "0.00E+00".
std::string formatExponent(double v, int precision, int digits) {
    Decimal d = toDecimal(v, precision);
    std::string mant =
        d.digits.empty() ? std::string(static_cast<size_t>(precision), '0') : d.digits;
    std::string s = d.negative && !d.digits.empty() ? "-" : "";
    s += mant[0];
    if (mant.size() > 1) s += "." + mant.substr(1);
    return s + "E" + exponentText(d.digits.empty() ? 0 : d.exp - 1, digits, true);
}

// If the integer part alone needs more than precision digits, the general form is used. If the
// requested decimals fit within the significant digits, the value is printed at those decimals.
// Otherwise the significant digits are padded with zeros, e.g. 1.23456 at precision 3 and 5
// decimals gives "1.23000".
std::string formatFixed(double v, int precision, int digits) {
    Decimal d = toDecimal(v, precision);
    if (d.exp > precision) return formatGeneral(v, precision, 0);
    if (d.digits.empty() || digits < precision - d.exp)
        return toFixed(v, digits); // one rounding at the requested decimals
    // The significant digits run out before the requested decimals: fill with zeros.
    std::string s = d.negative ? "-" : "";
    std::string intPart, frac;
    if (d.exp <= 0) {
        intPart = "0";
        frac = std::string(static_cast<size_t>(-d.exp), '0') + d.digits;
    } else {
        intPart = d.digits.substr(0, static_cast<size_t>(d.exp));
        frac = d.digits.substr(static_cast<size_t>(d.exp));
    }
    frac.resize(static_cast<size_t>(digits), '0');
    s += intPart;
    if (digits > 0) s += "." + frac;
    dropNegativeZero(s);
    return s;
}

void replaceFirst(std::string& s, std::string_view what, std::string_view with) {
    const size_t p = s.find(what);
    if (p != std::string::npos) s.replace(p, what.size(), with);
}

// Plain decimal number: [blanks][sign]digits[.digits][(e|E)[sign]digits], nothing after it.
bool parseDecimal(std::string_view s, double& v) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    const size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mant = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        ++i;
        ++mant;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++mant;
        }
    }
    // At least one mantissa digit is needed, so "." or "-" alone fail while ".5" and "5." pass.
    if (mant == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    // Any trailing text, trailing blanks included, rejects the whole string.
    if (i != s.size()) return false;
    std::string_view num = s.substr(start);
    bool negative = false;
    // std::from_chars refuses a leading '+', so the sign is taken off here and applied afterwards.
    if (num[0] == '+' || num[0] == '-') {
        negative = num[0] == '-';
        num.remove_prefix(1);
    }
    double r = 0;
    auto res = std::from_chars(num.data(), num.data() + num.size(), r, std::chars_format::general);
    // An overflowing exponent such as 1e999 fails here instead of becoming infinity.
    if (res.ec != std::errc() || res.ptr != num.data() + num.size() || !std::isfinite(r))
        return false;
    v = negative ? -r : r;
    return true;
}

} // namespace

// With digits 0 the value is rounded to an integer in the current rounding mode and not padded.
// 1..3 give that many decimals and anything else gives four. Short texts get leading blanks, e.g.
// 1.5 at one decimal becomes "  1.5".
std::string SetVal(int digits, double r) {
    if (!std::isfinite(r)) return nonFinite(r);
    if (digits == 0) return toFixed(std::nearbyint(r), 0);
    const int decimals = (digits >= 1 && digits <= 3) ? digits : 4;
    std::string s = toFixed(r, decimals);
    if (s.size() < 5) s.insert(0, 5 - s.size(), ' ');
    return s;
}

bool IsVal(std::string_view s, double& v) {
    std::string t(s);
    // Only the first comma and the first of each sign are removed; µm² goes before µm so that no
    // stray ² is left.
    replaceFirst(t, ",", ".");
    replaceFirst(t, Degree, "");
    replaceFirst(t, "%", "");
    replaceFirst(t, MicronSq, "");
    replaceFirst(t, Micron, "");
    return parseDecimal(t, v);
}

// Any rejected text reads as 0, indistinguishable from a real zero.
double GetVal(std::string_view s) {
    double v = 0;
    return IsVal(s, v) ? v : 0.0;
}

// Unlike IsVal, no unit signs are stripped, so "12µm" fails here.
bool GetValue(std::string_view text, double& v) {
    std::string t(text);
    replaceFirst(t, ",", ".");
    return parseDecimal(t, v);
}

std::string MFTStr(FloatFormat format, int precision, int digits, double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    precision = precision < 1 ? 1 : (precision > 15 ? 15 : precision);
    switch (format) {
    case ffExponent:
        return formatExponent(value, precision, digits < 0 ? 0 : (digits > 4 ? 4 : digits));
    case ffFixed:
        return formatFixed(value, precision, digits < 0 ? 0 : (digits > 18 ? 18 : digits));
    case ffGeneral:
    default:
        return formatGeneral(value, precision, digits < 0 ? 0 : (digits > 4 ? 4 : digits));
    }
}

std::string realToProfileText(double v) {
    if (!std::isfinite(v)) return nonFinite(v);
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific);
    return std::string(buf.data(), res.ptr);
}

// Leading blanks and a sign are accepted, but a digit must follow the sign and nothing may follow
// the digits. Values outside the 32-bit range fail.
bool textToInt(std::string_view s, int& v) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    if (i == s.size() || s[i] < '0' || s[i] > '9') return false;
    long long r = 0;
    auto res = std::from_chars(s.data() + i, s.data() + s.size(), r, 10);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
    r = negative ? -r : r;
    if (r < INT32_MIN || r > INT32_MAX) return false;
    v = static_cast<int>(r);
    return true;
}

} // namespace taviron
