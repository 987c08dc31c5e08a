/*
 * Keeps a simulated sample count from accumulated running time and serves those samples as CSV.
 * Running time is ranBefore_ plus, while running, the time since runningSince_. Dividing it by the
 * rate gives the newest index. Csv takes the mutex, picks a window up to that index, and builds
 * any missing rows in order through Row, which keeps them in rows_.
 */
#include "SimSchedule.h"

#include <algorithm>
#include <charconv>

// to_chars in fixed format without a precision gives the shortest digits that read back to the
// value. The large buffer leaves room for the long digit strings that large magnitudes produce in
// fixed notation.
std::string PlainDecimal(double value) {
    char buffer[512];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

// A rate below 1 ms is raised to 1, so the division in NewestIndexLocked never divides by zero.
SimSchedule::SimSchedule(FurnaceRunSettings furnace, int rateMs, Clock clock)
    : furnace_(furnace), rateMs_(std::max(rateMs, 1)), clock_(std::move(clock)) {}

bool SimSchedule::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

void SimSchedule::SetRunning(bool running) {
    std::lock_guard lock(mutex_);
    // Ignoring a repeated state keeps a second start from resetting runningSince_ and losing
    // running time.
    if (running == running_)
        return;
    const auto now = clock_();
    if (running)
        runningSince_ = now;
    else
        ranBefore_ += now - runningSince_;
    running_ = running;
}

std::uint64_t SimSchedule::NewestIndex() const {
    std::lock_guard lock(mutex_);
    return NewestIndexLocked();
}

std::uint64_t SimSchedule::NewestIndexLocked() const {
    auto ran = ranBefore_;
    if (running_)
        ran += clock_() - runningSince_;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(ran).count();
    // Negative running time is clamped to 0. With a rate of 1000 ms, 2500 ms of running time gives
    // index 2.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(ms, 0)) / static_cast<std::uint64_t>(rateMs_);
}

double SimSchedule::ElapsedSecondsOf(std::uint64_t index) const {
    return static_cast<double>(index) * rateMs_ / 1000.0;
}

// The caller must hold the mutex and pass an index of at least 1. Rows are appended in index
// order, so each row is computed once and later calls return the stored string.
const std::string& SimSchedule::Row(std::uint64_t index) {
    while (rows_.size() < index) {
        const std::uint64_t next = rows_.size() + 1;
        const FurnaceSample sample = SampleAt(furnace_, next, ElapsedSecondsOf(next));
        rows_.push_back(std::to_string(next) + "," + PlainDecimal(sample.SensorVolts) + "," +
                        PlainDecimal(sample.ThermocoupleVolts) + "," + PlainDecimal(sample.ThermistorOhms));
    }
    return rows_[index - 1];
}

std::string SimSchedule::Csv(std::uint64_t start, std::uint64_t count, bool malformedLast) {
    std::lock_guard lock(mutex_);
    const std::uint64_t newest = NewestIndexLocked();
    const std::uint64_t first = std::max<std::uint64_t>(start, 1);
    if (count == 0 || first > newest)
        return {};
    // count is at least 1 here, so count - 1 cannot wrap. For start 0, count 5 and newest 3, first
    // is 1 and last is 3.
    const std::uint64_t last = std::min(newest, first + (count - 1));
    std::string text;
    for (std::uint64_t index = first; index <= last; ++index) {
        if (malformedLast && index == last)
            text += std::to_string(index) + ",not-a-number,0.0";
        else
            text += Row(index);
        text += "\r\n";
    }
    return text;
}
