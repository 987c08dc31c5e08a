/*
 * Trims text, cuts it at its first NUL, finds substrings, and converts between UTF-8 and UTF-16.
 * Utf8ToUtf16 walks the text with DecodeUtf8, which moves an index past each sequence it reads and
 * turns a malformed one into U+FFFD for its lead byte alone. Code points above U+FFFF are then
 * split into surrogate pairs. Utf16ToUtf8 joins the pairs again and encodes through AppendUtf8.
 * Trim copies what TrimView returns as a view of the input.
 */
#include "StrUtils.h"

#include <cstring>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes one UTF-8 sequence at i and advances; a malformed sequence yields U+FFFD for its first byte.
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length;
    char32_t code;
    char32_t minimum;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return ReplacementCharacter;
    }
    // The caller keeps i below text.size(), so this cannot wrap. A sequence cut short at the end
    // costs only its lead byte, and the bytes after it are then read one by one as stray bytes.
    if (text.size() - i < length) {
        ++i;
        return ReplacementCharacter;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(c)) {
            ++i;
            return ReplacementCharacter;
        }
        code = (code << 6) | (c & 0x3F);
    }
    // minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. The other two
    // tests reject values past U+10FFFF (from F4 90 and above) and the UTF-16 surrogate range.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++i;
        return ReplacementCharacter;
    }
    i += length;
    return code;
}

// Encodes in 1 to 4 bytes, so code must not exceed U+10FFFF. For example, U+20AC takes the 3-byte
// branch: E2, then 0x80|0x02 = 82, then 0x80|0x2C = AC.
void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::string_view TrimView(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // The cast makes UTF-8 bytes from 0x80 up count as above 0x20, so they are never stripped.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20)
        --end;
    return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) {
    return std::string(TrimView(text));
}

std::string_view UpToNul(std::string_view text) {
    // When there is no NUL, find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

int Pos(std::string_view sub, std::string_view text) {
    if (sub.empty())
        return 0;
    // glibc's memmem takes linear time whatever the text; a naive search can compare most of sub at every
    // position of a text made of its prefixes.
    const void* at = ::memmem(text.data(), text.size(), sub.data(), sub.size());
    // Turns the offset into a 1-based position: "lo" in "hello" is found at offset 3 and gives 4.
    return at == nullptr ? 0 : static_cast<int>(static_cast<const char*>(at) - text.data()) + 1;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string result;
    // Each UTF-8 byte yields at most one UTF-16 unit (4 bytes give 2), so this reserve is never
    // too small.
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t code = DecodeUtf8(text, i);
        if (code >= 0x10000) {
            // For example, U+1F600 minus 0x10000 is 0xF600. The top ten bits, 0x3D, give D83D, and
            // the low ten, 0x200, give DE00.
            result += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            result += static_cast<char16_t>(code);
        }
    }
    return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // Joins only a high surrogate followed by a low one. Any other surrogate, high or low, is
        // taken alone.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = ReplacementCharacter; // an unpaired surrogate
        }
        AppendUtf8(result, code);
    }
    return result;
}
