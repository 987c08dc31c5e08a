#include "ErrorDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// A message can hold a whole reply body. Laying out megabytes of wrapped text freezes the window for
// minutes, and a word too long to wrap makes the dialog wider than the screen. So the dialog shows the
// message's start with long words shortened in the middle; the report file keeps it whole.
constexpr qsizetype ShownDetailsLength = 1000;
constexpr qsizetype ShownWordLength = 60;

QString ShortenedWord(QStringView word) {
    if (word.size() <= ShownWordLength)
        return word.toString();
    const qsizetype head = ShownWordLength * 2 / 3;
    return word.left(head).toString() + QChar(0x2026) + word.right(ShownWordLength - head - 1).toString();
}

QString ShownDetails(const QString& className, const QString& message) {
    const QString details = message.isEmpty() ? className : className + QStringLiteral(": ") + message;
    QString shown;
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i <= details.size() && shown.size() <= ShownDetailsLength; ++i) {
        if (i < details.size() && !details[i].isSpace())
            continue;
        shown += ShortenedWord(QStringView(details).mid(wordStart, i - wordStart));
        if (i < details.size())
            shown += details[i];
        wordStart = i + 1;
    }
    if (shown.size() > ShownDetailsLength || wordStart < details.size())
        shown = shown.left(ShownDetailsLength) + QChar(0x2026);
    return shown;
}

} // namespace

ErrorDialog::ErrorDialog(const QString& title, const QString& className, const QString& message,
                         QWidget* parent)
    : QDialog(parent), continueButton_(new QPushButton(tr("&Continue application"), this)),
      restartButton_(new QPushButton(tr("&Restart application"), this)),
      closeButton_(new QPushButton(tr("C&lose application"), this)) {
    setWindowTitle(title);
    setModal(true);
    setObjectName(QStringLiteral("ErrorDialog"));
    continueButton_->setObjectName(QStringLiteral("continueButton"));
    restartButton_->setObjectName(QStringLiteral("restartButton"));
    closeButton_->setObjectName(QStringLiteral("closeButton"));

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this).pixmap(iconSize));
    auto* headline = new QLabel(tr("An error occurred in the application."), this);
    headline->setObjectName(QStringLiteral("headline"));
    auto* details = new QLabel(ShownDetails(className, message), this);
    details->setObjectName(QStringLiteral("details"));
    details->setWordWrap(true);
    details->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* texts = new QVBoxLayout;
    texts->addWidget(headline);
    texts->addWidget(details);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {continueButton_, restartButton_, closeButton_})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    continueButton_->setDefault(true);
    connect(continueButton_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Continue;
        accept();
    });
    connect(restartButton_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Restart;
        accept();
    });
    connect(closeButton_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Close;
        accept();
    });
}

ErrorDialog::Choice ErrorDialog::Ask() {
    choice_ = Choice::Continue;
    exec();
    return choice_;
}
