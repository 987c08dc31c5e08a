#include "FurnaceRun.h"

#include <algorithm>
#include <cmath>

#include "Thermocouples.h"

namespace {

constexpr double kAirOxygenAtm = 0.209;
constexpr double kNernstFactor = 46.4158749248346362;
constexpr double kKelvinOffset = 273.15;

// A value in -1..1 from the index, the same for the same index and salt.
double Noise(std::uint64_t index, std::uint64_t salt) {
    std::uint64_t x = index * 0x9E3779B97F4A7C15ull + salt;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 52) - 1.0;
}

} // namespace

double ThermistorOhmsFor(double celsius) {
    // The temperature falls as the resistance rises.
    double low = 2986.0, high = 32600.0;
    for (int step = 0; step < 200 && high - low > 1e-9; ++step) {
        const double middle = 0.5 * (low + high);
        double t = 0.0;
        ThermistorTemperature(t, middle);
        if (t > celsius)
            low = middle;
        else
            high = middle;
    }
    return 0.5 * (low + high);
}

double SensorVoltsFor(double oxygenAtm, double celsius) {
    const double millivolts = std::log(oxygenAtm / kAirOxygenAtm) * (celsius + kKelvinOffset) / kNernstFactor;
    return millivolts / 1000.0;
}

FurnaceSample SampleAt(const FurnaceRunSettings& settings, std::uint64_t index, double elapsedSeconds) {
    const double span = settings.HoldCelsius - settings.RoomCelsius;
    const double rampSeconds = settings.RampMinutes * 60.0;
    const double progress = rampSeconds > 0.0 ? std::clamp(elapsedSeconds / rampSeconds, 0.0, 1.0) : 1.0;
    // The noise grows in as the furnace settles, so the ramp starts at room temperature exactly.
    const double furnace =
        settings.RoomCelsius + span * progress + progress * settings.NoiseCelsius * Noise(index, 1);

    const double airDecades = std::log10(kAirOxygenAtm);
    const double holdDecades = std::log10(settings.HoldOxygenAtm);
    const double decades = airDecades + (holdDecades - airDecades) * progress +
                           progress * settings.NoiseDecades * Noise(index, 2);
    const double oxygen = std::pow(10.0, decades);

    // The cold junction warms a little as the furnace heats its surroundings.
    const double coldJunction = settings.ColdJunctionCelsius + 1.5 * progress + 0.02 * Noise(index, 3);

    FurnaceSample sample{};
    sample.FurnaceCelsius = furnace;
    sample.OxygenAtm = oxygen;
    sample.ColdJunctionCelsius = coldJunction;
    sample.SensorVolts = SensorVoltsFor(oxygen, furnace);
    sample.ThermocoupleVolts = (TemperatureToEmf(tcS, furnace) - TemperatureToEmf(tcS, coldJunction)) / 1e6;
    sample.ThermistorOhms = ThermistorOhmsFor(coldJunction);
    return sample;
}
