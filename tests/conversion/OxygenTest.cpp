/*
 * Tests OxygenPartialPressure through a fixture that runs the unit's initialization, swaps
 * ThermocouplesLogger for a recorder, and restores the logger and FormatSettings afterwards. The
 * cases cover exact results, the edges of the double range, floating-point exceptions raised
 * before anything is logged, and the six log lines. Those lines must use general number text, the
 * user's decimal separator, and NAN/INF for non-finite values. The last test runs on the unit's
 * own logger instead, with the global switch turned on.
 */
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "CodeSiteLogger.h"
#include "ConversionTestSupport.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Thermocouples.h"

namespace {

// Send is overridden to store each message. Enabled is false, so the tests show the unit sends
// regardless of that flag.
class RecordingLogger : public TCodeSiteLogger {
  public:
    RecordingLogger() : TCodeSiteLogger(nullptr) { Enabled = false; }
    void Send(std::string_view Msg) override { Messages.emplace_back(Msg); }
    std::vector<std::string> Messages;
};

// The unit as the program runs it, with its logger swapped for a recorder.
class OxygenPartialPressureTest : public testing::Test {
  protected:
    // Initialization must run first so ThermocouplesLogger exists to be saved. TearDown puts it
    // back before finalization, so finalization acts on the unit's logger rather than on the
    // fixture's recorder.
    void SetUp() override {
        ThermocouplesInitialization();
        unitLogger_ = ThermocouplesLogger;
        ThermocouplesLogger = &recorder_;
        // Saved because one test switches the decimal separator, and later tests expect a point.
        savedSettings_ = FormatSettings();
    }
    void TearDown() override {
        FormatSettings() = savedSettings_;
        ThermocouplesLogger = unitLogger_;
        ThermocouplesFinalization();
    }
    const std::vector<std::string>& Sent() const { return recorder_.Messages; }

    RecordingLogger recorder_;
    TCodeSiteLogger* unitLogger_ = nullptr;
    TFormatSettings savedSettings_;
};

struct PressureCase {
    const char* name;
    double celsius, volts, ax, bx;
    double atm;
};

// Results are compared exactly, not approximately. "zero exponent" returns the 0.209 reference
// itself. With infinite temperature the voltage term vanishes and the result is again 0.209. A Bx
// of 743.6 underflows the result to zero.
const PressureCase kPressureCases[] = {
    {"700 C, -0.1 V", 700, -0.1, 0, 0, 0.0017730151739158886},
    {"zero exponent", 1000, 0, 0, 0, 0.209},
    {"800 C, -0.05 V, calibrated", 800, -0.05, -100, 0.5, 0.016005273853861048},
    {"650 C, -0.3 V, calibrated", 650, -0.3, 20, 0.2, 4.709725198620838e-08},
    // Tk at -273.15 is 2.27e-14, not 0: the quotients stay finite.
    {"absolute zero, no voltage", -273.15, 0, 0, 0, 0.209},
    {"absolute zero, -100 mV", -273.15, -0.1, 0, 0, 0},
    {"infinite temperature", kInf, -0.1, 0, 0, 0.209},
    {"below the normal range", 1000, 0, 0, 743.6, 0},
};

TEST_F(OxygenPartialPressureTest, Results) {
    for (const PressureCase& c : kPressureCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OxygenPartialPressure(c.celsius, c.volts, c.ax, c.bx), c.atm);
    }
}

// Bx moves the exponent: -711.34 still gives a finite value above 1.7e308, 706.8 stays normal, and
// 706.9 drops to a subnormal.
TEST_F(OxygenPartialPressureTest, EdgesOfTheDoubleRange) {
    const double largest = OxygenPartialPressure(1000, 0, 0, -711.34);
    EXPECT_TRUE(std::isfinite(largest));
    EXPECT_GT(largest, 1.7e308);
    // Underflow passes silently.
    const double atm = OxygenPartialPressure(1000, 0, 0, 706.9);
    EXPECT_EQ(std::fpclassify(atm), FP_SUBNORMAL);
    EXPECT_GT(OxygenPartialPressure(1000, 0, 0, 706.8), 0x1p-1022);
    // Fifteen decimals: at absolute zero with no voltage, Bx 2 must give 0.028285074196452 within
    // +-5e-16.
    EXPECT_TRUE(RoundsTo(OxygenPartialPressure(-273.15, 0, 0, 2), "0.028285074196452"));
}

struct FailureCase {
    const char* name;
    double celsius, volts, ax, bx;
};

// -711.35 is just past the last finite Bx above. Volts are logged times 1000 as millivolts, so
// 1e306 V overflows in that scaling.
const FailureCase kOverflowCases[] = {
    {"result beyond the double range", 1000, 0, 0, -711.35},
    {"exponential beyond the extended range", 1000, 0, 0, -11357},
    {"absolute zero, +100 mV", -273.15, 0.1, 0, 0},
    {"millivolts beyond the double range", 1000, 1e306, 0, 0},
};

// Each case produces infinity minus infinity or infinity over infinity somewhere in the formula.
const FailureCase kInvalidCases[] = {
    {"infinite voltage", 700, kInf, 0, 0},        {"negative infinite voltage", 700, -kInf, 0, 0},
    {"infinite Ax", 700, -0.1, kInf, 0},          {"negative infinite Ax", 700, -0.1, -kInf, 0},
    {"infinite Bx", 700, -0.1, 0, kInf},          {"negative infinite Bx", 700, -0.1, 0, -kInf},
    {"infinity over infinity", kInf, kInf, 0, 0}, {"infinity less infinity", 700, kInf, kInf, 0},
};

// The recorder is not cleared between cases, so each empty check covers every earlier failing case
// too.
TEST_F(OxygenPartialPressureTest, ArithmeticErrorsLeaveBeforeAnyMessage) {
    for (const FailureCase& c : kOverflowCases) {
        SCOPED_TRACE(c.name);
        try {
            OxygenPartialPressure(c.celsius, c.volts, c.ax, c.bx);
            ADD_FAILURE() << "no exception";
        } catch (const EOverflow& e) {
            EXPECT_STREQ(e.what(), "Floating point overflow");
        }
        EXPECT_TRUE(Sent().empty());
    }
    for (const FailureCase& c : kInvalidCases) {
        SCOPED_TRACE(c.name);
        try {
            OxygenPartialPressure(c.celsius, c.volts, c.ax, c.bx);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidOp& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation");
        }
        EXPECT_TRUE(Sent().empty());
    }
}

// The lines come in a fixed order: reference, millivolts, Kelvin, Ax, Bx, result. Worked: 700 C
// plus 273.15 gives 973.15, -0.1 V gives -100 mV, and the result shows 15 significant digits.
TEST_F(OxygenPartialPressureTest, SendsItsSixValuesWhileDisabled) {
    ASSERT_FALSE(recorder_.Enabled);
    OxygenPartialPressure(700, -0.1, 0, 0);
    const std::vector<std::string> expected = {"Ref: 0.209", "mV : -100", "Tk : 973.15",
                                               "Ax : 0",     "Bx : 0",    "   = 0.00177301517391589"};
    EXPECT_EQ(Sent(), expected);
}

// General format keeps 15 significant digits, drops trailing zeros and writes exponents as "E-8".
// Worked: 0.016005273853861048 gives 0.0160052738538610, shown as 0.016005273853861.
TEST_F(OxygenPartialPressureTest, MessagesUseGeneralNumberText) {
    struct Case {
        double celsius, volts, ax, bx;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {800,
         -0.05,
         -100,
         0.5,
         {"Ref: 0.209", "mV : -50", "Tk : 1073.15", "Ax : -100", "Bx : 0.5", "   = 0.016005273853861"}},
        {650,
         -0.3,
         20,
         0.2,
         {"Ref: 0.209", "mV : -300", "Tk : 923.15", "Ax : 20", "Bx : 0.2", "   = 4.70972519862084E-8"}},
        {-273.15,
         0,
         0,
         0,
         {"Ref: 0.209", "mV : 0", "Tk : 2.27318164292001E-14", "Ax : 0", "Bx : 0", "   = 0.209"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.celsius);
        recorder_.Messages.clear();
        OxygenPartialPressure(c.celsius, c.volts, c.ax, c.bx);
        EXPECT_EQ(Sent(), c.expected);
    }
}

// The comma replaces the point in every logged number, the result included.
TEST_F(OxygenPartialPressureTest, MessagesUseTheUsersDecimalSeparator) {
    FormatSettings().DecimalSeparator = ",";
    OxygenPartialPressure(700, -0.1, 0, 0);
    const std::vector<std::string> expected = {"Ref: 0,209", "mV : -100", "Tk : 973,15",
                                               "Ax : 0",     "Bx : 0",    "   = 0,00177301517391589"};
    EXPECT_EQ(Sent(), expected);
}

// With NaN among the inputs, even an infinite voltage, which alone raises EInvalidOp, yields NaN
// quietly and still logs all six lines.
TEST_F(OxygenPartialPressureTest, NaNPassesThroughWithoutError) {
    struct Case {
        const char* name;
        double celsius, volts, ax, bx;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"temperature",
         kNaN,
         -0.1,
         0,
         0,
         {"Ref: 0.209", "mV : -100", "Tk : NAN", "Ax : 0", "Bx : 0", "   = NAN"}},
        {"voltage",
         700,
         kNaN,
         0,
         0,
         {"Ref: 0.209", "mV : NAN", "Tk : 973.15", "Ax : 0", "Bx : 0", "   = NAN"}},
        {"Ax",
         700,
         -0.1,
         kNaN,
         0,
         {"Ref: 0.209", "mV : -100", "Tk : 973.15", "Ax : NAN", "Bx : 0", "   = NAN"}},
        {"Bx",
         700,
         -0.1,
         0,
         kNaN,
         {"Ref: 0.209", "mV : -100", "Tk : 973.15", "Ax : 0", "Bx : NAN", "   = NAN"}},
        {"NaN with an infinity",
         kNaN,
         kInf,
         0,
         0,
         {"Ref: 0.209", "mV : INF", "Tk : NAN", "Ax : 0", "Bx : 0", "   = NAN"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder_.Messages.clear();
        double atm = 0;
        EXPECT_NO_THROW(atm = OxygenPartialPressure(c.celsius, c.volts, c.ax, c.bx));
        EXPECT_TRUE(std::isnan(atm));
        EXPECT_EQ(Sent(), c.expected);
    }
}

// The global CodeSiteManager switch is forced on to show that the unit's own logger stays disabled
// anyway, leaving stderr empty. The switch is restored at the end.
TEST(ThermocouplesUnit, InitializationCreatesADisabledLoggerThatDropsEverything) {
    const bool globalSwitch = CodeSiteManager.Enabled;
    CodeSiteManager.Enabled = true;
    ThermocouplesInitialization();
    ASSERT_NE(ThermocouplesLogger, nullptr);
    EXPECT_EQ(ThermocouplesLogger->Category, "Thermocouples unit");
    EXPECT_FALSE(ThermocouplesLogger->Enabled);

    testing::internal::CaptureStderr();
    const double atm = OxygenPartialPressure(700, -0.1, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(atm, 0.0017730151739158886);

    TCodeSiteLogger* const logger = ThermocouplesLogger;
    ThermocouplesFinalization();
    EXPECT_EQ(ThermocouplesLogger, logger); // freed, not cleared
    CodeSiteManager.Enabled = globalSwitch;
}

} // namespace
