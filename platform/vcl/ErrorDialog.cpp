#include "ErrorDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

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
    auto* details =
        new QLabel(message.isEmpty() ? className : className + QStringLiteral(": ") + message, this);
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
