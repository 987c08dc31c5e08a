#pragma once
// Thermocouple EMF <-> temperature for the ITS-90 types and the C/D/G fits, cold-junction
// compensation, the cold-junction thermistor and the oxygen sensor's partial pressure.
//
// EMFs are in microvolts, temperatures in degrees Celsius. Intermediates are held in the x87 extended
// format (long double) and rounded to double only where a result is stored.

#include <cstdint>
#include <span>

#include "CodeSiteLogger.h"

enum TThermocoupleType : std::uint8_t { tcJ, tcK, tcE, tcT, tcS, tcR, tcN, tcB, tcC, tcD, tcG, tcVoltage };

// True when the EMF lies within the type's valid range, both ends included; always true for
// tcVoltage, false for a NaN EMF and for a code above tcVoltage.
bool EmfInRange(TThermocoupleType type, double emfMicrovolts);

// c[0]*x^n + ... + c[n], summed from the constant term up with each power built from the one
// before (not Horner); 0 for no coefficients.
double EvalPolynomial(std::span<const double> coefficientsHighestFirst, double x);

// Temperature in degrees Celsius; volts for tcVoltage; 0 for a code above tcVoltage. An EMF outside
// the valid range of J, E, T, R, N, B, C, D or G raises Exception with the type's message.
double EmfToTemperature(TThermocoupleType type, double emfMicrovolts);

// The EMF whose temperature is the one given, by bisection over the type's valid range
// (within 0.01 uV); 0 for tcVoltage and for a code above it.
double TemperatureToEmf(TThermocoupleType type, double temperatureCelsius);

// Hot-junction temperature from the measured EMF and the cold-junction temperature (-100..100 C).
// False, with `temperature` untouched, when an input or the compensated EMF is refused.
bool CompensatedTemperature(TThermocoupleType type, double& temperature, double emfMicrovolts,
                            double coldJunctionCelsius);

// Cold-junction thermistor, 2986..32600 ohms. False, with `temperature` untouched, outside that
// range; a NaN resistance raises EInvalidOp.
bool ThermistorTemperature(double& temperature, double resistanceOhms);

// Oxygen partial pressure in atm by the Nernst relation against air (0.209 atm); sends its working
// values to ThermocouplesLogger. Raises EOverflow when the result exceeds the double range.
double OxygenPartialPressure(double temperatureCelsius, double sensorVolts, double ax, double bx);

// Unit start-up and shut-down: create the unit's (disabled) logger, and free it.
void ThermocouplesInitialization();
void ThermocouplesFinalization();

// Valid between ThermocouplesInitialization and ThermocouplesFinalization.
extern TCodeSiteLogger* ThermocouplesLogger;
