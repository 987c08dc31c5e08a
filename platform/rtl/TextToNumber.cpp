#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "Exceptions.h"
#include "NumberText.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The number in the C locale's spelling, whatever the process locale is.
double CLocaleToDouble(const std::string& text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// False when the text is no decimal number; raises EOverflow beyond the double range.
bool ParseDecimalNumber(std::string_view text, const TFormatSettings& settings, double& value) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    const std::string_view number = text.substr(begin, end - begin);
    const std::string_view separator = settings.DecimalSeparator;

    std::string spelled; // sign, digits, "." and exponent for strtod
    spelled.reserve(number.size() + 1);
    std::size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        spelled += number[i++];
    bool separatorSeen = false;
    bool mantissaDigitSeen = false;
    while (i < number.size()) {
        if (IsDigit(number[i])) {
            spelled += number[i++];
            mantissaDigitSeen = true;
        } else if (!separatorSeen && !separator.empty() && number.substr(i, separator.size()) == separator) {
            spelled += '.';
            i += separator.size();
            separatorSeen = true;
        } else {
            break;
        }
    }
    if (!mantissaDigitSeen)
        return false;
    if (i < number.size() && (number[i] == 'E' || number[i] == 'e')) {
        spelled += 'e';
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            spelled += number[i++];
        bool exponentDigitSeen = false;
        while (i < number.size() && IsDigit(number[i])) {
            spelled += number[i++];
            exponentDigitSeen = true;
        }
        if (!exponentDigitSeen)
            return false;
    }
    if (i != number.size())
        return false;

    const double result = CLocaleToDouble(spelled);
    if (std::isinf(result))
        RaiseOverflow();
    value = result; // an underflow gives 0 or a subnormal, silently
    return true;
}

} // namespace

double StrToFloat(std::string_view text) {
    return StrToFloat(text, FormatSettings());
}

double StrToFloat(std::string_view text, const TFormatSettings& settings) {
    double value = 0;
    if (!ParseDecimalNumber(text, settings, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
    return value;
}

bool TryStrToFloat(std::string_view text, double& value) {
    return TryStrToFloat(text, value, FormatSettings());
}

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
    return ParseDecimalNumber(text, settings, value);
}

std::int32_t StrToInt(std::string_view text) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        ++i;
    // Accumulates the magnitude, stopping as soon as it leaves the range.
    constexpr std::int64_t limit = 2147483648; // magnitude of the smallest value
    std::int64_t magnitude = 0;
    bool valid = i < text.size();
    for (; valid && i < text.size(); ++i) {
        if (!IsDigit(text[i]) || (magnitude = magnitude * 10 + (text[i] - '0')) > limit)
            valid = false;
    }
    if (valid && (negative || magnitude < limit))
        return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}
