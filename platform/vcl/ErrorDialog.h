#pragma once
// The crash reporter's dialog: the error's message, the report it appended, and the choice to continue,
// restart or close.

#include <QDialog>
#include <QString>

class QPushButton;

class ErrorDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Choice { Continue, Restart, Close };

    // report: the text appended to the report file at reportPath for this error.
    ErrorDialog(const QString& title, const QString& className, const QString& message, const QString& report,
                const QString& reportPath, QWidget* parent = nullptr);

    // Shows the dialog modally; closing it by its frame or Escape counts as Continue.
    Choice Ask();

    QPushButton* ContinueButton() const { return continueButton_; }
    QPushButton* RestartButton() const { return restartButton_; }
    QPushButton* CloseButton() const { return closeButton_; }
    // Opens the report view above the dialog, which stays open.
    QPushButton* ShowReportButton() const { return showReportButton_; }
    // The view of the report, made on first use.
    QDialog* ReportView() const { return reportView_; }

  private:
    void ShowReport();

    QString report_;
    QString reportPath_;
    QPushButton* showReportButton_;
    QDialog* reportView_ = nullptr;
    QPushButton* continueButton_;
    QPushButton* restartButton_;
    QPushButton* closeButton_;
    Choice choice_ = Choice::Continue;
};
