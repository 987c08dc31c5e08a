#include "CharsetDecoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

namespace {

const std::string Replacement = "\xEF\xBF\xBD";

// iconv itself, entered again after every invalid sequence, which it skips by one code unit: what a body
// decodes to, however the decoding gets there.
std::string ByIconvAlone(const std::string& bytes, const std::string& charset, std::size_t unitBytes) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return "<unknown charset>";
    std::string text;
    char buffer[256];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        text.append(buffer, out);
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
            continue;
        text += Replacement;
        if (errno == EINVAL)
            break;
        const std::size_t skip = std::min(unitBytes, inLeft);
        in += skip;
        inLeft -= skip;
    }
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    text.append(buffer, out);
    iconv_close(cd);
    return text;
}

// Bytes of the kinds that trip a decoder: ASCII runs across word boundaries, runs of one byte, high bytes
// of every value, and pieces of valid text in the charset.
std::string ByteSoup(std::mt19937& random, const std::vector<std::string>& validPieces) {
    std::string bytes;
    const std::size_t pieces = random() % 12;
    for (std::size_t p = 0; p < pieces; ++p) {
        switch (random() % 5) {
        case 0:
            bytes.append(random() % 20, static_cast<char>('a' + random() % 26));
            break;
        case 1:
            bytes.append(1 + random() % 9, static_cast<char>(0x80 + random() % 128));
            break;
        case 2:
            bytes += static_cast<char>(random() % 256);
            bytes += static_cast<char>(random() % 2 == 0 ? 0x80 + random() % 128 : random() % 256);
            break;
        case 3:
            bytes += "\r\n7,0.5,";
            break;
        default:
            if (!validPieces.empty())
                bytes += validPieces[random() % validPieces.size()];
        }
    }
    return bytes;
}

// Text of several scripts in the charset, as far as it has them.
std::vector<std::string> ValidPieces(const std::string& charset) {
    std::vector<std::string> pieces;
    for (std::string utf8 :
         {"caf\xC3\xA9", "\xE2\x82\xAC", "\xD0\xB4\xD0\xB0", "\xCE\xB1", "\xE6\x97\xA5\xE6\x9C\xAC",
          "\xEA\xB0\x80", "\xD7\x90", "\xE1\xBA\xA1", "a\xCC\x81"}) {
        iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1))
            break;
        char buffer[64];
        char* in = utf8.data();
        std::size_t inLeft = utf8.size();
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1))
            pieces.emplace_back(buffer, out);
        iconv_close(cd);
    }
    return pieces;
}

// Code units of every kind that a wide charset can hold, written in either byte order.
std::string UnitSoup(std::mt19937& random, std::size_t width) {
    static const std::uint32_t units[] = {0x41,     0x0A,     0xE9,       0x20AC,     0xFEFF,     0xFFFE,
                                          0xD800,   0xDBFF,   0xDC00,     0xDFFF,     0xD83D,     0xDE00,
                                          0x10FFFF, 0x110000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFFFE0000};
    std::string bytes;
    const bool littleEndian = random() % 2 == 0;
    if (random() % 3 == 0)
        bytes += width == 2 ? (littleEndian ? "\xFF\xFE"s : "\xFE\xFF"s)
                            : (littleEndian ? "\xFF\xFE\0\0"s : "\0\0\xFE\xFF"s);
    const std::size_t count = random() % 16;
    for (std::size_t n = 0; n < count; ++n) {
        const std::uint32_t unit = units[random() % std::size(units)] & (width == 2 ? 0xFFFF : 0xFFFFFFFF);
        for (std::size_t k = 0; k < width; ++k)
            bytes += static_cast<char>(unit >> (8 * (littleEndian ? k : width - 1 - k)));
    }
    bytes.append(random() % width, '\x41'); // a unit cut short, at times
    return bytes;
}

} // namespace

// However a charset is decoded (its own decoder for the wide ones, a table for single-byte ones, iconv for
// the rest), the text is what iconv alone gives, invalid and cut-short sequences included.
TEST(CharsetDecoding, EveryCharsetDecodesAsIconvAloneDoes) {
    struct Family {
        std::vector<std::string> names;
        std::size_t unitBytes;
    } families[] = {
        {{"utf-16", "utf-16le", "utf-16be", "ucs-2", "ucs-2le", "ucs-2be"}, 2},
        {{"utf-32", "utf-32le", "utf-32be", "ucs-4", "ucs-4le", "ucs-4be"}, 4},
        // Single-byte charsets.
        {{"windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1256",
          "iso-8859-1",   "iso-8859-2",   "iso-8859-5",   "iso-8859-7",   "iso-8859-8",
          "iso-8859-15",  "koi8-r",       "koi8-u",       "cp437",        "cp850",
          "ibm037",       "macintosh",    "us-ascii",     "tis-620",      "viscii"},
         1},
        // Double-byte ones, some with longer sequences too.
        {{"shift_jis", "cp932", "euc-jp", "gbk", "gb2312", "gb18030", "big5", "cp950", "euc-kr", "cp949",
          "johab", "euc-tw"},
         1},
        // Charsets that hold a state or combine characters, and names of wide charsets read byte by byte.
        {{"windows-1255", "windows-1258", "tcvn", "big5-hkscs", "shift_jisx0213", "euc-jisx0213",
          "iso-2022-jp", "iso-2022-kr", "utf-7", "unicode", "utf16le"},
         1},
    };
    std::mt19937 random(20261216);
    for (const Family& family : families)
        for (const std::string& charset : family.names) {
            SCOPED_TRACE(charset);
            const std::vector<std::string> pieces = ValidPieces(charset);
            for (int round = 0; round < 300; ++round) {
                const std::string bytes =
                    family.unitBytes > 1 ? UnitSoup(random, family.unitBytes) : ByteSoup(random, pieces);
                ASSERT_EQ(DecodeBody(bytes, "text/csv; charset=" + charset),
                          ByIconvAlone(bytes, charset, family.unitBytes))
                    << testing::PrintToString(bytes);
            }
        }
}

namespace {

// Whether text is one well-formed UTF-8 sequence, by its definition: the shortest form of a scalar value.
bool IsWellFormed(std::string_view text) {
    if (text.empty() || text.size() > 4)
        return false;
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = lead < 0x80             ? 1
                               : (lead & 0xE0) == 0xC0 ? 2
                               : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4
                                                       : 0;
    if (length != text.size())
        return false;
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[k]);
        if ((c & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (c & 0x3F);
    }
    const std::size_t shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    return shortest == length && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
}

// Whether some well-formed sequence begins with prefix; the continuation bytes tried cover every range a
// second byte may be confined to.
bool BeginsAWellFormedSequence(const std::string& prefix) {
    if (IsWellFormed(prefix))
        return true;
    if (prefix.size() >= 4)
        return false;
    for (const char c : {'\x80', '\x8F', '\x90', '\x9F', '\xA0', '\xBF'})
        if (BeginsAWellFormedSequence(prefix + c))
            return true;
    return false;
}

// Each maximal subpart of an ill-formed sequence (the longest start of a well-formed one, at least a byte)
// becomes one U+FFFD.
std::string SanitizedByDefinition(std::string_view bytes) {
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t length = std::min<std::size_t>(4, bytes.size() - i);
        while (length > 0 && !IsWellFormed(bytes.substr(i, length)))
            --length;
        if (length > 0) {
            text.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        std::size_t part = 1;
        while (i + part < bytes.size() && part < 4 &&
               BeginsAWellFormedSequence(std::string(bytes.substr(i, part + 1))))
            ++part;
        text += Replacement;
        i += part;
    }
    return text;
}

} // namespace

TEST(CharsetDecoding, InvalidUtf8IsReplacedAsItsDefinitionSaysWhereverItStands) {
    std::mt19937 random(161226);
    const std::vector<std::string> pieces = {"\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x94\xA5",
                                             "\xED\x9F\xBF", "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF",
                                             "\xE0\xA0\x80"};
    for (int round = 0; round < 3000; ++round) {
        const std::string bytes = ByteSoup(random, pieces);
        SCOPED_TRACE(testing::PrintToString(bytes));
        ASSERT_EQ(SanitizeUtf8(bytes), SanitizedByDefinition(bytes));
    }
}
