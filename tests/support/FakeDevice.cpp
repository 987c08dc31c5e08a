#include "FakeDevice.h"

#include <charconv>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace {

// Must match SamplesPath below; the matcher and the builder share no code.
constexpr std::string_view kSamplesPrefix = "/api/v1.0/schedule/jobs/QUORVA/samples/";
constexpr std::string_view kSamplesSuffix = "/10000/csv";

// The <start> text of a samples path, or nothing when the path is not one.
std::optional<std::string> SamplesStartText(std::string_view path) {
    // The length check comes first so that the two substr calls never start past the end.
    // "…samples/12/10000/csv" gives "12"; "…samples//10000/csv" gives an empty start, which
    // DigitsValue then rejects.
    if (path.size() < kSamplesPrefix.size() + kSamplesSuffix.size() ||
        path.substr(0, kSamplesPrefix.size()) != kSamplesPrefix ||
        path.substr(path.size() - kSamplesSuffix.size()) != kSamplesSuffix)
        return std::nullopt;
    const std::string_view start =
        path.substr(kSamplesPrefix.size(), path.size() - kSamplesPrefix.size() - kSamplesSuffix.size());
    // A slash in the start means extra segments, as in "1/2", and that is no samples path.
    if (start.find('/') != std::string_view::npos)
        return std::nullopt;
    return std::string(start);
}

// For an unsigned type, from_chars takes only decimal digits, with no sign or blanks; the end
// check refuses trailing text such as "12a", and a value past 2^64 - 1 reports an error, so both
// yield nothing.
std::optional<std::uint64_t> DigitsValue(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// to_chars with no format writes the shortest text that reads back as the same value, independent
// of the locale, so the decimal mark is always '.': 0.00958 gives "0.00958" and 10000.0 gives
// "10000".
std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The reply is moved into the closure once; every request then gets a copy of it, whatever it
// asked.
FakeDevice::Responder Fixed(FakeReply reply) {
    return [reply = std::move(reply)](const RecordedRequest&) { return reply; };
}

} // namespace

struct FakeDevice::Impl {
    struct PathScript {
        std::string Method, Path;
        Responder Answer;
    };

    // Guards isStopping, resources, paths and records; Listen and Close set port, server and
    // serverThread from the test's thread.
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool isStopping = false;
    std::map<FakeResource, Responder> resources;
    // Searched in insertion order, and the first match wins, so a second script for the same
    // method and target is never used.
    std::vector<PathScript> paths;
    std::vector<RecordedRequest> records;

    int port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread serverThread;

    void Listen(int wantedPort) {
        auto fresh = std::make_unique<httplib::Server>();
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Answer(request, response);
        };
        fresh->Get(".*", handler);
        fresh->Post(".*", handler);
        fresh->Put(".*", handler);
        fresh->Delete(".*", handler);
        // One request per connection, as the program's clients make them; nothing lingers on stop.
        fresh->set_keep_alive_max_count(1);
        // Port 0 takes any free port; any other port is taken as asked or not at all, and either
        // failure shows as -1.
        const int bound = wantedPort == 0 ? fresh->bind_to_any_port("127.0.0.1")
                          : fresh->bind_to_port("127.0.0.1", wantedPort) ? wantedPort
                                                                         : -1;
        if (bound <= 0)
            throw std::runtime_error("FakeDevice: cannot listen on 127.0.0.1:" + std::to_string(wantedPort));
        port = bound;
        server = std::move(fresh);
        {
            std::lock_guard lock(mutex);
            // Cleared before the thread starts, so that after a Restart the pauses of new requests
            // are not cut short at once.
            isStopping = false;
        }
        // The thread gets a raw pointer; the server stays owned here until Close resets it, after
        // the join.
        serverThread = std::thread([s = server.get()] { s->listen_after_bind(); });
        // stop() before the accept loop runs would be lost.
        while (!server->is_running())
            std::this_thread::yield();
    }

    void Close() {
        // Does nothing when no server runs, so Stop followed by the destructor closes only once.
        if (!server)
            return;
        {
            std::lock_guard lock(mutex);
            // The flag is set and the waiters are woken before stop(), so handlers held in Pause
            // return and join() does not wait out their delays.
            isStopping = true;
        }
        stopping.notify_all();
        server->stop();
        serverThread.join();
        server.reset();
    }

    // Called with the mutex held. Returns a copy of the responder, so the caller can run it
    // unlocked while the scripts change; an empty one means 404.
    Responder FindResponder(const RecordedRequest& record) const {
        for (const PathScript& script : paths)
            if (script.Method == record.Method && script.Path == record.Path)
                return script.Answer;
        // Resources match without the query: "/api/v1.0/schedule/status?x=1" is the status
        // resource, while the path scripts above compare the raw target, query included.
        const std::string path = record.Path.substr(0, record.Path.find('?'));
        std::optional<FakeResource> resource;
        if (path == StatusPath && record.Method == "GET")
            resource = FakeResource::StatusGet;
        else if (path == StatusPath && record.Method == "POST")
            resource = FakeResource::StatusPost;
        else if (record.Method == "GET" && SamplesStartText(path))
            resource = FakeResource::Samples;
        if (!resource)
            return {};
        // at() finds every key, since the constructor sets all three resources.
        return resources.at(*resource);
    }

    void Answer(const httplib::Request& request, httplib::Response& response) {
        RecordedRequest record{request.method,
                               request.target,
                               request.body,
                               request.get_header_value("Content-Type"),
                               std::chrono::steady_clock::now(),
                               std::nullopt,
                               request.get_header_value("Authorization")};
        if (const auto start = SamplesStartText(record.Path.substr(0, record.Path.find('?'))))
            record.SampleStart = DigitsValue(*start);

        Responder responder;
        {
            std::lock_guard lock(mutex);
            // Recording and looking up under one lock puts the request into Requests() before any
            // reply goes out.
            records.push_back(record);
            responder = FindResponder(record);
        }
        const FakeReply reply = responder ? responder(record) : FakeReply{404, "", "text/plain", 0, ""};
        // Pause's result is ignored: a stopped device still answers, only without the rest of the
        // wait.
        if (reply.DelayMs > 0)
            Pause(reply.DelayMs);
        response.status = reply.Status;
        if (!reply.Location.empty())
            response.set_header("Location", reply.Location);
        if (reply.Piece)
            ProduceBody(reply, response);
        else
            response.set_content(reply.Body, reply.ContentType.c_str());
    }

    // Waits, cut short when the device stops; false when it does.
    bool Pause(int ms) {
        std::unique_lock lock(mutex);
        // wait_for with a predicate returns that predicate's value, which is true when stopping,
        // hence the negation.
        return !stopping.wait_for(lock, std::chrono::milliseconds(ms), [this] { return isStopping; });
    }

    void ProduceBody(const FakeReply& reply, httplib::Response& response) {
        // sent is the offset httplib passes: the number of body bytes already given to the sink.
        const auto produce = [this, piece = reply.Piece, delayMs = reply.PieceDelayMs](
                                 std::uint64_t sent, httplib::DataSink& sink, bool chunked) {
            if (delayMs > 0 && !Pause(delayMs))
                return false;
            const std::string bytes = piece(sent);
            // An empty piece ends the body: a chunked reply is closed with done(), while with a
            // Content-Length the provider returns false, which ends the sending.
            if (bytes.empty()) {
                if (chunked)
                    sink.done();
                return chunked;
            }
            // write() fails once the client has gone, and its false stops any further pieces.
            return sink.write(bytes.data(), bytes.size());
        };
        // The declared length goes out as Content-Length; each call still writes whatever the
        // piece returns, not a slice of the length that httplib asks for.
        if (reply.Length)
            response.set_content_provider(
                static_cast<std::size_t>(*reply.Length), reply.ContentType.c_str(),
                [produce](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return produce(offset, sink, false);
                });
        else
            response.set_chunked_content_provider(reply.ContentType.c_str(),
                                                  [produce](std::size_t offset, httplib::DataSink& sink) {
                                                      return produce(offset, sink, true);
                                                  });
    }
};

// Every resource gets a default here, which FindResponder's at() relies on; Listen returns only
// once the accept loop runs.
FakeDevice::FakeDevice() : impl_(std::make_unique<Impl>()) {
    impl_->resources[FakeResource::StatusGet] =
        Fixed({200, R"({"status": "stopped"})", "application/json", 0, ""});
    impl_->resources[FakeResource::StatusPost] = Fixed({200, "{}", "application/json", 0, ""});
    impl_->resources[FakeResource::Samples] = Fixed({200, "", "text/csv", 0, ""});
    impl_->Listen(0);
}

FakeDevice::~FakeDevice() {
    impl_->Close();
}

std::string FakeDevice::BaseURL() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

int FakeDevice::Port() const {
    return impl_->port;
}

// Builds the text that kSamplesPrefix and kSamplesSuffix parse.
std::string FakeDevice::SamplesPath(std::uint64_t start) {
    return "/api/v1.0/schedule/jobs/QUORVA/samples/" + std::to_string(start) + "/10000/csv";
}

void FakeDevice::Script(FakeResource resource, FakeReply reply) {
    Script(resource, Fixed(std::move(reply)));
}

// Replaces under the lock; a request that is already being answered keeps the responder it copied.
void FakeDevice::Script(FakeResource resource, Responder responder) {
    std::lock_guard lock(impl_->mutex);
    impl_->resources[resource] = std::move(responder);
}

void FakeDevice::ScriptPath(std::string method, std::string path, Responder responder) {
    std::lock_guard lock(impl_->mutex);
    impl_->paths.push_back({std::move(method), std::move(path), std::move(responder)});
}

void FakeDevice::SetScheduleRunning(bool running) {
    Script(FakeResource::StatusGet,
           FakeReply{200, running ? R"({"status": "running"})" : R"({"status": "stopped"})",
                     "application/json", 0, ""});
}

void FakeDevice::SetSampleRows(const std::vector<SampleRow>& rows) {
    Script(FakeResource::Samples, FakeReply{200, CsvRows(rows), "text/csv", 0, ""});
}

// {7, -0.0312, 0.00958, 10000} gives "7,-0.0312,0.00958,10000\r\n", the shape of DenseAnswerRow;
// no rows give "".
std::string FakeDevice::CsvRows(const std::vector<SampleRow>& rows) {
    std::string text;
    for (const SampleRow& row : rows)
        text += std::to_string(row.Index) + "," + NumberText(row.SensorVolts) + "," +
                NumberText(row.ThermocoupleVolts) + "," + NumberText(row.ThermistorOhms) + "\r\n";
    return text;
}

// A copy taken under the lock, so the caller can read it while requests keep arriving.
std::vector<RecordedRequest> FakeDevice::Requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->records;
}

void FakeDevice::ClearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->records.clear();
}

void FakeDevice::Stop() {
    impl_->Close();
}

void FakeDevice::Restart() {
    // Only when stopped; it binds the port kept from before, and Listen throws if that port can no
    // longer be bound.
    if (!impl_->server)
        impl_->Listen(impl_->port);
}
