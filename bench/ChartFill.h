#pragma once
// Samples as a run produces them, for the chart benchmarks: one every 500 ms, a temperature ramp
// from 20 to 1000 °C over the first third of the run with ±0.5 °C of noise, and pO2 around 1e-10
// (±10 %) that is 0 at or below 500 °C, as the poll stores it. The shape does not depend on the run
// length, so runs of different lengths draw comparable pictures.

#include <algorithm>
#include <random>

#include "ProcessMemory.h"

namespace chartfill {

constexpr double SampleDays = 0.5 / 86400.0;
constexpr double StartDay = 45000.0; // 2023-03-15 00:00 as a day count

struct Sample {
    double time;
    double temperature;
    double pO2;
};

class SampleSource {
  public:
    // total: the run length the ramp is scaled to.
    explicit SampleSource(int total, unsigned seed = 1) : total_(total < 1 ? 1 : total), random_(seed) {}

    Sample Next() {
        const int i = index_++;
        const double ramp = 20 + 980 * std::min(1.0, 3.0 * i / total_);
        const double temperature = ramp + noise_(random_);
        const double pO2 = temperature <= 500 ? 0.0 : 1e-10 * (1 + 0.2 * noise_(random_));
        return {StartDay + i * SampleDays, temperature, pO2};
    }

    // Appends count samples to three vectors (anything with Add(double)).
    template <class Vector> void Append(Vector& time, Vector& temperature, Vector& pO2, int count) {
        for (int k = 0; k < count; ++k) {
            const Sample s = Next();
            time.Add(s.time);
            temperature.Add(s.temperature);
            pO2.Add(s.pO2);
        }
    }

  private:
    int total_;
    int index_ = 0;
    std::mt19937 random_;
    std::uniform_real_distribution<double> noise_{-0.5, 0.5};
};

using processmemory::HeapBytes;
using processmemory::ResidentBytes;

} // namespace chartfill
