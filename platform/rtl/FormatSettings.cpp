/*
 * Holds the process-wide separators in a function-local static and fills them from the C locale on
 * request; the time separator comes from scanning the locale's time format for the first literal
 * character after an hour conversion. The invariant settings are a separate default-constructed
 * static that loading never touches.
 */
#include "FormatSettings.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <string_view>

namespace {

// Length of the UTF-8 character that begins with lead (1 for a stray continuation byte).
std::size_t Utf8CharLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

std::string TimeSeparatorFromTimeFormat(std::string_view format) {
    std::size_t i = 0;
    bool afterHour = false;
    while (i < format.size()) {
        if (format[i] == '%') {
            // Skip flags and modifiers ("%-H", "%OH", "%EH") up to the conversion letter.
            std::size_t j = i + 1;
            // The '\0' test is needed because strchr also matches the terminator of its set, which
            // would treat an embedded null as a flag.
            while (j < format.size() && format[j] != '\0' && std::strchr("-_0^#EO", format[j]) != nullptr)
                ++j;
            if (j >= format.size())
                break;
            const char conversion = format[j];
            if (conversion == '%') {
                if (afterHour)
                    return "%"; // a literal percent sign
            } else if (afterHour) {
                break; // the minute follows with nothing between
            } else if (conversion == 'H' || conversion == 'I' || conversion == 'k' || conversion == 'l') {
                afterHour = true;
            }
            i = j + 1;
            continue;
        }
        if (afterHour) {
            // For "%H.%M.%S", '%H' sets afterHour and moves to index 2, where "." is returned; a
            // multibyte separator is taken whole.
            const std::size_t length = Utf8CharLength(static_cast<unsigned char>(format[i]));
            return std::string(format.substr(i, length));
        }
        ++i;
    }
    // Reached for "%T", for "%H%M" through the break, and for a format with no hour.
    return ":";
}

TFormatSettings& FormatSettings() {
    static TFormatSettings settings;
    return settings;
}

void LoadFormatSettingsFromLocale() {
    // Must run before localeconv and nl_langinfo, which read the locale that this call sets for
    // the whole process.
    std::setlocale(LC_ALL, "");
    TFormatSettings& settings = FormatSettings();
    const std::lconv* conventions = std::localeconv();
    if (conventions != nullptr && conventions->decimal_point != nullptr &&
        conventions->decimal_point[0] != '\0')
        settings.DecimalSeparator = conventions->decimal_point;
    else
        settings.DecimalSeparator = ".";
    const char* timeFormat = nl_langinfo(T_FMT);
    settings.TimeSeparator = TimeSeparatorFromTimeFormat(timeFormat != nullptr ? timeFormat : "");
}

const TFormatSettings& InvariantFormatSettings() {
    static const TFormatSettings invariant;
    return invariant;
}
