#include "AxisAutoRange.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinuteInDays = 1.0 / 1440.0;
constexpr double EdgeMargin = 0.02;    // a little air between the data and the ends
constexpr double MaxSymbolShare = 0.2; // on a tiny chart the symbols get no more of its length
constexpr int MaxWidenings = 16;

bool Finite(double v) {
    return std::isfinite(v);
}

// 1, 2 or 5 times a power of ten, at least step.
double NiceStep(double step) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / magnitude;
    const double nice = mantissa <= 1 ? 1 : mantissa <= 2 ? 2 : mantissa <= 5 ? 5 : 10;
    return nice * magnitude;
}

// Positions along the axis: the decade exponent on a log axis, the value itself otherwise.
double ToAxis(double value, bool log) {
    return log ? std::log10(value) : value;
}

double FromAxis(double position, bool log) {
    return log ? std::pow(10.0, position) : position;
}

// The share of the axis length between an outermost point's centre and the end that its symbol needs.
double SymbolShare(const EdgeRoom& room) {
    if (!(room.lengthPixels > 0) || !(room.symbolReachPixels > 0))
        return 0;
    return std::min(room.symbolReachPixels / room.lengthPixels, MaxSymbolShare);
}

ShownRange DefaultRange(const TRtAxisRange& range, TRtAxisScaling scaling) {
    const bool usable = Finite(range.Start) && Finite(range.Stop) && range.Start < range.Stop &&
                        (scaling != TRtAxisScaling::Log || range.Start > 0);
    if (usable)
        return {range.Start, range.Stop};
    return scaling == TRtAxisScaling::Log ? ShownRange{1, 10} : ShownRange{0, 10};
}

ShownRange AutoRange(const DataExtent& data, TRtAxisScaling scaling, TRtAxisEndRounding rounding,
                     bool zeroOrigin, const EdgeRoom& room) {
    const bool log = scaling == TRtAxisScaling::Log;
    const double first = ToAxis(data.min, log);
    const double last = ToAxis(data.max, log);
    double lower = first;
    double upper = last;
    if (zeroOrigin) {
        lower = std::min(lower, 0.0);
        upper = std::max(upper, 0.0);
    }
    if (lower == upper) {
        const double half = log                                   ? 1
                            : scaling == TRtAxisScaling::DateTime ? MinuteInDays
                            : lower != 0                          ? std::abs(lower) * 0.1
                                                                  : 1;
        lower -= half;
        upper += half;
    }
    const double share = SymbolShare(room);
    // Date-time ends are never rounded. Linear ends get air, then go out to a step; log ends go straight
    // out to the decades around the data.
    const bool rounded = rounding != TRtAxisEndRounding::None && scaling != TRtAxisScaling::DateTime;
    if (!(rounded && log)) {
        const double margin = (upper - lower) * std::max(EdgeMargin, share / (1 - 2 * share));
        if (!(zeroOrigin && lower == 0))
            lower -= margin;
        if (!(zeroOrigin && upper == 0))
            upper += margin;
    }
    double step = 0;
    if (rounded) {
        step = log ? 1 : NiceStep((upper - lower) / 10);
        const double onGrid = log ? 1e-9 : 0; // a value this close to a decade counts as on it
        lower = std::floor(lower / step + onGrid) * step;
        upper = std::ceil(upper / step - onGrid) * step;
    }
    // Rounding, or an end held at zero, can leave an outermost point closer to the end than its symbol
    // reaches: move that end out, by a step (a decade on a log axis) when ends are rounded.
    for (int i = 0; share > 0 && i < MaxWidenings; ++i) {
        const double need = share * (upper - lower);
        const bool lowShort = first - lower < need;
        const bool highShort = upper - last < need;
        if (!lowShort && !highShort)
            break;
        const double grow = rounded ? step : need / (1 - 2 * share);
        if (lowShort)
            lower -= grow;
        if (highShort)
            upper += grow;
    }
    return {FromAxis(lower, log), FromAxis(upper, log)};
}

// Widens a collapsed range around its value.
ShownRange AroundValue(double value, TRtAxisScaling scaling) {
    if (scaling == TRtAxisScaling::Log)
        return {value / 10, value * 10};
    if (scaling == TRtAxisScaling::DateTime)
        return {value - MinuteInDays, value + MinuteInDays};
    const double half = value != 0 ? std::abs(value) * 0.1 : 1;
    return {value - half, value + half};
}

bool Usable(double v, TRtAxisScaling scaling) {
    return Finite(v) && (scaling != TRtAxisScaling::Log || v > 0);
}

} // namespace

ShownRange ComputeShownRange(const TRtAxisRange& range, TRtAxisScaling scaling, TRtAxisEndRounding rounding,
                             const DataExtent& data, bool zeroOrigin, const EdgeRoom& room) {
    const bool haveData = data.Valid() && Finite(data.min) && Finite(data.max) &&
                          (scaling != TRtAxisScaling::Log || data.min > 0);
    const ShownRange automatic =
        haveData ? AutoRange(data, scaling, rounding, zeroOrigin, room) : DefaultRange(range, scaling);
    const bool fixedStart = range.StartEnd == TRtAxisEnd::Fixed;
    const bool fixedStop = range.StopEnd == TRtAxisEnd::Fixed;
    double lower = fixedStart ? range.Start : automatic.lower;
    double upper = fixedStop ? range.Stop : automatic.upper;
    if (fixedStart && fixedStop && lower > upper)
        std::swap(lower, upper);
    // An end the scale cannot show (0 on a log axis, NaN) follows the data instead.
    if (!Usable(lower, scaling))
        lower = automatic.lower;
    if (!Usable(upper, scaling))
        upper = automatic.upper;
    if (lower < upper)
        return {lower, upper};
    // Collapsed or crossed: keep the fixed end and make room around it.
    const double anchor = fixedStart && Usable(range.Start, scaling) ? lower
                          : fixedStop && Usable(range.Stop, scaling) ? upper
                                                                     : lower;
    ShownRange widened = AroundValue(anchor, scaling);
    if (fixedStart && !fixedStop)
        widened = {anchor, AroundValue(anchor, scaling).upper};
    else if (fixedStop && !fixedStart)
        widened = {AroundValue(anchor, scaling).lower, anchor};
    return widened;
}
