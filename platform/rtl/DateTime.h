#pragma once
// The day-count date-time: whole days since 1899-12-30, the time of day as the fraction (local time).

#include <functional>
#include <string>
#include <string_view>

#include "FormatSettings.h"

using TDateTime = double;

// The local clock, to the millisecond.
TDateTime Now();
// Tests: a clock that Now() reads instead of the system's; an empty one restores the system's.
void SetClockForTesting(std::function<TDateTime()> clock);

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);

// Patterns made of YYYY, MM, DD, hh, mm (minute after hh), ss; ":" is the time separator of the
// settings; any other character stands for itself. "YYYY-MM-DD hh:mm:ss", "YYYY-MM-DD_hh-mm".
std::string FormatDateTime(std::string_view pattern, TDateTime value);
std::string FormatDateTime(std::string_view pattern, TDateTime value, const TFormatSettings& settings);
