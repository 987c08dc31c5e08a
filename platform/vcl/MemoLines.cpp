/*
 * Holds the memo text as one UTF-8 std::string per line, and decodes to QString, whose columns
 * count UTF-16 units, only for the lines an operation touches. SplitAtBreaks is the single place
 * that recognises breaks, so Insert, SetText and NormalizedBreaks treat CR LF, CR and LF alike. An
 * edit decodes the affected line, splices it by column, and re-encodes it, while whole lines are
 * erased from or inserted into the deque. Pure-ASCII lines skip decoding wherever only a length or
 * an append is needed, since for them each byte is one UTF-16 unit.
 */
#include "MemoLines.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

std::string ToUtf8(QStringView text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Bytes below 0x80 are ASCII, whose byte count equals its UTF-16 length. The empty string counts
// as ASCII.
bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void AppendLine(QString& target, const std::string& line) {
    // ASCII bytes are the same characters in Latin-1, so appending them this way skips UTF-8
    // decoding.
    if (IsAscii(line))
        target.append(QLatin1StringView(line.data(), static_cast<qsizetype>(line.size())));
    else
        target.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

// Cuts at CR LF, CR and LF; n breaks give n + 1 pieces.
std::vector<QStringView> SplitAtBreaks(QStringView text) {
    // "a\r\nb\rc\n" gives "a", "b", "c" and "". A trailing break leaves an empty last piece, and
    // an empty text gives one empty piece.
    std::vector<QStringView> pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        pieces.push_back(text.mid(start, i - start));
        // A CR directly followed by LF is one break. Skipping the LF stops it from ending an extra
        // empty piece.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    pieces.push_back(text.mid(start));
    return pieces;
}

QString Joined(QStringView a, QStringView b, QStringView c = {}) {
    QString result;
    // Reserving the total length first means the three appends never reallocate.
    result.reserve(a.size() + b.size() + c.size());
    result.append(a);
    result.append(b);
    result.append(c);
    return result;
}

} // namespace

// The pieces are rejoined with LF, so "a\r\n\rb" becomes "a\n\nb".
QString NormalizedBreaks(QStringView text) {
    QString result;
    result.reserve(text.size());
    const std::vector<QStringView> pieces = SplitAtBreaks(text);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            result.append(QLatin1Char('\n'));
        result.append(pieces[i]);
    }
    return result;
}

// Without a break, only the column advances, by the text's length. With breaks, the line advances
// by their count and the column is the length after the last one. At (2,5), "xy\nabc" ends at
// (3,3).
TextPosition PositionAfter(TextPosition at, QStringView text) {
    const qsizetype lastBreak = text.lastIndexOf(QLatin1Char('\n'));
    if (lastBreak < 0)
        return {at.line, at.column + static_cast<int>(text.size())};
    const auto breaks = static_cast<int>(text.count(QLatin1Char('\n')));
    return {at.line + breaks, static_cast<int>(text.size() - lastBreak - 1)};
}

QString MemoLines::Line(int index) const {
    const std::string& line = At(index);
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

// Returns the UTF-16 length of the line. ASCII lines use the byte count without decoding.
int MemoLines::LineLength(int index) const {
    const std::string& line = At(index);
    return IsAscii(line) ? static_cast<int>(line.size()) : static_cast<int>(Line(index).size());
}

TextPosition MemoLines::End() const {
    return {Count() - 1, LineLength(Count() - 1)};
}

// The line is cut at the column into head and tail. A single piece is spliced in place. With more
// pieces, the first ends the current line, the middle ones become new lines, and the last takes
// the tail. Inserting "x\ny" at column 2 of "abcd" leaves "abx" and "ycd" and returns (line + 1,
// 1).
TextPosition MemoLines::Insert(TextPosition at, QStringView text) {
    const std::vector<QStringView> pieces = SplitAtBreaks(text);
    const QString current = Line(at.line);
    const QStringView head = QStringView(current).left(at.column);
    const QStringView tail = QStringView(current).mid(at.column);
    if (pieces.size() == 1) {
        At(at.line) = ToUtf8(Joined(head, pieces[0], tail));
        return {at.line, at.column + static_cast<int>(pieces[0].size())};
    }
    std::vector<std::string> added;
    added.reserve(pieces.size() - 1);
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
        added.push_back(ToUtf8(pieces[i]));
    added.push_back(ToUtf8(Joined(pieces.back(), tail)));
    At(at.line) = ToUtf8(Joined(head, pieces[0]));
    lines_.insert(lines_.begin() + at.line + 1, std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    return {at.line + static_cast<int>(pieces.size()) - 1, static_cast<int>(pieces.back().size())};
}

void MemoLines::Remove(TextPosition from, TextPosition to) {
    if (!(from < to))
        return;
    const QString first = Line(from.line);
    // Within one line, the decoded first line is reused instead of decoding the same line twice.
    const QString last = to.line == from.line ? first : Line(to.line);
    At(from.line) = ToUtf8(Joined(QStringView(first).left(from.column), QStringView(last).mid(to.column)));
    if (to.line > from.line)
        lines_.erase(lines_.begin() + from.line + 1, lines_.begin() + to.line + 1);
}

QString MemoLines::Slice(TextPosition from, TextPosition to) const {
    if (!(from < to))
        return {};
    if (from.line == to.line)
        return Line(from.line).mid(from.column, to.column - from.column);
    QString result = Line(from.line).mid(from.column);
    for (int line = from.line + 1; line < to.line; ++line) {
        result.append(QLatin1Char('\n'));
        // Whole middle lines go straight from UTF-8, without a QString per line when they are
        // ASCII.
        AppendLine(result, At(line));
    }
    result.append(QLatin1Char('\n'));
    result.append(Line(to.line).left(to.column));
    return result;
}

QString MemoLines::Text(std::string_view lineBreak) const {
    // Straight into the result: a UTF-8 copy first would touch half as much memory again.
    qsizetype size = 0;
    // Byte lengths bound the UTF-16 size from above, since each UTF-8 byte yields at most one
    // UTF-16 unit, and the bound is exact for ASCII.
    for (const std::string& line : lines_)
        size += static_cast<qsizetype>(line.size() + lineBreak.size());
    QString result;
    result.reserve(size);
    // The break is appended as Latin-1, so it has to be ASCII, such as "\r\n".
    const QLatin1StringView lineBreakText(lineBreak.data(), static_cast<qsizetype>(lineBreak.size()));
    bool first = true;
    for (const std::string& line : lines_) {
        if (!first)
            result.append(lineBreakText);
        first = false;
        AppendLine(result, line);
    }
    return result;
}

// SplitAtBreaks always returns at least one piece, so the text keeps at least one line.
void MemoLines::SetText(QStringView text) {
    lines_.clear();
    for (QStringView piece : SplitAtBreaks(text))
        lines_.push_back(ToUtf8(piece));
}
