/*
 * Maps the memo's lines onto wrapped display rows, and keeps the view's top row, hit testing,
 * caret geometry and painting consistent with those rows. Of lays out a line on demand with
 * QTextLayout, using the current font and text width, and keeps the result in cache_ keyed by line
 * index. The other methods reach row counts only through Of. A MemoRow is a line plus a row within
 * it, and Next and Prev step through these one row at a time across line boundaries. SetFont,
 * SetTextWidth, LineChanged, LinesShiftedFrom and DropAll discard cached layouts that no longer
 * match the text or the wrapping.
 */
#include "MemoLayout.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

namespace {

// Enough for the view and some scrolling around it; older layouts are dropped beyond this.
constexpr std::size_t CachedLayouts = 256;

} // namespace

// Repeating the current font keeps the cache. The first call always takes effect, because fontSet_
// stays false until then, even when font_ already compares equal.
void MemoLayout::SetFont(const QFont& font) {
    if (fontSet_ && font == font_)
        return;
    fontSet_ = true;
    font_ = font;
    // The row height comes from the font's line height and is raised to at least 1, so FullRows
    // and HitTest never divide by zero.
    rowHeight_ = std::max(1, QFontMetrics(font_).height());
    // Every cached layout was wrapped and measured with the old font, so all are dropped.
    cache_.clear();
}

// Widths below 1 are raised to 1, so a collapsed widget still gets a positive line width. An
// unchanged width keeps the cache.
void MemoLayout::SetTextWidth(int width) {
    width = std::max(1, width);
    if (width == textWidth_)
        return;
    textWidth_ = width;
    // Wrapping depends on the width, so every cached layout is stale.
    cache_.clear();
}

// Integer division counts only rows shown whole. A view 95 px high with rows of 20 px gives 4, and
// a view shorter than one row still gives 1.
int MemoLayout::FullRows() const {
    return std::max(1, viewHeight_ / rowHeight_);
}

// The cache is keyed by line index, so after an insertion or removal the indices from `line` on
// name different text and their entries are erased. Earlier entries stay valid.
void MemoLayout::LinesShiftedFrom(int line) {
    for (auto entry = cache_.begin(); entry != cache_.end();)
        entry = entry->first >= line ? cache_.erase(entry) : std::next(entry);
}

// Returns the cached layout or builds one. Text wraps at word boundaries, or anywhere when a
// single word is wider than textWidth_. Each row is placed row * rowHeight_ down, so row 2 starts
// at y = 2 * rowHeight_ whatever the font's leading. Layouts live behind unique_ptr, so a rehash
// of the map moves no QTextLayout, and returned references last until their entry is erased.
QTextLayout& MemoLayout::Of(int line) {
    auto found = cache_.find(line);
    if (found != cache_.end())
        return *found->second;
    auto layout = std::make_unique<QTextLayout>(lines_.Line(line), font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine textLine = layout->createLine();
        // createLine returns an invalid line once all the text is placed, which ends the loop.
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(textWidth_);
        textLine.setPosition(QPointF(0, row * rowHeight_));
    }
    layout->endLayout();
    // The reference is taken before pruning. Prune always keeps the requested line's entry, so
    // `added` stays valid.
    QTextLayout& added = *cache_.emplace(line, std::move(layout)).first->second;
    // Past CachedLayouts entries, only those near this line or the top line survive.
    if (cache_.size() > CachedLayouts)
        Prune(line);
    return added;
}

// Finds which wrapped row of its line holds the column. An invalid QTextLine falls back to row 0.
MemoRow MemoLayout::RowOf(TextPosition position) {
    const QTextLine textLine = Of(position.line).lineForTextPosition(position.column);
    return {position.line, textLine.isValid() ? textLine.lineNumber() : 0};
}

// Advances one display row: first within the line's layout, then to row 0 of the next line. At the
// last row of the last line it returns false and leaves the row unchanged. Only the current line
// needs a layout.
bool MemoLayout::Next(MemoRow& row) {
    if (row.row + 1 < Of(row.line).lineCount()) {
        ++row.row;
        return true;
    }
    if (row.line + 1 >= lines_.Count())
        return false;
    row = {row.line + 1, 0};
    return true;
}

// Moves up one row. Stepping into the previous line needs that line's layout to find its last row;
// a line wrapped into 3 rows gives row 2.
bool MemoLayout::Prev(MemoRow& row) {
    if (row.row > 0) {
        --row.row;
        return true;
    }
    if (row.line == 0)
        return false;
    row.line -= 1;
    row.row = Of(row.line).lineCount() - 1;
    return true;
}

MemoRow MemoLayout::LastRow() {
    // MemoLines keeps at least one line, so this index is never negative.
    const int line = lines_.Count() - 1;
    return {line, Of(line).lineCount() - 1};
}

MemoRow MemoLayout::MaxTop() {
    MemoRow row = LastRow();
    for (int i = 1; i < FullRows(); ++i)
        if (!Prev(row))
            break;
    return row;
}

void MemoLayout::SetTop(MemoRow top) {
    top_ = top;
    ClampTop();
}

// The line is clamped first, because Of needs a valid index before the row can be clamped to that
// line's row count. The result is then capped at MaxTop, comparing line first and row second.
void MemoLayout::ClampTop() {
    top_.line = std::clamp(top_.line, 0, lines_.Count() - 1);
    top_.row = std::clamp(top_.row, 0, Of(top_.line).lineCount() - 1);
    top_ = std::min(top_, MaxTop());
}

void MemoLayout::ScrollRows(int rows) {
    const MemoRow limit = MaxTop();
    MemoRow row = top_;
    for (; rows > 0 && row < limit; --rows)
        Next(row);
    for (; rows < 0 && Prev(row); ++rows) {
    }
    top_ = row;
}

// A target above the view becomes the top. Otherwise the loop walks at most FullRows() - 1 rows
// down from the top; reaching the target means it is already a full row. For example, with
// FullRows 4, top (0,0) and target (0,5), the walk stops at (0,3). The top then becomes (0,2),
// which shows rows 2 to 5.
void MemoLayout::Reveal(MemoRow target) {
    if (target < top_) {
        top_ = target;
        return;
    }
    MemoRow row = top_;
    for (int i = 1; i < FullRows() && row < target; ++i)
        Next(row);
    if (row >= target)
        return;
    // Below the view: the target becomes the last full row.
    row = target;
    for (int i = 1; i < FullRows(); ++i)
        if (!Prev(row))
            break;
    top_ = row;
}

// floor keeps points above the text area negative: y = -3 gives -1 row rather than 0. With
// rowHeight 16, y = 40 gives 2 rows down. The walk stops at the first or last row of the text, and
// x is then resolved within the row reached.
TextPosition MemoLayout::HitTest(QPointF point) {
    int rowsDown = static_cast<int>(std::floor(point.y() / rowHeight_));
    MemoRow row = top_;
    for (; rowsDown > 0 && Next(row); --rowsDown) {
    }
    for (; rowsDown < 0 && Prev(row); ++rowsDown) {
    }
    return AtX(row, point.x());
}

// Every row is positioned at x 0, so the value is measured from the text area's left edge.
qreal MemoLayout::XOf(TextPosition position) {
    const QTextLine textLine = Of(position.line).lineForTextPosition(position.column);
    return textLine.isValid() ? textLine.cursorToX(position.column) : 0;
}

TextPosition MemoLayout::AtX(MemoRow row, qreal x) {
    const QTextLine textLine = Of(row.line).lineAt(row.row);
    // CursorBetweenCharacters gives the gap between characters nearest to x.
    int column = textLine.xToCursor(x, QTextLine::CursorBetweenCharacters);
    // On a wrapped row the break position belongs to the next row: stay on this one.
    const int rowEnd = textLine.textStart() + textLine.textLength();
    // Suppose row 0 of a wrapped line covers columns 0 to 9, so rowEnd is 10. A click past its end
    // yields 10, which RowOf would place on row 1, so the column becomes 9. The last row keeps its
    // end, and a row's start is never lowered.
    if (column == rowEnd && row.row + 1 < Of(row.line).lineCount() && column > textLine.textStart())
        --column;
    return {row.line, column};
}

QRectF MemoLayout::CaretRect(TextPosition caret) {
    const MemoRow row = RowOf(caret);
    int offset = 0;
    // The count gives up after FullRows() + 2 steps, since the caret is then out of view.
    for (MemoRow walk = top_; walk < row && offset <= FullRows() + 1 && Next(walk);)
        ++offset;
    if (row < top_)
        offset = -1;
    return QRectF(XOf(caret), offset * rowHeight_, 1, rowHeight_);
}

// Drawing starts top_.row rows above the origin, so the rows of the top line that come before the
// top lie outside the view. Lines are drawn downward until y passes the clip.
void MemoLayout::Paint(QPainter& painter, QPointF origin, const QRectF& clip, const Selection& selection,
                       const QPalette& palette, const TextPosition* caret) {
    QTextCharFormat selected;
    selected.setBackground(palette.brush(QPalette::Highlight));
    selected.setForeground(palette.brush(QPalette::HighlightedText));
    // A selected line break has no glyph, so it is shown as a highlighted box one space wide.
    const qreal breakWidth = QFontMetricsF(font_).horizontalAdvance(QLatin1Char(' '));
    const bool hasSelection = selection.from < selection.to;

    painter.setPen(palette.color(QPalette::Text));
    qreal y = origin.y() - top_.row * rowHeight_;
    for (int line = top_.line; line < lines_.Count() && y < clip.bottom(); ++line) {
        QTextLayout& layout = Of(line);
        const QPointF position(origin.x(), y);
        QList<QTextLayout::FormatRange> ranges;
        if (hasSelection && selection.from.line <= line && line <= selection.to.line) {
            const int start = line == selection.from.line ? selection.from.column : 0;
            // On a line inside the selection, the selection runs to the end of the line's text.
            const int end =
                line == selection.to.line ? selection.to.column : static_cast<int>(layout.text().size());
            if (end > start)
                ranges.append({start, end - start, selected});
            if (line < selection.to.line) {
                // The line break is selected too: mark it after the last row's text.
                const QTextLine last = layout.lineAt(layout.lineCount() - 1);
                // naturalTextWidth of the last row gives the x where its text ends, and the break
                // box starts there.
                painter.fillRect(QRectF(position.x() + last.naturalTextWidth(), position.y() + last.y(),
                                        breakWidth, rowHeight_),
                                 palette.brush(QPalette::Highlight));
            }
        }
        layout.draw(&painter, position, ranges, clip);
        if (caret && caret->line == line)
            layout.drawCursor(&painter, position, caret->column, 1);
        // Advancing by the row count matches the row * rowHeight_ positions set in Of.
        y += layout.lineCount() * rowHeight_;
    }
}

void MemoLayout::Prune(int requested) {
    // Keep what is around the view and around the line just asked for; the rest is laid out again when
    // it is needed. Callers hold no other layout while asking for a new one.
    constexpr int Around = static_cast<int>(CachedLayouts / 4);
    const auto near = [](int line, int centre) { return line >= centre - Around && line <= centre + Around; };
    for (auto entry = cache_.begin(); entry != cache_.end();)
        entry = near(entry->first, requested) || near(entry->first, top_.line) ? std::next(entry)
                                                                               : cache_.erase(entry);
}
