/*
 * TMemo keeps all its working state in Impl: the text lines, a layout over them, the undo history,
 * the caret and the anchor. Every text change goes through Replace, which tells the layout which
 * lines changed or shifted. User edits go through Edit, which records a MemoEdit, and undo and
 * redo go through Apply, which first checks that the text still matches the edit. Keys,
 * input-method commits, mouse and menu actions all become these Impl calls. MoveCaret then reveals
 * the caret's row, and Changed restarts the blink and repaints.
 */
#include "Memo.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QBasicTimer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>

#include "MemoHistory.h"
#include "MemoLayout.h"
#include "MemoLines.h"

namespace {

// Room between the frame and the text, as an edit control keeps it.
constexpr int TextMarginX = 2;
// There is no bottom margin: TextArea keeps the contents rect's bottom edge.
constexpr int TextMarginTop = 1;

// The dot counts as a word character, so a double-click on "x.y_z" selects all five characters.
bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.');
}

// Control characters such as tab fail isPrint, so their key text is never inserted.
bool TypesText(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
}

// Keys that the memo handles itself, so that no window shortcut takes them first.
bool IsEditingKey(QKeyEvent* event) {
    // This table is built once and shared by every memo.
    static const QKeySequence::StandardKey keys[] = {QKeySequence::Undo,
                                                     QKeySequence::Redo,
                                                     QKeySequence::Cut,
                                                     QKeySequence::Copy,
                                                     QKeySequence::Paste,
                                                     QKeySequence::SelectAll,
                                                     QKeySequence::Delete,
                                                     QKeySequence::DeleteEndOfWord,
                                                     QKeySequence::DeleteStartOfWord,
                                                     QKeySequence::MoveToNextChar,
                                                     QKeySequence::MoveToPreviousChar,
                                                     QKeySequence::MoveToNextWord,
                                                     QKeySequence::MoveToPreviousWord,
                                                     QKeySequence::MoveToNextLine,
                                                     QKeySequence::MoveToPreviousLine,
                                                     QKeySequence::MoveToStartOfLine,
                                                     QKeySequence::MoveToEndOfLine,
                                                     QKeySequence::MoveToStartOfDocument,
                                                     QKeySequence::MoveToEndOfDocument,
                                                     QKeySequence::MoveToNextPage,
                                                     QKeySequence::MoveToPreviousPage,
                                                     QKeySequence::SelectNextChar,
                                                     QKeySequence::SelectPreviousChar,
                                                     QKeySequence::SelectNextWord,
                                                     QKeySequence::SelectPreviousWord,
                                                     QKeySequence::SelectNextLine,
                                                     QKeySequence::SelectPreviousLine,
                                                     QKeySequence::SelectStartOfLine,
                                                     QKeySequence::SelectEndOfLine,
                                                     QKeySequence::SelectStartOfDocument,
                                                     QKeySequence::SelectEndOfDocument,
                                                     QKeySequence::SelectNextPage,
                                                     QKeySequence::SelectPreviousPage};
    // Each standard binding the memo acts on, including plain moves and selections, is claimed
    // ahead of window shortcuts.
    for (QKeySequence::StandardKey key : keys)
        if (event->matches(key))
            return true;
    // Backspace and Enter are claimed by key code whatever their modifiers, matching how HandleKey
    // tests them.
    const int key = event->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter)
        return true;
    // Alt is excluded here but not in HandleKey's typing branch, so Alt with a character goes to
    // window shortcuts first and is typed only if none takes it.
    return !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
           TypesText(event->text());
}

} // namespace

struct TMemo::Impl {
    // The layout is built over lines, so lines must stay declared before layout to be constructed
    // first.
    explicit Impl(TMemo* owner) : q(owner), layout(lines) {}

    TMemo* q;
    MemoLines lines;
    MemoLayout layout;
    MemoHistory history;
    // The selection runs between anchor and caret; when they are equal there is none.
    TextPosition caret;
    TextPosition anchor;
    // A value of -1 means no remembered x, so the next vertical move measures the caret.
    qreal desiredX = -1; // kept across Up/Down
    QBasicTimer blinkTimer;
    // This is the blink phase; paintEvent draws the caret only while it is true and the widget has
    // focus.
    bool caretOn = true;
    // It is set by a left press and cleared by its release; mouse moves extend the selection only
    // while it is set.
    bool selectingWithMouse = false;
    // This holds the wheel delta left below one 120-unit notch, so two deltas of 60 make one
    // notch.
    int wheelAngle = 0;

    QRect TextArea() const { return q->contentsRect().adjusted(TextMarginX, TextMarginTop, -TextMarginX, 0); }
    // Converts widget coordinates to the text area's, which HitTest expects.
    QPointF InArea(QPointF point) const { return point - QPointF(TextArea().topLeft()); }
    bool HasSelection() const { return anchor != caret; }
    TextPosition SelectionStart() const { return std::min(anchor, caret); }
    TextPosition SelectionEnd() const { return std::max(anchor, caret); }

    // Also called before appends: a hidden widget gets its resize event only when shown.
    void Geometry() {
        // The font is set before the width, since wrapping depends on both; the top is clamped
        // last, after the view height it depends on.
        layout.SetFont(q->font());
        layout.SetTextWidth(TextArea().width());
        layout.SetViewHeight(TextArea().height());
        layout.ClampTop();
    }

    // After any change the caret is shown solid, and an active timer restarts so the caret does
    // not blink off at once. The timer is active only between focusIn and focusOut.
    void Changed() {
        caretOn = true;
        if (blinkTimer.isActive())
            blinkTimer.start(BlinkInterval(), q);
        q->update();
    }

    // This is half the platform flash time, but never below 100 ms: 1000 gives 500, and anything
    // under 200 gives 100.
    static int BlinkInterval() { return std::max(100, QGuiApplication::styleHints()->cursorFlashTime() / 2); }

    // Without select the anchor follows and the selection collapses. Only vertical moves pass
    // keepX, so a remembered x survives them.
    void MoveCaret(TextPosition position, bool select, bool keepX = false) {
        caret = position;
        if (!select)
            anchor = position;
        if (!keepX)
            desiredX = -1;
        layout.Reveal(layout.RowOf(caret));
        Changed();
    }

    // Text replaced at [from, to) by `text`: the layouts and the view follow.
    TextPosition Replace(TextPosition from, TextPosition to, const QString& text) {
        // Lines added after the last one leave every laid-out line where it was (the log's appends).
        const bool onLastLine = to.line == from.line && from.line == lines.Count() - 1;
        // Insert returns the position just after the inserted text, and that position becomes the
        // result.
        lines.Remove(from, to);
        const TextPosition end = text.isEmpty() ? from : lines.Insert(from, text);
        // Example: appending "abc\n" on the last line makes end.line one past from.line, yet
        // onLastLine keeps it a LineChanged.
        if ((to.line != from.line || end.line != from.line) && !onLastLine)
            layout.LinesShiftedFrom(from.line);
        else
            layout.LineChanged(from.line);
        layout.ClampTop();
        return end;
    }

    // A user edit: replaces the selection, recorded for undo.
    void Edit(const QString& text, bool typing = false) {
        const TextPosition from = SelectionStart();
        const TextPosition to = SelectionEnd();
        MemoEdit edit{from, lines.Slice(from, to), NormalizedBreaks(text), typing};
        // An empty selection with empty text records nothing, as with Backspace at the document's
        // start.
        if (edit.removed.isEmpty() && edit.inserted.isEmpty())
            return;
        // The edit is applied before it is recorded, and the caret lands after the inserted text
        // with the selection dropped.
        const TextPosition end = Replace(from, to, edit.inserted);
        history.Record(std::move(edit));
        MoveCaret(end, false);
    }

    void Apply(const MemoEdit& edit, bool undo) {
        // Undo swaps the inserted text back for the removed text; redo does the reverse.
        const QString& present = undo ? edit.inserted : edit.removed;
        const QString& restored = undo ? edit.removed : edit.inserted;
        const TextPosition presentEnd = PositionAfter(edit.at, present);
        // Appends never move the user's text, but a history that no longer matches is dropped, not applied.
        if (lines.End() < presentEnd || lines.Slice(edit.at, presentEnd) != present) {
            // Clearing here also empties redo, which already holds the edit TakeUndo moved there.
            history.Clear();
            return;
        }
        MoveCaret(Replace(edit.at, presentEnd, restored), false);
    }

    void Undo() {
        // TakeUndo has already moved the edit onto the redo stack when Apply runs.
        if (auto edit = history.TakeUndo())
            Apply(*edit, true);
    }
    void Redo() {
        if (auto edit = history.TakeRedo())
            Apply(*edit, false);
    }

    TextPosition PreviousPosition(TextPosition p, QTextLayout::CursorMode mode) {
        // At column 0 the caret steps to the end of the previous line; at the document start it
        // stays put.
        if (p.column > 0)
            return {p.line, layout.Of(p.line).previousCursorPosition(p.column, mode)};
        if (p.line > 0)
            return {p.line - 1, lines.LineLength(p.line - 1)};
        return p;
    }
    TextPosition NextPosition(TextPosition p, QTextLayout::CursorMode mode) {
        // At the end of a line the caret goes to the next line's start; at the document end it
        // stays.
        if (p.column < lines.LineLength(p.line))
            return {p.line, layout.Of(p.line).nextCursorPosition(p.column, mode)};
        if (p.line + 1 < lines.Count())
            return {p.line + 1, 0};
        return p;
    }

    void DeleteTowards(TextPosition target) {
        // A selection takes precedence and the target is ignored. Otherwise the anchor goes to the
        // target, so the span up to the caret is deleted. At either end of the document the span
        // is empty and Edit does nothing.
        if (!HasSelection())
            anchor = target;
        Edit(QString());
    }

    void MoveVertically(int rows, bool select) {
        // Example: Down from x=80 to a short row ending at x=30, then Down again, returns to x=80
        // on a long row.
        const qreal x = desiredX >= 0 ? desiredX : layout.XOf(caret);
        MemoRow row = layout.RowOf(caret);
        // Both loops stop at the first or last row, so extra rows are simply dropped.
        for (; rows > 0 && layout.Next(row); --rows) {
        }
        for (; rows < 0 && layout.Prev(row); ++rows) {
        }
        MoveCaret(layout.AtX(row, x), select, true);
        // This is set after MoveCaret because the first vertical move starts from -1, which keepX
        // would otherwise leave in place.
        desiredX = x;
    }

    void MoveToRowEdge(bool end, bool select) {
        const MemoRow row = layout.RowOf(caret);
        QTextLayout& lineLayout = layout.Of(row.line);
        const QTextLine textLine = lineLayout.lineAt(row.row);
        int column = textLine.textStart();
        if (end) {
            column += textLine.textLength();
            // The end of a wrapped row is the start of the next one: stop before the break.
            if (row.row + 1 < lineLayout.lineCount() && column > textLine.textStart())
                --column;
        }
        MoveCaret({caret.line, column}, select);
    }

    void Page(int direction, bool select) {
        const int rows = layout.FullRows();
        // The view and the caret move by the same number of rows.
        layout.ScrollRows(direction * rows);
        MoveVertically(direction * rows, select);
    }

    void SelectWordAt(TextPosition p) {
        const QString text = lines.Line(p.line);
        int start = p.column;
        int end = p.column;
        while (start > 0 && IsWordCharacter(text[start - 1]))
            --start;
        while (end < text.size() && IsWordCharacter(text[end]))
            ++end;
        // Off a word, the single character under the click is selected; at the end of a line
        // nothing is.
        if (start == end && end < text.size())
            ++end;
        // The anchor is set before the move, so select=true keeps it.
        anchor = {p.line, start};
        MoveCaret({p.line, end}, true);
    }

    void Copy() const {
        if (HasSelection())
            QGuiApplication::clipboard()->setText(lines.Slice(SelectionStart(), SelectionEnd()));
    }
    void Cut() {
        if (!HasSelection())
            return;
        // The text is copied before it is deleted.
        Copy();
        Edit(QString());
    }
    // With a selection, an empty clipboard deletes it, since Edit still finds removed text.
    void Paste() { Edit(QGuiApplication::clipboard()->text()); }
    void SelectAll() {
        anchor = {};
        MoveCaret(lines.End(), true);
    }

    bool HandleKey(QKeyEvent* event);
    // This drops history and layouts and returns the caret and the view to the start.
    void ResetView() {
        history.Clear();
        caret = anchor = {};
        desiredX = -1;
        layout.DropAll();
        layout.SetTop({});
        Changed();
    }
};

// The first match wins: standard bindings come before the raw Backspace and Enter codes and before
// typing. On false, QFrame handles the key.
bool TMemo::Impl::HandleKey(QKeyEvent* e) {
    using K = QKeySequence;
    const auto Is = [e](K::StandardKey key) { return e->matches(key); };
    // Wraps MoveCaret without keepX, so these moves forget the remembered x.
    const auto Move = [this](TextPosition p, bool select) { MoveCaret(p, select); };
    // Left or Right with a selection collapses it to its start or end instead of moving.
    if (Is(K::Undo))
        Undo();
    else if (Is(K::Redo))
        Redo();
    else if (Is(K::Copy))
        Copy();
    else if (Is(K::Cut))
        Cut();
    else if (Is(K::Paste))
        Paste();
    else if (Is(K::SelectAll))
        SelectAll();
    else if (Is(K::DeleteStartOfWord))
        DeleteTowards(PreviousPosition(caret, QTextLayout::SkipWords));
    else if (Is(K::DeleteEndOfWord))
        DeleteTowards(NextPosition(caret, QTextLayout::SkipWords));
    else if (Is(K::Delete))
        DeleteTowards(NextPosition(caret, QTextLayout::SkipCharacters));
    else if (e->key() == Qt::Key_Backspace)
        DeleteTowards(PreviousPosition(caret, QTextLayout::SkipCharacters));
    else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        Edit(QStringLiteral("\n"));
    else if (Is(K::MoveToPreviousChar))
        Move(HasSelection() ? SelectionStart() : PreviousPosition(caret, QTextLayout::SkipCharacters), false);
    else if (Is(K::MoveToNextChar))
        Move(HasSelection() ? SelectionEnd() : NextPosition(caret, QTextLayout::SkipCharacters), false);
    else if (Is(K::SelectPreviousChar))
        Move(PreviousPosition(caret, QTextLayout::SkipCharacters), true);
    else if (Is(K::SelectNextChar))
        Move(NextPosition(caret, QTextLayout::SkipCharacters), true);
    else if (Is(K::MoveToPreviousWord) || Is(K::SelectPreviousWord))
        Move(PreviousPosition(caret, QTextLayout::SkipWords), Is(K::SelectPreviousWord));
    else if (Is(K::MoveToNextWord) || Is(K::SelectNextWord))
        Move(NextPosition(caret, QTextLayout::SkipWords), Is(K::SelectNextWord));
    else if (Is(K::MoveToPreviousLine) || Is(K::SelectPreviousLine))
        MoveVertically(-1, Is(K::SelectPreviousLine));
    else if (Is(K::MoveToNextLine) || Is(K::SelectNextLine))
        MoveVertically(1, Is(K::SelectNextLine));
    else if (Is(K::MoveToStartOfLine) || Is(K::SelectStartOfLine))
        MoveToRowEdge(false, Is(K::SelectStartOfLine));
    else if (Is(K::MoveToEndOfLine) || Is(K::SelectEndOfLine))
        MoveToRowEdge(true, Is(K::SelectEndOfLine));
    else if (Is(K::MoveToStartOfDocument) || Is(K::SelectStartOfDocument))
        Move({}, Is(K::SelectStartOfDocument));
    else if (Is(K::MoveToEndOfDocument) || Is(K::SelectEndOfDocument))
        Move(lines.End(), Is(K::SelectEndOfDocument));
    else if (Is(K::MoveToPreviousPage) || Is(K::SelectPreviousPage))
        Page(-1, Is(K::SelectPreviousPage));
    else if (Is(K::MoveToNextPage) || Is(K::SelectNextPage))
        Page(1, Is(K::SelectNextPage));
    else if (!(e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) && TypesText(e->text()))
        Edit(e->text(), true);
    else
        return false;
    // The key counts as handled, including Undo, Copy or a move that changes nothing.
    return true;
}

// Geometry runs now so the layout has a font and size before any append, even while the widget is
// hidden.
TMemo::TMemo(QWidget* parent) : QFrame(parent), d_(std::make_unique<Impl>(this)) {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    setBackgroundRole(QPalette::Base);
    d_->Geometry();
}

TMemo::~TMemo() = default;

QSize TMemo::sizeHint() const {
    return QSize(185, 89);
}

// The text goes in through Replace, not Edit, so appends never enter undo. Example: "a\n" becomes
// "a\nb\n", and "a" becomes "a\nb".
void TMemo::LinesAdd(const QString& line) {
    d_->Geometry();
    const TextPosition end = d_->lines.End();
    // The last line is empty exactly when the text is empty or ends with a break.
    const QString insertion = end.column == 0 ? line + QLatin1Char('\n') : QLatin1Char('\n') + line;
    const TextPosition caret = d_->Replace(end, end, insertion);
    d_->MoveCaret(caret, false);
}

void TMemo::Clear() {
    SetText(QString());
}

QString TMemo::Text() const {
    return d_->lines.Text("\r\n");
}

bool TMemo::ForEachUtf8Piece(const std::function<bool(std::string_view)>& take) const {
    return d_->lines.ForEachUtf8Piece("\r\n", take);
}

// Geometry comes before ResetView so the reset layout gets current metrics.
void TMemo::SetText(const QString& text) {
    d_->lines.SetText(text);
    d_->Geometry();
    d_->ResetView();
}

int TMemo::LineCount() const {
    const int count = d_->lines.Count();
    // Example: "a\nb\n" is held as "a", "b", "" and counts 2; empty text counts 0.
    return d_->lines.LineIsEmpty(count - 1) ? count - 1 : count;
}

bool TMemo::event(QEvent* event) {
    // Accepting the override makes the key arrive as a keyPressEvent rather than trigger a
    // shortcut.
    if (event->type() == QEvent::ShortcutOverride && IsEditingKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QFrame::event(event);
}

void TMemo::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(contentsRect(), palette().brush(QPalette::Base));
    const QRect area = d_->TextArea();
    // Clipping to the contents keeps the text off the frame; it is lifted before drawFrame, which
    // paints outside that rect.
    painter.setClipRect(contentsRect() & event->rect());
    // A null caret pointer tells Paint to draw no caret.
    const bool showCaret = hasFocus() && d_->caretOn;
    d_->layout.Paint(painter, area.topLeft(), QRectF(contentsRect() & event->rect()),
                     {d_->SelectionStart(), d_->SelectionEnd()}, palette(), showCaret ? &d_->caret : nullptr);
    painter.setClipping(false);
    drawFrame(&painter);
}

void TMemo::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    d_->Geometry();
}

void TMemo::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // A new font or style changes text metrics, so every laid-out line is thrown away.
        d_->layout.DropAll();
        d_->Geometry();
        update();
    }
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    if (d_->HandleKey(event))
        event->accept();
    else
        QFrame::keyPressEvent(event);
}

void TMemo::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is inserted, as typing; preedit text is not shown.
    if (!event->commitString().isEmpty())
        d_->Edit(event->commitString(), true);
    event->accept();
}

QVariant TMemo::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The caret rect is moved from text-area to widget coordinates.
        return d_->layout.CaretRect(d_->caret).translated(d_->TextArea().topLeft()).toAlignedRect();
    case Qt::ImCursorPosition:
        return d_->caret.column;
    case Qt::ImSurroundingText:
        return d_->lines.Line(d_->caret.line);
    default:
        return QFrame::inputMethodQuery(query);
    }
}

void TMemo::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    const TextPosition at = d_->layout.HitTest(d_->InArea(event->position()));
    // With Shift the anchor stays, so the selection extends from it.
    d_->MoveCaret(at, event->modifiers() & Qt::ShiftModifier);
    d_->selectingWithMouse = true;
}

void TMemo::mouseMoveEvent(QMouseEvent* event) {
    if (!d_->selectingWithMouse || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge scrolls.
    const QRect area = d_->TextArea();
    // Scrolling happens one row per move event, so it only continues while the mouse moves.
    if (event->position().y() < area.top())
        d_->layout.ScrollRows(-1);
    else if (event->position().y() > area.bottom())
        d_->layout.ScrollRows(1);
    d_->MoveCaret(d_->layout.HitTest(d_->InArea(event->position())), true);
}

void TMemo::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        d_->selectingWithMouse = false;
    QFrame::mouseReleaseEvent(event);
}

void TMemo::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // This follows the press that already placed the caret; the word around the hit becomes the
    // selection.
    d_->SelectWordAt(d_->layout.HitTest(d_->InArea(event->position())));
}

void TMemo::wheelEvent(QWheelEvent* event) {
    d_->wheelAngle += event->angleDelta().y();
    // Division truncates toward zero, so -200 gives -1 notch and leaves -80.
    const int notches = d_->wheelAngle / 120;
    d_->wheelAngle -= notches * 120;
    if (notches != 0) {
        // A positive delta scrolls up: 240 with three lines per notch scrolls 6 rows up.
        d_->layout.ScrollRows(-notches * QApplication::wheelScrollLines());
        update();
    }
    event->accept();
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const bool selection = d_->HasSelection();
    menu.addAction(tr("&Undo"), this, [this] { d_->Undo(); })->setEnabled(d_->history.CanUndo());
    menu.addAction(tr("&Redo"), this, [this] { d_->Redo(); })->setEnabled(d_->history.CanRedo());
    menu.addSeparator();
    menu.addAction(tr("Cu&t"), this, [this] { d_->Cut(); })->setEnabled(selection);
    menu.addAction(tr("&Copy"), this, [this] { d_->Copy(); })->setEnabled(selection);
    menu.addAction(tr("&Paste"), this, [this] { d_->Paste(); })
        ->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    // Delete goes through Edit, so it can be undone.
    menu.addAction(tr("&Delete"), this, [this] { d_->Edit(QString()); })->setEnabled(selection);
    menu.addSeparator();
    menu.addAction(tr("Select &All"), this, [this] { d_->SelectAll(); });
    menu.exec(event->globalPos());
}

void TMemo::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    d_->blinkTimer.start(Impl::BlinkInterval(), this);
    // Changed makes the caret show solid at once.
    d_->Changed();
}

void TMemo::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    d_->blinkTimer.stop();
    // paintEvent checks hasFocus, so this repaint hides the caret.
    update();
}

void TMemo::timerEvent(QTimerEvent* event) {
    if (event->timerId() != d_->blinkTimer.timerId()) {
        QFrame::timerEvent(event);
        return;
    }
    d_->caretOn = !d_->caretOn;
    // Only the caret's rect is repainted, widened by one pixel on each side.
    update(d_->layout.CaretRect(d_->caret)
               .translated(d_->TextArea().topLeft())
               .toAlignedRect()
               .adjusted(-1, 0, 1, 0));
}
