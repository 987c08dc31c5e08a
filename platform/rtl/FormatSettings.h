#pragma once
// Process-wide format settings: what number and date-time text take from the user's locale.

#include <string>
#include <string_view>

struct TFormatSettings {
    std::string DecimalSeparator = "."; // one character, UTF-8
    std::string TimeSeparator = ":";    // one character, UTF-8
};

// The settings in force. Read from the user's locale by LoadFormatSettingsFromLocale(); tests may assign.
TFormatSettings& FormatSettings();

// setlocale(LC_ALL, "") and take the separators from the locale (localeconv, nl_langinfo).
void LoadFormatSettingsFromLocale();

// The time separator that a time format of nl_langinfo(T_FMT) implies: the first literal character
// after the hour ("%H.%M.%S" gives "."), ":" when there is none ("%T").
std::string TimeSeparatorFromTimeFormat(std::string_view timeFormat);

// The separators that the device writes its numbers with: "." whatever the user's locale.
const TFormatSettings& InvariantFormatSettings();
