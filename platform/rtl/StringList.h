#pragma once
// A list of text lines, with the run time's line and field rules. Text is UTF-8.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TStringList {
public:
    // Empties the list, then splits at CR LF, lone LF or lone CR. A break at the very end adds no
    // empty line; a NUL character ends the text.
    void SetText(std::string_view text);
    // Every line followed by CR LF; empty exactly when the list holds no line.
    std::string Text() const;

    int Count() const { return static_cast<int>(lines_.size()); }
    // Raises EStringListError "List index out of bounds (%d)" outside 0..Count-1.
    const std::string& Strings(int index) const;
    int Add(std::string line);
    void Clear() { lines_.clear(); }

    char Delimiter = ',';
    bool StrictDelimiter = false;
    char QuoteChar = '"';

    // Empties the list, then cuts the text into fields at Delimiter. With StrictDelimiter only the
    // delimiter separates. A field beginning with QuoteChar runs to the next lone QuoteChar (or the end),
    // a doubled QuoteChar inside stands for one; text after the closing quote up to the next delimiter is
    // a field of its own. A delimiter at the very end adds an empty field; an empty text gives none.
    void SetDelimitedText(std::string_view text);
    std::string DelimitedText() const;

private:
    std::vector<std::string> lines_;
};

// The last line that TStringList::SetText would make of text, found without splitting the rest: a caller
// that needs only that line pays nothing per line before it (an answer can hold millions of empty
// ones). nullopt when the text makes no line.
std::optional<std::string_view> LastLineOf(std::string_view text);
