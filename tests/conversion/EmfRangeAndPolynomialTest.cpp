#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "Thermocouples.h"

namespace {

struct RangeCase {
    TThermocoupleType type;
    double emfMicrovolts;
    bool inRange;
};

// Whole-number limits are exact; for a fractional limit the double nearest to it falls on the side
// of the decimal that decides, and its neighbour across the decimal falls on the other.
const RangeCase kRangeCases[] = {
    {tcJ, -8095, true},
    {tcJ, NextDown(-8095), false},
    {tcJ, 69553, true},
    {tcJ, NextUp(69553), false},
    {tcK, -6458, true},
    {tcK, NextDown(-6458), false},
    {tcK, 54886, true},
    {tcK, NextUp(54886), false},
    {tcE, -8825, true},
    {tcE, NextDown(-8825), false},
    {tcE, 76373, true},
    {tcE, NextUp(76373), false},
    {tcT, -6258, true},
    {tcT, NextDown(-6258), false},
    {tcT, 20872, true},
    {tcT, NextUp(20872), false},
    {tcS, -235.55507149267, false},
    {tcS, NextUp(-235.55507149267), true},
    {tcS, 18693.544691, true},
    {tcS, NextUp(18693.544691), false},
    {tcR, -226.46518817384, false},
    {tcR, NextUp(-226.46518817384), true},
    {tcR, 21102.70234786, true},
    {tcR, NextUp(21102.70234786), false},
    {tcN, -4345, true},
    {tcN, NextDown(-4345), false},
    {tcN, 47513, true},
    {tcN, NextUp(47513), false},
    {tcB, -2.579382319873, true},
    {tcB, NextDown(-2.579382319873), false},
    {tcB, 13820.279215181, false},
    {tcB, NextDown(13820.279215181), true},
    {tcC, -233, true},
    {tcC, NextDown(-233), false},
    {tcC, 37065.98, false},
    {tcC, NextDown(37065.98), true},
    {tcD, -163.23291, false},
    {tcD, NextUp(-163.23291), true},
    {tcD, 39500.367, true},
    {tcD, NextUp(39500.367), false},
    {tcG, -15.8, false},
    {tcG, NextUp(-15.8), true},
    {tcG, 38564.395990718, false},
    {tcG, NextDown(38564.395990718), true},
};

TEST(EmfInRange, LimitsAreIncludedAndFractionalLimitsCompareAsDecimals) {
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " EMF " << std::setprecision(17) << c.emfMicrovolts);
        EXPECT_EQ(EmfInRange(c.type, c.emfMicrovolts), c.inRange);
    }
}

TEST(EmfInRange, NonFiniteEmfPassesOnlyForVoltageAndUnknownCodesRefuseAll) {
    for (int code = 0; code <= 12; ++code) {
        const auto type = static_cast<TThermocoupleType>(code);
        SCOPED_TRACE(testing::Message() << "code " << code);
        const bool isVoltage = type == tcVoltage;
        EXPECT_EQ(EmfInRange(type, kNaN), isVoltage);
        EXPECT_EQ(EmfInRange(type, kInf), isVoltage);
        EXPECT_EQ(EmfInRange(type, -kInf), isVoltage);
        EXPECT_EQ(EmfInRange(type, 0), code <= 11);
    }
    EXPECT_FALSE(EmfInRange(static_cast<TThermocoupleType>(255), 0));
}

struct PolynomialCase {
    const char* name;
    std::vector<double> coefficients;
    double x;
    double expected;
};

const PolynomialCase kPolynomialCases[] = {
    {"empty at 3", {}, 3, 0},
    {"empty at NaN", {}, kNaN, 0},
    {"empty at infinity", {}, kInf, 0},
    {"constant at 3", {7}, 3, 7},
    {"constant at NaN", {7}, kNaN, 7},
    {"constant at infinity", {7}, kInf, 7},
    {"constant at -infinity", {7}, -kInf, 7},
    {"highest power first", {1, 0, 0}, 3, 9},
    {"constant term last", {0, 0, 1}, 3, 1},
    {"cubic", {2, -3, 0, 5}, -2, -23},
    // Summed from the constant term up with s rounded to double each step: 2^-60 is lost against
    // -1 before the leading term cancels it. Horner, or an unrounded sum, keeps 2^-60.
    {"constant term first, sum rounded each step", {1, -1, 0x1p-60}, 1, 0},
    // c*p is kept to 64 bits (dropping 2^-157) before 1 is added; the sum is then a tie that rounds
    // to even. In double, or fused, the product's low bits push it up to 1 + 2^-52.
    {"product and sum in extended precision", {1 + 0x1p-52, 1}, (1 + 0x1p-52) * 0x1p-53, 1},
};

TEST(EvalPolynomial, SumsFromTheConstantTermUp) {
    for (const PolynomialCase& c : kPolynomialCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EvalPolynomial(c.coefficients, c.x), c.expected);
    }
}

TEST(EvalPolynomial, NaNPassesThrough) {
    const double coefficients[] = {1, 2};
    EXPECT_TRUE(std::isnan(EvalPolynomial(coefficients, kNaN)));
}

} // namespace
