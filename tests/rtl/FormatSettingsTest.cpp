/*
 * Tests how the decimal and time separators are chosen. TimeSeparatorFromTimeFormat takes the
 * literal after the hour in a strftime-style format, and the invariant settings stay '.' and ':'
 * whatever the process-wide ones hold. LoadFormatSettingsFromLocale reads both separators from the
 * locale named in the environment. LocaleTest compiles that locale once per suite and skips when
 * compiling fails.
 */
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "NumberText.h"
#include "SettingsGuard.h"

// The separator is the literal text right after the hour conversion, flags and modifiers included,
// and it may be several bytes. A literal that comes before the hour, like the blank after %p, does
// not count. %T and %r give ':', and a format with nothing after the hour, or an empty format,
// falls back to ':'.
TEST(TimeSeparatorTest, IsTheFirstLiteralAfterTheHour) {
    const struct {
        const char* timeFormat;
        const char* separator;
    } cases[] = {
        {"%H:%M:%S", ":"}, {"%H.%M.%S", "."}, {"%I:%M:%S %p", ":"}, {"%k:%M", ":"},
        {"%OH:%OM", ":"},  {"%-H.%M", "."},   {"%T", ":"},          {"%r", ":"},
        {"", ":"},         {"%H%M", ":"},     {"%Hh%M", "h"},       {"%p %l\xe6\x97\xb6%M", "\xe6\x97\xb6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeFormat);
        EXPECT_EQ(TimeSeparatorFromTimeFormat(c.timeFormat), c.separator);
    }
}

TEST(FormatSettingsTest, InvariantSettingsIgnoreTheSettingsInForce) {
    // This test does not use the guard fixture, so it saves and restores the process-wide settings
    // by hand.
    const TFormatSettings saved = FormatSettings();
    FormatSettings().DecimalSeparator = ",";
    FormatSettings().TimeSeparator = ".";
    EXPECT_EQ(InvariantFormatSettings().DecimalSeparator, ".");
    EXPECT_EQ(InvariantFormatSettings().TimeSeparator, ":");
    FormatSettings() = saved;
}

// Loads a real locale with a "," decimal separator and a "." time separator, compiled on the fly
// into a private directory, since build machines often carry only the C locales.
class LocaleTest : public SettingsGuardTest {
  protected:
    static void SetUpTestSuite() {
        // The process id in the folder name keeps test processes running side by side from sharing
        // or deleting each other's locale.
        localeDir_ = std::filesystem::temp_directory_path() / ("quorva-locale-" + std::to_string(getpid()));
        const std::string command =
            "localedef -i fi_FI -f UTF-8 '" + (localeDir_ / "fi_FI.UTF-8").string() + "' >/dev/null 2>&1";
        std::filesystem::create_directories(localeDir_);
        // Any nonzero status, a missing localedef included, leaves available_ false, and the
        // locale test then skips.
        available_ = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(localeDir_); }

    void TearDown() override {
        // The environment and the C library's locale are process-wide, so they are reset before
        // the guard restores the format settings.
        unsetenv("LOCPATH");
        unsetenv("LC_ALL");
        std::setlocale(LC_ALL, "C");
        SettingsGuardTest::TearDown();
    }

    static inline std::filesystem::path localeDir_;
    static inline bool available_ = false;
};

TEST_F(LocaleTest, TakesTheSeparatorsFromTheUserLocale) {
    if (!available_)
        GTEST_SKIP() << "localedef cannot build fi_FI";
    // LOCPATH makes the C library look in the private folder, and LC_ALL overrides every locale
    // category.
    setenv("LOCPATH", localeDir_.c_str(), 1);
    setenv("LC_ALL", "fi_FI.UTF-8", 1);
    LoadFormatSettingsFromLocale();
    EXPECT_EQ(FormatSettings().DecimalSeparator, ",");
    EXPECT_EQ(FormatSettings().TimeSeparator, ".");
    // The C library now writes and reads "," itself; the run time's text must not follow it twice.
    EXPECT_EQ(FloatToStr(0.5), "0,5");
    EXPECT_EQ(StrToFloat("-1,25"), -1.25);
    EXPECT_EQ(FormatFloat("0.000E+00", 2.153e-07), "2,153E-07");
    // The invariant settings still read and write '.', even while the C library's own locale uses
    // ','.
    EXPECT_EQ(StrToFloat("1.5", InvariantFormatSettings()), 1.5);
    EXPECT_EQ(FloatToStr(2.0 / 3, InvariantFormatSettings()), "0.666666666666667");
}

TEST_F(LocaleTest, TheCLocaleGivesPointAndColon) {
    setenv("LC_ALL", "C.UTF-8", 1);
    // The separators start as ',' and '.', so the checks show the load overwrites them rather than
    // leaving them alone.
    FormatSettings().DecimalSeparator = ",";
    FormatSettings().TimeSeparator = ".";
    LoadFormatSettingsFromLocale();
    EXPECT_EQ(FormatSettings().DecimalSeparator, ".");
    EXPECT_EQ(FormatSettings().TimeSeparator, ":");
}
