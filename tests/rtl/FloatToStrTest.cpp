/*
 * Fixes the text FloatToStr writes. The value is rounded from its exact binary value to at most 15
 * significant digits, and trailing zeros are dropped. Decimal exponents from -4 to 14 stay in
 * plain notation, while others use E with no plus sign or padding. Zero of either sign is "0",
 * non-finite values are named, and the decimal separator comes from the settings passed or in
 * force.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "NumberText.h"
#include "SettingsGuard.h"

namespace {

struct GeneralCase {
    double value;
    const char* text;
};

// The notation is chosen after rounding. 9.999999999999999e14 rounds to 1.00000000000000 with
// exponent 15, which is past the plain range, so it gives 1E15. 0.0001 has exponent -4 and stays
// plain, while 1e-5 has -5 and does not.
const GeneralCase generalCases[] = {
    {2, "2"},
    {-100, "-100"},
    {2.0 / 3, "0.666666666666667"},
    {973.15, "973.15"},
    {0.209, "0.209"},
    {0.1, "0.1"},
    {0.30000000000000004, "0.3"},             // digits after the 15th dropped
    {1.0000000000000002, "1"},                // trailing zeros dropped
    {1.0000000000000051, "1.00000000000001"}, // a 16th digit of 5 rounds up
    {1.0000000000000049, "1"},
    // Exactly 1.563080450208714999860...: 18 digits give ...71500, so the 15th digit goes up.
    {1.563080450208715, "1.56308045020872"},
    {0.0017730151739158886, "0.00177301517391589"},
    {0.016005273853861048, "0.016005273853861"},
    {4.709725198620838e-08, "4.70972519862084E-8"},
    {0.0001, "0.0001"},
    {9.999999999999999e-05, "0.0001"}, // rounds up into plain notation
    {1e-5, "1E-5"},
    {-2.5e-7, "-2.5E-7"},
    {999999999999999, "999999999999999"},
    {100000000000000, "100000000000000"},
    {1e15, "1E15"},
    {9.999999999999999e14, "1E15"}, // rounds up out of plain notation
    {1.5e20, "1.5E20"},
    {123456789012345678901.0, "1.23456789012346E20"},
    {1e100, "1E100"},
    {std::numeric_limits<double>::max(), "1.79769313486232E308"},
    {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    {0.0, "0"},
    {-0.0, "0"},
    {std::numeric_limits<double>::quiet_NaN(), "NAN"},
    {std::numeric_limits<double>::infinity(), "INF"},
    {-std::numeric_limits<double>::infinity(), "-INF"},
};

} // namespace

using FloatToStrTest = SettingsGuardTest;

TEST_F(FloatToStrTest, WritesGeneralNumberText) {
    for (const GeneralCase& c : generalCases) {
        SCOPED_TRACE(c.text);
        // The settings are passed explicitly, so the process-wide ones play no part here.
        EXPECT_EQ(FloatToStr(c.value, InvariantFormatSettings()), c.text);
    }
}

TEST_F(FloatToStrTest, UsesTheDecimalSeparatorOfTheSettingsInForce) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{0.5, "0,5"}, {-973.15, "-973,15"}, {1.5e20, "1,5E20"}, {2, "2"}, {1e-5, "1E-5"}};
    // Both the one-argument call, which reads the process-wide settings, and the call with Comma()
    // must write ','. Values with no fraction digits, such as 2 and 1E-5, show no separator either
    // way.
    FormatSettings().DecimalSeparator = ",";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), c.text);
        EXPECT_EQ(FloatToStr(c.value, Comma()), c.text);
    }
}

// A rounded exponent below the precision stays plain. 1234.5 to 4 digits is 1235 with exponent 3.
// 123456 becomes 1.235 with exponent 5 and turns to E notation, and 99999 becomes 1.000, whose
// zeros drop, giving 1E5. A precision above 15 acts as 15.
TEST_F(FloatToStrTest, PrecisionShortensTheDigits) {
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {123.456, 4, "123.5"},
        {1234.5, 4, "1235"},
        {0.000123456, 3, "0.000123"},
        {99.96, 3, "100"},
        {-2.0 / 3, 6, "-0.666667"},
        {123456, 4, "1.235E5"},
        {99999, 4, "1E5"},
        {0.0, 5, "0"},
        {2.0 / 3, 15, "0.666666666666667"},
        {2.0 / 3, 99, "0.666666666666667"}, // at most 15 digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStrPrecision(c.value, c.precision, InvariantFormatSettings()), c.text);
    }
}
