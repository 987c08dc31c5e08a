/*
 * Builds one fixed table of reply bodies and hands it out by reference. Each entry names the
 * request it answers, the content type the device sends, a generator that returns exactly `size`
 * bytes, and either two nulls or the error class and message part expected. Samples bodies end in
 * or start from the shared row, and status bodies end in the running status or close a running
 * object, so the expected outcome still holds once the costly bytes are parsed. Every generator
 * goes through Filled, which repeats a filler between a head and a tail and pads with blanks to
 * the exact size.
 */
#include "DenseAnswers.h"

#include <random>
#include <string_view>

// Defined outside the unnamed namespace, with external linkage, to match the header's extern
// declaration; its first field, 7, is the index that a null error class expects the poll to take.
const char* const DenseAnswerRow = "7,-0.0312,0.00958,10000";

namespace {

// A std::string copy of the row so that generators can concatenate it; DenseAnswerRow points at a
// literal and is constant-initialized, so it is ready before this line runs.
const std::string Row = DenseAnswerRow;
// The row between CR LF pairs starts a line of its own whatever the filler leaves before it, be it
// a lone byte, a partial line or blanks, and it ends as a complete line.
const std::string LastRow = "\r\n" + Row + "\r\n";
// The text every status answer ends in, so that the query still finds the schedule running after
// the filler.
const std::string RunningStatus = "{\"status\": \"running\"}";

// `head`, `filler` as often as it fits, blanks up to the size, then `tail`.
std::string Filled(std::size_t size, std::string_view head, std::string_view filler, std::string_view tail) {
    // Requires head.size() + tail.size() <= size, or the blank count below wraps around as an
    // unsigned value, and a non-empty filler, or the loop never ends.
    std::string body(head);
    body.reserve(size);
    // Appends a filler only while it and the tail still fit. For size 10, filler "ab" and tail
    // "xyz": bodies of 2, 4 and 6 bytes pass (6 + 2 + 3 = 11 stops), one blank follows, and the
    // tail makes 10.
    while (body.size() + filler.size() + tail.size() <= size)
        body += filler;
    // Fewer than filler.size() bytes are left here, so a multibyte filler is never cut; blanks
    // take the gap and keep the length exact.
    body.append(size - body.size() - tail.size(), ' ');
    body += tail;
    return body;
}

// Widens each byte to a little-endian 16-bit unit by appending a zero byte: "7," becomes "7\0,\0",
// twice as long. Only ASCII input keeps its characters; the callers pass the row and the status
// text.
std::string Utf16le(std::string_view ascii) {
    std::string units;
    for (const char c : ascii) {
        units += c;
        units += '\0';
    }
    return units;
}

// Samples answers come first, then status answers; names repeat between the two groups, so an
// answer is told apart by its name together with its AnswerTo.
const std::vector<DenseAnswer> Answers = {
    // The poll's answers. Realistic rows first: what the others are measured against.
    {"Rows", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "3,-0.0312,0.00958,10000\r\n", Row + "\r\n"); }, nullptr,
     nullptr},
    {"LineEnds", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "\n", LastRow); }, nullptr, nullptr},
    {"CrLfLineEnds", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "\r\n", LastRow); }, nullptr, nullptr},
    {"ShortLines", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "1\n", LastRow); }, nullptr, nullptr},
    {"InvalidUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "\xFF", LastRow); }, nullptr, nullptr},
    // Invalid UTF-8 of the other kinds.
    {"EncodedSurrogatesUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "\xED\xA0\x80", LastRow); }, nullptr, nullptr},
    {"OverlongUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "\xE0\x80\x80", LastRow); }, nullptr, nullptr},
    {"CutShortUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "\xE1\x80", LastRow); }, nullptr, nullptr},
    {"FiveAndSixByteLeadsUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) {
         // An 11-byte filler: Filled pads with blanks when fewer than 11 bytes remain before the
         // row, so the length never cuts a sequence short.
         return Filled(size, "", "\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80", LastRow);
     },
     nullptr, nullptr},
    {"ContinuationBytesUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "\x80", LastRow); }, nullptr, nullptr},
    {"InvalidBetweenAsciiUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "A\x80", LastRow); }, nullptr, nullptr},
    {"ValidAndInvalidUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "\xC3\xA9\xFF", LastRow); }, nullptr, nullptr},
    // All of these and valid sequences, in an order that no branch predictor learns.
    {"EveryKindMixedUtf8", AnswerTo::Samples, "text/csv",
     [](std::size_t size) {
         // Ten kinds, drawn at random until the filler is at least as long as the body.
         const std::string_view kinds[] = {
             "\xFF", "\xED\xA0\x80", "\xE0\x80\x80", "\xE1\x80",     "\xF8\x88\x80\x80\x80",
             "\x80", "A\x80",        "\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x94\xA5"};
         // A fixed seed: std::mt19937's output is specified by the standard, so each call and each
         // run builds the same bytes and timings stay comparable.
         std::mt19937 random(23);
         std::string filler;
         while (filler.size() < size)
             filler += kinds[random() % std::size(kinds)];
         // Cut to leave exactly the room LastRow needs, so Filled appends this filler once with no
         // blanks; the cut may end inside a sequence, which only adds one more invalid one. Needs
         // size > LastRow.size().
         return Filled(size, "", filler.substr(0, size - LastRow.size()), LastRow);
     },
     nullptr, nullptr},
    // Millions of fields after the four that are read, on the row's own line.
    {"EmptyFields", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, Row, ",", ""); }, nullptr, nullptr},
    {"ShortFields", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, Row, ",1", ""); }, nullptr, nullptr},
    {"QuotedFields", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, Row, ",\"a\"", ""); }, nullptr, nullptr},
    // One field of megabytes that still converts.
    {"BlanksInAField", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "7,", " ", "-0.0312,0.00958,10000"); }, nullptr, nullptr},
    {"IndexOfZeros", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "", "0", Row); }, nullptr, nullptr},
    {"LongFraction", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "7,-0.0312,0.00958", "1234567890", ",10000"); }, nullptr,
     nullptr},
    {"AccentsAfterTheRow", AnswerTo::Samples, "text/csv; charset=utf-8",
     [](std::size_t size) { return Filled(size, Row + ",", "\xC3\xA9", ""); }, nullptr, nullptr},
    // Bytes that are not what their charset claims.
    {"UndefinedWindows1252", AnswerTo::Samples, "text/csv; charset=windows-1252",
     [](std::size_t size) { return Filled(size, "", "\x81", LastRow); }, nullptr, nullptr},
    {"LoneSurrogatesUtf16le", AnswerTo::Samples, "text/csv; charset=UTF-16LE",
     [](std::size_t size) { return Filled(size, "", std::string_view("\x00\xDC", 2), Utf16le(LastRow)); },
     nullptr, nullptr},
    // Charsets that iconv decodes: invalid bytes, after longer sequences in some.
    {"ThreeByteAndInvalidEucJp", AnswerTo::Samples, "text/csv; charset=euc-jp",
     [](std::size_t size) { return Filled(size, "", "\x8F\xB0\xA1\xFF", LastRow); }, nullptr, nullptr},
    {"FourByteAndInvalidGb18030", AnswerTo::Samples, "text/csv; charset=gb18030",
     [](std::size_t size) { return Filled(size, "", "\x81\x30\x81\x30\xFF", LastRow); }, nullptr, nullptr},
    {"InvalidIso2022Jp", AnswerTo::Samples, "text/csv; charset=iso-2022-jp",
     [](std::size_t size) { return Filled(size, "", "\xFF", LastRow); }, nullptr, nullptr},
    {"InvalidWindows1255", AnswerTo::Samples, "text/csv; charset=windows-1255",
     [](std::size_t size) { return Filled(size, "", "\xFF", LastRow); }, nullptr, nullptr},
    {"InvalidShiftJis", AnswerTo::Samples, "text/csv; charset=shift_jis",
     [](std::size_t size) { return Filled(size, "", "\xFF", LastRow); }, nullptr, nullptr},
    {"InvalidBig5", AnswerTo::Samples, "text/csv; charset=big5",
     [](std::size_t size) { return Filled(size, "", "\xFF", LastRow); }, nullptr, nullptr},
    // Twelve bytes of text a byte: more than a reply may decode to.
    {"TextPastTheBoundTscii", AnswerTo::Samples, "text/csv; charset=tscii",
     [](std::size_t size) { return Filled(size, "", "\x82", LastRow); }, "EIdException",
     "The reply's text is larger than 48 MiB (GET http://"},
    // Huge fields that raise: the error's message quotes their start.
    {"HugeFieldThatIsNoNumber", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "7,", "x", ",0.00958,10000"); }, "EConvertError",
     "x\xE2\x80\xA6' is not a valid floating point value"},
    {"HugeInvalidField", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "7,", "\xFF", ",0.00958,10000"); }, "EConvertError",
     "\xEF\xBF\xBD\xE2\x80\xA6' is not a valid floating point value"},
    {"DigitsPastTheRange", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "7,-0.0312,", "9", ",10000"); }, "EOverflow",
     "Floating point overflow"},
    {"FieldMissingAfterAHugeOne", AnswerTo::Samples, "text/csv",
     [](std::size_t size) { return Filled(size, "7,-0.0312,0.00958", " ", ""); }, "EStringListError",
     "List index out of bounds (3)"},

    // The status query's answers, each ending in the running text.
    {"Rows", AnswerTo::Status, "application/json",
     [](std::size_t size) {
         // The filler and the blanks both land inside the log string, before the closing quote and
         // brace, so the whole body stays one JSON object whose status is running.
         return Filled(size, "{\"status\": \"running\", \"log\": \"", "0123456789", "\"}");
     },
     nullptr, nullptr},
    {"LineEnds", AnswerTo::Status, "application/json",
     [](std::size_t size) { return Filled(size, "", "\n", RunningStatus); }, nullptr, nullptr},
    {"CrLfLineEnds", AnswerTo::Status, "application/json",
     [](std::size_t size) { return Filled(size, "", "\r\n", RunningStatus); }, nullptr, nullptr},
    {"ShortLines", AnswerTo::Status, "application/json",
     [](std::size_t size) { return Filled(size, "", "1\n", RunningStatus); }, nullptr, nullptr},
    {"InvalidUtf8", AnswerTo::Status, "application/json",
     [](std::size_t size) { return Filled(size, "", "\xFF", RunningStatus); }, nullptr, nullptr},
    // Text that a plain search compares far into at every position.
    {"Quotes", AnswerTo::Status, "application/json",
     [](std::size_t size) { return Filled(size, "", "\"", RunningStatus); }, nullptr, nullptr},
    {"StartsOfTheRunningText", AnswerTo::Status, "application/json",
     [](std::size_t size) { return Filled(size, "", "\"status\": \"runnin", RunningStatus); }, nullptr,
     nullptr},
    {"UndefinedWindows1252", AnswerTo::Status, "application/json; charset=windows-1252",
     [](std::size_t size) { return Filled(size, "", "\x81", RunningStatus); }, nullptr, nullptr},
    {"LoneSurrogatesUtf16le", AnswerTo::Status, "application/json; charset=UTF-16LE",
     [](std::size_t size) {
         // The explicit length keeps the filler's leading zero byte; built from the literal alone,
         // the view would stop at that zero and be empty.
         return Filled(size, "", std::string_view("\x00\xDC", 2), Utf16le(RunningStatus));
     },
     nullptr, nullptr},
    {"TextPastTheBoundTscii", AnswerTo::Status, "application/json; charset=tscii",
     [](std::size_t size) { return Filled(size, "", "\x82", RunningStatus); }, "EIdException",
     "The reply's text is larger than 48 MiB (GET http://"},
};

} // namespace

// Returns the namespace-scope table by const reference, so every caller sees the same vector,
// built during the static initialization of this file.
const std::vector<DenseAnswer>& DenseAnswers() {
    return Answers;
}
