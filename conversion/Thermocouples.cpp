#include "Thermocouples.h"

#include <iterator>
#include <limits>
#include <string>

#include "CheckedExtended.h"
#include "Exceptions.h"
#include "NumberText.h"
#include "ThermocoupleTables.h"

using namespace CheckedExtended;
using namespace ThermocoupleTables;

TCodeSiteLogger* ThermocouplesLogger = nullptr;

namespace {

// One branch of a conversion: it takes every EMF from FromMicrovolts up to the next branch's start.
// Polynomial types use Numerator only.
struct TBranch {
    Extended FromMicrovolts;
    std::span<const double> Numerator;
    std::span<const double> Denominator = {};
};

struct TTypeInfo {
    // Valid EMF range. Fractional limits are extended constants, so a double EMF compares with the
    // decimal value itself and not with the double nearest to it.
    Extended LowerMicrovolts;
    Extended UpperMicrovolts;
    const char* RangeMessage; // nullptr: the type converts every EMF
    std::span<const TBranch> Branches;
    bool RationalFit; // C, D, G: fits in the logarithm of the EMF
};

constexpr Extended kLowest = -std::numeric_limits<Extended>::infinity();

constexpr TBranch kJ[] = {{kLowest, JMinus8095To0}, {0, J0To42919}, {42919, J42919To69553}};
constexpr TBranch kK[] = {{kLowest, KMinus5891To0}, {0, K0To20644}, {20644, K20644To54886}};
constexpr TBranch kE[] = {{kLowest, EMinus8825To0}, {0, E0To76373}};
constexpr TBranch kT[] = {{kLowest, TMinus5603To0}, {0, T0To20872}};
constexpr TBranch kS[] = {
    {kLowest, SMinus235To1874}, {1874, S1874To11950}, {11950, S10332To17536}, {17536, S17536To18693}};
constexpr TBranch kR[] = {
    {kLowest, RMinus226To1923}, {1923, R1923To13228}, {13228, R11361To19739}, {19739, R19739To21103}};
constexpr TBranch kN[] = {{kLowest, NMinus3990To0}, {0, N0To20613}, {20613, N20613To47513}};
constexpr TBranch kB[] = {{kLowest, B291To2431}, {2430.6259445764L, B2431To13820}};
constexpr TBranch kC[] = {{kLowest, CBelow14020Numerator, CBelow14020Denominator},
                          {14020, CFrom14020Numerator, CFrom14020Denominator}};
constexpr TBranch kD[] = {{kLowest, DBelow28870Numerator, DBelow28870Denominator},
                          {28870, DFrom28870Numerator, DFrom28870Denominator},
                          {38277, DFrom38277Numerator, DFrom38277Denominator}};
constexpr TBranch kG[] = {{kLowest, GBelow30_88Numerator, GBelow30_88Denominator},
                          {30.88L, GFrom30_88Numerator, GFrom30_88Denominator},
                          {3720.2L, GFrom3720_2Numerator, GFrom3720_2Denominator}};

// The microvolt messages carry "ï¿½" where "µ" was meant; the texts are kept exactly as shown to users.
#define QUORVA_UV_MESSAGE(letter) letter " Thermocouple \u00EF\u00BF\u00BDV out of range."

// Indexed by the type code, tcJ to tcG.
constexpr TTypeInfo kTypes[] = {
    {-8095, 69553, QUORVA_UV_MESSAGE("J"), kJ, false},
    {-6458, 54886, nullptr, kK, false},
    {-8825, 76373, QUORVA_UV_MESSAGE("E"), kE, false},
    {-6258, 20872, QUORVA_UV_MESSAGE("T"), kT, false},
    {-235.55507149267L, 18693.544691L, nullptr, kS, false},
    {-226.46518817384L, 21102.70234786L, QUORVA_UV_MESSAGE("R"), kR, false},
    {-4345, 47513, QUORVA_UV_MESSAGE("N"), kN, false},
    {-2.579382319873L, 13820.279215181L, QUORVA_UV_MESSAGE("B"), kB, false},
    {-233, 37065.98L, "C Thermocouple mV out of range.", kC, true},
    {-163.23291L, 39500.367L, "D Thermocouple mV out of range.", kD, true},
    {-15.8L, 38564.395990718L, "G Thermocouple mV out of range.", kG, true},
};
static_assert(std::size(kTypes) == tcVoltage);

#undef QUORVA_UV_MESSAGE

bool InTypeRange(const TTypeInfo& info, double emfMicrovolts) {
    return info.LowerMicrovolts <= emfMicrovolts && emfMicrovolts <= info.UpperMicrovolts;
}

// An EMF at a threshold takes the branch above it; a NaN takes the lowest branch.
const TBranch& SelectBranch(std::span<const TBranch> branches, double emfMicrovolts) {
    std::size_t selected = 0;
    for (std::size_t i = 1; i < branches.size(); ++i)
        if (emfMicrovolts >= branches[i].FromMicrovolts)
            selected = i;
    return branches[selected];
}

constexpr Extended kSearchToleranceMicrovolts = 0.01L;
constexpr double kColdJunctionLowestCelsius = -100;
constexpr double kColdJunctionHighestCelsius = 100;

constexpr double kThermistorLowestOhms = 2986;
constexpr double kThermistorHighestOhms = 32600;
// T = a * ln(R + b)^c + d
constexpr double kThermistorA = 1373.1696074919496;
constexpr double kThermistorB = 52.676757508279636;
constexpr double kThermistorC = -0.2987916592541921;
constexpr double kThermistorD = -682.1861323649009;

constexpr Extended kCelsiusToKelvin = 273.15L;
constexpr Extended kNernstFactor = 46.4158749248346362L;
constexpr Extended kAirOxygenAtm = 0.209L;
constexpr double kAirOxygenAtmDouble = 0.209;

} // namespace

bool EmfInRange(TThermocoupleType type, double emfMicrovolts) {
    if (type == tcVoltage)
        return true;
    if (type > tcVoltage)
        return false;
    return InTypeRange(kTypes[type], emfMicrovolts);
}

double EvalPolynomial(std::span<const double> coefficientsHighestFirst, double x) {
    // From the constant term up, each power from the one before: not Horner's scheme, whose results
    // differ in the last bits.
    double power = 1;
    double sum = 0;
    for (std::size_t i = coefficientsHighestFirst.size(); i-- > 0;) {
        sum = StoreDouble(Add(sum, Multiply(coefficientsHighestFirst[i], power)));
        power = StoreDouble(Multiply(power, x));
    }
    return sum;
}

double EmfToTemperature(TThermocoupleType type, double emfMicrovolts) {
    if (type > tcVoltage)
        return 0.0;
    if (type == tcVoltage)
        return StoreDouble(Divide(emfMicrovolts, 1000000.0L));

    const TTypeInfo& info = kTypes[type];
    if (info.RangeMessage != nullptr && !InTypeRange(info, emfMicrovolts))
        throw Exception(info.RangeMessage);

    const TBranch& branch = SelectBranch(info.Branches, emfMicrovolts);
    if (!info.RationalFit)
        return EvalPolynomial(branch.Numerator, emfMicrovolts);

    const Extended argument = Add(Multiply(Divide(emfMicrovolts, 1000000.0L), 100.0L), 0.1L);
    const double t = StoreDouble(Ln(argument));
    const double numerator = EvalPolynomial(branch.Numerator, t);
    const double denominator = EvalPolynomial(branch.Denominator, t);
    return StoreDouble(Divide(Multiply(100.0L, numerator), denominator));
}

double TemperatureToEmf(TThermocoupleType type, double temperatureCelsius) {
    // The search runs between the doubles nearest to the range limits.
    double low = 0;
    double high = 0;
    if (type < tcVoltage) {
        low = StoreDouble(kTypes[type].LowerMicrovolts);
        high = StoreDouble(kTypes[type].UpperMicrovolts);
    }

    double result = 0;
    double middle = StoreDouble(Divide(Add(low, high), 2));
    while (Subtract(high, low) > kSearchToleranceMicrovolts) {
        const double converted = EmfToTemperature(type, middle);
        result = middle;
        if (temperatureCelsius > converted)
            low = middle;
        else
            high = middle;
        middle = StoreDouble(Divide(Add(low, high), 2));
    }
    return result;
}

bool CompensatedTemperature(TThermocoupleType type, double& temperature, double emfMicrovolts,
                            double coldJunctionCelsius) {
    if (!EmfInRange(type, emfMicrovolts))
        return false;
    if (!(coldJunctionCelsius >= kColdJunctionLowestCelsius &&
          coldJunctionCelsius <= kColdJunctionHighestCelsius))
        return false;
    const double coldJunctionMicrovolts = TemperatureToEmf(type, coldJunctionCelsius);
    const double compensatedMicrovolts = StoreDouble(Add(emfMicrovolts, coldJunctionMicrovolts));
    if (!EmfInRange(type, compensatedMicrovolts))
        return false;
    temperature = EmfToTemperature(type, compensatedMicrovolts);
    return true;
}

bool ThermistorTemperature(double& temperature, double resistanceOhms) {
    if (resistanceOhms > kThermistorHighestOhms)
        return false;
    if (resistanceOhms < kThermistorLowestOhms)
        return false;
    // A NaN resistance gets past the range test; the power function refuses it.
    const Extended logarithm = Ln(Add(resistanceOhms, kThermistorB));
    const Extended power = Power(logarithm, kThermistorC);
    temperature = StoreDouble(Add(Multiply(kThermistorA, power), kThermistorD));
    return true;
}

double OxygenPartialPressure(double temperatureCelsius, double sensorVolts, double ax, double bx) {
    // 273.15 held in extended precision keeps Tk off zero for every double temperature.
    const double kelvin = StoreDouble(Add(temperatureCelsius, kCelsiusToKelvin));
    const double millivolts = StoreDouble(Multiply(sensorVolts, 1000.0L));
    const Extended exponent =
        Subtract(Subtract(Divide(Multiply(kNernstFactor, millivolts), kelvin), Divide(ax, kelvin)), bx);
    const double result = StoreDouble(Multiply(kAirOxygenAtm, Exp(exponent)));

    ThermocouplesLogger->Send("Ref: " + FloatToStr(kAirOxygenAtmDouble));
    ThermocouplesLogger->Send("mV : " + FloatToStr(millivolts));
    ThermocouplesLogger->Send("Tk : " + FloatToStr(kelvin));
    ThermocouplesLogger->Send("Ax : " + FloatToStr(ax));
    ThermocouplesLogger->Send("Bx : " + FloatToStr(bx));
    ThermocouplesLogger->Send("   = " + FloatToStr(result));
    return result;
}

void ThermocouplesInitialization() {
    ThermocouplesLogger = new TCodeSiteLogger(nullptr);
    ThermocouplesLogger->Category = "Thermocouples unit";
    ThermocouplesLogger->Enabled = false;
}

void ThermocouplesFinalization() {
    // The variable keeps its (now dangling) value: nothing runs after the unit's shut-down.
    delete ThermocouplesLogger;
}
