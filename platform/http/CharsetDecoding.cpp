#include "CharsetDecoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string_view>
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

// Calls valid with each run of valid UTF-8 and invalid for each maximal invalid subsequence between them,
// in the order of the text.
template <class Valid, class Invalid> void WalkUtf8(std::string_view text, Valid valid, Invalid invalid) {
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t prefix = 1;
        const std::size_t length = ValidSequence(text.substr(i), prefix);
        if (length > 0) {
            i += length;
            continue;
        }
        if (i > runStart)
            valid(text.substr(runStart, i - runStart));
        invalid();
        i += prefix;
        runStart = i;
    }
    if (text.size() > runStart)
        valid(text.substr(runStart));
}

std::string Iconv(iconv_t cd, std::string_view bytes, std::size_t unitBytes) {
    std::string out;
    char buffer[4096];
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        out += kReplacement;
        if (errno == EINVAL) // truncated at the end
            break;
        const std::size_t skip = std::min(unitBytes, inLeft);
        in += skip;
        inLeft -= skip;
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    return out;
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
    std::size_t sanitizedSize = 0;
    bool valid = true;
    WalkUtf8(
        bytes, [&](std::string_view run) { sanitizedSize += run.size(); },
        [&] {
            sanitizedSize += kReplacement.size();
            valid = false;
        });
    if (valid)
        return bytes;
    // Each invalid byte can become three: sized once, so the copy is made without regrowing.
    std::string sanitized(sanitizedSize, '\0');
    char* out = sanitized.data();
    WalkUtf8(
        bytes,
        [&](std::string_view run) {
            std::memcpy(out, run.data(), run.size());
            out += run.size();
        },
        [&] {
            std::memcpy(out, kReplacement.data(), kReplacement.size());
            out += kReplacement.size();
        });
    return sanitized;
}

std::string DecodeBody(std::string bytes, std::string_view contentType) {
    const std::string charset = CharsetOf(contentType);
    if (IsUtf8Name(charset))
        return SanitizeUtf8(std::move(bytes));
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return SanitizeUtf8(std::move(bytes));
    std::string text = Iconv(cd, bytes, CodeUnitBytes(charset));
    iconv_close(cd);
    return text;
}
