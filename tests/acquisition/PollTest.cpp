// The 500 ms poll against a scripted device: which row is taken, what is logged and plotted, and what
// a bad answer leaves behind.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "DateTime.h"
#include "DoubleEdit.h"
#include "FormFixture.h"
#include "FormatSettings.h"
#include "Memo.h"
#include "NumberText.h"
#include "RtDoubleVector.h"
#include "Thermocouples.h"

namespace {

// A row as the device writes it: "." decimals, doubles printed so that they read back exactly.
std::string Row(const std::string& index, double sensorVolts, double thermocoupleVolts, double thermistorOhms) {
    char text[160];
    std::snprintf(text, sizeof text, "%s,%.17g,%.17g,%.17g", index.c_str(), sensorVolts, thermocoupleVolts,
                  thermistorOhms);
    return text;
}

// The thermocouple voltage that a type S junction at `celsius` gives with its cold end at 0 °C.
double VoltsAt(double celsius) { return TemperatureToEmf(tcS, celsius) / 1e6; }

FakeReply Reply(int status, std::string body, std::string contentType = "text/csv", std::string location = "") {
    FakeReply reply;
    reply.Status = status;
    reply.Body = std::move(body);
    reply.ContentType = std::move(contentType);
    reply.Location = std::move(location);
    return reply;
}

struct Expected {
    double temperature;
    double pO2;
};

// What the poll must compute for a row, from the conversion unit itself.
Expected Compute(double sensorVolts, double thermocoupleVolts, double thermistorOhms, double offset = 0,
                 double ax = 0, double bx = 0) {
    // The starting values are what a refused conversion leaves: a cold junction of 0 °C and a
    // temperature of 10.0, as the refused-conversion cases below expect.
    double coldJunction = 0.0;
    double temperature = 10.0;
    ThermistorTemperature(coldJunction, thermistorOhms);
    // The EMF goes in microvolts, hence the factor 1e6 on the row's volts.
    CompensatedTemperature(tcS, temperature, thermocoupleVolts * 1e6, coldJunction);
    // Strictly above 500 °C, and the offset shifts only the temperature fed to the pO2, not the
    // one returned: at 800 °C with offset 25 the pO2 uses 825.
    const double pO2 = temperature > 500.0 ? OxygenPartialPressure(temperature + offset, sensorVolts, ax, bx) : 0;
    return {temperature, pO2};
}

// Whether text has the shape: '#' a digit, '*' one or more digits, '?' a sign, anything else itself.
bool HasShape(const std::string& text, const std::string& shape) {
    std::size_t t = 0;
    // Walks shape and text together with one cursor t; '*' is greedy, so with shape "*,#" the text
    // "12,5" matches: '*' takes 12, ',' itself and '#' the 5.
    for (char c : shape) {
        const auto digit = [&] { return t < text.size() && text[t] >= '0' && text[t] <= '9'; };
        if (c == '#') {
            if (!digit())
                return false;
            ++t;
        } else if (c == '*') {
            if (!digit())
                return false;
            while (digit())
                ++t;
        } else if (c == '?') {
            if (t >= text.size() || (text[t] != '+' && text[t] != '-'))
                return false;
            ++t;
        } else if (t >= text.size() || text[t++] != c) {
            return false;
        }
    }
    return t == text.size();
}

// A clock value as the data line writes it, built from its decoded fields: "YYYY-MM-DD hh:mm:ss".
std::string ClockText(TDateTime value) {
    int year, month, day, hour, minute, second, millisecond;
    // Milliseconds are decoded but not printed, so the text stops at the second as the data line
    // does.
    DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

// A data line's last two fields, the temperature and pO2, each with the ";" before it.
std::string Readings(const std::string& line) {
    // The inner rfind finds the last ';', and searching again from the character before it finds
    // the one ahead of the temperature: "4;2024-11-28 07:35:49;871.3;1.234E-05" gives
    // ";871.3;1.234E-05".
    return line.substr(line.rfind(';', line.rfind(';') - 1));
}

} // namespace

class PollTest : public FormFixture {
protected:
    TForm1& StartPolling() {
        TForm1& f = CreateForm();
        Running = true;
        return f;
    }
    // Replaces the samples answer with a 200 CSV reply; a later call gives the next poll a new
    // answer, which the two-poll tests rely on.
    void Answer(const std::string& body) { device.Script(FakeResource::Samples, Reply(200, body)); }

    int Points() const {
        // The three series must grow together; EXPECT rather than ASSERT, so a mismatch is
        // reported and the time count is still returned.
        const int n = form->RtDoubleVectorTime->Count();
        EXPECT_EQ(form->RtDoubleVectorTemp->Count(), n);
        EXPECT_EQ(form->RtDoubleVectorpO2->Count(), n);
        return n;
    }
};

TEST_F(PollTest, TakesTheLastRowLogsItAndPlotsIt) {
    TForm1& f = StartPolling();
    const double volts = VoltsAt(850), sensor = -0.2, ohms = 10000;
    // A header line and two rows: only the last, index 4, should be taken, and row 3's numbers
    // differ, so taking it would show.
    Answer("index,sensor,tc,thermistor\r\n" + Row("3", 0, 0, 1) + "\r\n" + Row("4", sensor, volts, ohms) + "\r\n");

    const TDateTime before = Now();
    Poll();
    const TDateTime after = Now();

    // The streamed message is built only when the assertion fails, and then errors has an entry.
    ASSERT_TRUE(errors.empty()) << errors[0].Message;
    EXPECT_EQ(LastSampleIndex, 4u);
    ASSERT_EQ(Points(), 1);
    const Expected e = Compute(sensor, volts, ohms);
    EXPECT_GT(e.temperature, 860); // the cold junction at ~25 °C adds its EMF
    EXPECT_LT(e.temperature, 875);
    EXPECT_EQ(f.RtDoubleVectorTemp->Value(0), e.temperature);
    EXPECT_EQ(f.RtDoubleVectorpO2->Value(0), e.pO2);
    EXPECT_GE(f.RtDoubleVectorTime->Value(0), before);
    EXPECT_LE(f.RtDoubleVectorTime->Value(0), after);

    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::string expectedTail = ";" + FormatFloat("0.0", e.temperature) + ";" + FormatFloat("0.000E+00", e.pO2);
    // The first 22 characters are the index "4;", the 19-character clock text and its ';'.
    EXPECT_TRUE(HasShape(lines[0].substr(0, 22), "4;####-##-## ##:##:##;")) << lines[0];
    // Fixed-width fields from the year down, so text order is time order: a field in the wrong slot
    // falls outside the clock reads around the poll.
    const std::string logged = lines[0].substr(2, 19);
    EXPECT_GE(logged, ClockText(before));
    EXPECT_LE(logged, ClockText(after));
    EXPECT_EQ(lines[0].substr(lines[0].size() - expectedTail.size()), expectedTail);
    EXPECT_EQ(f.Memo1->Text().right(2), "\r\n");

    // The first request asks from 0, the index SetUp leaves; the second asks from 4, and the same
    // row 4 is then not above the last index, so no point is added.
    EXPECT_EQ(SampleStarts(), std::vector<std::uint64_t>{0});
    Poll(); // the same answer again: stale
    EXPECT_EQ(Points(), 1);
    EXPECT_EQ(SampleStarts(), (std::vector<std::uint64_t>{0, 4}));
}

TEST_F(PollTest, TheDataLineShowsTheClockReadForItAndThePointTheNextRead) {
    // Two reads of a known clock: every field stands apart (03-03 09:07:05 would hide a slip between
    // month, day, hour, minute and second less well than 2024-11-28 07:35:49).
    const TDateTime lineTime = EncodeDateTime(2024, 11, 28, 7, 35, 49, 250);
    const TDateTime pointTime = EncodeDateTime(2024, 11, 28, 7, 35, 50, 10);
    std::vector<TDateTime> reads = {lineTime, pointTime};
    std::size_t next = 0;
    // Clock reads come back in order and then stay at the last; min keeps extra reads in range
    // while next still counts them, so the check that next is 2 catches an extra read.
    SetClockForTesting([&] { return reads[std::min(next++, reads.size() - 1)]; });
    TForm1& f = StartPolling();
    Answer(Row("12", 0, VoltsAt(850), 10000) + "\r\n");
    Poll();
    // The clock is reset before any ASSERT can return early, since the lambda refers to this
    // test's locals.
    SetClockForTesting(nullptr);

    ASSERT_TRUE(errors.empty()) << errors[0].Message;
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // 23 characters: "12;", the clock text and its ';'; the line carries the first read, 07:35:49,
    // with its 250 ms dropped.
    EXPECT_EQ(lines[0].substr(0, 23), "12;2024-11-28 07:35:49;");
    ASSERT_EQ(Points(), 1);
    EXPECT_EQ(f.RtDoubleVectorTime->Value(0), pointTime);
    EXPECT_EQ(next, 2u) << "one read for the line, one for the point";
}

TEST_F(PollTest, TheUrlIsTheBaseAsTypedFollowedByTheSamplesPath) {
    TForm1& f = StartPolling();
    // 2147483647, the largest 32-bit signed integer, must appear in the path unchanged.
    LastSampleIndex = 2147483647;
    // A base typed with a trailing '/' is used as typed, so the path starts with two slashes; the
    // device is scripted only for that exact path.
    f.EditIP->setText(QString::fromStdString(device.BaseURL() + "/"));
    std::string target;
    device.ScriptPath("GET", "//api/v1.0/schedule/jobs/QUORVA/samples/2147483647/10000/csv",
                      [&](const RecordedRequest& r) {
                          target = r.Path;
                          return Reply(200, "");
                      });
    Poll();
    EXPECT_EQ(target, "//api/v1.0/schedule/jobs/QUORVA/samples/2147483647/10000/csv");
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(Running);
}

TEST_F(PollTest, RowsThatAreNotTakenChangeNothing) {
    struct Case {
        const char* name;
        std::uint64_t lastIndex;
        std::string body;
    };
    // Row with an empty index starts with ','; the rebuilt string is the row without its index, to
    // which each case prefixes its own.
    const std::string good = "," + Row("", -0.1, VoltsAt(700), 10000).substr(1);
    // A row is taken only when its index is above LastSampleIndex: 0 at start, 7 after 7, 6 after
    // 7 and any negative index are all skipped.
    const Case cases[] = {
        {"empty body", 0, ""},
        {"index 0 at start", 0, "0" + good},
        {"index equal to the last", 7, "7" + good},
        {"index below the last", 7, "6" + good},
        {"negative index", 0, "-1" + good},
        {"negative index after a run", 5, "-3" + good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh form, so memo and series start empty, and sets LastSampleIndex
        // itself, since SetUp clears it only once per test.
        TForm1& f = StartPolling();
        LastSampleIndex = c.lastIndex;
        Answer(c.body);
        Poll();
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(LastSampleIndex, c.lastIndex);
        EXPECT_EQ(f.Memo1->Text(), "");
        EXPECT_EQ(Points(), 0);
        EXPECT_TRUE(Running);
    }
}

TEST_F(PollTest, OfSeveralNewRowsOnlyTheLastIsTaken) {
    struct Case {
        const char* name;
        std::string indices[3];
        std::uint64_t taken;
    };
    // Only the last row is compared with the last index: in 5, 9, 6 after 4, the 6 is taken though
    // 9 came before it.
    const Case cases[] = {{"ascending", {"5", "6", "7"}, 7}, {"lower last row", {"5", "9", "6"}, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartPolling();
        LastSampleIndex = 4;
        std::string body;
        for (const std::string& index : c.indices)
            body += Row(index, -0.1, VoltsAt(700), 10000) + "\n";
        Answer(body);
        Poll();
        EXPECT_EQ(LastSampleIndex, c.taken);
        ASSERT_EQ(LogLines().size(), 1u);
        EXPECT_EQ(LogLines()[0].substr(0, 2), std::to_string(c.taken) + ";");
        EXPECT_EQ(Points(), 1);
    }
}

TEST_F(PollTest, FieldsAreTrimmedAndExtraFieldsIgnored) {
    struct Case {
        const char* name;
        std::string row;
    };
    const double volts = VoltsAt(900);
    char tail[120];
    // The numbers without the index, printed to read back exactly; the cases wrap them in blanks,
    // quotes or extra fields.
    std::snprintf(tail, sizeof tail, "%.17g,%.17g", volts, 10000.0);
    const std::string numbers = std::string("-0.3,") + tail;
    const std::string plain = "8," + numbers;
    const Case cases[] = {
        {"plain", plain},
        {"blanks and tabs around fields", " \t8 , \t-0.3\t," + std::string(tail) + " "},
        {"five fields", plain + ",extra,1.5"},
        {"quoted index", "\"8\"," + numbers},
    };
    // One expectation for all four rows: trimming, ignoring extra fields and unquoting must give
    // exactly the plain row's numbers.
    const Expected e = Compute(-0.3, volts, 10000.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& f = StartPolling();
        Answer(c.row + "\r\n");
        Poll();
        ASSERT_TRUE(errors.empty()) << errors[0].Message;
        EXPECT_EQ(LastSampleIndex, 8u);
        ASSERT_EQ(Points(), 1);
        EXPECT_EQ(f.RtDoubleVectorTemp->Value(0), e.temperature);
        EXPECT_EQ(f.RtDoubleVectorpO2->Value(0), e.pO2);
    }
}

TEST_F(PollTest, RefusedConversionsAreLoggedWithTheirFallbackValues) {
    struct Case {
        const char* name;
        double thermocoupleVolts;
        double thermistorOhms;
        const char* temperatureText; // "" : as computed
        bool afterAGoodRow;          // a row at 10 kΩ is taken first in the same run
    };
    // Each case feeds a value the conversion refuses; the second repeats the first after a good
    // row, to show the cold junction falls back to 0 °C rather than keeping the earlier row's
    // value.
    const Case cases[] = {
        {"thermistor out of range: cold junction 0.0", VoltsAt(600), 40000, "", false},
        {"thermistor out of range after a good row: cold junction 0.0 again", VoltsAt(600), 40000, "", true},
        {"EMF beyond type S: 10.0", 0.05, 10000, "10.0", false},
        {"EMF below type S: 10.0", -0.001, 10000, "10.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& f = StartPolling();
        if (c.afterAGoodRow) {
            Answer(Row("1", -0.1, VoltsAt(600), 10000));
            Poll();
        }
        Answer(Row("2", -0.1, c.thermocoupleVolts, c.thermistorOhms));
        Poll();
        ASSERT_TRUE(errors.empty()) << errors[0].Message;
        const Expected e = Compute(-0.1, c.thermocoupleVolts, c.thermistorOhms);
        // A non-empty temperature text marks the EMF cases, whose temperature stays at the
        // fallback 10.0.
        if (*c.temperatureText != '\0') {
            EXPECT_EQ(e.temperature, 10.0);
        } else {
            EXPECT_NEAR(e.temperature, 600, 1e-3); // cold junction taken as 0 °C
        }
        const int last = c.afterAGoodRow ? 1 : 0;
        ASSERT_EQ(Points(), last + 1);
        EXPECT_EQ(f.RtDoubleVectorTemp->Value(last), e.temperature);
        EXPECT_EQ(Readings(LogLines().at(std::size_t(last))),
                  ";" + FormatFloat("0.0", e.temperature) + ";" + FormatFloat("0.000E+00", e.pO2));
    }
}

TEST_F(PollTest, PO2IsComputedOnlyAboveFiveHundredDegreesWithTheOffset) {
    TForm1& f = StartPolling();
    f.RtDoubleEditOffset->SetValue(25);
    f.RtDoubleEditAx->SetValue(-100);
    f.RtDoubleEditBx->SetValue(0.5);
    const double hot = VoltsAt(800), cool = VoltsAt(450);
    // A 40000 Ω thermistor makes the cold junction 0 °C, so the temperature comes out at the 800
    // °C the voltage was made for.
    Answer(Row("1", -0.05, hot, 40000) + "\n");
    Poll();
    Answer(Row("2", -0.05, cool, 40000) + "\n");
    Poll();
    ASSERT_EQ(Points(), 2);
    EXPECT_NEAR(f.RtDoubleVectorTemp->Value(0), 800, 1e-3); // logged and plotted without the offset
    EXPECT_EQ(f.RtDoubleVectorpO2->Value(0),
              OxygenPartialPressure(f.RtDoubleVectorTemp->Value(0) + 25, -0.05, -100, 0.5));
    // 450 °C is not above 500, so pO2 is 0 whatever the coefficients.
    EXPECT_EQ(f.RtDoubleVectorpO2->Value(1), 0);
    EXPECT_EQ(Readings(LogLines().at(0)), ";" + FormatFloat("0.0", f.RtDoubleVectorTemp->Value(0)) + ";" +
                                              FormatFloat("0.000E+00", f.RtDoubleVectorpO2->Value(0)));
    EXPECT_NE(LogLines().at(1).find(";0.000E+00"), std::string::npos);
}

TEST_F(PollTest, ExactlyFiveHundredDegreesGivesNoPO2) {
    // Find a thermocouple voltage whose temperature is exactly 500.0 (cold junction refused: 0 °C).
    auto temperatureOf = [](double volts) { return Compute(-0.1, volts, 40000).temperature; };
    // Bisects between the voltages for 499.9 and 500.1 °C until lo and hi are adjacent doubles or
    // 200 halvings are done; lo stays below 500.0 and hi at or above it.
    double lo = VoltsAt(499.9), hi = VoltsAt(500.1);
    for (int i = 0; i < 200 && std::nextafter(lo, hi) < hi; ++i) {
        const double mid = lo + (hi - lo) / 2;
        (temperatureOf(mid) < 500.0 ? lo : hi) = mid;
    }
    double exact = NAN;
    // Tries up to 64 successive doubles upward from lo for one whose temperature is exactly 500.0;
    // rounding may skip that value, hence the skip below.
    for (double v = lo, n = 0; n < 64 && std::isnan(exact); v = std::nextafter(v, 1.0), ++n)
        if (temperatureOf(v) == 500.0)
            exact = v;
    if (std::isnan(exact))
        GTEST_SKIP() << "no thermocouple voltage gives exactly 500.0 here";

    TForm1& f = StartPolling();
    Answer(Row("1", -0.1, exact, 40000));
    Poll();
    double above = exact;
    // Steps one double at a time to the smallest voltage whose temperature is above 500.0.
    while (temperatureOf(above) <= 500.0)
        above = std::nextafter(above, 1.0);
    Answer(Row("2", -0.1, above, 40000));
    Poll();
    ASSERT_EQ(Points(), 2);
    EXPECT_EQ(f.RtDoubleVectorTemp->Value(0), 500.0);
    EXPECT_EQ(f.RtDoubleVectorpO2->Value(0), 0);
    EXPECT_GT(f.RtDoubleVectorpO2->Value(1), 0);
}

TEST_F(PollTest, AMalformedLastRowReachesTheErrorHandlerWithTheStateItLeft) {
    struct Case {
        const char* name;
        std::string body;
        const char* className;
        std::string message;
        bool indexTaken;
    };
    // indexTaken marks rows whose index converts before a later field fails, leaving
    // LastSampleIndex at 9; a row that fails at its index, or has no line to read, leaves it at 0.
    const Case cases[] = {
        {"a lone line break", "\r\n", "EStringListError", "List index out of bounds (0)", false},
        {"an empty last line", Row("1", 0, 0, 1) + "\n\n", "EStringListError", "List index out of bounds (0)",
         false},
        {"index beyond 32 bits", "2147483648,0,0,10000", "EConvertError",
         "'2147483648' is not a valid integer value", false},
        {"index not a number", "x1,0,0,10000", "EConvertError", "'x1' is not a valid integer value", false},
        {"three fields", "9,0.1,0.002", "EStringListError", "List index out of bounds (3)", true},
        {"voltage not a number", "9,abc,0.002,10000", "EConvertError",
         "'abc' is not a valid floating point value", true},
        {"blank inside a number", "9,0.1,0. 002,10000", "EConvertError",
         "'0. 002' is not a valid floating point value", true},
        {"quoted decimal comma", "9,\"0,1\",0.002,10000", "EConvertError",
         "'0,1' is not a valid floating point value", true},
        {"voltage beyond a double", "9,1E400,0.002,10000", "EOverflow", "Floating point overflow", true},
        {"EMF beyond a double", "9,0.1,1E303,10000", "EOverflow", "Floating point overflow", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's errors persist across the loop's cases, so each case clears them.
        errors.clear();
        TForm1& f = StartPolling();
        Answer(c.body);
        Poll();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].ClassName, c.className);
        EXPECT_EQ(errors[0].Message, c.message);
        EXPECT_EQ(LastSampleIndex, c.indexTaken ? 9u : 0u);
        EXPECT_TRUE(Running); // polling goes on
        EXPECT_EQ(f.Memo1->Text(), "");
        EXPECT_EQ(Points(), 0);

        // The next poll asks from the index left behind; a row whose index failed is met again.
        Poll();
        // If the index was taken, row 9 is not above 9 and is skipped without a new error;
        // otherwise the same row fails again, making two.
        EXPECT_EQ(errors.size(), c.indexTaken ? 1u : 2u);
        EXPECT_EQ(SampleStarts().back(), c.indexTaken ? 9u : 0u);
    }
}

TEST_F(PollTest, AnOxygenOverflowLeavesTheIndexTakenAndNothingLogged) {
    TForm1& f = StartPolling();
    f.RtDoubleEditBx->SetValue(-1000); // exponent far beyond the double range
    Answer(Row("12", -0.1, VoltsAt(900), 10000));
    Poll();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ClassName, "EOverflow");
    // The index is taken before the pO2 computation overflows, so the row is not met again though
    // nothing was logged or plotted.
    EXPECT_EQ(LastSampleIndex, 12u);
    EXPECT_EQ(f.Memo1->Text(), "");
    EXPECT_EQ(Points(), 0);
}

TEST_F(PollTest, DeviceNumbersUseADecimalPointWhateverTheUsersLocale) {
    FormatSettings().DecimalSeparator = ",";
    FormatSettings().TimeSeparator = ".";
    TForm1& f = StartPolling();
    const double volts = VoltsAt(900);
    Answer(Row("3", -0.2, volts, 10000));
    Poll();
    ASSERT_TRUE(errors.empty()) << errors[0].Message;
    const Expected e = Compute(-0.2, volts, 10000);
    ASSERT_EQ(Points(), 1);
    EXPECT_EQ(f.RtDoubleVectorTemp->Value(0), e.temperature);
    // What the user sees keeps the user's separators.
    const std::string line = LogLines().at(0);
    // '*,#' is the temperature with one decimal after a ','; '#,###E?##' is the pO2 in that format
    // with a signed exponent; the clock uses '.' between hours, minutes and seconds.
    EXPECT_TRUE(HasShape(line, "3;####-##-## ##.##.##;*,#;#,###E?##")) << line;
}

TEST_F(PollTest, AFailedQueryLogsOnceAndStopsPolling) {
    struct Case {
        const char* name;
        FakeReply reply;
    };
    const Case cases[] = {
        {"status 404", Reply(404, "not here", "text/plain")},
        {"status 500", Reply(500, "", "text/plain")},
        {"redirect", Reply(302, "", "text/plain", "/elsewhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1& f = CreateForm();
        device.Script(FakeResource::Samples, c.reply);
        // Requests are cleared and Running set only after the reply is scripted, so only the
        // timer's polls are recorded.
        device.ClearRequests();
        Running = true;
        LastSampleIndex = 6;
        ProcessEvents(1300); // the timer polls; the first failure stops it
        EXPECT_FALSE(Running);
        EXPECT_EQ(LogLines(), std::vector<std::string>{"Failed to connect to device."});
        // A single request asking from 6 shows the timer made no second poll after the failure,
        // though 1300 ms spans more than two 500 ms ticks.
        EXPECT_EQ(SampleStarts(), std::vector<std::uint64_t>{6});
        EXPECT_EQ(LastSampleIndex, 6u);
        EXPECT_EQ(f.Button1->text(), "Start"); // the poll leaves the caption alone
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(PollTest, AnUnreachableDeviceLogsOnceAndStopsPolling) {
    CreateForm();
    // With the device stopped the poll cannot reach it; Restart at the end lets later tests use
    // it, and a failed EXPECT does not skip that step.
    device.Stop();
    Running = true;
    ProcessEvents(1300);
    EXPECT_FALSE(Running);
    EXPECT_EQ(LogLines(), std::vector<std::string>{"Failed to connect to device."});
    device.Restart();
}

TEST_F(PollTest, TheTimerPollsEveryHalfSecondWhileRunning) {
    CreateForm();
    int served = 0;
    device.Script(FakeResource::Samples, [&](const RecordedRequest&) {
        // Each answer's index is the count of answers so far, so every poll brings a new row and
        // LastSampleIndex ends equal to served.
        ++served;
        return Reply(200, Row(std::to_string(served), -0.1, VoltsAt(700), 10000) + "\r\n");
    });
    Running = true;
    ProcessEvents(1800);
    Running = false;
    // 1800 ms holds about three 500 ms ticks; the range 2 to 4 allows for timer slack.
    EXPECT_GE(served, 2);
    EXPECT_LE(served, 4);
    EXPECT_EQ(LogLines().size(), static_cast<std::size_t>(served));
    EXPECT_EQ(LastSampleIndex, static_cast<std::uint64_t>(served));
}
