#pragma once
// The memo's rows: each line wrapped at the text width into rows of one height. Only lines that come
// into view are laid out (and kept in a small cache), so nothing here walks the whole text.

#include <compare>
#include <memory>
#include <unordered_map>

#include <QFont>
#include <QPalette>
#include <QTextLayout>

#include "MemoLines.h"

struct MemoRow {
    int line = 0;
    int row = 0; // within the line's layout
    friend auto operator<=>(const MemoRow&, const MemoRow&) = default;
};

class MemoLayout {
  public:
    explicit MemoLayout(const MemoLines& lines) : lines_(lines) {}

    void SetFont(const QFont& font);
    void SetTextWidth(int width);
    void SetViewHeight(int height) { viewHeight_ = height; }
    int RowHeight() const { return rowHeight_; }
    // Rows wholly in view, at least one.
    int FullRows() const;

    // Edits: a line's text changed; lines from `line` on were inserted or removed.
    void LineChanged(int line) { cache_.erase(line); }
    void LinesShiftedFrom(int line);
    void DropAll() { cache_.clear(); }

    QTextLayout& Of(int line);
    MemoRow RowOf(TextPosition position);
    bool Next(MemoRow& row);
    bool Prev(MemoRow& row);
    MemoRow LastRow();

    // The first row in view.
    MemoRow Top() const { return top_; }
    void SetTop(MemoRow top);
    // Keeps the top on an existing row and never further down than fills the view.
    void ClampTop();
    void ScrollRows(int rows);
    // Scrolls as little as needed to bring the row into view.
    void Reveal(MemoRow row);

    // Points relative to the text area's top left corner.
    TextPosition HitTest(QPointF point);
    qreal XOf(TextPosition position);
    TextPosition AtX(MemoRow row, qreal x);
    QRectF CaretRect(TextPosition caret);

    struct Selection {
        TextPosition from;
        TextPosition to;
    };
    void Paint(QPainter& painter, QPointF origin, const QRectF& clip, const Selection& selection,
               const QPalette& palette, const TextPosition* caret);

  private:
    MemoRow MaxTop();
    void Prune(int requested);

    const MemoLines& lines_;
    QFont font_;
    bool fontSet_ = false;
    int textWidth_ = 1;
    int viewHeight_ = 0;
    int rowHeight_ = 1;
    MemoRow top_;
    std::unordered_map<int, std::unique_ptr<QTextLayout>> cache_;
};
