#pragma once
// The numeric field: a line edit holding one double.

#include <functional>

#include <QLineEdit>

class TRtDoubleEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TRtDoubleEdit(QWidget* parent = nullptr);

    // The last number the text held. Setting it while the field has no focus redisplays it.
    double Value() const { return value_; }
    void SetValue(double value);

    // Stored settings. The field handles plain numbers only; a range applies when MinValue < MaxValue
    // and clamps the value.
    bool AsDateTime = false;
    bool AsTimeSpan = false;
    // When the value does not fit even in two characters: a row of "#" (else the two characters, clipped).
    bool DoHashes = true;
    double MinValue = 0;
    double MaxValue = 0;

    // Tests: with a recorder set, a refused key calls it instead of sounding the system beep.
    static void SetBeepRecorderForTesting(std::function<void()> recorder);

  signals:
    // Every key release the field receives, once per key press: the releases of a key's auto-repeat
    // are not reported.
    void KeyUp(int key, Qt::KeyboardModifiers modifiers);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    void TakeText(const QString& text);
    void ShowValue();
    QString DisplayText() const;
    int TextAreaWidth() const;
    double Clamped(double value) const;

    double value_ = 0;
    bool displaying_ = false;
};
