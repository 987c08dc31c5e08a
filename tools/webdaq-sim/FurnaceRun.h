#pragma once
// The simulated furnace run: what the device's inputs would read at a given running time.
// A ramp from room temperature to the hold temperature, then a hold with a little noise; the oxygen
// partial pressure falls from air to the hold value as the furnace heats.

#include <cstdint>

struct FurnaceRunSettings {
    double RoomCelsius = 25.0;
    double HoldCelsius = 900.0;
    double RampMinutes = 5.0; // from room to hold temperature
    double HoldOxygenAtm = 1e-10;
    double NoiseCelsius = 0.3;  // peak deviation during the hold
    double NoiseDecades = 0.05; // peak deviation of log10(pO2) during the hold
    double ColdJunctionCelsius = 25.0;
};

// One sample as the device's inputs see it, with the values that it was made from.
struct FurnaceSample {
    double FurnaceCelsius;
    double OxygenAtm;
    double ColdJunctionCelsius;
    double SensorVolts;       // the oxygen cell, by the inverse Nernst relation (no calibration offset)
    double ThermocoupleVolts; // type S EMF of the furnace less that of the cold junction
    double ThermistorOhms;    // the resistance that reads as the cold-junction temperature
};

// The sample with this index taken after elapsedSeconds of running time. Deterministic: the noise
// comes from the index.
FurnaceSample SampleAt(const FurnaceRunSettings& settings, std::uint64_t index, double elapsedSeconds);

// The thermistor resistance within 2986..32600 ohms whose temperature is the one given (bisection).
double ThermistorOhmsFor(double celsius);

// The sensor voltage that gives this pO2 at this temperature with Ax = Bx = 0.
double SensorVoltsFor(double oxygenAtm, double celsius);
