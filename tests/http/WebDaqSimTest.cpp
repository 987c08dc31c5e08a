/*
 * Runs SimServer in-process on loopback, on a clock the test holds. The fixture gives it a lambda
 * reading clockMs, so Advance moves time by whole sample periods and samples appear without
 * waiting. Reads go through TIdHTTP and the run switch through TRESTRequest, as the program sends
 * them. Replies are split with TStringList into lines and comma fields. The thermocouple tables
 * are set up once per suite, because one test converts rows back into temperatures. Further tests
 * cover the furnace model, the fault options, a malformed row, unknown paths and the rule that
 * only loopback hosts are served.
 */
#include "SimServer.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "IdHTTP.h"
#include "NumberText.h"
#include "REST.h"
#include "StringList.h"
#include "Thermocouples.h"

using testing::ElementsAre;

namespace {

// An optional "-", digits, then optionally "." and digits.
bool IsPlainDecimal(const std::string& text) {
    // rfind('-', 0) == 0 tests for a leading minus. "-0.5" and "10000" pass; "1e-06", ".5", "5."
    // and a lone "-" fail.
    std::size_t i = text.rfind('-', 0) == 0 ? 1 : 0;
    const std::size_t digitsStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digitsStart)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != '.' || i + 1 == text.size())
        return false;
    return text.find_first_not_of("0123456789", i + 1) == std::string::npos;
}

// The simulator on a clock that the test moves, read and switched as the program does it.
class WebDaqSimTest : public testing::Test {
  protected:
    // One sample period of 10 s, forced onto every server that Start creates.
    static constexpr int kRateMs = 10000;

    static void SetUpTestSuite() { ThermocouplesInitialization(); }
    static void TearDownTestSuite() { ThermocouplesFinalization(); }

    void Start(SimOptions options = {}) {
        options.RateMs = kRateMs;
        // The clock is clockMs turned into a steady_clock time point, so the server sees only the
        // time the test sets.
        server = std::make_unique<SimServer>(options, [this] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clockMs.load()));
        });
        server->OnRequest = [this](const std::string& line) { requestLines.push_back(line); };
        baseURL = "http://127.0.0.1:" + std::to_string(server->Start("127.0.0.1", 0));
    }
    // Each sample is one period of kRateMs, so Advance(3) adds 30000 ms.
    void Advance(int samples) { clockMs += static_cast<long long>(samples) * kRateMs; }

    std::string Status() { return TIdHTTP().Get(baseURL + "/api/v1.0/schedule/status"); }
    std::string Samples(const std::string& range) {
        return TIdHTTP().Get(baseURL + "/api/v1.0/schedule/jobs/QUORVA/samples/" + range + "/csv");
    }
    // The run switch, as the form's start and stop requests send it; returns the reply status.
    int Switch(bool run) {
        TRESTClient client;
        client.BaseURL = baseURL + "/api/v1.0/schedule/status";
        TRESTResponse response;
        TRESTRequest request;
        request.Client = &client;
        request.Response = &response;
        request.Method = rmPOST;
        request.Params.push_back(
            {pkREQUESTBODY, ctAPPLICATION_JSON, run ? R"({"run" : true})" : R"({"run" : false})"});
        // No OnHTTPProtocolError is set, so a refused switch returns its 4xx here instead of
        // raising, and the status can be returned.
        request.Execute();
        return response.StatusCode;
    }
    static std::vector<std::string> Lines(const std::string& body) {
        TStringList list;
        // Splits on line breaks, giving one entry per CR LF row with the breaks removed.
        list.SetText(body);
        std::vector<std::string> lines;
        for (int i = 0; i < list.Count(); ++i)
            lines.push_back(list.Strings(i));
        return lines;
    }
    static std::vector<std::string> Fields(const std::string& row) {
        TStringList fields;
        fields.Delimiter = ',';
        // StrictDelimiter makes commas the only separator, so spaces would stay inside a field.
        fields.StrictDelimiter = true;
        fields.SetDelimitedText(row);
        std::vector<std::string> out;
        for (int i = 0; i < fields.Count(); ++i)
            out.push_back(fields.Strings(i));
        return out;
    }

    // Atomic because the server thread reads the clock while the test thread moves it.
    std::atomic<long long> clockMs{1000000};
    std::unique_ptr<SimServer> server;
    std::string baseURL;
    std::vector<std::string> requestLines; // written by the server thread before each reply
};

TEST_F(WebDaqSimTest, SwitchesTheScheduleAndReportsItsStatus) {
    Start();
    EXPECT_EQ(Status(), R"({"status": "stopped"})");
    EXPECT_EQ(Switch(true), 200);
    EXPECT_EQ(Status(), R"({"status": "running"})");
    EXPECT_EQ(Switch(false), 200);
    EXPECT_EQ(Status(), R"({"status": "stopped"})");
    EXPECT_EQ(requestLines[1], R"(POST /api/v1.0/schedule/status {"run" : true})");
    EXPECT_EQ(requestLines[0], "GET /api/v1.0/schedule/status");
}

TEST_F(WebDaqSimTest, RowsAreCsvWithPointDecimalsAndCrLf) {
    Start();
    // While stopped, no samples exist and the body is empty.
    EXPECT_EQ(Samples("0/10000"), "");
    Switch(true);
    Advance(3);
    // Three periods after the switch give three rows, numbered 1 to 3.
    const std::string body = Samples("0/10000");
    // Rows ended by CR LF, of four plain decimal fields: "." decimals, no exponent, no blanks.
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(body.substr(body.size() - 2), "\r\n");
    const auto lines = Lines(body);
    ASSERT_EQ(lines.size(), 3u);
    std::size_t crlfCount = 0;
    for (std::size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at + 2))
        ++crlfCount;
    // Exactly three CR LF pairs, one per row; Lines alone could not tell CR LF apart from a bare
    // LF.
    EXPECT_EQ(crlfCount, 3u);
    for (const std::string& line : lines) {
        const auto fields = Fields(line);
        ASSERT_EQ(fields.size(), 4u) << line;
        EXPECT_EQ(fields[0].find_first_not_of("0123456789"), std::string::npos) << line;
        for (std::size_t i = 1; i < 4; ++i)
            EXPECT_TRUE(IsPlainDecimal(fields[i])) << fields[i];
    }
    std::vector<std::string> indexes;
    for (const std::string& line : lines)
        indexes.push_back(Fields(line).at(0));
    EXPECT_THAT(indexes, ElementsAre("1", "2", "3"));
}

// A range is start/count: rows from the start index up to the newest, and at most count of them.
// Start 0 returns from row 1, a start past the newest returns nothing, and the largest 64-bit
// start returns nothing instead of wrapping around.
TEST_F(WebDaqSimTest, ServesFromTheStartIndexUpToTheNewestAndAtMostTheCount) {
    Start();
    Switch(true);
    Advance(8);
    struct Case {
        std::string range;
        std::vector<std::string> indexes;
    } cases[] = {
        {"0/10000", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"6/10000", {"6", "7", "8"}},
        {"8/10000", {"8"}},
        {"9/10000", {}},
        {"2/3", {"2", "3", "4"}},
        {"18446744073709551615/10000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        std::vector<std::string> indexes;
        for (const std::string& line : Lines(Samples(c.range)))
            indexes.push_back(Fields(line).at(0));
        EXPECT_EQ(indexes, c.indexes);
    }
}

// Stopping pauses the making of samples but not their numbering, so the first row after the
// restart is 3.
TEST_F(WebDaqSimTest, IndexesCountOnAcrossStopAndStart) {
    Start();
    Switch(true);
    Advance(2);
    Switch(false);
    Advance(5); // no samples while stopped
    EXPECT_EQ(Lines(Samples("0/10000")).size(), 2u);
    Switch(true);
    Advance(1);
    const auto lines = Lines(Samples("0/10000"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Fields(lines.back()).at(0), "3");
}

// Each row is converted back as the program converts it, then compared with SampleAt for that
// index, at elapsed seconds of index times the period.
TEST_F(WebDaqSimTest, ReadingsCompensateBackToTheFurnaceRun) {
    SimOptions options;
    Start(options);
    Switch(true);
    // Ramp minutes in milliseconds divided by kRateMs gives the number of ramp samples; ten more
    // reach into the hold.
    const int rampSamples = static_cast<int>(options.Furnace.RampMinutes * 60000 / kRateMs);
    Advance(rampSamples + 10);
    const auto lines = Lines(Samples("0/10000"));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(rampSamples + 10));
    for (const std::string& line : lines) {
        const auto fields = Fields(line);
        ASSERT_EQ(fields.size(), 4u) << line;
        const std::uint64_t index = std::stoull(fields[0]);
        SCOPED_TRACE(line);
        const FurnaceSample truth = SampleAt(options.Furnace, index, index * kRateMs / 1000.0);

        // As the program converts a row.
        const TFormatSettings& point = InvariantFormatSettings();
        // Field 1 is the sensor voltage, and field 2 is the thermocouple EMF in volts, scaled here
        // to microvolts. Field 3 goes through ThermistorTemperature to give the cold-junction
        // temperature.
        const double sensorVolts = StrToFloat(fields[1], point);
        const double emfMicrovolts = StrToFloat(fields[2], point) * 1000000;
        double coldJunction = 0.0;
        ASSERT_TRUE(ThermistorTemperature(coldJunction, StrToFloat(fields[3], point)));
        double temperature = 10.0;
        ASSERT_TRUE(CompensatedTemperature(tcS, temperature, emfMicrovolts, coldJunction));

        EXPECT_NEAR(coldJunction, truth.ColdJunctionCelsius, 0.01);
        EXPECT_NEAR(temperature, truth.FurnaceCelsius, 0.1);
        const double oxygen = OxygenPartialPressure(temperature, sensorVolts, 0.0, 0.0);
        // Oxygen is compared as a ratio within 1 %, since its values span many decades.
        EXPECT_NEAR(oxygen / truth.OxygenAtm, 1.0, 0.01);
    }
}

// At time 0 the furnace is at 25 C with 0.209 atm oxygen and no thermocouple voltage. Halfway
// through the ramp it is near 462.5 C, midway between 25 and 900. After the ramp it holds at 900 C
// within the noise, with oxygen near 1e-10 atm.
TEST_F(WebDaqSimTest, FurnaceRunRampsToTheHold) {
    const FurnaceRunSettings settings;
    const double rampSeconds = settings.RampMinutes * 60;
    const FurnaceSample start = SampleAt(settings, 1, 0.0);
    EXPECT_NEAR(start.FurnaceCelsius, 25.0, 1e-9);
    EXPECT_NEAR(start.OxygenAtm, 0.209, 1e-9);
    EXPECT_NEAR(start.ThermocoupleVolts, 0.0, 1e-6);
    const FurnaceSample halfway = SampleAt(settings, 2, rampSeconds / 2);
    EXPECT_NEAR(halfway.FurnaceCelsius, 462.5, 0.5);
    for (std::uint64_t index = 100; index < 110; ++index) {
        const FurnaceSample hold = SampleAt(settings, index, rampSeconds + index);
        EXPECT_NEAR(hold.FurnaceCelsius, 900.0, settings.NoiseCelsius);
        EXPECT_NEAR(std::log10(hold.OxygenAtm), -10.0, settings.NoiseDecades);
        EXPECT_NEAR(hold.ColdJunctionCelsius, 26.5, 0.05);
        EXPECT_GT(hold.ThermistorOhms, 2986.0);
        EXPECT_LT(hold.ThermistorOhms, 10000.0); // warmer than 25 C
    }
}

// Each option replaces one endpoint's status. The status GET answers 503 and raises, the switch
// answers 400 as a returned status, and the samples GET answers 404 and raises.
TEST_F(WebDaqSimTest, FaultsByOption) {
    SimOptions options;
    options.StatusCode = 503;
    options.SwitchCode = 400;
    options.SamplesCode = 404;
    options.StartRunning = true;
    Start(options);
    try {
        Status();
        ADD_FAILURE() << "no exception";
    } catch (const EIdHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode, 503);
    }
    EXPECT_EQ(Switch(false), 400);
    EXPECT_TRUE(server->Schedule().Running()); // a refused switch changes nothing
    EXPECT_THROW(Samples("0/10000"), EIdHTTPProtocolException);
}

// With MalformedLastRow, the last row still has four fields and its index 3, but its second field
// does not parse as a number.
TEST_F(WebDaqSimTest, MalformedLastRowKeepsItsIndex) {
    SimOptions options;
    options.MalformedLastRow = true;
    options.StartRunning = true;
    Start(options);
    Advance(3);
    const auto lines = Lines(Samples("0/10000"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(Fields(lines[1]).size(), 4u);
    const auto last = Fields(lines[2]);
    EXPECT_EQ(last.at(0), "3");
    double value = 0;
    EXPECT_FALSE(TryStrToFloat(last.at(1), value, InvariantFormatSettings()));
}

// An unknown job, a doubled slash and the bare root all answer 404.
TEST_F(WebDaqSimTest, UnknownJobsAndPathsAreNotFound) {
    Start();
    for (const std::string path :
         {"/api/v1.0/schedule/jobs/OTHER/samples/0/10000/csv", "//api/v1.0/schedule/status", "/"}) {
        SCOPED_TRACE(path);
        try {
            TIdHTTP().Get(baseURL + path);
            ADD_FAILURE() << "no exception";
        } catch (const EIdHTTPProtocolException& e) {
            EXPECT_EQ(e.ErrorCode, 404);
        }
    }
}

TEST(WebDaqSimHost, ServesOnLoopbackOnly) {
    struct Case {
        const char* host;
        const char* bound;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"}, {"127.1.2.3", "127.1.2.3"},
        {"localhost", "127.0.0.1"}, {"::1", "::1"},
        {"[::1]", "::1"},           {"0.0.0.0", ""},
        {"192.168.1.10", ""},       {"::", ""},
        {"example.com", ""},        {"", ""},
        {"127.0.0.1 ", ""},         {"128.0.0.1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(LoopbackBindAddress(c.host), c.bound);
    }
    SimServer server(SimOptions{});
    EXPECT_THROW(server.Start("0.0.0.0", 0), std::runtime_error);
}

} // namespace
