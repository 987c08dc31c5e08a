/*
 * Pins down the date-time value as a double that counts days from 1899-12-30 and holds the time of
 * day as its fraction. It checks exact encode and decode pairs, exact round trips of every second
 * of a day, errors for impossible fields and non-finite values, and FormatDateTime patterns under
 * given or process-wide settings. It also compares Now with the C library's local clock. The
 * formatting test uses SettingsGuardTest, so its change to the process-wide time separator is
 * undone afterwards.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "DateTime.h"
#include "Exceptions.h"
#include "SettingsGuard.h"

namespace {

// Mirrors DecodeDateTime's out parameters, so a whole result can be built or compared at once.
struct Parts {
    int year, month, day, hour, minute, second, millisecond;
};

Parts Decode(TDateTime value) {
    Parts p{};
    DecodeDateTime(value, p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
    return p;
}

TDateTime Encode(const Parts& p) {
    return EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond);
}

// Compares field by field, so a failure names the field that differs.
void ExpectParts(const Parts& actual, const Parts& expected) {
    EXPECT_EQ(actual.year, expected.year);
    EXPECT_EQ(actual.month, expected.month);
    EXPECT_EQ(actual.day, expected.day);
    EXPECT_EQ(actual.hour, expected.hour);
    EXPECT_EQ(actual.minute, expected.minute);
    EXPECT_EQ(actual.second, expected.second);
    EXPECT_EQ(actual.millisecond, expected.millisecond);
}

} // namespace

TEST(DateTimeTest, CountsDaysFrom18991230WithTheTimeAsFraction) {
    // For 1900-03-01 18:00, 1900-01-01 is day 2, plus 31 days of January and 28 of February gives
    // 61, and 18 of 24 hours adds 0.75. Before the epoch, the integer part is the day and the
    // fraction's size is the time, so 1899-12-29 06:00 is -1 - 0.25.
    const struct {
        Parts parts;
        TDateTime value;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0},       {{1899, 12, 30, 12, 0, 0, 0}, 0.5},
        {{1900, 1, 1, 0, 0, 0, 0}, 2},         {{1900, 3, 1, 18, 0, 0, 0}, 61.75}, // 1900 is no leap year
        {{2000, 2, 29, 6, 0, 0, 0}, 36585.25}, {{2024, 3, 3, 0, 0, 0, 0}, 45354},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25}, // before the epoch the time still counts forward
        {{9999, 12, 31, 0, 0, 0, 0}, 2958465}, {{1, 1, 1, 0, 0, 0, 0}, -693593},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // The comparison is exact, so Encode must give these values with no rounding error at all.
        EXPECT_EQ(Encode(c.parts), c.value);
        ExpectParts(Decode(c.value), c.parts);
    }
}

TEST(DateTimeTest, EveryWholeSecondAndItsLastMillisecondReadBack) {
    // A fraction such as 10:00 = 0.41666... must not read back as 09:59:59.999, nor 59.999 s as 60 s.
    for (const int year : {1899, 2024, 9999}) {
        // 86400 seconds, times two millisecond values, times three years, makes 518400 round
        // trips, each on December 30.
        for (int secondOfDay = 0; secondOfDay < 86400; ++secondOfDay) {
            for (const int millisecond : {0, 999}) {
                const Parts p{year,       12, 30, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60,
                              millisecond};
                const Parts back = Decode(Encode(p));
                // Checked by hand and stopped at the first mismatch, so one bug reports once
                // instead of up to 518400 times.
                if (back.hour != p.hour || back.minute != p.minute || back.second != p.second ||
                    back.millisecond != p.millisecond || back.day != p.day) {
                    ADD_FAILURE() << year << " second " << secondOfDay << " ms " << millisecond;
                    return;
                }
            }
        }
    }
}

TEST(DateTimeTest, RefusesImpossibleDatesAndValues) {
    // Each call has exactly one field out of range: 2023 has no February 29, then month 13, hour
    // 24, minute 60, second 60 and millisecond 1000.
    EXPECT_THROW(EncodeDateTime(2023, 2, 29, 0, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeDateTime(2024, 13, 1, 0, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeDateTime(2024, 1, 1, 24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeDateTime(2024, 1, 1, 0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeDateTime(2024, 1, 1, 0, 0, 60, 0), EConvertError);
    EXPECT_THROW(EncodeDateTime(2024, 1, 1, 0, 0, 0, 1000), EConvertError);
    // NaN and infinity have no calendar date; decoding them raises the floating-point error
    // EInvalidOp rather than EConvertError.
    EXPECT_THROW(Decode(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
    EXPECT_THROW(Decode(std::numeric_limits<double>::infinity()), EInvalidOp);
}

using FormatDateTimeTest = SettingsGuardTest;

TEST_F(FormatDateTimeTest, WritesThePatternsInWholeSeconds) {
    // The 999 ms shows only under zzz, and ss stays 05.
    const TDateTime value = EncodeDateTime(2024, 3, 3, 9, 7, 5, 999); // never rounded up to :06
    const struct {
        const char* pattern;
        const char* colonText;
        const char* dotText;
    } cases[] = {
        {"YYYY-MM-DD hh:mm:ss", "2024-03-03 09:07:05", "2024-03-03 09.07.05"},
        {"YYYY-MM-DD_hh-mm", "2024-03-03_09-07", "2024-03-03_09-07"},
        {"DD.MM.YYYY", "03.03.2024", "03.03.2024"}, // "mm" is the month unless an hour precedes it
        {"hh:nn:ss.zzz", "09:07:05.999", "09.07.05.999"},
        {"[x] ", "[x] ", "[x] "},
    };
    // dotted is a fresh settings object with only TimeSeparator changed. The cases show that only
    // ':' in a pattern follows it, while '-', '_', '.', blanks and brackets are copied as written.
    TFormatSettings dotted;
    dotted.TimeSeparator = ".";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateTime(c.pattern, value, InvariantFormatSettings()), c.colonText);
        EXPECT_EQ(FormatDateTime(c.pattern, value, dotted), c.dotText);
    }
    // Without a settings argument FormatDateTime reads the process-wide settings, which the
    // fixture restores.
    FormatSettings().TimeSeparator = ".";
    EXPECT_EQ(FormatDateTime("YYYY-MM-DD hh:mm:ss", value), "2024-03-03 09.07.05");
    // The year 987 shows that YYYY pads to four digits.
    EXPECT_EQ(FormatDateTime("YYYY-MM-DD hh:mm:ss", EncodeDateTime(987, 12, 31, 23, 59, 59, 0)),
              "0987-12-31 23.59.59");
}

TEST(NowTest, ReadsTheLocalClock) {
    const TDateTime before = Now();
    const std::time_t unixSeconds = std::time(nullptr);
    const TDateTime after = Now();
    std::tm local{};
    localtime_r(&unixSeconds, &local);
    // tm_sec can be 60 during a leap second, which EncodeDateTime refuses, so it is capped at 59.
    const TDateTime clock = EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                           local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), 0);
    const double secondInDays = 1.0 / 86400;
    EXPECT_LE(before, after);
    // clock is time() cut to the whole second. The Now read just before may therefore fall up to a
    // second earlier, and the one just after up to two seconds later.
    EXPECT_GE(before, clock - secondInDays);
    EXPECT_LT(after, clock + 2 * secondInDays);
}

TEST(NowTest, HasMilliseconds) {
    // Some reading within a few hundred milliseconds lands off the whole second.
    bool fractionSeen = false;
    // Up to 2000 readings about a millisecond apart. A clock with only whole-second resolution
    // would give 0 ms every time and fail.
    for (int i = 0; i < 2000 && !fractionSeen; ++i) {
        fractionSeen = Decode(Now()).millisecond != 0;
        if (!fractionSeen)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(fractionSeen);
}
