/*
 * Tests a line edit that holds a double value. It covers which typed characters the field keeps,
 * which keys it refuses with a beep (counted through a test hook), which editing keys keep their
 * action, and how the value follows the text while it reads as a number. It also covers how losing
 * the focus rewrites the text from the value, how a narrow field shortens the digits or shows '#'
 * signs, range clamping, and the KeyUp signal. The fixture sets the value to 7 before each test,
 * and many checks rely on 7 as the value that text which is no number leaves in place.
 * DecimalSeparator changes the global format settings for one scope.
 */
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <QTest>
#include <gtest/gtest.h>

#include "DoubleEdit.h"
#include "FormatSettings.h"
#include "NumberText.h"

namespace {

// Sets the decimal separator for one test and puts the old one back.
class DecimalSeparator {
  public:
    // The whole settings are copied before the separator changes, so the destructor puts back
    // every field as it was, not only the separator.
    explicit DecimalSeparator(const char* separator) : saved_(FormatSettings()) {
        FormatSettings().DecimalSeparator = separator;
    }
    // In the case loops the guard lives for one iteration, so each case's separator is undone
    // before the next case sets its own.
    ~DecimalSeparator() { FormatSettings() = saved_; }

  private:
    TFormatSettings saved_;
};

// A field and a second control to move the focus to, in an active window; the field focused.
class DoubleEditTest : public testing::Test {
  protected:
    // The window must be active before the focus can be asserted, and an ASSERT failing here stops
    // the test before its body runs.
    void SetUp() override {
        window.resize(400, 200);
        edit = new TRtDoubleEdit(&window);
        edit->setGeometry(10, 10, 140, 21);
        other = new QLineEdit(&window);
        other->setGeometry(10, 60, 140, 21);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // 7 is the baseline value that later checks expect to survive text which does not read as
        // a number.
        edit->SetValue(7);
        Focus(edit);
    }

    // A fatal gtest assertion in a helper returns only from the helper, so a failed focus here
    // does not stop the calling test.
    void Focus(QWidget* widget) {
        widget->setFocus();
        ASSERT_TRUE(widget->hasFocus());
    }

    // Clearing first starts each case from empty text. keyClicks sends one key event per
    // character, so the field's per-key filter runs, unlike setText.
    void Type(const char* text) {
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // The width the field's text may take, as QLineEdit lays it out.
    int TextAreaWidth() const {
        QStyleOptionFrame option;
        option.initFrom(edit);
        // initFrom leaves lineWidth at zero, so it is set from the style's frame width, as a
        // framed line edit does, before the contents rectangle is asked for.
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        return contents.width() - 4;
    }

    QWidget window;
    TRtDoubleEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

// This field has no fixture and starts at value 0. It gets a real width, so the zero is not cut
// down to '#' signs.
TEST(DoubleEdit, StartsShowingZero) {
    TRtDoubleEdit edit;
    edit.resize(140, 21);
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_EQ(edit.text(), QStringLiteral("0"));
}

TEST_F(DoubleEditTest, TakesOnlyNumberCharactersAsTyped) {
    const struct {
        const char* separator;
        const char* typed;
        const char* text;
    } cases[] = {
        {".", "0123456789", "0123456789"},
        {".", "+-.Ee", "+-.Ee"},
        {".", "a", ""},
        {".", "x1y2", "12"},
        {".", " ", ""},
        {".", ",", ""},
        {",", ",", ","},
        {",", "1,5", "1,5"},
        {",", ".", "."},
    };
    // Digits, both signs, the exponent letters and the current separator are kept, and anything
    // else is dropped: "x1y2" leaves "12". With "," as separator, "." is still kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.separator) + " " + c.typed);
        DecimalSeparator separator(c.separator);
        Type(c.typed);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
    }
}

// A key press and its release, with the text that the platform gives the key.
void PressAndRelease(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// The recorder lambda captures the local beeps by reference, so it is cleared at the end before
// that local goes away.
TEST_F(DoubleEditTest, EveryOtherKeyThatGivesACharacterIsRefusedWithTheBeep) {
    int beeps = 0;
    TRtDoubleEdit::SetBeepRecorderForTesting([&] { ++beeps; });
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool afterUndo; // so that there is something to redo
    } cases[] = {
        {"Escape", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), false},
        {"Ctrl+B as X gives it", Qt::Key_B, Qt::ControlModifier, QStringLiteral("\x02"), false},
        {"Ctrl+B with its letter", Qt::Key_B, Qt::ControlModifier, QStringLiteral("b"), false},
        {"Ctrl+B with no text", Qt::Key_B, Qt::ControlModifier, QString(), false},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, QStringLiteral("\b"), false},
        {"Ctrl+Backspace as DEL", Qt::Key_Backspace, Qt::ControlModifier, QStringLiteral("\x7f"), false},
        {"Ctrl+Y, redo", Qt::Key_Y, Qt::ControlModifier, QStringLiteral("\x19"), true},
        {"Ctrl+Shift+Z, redo", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a"), true},
        {"Ctrl+1", Qt::Key_1, Qt::ControlModifier, QStringLiteral("1"), false},
        {"a letter", Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false},
        {"a blank", Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), false},
        {"a euro sign", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x20AC)), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Type("12.5");
        // Undo runs first so that the redo shortcuts have something to redo. The ASSERT makes sure
        // the undo changed the text, else a refused redo would prove nothing.
        if (c.afterUndo) {
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            ASSERT_NE(edit->text(), QStringLiteral("12.5")) << "nothing was undone";
        }
        const QString before = edit->text();
        const double valueBefore = edit->Value();
        beeps = 0;
        // The text is passed per case rather than left to QTest, because a platform may give a
        // control character, the letter or no text for the same shortcut. Every case must leave
        // text and value alone, beep exactly once and keep the focus.
        PressAndRelease(edit, c.key, c.modifiers, c.text);
        EXPECT_EQ(edit->text(), before);
        EXPECT_EQ(edit->Value(), valueBefore);
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(edit->hasFocus());
    }
    TRtDoubleEdit::SetBeepRecorderForTesting(nullptr);
}

TEST_F(DoubleEditTest, KeysThatGiveNoCharacterAndTheEditingShortcutsKeepTheirAction) {
    int beeps = 0;
    TRtDoubleEdit::SetBeepRecorderForTesting([&] { ++beeps; });
    const struct {
        const char* name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char* text;
    } cases[] = {
        {"Backspace", {{Qt::Key_Backspace, Qt::NoModifier}}, "12."},
        {"Home, Delete", {{Qt::Key_Home, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier}}, "2.5"},
        {"Left, Backspace", {{Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}}, "125"},
        {"End after Home", {{Qt::Key_Home, Qt::NoModifier}, {Qt::Key_End, Qt::NoModifier}, {Qt::Key_0, {}}},
         "12.50"},
        {"Ctrl+A, then a digit", {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_3, Qt::NoModifier}}, "3"},
        {"Ctrl+Z", {{Qt::Key_Z, Qt::ControlModifier}}, nullptr}, // undone, whatever its step
        {"Ctrl+X, Ctrl+V", {{Qt::Key_A, Qt::ControlModifier}, {Qt::Key_X, Qt::ControlModifier},
                            {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_V, Qt::ControlModifier}}, "12.512.5"},
        {"F2", {{Qt::Key_F2, Qt::NoModifier}}, "12.5"},
    };
    // "Ctrl+X, Ctrl+V" selects all, cuts, then pastes twice, giving "12.512.5". That text is not a
    // number, yet it is kept without a beep. For Ctrl+Z only a change from "12.5" is required.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Type("12.5");
        beeps = 0;
        for (const auto& [key, modifiers] : c.keys)
            QTest::keyClick(edit, key, modifiers);
        if (c.text)
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.text));
        else
            EXPECT_NE(edit->text(), QStringLiteral("12.5"));
        EXPECT_EQ(beeps, 0);
    }
    // Tab and Shift+Tab must pass the focus on without a beep.
    Type("12.5");
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus()) << "Tab moves the focus";
    QTest::keyClick(other, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(edit->hasFocus()) << "Shift+Tab moves it back";
    EXPECT_EQ(beeps, 0);
    TRtDoubleEdit::SetBeepRecorderForTesting(nullptr);
}

TEST_F(DoubleEditTest, EnterIsRefusedAndTakesTheText) {
    // Return leaves "12" in the field and the value at 12.
    Type("12");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    EXPECT_EQ(edit->Value(), 12);
}

TEST_F(DoubleEditTest, TheValueFollowsTheTextWhileItReadsAsANumber) {
    // Typed character by character: the value is what the last text that read as a number gave.
    const struct {
        const char* typed;
        double value;
    } typedCases[] = {
        {"1e", 1},   {"1e3", 1000}, {"-", 7},        {"-2.5", -2.5},
        {".5", 0.5}, {"5.", 5},     {"1e999", 1e99}, {"1e-3", 0.001},
    };
    // Each character is typed in turn. "1e" keeps 1 from "1", because the lone "e" does not parse.
    // A lone "-" keeps 7. Typing "1e999" stops at the 1e99 that "1e99" gave, because the final
    // digit overflows.
    for (const auto& c : typedCases) {
        SCOPED_TRACE(c.typed);
        edit->SetValue(7);
        Type(c.typed);
        EXPECT_EQ(edit->Value(), c.value);
    }
    // The whole text at once, as a paste gives it.
    const struct {
        const char* text;
        double value;
    } wholeCases[] = {{"1e", 7}, {"", 7}, {"abc", 7}, {"1e999", 7}, {"-", 7}, {" 12 ", 12}, {"1,5", 7}};
    // setText parses once, so "1e", "1e999" and "-" leave 7. " 12 " gives 12, so blanks around a
    // number are accepted. With "." as the separator, "1,5" leaves 7.
    for (const auto& c : wholeCases) {
        SCOPED_TRACE(c.text);
        edit->SetValue(7);
        edit->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(edit->Value(), c.value);
    }
}

TEST_F(DoubleEditTest, PastedTextThatIsNoNumberLeavesTheValue) {
    // A paste is not filtered like typing: "abc" lands in the field although a typed 'a' would be
    // dropped. The value stays 7 until the focus leaves, when the text becomes "7".
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(edit->Value(), 7);
    Focus(other);
    EXPECT_EQ(edit->text(), QStringLiteral("7"));
}

TEST_F(DoubleEditTest, LosingTheFocusShowsTheValue) {
    // Losing the focus replaces the typed text with the value's own rendering: "1e3" becomes
    // "1000" and "0.50" becomes "0.5".
    Type("1e3");
    Focus(other);
    EXPECT_EQ(edit->text(), QStringLiteral("1000"));
    Focus(edit);
    Type("0.50");
    Focus(other);
    EXPECT_EQ(edit->text(), QStringLiteral("0.5"));
}

TEST_F(DoubleEditTest, SetValueShowsTheValueOnlyWithoutTheFocus) {
    // While the field has the focus, SetValue changes the value but not the text. Without the
    // focus, it shows 15 significant digits and uses the current separator.
    Type("12");
    edit->SetValue(3.25);
    EXPECT_EQ(edit->text(), QStringLiteral("12")) << "the user's typing stays";
    EXPECT_EQ(edit->Value(), 3.25);
    Focus(other);
    edit->SetValue(2.0 / 3.0);
    EXPECT_EQ(edit->text(), QStringLiteral("0.666666666666667"));
    DecimalSeparator comma(",");
    edit->SetValue(1.5);
    EXPECT_EQ(edit->text(), QStringLiteral("1,5"));
}

TEST_F(DoubleEditTest, AValueTooWideIsShownWithFewerDigits) {
    // The field is 60 wide. The shown text must differ from the full rendering and fit with 1
    // pixel to spare.
    Focus(other);
    edit->resize(60, 21);
    const double value = 2.0 / 3.0;
    edit->SetValue(value);
    const QString shown = edit->text();
    const QFontMetrics metrics(edit->font());
    ASSERT_NE(shown, QString::fromStdString(FloatToStr(value)));
    EXPECT_LE(metrics.horizontalAdvance(shown) + 1, TextAreaWidth());
    // The longest rendering that fits, and a true rendering of the value.
    bool isRendering = false;
    // The loop finds the precision whose rendering equals the shown text and checks that one more
    // digit would not fit. This proves the shown text is the longest rendering that fits.
    for (int precision = 1; precision <= 15; ++precision) {
        const QString rendering =
            QString::fromStdString(FloatToStrPrecision(value, precision, FormatSettings()));
        if (rendering == shown) {
            isRendering = true;
            const QString longer =
                QString::fromStdString(FloatToStrPrecision(value, precision + 1, FormatSettings()));
            EXPECT_GT(metrics.horizontalAdvance(longer) + 1, TextAreaWidth());
        }
    }
    EXPECT_TRUE(isRendering) << shown.toStdString();
    EXPECT_EQ(edit->Value(), value);
}

TEST_F(DoubleEditTest, NumberSignsWhenEvenTwoCharactersDoNotFit) {
    Focus(other);
    const struct {
        int width;
        double value;
    } cases[] = {{14, 123456.789}, {30, -1.5E200}, {10, -1.5E200}, {1, 2.0 / 3.0}};
    const QFontMetrics metrics(edit->font());
    // Widths too small for any digits give only '#' signs, as many as fit and at least one, even
    // at width 1. Only more than one sign must fit inside the text area. The value itself is never
    // changed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        edit->resize(c.width, 21);
        edit->SetValue(c.value);
        const QString shown = edit->text();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown, QString(shown.size(), QLatin1Char('#')));
        // As many as fit, at least one.
        if (shown.size() > 1) {
            EXPECT_LE(metrics.horizontalAdvance(shown) + 1, TextAreaWidth());
        }
        EXPECT_GT(metrics.horizontalAdvance(shown + QLatin1Char('#')) + 1, TextAreaWidth());
        EXPECT_EQ(edit->Value(), c.value);
    }
    // After the last case the value is 2/3, and with room again the full text returns, so the
    // signs only affect the display.
    edit->resize(140, 21);
    EXPECT_EQ(edit->text(), QStringLiteral("0.666666666666667")) << "room again: the value comes back";
}

TEST_F(DoubleEditTest, ARangeClampsOnlyWhenMinIsBelowMax) {
    // Before any bounds are set, 20 is kept. With 0 to 10, SetValue(20) gives 10, and typed "-3"
    // gives 0.
    edit->SetValue(20);
    EXPECT_EQ(edit->Value(), 20);
    edit->MinValue = 0;
    edit->MaxValue = 10;
    edit->SetValue(20);
    EXPECT_EQ(edit->Value(), 10);
    Type("-3");
    EXPECT_EQ(edit->Value(), 0);
}

TEST_F(DoubleEditTest, AHeldKeyIsReleasedOnce) {
    // As X delivers a held key: the first press, then pairs of auto-repeated release and press, then
    // the real release.
    QSignalSpy spy(edit, &TRtDoubleEdit::KeyUp);
    // Releases marked as auto-repeat must not emit KeyUp. Only the final real release emits it,
    // once, with the key as the first signal argument.
    const auto send = [this](QEvent::Type type, bool autoRepeat) {
        QKeyEvent event(type, Qt::Key_Right, Qt::NoModifier, QString(), autoRepeat);
        QApplication::sendEvent(edit, &event);
    };
    send(QEvent::KeyPress, false);
    for (int repeat = 0; repeat < 5; ++repeat) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    EXPECT_EQ(spy.count(), 0);
    send(QEvent::KeyRelease, false);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), Qt::Key_Right);
}

TEST_F(DoubleEditTest, EveryKeyReleaseIsReported) {
    // Signal argument 0 is the key and argument 1 the modifiers. A key refused as text is still
    // reported, so the four releases come in the order sent.
    QSignalSpy spy(edit, &TRtDoubleEdit::KeyUp);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_A);                         // refused as typed text, still released
    QTest::keyRelease(edit, Qt::Key_Home, Qt::ShiftModifier); // then Shift itself is released
    ASSERT_EQ(spy.count(), 4);
    EXPECT_EQ(spy[0][0].toInt(), Qt::Key_Left);
    EXPECT_EQ(spy[1][0].toInt(), Qt::Key_A);
    EXPECT_EQ(spy[2][0].toInt(), Qt::Key_Home);
    EXPECT_EQ(spy[2][1].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(spy[3][0].toInt(), Qt::Key_Shift);
}

} // namespace
