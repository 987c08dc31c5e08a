#include "CharsetDecoding.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(CharsetDecoding, DecodesByTheDeclaredCharset) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string contentType;
        std::string text;
    } cases[] = {
        {"no content type: UTF-8", "caf\xC3\xA9", "", "caf\xC3\xA9"},
        {"no charset: UTF-8", "caf\xC3\xA9", "application/json", "caf\xC3\xA9"},
        {"empty body", "", "text/plain; charset=ISO-8859-1", ""},
        {"NUL bytes kept", "a\0b\0"s, "text/plain", "a\0b\0"s},
        {"NUL bytes kept through iconv", "a\0\xE9"s, "text/plain; charset=ISO-8859-1", "a\0\xC3\xA9"s},
        {"ISO-8859-1", "caf\xE9", "text/plain; charset=ISO-8859-1", "caf\xC3\xA9"},
        {"latin1, quoted, upper case parameter name",
         "\xB0"
         "C",
         "text/plain; CHARSET=\"latin1\"",
         "\xC2\xB0"
         "C"},
        {"windows-1252 euro sign", "\x80", "text/plain;charset=windows-1252", "\xE2\x82\xAC"},
        {"windows-1252 undefined byte",
         "a\x81"
         "b",
         "text/plain; charset=windows-1252",
         "a\xEF\xBF\xBD"
         "b"},
        {"UTF-16 with BOM", "\xFF\xFEh\0i\0"s, "text/plain; charset=UTF-16", "hi"},
        {"UTF-16LE", "o\0k\0"s, "text/plain; charset=utf-16le", "ok"},
        {"UTF-16LE lone surrogate", "\x00\xD8!\0"s, "text/plain; charset=UTF-16LE", "\xEF\xBF\xBD!"},
        {"UTF-16LE odd byte at the end", "o\0k"s, "text/plain; charset=UTF-16LE", "o\xEF\xBF\xBD"},
        {"charset among other parameters", "\xE9", "text/plain; format=flowed; charset=iso-8859-1",
         "\xC3\xA9"},
        {"unknown charset read as UTF-8", "ok\xC3\xA9", "text/plain; charset=x-no-such-set", "ok\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeBody(c.bytes, c.contentType), c.text);
    }
}

TEST(CharsetDecoding, InvalidUtf8BecomesReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"valid four-byte sequence", "\xF0\x9F\x94\xA5", "\xF0\x9F\x94\xA5"},
        {"stray continuation byte",
         "a\x80"
         "b",
         "a" + r + "b"},
        {"invalid lead byte", "\xFF", r},
        {"overlong two-byte form", "\xC0\xAF", r + r},
        {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
        {"UTF-16 surrogate in UTF-8", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"truncated sequence is one replacement",
         "\xE2\x82"
         "x",
         r + "x"},
        {"truncated at the end", "ok\xF0\x9F\x94", "ok" + r},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SanitizeUtf8(c.bytes), c.text);
    }
}

TEST(CharsetDecoding, MediaTypeDropsTheParameters) {
    EXPECT_EQ(MediaTypeOf("application/json; charset=utf-8"), "application/json");
    EXPECT_EQ(MediaTypeOf(" text/csv "), "text/csv");
    EXPECT_EQ(MediaTypeOf(""), "");
}
