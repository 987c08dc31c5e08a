/*
 * Simulates the acquisition device over HTTP with cpp-httplib. It answers a status GET, a run/stop
 * POST and a samples CSV GET, and gives every other request 404. Each handler first reports the
 * request to OnRequest, then waits the configured delay, then may answer with a configured failure
 * code instead of real data. The server listens on a background thread and binds only to loopback
 * addresses. Stop wakes any waiting delay, stops the server and joins the thread.
 */
#include "SimServer.h"

#include <arpa/inet.h>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace {

constexpr const char* kStatusPath = "/api/v1.0/schedule/status";
// The captures are the job name, the first index and the row count.
const char* const kSamplesPattern = R"(/api/v1\.0/schedule/jobs/([^/]+)/samples/([0-9]+)/([0-9]+)/csv)";
// Caps the rows served by one request.
constexpr std::uint64_t kMaxRows = 10000;

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

// The route pattern admits only digits, so parsing can fail only when the number is out of range.
// As a count, the returned UINT64_MAX is then cut to kMaxRows.
std::uint64_t Digits(const std::string& text) {
    std::uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : UINT64_MAX; // too many digits: beyond every index
}

// Escapes CR and LF so that a reported request body stays on one line.
std::string OneLine(std::string text) {
    std::string line;
    for (char c : text) {
        if (c == '\r')
            line += "\\r";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    return line;
}

std::string StatusJson(bool running) {
    return running ? R"({"status": "running"})" : R"({"status": "stopped"})";
}

void Fault(httplib::Response& response, int status) {
    response.status = status;
    response.set_content(R"({"error": "simulated fault"})", "application/json");
}

} // namespace

std::string LoopbackBindAddress(std::string_view host) {
    if (host == "localhost")
        return "127.0.0.1";
    if (host == "::1" || host == "[::1]")
        return "::1";
    const std::string text(host);
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127)
        return text;
    return {};
}

struct SimServer::Impl {
    explicit Impl(SimOptions o, SimSchedule::Clock clock)
        : options(o), schedule(o.Furnace, o.RateMs, std::move(clock)) {}

    const SimOptions options;
    SimSchedule schedule;
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable stopping;
    bool isStopping = false;
    SimServer* owner = nullptr;

    // The mutex keeps OnRequest calls from different server threads from running at the same time.
    void Report(const httplib::Request& request) {
        std::lock_guard lock(mutex);
        if (owner->OnRequest)
            owner->OnRequest(request.method + " " + request.target +
                             (request.body.empty() ? "" : " " + OneLine(request.body)));
    }

    // The wait is on a condition variable, so Stop can end a pending delay at once instead of
    // blocking shutdown for DelayMs.
    void Delay() {
        if (options.DelayMs <= 0)
            return;
        std::unique_lock lock(mutex);
        stopping.wait_for(lock, std::chrono::milliseconds(options.DelayMs), [this] { return isStopping; });
    }

    void GetStatus(const httplib::Request& request, httplib::Response& response) {
        Report(request);
        Delay();
        if (!IsSuccess(options.StatusCode))
            return Fault(response, options.StatusCode);
        response.set_content(StatusJson(schedule.Running()), "application/json");
    }

    void PostSwitch(const httplib::Request& request, httplib::Response& response) {
        Report(request);
        Delay();
        if (!IsSuccess(options.SwitchCode))
            return Fault(response, options.SwitchCode);
        // Read loosely: {"run" : true}, {"run":false}, ...
        const bool on = request.body.find("true") != std::string::npos;
        const bool off = request.body.find("false") != std::string::npos;
        // A body that contains both words, or neither, as in "{}", gets 400 and leaves the
        // schedule unchanged.
        if (on == off) {
            response.status = 400;
            response.set_content(R"({"error": "expected {\"run\" : true} or {\"run\" : false}"})",
                                 "application/json");
            return;
        }
        schedule.SetRunning(on);
        response.set_content(StatusJson(on), "application/json");
    }

    void GetSamples(const httplib::Request& request, httplib::Response& response) {
        Report(request);
        Delay();
        // The job name is checked before SamplesCode, so a wrong job gets 404 even when a samples
        // failure is configured.
        if (request.matches[1] != "QUORVA")
            return Fault(response, 404);
        if (!IsSuccess(options.SamplesCode))
            return Fault(response, options.SamplesCode);
        const std::uint64_t start = Digits(request.matches[2]);
        const std::uint64_t count = std::min(Digits(request.matches[3]), kMaxRows);
        response.set_content(schedule.Csv(start, count, options.MalformedLastRow), "text/csv");
    }

    void Other(const httplib::Request& request, httplib::Response& response) {
        Report(request);
        Delay();
        Fault(response, 404);
    }
};

SimServer::SimServer(SimOptions options, SimSchedule::Clock clock)
    : impl_(std::make_unique<Impl>(options, std::move(clock))) {
    // Report reaches OnRequest through this pointer.
    impl_->owner = this;
    Impl& impl = *impl_;
    // Every handler captures a reference to the Impl that impl_ owns.
    impl.server.Get(kStatusPath, [&impl](const auto& rq, auto& rs) { impl.GetStatus(rq, rs); });
    impl.server.Post(kStatusPath, [&impl](const auto& rq, auto& rs) { impl.PostSwitch(rq, rs); });
    impl.server.Get(kSamplesPattern, [&impl](const auto& rq, auto& rs) { impl.GetSamples(rq, rs); });
    const auto other = [&impl](const httplib::Request& rq, httplib::Response& rs) { impl.Other(rq, rs); };
    // The catch-all routes are registered after the specific ones, so the specific routes are
    // matched first.
    impl.server.Get(".*", other);
    impl.server.Post(".*", other);
    impl.server.Put(".*", other);
    impl.server.Delete(".*", other);
    if (options.StartRunning)
        impl.schedule.SetRunning(true);
}

SimServer::~SimServer() {
    Stop();
}

SimSchedule& SimServer::Schedule() {
    return impl_->schedule;
}

int SimServer::Start(const std::string& host, int port) {
    const std::string address = LoopbackBindAddress(host);
    if (address.empty())
        throw std::runtime_error("refusing to serve on '" + host + "': only loopback addresses are allowed");
    // Port 0 lets bind_to_any_port choose a free port and return it. Otherwise the requested port
    // is returned when binding succeeds, and -1 when it fails.
    const int bound = port == 0 ? impl_->server.bind_to_any_port(address)
                                : (impl_->server.bind_to_port(address, port) ? port : -1);
    if (bound <= 0)
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port));
    // The accept loop runs on this thread until Stop calls server.stop.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // A stop before the accept loop runs would be lost.
    while (!impl_->server.is_running())
        std::this_thread::yield();
    return bound;
}

void SimServer::Stop() {
    // Returns at once if Start never ran or the thread has already been joined, so the
    // destructor's call after an explicit Stop does nothing.
    if (!impl_->thread.joinable())
        return;
    {
        // The flag is set under the lock before notifying, so a handler waiting in Delay sees it
        // and stops waiting.
        std::lock_guard lock(impl_->mutex);
        impl_->isStopping = true;
    }
    impl_->stopping.notify_all();
    impl_->server.stop();
    impl_->thread.join();
}
