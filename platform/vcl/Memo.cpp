#include "Memo.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

struct TMemo::Impl {
    QPlainTextEdit* edit = nullptr;
};

TMemo::TMemo(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>()) {
    d_->edit = new QPlainTextEdit(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d_->edit);
    d_->edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d_->edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d_->edit->setTabChangesFocus(true);
    d_->edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setFocusProxy(d_->edit);
    setFocusPolicy(Qt::StrongFocus);
}

TMemo::~TMemo() = default;

void TMemo::LinesAdd(const QString& line) {
    QTextDocument* document = d_->edit->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    const bool endsWithBreak = document->lastBlock().length() == 1;
    cursor.beginEditBlock();
    if (endsWithBreak) {
        cursor.insertText(line);
        cursor.insertBlock();
    } else {
        cursor.insertBlock();
        cursor.insertText(line);
    }
    cursor.endEditBlock();
    d_->edit->setTextCursor(cursor);
    d_->edit->ensureCursorVisible();
}

void TMemo::Clear() {
    d_->edit->clear();
}

QString TMemo::Text() const {
    QString text = d_->edit->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void TMemo::SetText(const QString& text) {
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    d_->edit->setPlainText(plain);
}

int TMemo::LineCount() const {
    const QTextDocument* document = d_->edit->document();
    int count = document->blockCount();
    if (document->lastBlock().length() == 1)
        --count;
    return count;
}
