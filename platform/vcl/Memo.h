#pragma once
// The on-screen log: a multi-line editable text that keeps every line of a run.

#include <memory>

#include <QWidget>

class TMemo : public QWidget {
    Q_OBJECT
  public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // TStrings.Add: when the text is empty or ends with a line break, the line and CR LF are inserted at
    // the end; otherwise CR LF and the line. The caret goes to the end of the insertion and is shown.
    void LinesAdd(const QString& line);
    void Clear();
    // The whole text as held, line breaks as CR LF.
    QString Text() const;
    // Any of CR LF, CR or LF in the text is a line break.
    void SetText(const QString& text);
    // Lines as TStrings counts them: a break at the very end adds no empty line.
    int LineCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
