#pragma once
// The crash reporter's dialog: the error's message and the choice to continue, restart or close.

#include <QDialog>
#include <QString>

class QPushButton;

class ErrorDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Choice { Continue, Restart, Close };

    ErrorDialog(const QString& title, const QString& className, const QString& message,
                QWidget* parent = nullptr);

    // Shows the dialog modally; closing it by its frame or Escape counts as Continue.
    Choice Ask();

    QPushButton* ContinueButton() const { return continueButton_; }
    QPushButton* RestartButton() const { return restartButton_; }
    QPushButton* CloseButton() const { return closeButton_; }

  private:
    QPushButton* continueButton_;
    QPushButton* restartButton_;
    QPushButton* closeButton_;
    Choice choice_ = Choice::Continue;
};
