#include "AxisAutoRange.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinuteInDays = 1.0 / 1440.0;
constexpr double EdgeMargin = 0.02; // symbols at the data's ends stay inside the data area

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

ShownRange DefaultRange(const TRtAxisRange& range, TRtAxisScaling scaling) {
    const bool usable = Finite(range.Start) && Finite(range.Stop) && range.Start < range.Stop &&
                        (scaling != TRtAxisScaling::Log || range.Start > 0);
    if (usable)
        return {range.Start, range.Stop};
    return scaling == TRtAxisScaling::Log ? ShownRange{1, 10} : ShownRange{0, 10};
}

ShownRange AutoRange(const DataExtent& data, TRtAxisScaling scaling, TRtAxisEndRounding rounding,
                     bool zeroOrigin) {
    double lower = data.min;
    double upper = data.max;
    switch (scaling) {
    case TRtAxisScaling::Log: {
        if (lower == upper) {
            lower /= 10;
            upper *= 10;
        }
        if (rounding != TRtAxisEndRounding::None) {
            lower = std::pow(10.0, std::floor(std::log10(lower) + 1e-9));
            upper = std::pow(10.0, std::ceil(std::log10(upper) - 1e-9));
        } else {
            const double margin = std::pow(upper / lower, EdgeMargin);
            lower /= margin;
            upper *= margin;
        }
        break;
    }
    case TRtAxisScaling::DateTime: {
        if (lower == upper) {
            lower -= MinuteInDays;
            upper += MinuteInDays;
        }
        const double margin = (upper - lower) * EdgeMargin;
        lower -= margin;
        upper += margin;
        break;
    }
    case TRtAxisScaling::Normal: {
        if (zeroOrigin) {
            lower = std::min(lower, 0.0);
            upper = std::max(upper, 0.0);
        }
        if (lower == upper) {
            const double half = lower != 0 ? std::abs(lower) * 0.1 : 1;
            lower -= half;
            upper += half;
        }
        const double margin = (upper - lower) * EdgeMargin;
        if (!(zeroOrigin && lower == 0))
            lower -= margin;
        if (!(zeroOrigin && upper == 0))
            upper += margin;
        if (rounding != TRtAxisEndRounding::None) {
            const double step = NiceStep((upper - lower) / 10);
            lower = std::floor(lower / step) * step;
            upper = std::ceil(upper / step) * step;
        }
        break;
    }
    }
    return {lower, upper};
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
                             const DataExtent& data, bool zeroOrigin) {
    const bool haveData = data.Valid() && Finite(data.min) && Finite(data.max) &&
                          (scaling != TRtAxisScaling::Log || data.min > 0);
    const ShownRange automatic =
        haveData ? AutoRange(data, scaling, rounding, zeroOrigin) : DefaultRange(range, scaling);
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
