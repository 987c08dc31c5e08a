#pragma once
// The crash reporter's dialog: the error's message, the report it appended, and the choice to continue,
// restart or close.

#include <functional>
#include <utility>

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class ErrorDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Choice { Continue, Restart, Close };

    // report: the text meant for the report file at reportPath for this error; reportFailure: why it could
    // not be appended there, empty when it was.
    ErrorDialog(const QString& title, const QString& className, const QString& message, const QString& report,
                const QString& reportPath, const QString& reportFailure = QString(),
                QWidget* parent = nullptr);

    // What Restart does before the dialog closes: "" once the new run has started, else why not, which the
    // dialog then shows while it stays open. Without one, Restart only closes the dialog.
    void SetRestart(std::function<QString()> restart) { restart_ = std::move(restart); }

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
    void Restart();

    QString report_;
    QString reportPath_;
    QString reportFailure_;
    std::function<QString()> restart_;
    QLabel* restartFailure_;
    QPushButton* showReportButton_;
    QDialog* reportView_ = nullptr;
    QPushButton* continueButton_;
    QPushButton* restartButton_;
    QPushButton* closeButton_;
    Choice choice_ = Choice::Continue;
};
