/*
 * Checks EmfToTemperature for every thermocouple code: exact zero output at 0 uV, which polynomial
 * branch takes each threshold, the size and sign of the jump between branches, known reference
 * temperatures, and NaN and unknown codes. It also checks that the EMFs where the function raises
 * match the limits of EmfInRange, and the text of the range exception. Most expectations go
 * through RoundsTo, so the decimals written in each expected string set the tolerance.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "Exceptions.h"
#include "Thermocouples.h"

namespace {

// Written with escapes so the source stays ASCII. The J, E, T, R, N and B range messages carry
// these three code points before "V", while C, D and G write "mV" instead.
const std::string kReplacement = "\u00EF\u00BF\u00BD"; // the "ï¿½" of the microvolt messages

// For these types the result must be exactly 0.0, not just close to it. C, D and G have non-zero
// constant terms, so they are checked only to four decimals.
TEST(EmfToTemperature, ZeroEmf) {
    for (TThermocoupleType type : {tcJ, tcK, tcE, tcT, tcN, tcS, tcR, tcVoltage}) {
        SCOPED_TRACE(int(type));
        EXPECT_EQ(EmfToTemperature(type, 0), 0.0);
    }
    // 0 uV is inside B's range, so its lower polynomial gives its constant term.
    EXPECT_EQ(EmfToTemperature(tcB, 0), 98.423321);
    // Four decimals allow +-0.00005, so any value from 0.02975 to 0.02985 passes.
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcC, 0), "0.0298"));
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcD, 0), "0.0011"));
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcG, 0), "-0.2421"));
}

// Two adjacent doubles on either side of a branch switch. Each side's Celsius string is different
// enough that only the intended polynomial can round to it.
struct ThresholdCase {
    TThermocoupleType type;
    double lastBelow;  // the last double that takes the branch below
    double firstAbove; // the first double that takes the branch above
    const char* belowCelsius;
    const char* aboveCelsius;
};

// At a whole-number threshold the threshold itself goes above. The doubles nearest to the decimal
// thresholds lie below their extended constants, so they still go below.
const ThresholdCase kThresholdCases[] = {
    {tcJ, NextDown(42919), 42919, "760.043", "759.976"},
    {tcK, NextDown(20644), 20644, "499.9805", "499.947"},
    {tcB, 2430.6259445764, NextUp(2430.6259445764), "699.986", "700.012"},
    {tcG, 30.88, NextUp(30.88), "18.218", "18.229"},
    {tcG, 3720.2, NextUp(3720.2), "426.6690", "426.6694"},
    {tcC, NextDown(14020), 14020, "775.3907", "775.3927"},
};

// Example: J at NextDown(42919) must round to 760.043, and at 42919 to 759.976. Those are about
// 0.07 C apart, so swapping the branch at the threshold fails one of the two checks.
TEST(EmfToTemperature, ThresholdsBelongToTheBranchAbove) {
    for (const ThresholdCase& c : kThresholdCases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " at " << std::setprecision(17) << c.firstAbove);
        EXPECT_TRUE(RoundsTo(EmfToTemperature(c.type, c.lastBelow), c.belowCelsius));
        EXPECT_TRUE(RoundsTo(EmfToTemperature(c.type, c.firstAbove), c.aboveCelsius));
    }
}

// drops is true when the value at firstAbove is below the value at lastBelow.
struct JumpCase {
    TThermocoupleType type;
    double lastBelow;
    double firstAbove;
    bool drops;
};

// Every threshold between branches: the result jumps there, down at five of them and up at the rest.
const JumpCase kJumpCases[] = {
    {tcJ, NextDown(42919), 42919, true},  {tcK, NextDown(20644), 20644, true},
    {tcS, NextDown(1874), 1874, true},    {tcS, NextDown(11950), 11950, true},
    {tcS, NextDown(17536), 17536, false}, {tcR, NextDown(1923), 1923, false},
    {tcR, NextDown(13228), 13228, true},  {tcR, NextDown(19739), 19739, false},
    {tcN, NextDown(20613), 20613, false}, {tcB, 2430.6259445764, NextUp(2430.6259445764), false},
    {tcC, NextDown(14020), 14020, false}, {tcD, NextDown(28870), 28870, false},
    {tcD, NextDown(38277), 38277, false}, {tcG, 30.88, NextUp(30.88), false},
    {tcG, 3720.2, NextUp(3720.2), false},
};

// The jump must be above 1e-4 C, which shows a different polynomial really takes over. It must
// also be below 0.07 C, which shows the two branches still agree roughly at their seam.
TEST(EmfToTemperature, JumpsAtEveryThreshold) {
    for (const JumpCase& c : kJumpCases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " at " << std::setprecision(17) << c.firstAbove);
        const double jump = EmfToTemperature(c.type, c.firstAbove) - EmfToTemperature(c.type, c.lastBelow);
        EXPECT_EQ(jump < 0, c.drops) << jump;
        EXPECT_GT(std::fabs(jump), 1e-4);
        EXPECT_LT(std::fabs(jump), 0.07);
    }
    // At 0 uV both neighbouring polynomials give 0.
    for (TThermocoupleType type : {tcJ, tcK, tcE, tcT, tcN})
        EXPECT_EQ(EmfToTemperature(type, NextDown(0)), 0.0) << int(type);

    // D's two jumps are also pinned in size: 0.013 within +-0.0005, and 0.0074 within +-0.00005.
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcD, 28870) - EmfToTemperature(tcD, NextDown(28870)), "0.013"));
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcD, 38277) - EmfToTemperature(tcD, NextDown(38277)), "0.0074"));
}

TEST(EmfToTemperature, ReferencePoints) {
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcK, 41276), "999.987"));
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcS, 9587), "999.988"));
    // T's negative branch uses d1 = 0.025949723641258; the standard's d1 would give -199.964.
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcT, -5603), "-199.967"));
    // The voltage pseudo-type divides microvolts by 1e6: 1000000 uV gives exactly 1.0, and -2500
    // uV gives -0.0025.
    EXPECT_EQ(EmfToTemperature(tcVoltage, 1000000), 1.0);
    EXPECT_TRUE(RoundsTo(EmfToTemperature(tcVoltage, -2500), "-0.0025"));
}

// K, S and voltage let NaN through as NaN. Unknown codes return 0.0 for every EMF, NaN and
// infinities included, and raise nothing.
TEST(EmfToTemperature, NaNAndUnknownCodes) {
    EXPECT_TRUE(std::isnan(EmfToTemperature(tcK, kNaN)));
    EXPECT_TRUE(std::isnan(EmfToTemperature(tcS, kNaN)));
    EXPECT_TRUE(std::isnan(EmfToTemperature(tcVoltage, kNaN)));
    for (int code : {12, 200, 255}) {
        const auto type = static_cast<TThermocoupleType>(code);
        for (double emf : {0.0, 1e6, -1e6, kNaN, kInf}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " EMF " << emf);
            EXPECT_EQ(EmfToTemperature(type, emf), 0.0);
        }
    }
}

TEST(EmfToTemperature, KAndSConvertBeyondTheirRange) {
    // The type code is stored as a double in the first column and cast back below. All four EMFs
    // lie outside EmfInRange for their type.
    const double beyond[][2] = {{tcK, 60000}, {tcK, -7000}, {tcS, 19000}, {tcS, -300}};
    for (const auto& c : beyond) {
        const auto type = static_cast<TThermocoupleType>(c[0]);
        SCOPED_TRACE(testing::Message() << "type " << int(type) << " EMF " << c[1]);
        EXPECT_FALSE(EmfInRange(type, c[1]));
        double celsius = kNaN;
        EXPECT_NO_THROW(celsius = EmfToTemperature(type, c[1]));
        EXPECT_TRUE(std::isfinite(celsius));
    }
}

// K and S have no range test, so an extreme EMF reaches the polynomial; the FPU's errors apply there.
TEST(EmfToTemperature, ExtremeEmfRaisesTheFloatingPointErrors) {
    // 1e60 and -1e40 are finite inputs whose powers overflow the polynomial, so EOverflow comes
    // from the arithmetic, not from a range check.
    EXPECT_THROW(EmfToTemperature(tcK, 1e60), EOverflow);
    EXPECT_THROW(EmfToTemperature(tcS, -1e40), EOverflow);
    // The upper K branch alternates in sign, so an infinite EMF adds opposite infinities.
    EXPECT_THROW(EmfToTemperature(tcK, kInf), EInvalidOp);
    // Every term of S's lowest branch is -infinity at -infinity: no error.
    EXPECT_EQ(EmfToTemperature(tcS, -kInf), -kInf);
}

struct RangeEndCase {
    TThermocoupleType type;
    double emfMicrovolts;
    bool raises;
};

// The same limits as the EmfInRange table, without K and S, because those two raise nothing at
// their limits.
const RangeEndCase kRangeEndCases[] = {
    {tcJ, -8095, false},
    {tcJ, NextDown(-8095), true},
    {tcJ, 69553, false},
    {tcJ, NextUp(69553), true},
    {tcE, -8825, false},
    {tcE, NextDown(-8825), true},
    {tcE, 76373, false},
    {tcE, NextUp(76373), true},
    {tcT, -6258, false},
    {tcT, NextDown(-6258), true},
    {tcT, 20872, false},
    {tcT, NextUp(20872), true},
    {tcN, -4345, false},
    {tcN, NextDown(-4345), true},
    {tcN, 47513, false},
    {tcN, NextUp(47513), true},
    {tcC, -233, false},
    {tcC, NextDown(-233), true},
    {tcR, -226.46518817384, true},
    {tcR, NextUp(-226.46518817384), false},
    {tcR, 21102.70234786, false},
    {tcR, NextUp(21102.70234786), true},
    {tcB, -2.579382319873, false},
    {tcB, NextDown(-2.579382319873), true},
    {tcB, 13820.279215181, true},
    {tcB, NextDown(13820.279215181), false},
    {tcC, 37065.98, true},
    {tcC, NextDown(37065.98), false},
    {tcD, -163.23291, true},
    {tcD, NextUp(-163.23291), false},
    {tcD, 39500.367, false},
    {tcD, NextUp(39500.367), true},
    {tcG, -15.8, true},
    {tcG, NextUp(-15.8), false},
    {tcG, 38564.395990718, true},
    {tcG, NextDown(38564.395990718), false},
};

// Every EMF that EmfInRange refuses must raise an Exception, and every accepted EMF must convert
// without one.
TEST(EmfToTemperature, RangeEndsMatchEmfInRange) {
    for (const RangeEndCase& c : kRangeEndCases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << int(c.type) << " EMF " << std::setprecision(17) << c.emfMicrovolts);
        EXPECT_EQ(EmfInRange(c.type, c.emfMicrovolts), !c.raises);
        if (c.raises) {
            EXPECT_THROW(EmfToTemperature(c.type, c.emfMicrovolts), Exception);
        } else {
            EXPECT_NO_THROW(EmfToTemperature(c.type, c.emfMicrovolts));
        }
    }
}

struct MessageCase {
    TThermocoupleType type;
    std::string message;
};

const MessageCase kMessageCases[] = {
    {tcJ, "J Thermocouple " + kReplacement + "V out of range."},
    {tcE, "E Thermocouple " + kReplacement + "V out of range."},
    {tcT, "T Thermocouple " + kReplacement + "V out of range."},
    {tcR, "R Thermocouple " + kReplacement + "V out of range."},
    {tcN, "N Thermocouple " + kReplacement + "V out of range."},
    {tcB, "B Thermocouple " + kReplacement + "V out of range."},
    {tcC, "C Thermocouple mV out of range."},
    {tcD, "D Thermocouple mV out of range."},
    {tcG, "G Thermocouple mV out of range."},
};

// The ClassName check rejects subclasses such as EOverflow, so the range check must run before any
// polynomial. Because NaN and infinity get the same message, non-finite EMFs are refused there
// too.
TEST(EmfToTemperature, OutOfRangeRaisesThePlainExceptionWithTheTypesMessage) {
    for (const MessageCase& c : kMessageCases) {
        for (double emf : {1e6, -1e6, kNaN, kInf}) {
            SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " EMF " << emf);
            try {
                EmfToTemperature(c.type, emf);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_STREQ(e.ClassName(), "Exception");
                EXPECT_EQ(e.Message, c.message);
                EXPECT_STREQ(e.what(), c.message.c_str());
            }
        }
    }
    for (const MessageCase& c : kMessageCases) {
        if (c.message.find(kReplacement) != std::string::npos) {
            // Worked count: "J Thermocouple " has 15 units, kReplacement adds 3 and "V out of
            // range." adds 15, giving 33.
            EXPECT_EQ(Utf16Length(c.message), 33u) << c.message;
        }
    }
}

} // namespace
