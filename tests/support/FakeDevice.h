#pragma once
// An in-process stand-in for the WebDAQ device: a real HTTP server on 127.0.0.1 with an ephemeral
// port, answering from a script that the test sets and recording every request it receives.
// A request is recorded before it is answered, so once a client call has returned, its request is
// in Requests().

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RecordedRequest {
    std::string Method;
    std::string Path; // the request target exactly as received: "//api/..." is kept, the query too
    std::string Body;
    std::string ContentType; // the Content-Type header, "" when absent
    std::chrono::steady_clock::time_point Received;
    std::optional<std::uint64_t> SampleStart; // <start> of a samples request, when it is all digits
    std::string Authorization;                // the Authorization header, "" when absent
};

// One scripted reply.
struct FakeReply {
    int Status = 200;
    std::string Body;
    std::string ContentType = "application/json";
    int DelayMs = 0;      // wait before answering (cut short when the device stops)
    std::string Location; // sent as the Location header when not empty: a redirect
    // Instead of Body, a body made while it is sent, so that the device holds little of a huge or endless
    // one: Piece(sent) gives what follows the first `sent` bytes, "" once the body is complete. Each piece
    // waits PieceDelayMs first (cut short when the device stops). Sent chunked, or with a Content-Length
    // when Length is set. Sending ends when the client goes away.
    std::function<std::string(std::uint64_t sent)> Piece = {};
    int PieceDelayMs = 0;
    std::optional<std::uint64_t> Length = {};
};

struct SampleRow {
    std::int64_t Index;
    double SensorVolts;
    double ThermocoupleVolts;
    double ThermistorOhms;
};

enum class FakeResource {
    StatusGet,  // GET  /api/v1.0/schedule/status, default 200 {"status": "stopped"}
    StatusPost, // POST /api/v1.0/schedule/status, default 200 {}
    Samples,    // GET  /api/v1.0/schedule/jobs/QUORVA/samples/<start>/10000/csv, default 200 empty
};

class FakeDevice {
  public:
    // Runs on one of the server's threads, while the client that sent the request waits.
    using Responder = std::function<FakeReply(const RecordedRequest&)>;

    FakeDevice(); // listening when it returns
    ~FakeDevice();
    FakeDevice(const FakeDevice&) = delete;
    FakeDevice& operator=(const FakeDevice&) = delete;

    std::string BaseURL() const; // "http://127.0.0.1:<port>"
    int Port() const;

    static constexpr std::string_view StatusPath = "/api/v1.0/schedule/status";
    static std::string SamplesPath(std::uint64_t start);

    void Script(FakeResource resource, FakeReply reply);
    void Script(FakeResource resource, Responder responder);
    // Any method and raw target, matched exactly and before the resources above; unscripted
    // targets get 404.
    void ScriptPath(std::string method, std::string path, Responder responder);

    void SetScheduleRunning(bool running); // the status GET's body, 200
    void SetSampleRows(const std::vector<SampleRow>& rows);
    // "index,sensorV,thermocoupleV,thermistorOhm" rows with "." decimals, each ended by CR LF.
    static std::string CsvRows(const std::vector<SampleRow>& rows);

    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();

    // For fault tests: Stop closes the port (connections are refused, delayed replies are cut short);
    // Restart listens again on the same port.
    void Stop();
    void Restart();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
