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

// The fields of a delimited text, cut one at a time by the rules of TStringList::SetDelimitedText with
// StrictDelimiter set: a caller that needs only the first few fields of a line pays nothing for the fields
// after them (a line can hold millions).
class TDelimitedFields {
  public:
    TDelimitedFields(std::string_view text, char delimiter, char quoteChar);
    // The next field, quotes undone; false once there is none. The view lasts until the next call.
    bool Next(std::string_view& field);
    // Field `index`, counted from 0; raises EStringListError "List index out of bounds (%d)" when the text
    // has no such field. The view lasts until the next call.
    std::string_view Field(int index);

  private:
    void Restart();

    std::string_view text_;
    char delimiter_;
    char quoteChar_;
    std::size_t position_ = 0;
    bool emptyFieldDue_ = false; // a delimiter at the very end makes one more field
    int taken_ = 0;              // fields read so far
    std::string_view current_;
    std::string unquoted_; // a quoted field with doubled quotes inside
};

// The last line that TStringList::SetText would make of text, found without splitting the rest: a caller
// that needs only that line pays nothing per line before it (an answer can hold millions of empty
// ones). nullopt when the text makes no line.
std::optional<std::string_view> LastLineOf(std::string_view text);
