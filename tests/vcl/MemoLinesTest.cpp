/*
 * Tests the memo's line store and its edit history. The line store is checked for splitting on
 * every kind of break, for inserting and removing text across lines, and for measuring in UTF-16
 * units. The history is checked for merging typed edits and for keeping only a fixed number of
 * them. Each MemoLines case fills a store through Holding and reads it back through Text, which
 * also checks that the joined QString and the streamed UTF-8 pieces agree.
 */
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "MemoHistory.h"
#include "MemoLines.h"

namespace {

// The text both ways it is taken, which must agree.
QString Text(const MemoLines& lines) {
    // Lines are joined with "|" so that empty lines and line ends show in the expected strings.
    const QString text = lines.Text("|");
    std::string pieces;
    // The callback returns true for every piece, and the comparison below expects the pieces to
    // add up to the whole text.
    lines.ForEachUtf8Piece("|", [&](std::string_view piece) {
        pieces.append(piece);
        return true;
    });
    EXPECT_EQ(pieces, text.toStdString());
    return text;
}

MemoLines Holding(const char* text) {
    MemoLines lines;
    lines.SetText(QString::fromUtf8(text));
    return lines;
}

TEST(MemoLines, EveryKindOfBreakSplitsLines) {
    // A CR LF pair is one break, but "\r\r" and "\n\r" are two breaks each, so "a\n\rb" gives
    // three lines. A trailing break leaves an empty last line, and empty text still counts as one
    // line.
    const struct {
        const char* text;
        const char* lines; // joined with "|"
        int count;
    } cases[] = {
        {"", "", 1},           {"a", "a", 1},           {"a\r\n", "a|", 2},
        {"a\r\nb", "a|b", 2},  {"a\nb\rc", "a|b|c", 3}, {"\r\n\r\n", "||", 3},
        {"a\r\rb", "a||b", 3}, {"a\n\rb", "a||b", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const MemoLines lines = Holding(c.text);
        EXPECT_EQ(Text(lines), QString::fromUtf8(c.lines));
        EXPECT_EQ(lines.Count(), c.count);
    }
}

TEST(MemoLines, InsertAndRemoveAcrossLines) {
    // The expected end is the position just after the inserted text. For "1\n2\n3" at {1, 1}, two
    // breaks move the row from 1 to 3 and the column becomes the length of "3", giving {3, 1}. For
    // "ß" at {0, 3} in "grüße", columns count UTF-16 units, so the result is {0, 4}.
    const struct {
        const char* name;
        const char* before;
        TextPosition at;
        const char* inserted;
        const char* after;
        TextPosition end;
    } inserts[] = {
        {"into a line", "abc", {0, 1}, "XY", "aXYbc", {0, 3}},
        {"a break splits", "abc", {0, 1}, "\r\n", "a|bc", {1, 0}},
        {"several lines", "ab\r\ncd", {1, 1}, "1\n2\n3", "ab|c1|2|3d", {3, 1}},
        {"at the end", "ab\r\n", {1, 0}, "line\r\n", "ab|line|", {2, 0}},
        {"non-ASCII", "grüße", {0, 3}, "ß", "grüßße", {0, 4}},
    };
    for (const auto& c : inserts) {
        SCOPED_TRACE(c.name);
        MemoLines lines = Holding(c.before);
        EXPECT_EQ(lines.Insert(c.at, QString::fromUtf8(c.inserted)), c.end);
        EXPECT_EQ(Text(lines), QString::fromUtf8(c.after));
        // PositionAfter, working only from the start position and the normalized text, must reach
        // the same end that Insert returned.
        EXPECT_EQ(PositionAfter(c.at, NormalizedBreaks(QString::fromUtf8(c.inserted))), c.end);
    }

    // Slice returns the text between the positions with each break as "\n", even where the store
    // was filled with CR LF.
    const struct {
        const char* name;
        const char* before;
        TextPosition from;
        TextPosition to;
        const char* removed;
        const char* after;
    } removals[] = {
        {"inside a line", "abcd", {0, 1}, {0, 3}, "bc", "ad"},
        {"a break joins", "ab\r\ncd", {0, 2}, {1, 0}, "\n", "abcd"},
        {"over lines", "ab\r\ncd\r\nef", {0, 1}, {2, 1}, "b\ncd\ne", "af"},
        {"nothing", "ab", {0, 1}, {0, 1}, "", "ab"},
    };
    for (const auto& c : removals) {
        SCOPED_TRACE(c.name);
        MemoLines lines = Holding(c.before);
        // The slice is read before Remove, so it comes from the unchanged store.
        EXPECT_EQ(lines.Slice(c.from, c.to), QString::fromUtf8(c.removed));
        lines.Remove(c.from, c.to);
        EXPECT_EQ(Text(lines), QString::fromUtf8(c.after));
    }
}

TEST(MemoLines, EndAndLengthCountUtf16Units) {
    // The second line holds a surrogate pair and "x", so its end column is 3, not 2.
    const MemoLines lines = Holding("ab\r\n\xF0\x9F\x98\x80x"); // an emoji takes two units
    EXPECT_EQ(lines.End(), (TextPosition{1, 3}));
    EXPECT_EQ(lines.LineLength(0), 2);
}

// Consecutive inserts that continue one another merge into one undo step, and "\n" still joins
// "ab". The "c" on the next row then starts a new step, and "z" back at {0, 0} starts another.
TEST(MemoHistory, TypingOnOneLineMergesAndABreakEndsTheRun) {
    MemoHistory history;
    history.Record({{0, 0}, {}, QStringLiteral("a"), true});
    history.Record({{0, 1}, {}, QStringLiteral("b"), true});
    history.Record({{0, 2}, {}, QStringLiteral("\n"), true});
    history.Record({{1, 0}, {}, QStringLiteral("c"), true});
    history.Record({{0, 0}, {}, QStringLiteral("z"), true}); // elsewhere: a new edit

    EXPECT_EQ(history.TakeUndo()->inserted, QStringLiteral("z"));
    EXPECT_EQ(history.TakeUndo()->inserted, QStringLiteral("c"));
    EXPECT_EQ(history.TakeUndo()->inserted, QStringLiteral("ab\n"));
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(history.TakeRedo()->inserted, QStringLiteral("ab\n"));
    // Recording after an undo clears the redo stack.
    history.Record({{5, 0}, QStringLiteral("x"), {}, false});
    EXPECT_FALSE(history.CanRedo()) << "a new edit drops what could be redone";
}

// Edits 0 to Depth + 9 are recorded with their number as the removed text. Only the newest Depth
// are kept, so the last one undone is edit 10; with a Depth of 100, edits 10 to 109 would remain.
TEST(MemoHistory, KeepsTheNewestEditsOnly) {
    MemoHistory history;
    for (int i = 0; i < static_cast<int>(MemoHistory::Depth) + 10; ++i)
        history.Record({{i, 0}, QString::number(i), {}, false});
    int undone = 0;
    QString oldest;
    while (auto edit = history.TakeUndo()) {
        ++undone;
        oldest = edit->removed;
    }
    EXPECT_EQ(undone, static_cast<int>(MemoHistory::Depth));
    EXPECT_EQ(oldest, QStringLiteral("10"));
}

} // namespace
