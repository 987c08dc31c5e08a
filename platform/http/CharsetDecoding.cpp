#include "CharsetDecoding.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <limits>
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

// Raised inside the decoder when the text would pass its bound; DecodeBody then gives no text.
struct TextTooLarge {};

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

// Decoded text, gathered in a small buffer and added to the result a block at a time: the per-character
// cost is a store, not a string append. The result's room is reserved beforehand for the most that the
// input can become, or its bound, so it never moves; only the pages that the text fills are touched.
class TextOut {
  public:
    TextOut(std::string& text, std::size_t mostBytes, std::size_t limitBytes)
        : text_(text), limit_(limitBytes) {
        ReserveText(text_, std::min(mostBytes, limitBytes));
    }
    TextOut(const TextOut&) = delete;
    TextOut& operator=(const TextOut&) = delete;

    void Put(const char* bytes, std::size_t count) {
        if (count > sizeof buffer_ - used_) {
            Flush();
            if (count > sizeof buffer_) {
                Append(bytes, count);
                return;
            }
        }
        std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
    }
    void PutReplacement() { Put(kReplacement.data(), kReplacement.size()); }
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
        Append(buffer_, used_);
        used_ = 0;
    }

  private:
    void Append(const char* bytes, std::size_t count) {
        if (count > limit_ - text_.size())
            throw TextTooLarge{};
        text_.append(bytes, count);
    }

    std::string& text_;
    const std::size_t limit_;
    char buffer_[64 * 1024];
    std::size_t used_ = 0;
};

std::uint64_t Word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

constexpr std::uint64_t HighBits = 0x8080808080808080u;

// UTF-8 by an automaton over the states of its sequences. From each state a byte goes on with the
// sequence, ends it, or breaks it: a broken sequence (its bytes so far are one maximal subpart) becomes
// U+FFFD and the byte starts anew. Every byte costs the same two lookups and one store, valid or invalid, of
// whatever kind. The state follows from a word for each byte that holds the next state of every state
// (eight bits each), so that the next byte's lookups wait for one shift, not for a load.
enum Utf8State : unsigned { Start, LastByte, TwoLeft, AfterE0, AfterED, ThreeLeft, AfterF0, AfterF4 };

// What a byte does in a state.
struct Utf8Step {
    std::uint64_t text;   // the text it writes, copied whole; `advance` bytes of it count
    std::uint8_t advance; //
    std::uint8_t rewind;  // the open sequence's text is written over, from its start
    std::uint8_t opens;   // 0, or 1 + where in the text the byte opens a sequence
    std::uint8_t invalid; // it breaks a sequence, or is invalid where it starts
};

struct Utf8Automaton {
    std::array<std::uint64_t, 256> next; // by byte: 8 * the next state of each state, a byte each
    std::array<Utf8Step, 8 * 256> steps; // by state, then byte
};

static_assert(std::endian::native == std::endian::little, "a step's text is stored as a word");

constexpr Utf8Automaton Utf8 = [] {
    // The state that a byte leads to from Start; Start for a byte that is invalid there.
    const auto fromStart = [](unsigned b) -> unsigned {
        if (b >= 0xC2 && b <= 0xDF)
            return LastByte;
        if (b == 0xE0)
            return AfterE0;
        if (b == 0xED)
            return AfterED; // no surrogates
        if (b >= 0xE1 && b <= 0xEF)
            return TwoLeft;
        if (b == 0xF0)
            return AfterF0; // no overlong forms
        if (b >= 0xF1 && b <= 0xF3)
            return ThreeLeft;
        if (b == 0xF4)
            return AfterF4; // nothing above U+10FFFF
        return Start;
    };
    // The continuation bytes that each state takes, and where they lead.
    struct Takes {
        unsigned low, high, next;
    };
    constexpr Takes takes[8] = {{0x100, 0, Start},      {0x80, 0xBF, Start},    {0x80, 0xBF, LastByte},
                                {0xA0, 0xBF, LastByte}, {0x80, 0x9F, LastByte}, {0x80, 0xBF, TwoLeft},
                                {0x90, 0xBF, TwoLeft},  {0x80, 0x8F, TwoLeft}};
    constexpr std::uint64_t replacement = 0xBDBFEF; // U+FFFD, its bytes in memory order
    Utf8Automaton automaton{};
    for (unsigned state = 0; state < 8; ++state)
        for (unsigned b = 0; b < 256; ++b) {
            const bool continues = b >= takes[state].low && b <= takes[state].high;
            const bool breaks = state != Start && !continues;
            const unsigned next = continues ? takes[state].next : fromStart(b);
            // A byte that neither goes on with a sequence nor is ASCII nor opens one is invalid alone.
            const bool alone = !continues && b >= 0x80 && next == Start;
            const std::uint64_t unit = alone ? replacement : b;
            Utf8Step& step = automaton.steps[state * 256 + b];
            step.text = breaks ? replacement | unit << 24 : unit;
            step.advance = static_cast<std::uint8_t>((breaks ? 3 : 0) + (alone ? 3 : 1));
            step.rewind = breaks;
            step.opens = static_cast<std::uint8_t>(!continues && next != Start ? 1 + (breaks ? 3 : 0) : 0);
            step.invalid = breaks || alone;
            automaton.next[b] |= std::uint64_t{8 * next} << (8 * state);
        }
    return automaton;
}();

// The state after the byte, as a multiple of 8 (an index of Utf8.steps over 256 bytes).
unsigned Utf8Next(unsigned state, unsigned char byte) {
    return static_cast<unsigned>(Utf8.next[byte] >> state) & 63;
}

const Utf8Step& Utf8StepOf(unsigned state, unsigned char byte) {
    return Utf8.steps[state * 32 + byte];
}

bool AsciiWordAt(std::string_view text, std::size_t i) {
    return (Word(text.data() + i) & HighBits) == 0;
}

// `ifSet` when `flag` is not 0, else `otherwise`, by a conditional move: a branch would cost a misprediction
// at every byte of a mix of valid and invalid sequences, which the compiler does not foresee.
char* Selected(std::uint8_t flag, char* ifSet, char* otherwise) {
#if defined(__x86_64__)
    asm("testb %[flag], %[flag]\n\tcmovnz %[ifSet], %[otherwise]"
        : [otherwise] "+r"(otherwise)
        : [flag] "q"(flag), [ifSet] "r"(ifSet)
        : "cc");
    return otherwise;
#else
    return flag != 0 ? ifSet : otherwise;
#endif
}

// Where the text must be sanitized from: a sequence's start at or before its first invalid sequence; npos
// when there is none.
std::size_t FirstInvalidUtf8(std::string_view text) {
    unsigned state = Start;
    std::size_t sequenceStart = 0; // where the state was Start last, at a block's start
    for (std::size_t i = 0; i < text.size();) {
        if (state == Start) {
            sequenceStart = i;
            if (i + 8 <= text.size() && AsciiWordAt(text, i)) {
                i += 8;
                continue;
            }
        }
        unsigned invalid = 0;
        for (const std::size_t blockEnd = std::min(text.size(), i + 8); i < blockEnd; ++i) {
            const auto byte = static_cast<unsigned char>(text[i]);
            invalid |= Utf8StepOf(state, byte).invalid;
            state = Utf8Next(state, byte);
        }
        if (invalid != 0)
            return sequenceStart;
    }
    return state == Start ? std::string_view::npos : sequenceStart;
}

// Every maximal invalid subsequence becomes U+FFFD; the rest is copied. The bytes of an open sequence are
// written as they come and written over with U+FFFD when it breaks, so no byte is looked at twice.
void PutSanitizedUtf8(std::string_view bytes, TextOut& out) {
    constexpr std::size_t Chunk = 16 * 1024; // bytes in, at most three out each
    unsigned state = Start;
    std::size_t open = 0; // bytes of the open sequence
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t end = std::min(bytes.size(), i + Chunk);
        // The open sequence's bytes are written again at the start of each chunk's room.
        char* const room = out.Room(3 * (Chunk + open) + sizeof(Utf8Step::text));
        std::memcpy(room, bytes.data() + i - open, open);
        char* text = room + open;
        char* sequence = room; // where the open sequence's text starts
        while (i < end) {
            if (state == Start && i + 8 <= end && AsciiWordAt(bytes, i)) {
                std::memcpy(text, bytes.data() + i, 8);
                text += 8;
                i += 8;
                continue;
            }
            const auto take = [&](unsigned char byte) {
                const Utf8Step& step = Utf8StepOf(state, byte);
                state = Utf8Next(state, byte);
                text = Selected(step.rewind, sequence, text);
                std::memcpy(text, &step.text, sizeof step.text);
                sequence = Selected(step.opens, text + step.opens - 1, sequence);
                text += step.advance;
            };
            if (i + 8 <= end) {
#pragma GCC unroll 8
                for (std::size_t k = 0; k < 8; ++k)
                    take(static_cast<unsigned char>(bytes[i + k]));
                i += 8;
            } else {
                for (; i < end; ++i)
                    take(static_cast<unsigned char>(bytes[i]));
            }
        }
        open = state == Start ? 0 : static_cast<std::size_t>(text - sequence);
        out.Written(text - open);
    }
    if (open > 0) // cut short at the end
        out.PutReplacement();
}

// Valid UTF-8 is handed back as it came.
std::string SanitizedUtf8(std::string bytes, std::size_t limitBytes) {
    const std::size_t firstInvalid = FirstInvalidUtf8(bytes);
    if (firstInvalid == std::string::npos) {
        if (bytes.size() > limitBytes)
            throw TextTooLarge{};
        return bytes;
    }
    std::string text;
    // An invalid byte becomes at most three.
    TextOut out(text, firstInvalid + 3 * (bytes.size() - firstInvalid), limitBytes);
    out.Put(bytes.data(), firstInvalid);
    PutSanitizedUtf8(std::string_view(bytes).substr(firstInvalid), out);
    out.Flush();
    return text;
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
                out.PutReplacement();
            else
                out.PutCode(unit);
            continue;
        }
        if (!IsSurrogate(unit)) {
            out.PutCode(unit);
            continue;
        }
        if (!charset.surrogatePairs || unit >= 0xDC00) {
            out.PutReplacement();
            continue;
        }
        if (i + 2 * width > bytes.size()) // a high surrogate cut short at the end
            break;
        const char32_t low = unitAt(i + width);
        if (low < 0xDC00 || low > 0xDFFF) {
            out.PutReplacement();
            continue;
        }
        out.PutCode(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += width;
    }
    if (i < bytes.size()) // a code unit cut short
        out.PutReplacement();
}

// Charsets that iconv decodes a byte at a time by a table, holding no state from one byte to the next,
// among those that a server may declare: their text is decoded here by the same table, learned from
// iconv. Any other charset goes through iconv itself.
constexpr std::string_view SingleByteCharsets[] = {
    "us-ascii",     "iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",
    "iso-8859-5",   "iso-8859-6",   "iso-8859-7",   "iso-8859-8",   "iso-8859-9",
    "iso-8859-10",  "iso-8859-11",  "iso-8859-13",  "iso-8859-14",  "iso-8859-15",
    "iso-8859-16",  "windows-1250", "windows-1251", "windows-1252", "windows-1253",
    "windows-1254", "windows-1256", "windows-1257", "koi8-r",       "koi8-u"};

bool IsSingleByteCharset(const std::string& charset) {
    return std::find(std::begin(SingleByteCharsets), std::end(SingleByteCharsets), charset) !=
           std::end(SingleByteCharsets);
}

// What iconv makes of each byte alone.
struct ByteTable {
    struct Entry {
        char bytes[4] = {}; // its text, or U+FFFD for a byte that iconv refuses; copied whole, then cut
        unsigned char length = 0;
    } entries[256];
    // Every byte is a character of at most three bytes of text, or refused: then the table is the charset.
    bool complete = true;
    bool asciiAsItself = true; // every ASCII byte is its own text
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
        const bool taken = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        const bool refused = !taken && errno == EILSEQ;
        const std::size_t length = static_cast<std::size_t>(outPtr - converted);
        ByteTable::Entry& entry = table.entries[b];
        if (taken && inLeft == 0 && length >= 1 && length <= kReplacement.size()) {
            std::memcpy(entry.bytes, converted, length);
            entry.length = static_cast<unsigned char>(length);
        } else if (refused && length == 0) {
            std::memcpy(entry.bytes, kReplacement.data(), kReplacement.size());
            entry.length = static_cast<unsigned char>(kReplacement.size());
        } else {
            table.complete = false;
        }
        if (b < 0x80 && !(entry.length == 1 && entry.bytes[0] == byte))
            table.asciiAsItself = false;
    }
    ResetIconv(cd);
    return table;
}

void PutByTable(std::string_view bytes, const ByteTable& table, TextOut& out) {
    constexpr std::size_t Chunk = 16 * 1024; // bytes in, at most three out each
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t end = std::min(bytes.size(), i + Chunk);
        char* text = out.Room(3 * Chunk + 1);
        while (i < end) {
            if (table.asciiAsItself && i + 8 <= end && AsciiWordAt(bytes, i)) {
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

// iconv up to each invalid sequence, which becomes U+FFFD and is skipped by one code unit, then iconv
// again, in the state it was left in, writing straight into the text's room; false when the text does not
// fit there.
bool DecodedByIconvInto(iconv_t cd, std::string_view bytes, std::size_t unitBytes, std::string& text) {
    // Each call is handed at most this much of the input, as a stream's next piece: the sanitizer build
    // checks all of a call's input at every call, which for a call at each invalid byte would cost the
    // square of the body's size.
    constexpr std::size_t InputWindow = 4 * 1024;
    char* in = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    char* out = text.data();
    std::size_t outLeft = text.size();
    while (left > 0) {
        const std::size_t given = std::min(left, InputWindow);
        std::size_t inLeft = given;
        const std::size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
        const int error = errno;
        left -= given - inLeft;
        if (rc != static_cast<std::size_t>(-1) || (error == EINVAL && inLeft < left))
            continue; // the window's end cut a sequence short, which goes on in the next
        if (error == E2BIG || outLeft < kReplacement.size())
            return false;
        std::memcpy(out, kReplacement.data(), kReplacement.size());
        out += kReplacement.size();
        outLeft -= kReplacement.size();
        if (error == EINVAL) // cut short at the end
            break;
        const std::size_t skip = std::min(unitBytes, left);
        in += skip;
        left -= skip;
    }
    if (iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
        return false;
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

// Some charsets decode differently once iconv's output fills midway (glibc's TSCII and ISO-2022-CN-EXT),
// so iconv gets room for the whole text. When the text does not fit, the room is doubled, up to the bound,
// and the body decoded again from its start.
std::string DecodedByIconv(iconv_t cd, std::string_view bytes, std::size_t unitBytes, std::size_t roomBytes,
                           std::size_t limitBytes) {
    for (;;) {
        std::string text;
        ReserveText(text, roomBytes);
        text.resize(roomBytes);
        if (DecodedByIconvInto(cd, bytes, unitBytes, text))
            return text;
        if (roomBytes == limitBytes)
            throw TextTooLarge{};
        roomBytes = std::min(limitBytes, 2 * roomBytes);
        ResetIconv(cd);
    }
}

std::string Decoded(std::string bytes, std::string_view contentType, std::size_t limitBytes) {
    const std::string charset = CharsetOf(contentType);
    if (IsUtf8Name(charset))
        return SanitizedUtf8(std::move(bytes), limitBytes);
    std::string text;
    if (const WideCharset* wide = WideCharsetNamed(charset)) {
        // A code unit becomes at most three bytes for each two it has (U+FFFD for an invalid pair half).
        TextOut out(text, bytes.size() / 2 * 3 + 3, limitBytes);
        PutWide(bytes, *wide, out);
        out.Flush();
        return text;
    }
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return SanitizedUtf8(std::move(bytes), limitBytes);
    struct Closer {
        iconv_t cd;
        ~Closer() { iconv_close(cd); }
    } closer{cd};
    if (IsSingleByteCharset(charset)) {
        if (const ByteTable table = LearnBytes(cd); table.complete) {
            TextOut out(text, 3 * bytes.size(), limitBytes);
            PutByTable(bytes, table, out);
            out.Flush();
            return text;
        }
    }
    // Three bytes of text a byte, which no charset but the rarest exceeds.
    return DecodedByIconv(cd, bytes, CodeUnitBytes(charset), std::min(limitBytes, 3 * bytes.size() + 16),
                          limitBytes);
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

std::optional<std::string> DecodeBody(std::string bytes, std::string_view contentType,
                                      std::size_t maxTextBytes) {
    try {
        return Decoded(std::move(bytes), contentType, maxTextBytes);
    } catch (const TextTooLarge&) {
        return std::nullopt;
    }
}

std::string SanitizeUtf8(std::string bytes) {
    return SanitizedUtf8(std::move(bytes), std::numeric_limits<std::size_t>::max());
}
