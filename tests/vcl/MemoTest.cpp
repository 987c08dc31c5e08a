/*
 * GUI tests of TMemo that drive it through real key, mouse and wheel events in a shown, active
 * window. The fixture puts a QLineEdit below the memo so that a focus move on Tab can be seen.
 * Every fixture test starts with the memo focused. Text comes back with CR LF breaks, and caret
 * checks compare the input-method cursor rectangle with the memo's contents rectangle.
 */
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "Memo.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A memo and a field after it in an active window, the memo focused.
class MemoTest : public testing::Test {
  protected:
    // Key clicks go to the focus widget, and focus only takes effect in an active window, so setup
    // asserts both before any test runs.
    void SetUp() override {
        window.resize(400, 300);
        memo = new TMemo(&window);
        memo->setGeometry(0, 0, 265, 150);
        next = new QLineEdit(&window);
        next->setGeometry(0, 200, 100, 21);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        memo->setFocus();
        ASSERT_TRUE(memo->hasFocus());
    }

    // Reads the caret rectangle in memo coordinates; CaretInView is true only when the whole
    // rectangle lies inside the contents area.
    QRect CaretRect() const { return memo->inputMethodQuery(Qt::ImCursorRectangle).toRect(); }
    bool CaretInView() const { return memo->contentsRect().contains(CaretRect()); }

    QWidget window;
    TMemo* memo = nullptr;
    QLineEdit* next = nullptr;
};

TEST_F(MemoTest, LinesAddStartsALineOfItsOwnAfterAnUnfinishedOne) {
    // LinesAdd puts a break before the new line only when the text ends without one, and then adds
    // no trailing break. For example, "a" becomes "a\r\nL", while "a\r\n" becomes "a\r\nL\r\n".
    // Empty text counts as ended, so it gives "L\r\n".
    const struct {
        const char* before;
        const char* after; // after LinesAdd("L")
    } cases[] = {
        {"", "L\r\n"},         {"a\r\n", "a\r\nL\r\n"}, {"a", "a\r\nL"}, {"a\r\nL", "a\r\nL\r\nL"},
        {"\r\n", "\r\nL\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        memo->SetText(QString::fromUtf8(c.before));
        memo->LinesAdd(QStringLiteral("L"));
        EXPECT_EQ(memo->Text(), QString::fromUtf8(c.after));
    }
}

TEST_F(MemoTest, AppendAfterTypingDropsTheSelectionAndLeavesTheCaretAtTheEnd) {
    memo->LinesAdd(QStringLiteral("first"));
    QTest::keyClicks(memo, "abc"); // typed without a break
    EXPECT_EQ(memo->Text(), QStringLiteral("first\r\nabc"));
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier); // a selection of everything
    // Ctrl+A has selected everything, so this append must drop the selection and put the caret at
    // the end; the "Z" typed next proves both.
    memo->LinesAdd(QStringLiteral("second"));
    EXPECT_EQ(memo->Text(), QStringLiteral("first\r\nabc\r\nsecond"));
    QTest::keyClicks(memo, "Z"); // would replace everything if the selection were kept
    EXPECT_EQ(memo->Text(), QStringLiteral("first\r\nabc\r\nsecondZ"));
    // "secondZ" has no trailing break, so "third" gets a break before it, and so does "fourth".
    // That makes five lines with no break at the end.
    memo->LinesAdd(QStringLiteral("third"));
    memo->LinesAdd(QStringLiteral("fourth"));
    EXPECT_EQ(memo->Text(), QStringLiteral("first\r\nabc\r\nsecondZ\r\nthird\r\nfourth"));
    EXPECT_EQ(memo->LineCount(), 5);
}

TEST_F(MemoTest, ClearAndLineCount) {
    // LineCount does not count the empty line after a trailing break, so "a\r\n" is 1, "a\r\n\r\n"
    // is 2 and empty text is 0.
    const struct {
        const char* text;
        int lineCount;
    } cases[] = {{"", 0}, {"a", 1}, {"a\r\n", 1}, {"a\r\nb", 2}, {"a\r\n\r\n", 2}, {"a\nb\rc", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        memo->SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(memo->LineCount(), c.lineCount);
    }
    memo->SetText(QStringLiteral("Memo1"));
    memo->Clear();
    EXPECT_EQ(memo->Text(), QString());
    EXPECT_EQ(memo->LineCount(), 0);
    // After Clear the memo counts as empty, so the next append takes the "L\r\n" form.
    memo->LinesAdd(QStringLiteral("x"));
    EXPECT_EQ(memo->Text(), QStringLiteral("x\r\n"));
}

// Return and keypad Enter both insert CR LF. Tab passes focus to the next widget and leaves the
// text unchanged.
TEST_F(MemoTest, EnterInsertsABreakAndTabMovesTheFocus) {
    QTest::keyClicks(memo, "a");
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    QTest::keyClick(memo, Qt::Key_Enter);
    EXPECT_EQ(memo->Text(), QStringLiteral("a\r\nb\r\n"));

    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(memo->Text(), QStringLiteral("a\r\nb\r\n")) << "no tab character";
}

// Each case resets the text and presses Ctrl+End, so the keys always start with the caret at the
// very end.
TEST_F(MemoTest, EditingKeys) {
    const struct {
        const char* name;
        const char* before; // the caret starts at the end
        std::function<void(TMemo*)> keys;
        const char* after;
    } cases[] = {
        {"backspace joins lines", "ab\r\n", [](TMemo* m) { QTest::keyClick(m, Qt::Key_Backspace); }, "ab"},
        {"delete at the start", "ab\r\ncd",
         [](TMemo* m) {
             QTest::keyClick(m, Qt::Key_Home, Qt::ControlModifier);
             QTest::keyClick(m, Qt::Key_Delete);
         },
         "b\r\ncd"},
        {"shift+arrows select, typing replaces", "abcd",
         [](TMemo* m) {
             QTest::keyClick(m, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClick(m, Qt::Key_Left, Qt::ShiftModifier);
             QTest::keyClicks(m, "X");
         },
         "abX"},
        {"up keeps the column", "abcd\r\nab",
         [](TMemo* m) {
             // The caret is at column 2 of "ab", and Up lands at column 2 of "abcd", between "b"
             // and "c".
             QTest::keyClick(m, Qt::Key_Up);
             QTest::keyClicks(m, "X");
         },
         "abXcd\r\nab"},
        {"home and end", "abc",
         [](TMemo* m) {
             QTest::keyClick(m, Qt::Key_Home);
             QTest::keyClicks(m, "<");
             QTest::keyClick(m, Qt::Key_End);
             QTest::keyClicks(m, ">");
         },
         "<abc>"},
        {"undo of a typed character", "ab",
         [](TMemo* m) {
             QTest::keyClicks(m, "c");
             QTest::keyClick(m, Qt::Key_Z, Qt::ControlModifier);
         },
         "ab"},
        {"undo of a deletion", "ab",
         [](TMemo* m) {
             QTest::keyClick(m, Qt::Key_Backspace);
             QTest::keyClick(m, Qt::Key_Z, Qt::ControlModifier);
         },
         "ab"},
        {"cut and paste", "ab\r\ncd",
         [](TMemo* m) {
             QTest::keyClick(m, Qt::Key_Up, Qt::ShiftModifier); // selects "\r\ncd"
             QTest::keyClick(m, Qt::Key_X, Qt::ControlModifier);
             QTest::keyClick(m, Qt::Key_Home, Qt::ControlModifier);
             QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
         },
         "\r\ncdab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memo->SetText(QString::fromUtf8(c.before));
        QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
        c.keys(memo);
        EXPECT_EQ(memo->Text(), QString::fromUtf8(c.after));
    }
}

// Ctrl+Z removes only the typed "typed". Both appended lines stay, leaving "one\r\n" followed by
// "\r\ntwo".
TEST_F(MemoTest, UndoAfterAnAppendTakesBackOnlyTheUsersEdit) {
    memo->LinesAdd(QStringLiteral("one"));
    QTest::keyClicks(memo, "typed");
    memo->LinesAdd(QStringLiteral("two"));
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), QStringLiteral("one\r\n\r\ntwo"));
}

// Thirty words are far wider than the 265-pixel memo, so the one logical line wraps onto several
// rows. Text and LineCount must still show a single line.
TEST_F(MemoTest, WrappingAddsNoBreak) {
    QString longLine;
    for (int i = 0; i < 30; ++i)
        longLine += QStringLiteral("word%1 ").arg(i);
    memo->LinesAdd(longLine);
    EXPECT_EQ(memo->Text(), longLine + CrLf);
    EXPECT_EQ(memo->LineCount(), 1);
    // Down from the start stays in the one line: it is shown on several rows.
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    const int firstRowTop = CaretRect().top();
    // Down from the start moves to the next visual row, lower on screen but in the same line, so
    // the "X" typed there is neither at index 0 nor in a new line.
    QTest::keyClick(memo, Qt::Key_Down);
    EXPECT_GT(CaretRect().top(), firstRowTop);
    QTest::keyClicks(memo, "X");
    EXPECT_EQ(memo->LineCount(), 1);
    EXPECT_EQ(memo->Text().size(), longLine.size() + 1 + CrLf.size());
    EXPECT_NE(memo->Text().indexOf(QLatin1Char('X')), 0);
}

// A thousand appends overflow the view. The caret must follow Ctrl+Home and PageDown, but a wheel
// notch only moves the view, so the caret rectangle rises while the caret itself stays put. The
// next append brings the caret back into view.
TEST_F(MemoTest, TheViewFollowsTheCaretAndScrollsOnDemand) {
    for (int i = 0; i < 1000; ++i)
        memo->LinesAdd(QStringLiteral("line %1").arg(i));
    EXPECT_TRUE(CaretInView()) << "after appends the caret at the end is shown";

    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_TRUE(CaretInView());
    QTest::keyClick(memo, Qt::Key_PageDown);
    EXPECT_TRUE(CaretInView());
    const int caretTop = CaretRect().top();

    // A negative angle delta of -120 is one wheel notch towards the end of the text.
    QWheelEvent wheel(QPointF(50, 50), memo->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(memo, &wheel);
    EXPECT_LT(CaretRect().top(), caretTop) << "the wheel scrolls the view, not the caret";

    memo->LinesAdd(QStringLiteral("last"));
    EXPECT_TRUE(CaretInView());
}

// Runs without the fixture so that the lines are added before the memo has ever been shown. Once
// shown, the caret at the end must be visible and outside the upper half, so the view is scrolled
// down to the last line.
TEST(Memo, LinesAddedBeforeTheWindowIsShownEndInView) {
    // As the form's start-up does: geometry set and lines added while nothing is visible yet.
    QWidget window;
    window.resize(400, 300);
    auto* memo = new TMemo(&window);
    memo->setGeometry(0, 0, 265, 150);
    for (int i = 0; i < 200; ++i)
        memo->LinesAdd(QStringLiteral("line %1").arg(i));
    window.show();
    const QRect caret = memo->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(memo->contentsRect().contains(caret));
    const QRect firstRows(0, 0, memo->width(), memo->height() / 2);
    EXPECT_FALSE(firstRows.contains(caret)) << "the view is filled down to its bottom";
}

TEST_F(MemoTest, ClickingPlacesTheCaret) {
    memo->SetText(QStringLiteral("abc\r\ndef"));
    // A click near the top left puts the caret before "a"; a click below the last line puts it at
    // the end of that line.
    QTest::mouseClick(memo, Qt::LeftButton, Qt::NoModifier, QPoint(3, 4)); // before "a"
    QTest::keyClicks(memo, "<");
    QTest::mouseClick(memo, Qt::LeftButton, Qt::NoModifier, QPoint(200, 140)); // below the last line
    QTest::keyClicks(memo, ">");
    EXPECT_EQ(memo->Text(), QStringLiteral("<abc\r\ndef>"));
}

TEST_F(MemoTest, CopyPutsTheSelectionOnTheClipboard) {
    memo->SetText(QStringLiteral("ab\r\ncd"));
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(memo, Qt::Key_C, Qt::ControlModifier);
    // The clipboard gets "\n" breaks while the memo's own text keeps CR LF.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ab\ncd"));
    EXPECT_EQ(memo->Text(), QStringLiteral("ab\r\ncd"));
}

} // namespace
