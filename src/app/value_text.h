#pragma once
// Numbers to texts and texts to numbers for everything shown, typed, written to configuration
// files or sent to clients. None of this depends on the process locale: output always uses a
// point, input accepts a point or a comma.

#include <string>
#include <string_view>

namespace taviron {

// Standard display text of a number.
//   digits 0:      rounded to an integer (halves to even)
//   digits 1..3:   that many decimals, right-aligned in 5 characters (longer texts are not cut)
//   other digits:  as 1..3 with 4 decimals
// Non-finite values give "NAN", "INF" or "-INF".
std::string SetVal(int digits, double r);

// Number in a text typed or shown: the first "," becomes ".", then the first "°", "%", "µm²"
// and "µm" are removed, then the rest must be a plain decimal number (leading blanks, a sign and
// an exponent allowed; trailing blanks are not). IsVal tells whether it was one.
bool IsVal(std::string_view s, double& v);
// Like IsVal; a text that is no number gives 0.
double GetVal(std::string_view s);

// An edit's text as a number: only the first "," is replaced; no unit text is removed.
bool GetValue(std::string_view text, double& v);

// Float formats of MFTStr.
enum FloatFormat : int {
    ffGeneral = 0,  // shortest of fixed and scientific, trailing zeros removed
    ffExponent = 1, // d.ddd...E+dddd; precision digits, 'digits' = minimum exponent digits
    ffFixed = 2,    // ddd.ddd; 'digits' decimals; scientific when the integer part needs more
                    // than 'precision' digits
};

// A number with the given format, precision (significant digits, 1..15) and digits, always with
// a decimal point.
std::string MFTStr(FloatFormat format, int precision, int digits, double value);

// Real number as written into configuration files: scientific notation that reads back to the
// same double with IsVal.
std::string realToProfileText(double v);

// Integer text as read by a plain integer conversion: optional blanks and sign, then digits and
// nothing else. Returns false (and leaves v) for anything else or an overflow.
bool textToInt(std::string_view s, int& v);

} // namespace taviron
