#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "Exceptions.h"
#include "NumberText.h"

namespace {

// A positive finite value as significant digits: value = d1.d2d3... * 10^exponent.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

DecimalDigits ScientificDigits(long double magnitude, int fractionDigits) {
    // Enough room for the 767 significant digits of a double plus sign and exponent.
    char buffer[1024];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, fractionDigits);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    DecimalDigits decimal;
    decimal.digits.reserve(e);
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            decimal.digits += text[i];
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    decimal.exponent);
    return decimal;
}

// The 18 significant digits of the extended expansion. A double converts to long double exactly, so
// the correctly rounded 18-digit text of that long double is the expansion.
DecimalDigits ExtendedDigits(double magnitude) {
    return ScientificDigits(static_cast<long double>(magnitude), 17);
}

// Every digit of the exact binary value: a double never has more than 767 significant digits.
DecimalDigits ExactDigits(double magnitude) {
    return ScientificDigits(static_cast<long double>(magnitude), 780);
}

// Keeps the first `keep` digits (keep may be 0: only the carry survives), rounding up when the first
// dropped digit is 5 or more. The carry out of the first digit moves the exponent.
void RoundDigits(DecimalDigits& decimal, int keep) {
    if (keep < 0) {
        decimal.digits.clear();
        return;
    }
    const auto kept = static_cast<std::size_t>(keep);
    if (decimal.digits.size() <= kept)
        return;
    const bool roundUp = decimal.digits[kept] >= '5';
    decimal.digits.resize(kept);
    if (!roundUp)
        return;
    for (std::size_t i = kept; i-- > 0;) {
        if (decimal.digits[i] != '9') {
            ++decimal.digits[i];
            return;
        }
        decimal.digits[i] = '0';
    }
    decimal.digits.insert(decimal.digits.begin(), '1');
    decimal.digits.resize(std::max<std::size_t>(kept, 1));
    ++decimal.exponent;
}

void DropTrailingZeros(std::string& digits) {
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

bool AllZero(const std::string& digits) {
    return digits.find_first_not_of('0') == std::string::npos;
}

std::string NonFiniteText(double value) {
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

std::string GeneralText(double value, int precision, const TFormatSettings& settings) {
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (value == 0)
        return "0";
    DecimalDigits decimal = ExtendedDigits(std::fabs(value));
    RoundDigits(decimal, precision);
    DropTrailingZeros(decimal.digits);

    std::string text = value < 0 ? "-" : "";
    const std::string& digits = decimal.digits;
    const int exponent = decimal.exponent; // of the rounded value
    if (exponent >= -4 && exponent < precision) {
        if (exponent < 0) {
            text += '0';
            text += settings.DecimalSeparator;
            text.append(static_cast<std::size_t>(-exponent - 1), '0');
            text += digits;
        } else {
            const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
            if (digits.size() <= integerDigits) {
                text += digits;
                text.append(integerDigits - digits.size(), '0');
            } else {
                text.append(digits, 0, integerDigits);
                text += settings.DecimalSeparator;
                text.append(digits, integerDigits);
            }
        }
        return text;
    }
    text += digits[0];
    if (digits.size() > 1) {
        text += settings.DecimalSeparator;
        text.append(digits, 1);
    }
    text += 'E';
    text += std::to_string(exponent);
    return text;
}

// "0.0": at least one integer digit, one decimal.
std::string OneDecimalText(double value, const TFormatSettings& settings) {
    DecimalDigits decimal;
    if (value != 0) {
        decimal = ExactDigits(std::fabs(value));
        RoundDigits(decimal, decimal.exponent + 2); // down to the tenths
    }
    if (AllZero(decimal.digits))
        return "0" + settings.DecimalSeparator + "0";
    // Digits from 10^exponent down to 10^-1.
    std::string tenths = decimal.digits;
    tenths.resize(static_cast<std::size_t>(decimal.exponent + 2), '0');
    std::string text = value < 0 ? "-" : "";
    if (tenths.size() == 1)
        text += '0';
    else
        text.append(tenths, 0, tenths.size() - 1);
    text += settings.DecimalSeparator;
    text += tenths.back();
    return text;
}

// "0.000E+00": four significant digits, signed exponent of at least two digits.
std::string ScientificText(double value, const TFormatSettings& settings) {
    if (value == 0)
        return "0" + settings.DecimalSeparator + "000E+00";
    DecimalDigits decimal = ExactDigits(std::fabs(value));
    RoundDigits(decimal, 4);
    decimal.digits.resize(4, '0');
    std::string text = value < 0 ? "-" : "";
    text += decimal.digits[0];
    text += settings.DecimalSeparator;
    text.append(decimal.digits, 1);
    text += decimal.exponent < 0 ? "E-" : "E+";
    const int exponentMagnitude = std::abs(decimal.exponent);
    if (exponentMagnitude < 10)
        text += '0';
    text += std::to_string(exponentMagnitude);
    return text;
}

} // namespace

std::string FloatToStr(double value) {
    return FloatToStr(value, FormatSettings());
}

std::string FloatToStr(double value, const TFormatSettings& settings) {
    return GeneralText(value, 15, settings);
}

std::string FloatToStrPrecision(double value, int precision, const TFormatSettings& settings) {
    return GeneralText(value, std::clamp(precision, 1, 15), settings);
}

std::string FormatFloat(std::string_view pattern, double value) {
    return FormatFloat(pattern, value, FormatSettings());
}

std::string FormatFloat(std::string_view pattern, double value, const TFormatSettings& settings) {
    const bool oneDecimal = pattern == "0.0";
    if (!oneDecimal && pattern != "0.000E+00")
        throw EConvertError("Format '" + std::string(pattern) + "' invalid or incompatible with argument");
    if (!std::isfinite(value))
        return NonFiniteText(value);
    return oneDecimal ? OneDecimalText(value, settings) : ScientificText(value, settings);
}

std::string UIntToStr(std::uint64_t value) {
    return std::to_string(value);
}
