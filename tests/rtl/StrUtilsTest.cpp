/*
 * Covers Trim, which strips bytes at or below the space from both ends, and Pos, which gives the
 * 1-based position of the first match or 0. It also covers the UTF-8 and UTF-16 converters, which
 * turn malformed input into U+FFFD replacement characters.
 */
#include <string>

#include <gtest/gtest.h>

#include "StrUtils.h"

TEST(TrimTest, RemovesControlsAndBlanksAtBothEnds) {
    using namespace std::string_literals;
    const struct {
        std::string text;
        const char* trimmed;
    } cases[] = {
        {" \t 17 \r\n", "17"}, {"\0x\0"s, "x"},           {"\x01\x1f a b \x20", "a b"}, {"", ""},
        {" \t ", ""},          {"\xc3\xa9 ", "\xc3\xa9"}, // bytes of a UTF-8 character are above U+0020
        {"\x7f", "\x7f"},
    };
    // NUL and the other controls up to 0x1f are trimmed like blanks, while 0x7f lies above the
    // range and stays.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(Trim(c.text), c.trimmed);
    }
}

// The substring comes first and the text second. An empty substring gives 0, not 1, and matching
// is case-sensitive.
TEST(PosTest, FindsTheFirstOccurrenceCountingFromOne) {
    const struct {
        const char* sub;
        const char* text;
        int position;
    } cases[] = {
        {"b", "abc", 2},
        {"ab", "abab", 1},
        {"x", "abc", 0},
        {"", "abc", 0},
        {"abc", "ab", 0},
        {"B", "abc", 0},
        {"\xc3\xa9", "a\xc3\xa9", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " in " + c.text);
        EXPECT_EQ(Pos(c.sub, c.text), c.position);
    }
}

TEST(Utf16Test, ConvertsBothWays) {
    // The emoji lies above U+FFFF, so it is a surrogate pair in UTF-16 and four bytes in UTF-8.
    const std::string utf8 = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"; // a, e acute, euro sign, an emoji
    const std::u16string utf16 = u"a\u00e9\u20ac\U0001F600";
    EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
    EXPECT_EQ(Utf8ToUtf16(""), u"");
}

TEST(Utf16Test, MalformedInputBecomesReplacementCharacters) {
    const struct {
        const char* utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xff", u"\uFFFD"},
        {"a\x80z", u"a\uFFFDz"},
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                     // overlong
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},           // an encoded surrogate
        {"\xe2\x82", u"\uFFFD\uFFFD"},                     // cut short
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    // Each byte of a bad sequence becomes its own replacement character, so the two-byte cut-short
    // sequence gives two, not one.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.utf8)));
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
    // An unpaired surrogate, a high one without a low or a low one before a high, becomes U+FFFD,
    // written as its three UTF-8 bytes.
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a\xef\xbf\xbdz");
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00\xD800"), "\xef\xbf\xbd\xef\xbf\xbd");
}
