/*
 * Checks the poll's reading of a device answer against independent references. The body is split
 * into lines, the line list's invariants are checked, and LastLineOf must agree with the list's
 * last line. That line is then cut on strict commas, and fields 0 to 3 are trimmed and converted:
 * the index with StrToInt and the three values with StrToFloat. Each result is compared with
 * ReferenceInteger, IsDecimalNumber and a C-locale strtod. Any mismatch throws FuzzFinding through
 * Require, while EStringListError, EConvertError and EOverflow are caught and leave that field
 * empty.
 */
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Exceptions.h"
#include "FormatSettings.h"
#include "FuzzTargets.h"
#include "NumberText.h"
#include "StrUtils.h"
#include "StringList.h"

namespace {

using Lines = std::vector<std::string>;

void Require(bool holds, const std::string& what) {
    if (!holds)
        throw FuzzFinding(what);
}

// A conversion error's message: the text quoted, or, when that would pass the bound, as much of its start
// as fits (never half a UTF-8 sequence) and an ellipsis.
bool QuotesTheText(const std::string& message, const std::string& text, const std::string& after) {
    // When the whole quoted text fits the bound, the message must equal it exactly.
    const std::string whole = "'" + text + after;
    if (whole.size() <= MaxMessageBytes)
        return message == whole;
    const std::string end = "\xE2\x80\xA6" + after;
    // A cut message must end in the ellipsis and the fixed tail, fit the bound, and be at most 3
    // bytes short of it, because leaving out a partial UTF-8 sequence of up to 4 bytes frees at
    // most 3 bytes.
    if (message.size() > MaxMessageBytes || message.size() + 3 < MaxMessageBytes || !message.ends_with(end))
        return false;
    // This strips the opening quote and the ellipsis and tail, leaving the part of the text that
    // was kept.
    const std::string quoted = message.substr(1, message.size() - 1 - end.size());
    // The byte right after the kept part must not be a continuation byte (10xxxxxx), or a
    // character was split.
    const bool cutBeforeACharacter = (static_cast<unsigned char>(text[quoted.size()]) & 0xC0) != 0x80;
    return message[0] == '\'' && text.starts_with(quoted) && cutBeforeACharacter;
}

Lines LinesOf(const TStringList& list) {
    Lines lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list.Strings(i));
    return lines;
}

TStringList FieldList() {
    TStringList list;
    list.Delimiter = ',';
    list.StrictDelimiter = true;
    return list;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Independent readings of the two number forms, to compare the run time's answers with.
std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
    // For example, "-2147483648" is accepted as INT32_MIN and "2147483648" is refused. Leading
    // zeros are accepted, and an empty text or a bare sign gives nothing.
    const bool negative = !text.empty() && text[0] == '-';
    std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i]))
            return std::nullopt;
        // Clamping at 2^40 keeps long digit runs from overflowing int64, and any clamped value is
        // already outside int32.
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - '0'), std::int64_t{1} << 40);
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Sign, digits with at most one ".", at least one digit, then an optional exponent with digits.
bool IsDecimalNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    // ".5" and "5." pass, while "." and "e5" fail for lack of digits. "1e" and "1e+" fail at the
    // exponent check, and "0x1p3" and "inf" fail because the scan stops before the end. Blanks are
    // never accepted.
    if (digits == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == exponentStart)
            return false;
    }
    return i == text.size();
}

double CLocaleStrtod(const std::string& text) {
    // The locale is created once and reused. The C locale reads "." as the point whatever the
    // process locale is.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    return ::strtod_l(text.c_str(), nullptr, cLocale);
}

void CheckLineList(const TStringList& answer) {
    const std::string text = answer.Text();
    Require((answer.Count() == 0) == text.empty(), "Text() is empty exactly when the list is");
    const Lines lines = LinesOf(answer);
    for (const std::string& line : lines)
        Require(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
                "a line holds no break and no NUL");
    TStringList again;
    // The line list must survive a round trip through Text().
    again.SetText(text);
    Require(LinesOf(again) == lines, "SetText(Text()) gives the same lines");
}

void CheckFieldList(std::string_view line, const TStringList& fields) {
    const Lines got = LinesOf(fields);
    if (line.find('"') == std::string_view::npos) {
        // Without quotes, strict delimiting is a plain cut at every ",".
        Lines expected;
        // An empty line gives no fields. Otherwise "a,,b" gives a, an empty field and b, and a
        // trailing "," adds an empty field.
        if (!line.empty()) {
            std::size_t start = 0;
            for (std::size_t comma; (comma = line.find(',', start)) != std::string_view::npos;
                 start = comma + 1)
                expected.emplace_back(line.substr(start, comma - start));
            expected.emplace_back(line.substr(start));
        }
        Require(got == expected, "an unquoted line is cut at every \",\"");
    }
    TStringList again = FieldList();
    // Lines with quotes are checked only by this round trip.
    again.SetDelimitedText(fields.DelimitedText());
    Require(LinesOf(again) == got, "SetDelimitedText(DelimitedText()) gives the same fields");
}

// Field i trimmed, or nothing with the list's error when the row is too short.
std::optional<std::string> TrimmedField(const TStringList& fields, int i) {
    try {
        const std::string field = Trim(fields.Strings(i));
        // Strings(i) must raise past the end, so reaching this line means i has to be inside the
        // list.
        Require(i < fields.Count(), "a field past the end raises");
        return field;
    } catch (const EStringListError& e) {
        Require(i >= fields.Count(), "a field inside the list does not raise");
        Require(e.Message == "List index out of bounds (" + std::to_string(i) + ")", "index error message");
        return std::nullopt;
    }
}

std::optional<std::int32_t> ReadIndex(const std::string& text) {
    const std::optional<std::int32_t> expected = ReferenceInteger(text);
    try {
        const std::int32_t value = StrToInt(text);
        // StrToInt must accept exactly the texts that ReferenceInteger reads and give the same
        // value.
        Require(expected && *expected == value, "StrToInt('" + text + "') reads a decimal integer");
        return value;
    } catch (const EConvertError& e) {
        Require(!expected, "StrToInt('" + text + "') refuses only what is no integer");
        Require(QuotesTheText(e.Message, text, "' is not a valid integer value"), "integer error message");
        return std::nullopt;
    }
}

std::optional<double> ReadValue(const std::string& text) {
    const bool number = IsDecimalNumber(text);
    try {
        const double value = StrToFloat(text, InvariantFormatSettings());
        Require(number, "StrToFloat('" + text + "') refuses what is no decimal number");
        // The comparison is bit for bit, so "-0" must give negative zero, and an underflow such as
        // "1e-400" must give what strtod gives rather than an error.
        Require(std::bit_cast<std::uint64_t>(value) == std::bit_cast<std::uint64_t>(CLocaleStrtod(text)),
                "StrToFloat('" + text + "') gives the nearest double");
        return value;
    } catch (const EConvertError& e) {
        Require(!number, "StrToFloat('" + text + "') reads every decimal number");
        Require(QuotesTheText(e.Message, text, "' is not a valid floating point value"),
                "float error message");
    } catch (const EOverflow& e) {
        // Overflow is expected only for well-formed numbers whose C reading is infinite, such as
        // "1.8e308".
        Require(number && std::isinf(CLocaleStrtod(text)),
                "StrToFloat('" + text + "') overflows only past the range");
        Require(e.Message == "Floating point overflow", "overflow message");
    }
    return std::nullopt;
}

} // namespace

SampleRowFields ParseSampleRowChecked(std::string_view body) {
    SampleRowFields row;
    TStringList answer;
    answer.SetText(body);
    CheckLineList(answer);
    // The poll takes the last line alone; it must be the list's.
    const std::optional<std::string_view> lastLine = LastLineOf(body);
    // Both must find a line for the same bodies; for an empty body, for example, neither does.
    Require(lastLine.has_value() == (answer.Count() > 0),
            "LastLineOf finds a line exactly when SetText does");
    // Empty exactly when the list has no lines, as CheckLineList has already required.
    if (answer.Text().empty())
        return row;
    row.hasRow = true;

    const std::string line = answer.Strings(answer.Count() - 1);
    Require(*lastLine == line, "LastLineOf gives the list's last line");
    TStringList fields = FieldList();
    fields.SetDelimitedText(line);
    CheckFieldList(line, fields);

    // Field 0 is the index, and fields 1 to 3 fill values[0] to values[2]. Any field that a short
    // row lacks stays empty.
    if (const std::optional<std::string> text = TrimmedField(fields, 0))
        row.index = ReadIndex(*text);
    for (int i = 1; i <= 3; ++i)
        if (const std::optional<std::string> text = TrimmedField(fields, i))
            row.values[i - 1] = ReadValue(*text);
    return row;
}

void FuzzSampleRow(const std::uint8_t* data, std::size_t size) {
    // The raw bytes, NULs and invalid UTF-8 included, become the body unchanged.
    ParseSampleRowChecked(std::string_view(reinterpret_cast<const char*>(data), size));
}
