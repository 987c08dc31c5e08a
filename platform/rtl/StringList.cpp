/*
 * Splits text into lines and delimited fields and joins them again, for TStringList, the lazy
 * cursor TDelimitedFields, and LastLineOf. Each parser first cuts the text at its first NUL. Both
 * field splitters share ReadQuoted, which returns a view into the text, or into a caller-owned
 * buffer when doubled quotes had to be undone. That view therefore lasts only until the buffer is
 * reused. TDelimitedFields keeps its read position, the count of fields taken and a pending
 * trailing empty field, so Field can move forward without re-reading the fields already passed.
 */
#include "StringList.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "Exceptions.h"
#include "StrUtils.h"

namespace {

// NUL is excluded. Bytes above 0x7F never count as blank, whether char is signed or not.
bool IsBlankOrControl(char c) {
    return c > '\0' && c <= ' ';
}

// A field holding a delimiter, a quote, a blank or a control character must be quoted, so that the
// non-strict reader gives it back whole.
bool NeedsQuotes(const std::string& field, char delimiter, char quoteChar) {
    for (const char c : field)
        if (c == delimiter || c == quoteChar || (c >= '\0' && c <= ' '))
            return true;
    return false;
}

// Reads a quoted field starting at the opening quote, to the next lone quote or the end; a doubled quote
// stands for one. Leaves i after the closing quote (or at the end). The field is a view of the text, or of
// `unquoted` where a doubled quote had to be undone.
std::string_view ReadQuoted(std::string_view text, std::size_t& i, char quoteChar, std::string& unquoted) {
    const std::size_t start = ++i;
    std::size_t quote = text.find(quoteChar, i);
    const auto doubledAt = [&](std::size_t at) {
        return at != std::string_view::npos && at + 1 < text.size() && text[at + 1] == quoteChar;
    };
    // Fast path, with no copy. In "ab",x the first quote after the opening one is at 3 and is not
    // doubled: the field is ab and i stops at 4, on the comma. With no closing quote, the field
    // runs to the end.
    if (!doubledAt(quote)) {
        i = quote == std::string_view::npos ? text.size() : quote + 1;
        return text.substr(start, std::min(quote, text.size()) - start);
    }
    unquoted.clear();
    // In "a""b" the quote at 2 is doubled, so unquoted becomes a" and i moves to 4. The quote at 5
    // ends the field with b appended, and i becomes 6.
    while (doubledAt(quote)) {
        unquoted.append(text.substr(i, quote - i));
        unquoted += quoteChar;
        i = quote + 2;
        quote = text.find(quoteChar, i);
    }
    unquoted.append(text.substr(i, std::min(quote, text.size()) - i));
    i = quote == std::string_view::npos ? text.size() : quote + 1;
    return unquoted;
}

} // namespace

void TStringList::SetText(std::string_view text) {
    lines_.clear();
    text = UpToNul(text);
    std::size_t i = 0;
    while (i < text.size()) {
        // CR LF is read as one break, but LF CR is read as two and yields an empty line between
        // them.
        const std::size_t lineEnd = text.find_first_of("\r\n", i);
        if (lineEnd == std::string_view::npos) {
            lines_.emplace_back(text.substr(i));
            break;
        }
        lines_.emplace_back(text.substr(i, lineEnd - i));
        i = lineEnd;
        if (text[i] == '\r')
            ++i;
        // Once the last break is consumed, i equals the size and the loop stops, so "a\r\nb\n"
        // gives just a and b.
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
    // memrchr, one search per kind of break: a character-by-character search for either is several times
    // slower on a last line of megabytes.
    const auto* cr = static_cast<const char*>(::memrchr(text.data(), '\r', text.size()));
    const auto* lf = static_cast<const char*>(::memrchr(text.data(), '\n', text.size()));
    // std::less gives a total order on the pointers, so the later of the two breaks is chosen.
    const char* lastBreak = std::max(cr, lf, std::less<>());
    // For "a\nb\r\n", the trailing break is dropped, the last break is at 1, and the line is b.
    // Text that is only a break leaves an empty view, which is the single empty line SetText
    // makes.
    return lastBreak == nullptr ? text : text.substr(static_cast<std::size_t>(lastBreak - text.data()) + 1);
}

TDelimitedFields::TDelimitedFields(std::string_view text, char delimiter, char quoteChar)
    : text_(UpToNul(text)), delimiter_(delimiter), quoteChar_(quoteChar) {}

void TDelimitedFields::Restart() {
    position_ = 0;
    emptyFieldDue_ = false;
    taken_ = 0;
}

bool TDelimitedFields::Next(std::string_view& field) {
    // Set when the delimiter just consumed was the text's last character. The empty field it
    // promises comes after position has reached the end.
    if (emptyFieldDue_) {
        emptyFieldDue_ = false;
        ++taken_;
        field = {};
        return true;
    }
    // An empty text yields no field at all.
    if (position_ >= text_.size())
        return false;
    if (text_[position_] == quoteChar_) {
        field = ReadQuoted(text_, position_, quoteChar_, unquoted_);
    } else {
        const std::size_t end = std::min(text_.find(delimiter_, position_), text_.size());
        field = text_.substr(position_, end - position_);
        position_ = end;
    }
    // After a quoted field, text left before the delimiter is not consumed here. In "a"b,c the
    // next call reads b as a field of its own.
    if (position_ < text_.size() && text_[position_] == delimiter_) {
        emptyFieldDue_ = position_ + 1 == text_.size();
        ++position_;
    }
    ++taken_;
    return true;
}

std::string_view TDelimitedFields::Field(int index) {
    if (index < 0)
        throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    // taken_ - 1 is the index of current_. Asking for it again, or for a later field, continues
    // from there. After Field(5), Field(3) restarts and reads four fields.
    if (index < taken_ - 1)
        Restart();
    while (taken_ <= index)
        if (!Next(current_))
            throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
    return current_;
}

std::string TStringList::Text() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        // The last line gets CR LF too, so the text reads back through SetText with no extra empty
        // line.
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
    // The strict path uses the same cursor as TDelimitedFields, so both read a text alike.
    if (StrictDelimiter) {
        TDelimitedFields fields(text, Delimiter, QuoteChar);
        for (std::string_view field; fields.Next(field);)
            lines_.emplace_back(field);
        return;
    }
    // Not strict: blanks and control characters separate fields too.
    text = UpToNul(text);
    const auto skipBlanks = [&](std::size_t& i) {
        while (i < text.size() && IsBlankOrControl(text[i]))
            ++i;
    };
    std::string unquoted;
    std::size_t i = 0;
    skipBlanks(i);
    while (i < text.size()) {
        if (text[i] == QuoteChar) {
            lines_.emplace_back(ReadQuoted(text, i, QuoteChar, unquoted));
        } else {
            const std::size_t start = i;
            while (i < text.size() && text[i] != Delimiter && !IsBlankOrControl(text[i]))
                ++i;
            lines_.emplace_back(text.substr(start, i - start));
        }
        skipBlanks(i);
        // The end test comes before the blanks after the delimiter are skipped. So "a," gives a
        // trailing empty field, while "a, " does not.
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
        // An empty field among others is written bare: the fields a and an empty one give "a,",
        // which reads back with its trailing empty field.
        if (!NeedsQuotes(field, Delimiter, QuoteChar)) {
            text += field;
            continue;
        }
        text += QuoteChar;
        // Each quote character inside is doubled, which ReadQuoted undoes.
        for (const char c : field) {
            text += c;
            if (c == QuoteChar)
                text += QuoteChar;
        }
        text += QuoteChar;
    }
    return text;
}
