/*
 * Tests ThermistorTemperature, which accepts 2986 to 32600 ohms inclusive, writes the Celsius
 * value and returns true. Outside that range, infinities included, it returns false and leaves the
 * output variable alone; NaN raises EInvalidOp instead.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "Exceptions.h"
#include "Thermocouples.h"

namespace {

// A sentinel no conversion produces, so any write to the output variable shows up.
constexpr double kUntouched = -999.5;

struct ThermistorCase {
    double resistanceOhms;
    double celsius;
};

const ThermistorCase kThermistorCases[] = {
    {10000, 24.99823575117868},
    {2986, 55.000977627446815},
    // Near 0 C the result is a*P + d with a*P ~ 682 rounded to 64 bits, so it lies on a 2^-54 grid:
    // 0.02995687125153068, one grid step from the exact 0.029956871251530674.
    {32600, 0.02995687125153068},
};

TEST(ThermistorTemperature, ConvertsAcrossTheAcceptedRange) {
    for (const ThermistorCase& c : kThermistorCases) {
        SCOPED_TRACE(c.resistanceOhms);
        double temperature = kUntouched;
        ASSERT_TRUE(ThermistorTemperature(temperature, c.resistanceOhms));
        EXPECT_EQ(temperature, c.celsius);
    }
}

TEST(ThermistorTemperature, RefusesResistancesOutsideTheRange) {
    // The neighbouring doubles just past each limit are refused, which shows both limits are
    // inclusive.
    for (double ohms : {NextDown(2986), NextUp(32600), 0.0, -5000.0, 1e6, kInf, -kInf}) {
        SCOPED_TRACE(ohms);
        double temperature = kUntouched;
        EXPECT_FALSE(ThermistorTemperature(temperature, ohms));
        EXPECT_EQ(temperature, kUntouched);
    }
}

TEST(ThermistorTemperature, NaNRaisesInvalidOpAndLeavesTheVariable) {
    double temperature = kUntouched;
    try {
        ThermistorTemperature(temperature, kNaN);
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidOp& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    EXPECT_EQ(temperature, kUntouched);
}

} // namespace
