// The built program as a user meets it: copied into a folder with its own settings file, started from
// another current directory on a virtual X server, driven by clicks and key presses against the
// simulated device, closed by the window manager's request. Everything is checked from outside: what
// the device received, the saved log's bytes, the settings file and the exit code.

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "FurnaceRun.h"
#include "SimSchedule.h"
#include "WindowManagerClose.h"
#include "XvfbServer.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int SampleRateMs = 100;
constexpr double RampMinutes = 0.5;
const char* const ExperimentName = "E2E run 7";

// Window layout of the form, in client coordinates: the group sits at 0,8.
struct Point {
    int X, Y;
};
constexpr Point StartStopCentre{0 + 111 + 140 / 2, 8 + 181 + 25 / 2};
constexpr Point ExperimentCentre{0 + 111 + 140 / 2, 8 + 22 + 21 / 2};
constexpr Point SaveCentre{8 + 113 / 2, 408 + 25 / 2};

struct Request {
    std::string Method, Path, Body;
};

// The simulator's log: "listening on HOST:PORT", then "METHOD target[ body]" per request.
std::vector<Request> RequestsIn(const std::string& log) {
    std::vector<Request> requests;
    std::stringstream lines(log);
    std::string line;
    std::getline(lines, line); // listening on ...
    while (std::getline(lines, line)) {
        Request r;
        const std::size_t first = line.find(' ');
        const std::size_t second = line.find(' ', first + 1);
        r.Method = line.substr(0, first);
        r.Path = line.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        if (second != std::string::npos)
            r.Body = line.substr(second + 1);
        requests.push_back(r);
    }
    return requests;
}

const std::string StatusPath = "/api/v1.0/schedule/status";

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The text against a pattern in which '9' stands for any digit, '~' for a sign and every other character
// for itself.
bool Matches(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool ok = pattern[i] == '9'   ? std::isdigit(static_cast<unsigned char>(c)) != 0
                        : pattern[i] == '~' ? c == '+' || c == '-'
                                            : c == pattern[i];
        if (!ok)
            return false;
    }
    return true;
}

// The start indices of the samples requests, in order.
std::vector<unsigned long> SampleStarts(const std::vector<Request>& requests) {
    const std::string prefix = "/api/v1.0/schedule/jobs/QUORVA/samples/", suffix = "/10000/csv";
    std::vector<unsigned long> starts;
    for (const Request& r : requests) {
        if (r.Method != "GET" || r.Path.size() <= prefix.size() + suffix.size() ||
            r.Path.rfind(prefix, 0) != 0 ||
            r.Path.compare(r.Path.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string start = r.Path.substr(prefix.size(), r.Path.size() - prefix.size() - suffix.size());
        if (AllDigits(start))
            starts.push_back(std::stoul(start));
    }
    return starts;
}

struct DataLine {
    unsigned long Index = 0;
    std::string Time, Temperature, Oxygen;
};

// "index;YYYY-MM-DD hh:mm:ss;0.0;0.000E+00" with "." and ":" as separators (LANG=C.UTF-8).
std::optional<DataLine> ParseDataLine(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');)
        fields.push_back(field);
    if (fields.size() != 4 || !AllDigits(fields[0]) || !Matches(fields[1], "9999-99-99 99:99:99") ||
        !Matches(fields[3], "9.999E~99"))
        return std::nullopt;
    const std::string& t = fields[2];
    const std::size_t integerFrom = !t.empty() && t[0] == '-' ? 1 : 0;
    if (t.size() < integerFrom + 3 || !AllDigits(t.substr(integerFrom, t.size() - integerFrom - 2)) ||
        !Matches(t.substr(t.size() - 2), ".9"))
        return std::nullopt;
    return DataLine{std::stoul(fields[0]), fields[1], fields[2], fields[3]};
}

std::string LocalTime(std::chrono::system_clock::time_point when, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Whether the process ignores the signal, from the mask that the system shows of it.
bool IgnoresSignal(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    ADD_FAILURE() << "no SigIgn line for process " << pid;
    return false;
}

// Polls until the condition holds; false when the time has passed first.
template <class Condition> bool WaitUntil(Condition holds, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The sanitizer options of the test plus the suppressions for the X libraries (harmless in a build
// without sanitizers).
std::string WithXcbSuppressions() {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string result = options != nullptr ? options : "";
    return result + (result.empty() ? "" : ":") + "suppressions=" + E2E_ASAN_SUPPRESSIONS;
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        xvfbPath = FindOnPath("Xvfb");
        xdotoolPath = FindOnPath("xdotool");
        ASSERT_FALSE(xvfbPath.empty()) << "Xvfb is not installed: scripts/setup installs it (package xvfb)";
        ASSERT_FALSE(xdotoolPath.empty())
            << "xdotool is not installed: scripts/setup installs it (package xdotool)";

        char pattern[] = "/tmp/quorva-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        programFolder = root / "program";
        currentFolder = root / "current";
        fs::create_directories(programFolder);
        fs::create_directories(currentFolder);
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
        quorvaPath = programFolder / "quorva";
        fs::copy_file(QUORVA_PATH, quorvaPath);
        fs::permissions(quorvaPath, fs::perms::owner_all, fs::perm_options::add);
    }

    void TearDown() override {
        if (HasFailure())
            for (const char* log : {"webdaq-sim.log", "quorva.log", "xvfb.log"})
                std::printf("---- %s\n%s\n", log, ReadWholeFile((root / log).string()).c_str());
        if (restarted > 0)
            ::kill(restarted, SIGKILL);
        quorva.reset();
        sim.reset();
        xvfb.reset();
        if (!root.empty())
            fs::remove_all(root);
    }

    std::string SimLog() const { return ReadWholeFile((root / "webdaq-sim.log").string()); }

    // A virtual X server, and the program's copy on it, started from another current directory.
    void StartQuorva() {
        ASSERT_NO_THROW(xvfb = std::make_unique<XvfbServer>(xvfbPath, (root / "xvfb.log").string()));
        SpawnOptions options;
        options.WorkingDirectory = currentFolder.string();
        options.StdoutPath = options.StderrPath = (root / "quorva.log").string();
        options.Environment = EnvironmentWith({{"DISPLAY", xvfb->Display()},
                                               {"QT_QPA_PLATFORM", "xcb"},
                                               {"LANG", "C.UTF-8"},
                                               {"LC_ALL", ""},
                                               {"LC_CTYPE", ""},
                                               {"LC_NUMERIC", ""},
                                               {"LC_TIME", ""},
                                               {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                                               {"ASAN_OPTIONS", WithXcbSuppressions()}});
        quorva = std::make_unique<ChildProcess>(std::vector<std::string>{quorvaPath.string()}, options);
    }

    // Waits until the condition holds on the simulator's log; false at the deadline.
    template <class Condition> bool WaitForSim(Condition holds, std::chrono::milliseconds timeout) {
        return WaitUntil([&] { return holds(SimLog()); }, timeout);
    }

    ToolResult Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), xdotoolPath);
        return RunTool(args, EnvironmentWith({{"DISPLAY", xvfb->Display()}}), 10s);
    }
    void Click(Point at) {
        const ToolResult r = Xdotool(
            {"mousemove", std::to_string(window.X + at.X), std::to_string(window.Y + at.Y), "click", "1"});
        ASSERT_EQ(r.Status, 0) << r.Output;
    }

    // The program's main window once it is shown: its id and geometry.
    struct Window {
        std::string Id;
        int X = 0, Y = 0, Width = 0, Height = 0;
    };
    void FindWindow(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const ToolResult found = Xdotool({"search", "--onlyvisible", "--name", "QUORVA - TORVEX"});
            std::stringstream ids(found.Output);
            if (found.Status == 0 && (ids >> window.Id))
                break;
            ASSERT_FALSE(quorva->WaitFor(0ms)) << "quorva ended before its window was shown";
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no window titled QUORVA - TORVEX";
            std::this_thread::sleep_for(50ms);
        }
        // "WINDOW=..", "X=..", "Y=..", "WIDTH=..", "HEIGHT=..", one a line.
        const ToolResult geometry = Xdotool({"getwindowgeometry", "--shell", window.Id});
        ASSERT_EQ(geometry.Status, 0) << geometry.Output;
        std::map<std::string, int> values;
        std::stringstream lines(geometry.Output);
        for (std::string line; std::getline(lines, line);)
            if (const std::size_t equals = line.find('='); equals != std::string::npos)
                values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        for (const char* key : {"X", "Y", "WIDTH", "HEIGHT"})
            ASSERT_EQ(values.count(key), 1u) << geometry.Output;
        window.X = values["X"];
        window.Y = values["Y"];
        window.Width = values["WIDTH"];
        window.Height = values["HEIGHT"];
    }

    std::string xvfbPath, xdotoolPath;
    fs::path root, programFolder, currentFolder, quorvaPath;
    std::unique_ptr<ChildProcess> sim, quorva;
    std::unique_ptr<XvfbServer> xvfb;
    Window window;
    pid_t restarted = -1; // a copy that the program started itself, not our child
};

TEST_F(EndToEnd, StartStopSaveAndCloseAgainstTheSimulatedDevice) {
    const auto began = std::chrono::steady_clock::now();
    const auto sinceBegin = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
            .count();
    };

    // The device, on a port of its own choosing.
    SpawnOptions simOptions;
    simOptions.StdoutPath = (root / "webdaq-sim.log").string();
    sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{WEBDAQ_SIM_PATH, "--port", "0", "--rate-ms", std::to_string(SampleRateMs),
                                 "--ramp-minutes", std::to_string(RampMinutes)},
        simOptions);
    const std::string listening = "listening on 127.0.0.1:";
    ASSERT_TRUE(WaitForSim([](const std::string& log) { return log.find('\n') != std::string::npos; }, 10s));
    const std::string firstLine = SimLog().substr(0, SimLog().find('\n'));
    ASSERT_EQ(firstLine.rfind(listening, 0), 0u) << firstLine;
    const std::string baseURL = "http://127.0.0.1:" + firstLine.substr(listening.size());

    // The settings the user left last time: part of them, one float in a longer form than we write.
    const fs::path settingsPath = programFolder / "quorva.ini";
    std::ofstream(settingsPath, std::ios::binary)
        << "[Sensor]\nSerial=E2E-7\nAx=1.50\n[WebDAQ]\nIP=" << baseURL << "\n";

    ASSERT_NO_FATAL_FAILURE(StartQuorva());
    ASSERT_NO_FATAL_FAILURE(FindWindow(30s));
    // A reader that leaves a pipe being saved to must fail the save, not end the program.
    EXPECT_TRUE(IgnoresSignal(quorva->Pid(), SIGPIPE));
    const auto windowShownMs = sinceBegin();
    EXPECT_EQ(window.Width, 624);
    EXPECT_EQ(window.Height, 441);

    // Start, and let the device serve several samples.
    const auto startedAt = std::chrono::system_clock::now();
    ASSERT_NO_FATAL_FAILURE(Click(StartStopCentre));
    ASSERT_TRUE(WaitForSim(
        [](const std::string& log) {
            const std::vector<unsigned long> starts = SampleStarts(RequestsIn(log));
            return std::set<unsigned long>(starts.begin(), starts.end()).size() >= 4; // 0 and three taken
        },
        15s))
        << "the device was not polled with rising indices";
    const auto polledMs = sinceBegin();

    // Stop.
    ASSERT_NO_FATAL_FAILURE(Click(StartStopCentre));
    ASSERT_TRUE(WaitForSim(
        [](const std::string& log) { return log.find("{\"run\" : false}") != std::string::npos; }, 10s))
        << "no stop request reached the device";
    const auto stoppedAt = std::chrono::system_clock::now();

    // Name the experiment and save.
    ASSERT_NO_FATAL_FAILURE(Click(ExperimentCentre));
    ToolResult typed = Xdotool({"key", "ctrl+a"});
    ASSERT_EQ(typed.Status, 0) << typed.Output;
    typed = Xdotool({"type", "--delay", "20", ExperimentName});
    ASSERT_EQ(typed.Status, 0) << typed.Output;
    const auto saveClicked = std::chrono::system_clock::now();
    ASSERT_NO_FATAL_FAILURE(Click(SaveCentre));
    fs::path savedPath;
    WaitUntil(
        [&] {
            for (const fs::directory_entry& entry : fs::directory_iterator(currentFolder))
                if (entry.path().filename().string().front() != '.')
                    savedPath = entry.path();
            return !savedPath.empty();
        },
        10s);
    ASSERT_FALSE(savedPath.empty()) << "no file was saved in the current directory";
    const auto saved = std::chrono::system_clock::now();

    // Close as a window manager does, and wait for the program to end.
    ASSERT_NO_THROW(SendDeleteWindow(xvfb->Display(), std::stoul(window.Id)));
    const std::optional<int> exitCode = quorva->WaitFor(20s);
    ASSERT_TRUE(exitCode.has_value()) << "quorva did not end after the close request";
    EXPECT_EQ(*exitCode, 0) << "signal " << quorva->TermSignal();
    const auto closedMs = sinceBegin();
    sim->Stop(5s);

    // What the device received, in order.
    const std::vector<Request> requests = RequestsIn(SimLog());
    ASSERT_GE(requests.size(), 9u);
    const auto expectRequest = [&](std::size_t i, const char* method, const std::string& body) {
        SCOPED_TRACE("request " + std::to_string(i));
        EXPECT_EQ(requests[i].Method, method);
        EXPECT_EQ(requests[i].Path, StatusPath);
        EXPECT_EQ(requests[i].Body, body);
    };
    const std::size_t n = requests.size();
    expectRequest(0, "GET", "");
    expectRequest(1, "POST", R"({"run" : true})");
    expectRequest(n - 3, "GET", ""); // Stop: the schedule is running, so it is stopped
    expectRequest(n - 2, "POST", R"({"run" : false})");
    expectRequest(n - 1, "GET", ""); // close: stopped, nothing more
    const std::vector<Request> polls(requests.begin() + 2, requests.end() - 3);
    const std::vector<unsigned long> starts = SampleStarts(polls);
    ASSERT_EQ(starts.size(), polls.size()) << "only samples requests between start and stop";
    EXPECT_EQ(starts.front(), 0u);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_LE(starts[i - 1], starts[i]) << "at poll " << i;

    // The saved log: its name, encoding, line ends and lines.
    const std::string savedName = savedPath.filename().string();
    std::set<std::string> namesInTime;
    for (auto t = saveClicked - 1s; t <= saved + 1s; t += 1s)
        namesInTime.insert(std::string(ExperimentName) + " " + LocalTime(t, "%Y-%m-%d_%H-%M") + ".csv");
    EXPECT_TRUE(namesInTime.count(savedName)) << savedName;
    const std::string bytes = ReadWholeFile(savedPath.string());
    ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    std::vector<std::string> lines;
    std::size_t at = 3;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    EXPECT_EQ(at, bytes.size()) << "text after the last line break";
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a lone line break in: " << line;

    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Schedule currently stopped");
    EXPECT_EQ(lines[1], "Starting schedule");
    EXPECT_EQ(lines[lines.size() - 2], "Schedule currently running");
    EXPECT_EQ(lines[lines.size() - 1], "Stopping schedule");

    FurnaceRunSettings furnace;
    furnace.RampMinutes = RampMinutes;
    const SimSchedule profile(furnace, SampleRateMs, std::chrono::steady_clock::now);
    const std::string earliest = LocalTime(startedAt - 1s, "%Y-%m-%d %H:%M:%S");
    const std::string latest = LocalTime(stoppedAt + 1s, "%Y-%m-%d %H:%M:%S");
    std::vector<unsigned long> taken;
    for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::optional<DataLine> data = ParseDataLine(lines[i]);
        ASSERT_TRUE(data.has_value());
        const unsigned long index = data->Index;
        if (!taken.empty()) {
            EXPECT_GT(index, taken.back());
        }
        taken.push_back(index);
        EXPECT_GE(data->Time, earliest);
        EXPECT_LE(data->Time, latest);
        const double expectedCelsius =
            SampleAt(furnace, index, profile.ElapsedSecondsOf(index)).FurnaceCelsius;
        EXPECT_NEAR(std::strtod(data->Temperature.c_str(), nullptr), expectedCelsius, 0.1);
        EXPECT_EQ(data->Oxygen, "0.000E+00"); // the ramp is still far below 500 °C
    }
    ASSERT_GE(taken.size(), 3u);
    std::printf("e2e: window shown after %lld ms, polled at %lld ms, closed at %lld ms; %zu samples logged\n",
                static_cast<long long>(windowShownMs), static_cast<long long>(polledMs),
                static_cast<long long>(closedMs), taken.size());

    // Each poll asked from the index taken before it: the rising starts are the taken indices (the
    // last one may have been taken by the final poll).
    std::vector<unsigned long> distinct;
    for (unsigned long start : starts)
        if (start != 0 && (distinct.empty() || distinct.back() != start))
            distinct.push_back(start);
    std::vector<unsigned long> allButLast(taken.begin(), taken.end() - 1);
    EXPECT_TRUE(distinct == taken || distinct == allButLast)
        << "starts and taken indices differ: " << testing::PrintToString(distinct) << " vs "
        << testing::PrintToString(taken);

    // The settings that Start and Stop wrote: the five keys, each in its section, in our form.
    EXPECT_EQ(ReadWholeFile(settingsPath.string()),
              "[Sensor]\nSerial=E2E-7\nAx=1.5\nBx=0\nOffset=0\n[WebDAQ]\nIP=" + baseURL + "\n");
    // Nothing reached the crash reporter, and the save left nothing else behind.
    EXPECT_FALSE(fs::exists(programFolder / "bugreport.txt"))
        << ReadWholeFile((programFolder / "bugreport.txt").string());
    EXPECT_EQ(std::distance(fs::directory_iterator(currentFolder), fs::directory_iterator()), 1);
}

// A port on loopback that nothing listens on: connections are refused at once.
int UnusedLoopbackPort() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(listener);
    return port;
}

TEST_F(EndToEnd, AnExecutableReplacedDuringTheRunKeepsItsSettingsReportAndRestartBesideIt) {
    const int port = UnusedLoopbackPort();
    ASSERT_GT(port, 0);
    const fs::path settingsPath = programFolder / "quorva.ini";
    const std::string baseURL = "http://127.0.0.1:" + std::to_string(port);
    std::ofstream(settingsPath, std::ios::binary)
        << "[Sensor]\nSerial=OLD-1\n[WebDAQ]\nIP=" << baseURL << "\n";
    ASSERT_NO_FATAL_FAILURE(StartQuorva());
    ASSERT_NO_FATAL_FAILURE(FindWindow(30s));

    // A new build installed as package managers do: copied beside, then renamed over the running file.
    const fs::path fresh = programFolder / "quorva.new";
    fs::copy_file(QUORVA_PATH, fresh);
    fs::rename(fresh, quorvaPath);
    const std::string runningExe =
        fs::read_symlink("/proc/" + std::to_string(quorva->Pid()) + "/exe").string();
    ASSERT_NE(runningExe.find(" (deleted)"), std::string::npos) << runningExe;

    // A new serial, then Start: the settings are written, and the start request meets no device, which
    // reaches the crash reporter.
    constexpr Point SerialCentre{0 + 111 + 140 / 2, 8 + 49 + 21 / 2};
    ASSERT_NO_FATAL_FAILURE(Click(SerialCentre));
    ToolResult typed = Xdotool({"key", "ctrl+a"});
    ASSERT_EQ(typed.Status, 0) << typed.Output;
    typed = Xdotool({"type", "--delay", "20", "NEW-2"});
    ASSERT_EQ(typed.Status, 0) << typed.Output;
    ASSERT_NO_FATAL_FAILURE(Click(StartStopCentre));
    const fs::path reportPath = programFolder / "bugreport.txt";
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(reportPath); }, 20s)) << "no report beside the executable";
    EXPECT_NE(ReadWholeFile(reportPath.string()).find("(POST " + baseURL + "/api/v1.0/schedule/status)"),
              std::string::npos)
        << ReadWholeFile(reportPath.string());
    EXPECT_EQ(ReadWholeFile(settingsPath.string()),
              "[Sensor]\nSerial=NEW-2\nAx=0\nBx=0\nOffset=0\n[WebDAQ]\nIP=" + baseURL + "\n");
    for (const fs::directory_entry& entry : fs::directory_iterator(programFolder))
        EXPECT_EQ(entry.path().filename().string().find("deleted"), std::string::npos) << entry.path();

    // Restart from the error dialog: this run ends, and the executable now at the path starts.
    std::string dialog;
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::stringstream ids(Xdotool({"search", "--onlyvisible", "--name", "^Quorva$"}).Output);
            return static_cast<bool>(ids >> dialog);
        },
        10s))
        << "no error dialog";
    ASSERT_EQ(Xdotool({"windowfocus", "--sync", dialog}).Status, 0);
    ASSERT_EQ(Xdotool({"key", "alt+r"}).Status, 0);
    ASSERT_TRUE(quorva->WaitFor(20s).has_value()) << "the first run did not end on Restart";
    ASSERT_TRUE(WaitUntil(
        [&] {
            std::stringstream ids(Xdotool({"search", "--onlyvisible", "--name", "QUORVA - TORVEX"}).Output);
            for (std::string id; ids >> id;) {
                const ToolResult pid = Xdotool({"getwindowpid", id});
                if (pid.Status == 0 && std::atoi(pid.Output.c_str()) != quorva->Pid())
                    restarted = std::atoi(pid.Output.c_str());
            }
            return restarted > 0;
        },
        30s))
        << "no new run's window";
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(restarted) + "/exe"), quorvaPath);
}

} // namespace
