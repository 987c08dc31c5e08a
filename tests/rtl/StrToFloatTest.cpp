/*
 * Specifies StrToFloat and TryStrToFloat for decimal text with an optional sign, point and
 * exponent, surrounded only by spaces, read to the nearest double however many digits it has.
 * Subnormals and underflow give a value silently, and overflow raises EOverflow from both
 * functions. Any other text makes StrToFloat raise EConvertError quoting it, and makes
 * TryStrToFloat return false with its output untouched. The separator comes from the settings, and
 * the fixture restores the process-wide ones.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "NumberText.h"
#include "SettingsGuard.h"

namespace {

struct AcceptedCase {
    const char* text;
    double value;
};

// A point needs a digit on at least one side, so "5." and ".5" pass while "." fails. An exponent
// may have leading zeros and any length. A value below the smallest subnormal becomes 0.
const AcceptedCase acceptedCases[] = {
    {"1.5", 1.5},
    {"  1.5   ", 1.5},
    {"+1", 1},
    {"-0.25", -0.25},
    {"5.", 5},
    {".5", 0.5},
    {"-.5", -0.5},
    {"0012", 12},
    {"1E5", 1e5},
    {"1e-5", 1e-5},
    {"1E+5", 1e5},
    {"-2.5E-7", -2.5e-7},
    {"2.E3", 2000},
    {"0.1", 0.1}, // correctly rounded
    {"0.30000000000000004", 0.30000000000000004},
    {"2.2250738585072011e-308", 2.2250738585072011e-308},
    {"1.7976931348623157E308", std::numeric_limits<double>::max()},
    {"4.9E-324", std::numeric_limits<double>::denorm_min()}, // a subnormal, no error
    {"1E-400", 0},                                           // underflow gives zero silently
    {"0E999999", 0},
    {"1E0000000000000000000000001", 10},
};

// Refused: no digits, hex, named non-finite values, an exponent marker without digits, repeated
// points or signs, inner blanks, tabs or newlines even at the ends, grouping marks, a comma under
// the invariant settings, and a character outside ASCII.
const char* const refusedCases[] = {
    "",    " ",   "1,5",   "0x10",  "inf",    "INF",   "nan",   "1e",           "1E+", ".",
    "+",   "-",   "E5",    "e",     "1.5.2",  "1..5",  "1 5",   "\t1",          "1\t", "1\n",
    "--1", "+-1", "1e5.5", "12abc", "1.5e 3", "1_000", "1'000", "\xef\xbc\x91", // fullwidth digit one
};

} // namespace

using StrToFloatTest = SettingsGuardTest;

TEST_F(StrToFloatTest, ReadsDecimalNumbers) {
    for (const AcceptedCase& c : acceptedCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToFloat(c.text, InvariantFormatSettings()), c.value);
        // value starts at -1, which no case expects, so a true result without a write is caught.
        double value = -1;
        EXPECT_TRUE(TryStrToFloat(c.text, value, InvariantFormatSettings()));
        EXPECT_EQ(value, c.value);
    }
    // -0 must keep its sign bit, which EXPECT_EQ cannot see since -0 equals 0.
    EXPECT_TRUE(std::signbit(StrToFloat("-0", InvariantFormatSettings())));
}

TEST_F(StrToFloatTest, RefusesAnyOtherTextWithItsOriginalSpelling) {
    for (const char* text : refusedCases) {
        SCOPED_TRACE(text);
        try {
            StrToFloat(text, InvariantFormatSettings());
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The message quotes the text exactly as given, blanks and raw bytes included.
            EXPECT_EQ(e.Message, "'" + std::string(text) + "' is not a valid floating point value");
        }
        double value = 7;
        EXPECT_FALSE(TryStrToFloat(text, value, InvariantFormatSettings()));
        EXPECT_EQ(value, 7); // left as it was
    }
}

TEST_F(StrToFloatTest, ReadsOnlyTheDecimalSeparatorOfTheSettings) {
    // With ',' in force '.' is no separator at all. Text without a fraction, or with only an
    // exponent, reads the same under either setting.
    FormatSettings().DecimalSeparator = ",";
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    EXPECT_EQ(StrToFloat(" -1,5E3 "), -1500);
    EXPECT_EQ(StrToFloat("2"), 2);
    EXPECT_EQ(StrToFloat("1E-5"), 1e-5);
    EXPECT_THROW(StrToFloat("1.5"), EConvertError);
    EXPECT_THROW(StrToFloat("1,5,0"), EConvertError);
    double value = 0;
    EXPECT_TRUE(TryStrToFloat(",25", value));
    EXPECT_EQ(value, 0.25);
    EXPECT_FALSE(TryStrToFloat("0.25", value));

    TFormatSettings arabic; // U+066B ARABIC DECIMAL SEPARATOR, two bytes in UTF-8
    arabic.DecimalSeparator = "\xd9\xab";
    EXPECT_EQ(StrToFloat("1\xd9\xab"
                         "5",
                         arabic),
              1.5);
    // A separator of several bytes must appear whole; its first byte alone is refused.
    EXPECT_THROW(StrToFloat("1\xd9", arabic), EConvertError);
    EXPECT_THROW(StrToFloat("1.5", arabic), EConvertError);
}

TEST_F(StrToFloatTest, AMagnitudeBeyondTheDoubleRangeOverflows) {
    // 99999e304 is 9.9999e308, above the largest double of about 1.798e308, so overflow is judged
    // on the full value, not on the exponent as written.
    for (const char* text : {"1E309", "-1E309", "1.8e308", "1e99999999999999999999", "99999e304"}) {
        SCOPED_TRACE(text);
        try {
            StrToFloat(text, InvariantFormatSettings());
            ADD_FAILURE() << "accepted";
        } catch (const EOverflow& e) {
            EXPECT_EQ(e.Message, "Floating point overflow");
        }
        double value = 0;
        // Overflow is not a format error, so TryStrToFloat raises it too instead of returning
        // false.
        EXPECT_THROW(TryStrToFloat(text, value, InvariantFormatSettings()), EOverflow);
    }
}

namespace {

// The decimal digits of 5^n.
std::string PowerOfFive(int n) {
    // Schoolbook multiplication by 5 on a digit string stored lowest digit first. Each step
    // multiplies every digit, passes the carry upward, and appends the leftover carry digits. For
    // n = 2 the string goes "1", "5", "52", and is reversed to "25".
    std::string digits = "1"; // least significant first
    for (int k = 0; k < n; ++k) {
        int carry = 0;
        for (char& d : digits) {
            const int v = (d - '0') * 5 + carry;
            d = static_cast<char>('0' + v % 10);
            carry = v / 10;
        }
        for (; carry > 0; carry /= 10)
            digits += static_cast<char>('0' + carry % 10);
    }
    return {digits.rbegin(), digits.rend()};
}

} // namespace

// A number of thousands of digits reads as the nearest double to all of them: the digits far past the
// first few hundred still decide a value that lies just on a rounding boundary.
TEST_F(StrToFloatTest, ANumberOfThousandsOfDigitsIsReadToTheNearestDouble) {
    const std::string zeros(900, '0');
    // Halfway between 0 and the smallest subnormal, in 752 significant digits.
    const std::string fiveTo1075 = PowerOfFive(1075);
    // 5^1075 divided by 10^1075 is 2^-1075, half of denorm_min's 2^-1074. 5^1075 has 752 digits,
    // so zeros pad it to 1075 decimal places.
    const std::string halfTheSmallest = "0." + std::string(1075 - fiveTo1075.size(), '0') + fiveTo1075;
    const double smallest = std::numeric_limits<double>::denorm_min();
    struct Case {
        const char* name;
        std::string text;
        double value;
    } cases[] = {
        // 2^53 + 1 lies halfway between two doubles: ties go to the even one, anything more goes up.
        {"halfway, exactly", "9007199254740993." + zeros, 9007199254740992.0},
        {"halfway and a digit far after", "9007199254740993." + zeros + "1", 9007199254740994.0},
        {"halfway, negative, and a digit far after", "-9007199254740993" + zeros + "1e-901",
         -9007199254740994.0},
        {"just under halfway", "9007199254740992." + std::string(900, '9'), 9007199254740992.0},
        {"half the smallest subnormal", halfTheSmallest, 0.0},
        {"just over half the smallest subnormal", halfTheSmallest + zeros + "1", smallest},
        {"leading zeros", std::string(5000, '0') + "1.5", 1.5},
        {"zeros after the point", "0." + std::string(5000, '0'), 0.0},
        {"underflow far after the point", "0." + std::string(5000, '0') + "1", 0.0},
        {"an exponent of thousands of digits", "1e" + std::string(5000, '0') + "5", 1e5},
        {"a huge exponent after many digits", "0." + zeros + "1e+930", 1e29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact comparison: the nearest double or nothing.
        EXPECT_EQ(StrToFloat(c.text, InvariantFormatSettings()), c.value);
    }
}

// "1" with 400 zeros is 1e400, beyond the double range. 10^-5001 times 10^5400 is 1e399 and
// overflows too. 10^5000 times 10^-5400 is 1e-400 and vanishes to zero, and a negative zero keeps
// its sign.
TEST_F(StrToFloatTest, ManyDigitsOverflowOrVanishWithoutError) {
    EXPECT_THROW(StrToFloat("1" + std::string(400, '0'), InvariantFormatSettings()), EOverflow);
    EXPECT_THROW(StrToFloat("0." + std::string(5000, '0') + "1e5400", InvariantFormatSettings()), EOverflow);
    EXPECT_EQ(StrToFloat("1" + std::string(5000, '0') + "e-5400", InvariantFormatSettings()), 0.0);
    EXPECT_TRUE(std::signbit(StrToFloat("-0." + std::string(5000, '0'), InvariantFormatSettings())));
}
