#pragma once
// The simulated WebDAQ device's HTTP interface: the schedule status and run switch, and the samples
// of the job QUORVA, with faults to order. Serves on a loopback address only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "SimSchedule.h"

struct SimOptions {
    int RateMs = 500;
    FurnaceRunSettings Furnace;
    int StatusCode = 200;  // reply status of the status GET; other than 2xx is a fault
    int SwitchCode = 200;  // of the run-switch POST (a fault leaves the schedule as it is)
    int SamplesCode = 200; // of the samples GET
    int DelayMs = 0;       // before every reply
    bool MalformedLastRow = false;
    bool StartRunning = false;
};

// The address to bind for a loopback host ("localhost", 127.0.0.0/8, "::1" or "[::1]"); "" for any
// other host.
std::string LoopbackBindAddress(std::string_view host);

class SimServer {
  public:
    explicit SimServer(SimOptions options, SimSchedule::Clock clock = std::chrono::steady_clock::now);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Listens on a loopback host (port 0: any free port) on a background thread and returns the
    // port. Raises std::runtime_error for another host or a port that cannot be bound.
    int Start(const std::string& host, int port);
    void Stop();

    SimSchedule& Schedule();

    // Called once per request, from the server's threads one at a time: "METHOD target body".
    std::function<void(const std::string& line)> OnRequest;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
