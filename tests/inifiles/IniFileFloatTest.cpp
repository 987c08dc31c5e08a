/*
 * Tests how TIniFile stores and parses doubles. WriteFloat writes general number text with at most
 * 15 significant digits, using the decimal separator from the shared FormatSettings. ReadFloat
 * parses that text back, or returns the caller's default when the text is unusable. The fixture
 * sets the separator to a dot for each test and restores the whole saved settings afterwards,
 * because FormatSettings() is shared state that later tests would otherwise inherit. Cases either
 * write through WriteFloat and check the raw text with ReadString, or put raw text into the file
 * with WriteFile and read it back.
 */
#include "FormatSettings.h"
#include "IniFiles.h"
#include "SettingsFolder.h"

#include <gtest/gtest.h>

namespace {

class IniFileFloat : public SettingsFolder {
  protected:
    void SetUp() override {
        SettingsFolder::SetUp();
        // Copied before the separator is changed, so TearDown restores every field, not only the
        // separator.
        saved_ = FormatSettings();
        FormatSettings().DecimalSeparator = ".";
    }
    void TearDown() override {
        // Restored before the base TearDown, the reverse of the order in SetUp.
        FormatSettings() = saved_;
        SettingsFolder::TearDown();
    }

  private:
    TFormatSettings saved_;
};

TEST_F(IniFileFloat, WrittenAsGeneralNumberTextAndReadBack) {
    struct Case {
        double value;
        const char* stored;
        double readBack;
    };
    // Only 15 significant digits are kept. So 2/3 is written as 0.666666666666667, and
    // 0.30000000000000004 becomes 0.3, whose read-back is 0.3 and not the double that was written.
    const Case cases[] = {
        {1.5, "1.5", 1.5},
        {-0.25, "-0.25", -0.25},
        {0, "0", 0},
        {2.0 / 3.0, "0.666666666666667", 0.666666666666667},
        {0.30000000000000004, "0.3", 0.3}, // 15 significant digits
        {1E-5, "1E-5", 1E-5},
        {1.5E20, "1.5E20", 1.5E20},
        {123456789012345.0, "123456789012345", 123456789012345.0},
        {1E15, "1E15", 1E15},
    };
    TIniFile ini(IniPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ini.WriteFloat("Sensor", "Ax", c.value);
        EXPECT_EQ(ini.ReadString("Sensor", "Ax", ""), c.stored);
        // The comparison is exact: the expected value is the double parsed from the stored text,
        // which can differ from the value written.
        EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", -1), c.readBack);
    }
}

TEST_F(IniFileFloat, UnusableTextGivesTheDefault) {
    struct Case {
        const char* stored;
        double expected;
    };
    const double fallback = -7;
    // The whole text must parse. Trailing junk, a second separator, NAN and exponents beyond the
    // double range give the default, while surrounding blanks and one pair of quotes are taken off
    // first.
    const Case cases[] = {
        {"", fallback},
        {"abc", fallback},
        {"1.5x", fallback},
        {"0,5", fallback}, // another locale's
                           // separator
        {"1.2.3", fallback},
        {"NAN", fallback},
        {"1E309", fallback}, // beyond the double range
        {"-1E309", fallback},
        {" 2.5 ", 2.5},
        {"\"2.5\"", 2.5},
        {"1e3", 1000},
        {"+.5", 0.5},
        {"-1E308", -1E308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteFile(std::string("[Sensor]\nAx=") + c.stored + "\n");
        EXPECT_EQ(TIniFile(IniPath()).ReadFloat("Sensor", "Ax", fallback), c.expected);
    }
    // A section without the key gives the default as well.
    WriteFile("[Sensor]\n");
    EXPECT_EQ(TIniFile(IniPath()).ReadFloat("Sensor", "Ax", fallback), fallback);
}

TEST_F(IniFileFloat, DecimalSeparatorOfTheUserLocale) {
    struct Case {
        double value;
        const char* storedUnderComma;
        bool readsUnderDot; // else the default
    };
    // Under a comma, values with a fraction are written with a comma and fail to parse under a
    // dot. 2 and 1E-5 have no fraction digits, so they carry no separator and parse under either.
    const Case cases[] = {
        {0.5, "0,5", false},  {-12.25, "-12,25", false}, {2, "2", true},
        {1E-5, "1E-5", true}, {1.5E-5, "1,5E-5", false},
    };
    const double fallback = -7;
    TIniFile ini(IniPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedUnderComma);
        FormatSettings().DecimalSeparator = ",";
        ini.WriteFloat("Sensor", "Ax", c.value);
        EXPECT_EQ(ini.ReadString("Sensor", "Ax", ""), c.storedUnderComma);
        EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", fallback), c.value);

        FormatSettings().DecimalSeparator = ".";
        // The same stored text is parsed again after the switch, so the test expects the separator
        // to be taken from FormatSettings at the time of each read.
        EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", fallback), c.readsUnderDot ? c.value : fallback);
        // And the other way round.
        ini.WriteFloat("Sensor", "Ax", c.value);
        // This is the mirror check: text written under a dot is read under a comma, with the same
        // expectation.
        FormatSettings().DecimalSeparator = ",";
        EXPECT_EQ(ini.ReadFloat("Sensor", "Ax", fallback), c.readsUnderDot ? c.value : fallback);
    }
}

} // namespace
