#pragma once
// The chart kit's enumerations and small value types, shared by the graph, its axes and series.

#include <QFlags>

enum class TRtAxisPosition { Bottom, Left, Right, Top };

enum class TRtAxisScaling {
    Normal,  // linear
    Log,     // logarithmic; values <= 0 are not drawn
    DateTime // day-count date-time (days since 1899-12-30, local time), labelled as dates and times
};

// How one end of an axis range is found.
enum class TRtAxisEnd {
    AutoRange, // follows the data of the series drawn on the axis
    Fixed      // keeps Start or Stop
};

// Whether auto-ranged ends are widened to tick steps.
enum class TRtAxisEndRounding { None, RndToMajor, RndToMinor, RndToMajorZoomToMinor };

enum class TRtMajorGridMode { AtLabel, AtMajorTick };

enum class TRtSmoothingMode { Default, HighSpeed, HighQuality, None, AntiAlias };

enum class TRtSymbolShape { None, Circle, Square, Diamond, TriangleUp, TriangleDown, Cross, Plus, Star };

// AsStack keeps every zoom step; Single keeps only the view before the first one.
enum class TRtZoomBufferType { AsStack, Single };

enum class TRtScrollIncrement { MinorTick, MajorTick, Page };

// A mouse button with the keys held, as the zoom settings name them ([ssShift, ssLeft]).
enum class TRtShift : unsigned {
    Shift = 0x01,
    Alt = 0x02,
    Ctrl = 0x04,
    Left = 0x08,
    Right = 0x10,
    Middle = 0x20
};
Q_DECLARE_FLAGS(TRtShiftState, TRtShift)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRtShiftState)

// Tick spacing as the axis stores it: label, major and minor step; all 0 means "none stored".
struct TRtTickParts {
    double Label = 0;
    double Major = 0;
    double Minor = 0;
    bool operator==(const TRtTickParts&) const = default;
};
