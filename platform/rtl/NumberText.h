#pragma once
// Number to text and text to number, by the run time's rules.

#include <cstdint>
#include <string>
#include <string_view>

#include "FormatSettings.h"

// General number text, precision 15 (rounded from the 18-digit extended expansion):
// "0", "NAN", "INF", "-INF", plain notation for 1E-4 <= |v| < 1E15, else "1.5E20" / "1E-5".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& settings);

// As FloatToStr, but with at most `precision` significant digits (1..15); used to shorten a display.
// The exponent form starts once the rounded value reaches 10^precision (123456 at 4 digits is "1.235E5").
std::string FloatToStrPrecision(double value, int precision, const TFormatSettings& settings);

// The patterns "0.0" and "0.000E+00" (halves away from zero). Other patterns raise EConvertError.
std::string FormatFloat(std::string_view pattern, double value);
std::string FormatFloat(std::string_view pattern, double value, const TFormatSettings& settings);

// Decimal number: blanks (U+0020) around are ignored; optional sign, digits with at most one decimal
// separator, optional exponent. Anything else raises EConvertError
// "'%s' is not a valid floating point value". A magnitude beyond the double range raises EOverflow.
double StrToFloat(std::string_view text);
double StrToFloat(std::string_view text, const TFormatSettings& settings);
// False instead of EConvertError, leaving value as it was; still raises EOverflow beyond the double range.
bool TryStrToFloat(std::string_view text, double& value);
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings);

// Decimal integer with optional sign in the signed 32-bit range; else EConvertError
// "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// Decimal digits of an unsigned 64-bit value.
std::string UIntToStr(std::uint64_t value);
