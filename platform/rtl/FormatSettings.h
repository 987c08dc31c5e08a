#pragma once
// Process-wide format settings: what number and date-time text take from the user's locale.

#include <string>

struct TFormatSettings {
    std::string DecimalSeparator = "."; // one character, UTF-8
    std::string TimeSeparator = ":";    // one character, UTF-8
};

// The settings in force. Read from the user's locale by LoadFormatSettingsFromLocale(); tests may assign.
TFormatSettings& FormatSettings();

// setlocale(LC_ALL, "") and take the separators from the locale (localeconv, nl_langinfo).
void LoadFormatSettingsFromLocale();

// The separators that the device writes its numbers with: "." whatever the user's locale.
const TFormatSettings& InvariantFormatSettings();
