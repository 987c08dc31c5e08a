#include "CharsetDecoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <string_view>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string ToLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool IsUtf8Name(const std::string& charset) {
    return charset.empty() || charset == "utf-8" || charset == "utf8";
}

// The size of one code unit, skipped when iconv meets an invalid one.
std::size_t CodeUnitBytes(const std::string& charset) {
    if (charset.rfind("utf-16", 0) == 0 || charset.rfind("ucs-2", 0) == 0)
        return 2;
    if (charset.rfind("utf-32", 0) == 0 || charset.rfind("ucs-4", 0) == 0)
        return 4;
    return 1;
}

// Length of the valid UTF-8 sequence at the start of text, 0 when it is invalid there; for an invalid
// one, maximalPrefix is the length of its longest valid-looking prefix (at least 1).
std::size_t ValidSequence(std::string_view text, std::size_t& maximalPrefix) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    maximalPrefix = 1;
    if (lead < 0x80)
        return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size())
            return 0;
        const unsigned char b = byte(i);
        const bool ok = i == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xBF);
        if (!ok)
            return 0;
        maximalPrefix = i + 1;
    }
    return length;
}

// Decoded text, gathered in a small buffer and added to the result a block at a time: the per-character
// cost is a store, not a string append. The result's room is reserved beforehand, from the most that each
// input byte can become, so it never moves; only the pages that the text fills are touched.
class TextOut {
  public:
    explicit TextOut(std::string& text) : text_(text) {}
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void Put(const char* bytes, std::size_t count) {
        if (count > sizeof buffer_ - used_) {
            Flush();
            if (count > sizeof buffer_) {
                text_.append(bytes, count);
                return;
            }
        }
        std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
    }
    void Put(std::string_view bytes) { Put(bytes.data(), bytes.size()); }
    void PutReplacements(std::size_t count) {
        if (count == 1) {
            Put(kReplacement);
            return;
        }
        // Longer than the buffer, so that a long run goes to the text in one copy.
        static const std::string block = [] {
            std::string b;
            while (b.size() <= sizeof buffer_)
                b += kReplacement;
            return b;
        }();
        const std::size_t perBlock = block.size() / kReplacement.size();
        for (; count > 0; count -= std::min(count, perBlock))
            Put(block.data(), std::min(count, perBlock) * kReplacement.size());
    }
    // Room for `count` bytes at the buffer's end, written there by the caller, who then hands back where
    // its writing ended; count is at most the buffer's size.
    char* Room(std::size_t count) {
        if (count > sizeof buffer_ - used_)
            Flush();
        return buffer_ + used_;
    }
    void Written(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }
    // UTF-8, extended to 0x7FFFFFFF in five and six bytes as iconv writes it for UCS-4.
    void PutCode(char32_t code) {
        char bytes[6];
        std::size_t length;
        if (code < 0x80) {
            bytes[0] = static_cast<char>(code);
            length = 1;
        } else {
            length = code < 0x800 ? 2 : code < 0x10000 ? 3 : code < 0x200000 ? 4 : code < 0x4000000 ? 5 : 6;
            static constexpr unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
            for (std::size_t k = length - 1; k > 0; --k, code >>= 6)
                bytes[k] = static_cast<char>(0x80 | (code & 0x3F));
            bytes[0] = static_cast<char>(leads[length] | code);
        }
        Put(bytes, length);
    }
    void Flush() {
        text_.append(buffer_, used_);
        used_ = 0;
    }

  private:
    std::string& text_;
    char buffer_[64 * 1024];
    std::size_t used_ = 0;
};

// Room for a text of up to `bytes`. Tens of megabytes of decoded text fill fresh pages, and faulting them
// in 4 KiB at a time can cost several times the decoding itself (48 MiB: 130 ms against 12 ms in 2 MiB
// pages, measured here), so the kernel is asked for large pages, where it has them.
void ReserveText(std::string& text, std::size_t bytes) {
    text.reserve(bytes);
    constexpr std::uintptr_t LargePage = 2 * 1024 * 1024;
    if (bytes < 2 * LargePage)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t begin = (start + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t end = (start + bytes) & ~(LargePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::uint64_t Word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

constexpr std::uint64_t HighBits = 0x8080808080808080u;

// Where the run of ASCII that starts at i ends.
std::size_t AsciiEnd(std::string_view text, std::size_t i) {
    while (i + 8 <= text.size() && (Word(text.data() + i) & HighBits) == 0)
        i += 8;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

// A byte that is a whole maximal invalid subsequence wherever it stands at a sequence's start: a
// continuation byte, or a lead that no sequence has.
bool AlwaysInvalidAlone(unsigned char c) {
    return (c >= 0x80 && c <= 0xC1) || c >= 0xF5;
}

// Where the first invalid UTF-8 sequence starts; npos when there is none.
std::size_t FirstInvalidUtf8(std::string_view text) {
    std::size_t i = 0;
    while ((i = AsciiEnd(text, i)) < text.size()) {
        std::size_t prefix = 1;
        const std::size_t length = ValidSequence(text.substr(i), prefix);
        if (length == 0)
            return i;
        i += length;
    }
    return std::string_view::npos;
}

// Every maximal invalid subsequence of text becomes U+FFFD; the rest is copied.
void PutSanitizedUtf8(std::string_view text, TextOut& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t asciiEnd = AsciiEnd(text, i);
        out.Put(text.data() + i, asciiEnd - i);
        i = asciiEnd;
        if (i == text.size())
            break;
        if (AlwaysInvalidAlone(static_cast<unsigned char>(text[i]))) {
            std::size_t end = i + 1;
            while (end < text.size() && AlwaysInvalidAlone(static_cast<unsigned char>(text[end])))
                ++end;
            out.PutReplacements(end - i);
            i = end;
            continue;
        }
        std::size_t prefix = 1;
        const std::size_t length = ValidSequence(text.substr(i), prefix);
        if (length > 0) {
            out.Put(text.data() + i, length);
            i += length;
        } else {
            out.PutReplacements(1);
            i += prefix;
        }
    }
}

// UTF-16 and UTF-32 and their fixed-width kin, decoded here as iconv decodes them, since iconv is
// entered anew for every invalid code unit.
struct WideCharset {
    const char* name;
    std::size_t unitBytes;
    bool littleEndian;
    bool byteOrderMark;   // a mark at the very start is read and sets the byte order
    bool surrogatePairs;  // else every surrogate is invalid
    char32_t largestCode; // of a four-byte unit
};

constexpr WideCharset WideCharsets[] = {
    {"utf-16", 2, true, true, true, 0},
    {"utf-16le", 2, true, false, true, 0},
    {"utf-16be", 2, false, false, true, 0},
    {"ucs-2", 2, true, false, false, 0},
    {"ucs-2le", 2, true, false, false, 0},
    {"ucs-2be", 2, false, false, false, 0},
    {"utf-32", 4, true, true, false, 0x10FFFF},
    {"utf-32le", 4, true, false, false, 0x10FFFF},
    {"utf-32be", 4, false, false, false, 0x10FFFF},
    {"ucs-4", 4, false, false, false, 0x7FFFFFFF},
    {"ucs-4le", 4, true, false, false, 0x7FFFFFFF},
    {"ucs-4be", 4, false, false, false, 0x7FFFFFFF},
};

const WideCharset* WideCharsetNamed(const std::string& charset) {
    for (const WideCharset& wide : WideCharsets)
        if (charset == wide.name)
            return &wide;
    return nullptr;
}

bool IsSurrogate(char32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

void PutWide(std::string_view bytes, const WideCharset& charset, TextOut& out) {
    const std::size_t width = charset.unitBytes;
    bool littleEndian = charset.littleEndian;
    const auto unitAt = [&](std::size_t i) {
        char32_t unit = 0;
        for (std::size_t k = 0; k < width; ++k) {
            const auto byte = static_cast<unsigned char>(bytes[i + (littleEndian ? width - 1 - k : k)]);
            unit = (unit << 8) | byte;
        }
        return unit;
    };
    std::size_t i = 0;
    if (charset.byteOrderMark) {
        const std::string_view start = bytes.substr(0, width);
        if (start == std::string_view(width == 2 ? "\xFF\xFE" : "\xFF\xFE\0\0", width)) {
            i = width;
        } else if (start == std::string_view(width == 2 ? "\xFE\xFF" : "\0\0\xFE\xFF", width)) {
            littleEndian = false;
            i = width;
        }
    }
    for (; i + width <= bytes.size(); i += width) {
        const char32_t unit = unitAt(i);
        if (width == 4) {
            if (unit > charset.largestCode || IsSurrogate(unit))
                out.PutReplacements(1);
            else
                out.PutCode(unit);
            continue;
        }
        if (!IsSurrogate(unit)) {
            out.PutCode(unit);
            continue;
        }
        if (!charset.surrogatePairs || unit >= 0xDC00) {
            out.PutReplacements(1);
            continue;
        }
        if (i + 2 * width > bytes.size()) // a high surrogate cut short at the end
            break;
        const char32_t low = unitAt(i + width);
        if (low < 0xDC00 || low > 0xDFFF) {
            out.PutReplacements(1);
            continue;
        }
        out.PutCode(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += width;
    }
    if (i < bytes.size()) // a code unit cut short
        out.PutReplacements(1);
}

// What iconv makes of each byte alone, for a charset in which every byte is a character of its own or
// invalid: then the whole text is decoded by table, one lookup a byte, however many bytes are invalid.
struct ByteTable {
    struct Entry {
        char bytes[8] = {};        // its text, or U+FFFD for an invalid byte; copied whole, then cut
        unsigned char length = 0;  // of its text
        bool invalidAlone = false; // iconv refuses the byte as a sequence of its own
        bool waitsForMore = false; // the byte begins a longer sequence
    } entries[256];
    bool singleByte = true;
    bool asciiAsItself = true;
    bool consumesSilently = false; // some byte is taken in without a character out
};

void ResetIconv(iconv_t cd) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
}

ByteTable LearnBytes(iconv_t cd) {
    ByteTable table;
    for (int b = 0; b < 256; ++b) {
        ResetIconv(cd);
        char byte = static_cast<char>(b);
        char* in = &byte;
        std::size_t inLeft = 1;
        char converted[16];
        char* outPtr = converted;
        std::size_t outLeft = sizeof converted;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        ByteTable::Entry& entry = table.entries[b];
        if (rc == static_cast<std::size_t>(-1)) {
            // Invalid alone is fine; anything else (a byte that waits for more) is no single-byte charset.
            entry.invalidAlone = errno == EILSEQ;
            entry.waitsForMore = !entry.invalidAlone;
            entry.length = static_cast<unsigned char>(kReplacement.size());
            std::memcpy(entry.bytes, kReplacement.data(), kReplacement.size());
            table.singleByte = table.singleByte && entry.invalidAlone;
            continue;
        }
        const std::size_t length = static_cast<std::size_t>(outPtr - converted);
        // A byte taken in without a character out shifts a state or waits to be combined with the next.
        if (length == 0 || length > sizeof entry.bytes) {
            table.singleByte = false;
            table.consumesSilently = true;
            continue;
        }
        entry.length = static_cast<unsigned char>(length);
        std::memcpy(entry.bytes, converted, length);
        if (b < 0x80 && (length != 1 || converted[0] != byte))
            table.asciiAsItself = false;
    }
    ResetIconv(cd);
    return table;
}

void PutByTable(std::string_view bytes, const ByteTable& table, TextOut& out) {
    constexpr std::size_t Chunk = 4096; // bytes in, at most 8 out each
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t end = std::min(bytes.size(), i + Chunk);
        char* text = out.Room(8 * Chunk);
        while (i < end) {
            if (table.asciiAsItself && i + 8 <= end && (Word(bytes.data() + i) & HighBits) == 0) {
                std::memcpy(text, bytes.data() + i, 8);
                text += 8;
                i += 8;
                continue;
            }
            const ByteTable::Entry& entry = table.entries[static_cast<unsigned char>(bytes[i++])];
            std::memcpy(text, entry.bytes, sizeof entry.bytes);
            text += entry.length;
        }
        out.Written(text);
    }
}

// Double-byte charsets that hold no state from one character to the next: every byte is a character, invalid,
// or the lead of a longer sequence, and a pair's meaning does not depend on what came before it.
constexpr const char* DoubleByteCharsets[] = {
    "shift_jis", "shift-jis", "sjis",    "ms_kanji", "csshiftjis", "windows-31j", "cp932", "euc-jp",
    "eucjp",     "euc-kr",    "euckr",   "cp949",    "uhc",        "gbk",         "cp936", "gb2312",
    "euc-cn",    "euccn",     "gb18030", "big5",     "big-5",      "cp950",       "johab"};

bool IsDoubleByteCharset(const std::string& charset) {
    for (const char* name : DoubleByteCharsets)
        if (charset == name)
            return true;
    return false;
}

// What iconv makes of one lead byte followed by each byte.
struct PairTable {
    enum Kind : unsigned char { Pair, InvalidLead, Longer };
    struct Entry {
        char bytes[8];
        unsigned char length;
        Kind kind;
    } entries[256];
};

std::unique_ptr<PairTable> LearnPairs(iconv_t cd, unsigned char lead) {
    auto table = std::make_unique<PairTable>();
    for (int trail = 0; trail < 256; ++trail) {
        ResetIconv(cd);
        char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char* in = pair;
        std::size_t inLeft = sizeof pair;
        PairTable::Entry& entry = table->entries[trail];
        char* outPtr = entry.bytes;
        std::size_t outLeft = sizeof entry.bytes;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        entry.length = static_cast<unsigned char>(outPtr - entry.bytes);
        if (rc == static_cast<std::size_t>(-1) && errno == EILSEQ && in == pair)
            entry.kind = PairTable::InvalidLead;
        else if (rc != static_cast<std::size_t>(-1) && inLeft == 0 && entry.length > 0)
            entry.kind = PairTable::Pair;
        else
            entry.kind = PairTable::Longer; // iconv decodes it where it stands
    }
    ResetIconv(cd);
    return table;
}

// Decodes from `at` with iconv up to its first invalid sequence, which becomes U+FFFD and is skipped by one
// code unit, or to the end; returns where the text goes on.
std::size_t PutByIconvUpToAnError(iconv_t cd, std::string_view bytes, std::size_t at, std::size_t unitBytes,
                                  TextOut& out) {
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data()) + at;
    std::size_t inLeft = bytes.size() - at;
    for (;;) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.Put(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno == E2BIG)
            continue;
        if (rc != static_cast<std::size_t>(-1))
            return bytes.size();
        out.PutReplacements(1);
        if (errno == EINVAL) // cut short at the end
            return bytes.size();
        return std::min(bytes.size(), static_cast<std::size_t>(in - bytes.data()) + unitBytes);
    }
}

// A double-byte charset by table: a pair's text is looked up, the pairs of a lead byte learned from iconv
// when the lead is first met; a longer sequence (GB18030's four bytes, EUC-JP's three) is left to iconv, up
// to its next invalid sequence.
void PutByPairs(iconv_t cd, std::string_view bytes, const ByteTable& singles, TextOut& out) {
    std::unique_ptr<PairTable> pairs[256];
    constexpr std::size_t Chunk = 4096; // bytes in, at most 8 out each
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t end = std::min(bytes.size(), i + Chunk);
        char* text = out.Room(8 * Chunk);
        bool longer = false;
        while (i < end) {
            if (singles.asciiAsItself && i + 8 <= end && (Word(bytes.data() + i) & HighBits) == 0) {
                std::memcpy(text, bytes.data() + i, 8);
                text += 8;
                i += 8;
                continue;
            }
            const auto lead = static_cast<unsigned char>(bytes[i]);
            const ByteTable::Entry& single = singles.entries[lead];
            if (!single.waitsForMore) {
                std::memcpy(text, single.bytes, sizeof single.bytes);
                text += single.length;
                ++i;
                continue;
            }
            if (i + 1 == bytes.size()) { // a lead cut short at the end
                std::memcpy(text, kReplacement.data(), kReplacement.size());
                text += kReplacement.size();
                ++i;
                break;
            }
            if (!pairs[lead])
                pairs[lead] = LearnPairs(cd, lead);
            const PairTable::Entry& pair = pairs[lead]->entries[static_cast<unsigned char>(bytes[i + 1])];
            if (pair.kind == PairTable::Longer) {
                longer = true;
                break;
            }
            if (pair.kind == PairTable::Pair) {
                std::memcpy(text, pair.bytes, sizeof pair.bytes);
                text += pair.length;
                i += 2;
            } else {
                std::memcpy(text, kReplacement.data(), kReplacement.size());
                text += kReplacement.size();
                ++i;
            }
        }
        out.Written(text);
        if (longer) {
            i = PutByIconvUpToAnError(cd, bytes, i, 1, out);
            ResetIconv(cd);
        }
    }
}

// Any other charset through iconv, one invalid sequence at a time; a run of bytes that are invalid even
// alone (which iconv would refuse one call at a time) is replaced without asking it again.
void PutByIconv(iconv_t cd, std::string_view bytes, std::size_t unitBytes, const ByteTable& alone,
                TextOut& out) {
    for (std::size_t i = 0; i < bytes.size();) {
        i = PutByIconvUpToAnError(cd, bytes, i, unitBytes, out);
        if (unitBytes == 1)
            for (; i < bytes.size() && alone.entries[static_cast<unsigned char>(bytes[i])].invalidAlone; ++i)
                out.PutReplacements(1);
    }
    char buffer[64];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.Put(buffer, static_cast<std::size_t>(outPtr - buffer));
}

} // namespace

std::string CharsetOf(std::string_view contentType) {
    std::size_t pos = contentType.find(';');
    while (pos != std::string_view::npos) {
        const std::size_t next = contentType.find(';', pos + 1);
        std::string_view param =
            TrimBlanks(contentType.substr(pos + 1, next == std::string_view::npos ? next : next - pos - 1));
        const std::size_t eq = param.find('=');
        if (eq != std::string_view::npos && ToLower(TrimBlanks(param.substr(0, eq))) == "charset") {
            std::string_view value = TrimBlanks(param.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return ToLower(value);
        }
        pos = next;
    }
    return {};
}

std::string MediaTypeOf(std::string_view contentType) {
    return std::string(TrimBlanks(contentType.substr(0, contentType.find(';'))));
}

std::string SanitizeUtf8(std::string bytes) {
    const std::size_t firstInvalid = FirstInvalidUtf8(bytes);
    if (firstInvalid == std::string::npos)
        return bytes;
    std::string text;
    // An invalid byte becomes at most three.
    ReserveText(text, firstInvalid + 3 * (bytes.size() - firstInvalid));
    text.append(bytes, 0, firstInvalid);
    TextOut out(text);
    PutSanitizedUtf8(std::string_view(bytes).substr(firstInvalid), out);
    out.Flush();
    return text;
}

std::string DecodeBody(std::string bytes, std::string_view contentType) {
    const std::string charset = CharsetOf(contentType);
    if (IsUtf8Name(charset))
        return SanitizeUtf8(std::move(bytes));
    std::string text;
    if (const WideCharset* wide = WideCharsetNamed(charset)) {
        // A code unit becomes at most three bytes for each two it has (U+FFFD for an invalid pair half).
        ReserveText(text, bytes.size() / 2 * 3 + 3);
        TextOut out(text);
        PutWide(bytes, *wide, out);
        out.Flush();
        return text;
    }
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return SanitizeUtf8(std::move(bytes));
    struct Closer {
        iconv_t cd;
        ~Closer() { iconv_close(cd); }
    } closer{cd};
    const ByteTable table = LearnBytes(cd);
    // Room for three bytes of text a byte, which no charset but the rarest exceeds: the text then never
    // moves as it grows.
    ReserveText(text, 3 * bytes.size() + 16);
    TextOut out(text);
    if (table.singleByte)
        PutByTable(bytes, table, out);
    else if (IsDoubleByteCharset(charset) && !table.consumesSilently)
        PutByPairs(cd, bytes, table, out);
    else
        PutByIconv(cd, bytes, CodeUnitBytes(charset), table, out);
    out.Flush();
    return text;
}
