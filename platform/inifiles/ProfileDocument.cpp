/*
 * Holds a settings file as a list of lines, each with its own line end, so that Text gives back
 * the read bytes exactly while nothing has changed. Every lookup classifies lines afresh and
 * compares names without regard to ASCII case. A section runs from its header to the next header,
 * and Set either rewrites one line or inserts new ones ending with the file's first line break.
 */
#include "ProfileDocument.h"

#include <algorithm>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// "\n" is not a blank because no line holds one; a trailing "\r" on a last line without LF is
// trimmed.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters fold; the bytes of other UTF-8 characters must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace

TProfileDocument::TProfileDocument(std::string_view fileBytes) {
    if (fileBytes.starts_with(kBom)) {
        hasBom_ = true;
        fileBytes.remove_prefix(kBom.size());
    }
    bool firstBreak = true;
    // Example: "a" CR LF "b" gives the lines "a" ending CR LF and "b" ending "", and newLine_
    // becomes CR LF; empty input leaves no lines.
    while (!fileBytes.empty()) {
        const std::size_t lf = fileBytes.find('\n');
        if (lf == std::string_view::npos) {
            lines_.push_back({std::string(fileBytes), ""});
            break;
        }
        const bool crlf = lf > 0 && fileBytes[lf - 1] == '\r';
        const std::size_t textLength = crlf ? lf - 1 : lf;
        lines_.push_back({std::string(fileBytes.substr(0, textLength)), crlf ? "\r\n" : "\n"});
        if (firstBreak) {
            newLine_ = lines_.back().end;
            firstBreak = false;
        }
        fileBytes.remove_prefix(lf + 1);
    }
}

// The order decides overlaps: ";a=b" is a comment, "[x]=1" a section header, and "[x" with an "="
// but no "]" a key.
TProfileDocument::Kind TProfileDocument::Classify(std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty())
        return Kind::Blank;
    if (trimmed.front() == ';')
        return Kind::Comment;
    if (trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos)
        return Kind::Section;
    if (trimmed.find('=') != std::string_view::npos)
        return Kind::Key;
    return Kind::Other;
}

// Expects the kind that Classify gave: "[ Main ]" yields "Main", " Port = 80" yields "Port"; a
// section name runs to the last "]".
std::string_view TProfileDocument::NameOf(std::string_view text, Kind kind) {
    const std::string_view trimmed = TrimBlanks(text);
    if (kind == Kind::Section)
        return TrimBlanks(trimmed.substr(1, trimmed.rfind(']') - 1));
    return TrimBlanks(trimmed.substr(0, trimmed.find('=')));
}

std::size_t TProfileDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (Classify(lines_[i].text) == Kind::Section &&
            SameName(NameOf(lines_[i].text, Kind::Section), section))
            return i;
    }
    return lines_.size();
}

std::size_t TProfileDocument::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && Classify(lines_[i].text) != Kind::Section)
        ++i;
    return i;
}

// Searches only the lines between the header and the next header, and returns that end, not
// lines_.size(), when the key is missing.
std::size_t TProfileDocument::FindKey(std::size_t header, std::string_view key) const {
    const std::size_t end = SectionEnd(header);
    for (std::size_t i = header + 1; i < end; ++i) {
        if (Classify(lines_[i].text) == Kind::Key && SameName(NameOf(lines_[i].text, Kind::Key), key))
            return i;
    }
    return end;
}

std::optional<std::string> TProfileDocument::Find(std::string_view section, std::string_view key) const {
    const std::size_t header = FindSection(section);
    if (header == lines_.size())
        return std::nullopt;
    const std::size_t line = FindKey(header, key);
    if (line == SectionEnd(header))
        return std::nullopt;
    const std::string_view text = lines_[line].text;
    // The value starts after the first "=", so "url=a=b" gives "a=b"; quotes come off only when
    // both ends match, so 'x' becomes x while "a' stays.
    std::string_view value = TrimBlanks(text.substr(text.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

void TProfileDocument::Insert(std::size_t index, std::string text) {
    // A last line without a break gets one before anything follows it.
    if (index == lines_.size() && index > 0 && lines_.back().end.empty())
        lines_.back().end = newLine_;
    // Example: for the text "a" with no final break, Insert at the end gives "a" LF "k=v" LF when
    // newLine_ is LF.
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), newLine_});
}

void TProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // A break would start a line of its own that no read returns as part of the value.
    value = value.substr(0, value.find_first_of("\r\n"));

    const std::size_t header = FindSection(section);
    if (header == lines_.size()) {
        Insert(lines_.size(), "[" + std::string(section) + "]");
        Insert(lines_.size(), std::string(key) + "=" + std::string(value));
        return;
    }
    const std::size_t end = SectionEnd(header);
    const std::size_t line = FindKey(header, key);
    // The rewritten line drops the spacing around "=" and any quotes of the old value.
    if (line != end) {
        // The name keeps its spelling from the file; only the value changes.
        lines_[line].text = std::string(NameOf(lines_[line].text, Kind::Key)) + "=" + std::string(value);
        return;
    }
    // After the section's last line of content, so that blank lines and comments leading into the
    // next section stay with it.
    std::size_t after = end;
    // Example: "[S]", "a=1", a blank line, ";note", "[T]" give end 4; after walks back to 2, so
    // the key lands right after "a=1". It stops at header + 1, so a section holding only comments
    // gets the key right under its header.
    while (after > header + 1) {
        const Kind kind = Classify(lines_[after - 1].text);
        if (kind != Kind::Blank && kind != Kind::Comment)
            break;
        --after;
    }
    Insert(after, std::string(key) + "=" + std::string(value));
}

std::string TProfileDocument::Text() const {
    std::string text;
    if (hasBom_)
        text += kBom;
    for (const Line& line : lines_) {
        text += line.text;
        text += line.end;
    }
    return text;
}
