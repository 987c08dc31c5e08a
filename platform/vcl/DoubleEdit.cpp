#include "DoubleEdit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include "Exceptions.h"
#include "NumberText.h"

namespace {

// The display is shortened down to this many characters before it turns into "#".
constexpr int LongestDisplay = 18;
constexpr int ShortestDisplay = 2;
// QLineEdit keeps this much room on each side of the text inside its contents rectangle.
constexpr int LineEditHorizontalMargin = 2;

bool IsAcceptedCharacter(QChar character, const QString& decimalSeparator) {
    if (character >= QLatin1Char('0') && character <= QLatin1Char('9'))
        return true;
    switch (character.unicode()) {
    case '+':
    case '-':
    case 'E':
    case 'e':
    case '.':
        return true;
    default:
        return decimalSeparator.contains(character);
    }
}

bool AllAccepted(const QString& text) {
    const QString separator = QString::fromStdString(FormatSettings().DecimalSeparator);
    return std::all_of(text.begin(), text.end(), [&](QChar c) { return IsAcceptedCharacter(c, separator); });
}

bool IsEditingShortcut(QKeyEvent* event) {
    for (QKeySequence::StandardKey key : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Paste,
                                          QKeySequence::Cut, QKeySequence::Undo})
        if (event->matches(key))
            return true;
    return false;
}

// Keys are judged by the character they produce, control characters included: only the number
// characters, plain Backspace and the five editing shortcuts are taken. Keys that produce no character
// (arrows, Home, End, Delete, Tab, function keys) keep their action.
bool IsRefused(QKeyEvent* event) {
    if (IsEditingShortcut(event))
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (key == Qt::Key_Escape)
        return true;
    if (key == Qt::Key_Backspace) // Ctrl+Backspace would delete a word
        return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    // The other keys that produce no character of their own; a key Qt cannot name goes by its text.
    if (key >= Qt::Key_Escape && key != Qt::Key_unknown)
        return false;
    // Ctrl with a character key gives a control character (redo among them); Ctrl+Alt is AltGr on some
    // keyboards, which types ordinary characters.
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier))
        return true;
    const QString text = event->text();
    return !text.isEmpty() && !AllAccepted(text);
}

std::function<void()>& BeepRecorder() {
    static std::function<void()> recorder;
    return recorder;
}

void Beep() {
    if (BeepRecorder())
        BeepRecorder()();
    else
        QApplication::beep();
}

} // namespace

TRtDoubleEdit::TRtDoubleEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!displaying_)
            TakeText(text);
    });
    ShowValue();
}

void TRtDoubleEdit::SetValue(double value) {
    value_ = Clamped(value);
    if (!hasFocus())
        ShowValue();
}

double TRtDoubleEdit::Clamped(double value) const {
    if (MinValue < MaxValue && !std::isnan(value))
        return std::clamp(value, MinValue, MaxValue);
    return value;
}

void TRtDoubleEdit::TakeText(const QString& text) {
    double parsed = 0;
    try {
        if (!TryStrToFloat(text.toStdString(), parsed, FormatSettings()))
            return;
    } catch (const EOverflow&) {
        return; // beyond the double range: the value stays
    }
    value_ = Clamped(parsed);
}

int TRtDoubleEdit::TextAreaWidth() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * LineEditHorizontalMargin;
}

QString TRtDoubleEdit::DisplayText() const {
    const QFontMetrics metrics(font());
    const int available = TextAreaWidth();
    // QLineEdit scrolls its text unless the text's width plus one pixel fits the line.
    const auto fits = [&](const QString& text) { return metrics.horizontalAdvance(text) + 1 <= available; };

    const QString full = QString::fromStdString(FloatToStr(value_, FormatSettings()));
    if (fits(full))
        return full;

    // Renderings with 15 significant digits down to 1; for each character limit from the longest down,
    // the rendering with the most digits that keeps to it.
    QString renderings[15];
    for (int precision = 15; precision >= 1; --precision)
        renderings[15 - precision] =
            QString::fromStdString(FloatToStrPrecision(value_, precision, FormatSettings()));
    QString shortest = renderings[14];
    for (int limit = LongestDisplay; limit >= ShortestDisplay; --limit) {
        for (const QString& rendering : renderings) {
            if (rendering.size() > limit)
                continue;
            if (fits(rendering))
                return rendering;
            break;
        }
    }
    if (!DoHashes)
        return shortest;
    const int hashWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('#')));
    return QString(std::max(1, (available - 1) / hashWidth), QLatin1Char('#'));
}

void TRtDoubleEdit::ShowValue() {
    displaying_ = true;
    setText(DisplayText());
    displaying_ = false;
}

void TRtDoubleEdit::SetBeepRecorderForTesting(std::function<void()> recorder) {
    BeepRecorder() = std::move(recorder);
}

void TRtDoubleEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Beep();
        TakeText(text());
        event->accept();
        return;
    }
    if (IsRefused(event)) {
        Beep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TRtDoubleEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!AllAccepted(event->commitString())) {
        Beep();
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TRtDoubleEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    // A held key repeats its press; only its final release counts.
    if (!event->isAutoRepeat())
        emit KeyUp(event->key(), event->modifiers());
}

void TRtDoubleEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu takes the focus only for a moment (its paste must still land in the text).
    if (event->reason() != Qt::PopupFocusReason)
        ShowValue();
}

void TRtDoubleEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    if (!hasFocus())
        ShowValue();
}

void TRtDoubleEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && !hasFocus())
        ShowValue();
}
