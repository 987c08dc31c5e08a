/*
 * Shows one error in a modal dialog: an icon, a headline, the class and message cut down for
 * display, a hidden line for restart failures and four buttons. Ask runs the dialog's own loop. It
 * returns the choice that the Continue, Close or Restart handlers stored before accepting. Restart
 * asks the stored restart callback to start a new run and accepts only when it reports no failure.
 * Show bug report builds a second dialog with the full report text and where it was appended, or
 * why it was not.
 */
#include "ErrorDialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A message can hold 64 KiB of a reply. Laying out that much wrapped text freezes the window, and a word
// too long to wrap makes the dialog wider than the screen. So the dialog shows the message's start with
// long words shortened in the middle; the report file keeps it whole.
constexpr qsizetype ShownDetailsLength = 1000;
constexpr qsizetype ShownWordLength = 60;

QString ShortenedWord(QStringView word) {
    if (word.size() <= ShownWordLength)
        return word.toString();
    // For a word longer than 60 characters: head = 40, and the tail keeps 60 - 40 - 1 = 19.
    // Example: a 100-character word becomes its first 40 characters, an ellipsis and its last 19,
    // which is 60 in all.
    const qsizetype head = ShownWordLength * 2 / 3;
    return word.left(head).toString() + QChar(0x2026) + word.right(ShownWordLength - head - 1).toString();
}

QString ShownDetails(const QString& className, const QString& message) {
    const QString details = message.isEmpty() ? className : className + QStringLiteral(": ") + message;
    QString shown;
    qsizetype wordStart = 0;
    // Running i up to details.size() flushes the final word. The loop stops early once the shown
    // text has passed ShownDetailsLength.
    for (qsizetype i = 0; i <= details.size() && shown.size() <= ShownDetailsLength; ++i) {
        if (i < details.size() && !details[i].isSpace())
            continue;
        // Consecutive whitespace yields empty words, which are added unchanged.
        shown += ShortenedWord(QStringView(details).mid(wordStart, i - wordStart));
        if (i < details.size())
            shown += details[i];
        wordStart = i + 1;
    }
    // The text gets an ellipsis when it ran past the limit, or when the loop stopped before
    // consuming every word. After a full pass, wordStart ends at details.size() + 1.
    if (shown.size() > ShownDetailsLength || wordStart < details.size())
        shown = shown.left(ShownDetailsLength) + QChar(0x2026);
    return shown;
}

} // namespace

ErrorDialog::ErrorDialog(const QString& title, const QString& className, const QString& message,
                         const QString& report, const QString& reportPath, const QString& reportFailure,
                         QWidget* parent)
    : QDialog(parent), report_(report), reportPath_(reportPath), reportFailure_(reportFailure),
      restartFailure_(new QLabel(this)), showReportButton_(new QPushButton(tr("&Show bug report"), this)),
      continueButton_(new QPushButton(tr("&Continue application"), this)),
      restartButton_(new QPushButton(tr("&Restart application"), this)),
      closeButton_(new QPushButton(tr("C&lose application"), this)) {
    setWindowTitle(title);
    setModal(true);
    setObjectName(QStringLiteral("ErrorDialog"));
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    restartButton_->setObjectName(QStringLiteral("restartButton"));
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    showReportButton_->setObjectName(QStringLiteral("showReportButton"));
    // With this off, pressing Enter while this button has focus does not open the report.
    showReportButton_->setAutoDefault(false);

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    auto* headline = new QLabel(tr("An error occurred in the application."), this);
    headline->setObjectName(QStringLiteral("headline"));
    auto* details = new QLabel(ShownDetails(className, message), this);
    details->setObjectName(QStringLiteral("details"));
    details->setWordWrap(true);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);

    restartFailure_->setObjectName(QStringLiteral("restartFailure"));
    restartFailure_->setWordWrap(true);
    restartFailure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // It stays hidden until a restart attempt fails.
    restartFailure_->hide();

    auto* texts = new QVBoxLayout;
    texts->addWidget(headline);
    texts->addWidget(details);
    texts->addWidget(restartFailure_);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(showReportButton_);
    buttons->addStretch(1);
    for (QPushButton* button : {continueButton_, restartButton_, closeButton_})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    // Enter continues the application by default.
    continueButton_->setDefault(true);
    connect(showReportButton_, &QPushButton::clicked, this, &ErrorDialog::ShowReport);
    connect(continueButton_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Continue;
        accept();
    });
    connect(restartButton_, &QPushButton::clicked, this, &ErrorDialog::Restart);
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Close;
        accept();
    });
}

ErrorDialog::Choice ErrorDialog::Ask() {
    // Escape or the window's close button rejects without touching choice_, so such a close
    // returns Continue.
    choice_ = Choice::Continue;
    exec();
    return choice_;
}

void ErrorDialog::Restart() {
    // The program ends only once its new run has started; else the user learns why and chooses again.
    const QString failure = restart_ ? restart_() : QString();
    // An empty result, which includes having no restart callback at all, counts as a started run.
    if (!failure.isEmpty()) {
        restartFailure_->setText(tr("The application could not be restarted: %1").arg(failure));
        restartFailure_->show();
        adjustSize(); // room for the new line
        return;
    }
    choice_ = Choice::Restart;
    accept();
}

void ErrorDialog::ShowReport() {
    // The view is built on the first call only, and later calls reopen the same dialog. Its text
    // is the report given to the constructor.
    if (!reportView_) {
        reportView_ = new QDialog(this);
        reportView_->setObjectName(QStringLiteral("reportView"));
        reportView_->setWindowTitle(windowTitle() + QStringLiteral(" - ") + tr("Bug report"));
        // reportFailure_ holds the reason the append failed, and it is empty when the entry was
        // written.
        auto* path = new QLabel(reportFailure_.isEmpty()
                                    ? tr("Appended to %1").arg(reportPath_)
                                    : tr("Not appended to %1: %2").arg(reportPath_, reportFailure_),
                                reportView_);
        path->setObjectName(QStringLiteral("reportPath"));
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        path->setWordWrap(true);
        auto* text = new QPlainTextEdit(reportView_);
        text->setObjectName(QStringLiteral("reportText"));
        text->setReadOnly(true);
        // No wrapping keeps each report line as it appears in the file.
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        text->setPlainText(report_);
        auto* close = new QDialogButtonBox(QDialogButtonBox::Close, reportView_);
        connect(close, &QDialogButtonBox::rejected, reportView_, &QDialog::reject);
        auto* layout = new QVBoxLayout(reportView_);
        layout->addWidget(path);
        layout->addWidget(text, 1);
        layout->addWidget(close);
        reportView_->resize(640, 400);
    }
    // Modal to the error dialog only, which stays open beneath it.
    reportView_->open();
}
