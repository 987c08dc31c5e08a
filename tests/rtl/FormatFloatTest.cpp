/*
 * Covers the only two patterns FormatFloat accepts, "0.0" and "0.000E+00". Digits are rounded from
 * the exact binary value with halves going away from zero. The exponent carries a sign and at
 * least two digits, and a result that rounds to zero has no sign. Non-finite values are named, the
 * decimal separator follows the settings, and any other pattern raises EConvertError.
 */
#include <limits>

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "NumberText.h"
#include "SettingsGuard.h"

namespace {

struct PatternCase {
    double value;
    const char* text;
};

} // namespace

using FormatFloatTest = SettingsGuardTest;

TEST_F(FormatFloatTest, OneDecimalRoundsHalvesAwayFromZeroOnTheExactValue) {
    // The rounding is decided by the stored binary value, not the decimal spelling. 0.35 and 0.15
    // are stored just under the half and go down, while 0.05 is stored just over it and goes up.
    const PatternCase cases[] = {
        {812.4, "812.4"},
        {812.45, "812.5"}, // 812.450000000000045...
        {0.05, "0.1"},     // 0.0500000000000000027...
        {0.25, "0.3"},
        {2.25, "2.3"}, // exact halves
        {0.35, "0.3"}, // 0.349999999999999977...
        {0.15, "0.1"},
        {0.04, "0.0"},
        {-0.04, "0.0"}, // no sign once it rounds to zero
        {-0.05, "-0.1"},
        {-0.25, "-0.3"},
        {-812.44, "-812.4"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {9.96, "10.0"},
        {99.95, "100.0"}, // 99.9500000000000028...
        {0.004, "0.0"},
        {10.0, "10.0"},
        {1e20, "100000000000000000000.0"},
        {std::numeric_limits<double>::denorm_min(), "0.0"},
    };
    // 1e20 shows every integer digit is written, with no exponent or grouping, and denorm_min
    // rounds to 0.0.
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFloat("0.0", c.value, InvariantFormatSettings()), c.text);
    }
}

TEST_F(FormatFloatTest, ScientificHasFourDigitsAndATwoDigitSignedExponent) {
    // The mantissa is rounded to four digits and can carry into the exponent: 9.99951 rounds to
    // 10.00 and is written as 1.000E+01.
    const PatternCase cases[] = {
        {2.153e-07, "2.153E-07"},
        {2.1535e-07, "2.154E-07"}, // 2.15350000000000006e-7
        {1.0, "1.000E+00"},
        {0.0, "0.000E+00"},
        {-0.0, "0.000E+00"},
        {9.999e99, "9.999E+99"},
        {9.9995, "9.999E+00"}, // 9.99949999999999939...
        {9.99951, "1.000E+01"},
        {99995, "1.000E+05"}, // an exact half carries into the exponent
        {1.5e300, "1.500E+300"},
        {-2.5e-7, "-2.500E-07"},
        {0.0017730151739158886, "1.773E-03"},
        {std::numeric_limits<double>::denorm_min(), "4.941E-324"},
        {std::numeric_limits<double>::max(), "1.798E+308"},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFloat("0.000E+00", c.value, InvariantFormatSettings()), c.text);
    }
}

TEST_F(FormatFloatTest, WritesTheDecimalSeparatorOfTheSettings) {
    // The first three calls read the process-wide separator. The last passes Comma() and still
    // drops the sign of -0.04 once it rounds to zero.
    FormatSettings().DecimalSeparator = ",";
    EXPECT_EQ(FormatFloat("0.0", 812.44), "812,4");
    EXPECT_EQ(FormatFloat("0.000E+00", 2.153e-07), "2,153E-07");
    EXPECT_EQ(FormatFloat("0.000E+00", 0.0), "0,000E+00");
    EXPECT_EQ(FormatFloat("0.0", -0.04, Comma()), "0,0");
}

TEST_F(FormatFloatTest, NonFiniteValuesAreNamed) {
    // Both patterns give the same names for NaN and the infinities.
    for (const char* pattern : {"0.0", "0.000E+00"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(FormatFloat(pattern, std::numeric_limits<double>::quiet_NaN()), "NAN");
        EXPECT_EQ(FormatFloat(pattern, std::numeric_limits<double>::infinity()), "INF");
        EXPECT_EQ(FormatFloat(pattern, -std::numeric_limits<double>::infinity()), "-INF");
    }
}

TEST_F(FormatFloatTest, OtherPatternsAreRefused) {
    // Only the two exact patterns pass. The empty pattern, more decimals, grouping, a one-digit
    // exponent and a lowercase e are each refused.
    for (const char* pattern : {"", "0.00", "#,##0.0", "0.0E+00", "0.000e+00"}) {
        SCOPED_TRACE(pattern);
        EXPECT_THROW(FormatFloat(pattern, 1.0), EConvertError);
    }
}
