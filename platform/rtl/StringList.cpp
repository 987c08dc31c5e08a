#include "StringList.h"

#include "Exceptions.h"
#include "StrUtils.h"

namespace {

bool IsBlankOrControl(char c) {
    return c > '\0' && c <= ' ';
}

bool NeedsQuotes(const std::string& field, char delimiter, char quoteChar) {
    for (const char c : field)
        if (c == delimiter || c == quoteChar || (c >= '\0' && c <= ' '))
            return true;
    return false;
}

// Reads a quoted field starting at the opening quote; leaves i after the closing quote (or at the end).
std::string ExtractQuoted(std::string_view text, std::size_t& i, char quoteChar) {
    std::string field;
    ++i;
    while (i < text.size()) {
        if (text[i] == quoteChar) {
            if (i + 1 < text.size() && text[i + 1] == quoteChar) {
                field += quoteChar;
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        field += text[i++];
    }
    return field;
}

} // namespace

void TStringList::SetText(std::string_view text) {
    lines_.clear();
    text = UpToNul(text);
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t lineEnd = text.find_first_of("\r\n", i);
        if (lineEnd == std::string_view::npos) {
            lines_.emplace_back(text.substr(i));
            break;
        }
        lines_.emplace_back(text.substr(i, lineEnd - i));
        i = lineEnd;
        if (text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
    }
}

std::optional<std::string_view> LastLineOf(std::string_view text) {
    text = UpToNul(text);
    if (text.empty())
        return std::nullopt;
    // A break at the very end adds no line: the last line ends before it.
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.back() == '\r' || text.back() == '\n')
        text.remove_suffix(1);
    const std::size_t lastBreak = text.find_last_of("\r\n");
    return lastBreak == std::string_view::npos ? text : text.substr(lastBreak + 1);
}

std::string TStringList::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += "\r\n";
    }
    return text;
}

const std::string& TStringList::Strings(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return lines_[static_cast<std::size_t>(index)];
}

int TStringList::Add(std::string line) {
    lines_.push_back(std::move(line));
    return Count() - 1;
}

void TStringList::SetDelimitedText(std::string_view text) {
    lines_.clear();
    text = UpToNul(text);
    const auto skipBlanks = [&](std::size_t& i) {
        if (!StrictDelimiter)
            while (i < text.size() && IsBlankOrControl(text[i]))
                ++i;
    };
    std::size_t i = 0;
    skipBlanks(i);
    while (i < text.size()) {
        if (text[i] == QuoteChar) {
            lines_.push_back(ExtractQuoted(text, i, QuoteChar));
        } else {
            const std::size_t start = i;
            while (i < text.size() && text[i] != Delimiter && (StrictDelimiter || !IsBlankOrControl(text[i])))
                ++i;
            lines_.emplace_back(text.substr(start, i - start));
        }
        skipBlanks(i);
        if (i < text.size() && text[i] == Delimiter) {
            if (i + 1 == text.size())
                lines_.emplace_back();
            ++i;
            skipBlanks(i);
        }
    }
}

std::string TStringList::DelimitedText() const {
    // A single empty field must not read back as no field at all.
    if (lines_.size() == 1 && lines_[0].empty())
        return std::string(2, QuoteChar);
    std::string text;
    for (std::size_t n = 0; n < lines_.size(); ++n) {
        if (n > 0)
            text += Delimiter;
        const std::string& field = lines_[n];
        if (!NeedsQuotes(field, Delimiter, QuoteChar)) {
            text += field;
            continue;
        }
        text += QuoteChar;
        for (const char c : field) {
            text += c;
            if (c == QuoteChar)
                text += QuoteChar;
        }
        text += QuoteChar;
    }
    return text;
}
