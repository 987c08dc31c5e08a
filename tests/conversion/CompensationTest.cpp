/*
 * Tests the thermocouple conversions. TemperatureToEmf finds a type's EMF in microvolts for a
 * temperature by bisecting that type's valid EMF range. CompensatedTemperature combines a measured
 * EMF with the cold junction's and converts the sum back, writing the result only when it accepts
 * the inputs. The tables give, per type, the EMF range and halving count, and cases of accepted
 * and refused compensation. Results are compared as rounded decimal strings through RoundsTo.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "Thermocouples.h"

namespace {

constexpr double kSLower = -235.55507149267;
constexpr double kSUpper = 18693.544691;

// The valid EMF range of one type in microvolts, and how many halvings bring it to 0.01 uV.
struct SearchCase {
    TThermocoupleType type;
    double lowerMicrovolts;
    double upperMicrovolts;
    int steps;
};

const SearchCase kSearchCases[] = {
    {tcJ, -8095, 69553, 23},           {tcK, -6458, 54886, 23},
    {tcE, -8825, 76373, 24},           {tcT, -6258, 20872, 22},
    {tcS, kSLower, kSUpper, 21},       {tcR, -226.46518817384, 21102.70234786, 22},
    {tcN, -4345, 47513, 23},           {tcB, -2.579382319873, 13820.279215181, 21},
    {tcC, -233, 37065.98, 22},         {tcD, -163.23291, 39500.367, 22},
    {tcG, -15.8, 38564.395990718, 22},
};

// The search halves the valid range until it is 0.01 uV wide. A temperature beyond the range's
// ends, or NaN, moves the same end at every step, so the result sits exactly one final width inside
// the other end; the width tells the number of halvings.
TEST(TemperatureToEmf, BisectionEndsAndStepCounts) {
    for (const SearchCase& c : kSearchCases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.type));
        const double width = c.upperMicrovolts - c.lowerMicrovolts;
        // For J the width is 69553 + 8095 = 77648 uV; 77648 / 2^22 is about 0.0185, still above
        // 0.01, and 77648 / 2^23 is about 0.0093, so the search takes 23 steps.
        EXPECT_GT(std::ldexp(width, -(c.steps - 1)), 0.01);
        EXPECT_LE(std::ldexp(width, -c.steps), 0.01);

        const double finalWidth = std::ldexp(width, -c.steps);
        EXPECT_NEAR(TemperatureToEmf(c.type, 1e6), c.upperMicrovolts - finalWidth, 1e-7);
        EXPECT_NEAR(TemperatureToEmf(c.type, -1e6), c.lowerMicrovolts + finalWidth, 1e-7);
        // NaN lands at the same point as a temperature far below the range.
        EXPECT_NEAR(TemperatureToEmf(c.type, kNaN), c.lowerMicrovolts + finalWidth, 1e-7);
    }
}

TEST(TemperatureToEmf, TypeS) {
    EXPECT_TRUE(RoundsTo(TemperatureToEmf(tcS, 25), "142.67"));
    EXPECT_TRUE(RoundsTo(TemperatureToEmf(tcS, -100), "-235.54605"));
    // At 2000 C the gap to the upper end is the S final width, 18929.1 / 2^21, about 0.00903 uV,
    // the same gap as for 1e6.
    EXPECT_TRUE(RoundsTo(kSUpper - TemperatureToEmf(tcS, 2000), "0.00903"));
    const double atZero = TemperatureToEmf(tcS, 0);
    // Bisection stops within 0.01 uV of the exact value, so 0 C does not give exactly zero.
    EXPECT_NE(atZero, 0.0);
    EXPECT_TRUE(RoundsTo(atZero, "-0.00099"));
}

TEST(TemperatureToEmf, VoltageAndUnknownCodesGiveZero) {
    for (int code : {11, 12, 255}) {
        for (double celsius : {25.0, -1e6, 1e6, kNaN}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " at " << celsius);
            EXPECT_EQ(TemperatureToEmf(static_cast<TThermocoupleType>(code), celsius), 0.0);
        }
    }
}

// A sentinel that a refused call must leave in the output variable.
constexpr double kUntouched = 12345.678;

struct CompensationCase {
    const char* name;
    TThermocoupleType type;
    double emfMicrovolts;
    double coldJunctionCelsius;
    bool accepted;
    const char* aboutCelsius; // nullptr: checked below or refused
};

// The junction is accepted from -100 to 100 inclusive, and NextDown and NextUp give the nearest
// doubles just outside that range.
const CompensationCase kCompensationCases[] = {
    {"S at 1000 uV, junction 25 C", tcS, 1000, 25, true, "164.07"},
    {"S at 0 uV, junction at the lowest", tcS, 0, -100, true, "-49.98"},
    {"S at 0 uV, junction at the highest", tcS, 0, 100, true, nullptr},
    {"S junction below the lowest", tcS, 0, NextDown(-100), false, nullptr},
    {"S junction above the highest", tcS, 0, NextUp(100), false, nullptr},
    {"S junction NaN", tcS, 0, kNaN, false, nullptr},
    {"S EMF NaN", tcS, kNaN, 25, false, nullptr},
    {"S EMF below its range", tcS, -300, 25, false, nullptr},
    {"S EMF above its range", tcS, 19000, 25, false, nullptr},
    {"S sum above the range", tcS, 18600, 100, false, nullptr},
    {"J at its upper limit", tcJ, 69553, 0, true, nullptr},
    {"J sum above the range", tcJ, 69553, 25, false, nullptr},
    {"J junction at the lowest", tcJ, 0, -100, true, nullptr},
    {"J junction above the highest", tcJ, 0, NextUp(100), false, nullptr},
    {"unknown code", static_cast<TThermocoupleType>(12), 0, 25, false, nullptr},
    {"voltage, junction outside", tcVoltage, 5, NextUp(100), false, nullptr},
    {"voltage, junction NaN", tcVoltage, 5, kNaN, false, nullptr},
};

TEST(CompensatedTemperature, AcceptsOrLeavesTheVariable) {
    for (const CompensationCase& c : kCompensationCases) {
        SCOPED_TRACE(c.name);
        double temperature = kUntouched;
        EXPECT_EQ(CompensatedTemperature(c.type, temperature, c.emfMicrovolts, c.coldJunctionCelsius),
                  c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(temperature, kUntouched);
        } else if (c.aboutCelsius != nullptr) {
            EXPECT_TRUE(RoundsTo(temperature, c.aboutCelsius));
        } else {
            // Accepted cases without an expected value need only show that the variable was
            // written.
            EXPECT_NE(temperature, kUntouched);
        }
    }
}

TEST(CompensatedTemperature, ZeroEmfGivesTheJunctionTemperature) {
    for (TThermocoupleType type : {tcJ, tcK, tcE, tcT, tcS, tcR, tcN}) {
        for (double junctionCelsius : {-40.0, 0.0, 25.0, 100.0}) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " junction " << junctionCelsius);
            double temperature = kUntouched;
            ASSERT_TRUE(CompensatedTemperature(type, temperature, 0, junctionCelsius));
            // Zero EMF puts the measured end at the junction's temperature, to within 0.005 C.
            EXPECT_NEAR(temperature, junctionCelsius, 0.005);
        }
    }
}

TEST(CompensatedTemperature, VoltagePassesTheEmfThroughInVolts) {
    const double emfs[] = {1e6, -2500, 1e300, kInf, -kInf};
    for (double emf : emfs) {
        SCOPED_TRACE(emf);
        double temperature = kUntouched;
        ASSERT_TRUE(CompensatedTemperature(tcVoltage, temperature, emf, 25));
        // For voltage the EMF, infinite values included, goes through EmfToTemperature, and the
        // junction has no effect on the result.
        EXPECT_EQ(temperature, EmfToTemperature(tcVoltage, emf));
    }
    double temperature = kUntouched;
    // A NaN EMF is still accepted for voltage while the junction is in range, and the result is
    // NaN.
    ASSERT_TRUE(CompensatedTemperature(tcVoltage, temperature, kNaN, -100));
    EXPECT_TRUE(std::isnan(temperature));
}

TEST(CompensatedTemperature, NaNInputsAreRefused) {
    for (int code = 0; code <= 12; ++code) {
        const auto type = static_cast<TThermocoupleType>(code);
        SCOPED_TRACE(testing::Message() << "code " << code);
        double temperature = kUntouched;
        EXPECT_FALSE(CompensatedTemperature(type, temperature, 0, kNaN));
        // A NaN EMF is refused for every code except voltage.
        if (type != tcVoltage) {
            EXPECT_FALSE(CompensatedTemperature(type, temperature, kNaN, 25));
        }
        EXPECT_EQ(temperature, kUntouched);
    }
}

} // namespace
