/*
 * Tests ComputeShownRange, which turns a stored axis range, a scaling, an end-rounding mode, the
 * extent of the data and a zero-origin flag into the range an axis shows. Each end of the stored
 * range is either fixed or auto-ranged. A table of cases checks that every result is finite and
 * increasing, and positive on a log axis, with exact ends where they are known. Further tests
 * check that auto-ranged ends enclose the data, that a zero origin pulls in zero, and that, given
 * an axis length and a symbol reach in pixels, the outermost symbols stay whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AxisAutoRange.h"

namespace {

// Short names keep each case of the tables below on few lines.
constexpr auto Auto = TRtAxisEnd::AutoRange;
constexpr auto Fixed = TRtAxisEnd::Fixed;
const double Inf = std::numeric_limits<double>::infinity();

// Builds an extent holding one span of data; a default-constructed DataExtent stands for no data
// at all, as in the cases written with {}.
DataExtent Extent(double min, double max) {
    DataExtent e;
    e.Include(min, max);
    return e;
}

} // namespace

TEST(AxisAutoRange, ShowsASaneRangeForEveryCombinationOfEndsAndData) {
    struct Case {
        const char* name;
        TRtAxisRange range;
        TRtAxisScaling scaling;
        DataExtent data;
        double lower, upper; // NaN: only checked to be a valid range
    };
    // A NaN expected end skips only the exact-value check; the ordering, finiteness and log checks
    // still apply to that end.
    const double any = std::numeric_limits<double>::quiet_NaN();
    // Worked log case: data 2e-10 to 3e-9 rounds outward to whole decades, down to 1e-10 and up to
    // 1e-8, since 1e-9 lies below 3e-9; a single value 1e-10 gets a decade on each side, 1e-11 to
    // 1e-9; a fixed 0 to 0 on a linear axis widens to -1 to 1.
    const Case cases[] = {
        {"fixed ends are kept", {-90, 92, Fixed, Fixed}, TRtAxisScaling::Normal, Extent(0, 1), -90, 92},
        {"fixed ends given crosswise", {10, 2, Fixed, Fixed}, TRtAxisScaling::Normal, {}, 2, 10},
        {"no data keeps the stored range", {0, 10, Auto, Auto}, TRtAxisScaling::Normal, {}, 0, 10},
        {"no data on a log axis", {1, 10, Auto, Auto}, TRtAxisScaling::Log, {}, 1, 10},
        {"no data, stored 0 to 0 on a log axis", {0, 0, Auto, Auto}, TRtAxisScaling::Log, {}, 1, 10},
        {"log data rounds to decades",
         {1, 10, Auto, Auto},
         TRtAxisScaling::Log,
         Extent(2e-10, 3e-9),
         1e-10,
         1e-8},
        {"one log value", {1, 10, Auto, Auto}, TRtAxisScaling::Log, Extent(1e-10, 1e-10), 1e-11, 1e-9},
        {"fixed 0 to 0 on a log axis follows the positive data",
         {0, 0, Fixed, Fixed},
         TRtAxisScaling::Log,
         Extent(2e-10, 3e-9),
         1e-10,
         1e-8},
        {"fixed 0 to 0 on a log axis without data", {0, 0, Fixed, Fixed}, TRtAxisScaling::Log, {}, 1, 10},
        {"fixed 0 to 0 on a linear axis", {0, 0, Fixed, Fixed}, TRtAxisScaling::Normal, {}, -1, 1},
        {"auto start below a fixed stop",
         {0, 1500, Auto, Fixed},
         TRtAxisScaling::Normal,
         Extent(20, 1000),
         0,
         1500},
        {"fixed start above all data",
         {5000, 0, Fixed, Auto},
         TRtAxisScaling::Normal,
         Extent(20, 1000),
         5000,
         any},
        {"one time value",
         {-90, 92, Auto, Auto},
         TRtAxisScaling::DateTime,
         Extent(45000.5, 45000.5),
         any,
         any},
        {"infinite data is ignored", {0, 10, Auto, Auto}, TRtAxisScaling::Normal, Extent(-Inf, Inf), 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses the same rounding mode and no zero origin, so only the range, scaling
        // and data vary.
        const ShownRange shown =
            ComputeShownRange(c.range, c.scaling, TRtAxisEndRounding::RndToMajorZoomToMinor, c.data, false);
        // These checks hold for every case, including no data, crosswise fixed ends and infinite
        // data.
        EXPECT_LT(shown.lower, shown.upper);
        EXPECT_TRUE(std::isfinite(shown.lower) && std::isfinite(shown.upper));
        // A log axis cannot show zero or negative values, so its lower end must stay above zero.
        if (c.scaling == TRtAxisScaling::Log) {
            EXPECT_GT(shown.lower, 0);
        }
        if (!std::isnan(c.lower)) {
            EXPECT_DOUBLE_EQ(shown.lower, c.lower);
        }
        if (!std::isnan(c.upper)) {
            EXPECT_DOUBLE_EQ(shown.upper, c.upper);
        }
    }
}

// With rounding off, auto-ranged ends still lie strictly outside the data, even when the data has
// no width, as for -5 to -5 and 0 to 0.
TEST(AxisAutoRange, AutoRangedEndsEncloseTheData) {
    struct Case {
        TRtAxisScaling scaling;
        double min, max;
    };
    const Case cases[] = {{TRtAxisScaling::Normal, 23.4, 987.6},
                          {TRtAxisScaling::Normal, -5, -5},
                          {TRtAxisScaling::Normal, 0, 0},
                          {TRtAxisScaling::Log, 3.3e-12, 4.4e-3},
                          {TRtAxisScaling::DateTime, 45000.25, 45007.75}};
    for (const Case& c : cases) {
        // The cases have no names, so the minimum identifies a failing one.
        SCOPED_TRACE(c.min);
        const ShownRange shown = ComputeShownRange({0, 10, Auto, Auto}, c.scaling, TRtAxisEndRounding::None,
                                                   Extent(c.min, c.max), false);
        EXPECT_LT(shown.lower, c.min);
        EXPECT_GT(shown.upper, c.max);
    }
}

// Data from 600 to 1000 lies wholly above zero, so only the zero-origin flag can bring the lower
// end down to exactly 0.
TEST(AxisAutoRange, ZeroOriginIncludesZero) {
    const ShownRange shown = ComputeShownRange({0, 10, Auto, Auto}, TRtAxisScaling::Normal,
                                               TRtAxisEndRounding::RndToMajor, Extent(600, 1000), true);
    EXPECT_EQ(shown.lower, 0);
    EXPECT_GE(shown.upper, 1000);
}

// Given the axis length and the pixels a symbol reaches from its centre, auto-ranged ends must
// leave at least that reach between each end and the outermost data value, without giving up
// decade ends on a rounded log axis.
TEST(AxisAutoRange, AutoRangedEndsKeepTheOutermostSymbolsWhole) {
    struct Case {
        const char* name;
        TRtAxisScaling scaling;
        TRtAxisEndRounding rounding;
        double min, max;
        double lengthPixels;
        bool zeroOrigin = false;
    };
    constexpr auto Rounded = TRtAxisEndRounding::RndToMajorZoomToMinor;
    constexpr auto Unrounded = TRtAxisEndRounding::None;
    const Case cases[] = {
        {"log, just above 1 atm down to a decade", TRtAxisScaling::Log, Rounded, 1e-10, 1.434, 319},
        {"log, on decades", TRtAxisScaling::Log, Rounded, 1e-10, 1, 319},
        {"log, just below and just above decades", TRtAxisScaling::Log, Rounded, 1.0001e-12, 9.99e-3, 319},
        {"log, one value on a decade", TRtAxisScaling::Log, Rounded, 1, 1, 319},
        {"log, a short axis", TRtAxisScaling::Log, Rounded, 1.2e-10, 0.9, 60},
        {"log, unrounded", TRtAxisScaling::Log, Unrounded, 1e-10, 1.434, 319},
        {"linear, on round numbers", TRtAxisScaling::Normal, Rounded, 0, 1000, 319},
        {"linear, a short axis", TRtAxisScaling::Normal, Rounded, 20, 900, 80},
        {"linear, unrounded", TRtAxisScaling::Normal, Unrounded, 20, 900, 80},
        {"linear, zero origin with data at zero", TRtAxisScaling::Normal, Rounded, 0, 900, 319, true},
        {"time, 26 s", TRtAxisScaling::DateTime, Rounded, 45426.9354, 45426.9354 + 26 / 86400.0, 190},
        {"time, one value", TRtAxisScaling::DateTime, Rounded, 45426.9354, 45426.9354, 169},
    };
    // One reach is used for every case, with lengths from 60 to 319 pixels.
    const double reach = 6.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownRange shown =
            ComputeShownRange({0, 10, Auto, Auto}, c.scaling, c.rounding, Extent(c.min, c.max), c.zeroOrigin,
                              {c.lengthPixels, reach});
        const bool log = c.scaling == TRtAxisScaling::Log;
        // Maps a value to its pixel offset from the lower end: the fraction of the log ratio on a
        // log axis, of the difference otherwise. For example, with 1e-11 to 1e-9 on 319 px, 1e-10
        // lands at 0.5 × 319 = 159.5 px.
        const auto pixel = [&](double v) {
            const double at = log ? std::log10(v / shown.lower) / std::log10(shown.upper / shown.lower)
                                  : (v - shown.lower) / (shown.upper - shown.lower);
            return at * c.lengthPixels;
        };
        // The 1e-6 pixel tolerance absorbs floating-point rounding of the margin.
        EXPECT_GE(pixel(c.min), reach - 1e-6);
        EXPECT_LE(pixel(c.max), c.lengthPixels - reach + 1e-6);
        // The margin must not break decade rounding: data up to 1.434 cannot end at 1.434 plus a
        // margin, but must end on a power of ten such as 10.
        if (log && c.rounding == Rounded) {
            EXPECT_DOUBLE_EQ(std::log10(shown.lower), std::round(std::log10(shown.lower)));
            EXPECT_DOUBLE_EQ(std::log10(shown.upper), std::round(std::log10(shown.upper)));
        }
        // The zero origin must survive the margin, so zero stays at or below the lower end.
        if (c.zeroOrigin) {
            EXPECT_LE(shown.lower, 0);
        }
    }
}
