/*
 * Checks that a logger copies the global Enabled switch when it is built. It also checks that Send
 * writes "Category: message" and a newline to standard error only while both the logger's own
 * switch and the global one are on. SentText captures what one Send writes, and the fixture turns
 * the global switch back on after each test.
 */
#include <string>

#include <gtest/gtest.h>

#include "CodeSiteLogger.h"

namespace {

class CodeSiteLoggerTest : public testing::Test {
  protected:
    // The global switch is one object shared by the whole process, so leaving it off would silence
    // loggers in later tests.
    void TearDown() override { CodeSiteManager.Enabled = true; }
};

// Captures standard error around a single Send; an empty result means nothing was written.
std::string SentText(TCodeSiteLogger& logger, const char* message) {
    testing::internal::CaptureStderr();
    logger.Send(message);
    return testing::internal::GetCapturedStderr();
}

} // namespace

TEST_F(CodeSiteLoggerTest, ANewLoggerTakesTheGlobalSwitch) {
    for (const bool globalEnabled : {true, false}) {
        SCOPED_TRACE(globalEnabled);
        CodeSiteManager.Enabled = globalEnabled;
        const TCodeSiteLogger logger;
        EXPECT_EQ(logger.Enabled, globalEnabled);
        EXPECT_EQ(logger.Category, "");
    }
}

// Of the four combinations of the two switches, only both on produces text.
TEST_F(CodeSiteLoggerTest, SendsOnlyWhileTheLoggerAndTheGlobalSwitchAreOn) {
    const struct {
        bool loggerEnabled;
        bool globalEnabled;
        const char* sent;
    } cases[] = {
        {true, true, "Thermocouples unit: Ref: 0.209\n"},
        {false, true, ""},
        {true, false, ""},
        {false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "logger " << c.loggerEnabled << ", global " << c.globalEnabled);
        TCodeSiteLogger logger;
        logger.Category = "Thermocouples unit";
        logger.Enabled = c.loggerEnabled;
        CodeSiteManager.Enabled = c.globalEnabled;
        EXPECT_EQ(SentText(logger, "Ref: 0.209"), c.sent);
    }
}

// The switch is turned off after the logger exists and then on again, so the results show Send
// reads the global switch at each call rather than a copy taken earlier.
TEST_F(CodeSiteLoggerTest, TheGlobalSwitchIsReadAtEachSend) {
    TCodeSiteLogger logger;
    logger.Category = "unit";
    CodeSiteManager.Enabled = false;
    EXPECT_EQ(SentText(logger, "dropped"), "");
    CodeSiteManager.Enabled = true;
    EXPECT_EQ(SentText(logger, "mV : -100"), "unit: mV : -100\n");
}
