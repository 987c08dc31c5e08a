/*
 * Keeps a TDateTime as days counted from 1899-12-30, with the time of day as the fraction. Now
 * reads the system clock in local time unless a test clock is set; EncodeDateTime checks its
 * fields and builds a value, DecodeDateTime splits one back, and FormatDateTime renders the fields
 * through a pattern. The test clock is one process-wide function, so setting it changes every
 * later Now.
 */
#include "DateTime.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <utility>

#include "Exceptions.h"

namespace {

constexpr long long MSecsPerDay = 86400000;
constexpr long long UnixEpochDay = 25569; // 1970-01-01 counted from 1899-12-30

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Expects month in 1..12; the index is not checked here.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long DaysFromCivil(long long year, int month, int day) {
    // Example: 1970-01-01 becomes year 1969 (January counts with the year before), era 4,
    // yearOfEra 369, dayOfYear 306, dayOfEra 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil: 0 gives 1970-01-01 and -25570 gives 1899-12-29; era is floored for
// negative days.
void CivilFromDays(long long days, int& year, int& month, int& day) {
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

// Pads with zeros on the left only; a wider number is appended whole.
void AppendPadded(std::string& text, int value, std::size_t width) {
    const std::string digits = std::to_string(value);
    if (digits.size() < width)
        text.append(width - digits.size(), '0');
    text += digits;
}

// Matches the lowercase token against the pattern folded to lowercase, so "YYYY" and "Hh" match
// too; i is below pattern.size(), so the subtraction cannot wrap.
bool TokenAt(std::string_view pattern, std::size_t i, std::string_view token) {
    if (pattern.size() - i < token.size())
        return false;
    for (std::size_t k = 0; k < token.size(); ++k) {
        const char c = pattern[i + k];
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != token[k])
            return false;
    }
    return true;
}

std::function<TDateTime()>& TestClock() {
    static std::function<TDateTime()> clock;
    return clock;
}

} // namespace

void SetClockForTesting(std::function<TDateTime()> clock) {
    TestClock() = std::move(clock);
}

// With a test clock set, neither the system clock nor the time zone is consulted.
TDateTime Now() {
    if (TestClock())
        return TestClock()();
    using namespace std::chrono;
    const long long unixMs = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Floors toward minus infinity for instants before 1970: -1500 ms gives second -2 and
    // millisecond 500.
    const std::time_t unixSeconds = static_cast<std::time_t>(unixMs / 1000 - (unixMs % 1000 < 0));
    const int millisecond = static_cast<int>(unixMs - static_cast<long long>(unixSeconds) * 1000);
    std::tm local{};
    localtime_r(&unixSeconds, &local);
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second stays in its minute
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          second, millisecond);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // The chain stops at the first failed check, so DaysInMonth only ever sees a month already in
    // 1..12.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw EConvertError("Invalid argument to date encode");
    const long long days = DaysFromCivil(year, month, day) + UnixEpochDay;
    // Example: 1900-01-01 12:00 gives days 2 and fraction 0.5, so 2.5.
    const long long timeMs = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    const double fraction = static_cast<double>(timeMs) / static_cast<double>(MSecsPerDay);
    // Before the epoch day the time still counts forward: -1.25 is 1899-12-29 06:00.
    return days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
    // Beyond year 9999 either way there is no date to show.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        RaiseInvalidOp();
    // trunc goes toward zero, matching EncodeDateTime's fraction after the day for negative
    // values: -1.25 gives day -1 and 6 hours.
    long long days = static_cast<long long>(std::trunc(value));
    // Rounded to the millisecond so that 10:00 stored as 0.41666... never reads 09:59:59.999.
    long long timeMs =
        std::llround(std::fabs(value - static_cast<double>(days)) * static_cast<double>(MSecsPerDay));
    // Rounding can reach a whole day: 0.9999999999 rounds to 86400000 ms, which carries into the
    // next day (the day before for a negative value).
    if (timeMs >= MSecsPerDay) {
        timeMs -= MSecsPerDay;
        days += value < 0 ? -1 : 1;
    }
    CivilFromDays(days - UnixEpochDay, year, month, day);
    hour = static_cast<int>(timeMs / 3600000);
    minute = static_cast<int>(timeMs / 60000 % 60);
    second = static_cast<int>(timeMs / 1000 % 60);
    millisecond = static_cast<int>(timeMs % 1000);
}

std::string FormatDateTime(std::string_view pattern, TDateTime value) {
    return FormatDateTime(pattern, value, FormatSettings());
}

std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings) {
    int year, month, day, hour, minute, second, millisecond;
    DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
    std::string text;
    bool afterHour = false; // "mm" right after "hh" (literals between) is the minute
    std::size_t i = 0;
    while (i < pattern.size()) {
        // Longer tokens are tried first, so "yyyy" is not read as two "yy"; a letter that starts
        // no token, such as a lone "m", is copied as it stands.
        if (TokenAt(pattern, i, "yyyy")) {
            AppendPadded(text, year, 4);
            i += 4;
            afterHour = false;
        } else if (TokenAt(pattern, i, "yy")) {
            AppendPadded(text, year % 100, 2);
            i += 2;
            afterHour = false;
        } else if (TokenAt(pattern, i, "mm")) {
            AppendPadded(text, afterHour ? minute : month, 2);
            i += 2;
            afterHour = false;
        } else if (TokenAt(pattern, i, "dd")) {
            AppendPadded(text, day, 2);
            i += 2;
            afterHour = false;
        } else if (TokenAt(pattern, i, "hh")) {
            AppendPadded(text, hour, 2);
            i += 2;
            afterHour = true;
        } else if (TokenAt(pattern, i, "nn")) {
            AppendPadded(text, minute, 2);
            i += 2;
            afterHour = false;
        } else if (TokenAt(pattern, i, "ss")) {
            AppendPadded(text, second, 2); // whole seconds: the milliseconds are cut off
            i += 2;
            afterHour = false;
        } else if (TokenAt(pattern, i, "zzz")) {
            AppendPadded(text, millisecond, 3);
            i += 3;
            afterHour = false;
        } else if (pattern[i] == ':') {
            text += settings.TimeSeparator;
            ++i;
        } else {
            text += pattern[i++];
        }
    }
    return text;
}
