#pragma once
// The simulated device's acquisition schedule: running or stopped, and the job's samples. A new
// sample falls due every rate period of running time; index 1 is the first and the count goes on
// across stops and starts. Rows are made when first asked for and kept. Thread-safe.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FurnaceRun.h"

class SimSchedule {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    SimSchedule(FurnaceRunSettings furnace, int rateMs, Clock clock);

    bool Running() const;
    void SetRunning(bool running);

    // The index of the newest sample, 0 before the first.
    std::uint64_t NewestIndex() const;

    // The rows from index `start` (inclusive) up to the newest, at most `count` of them, as
    // "index,sensorV,thermocoupleV,thermistorOhm" with "." decimals, each ended by CR LF. With
    // malformedLast the last row served keeps its index and has an unreadable second field.
    std::string Csv(std::uint64_t start, std::uint64_t count, bool malformedLast);

    // The running time at which the sample with this index fell due.
    double ElapsedSecondsOf(std::uint64_t index) const;

  private:
    std::uint64_t NewestIndexLocked() const;
    const std::string& Row(std::uint64_t index);

    const FurnaceRunSettings furnace_;
    const int rateMs_;
    const Clock clock_;
    mutable std::mutex mutex_;
    bool running_ = false;
    std::chrono::steady_clock::duration ranBefore_{}; // running time of the earlier runs
    std::chrono::steady_clock::time_point runningSince_;
    std::vector<std::string> rows_; // rows_[i] is the row with index i + 1
};

// A double as the shortest plain decimal that reads back to it ("0.000123", "-0.5").
std::string PlainDecimal(double value);
