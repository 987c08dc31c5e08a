#pragma once

#include <string>
#include <string_view>

// Removes every character from U+0000 to U+0020 at both ends.
std::string Trim(std::string_view text);
// The same, as a view of the text: no copy of a field that may be megabytes long.
std::string_view TrimView(std::string_view text);

// The text up to its first NUL: the run time's strings end there.
std::string_view UpToNul(std::string_view text);

// 1-based position of the first occurrence of sub in text, 0 when there is none; exact comparison.
int Pos(std::string_view sub, std::string_view text);

// Conversions between UTF-8 and UTF-16 (invalid UTF-8 bytes become U+FFFD).
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
