#pragma once
// The range an axis shows: Fixed ends from Start and Stop, AutoRange ends from the data, and a
// sensible range whatever the inputs (no data, one value, 0 on a log axis, Start = Stop).

#include <limits>

#include "RtAxis.h"

struct DataExtent {
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
    bool Valid() const { return min <= max; }
    void Include(double low, double high) {
        if (low < min)
            min = low;
        if (high > max)
            max = high;
    }
};

struct ShownRange {
    double lower;
    double upper;
};

// The axis in pixels, and how far a point's symbol reaches out from its centre: an auto-ranged end
// keeps the whole symbol of the data's outermost points inside the data area.
struct EdgeRoom {
    double lengthPixels = 0;
    double symbolReachPixels = 0;
};

// data: the extent of the series on the axis; for a log axis only of their positive values.
ShownRange ComputeShownRange(const TRtAxisRange& range, TRtAxisScaling scaling, TRtAxisEndRounding rounding,
                             const DataExtent& data, bool zeroOrigin, const EdgeRoom& room = {});
