#pragma once
// The on-screen log: a multi-line editable text that keeps every line of a run. Only the lines in view
// are laid out and painted, so appending costs the same at a million lines as at ten.

#include <functional>
#include <memory>
#include <string_view>

#include <QFrame>

class TMemo : public QFrame {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // TStrings.Add: when the text is empty or ends with a line break, the line and CR LF are inserted at
    // the end; otherwise CR LF and the line. The caret goes to the end of the insertion, a selection is
    // dropped, and the view scrolls to show the caret.
    void LinesAdd(const QString& line);
    void Clear();
    // The whole text as held, line breaks as CR LF.
    QString Text() const;
    // The same text as UTF-8, handed to take line by line and break by break, with no copy at all; false
    // as soon as take returns false.
    bool ForEachUtf8Piece(const std::function<bool(std::string_view)>& take) const;
    // Any of CR LF, CR or LF in the text is a line break. Undo starts afresh.
    void SetText(const QString& text);
    // Lines as TStrings counts them: a break at the very end adds no empty line.
    int LineCount() const;

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
