/*
 * Checks that StrToInt accepts only an optional sign followed by decimal digits whose value fits
 * in 32 bits, with any number of leading zeros. Everything else, including blanks, prefixes,
 * fractions, exponents and out-of-range values, raises EConvertError quoting the text. UIntToStr
 * is checked on 64-bit values written in plain decimal.
 */
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "NumberText.h"

TEST(StrToIntTest, ReadsSignedDecimalIntegersInThe32BitRange) {
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"0", 0},
        {"17", 17},
        {"+5", 5},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"00000000000000000000042", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.value);
    }
}

TEST(StrToIntTest, RefusesOtherTextAndValuesOutOfRange) {
    // The range is checked on the value: 2147483648 is refused, though it fits as -2147483648, and
    // -2147483649 and the twenty nines fail.
    for (const char* text : {"2147483648", "-2147483649", "99999999999999999999", "", "+", "-", " 5", "5 ",
                             "1.0", "0x10", "$10", "1e3", "--1", "12a"}) {
        SCOPED_TRACE(text);
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message, "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(UIntToStrTest, WritesDecimalDigits) {
    EXPECT_EQ(UIntToStr(0), "0");
    EXPECT_EQ(UIntToStr(10000), "10000");
    EXPECT_EQ(UIntToStr(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}
