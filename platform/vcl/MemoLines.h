#pragma once
// The memo's text: one UTF-8 string per line, so a line of a long log costs little more than its text.

#include <compare>
#include <deque>
#include <string>
#include <string_view>

#include <QString>
#include <QStringView>

// A place in the text; the column counts UTF-16 units of its line.
struct TextPosition {
    int line = 0;
    int column = 0;
    friend auto operator<=>(const TextPosition&, const TextPosition&) = default;
};

// Every CR LF, lone CR and lone LF becomes LF.
QString NormalizedBreaks(QStringView text);
// Where `text` (LF breaks) ends when inserted at `at`.
TextPosition PositionAfter(TextPosition at, QStringView text);

class MemoLines {
  public:
    // Always at least one line: the empty text is one empty line, and a text that ends with a break
    // ends with an empty line.
    MemoLines() : lines_(1) {}

    int Count() const { return static_cast<int>(lines_.size()); }
    QString Line(int index) const;
    int LineLength(int index) const;
    bool LineIsEmpty(int index) const { return lines_[static_cast<std::size_t>(index)].empty(); }
    TextPosition End() const;

    // Breaks in `text`: CR LF, CR or LF. Returns the end of the inserted text.
    TextPosition Insert(TextPosition at, QStringView text);
    void Remove(TextPosition from, TextPosition to);
    // The text between two positions, breaks as LF.
    QString Slice(TextPosition from, TextPosition to) const;
    // The whole text with the given break between lines.
    QString Text(std::string_view lineBreak) const;
    // The same text as UTF-8, handed over piece by piece (lines and breaks) with no copy; stops,
    // returning false, as soon as take does.
    template <class Take> bool ForEachUtf8Piece(std::string_view lineBreak, Take&& take) const {
        bool first = true;
        for (const std::string& line : lines_) {
            if (!first && !take(lineBreak))
                return false;
            first = false;
            if (!take(std::string_view(line)))
                return false;
        }
        return true;
    }
    void SetText(QStringView text);

  private:
    std::string& At(int index) { return lines_[static_cast<std::size_t>(index)]; }
    const std::string& At(int index) const { return lines_[static_cast<std::size_t>(index)]; }

    // A deque: appending never moves the lines already held.
    std::deque<std::string> lines_;
};
