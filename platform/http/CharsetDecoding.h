#pragma once
// Reply bodies as UTF-8 text, decoded by the charset that the reply's Content-Type declares.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The charset parameter of a Content-Type value, lower case, quotes removed; "" when there is none.
std::string CharsetOf(std::string_view contentType);

// The media type of a Content-Type value without its parameters ("application/json").
std::string MediaTypeOf(std::string_view contentType);

// UTF-8 when no charset is declared, when it is UTF-8 and when iconv does not know it; any other
// charset as iconv decodes it, entered again after each invalid sequence. Invalid or truncated input
// becomes U+FFFD; NUL bytes are kept. Valid UTF-8 is handed back as it came, with no copy made. No text
// when it would pass maxTextBytes: nothing larger is allocated.
std::optional<std::string> DecodeBody(std::string bytes, std::string_view contentType,
                                      std::size_t maxTextBytes);

// Valid UTF-8 passes unchanged (the same string, not a copy); each maximal invalid subsequence becomes
// U+FFFD.
std::string SanitizeUtf8(std::string bytes);
