#include "CharsetDecoding.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

// The text of a body without a bound on it.
std::string Decoded(const std::string& bytes, const std::string& contentType) {
    return DecodeBody(bytes, contentType, std::numeric_limits<std::size_t>::max()).value_or("<too large>");
}

} // namespace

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
        EXPECT_EQ(Decoded(c.bytes, c.contentType), c.text);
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
        {"five- and six-byte leads", "\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80",
         r + r + r + r + r + r + r + r + r + r + r},
        {"valid and invalid by turns", "\xC3\xA9\xFF\xC3\xA9", "\xC3\xA9" + r + "\xC3\xA9"},
        {"a lead broken by a lead", "\xE1\x80\xE1\x80\xC3\xA9", r + r + "\xC3\xA9"},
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

std::string Lower(std::string name) {
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The code unit that the decoder skips past an invalid one, by the charset's name.
std::size_t UnitBytesOf(const std::string& charset) {
    const std::string lower = Lower(charset);
    if (lower.starts_with("utf-16") || lower.starts_with("ucs-2"))
        return 2;
    if (lower.starts_with("utf-32") || lower.starts_with("ucs-4"))
        return 4;
    return 1;
}

struct IconvFree {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Converter = std::unique_ptr<void, IconvFree>;

Converter Open(const std::string& to, const std::string& from) {
    const iconv_t cd = iconv_open(to.c_str(), from.c_str());
    return Converter(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// iconv itself, entered again after every invalid sequence, which it skips by one code unit, with room for
// any text it can make (its output never fills): what a body decodes to, however the decoding gets there.
// Empty when iconv does not know the charset.
std::optional<std::string> ByIconvAlone(const std::string& bytes, const std::string& charset) {
    const Converter converter = Open("UTF-8", charset);
    if (!converter)
        return std::nullopt;
    const auto cd = static_cast<iconv_t>(converter.get());
    const std::size_t unitBytes = UnitBytesOf(charset);
    std::string text(16 * bytes.size() + 64, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = text.data();
    std::size_t outLeft = text.size();
    const auto append = [&](std::string_view piece) {
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
        outLeft -= piece.size();
    };
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1))
            continue;
        const int error = errno;
        if (error == E2BIG)
            return "<no room>";
        append(Replacement);
        if (error == EINVAL)
            break;
        const std::size_t skip = std::min(unitBytes, inLeft);
        in += skip;
        inLeft -= skip;
    }
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    text.resize(text.size() - outLeft);
    return text;
}

// Bytes of the kinds that trip a decoder: ASCII runs across word boundaries, runs of one byte, high bytes
// of every value, and pieces of text.
std::string ByteSoup(std::mt19937& random, const std::vector<std::string>& pieces) {
    std::string bytes;
    const std::size_t count = random() % 12;
    for (std::size_t p = 0; p < count; ++p) {
        switch (random() % 6) {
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
        case 4:
            for (std::size_t n = random() % 8; n > 0; --n)
                bytes += static_cast<char>(random() % 256);
            break;
        default:
            if (!pieces.empty())
                bytes += pieces[random() % pieces.size()];
        }
    }
    return bytes;
}

// Text of many scripts, shifts and combining marks included.
const std::vector<std::string> TextPieces = {"7,-0.0312,0.00958,10000\r\n",
                                             "caf\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xD0\xB4\xD0\xB0",
                                             "\xCE\xB1\xCE\xB2",
                                             "\xE6\x97\xA5\xE6\x9C\xAC",
                                             "\xE3\x81\x8B\xE3\x83\x8A",
                                             "\xEA\xB0\x80",
                                             "\xD7\x90\xD6\xB7",
                                             "\xD8\xB9\xD8\xB1",
                                             "\xE1\xBA\xA1",
                                             "a\xCC\x81",
                                             "\xE0\xAE\x95\xE0\xAF\x8A",
                                             "\xE0\xB8\x81",
                                             "\xF0\x9F\x94\xA5",
                                             "\xEF\xBB\xBF",
                                             "\xE5\x89\x8F",
                                             "\xC2\xB0"
                                             "C"};

// UTF-8 text in the charset, if it has every character of it.
std::optional<std::string> Encoded(const std::string& charset, std::string utf8) {
    const Converter converter = Open(charset, "UTF-8");
    if (!converter)
        return std::nullopt;
    const auto cd = static_cast<iconv_t>(converter.get());
    std::string encoded(8 * utf8.size() + 16, '\0');
    char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char* out = encoded.data();
    std::size_t outLeft = encoded.size();
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    encoded.resize(encoded.size() - outLeft);
    return encoded;
}

// The pieces of text that the charset has, as UTF-8.
std::vector<std::string> PiecesOf(const std::string& charset) {
    std::vector<std::string> pieces;
    for (const std::string& piece : TextPieces)
        if (Encoded(charset, piece))
            pieces.push_back(piece);
    return pieces;
}

// Those pieces, each encoded in the charset.
std::vector<std::string> EncodedPieces(const std::string& charset, const std::vector<std::string>& pieces) {
    std::vector<std::string> encoded;
    for (const std::string& piece : pieces)
        encoded.push_back(Encoded(charset, piece).value_or(""));
    return encoded;
}

// A text of those pieces in the charset, encoded in one go: one shift into a script serves a run of it.
std::string TextIn(std::mt19937& random, const std::string& charset, const std::vector<std::string>& pieces) {
    std::string text;
    for (std::size_t n = pieces.empty() ? 0 : 1 + random() % 10; n > 0; --n)
        text += pieces[random() % pieces.size()];
    return Encoded(charset, text).value_or("");
}

// ASCII of every value, which not every charset has: a run over a word boundary or two.
std::string RandomAscii(std::mt19937& random) {
    std::string bytes;
    for (std::size_t n = 8 + random() % 17; n > 0; --n)
        bytes += static_cast<char>(random() % 128);
    return bytes;
}

// The text with a few bytes changed, inserted or removed.
std::string Mutated(std::mt19937& random, std::string text) {
    for (std::size_t n = 1 + random() % 3; n > 0; --n) {
        const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        const char byte = static_cast<char>(random() % 256);
        switch (text.empty() ? 1 : random() % 3) {
        case 0:
            text[std::min(at, text.size() - 1)] = byte;
            break;
        case 1:
            text.insert(text.begin() + static_cast<long>(at), byte);
            break;
        default:
            text.erase(std::min(at, text.size() - 1), 1);
        }
    }
    return text;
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

// Every charset name that iconv lists.
std::vector<std::string> IconvNames() {
    std::vector<std::string> names;
    std::unique_ptr<FILE, int (*)(FILE*)> list(popen("iconv -l", "r"), pclose);
    if (!list)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, list.get()) != nullptr) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == ','))
            name.pop_back();
        if (name.ends_with("//"))
            name.resize(name.size() - 2);
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

std::string SanitizedByDefinition(std::string_view bytes);

} // namespace

// However a charset is decoded (the UTF-16/32 family by hand, a few single-byte charsets by a table learned
// from iconv, the rest by iconv), the text is what iconv alone gives, invalid and cut-short sequences
// included; UTF-8 is replaced by maximal subparts. Every name that iconv lists, on random bytes, on text in
// the charset, and on that text with a few bytes changed, inserted or removed.
TEST(CharsetDecoding, EveryCharsetDecodesAsIconvAloneDoes) {
    // Bodies that once came through otherwise: an ASCII byte that the charset refuses, a byte refused
    // where it starts skipped in a shifted state, and a shift byte after an invalid one.
    const struct {
        const char* charset;
        std::string bytes;
    } fixed[] = {
        {"INIS", "AAAAAAA\""},
        {"IBM930", "\x0E\x21\x57\x41\x0F"},
        {"IBM1364", "\x0E\x21\x57\x41\x0F"},
        {"ISO-2022-CN-EXT", "\xE0\x0E\x4D"},
    };
    for (const auto& c : fixed) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(Decoded(c.bytes, "text/csv; charset="s + c.charset), ByIconvAlone(c.bytes, c.charset));
    }
    EXPECT_EQ(Decoded("AAAAAAA\"", "text/csv; charset=INIS"), "AAAAAAA" + Replacement);
    EXPECT_EQ(Decoded("\x0E\x21\x57\x41\x0F", "text/csv; charset=IBM930"), Replacement + "\xE5\x89\x8F");

    const std::vector<std::string> names = IconvNames();
    ASSERT_GT(names.size(), 1000u) << "iconv -l";
    std::mt19937 random(20261216);
    std::size_t compared = 0, bodies = 0;
    std::vector<std::string> differing;
    for (const std::string& charset : names) {
        const std::vector<std::string> pieces = PiecesOf(charset);
        const std::vector<std::string> encodedPieces = EncodedPieces(charset, pieces);
        const std::size_t unitBytes = UnitBytesOf(charset);
        std::vector<std::string> generated;
        for (int n = 0; n < 6; ++n)
            generated.push_back(ByteSoup(random, encodedPieces));
        for (int n = 0; n < 4; ++n)
            generated.push_back(RandomAscii(random));
        for (int n = 0; n < 4; ++n)
            generated.push_back(TextIn(random, charset, pieces));
        for (int n = 0; n < 40; ++n)
            generated.push_back(Mutated(random, TextIn(random, charset, pieces)));
        if (unitBytes > 1)
            for (int n = 0; n < 24; ++n)
                generated.push_back(UnitSoup(random, unitBytes));
        const bool utf8 = Lower(charset) == "utf-8" || Lower(charset) == "utf8";
        bool differs = false;
        for (const std::string& bytes : generated) {
            const std::optional<std::string> expected =
                utf8 ? std::optional(SanitizedByDefinition(bytes)) : ByIconvAlone(bytes, charset);
            if (!expected)
                break; // iconv lists it, but cannot decode it to UTF-8
            ++bodies;
            const std::string text = Decoded(bytes, "text/csv; charset=" + charset);
            if (text != *expected && !differs) {
                differs = true;
                differing.push_back(charset);
                ADD_FAILURE() << charset << ": " << testing::PrintToString(bytes) << " gives "
                              << testing::PrintToString(text) << ", iconv alone "
                              << testing::PrintToString(*expected);
            }
        }
        compared += ByIconvAlone("", charset) || utf8 ? 1 : 0;
    }
    std::printf("%zu names of %zu compared, on %zu bodies: %zu differ\n", compared, names.size(), bodies,
                differing.size());

    // Bodies longer than the blocks in which the text is written and the pieces in which iconv is handed
    // the input, a charset for each way of decoding: invalid bytes throughout, and long valid stretches with
    // a few.
    for (const std::string charset :
         {"utf-16le", "ucs-4", "windows-1252", "euc-jp", "gb18030", "iso-2022-jp", "tscii"}) {
        SCOPED_TRACE(charset);
        const std::vector<std::string> pieces = PiecesOf(charset);
        const std::vector<std::string> encodedPieces = EncodedPieces(charset, pieces);
        std::string soup, stretches;
        while (soup.size() < 100 * 1024)
            soup += random() % 2 == 0 ? ByteSoup(random, encodedPieces)
                                      : Mutated(random, TextIn(random, charset, pieces));
        while (stretches.size() < 100 * 1024) {
            std::string stretch;
            while (stretch.size() < 10 * 1024)
                stretch += TextIn(random, charset, pieces);
            stretches += Mutated(random, stretch);
        }
        for (const std::string& bytes : {soup, stretches})
            EXPECT_EQ(Decoded(bytes, "text/csv; charset=" + charset), ByIconvAlone(bytes, charset));
    }
    EXPECT_TRUE(differing.empty()) << testing::PrintToString(differing);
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
    // Valid sequences at the edges of their ranges, and invalid ones of every kind: encoded surrogates,
    // overlong forms, sequences cut short, five- and six-byte leads, continuation bytes alone.
    const std::vector<std::string> pieces = {"\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xF0\x9F\x94\xA5",
                                             "\xED\x9F\xBF",
                                             "\xEF\xBF\xBD",
                                             "\xF4\x8F\xBF\xBF",
                                             "\xE0\xA0\x80",
                                             "\xED\xA0\x80",
                                             "\xE0\x80\x80",
                                             "\xC0\xAF",
                                             "\xE1\x80",
                                             "\xF1\x80\x80",
                                             "\xF4\x90\x80\x80",
                                             "\xF8\x88\x80\x80\x80",
                                             "\xFC\x84\x80\x80\x80\x80",
                                             "A\x80"};
    for (int round = 0; round < 3000; ++round) {
        const std::string bytes = ByteSoup(random, pieces);
        SCOPED_TRACE(testing::PrintToString(bytes));
        ASSERT_EQ(SanitizeUtf8(bytes), SanitizedByDefinition(bytes));
    }
    // Longer than the blocks in which the text is written, and dense in sequences, so that some stay open
    // across a block's end.
    for (int round = 0; round < 4; ++round) {
        std::string bytes;
        while (bytes.size() < 100 * 1024)
            bytes += random() % 4 == 0 ? ByteSoup(random, pieces) : pieces[random() % pieces.size()];
        EXPECT_EQ(SanitizeUtf8(bytes), SanitizedByDefinition(bytes));
    }
}

// A text that would pass its bound is none, whichever way its charset is decoded; one that reaches it
// exactly is whole.
TEST(CharsetDecoding, NoTextPastItsBound) {
    const struct {
        const char* name;
        std::string bytes;
        const char* charset;
        std::size_t textBytes;
    } cases[] = {
        {"valid UTF-8, handed back", std::string(100, 'a'), "utf-8", 100},
        {"invalid UTF-8", std::string(100, '\xFF'), "utf-8", 300},
        {"unknown charset, read as UTF-8", std::string(100, '\xFF'), "x-no-such-set", 300},
        {"UTF-16", "o\0k\0\x00\xDC"s, "utf-16le", 5},
        {"a single-byte table", std::string(100, '\x80'), "windows-1252", 300},
        {"iconv", std::string(100, '\xFF'), "euc-jp", 300},
        {"twelve bytes of text a byte", std::string(1000, '\x82'), "tscii", 12000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string contentType = "text/csv; charset="s + c.charset;
        const std::optional<std::string> whole = DecodeBody(c.bytes, contentType, c.textBytes);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(whole->size(), c.textBytes);
        EXPECT_EQ(DecodeBody(c.bytes, contentType, c.textBytes - 1), std::nullopt);
    }
}
