#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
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

// Enough significant digits to round any decimal to the nearest double: every halfway point between two
// doubles, and every double, has at most 767 of them.
constexpr std::size_t SignificantDigitsKept = 800;
// Beyond this any exponent gives infinity or zero, whatever the digits before it.
constexpr std::int64_t ExponentBound = 1'000'000'000'000;

// The decimal number's value spelled for strtod in at most SignificantDigitsKept digits and a sticky "1"
// when a digit left out is not zero: it lies on the same side of every rounding boundary as the number
// itself, so it rounds to the same double, however many digits the text holds.
std::string Spelled(bool negative, std::string_view integerDigits, std::string_view fractionDigits,
                    std::int64_t exponent) {
    std::string spelled(negative ? "-0." : "0.");
    const std::string_view parts[] = {integerDigits, fractionDigits};
    std::int64_t leadingZeros = 0;
    std::size_t digitsKept = 0;
    bool significant = false;
    bool nonZeroLeftOut = false;
    for (const std::string_view part : parts) {
        std::size_t i = 0;
        if (!significant) {
            i = std::min(part.find_first_not_of('0'), part.size());
            leadingZeros += static_cast<std::int64_t>(i);
            significant = i < part.size();
        }
        const std::size_t kept = std::min(part.size() - i, SignificantDigitsKept - digitsKept);
        spelled.append(part.substr(i, kept));
        digitsKept += kept;
        nonZeroLeftOut = nonZeroLeftOut || part.find_first_not_of('0', i + kept) != std::string_view::npos;
    }
    if (!significant)
        return negative ? "-0" : "0";
    if (nonZeroLeftOut)
        spelled += '1';
    // 0.<digits> times ten to the power of the integer digits after the leading zeros, plus the exponent.
    const std::int64_t scale = static_cast<std::int64_t>(integerDigits.size()) - leadingZeros + exponent;
    return spelled + "e" + std::to_string(scale);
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

    std::size_t i = 0;
    const bool negative = i < number.size() && number[i] == '-';
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
        ++i;
    const auto digitsFrom = [&](std::size_t& at) {
        const std::size_t start = at;
        while (at < number.size() && IsDigit(number[at]))
            ++at;
        return number.substr(start, at - start);
    };
    const std::string_view integerDigits = digitsFrom(i);
    std::string_view fractionDigits;
    if (!separator.empty() && number.substr(i, separator.size()) == separator) {
        i += separator.size();
        fractionDigits = digitsFrom(i);
    }
    if (integerDigits.empty() && fractionDigits.empty())
        return false;
    std::int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'E' || number[i] == 'e')) {
        ++i;
        const bool negativeExponent = i < number.size() && number[i] == '-';
        if (i < number.size() && (number[i] == '+' || number[i] == '-'))
            ++i;
        const std::string_view exponentDigits = digitsFrom(i);
        if (exponentDigits.empty())
            return false;
        for (const char digit : exponentDigits)
            exponent = std::min(exponent * 10 + (digit - '0'), ExponentBound);
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != number.size())
        return false;

    const double result = CLocaleToDouble(Spelled(negative, integerDigits, fractionDigits, exponent));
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
        throw EConvertError(BoundedMessage("'", text, "' is not a valid floating point value"));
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
    throw EConvertError(BoundedMessage("'", text, "' is not a valid integer value"));
}
