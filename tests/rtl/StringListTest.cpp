/*
 * Specifies how TStringList turns text into lines and fields and back, and TDelimitedFields, which
 * yields the same fields one index at a time. SetText splits at CR LF, a lone LF or a lone CR and
 * stops at NUL. Text writes CR LF after every line, and LastLineOf must agree with the last line
 * SetText finds. SetDelimitedText and DelimitedText split and join fields by a delimiter and a
 * quote, strictly or also at blanks. Strings and Field both raise EStringListError naming the bad
 * index.
 */
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "StringList.h"

namespace {

using Lines = std::vector<std::string>;

// Copies the list out through Count and Strings, so whole contents can be compared at once.
Lines LinesOf(const TStringList& list) {
    Lines lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

struct SplitCase {
    std::string text;
    Lines lines;
};

// Only StrictDelimiter is set; the cases below rely on the list's own delimiter ',' and quote '"'.
TStringList FieldList(bool strict) {
    TStringList list;
    list.StrictDelimiter = strict;
    return list;
}

} // namespace

TEST(StringListTextTest, SplitsAtEveryKindOfLineBreakAndTheLastLineIsFoundAlone) {
    using namespace std::string_literals;
    // A line ends at CR LF, at LF, or at a CR not followed by LF. The text after the last break
    // forms a line only when it is not empty, so "\n" is one empty line and "a\n\n" is two lines.
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n", {"a"}}, // a break at the very end adds no line
        {"a\n", {"a"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\n", {"a", ""}},
        {"a\n\rb", {"a", "", "b"}}, // LF CR is two breaks
        {"a\n\r", {"a", ""}},
        {"a\r", {"a"}},
        {"\r", {""}},
        {"a\rb\r\n", {"a", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {" a \t", {" a \t"}},
        {"a\0b\r\nc"s, {"a"}}, // NUL ends the text
        {"\0abc"s, {}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TStringList list;
        // The stale line shows SetText replaces the contents rather than appending.
        list.Add("stale");
        list.SetText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines);
        // LastLineOf has no value exactly when SetText finds no lines.
        const std::optional<std::string_view> last = LastLineOf(c.text);
        if (c.lines.empty())
            EXPECT_FALSE(last.has_value());
        else
            EXPECT_EQ(last, std::optional<std::string_view>(c.lines.back()));
    }
}

TEST(StringListTextTest, JoinsWithALineBreakAfterEveryLine) {
    TStringList list;
    EXPECT_EQ(list.Text(), "");
    EXPECT_EQ(list.Add("a"), 0);
    EXPECT_EQ(list.Add(""), 1);
    EXPECT_EQ(list.Add("b"), 2);
    // Every line ends with CR LF, the last one too, so the empty middle line shows as a doubled
    // break. Reading the text back gives the same three lines because the final break adds no
    // line.
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
    TStringList copy;
    copy.SetText(list.Text());
    EXPECT_EQ(LinesOf(copy), LinesOf(list));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");
}

TEST(StringListTextTest, AnIndexOutsideTheListRaisesWithTheIndex) {
    TStringList list;
    list.SetText("a\r\nb\r\nc\r\n");
    ASSERT_EQ(list.Count(), 3);
    // The message repeats the index as given, whether past the end, negative or the largest int.
    for (const int index : {3, -1, 2147483647}) {
        SCOPED_TRACE(index);
        try {
            list.Strings(index);
            ADD_FAILURE() << "no error";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
    list.SetText("\n"); // one empty line: index 0 exists, index 1 does not
    EXPECT_EQ(list.Strings(0), "");
    EXPECT_THROW(list.Strings(1), EStringListError);
}

TEST(StringListDelimitedTest, StrictCutsAtEveryDelimiterOnly) {
    using namespace std::string_literals;
    // Strict splitting cuts at each delimiter only. A field starting with the quote runs to its
    // closing quote, with a doubled quote read as one. Text between the closing quote and the next
    // delimiter becomes a field of its own, as "ab" then "cd" shows.
    const SplitCase cases[] = {
        {"", {}},
        {"17,0.5,0.001,1000", {"17", "0.5", "0.001", "1000"}},
        {" a , b ", {" a ", " b "}}, // blanks stay inside
        {"1,2\t,3", {"1", "2\t", "3"}},
        {"a,", {"a", ""}}, // a delimiter at the very end adds an empty field
        {",", {"", ""}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
        {"\"a,b\",c", {"a,b", "c"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"\"abc", {"abc"}},   // unterminated: runs to the end
        {"\"ab,c", {"ab,c"}}, // ... delimiters included
        {"\"ab\"cd,e", {"ab", "cd", "e"}},
        {"\"ab\" cd,e", {"ab", " cd", "e"}},
        {"\"\"", {""}},
        {"\"a\",", {"a", ""}},
        {"x\"y\",z", {"x\"y\"", "z"}}, // a quote inside a field is plain text
        {"1,2\r\n", {"1", "2\r\n"}},
        {"a\0,b"s, {"a"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TStringList list = FieldList(true);
        list.Add("stale");
        list.SetDelimitedText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines);

        // Taken one at a time, the fields are the same; past the last, the list's own error.
        TDelimitedFields fields(c.text, ',', '"');
        const int count = static_cast<int>(c.lines.size());
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(fields.Field(i), c.lines[static_cast<std::size_t>(i)]) << i;
        // Asking for field 0 after later ones shows Field can go back as well as forward.
        if (count > 1) { // back to an earlier field
            EXPECT_EQ(fields.Field(0), c.lines[0]);
        }
        try {
            // count is one past the last field, and must raise the list's own out-of-bounds error
            // with that index.
            fields.Field(count);
            ADD_FAILURE() << "field " << count << " was found";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message, "List index out of bounds (" + std::to_string(count) + ")");
        }
    }
}

TEST(StringListDelimitedTest, QuotedFieldsOneAfterAnotherComeUndoneEachInTurn) {
    // Two fields in a row whose doubled quotes must be undone, and the empty field a last "," adds.
    TDelimitedFields fields("7,\"a\"\"b\",\"c\"\"\",,", ',', '"');
    EXPECT_EQ(fields.Field(0), "7");
    EXPECT_EQ(fields.Field(1), "a\"b");
    EXPECT_EQ(fields.Field(2), "c\"");
    EXPECT_EQ(fields.Field(3), "");
    EXPECT_EQ(fields.Field(4), "");
    EXPECT_THROW(fields.Field(5), EStringListError);
    EXPECT_EQ(fields.Field(1), "a\"b");
}

TEST(StringListDelimitedTest, NonStrictAlsoSeparatesAtBlanksAndControls) {
    // Non-strict splitting also cuts at blanks and control characters and absorbs blanks around a
    // delimiter. "a , " therefore gives only "a", while "a," still adds an empty field.
    const SplitCase cases[] = {
        {"", {}},
        {"a b,c", {"a", "b", "c"}},
        {"  a ,  b  ", {"a", "b"}},
        {"a\tb", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a,", {"a", ""}},
        {"a,,b", {"a", "", "b"}},
        {"a , ", {"a"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TStringList list = FieldList(false);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(LinesOf(list), c.lines);
    }
}

TEST(StringListDelimitedTest, OtherDelimiterAndQuote) {
    TStringList list = FieldList(true);
    list.Delimiter = ';';
    list.QuoteChar = '\'';
    // With ';' as the delimiter ',' is plain text. The quoted field keeps its ';' and turns the
    // doubled quote into one, and DelimitedText writes the same text back.
    list.SetDelimitedText("a,b;'c;''d';");
    EXPECT_EQ(LinesOf(list), (Lines{"a,b", "c;'d", ""}));
    EXPECT_EQ(list.DelimitedText(), "a,b;'c;''d';");
}

// DelimitedText quotes a field that holds the delimiter, the quote or a blank, and doubles the
// quotes inside it. A lone empty field is written as a pair of quotes, so it does not read back as
// no fields. Two empty fields need no quotes, because "," already splits into two. Each case is
// checked in both modes.
TEST(StringListDelimitedTest, JoinedTextReadsBackAsTheSameFields) {
    const struct {
        Lines fields;
        const char* text;
    } cases[] = {
        {{"a", "b"}, "a,b"},
        {{"x,y", "q\"r", "b c", ""}, "\"x,y\",\"q\"\"r\",\"b c\","},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{}, ""},
    };
    for (const bool strict : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text);
            TStringList list = FieldList(strict);
            for (const std::string& field : c.fields)
                list.Add(field);
            EXPECT_EQ(list.DelimitedText(), c.text);
            TStringList back = FieldList(strict);
            back.SetDelimitedText(list.DelimitedText());
            EXPECT_EQ(LinesOf(back), c.fields);
        }
    }
}
