// webdaq-sim: a simulated WebDAQ device on a loopback address, for demos and end-to-end tests.

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <string_view>

#include "SimServer.h"

namespace {

// Printed to stdout for --help and to stderr after each parse error, so the usage always goes with
// the failure message.
const char* const kUsage = R"(usage: webdaq-sim [options]

A simulated WebDAQ device: GET/POST /api/v1.0/schedule/status and
GET /api/v1.0/schedule/jobs/QUORVA/samples/<start>/<count>/csv, serving a furnace run
(ramp from 25 C to 900 C, then a hold; type S thermocouple, cold-junction thermistor,
oxygen sensor reading about 1E-10 atm at the hold).

  --host HOST                 loopback address to serve on (default 127.0.0.1)
  --port N                    port (default 8080; 0 picks a free one)
  --rate-ms N                 a new sample every N ms of running time (default 500)
  --ramp-minutes M            running time of the ramp to 900 C (default 5)
  --start-running             the schedule runs from the start
  --status-code-status CODE   reply status of the status GET (fault)
  --status-code-switch CODE   reply status of the run-switch POST (fault; no switch)
  --status-code-samples CODE  reply status of the samples GET (fault)
  --delay-ms N                wait N ms before every reply
  --malformed-last-row        the last row of every samples reply cannot be read
  --help                      this text

The first line written is "listening on HOST:PORT"; then one line per request received
(method, path, body). SIGINT or SIGTERM stops the device.
)";

// Accepts the text only if from_chars consumes all of it, so "12x", " 12" and "" give nullopt, as
// does a value too large for long; "-5" parses, and the caller's range check then rejects it.
std::optional<long> Number(std::string_view text) {
    long value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Uses the same whole-text rule for doubles; a spelling such as "nan" can still parse, and the
// check at its use must catch it.
std::optional<double> Decimal(std::string_view text) {
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct CommandLine {
    std::string Host = "127.0.0.1";
    int Port = 8080;
    SimOptions Options;
};

// Exits with status 2 on an unusable argument.
CommandLine Parse(int argc, char** argv) {
    CommandLine line;
    const auto fail = [](const std::string& message) {
        std::cerr << "webdaq-sim: " << message << "\n" << kUsage;
        std::exit(2);
    };
    // Each option's value is taken by value(), which advances i, so the value is never read again
    // as an option.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto value = [&]() -> std::string_view {
            if (i + 1 >= argc)
                fail(std::string(arg) + " needs a value");
            return argv[++i];
        };
        // Checks the range while the number is still a long, so the cast to int cannot overflow;
        // every bound passed here fits in int.
        const auto integer = [&](long low, long high) {
            const std::string_view text = value();
            const auto number = Number(text);
            if (!number || *number < low || *number > high)
                fail(std::string(arg) + ": '" + std::string(text) + "' is not a number from " +
                     std::to_string(low) + " to " + std::to_string(high));
            return static_cast<int>(*number);
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            std::exit(0);
        } else if (arg == "--host")
            line.Host = value();
        else if (arg == "--port")
            line.Port = integer(0, 65535);
        else if (arg == "--rate-ms")
            line.Options.RateMs = integer(1, 3600000);
        else if (arg == "--ramp-minutes") {
            const std::string_view text = value();
            const auto minutes = Decimal(text);
            // Written in negated form so that a NaN, for which both comparisons are false, is
            // rejected together with values outside 0 to 1e6.
            if (!minutes || !(*minutes >= 0.0 && *minutes <= 1e6))
                fail("--ramp-minutes: '" + std::string(text) + "' is not a number of minutes");
            line.Options.Furnace.RampMinutes = *minutes;
        } else if (arg == "--start-running")
            line.Options.StartRunning = true;
        else if (arg == "--status-code-status")
            line.Options.StatusCode = integer(100, 599);
        else if (arg == "--status-code-switch")
            line.Options.SwitchCode = integer(100, 599);
        else if (arg == "--status-code-samples")
            line.Options.SamplesCode = integer(100, 599);
        else if (arg == "--delay-ms")
            line.Options.DelayMs = integer(0, 3600000);
        else if (arg == "--malformed-last-row")
            line.Options.MalformedLastRow = true;
        else
            fail("unknown option " + std::string(arg));
    }
    if (LoopbackBindAddress(line.Host).empty())
        fail("refusing host '" + line.Host +
             "': only loopback addresses (127.0.0.0/8, ::1, localhost) are allowed");
    return line;
}

} // namespace

int main(int argc, char** argv) {
    const CommandLine line = Parse(argc, argv);

    // Block the stop signals before any thread starts, so that only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Threads started later inherit this mask, so the server's threads never take SIGINT or
    // SIGTERM, and sigwait can collect them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SimServer server(line.Options);
    // std::endl flushes after each request line, so a process reading the pipe sees each line as
    // it arrives.
    server.OnRequest = [](const std::string& request) { std::cout << request << std::endl; };
    int port = 0;
    try {
        // With port 0 this returns the port actually bound, which is then printed; a failure to
        // start exits with 1, unlike the 2 used for bad arguments.
        port = server.Start(line.Host, line.Port);
    } catch (const std::exception& e) {
        std::cerr << "webdaq-sim: " << e.what() << "\n";
        return 1;
    }
    // A host containing ':' is an IPv6 address and is bracketed for the host:port line: "::1"
    // becomes "[::1]:8080", while "[::1]" and "localhost" stay as given.
    const std::string shownHost = line.Host.find(':') != std::string::npos && line.Host.front() != '['
                                      ? "[" + line.Host + "]"
                                      : line.Host;
    std::cout << "listening on " << shownHost << ":" << port << std::endl;

    int received = 0;
    // The main thread blocks here until a stop signal arrives; received holds its number, which
    // strsignal then names.
    sigwait(&stopSignals, &received);
    std::cerr << "webdaq-sim: " << strsignal(received) << ", stopping\n";
    // Stopping the server comes before main returns, so the background thread is finished while
    // the server object still exists.
    server.Stop();
    return 0;
}
