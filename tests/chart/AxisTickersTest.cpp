/*
 * Tests DayCountTicker on a time axis whose values are day counts from 30 December 1899 with the
 * time of day as a fraction. For each combination of start, span and axis size it generates ticks
 * and labels, measures every label with the font the ticker was given, and checks that at least
 * one label lies whole within the plot's border, two when two clock steps would fit, that no two
 * labels overlap, and that ticks fall on round times. Helpers convert between day counts,
 * wall-clock times and pixel positions on a given axis.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QTimeZone>
#include <cmath>
#include <string>
#include <vector>

#include "AxisTickers.h"

namespace {

constexpr double SecondsPerDay = 86400;

// Whole days from 30 December 1899 plus the time of day as a fraction: 12:00:00 adds 0.5, 06:00:00
// adds 0.25.
double DayCount(const QDate& date, int hours, int minutes, double seconds) {
    return double(QDate(1899, 12, 30).daysTo(date)) + (hours * 3600 + minutes * 60 + seconds) / SecondsPerDay;
}

// The wall time is read as UTC so a local time zone does not shift the time of day that the
// round-time checks look at; milliseconds are rounded to absorb floating-point error in the day
// fraction.
QDateTime WallTime(double days) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(DayCountTicker::DaysToWallSeconds(days) * 1000),
                                          QTimeZone::utc());
}

// The same font goes to SetLabelRoom and to the metrics, so measured widths match those the ticker
// planned with.
QFont NumbersFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(12);
    font.setBold(true);
    return font;
}

struct Axis {
    double pixels;
    double beyondLower; // room for a label beyond each end
    double beyondUpper;
};

// Linear position from the lower end, with the range spread over the axis' pixels.
double Pixel(double days, const QCPRange& range, const Axis& axis) {
    return (days - range.lower) / range.size() * axis.pixels;
}

// A label is centred on its tick and is whole when both edges stay inside the axis plus the margin
// beyond that end, narrowed by slack. With 169 px and 60 px beyond the lower end, a 50 px label at
// pixel 0 spans -25 to 25 and is whole.
bool LabelWhole(double days, double width, const QCPRange& range, const Axis& axis, double slack) {
    const double at = Pixel(days, range, axis);
    return at - width / 2 >= -axis.beyondLower + slack &&
           at + width / 2 <= axis.pixels + axis.beyondUpper - slack;
}

// Whether two labels a clock step apart (1 s to a day, on whole multiples of it) would fit into the view:
// both whole and at least a few pixels apart.
bool TwoClockStepsFit(const QCPRange& range, const Axis& axis, double labelWidth) {
    // Candidate steps in seconds, from 1 s to a day, each a whole divisor of a minute, an hour or
    // a day.
    const double steps[] = {1,   2,   5,    10,   15,   20,   30,    60,    120,   300,
                            600, 900, 1200, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    for (double seconds : steps) {
        const double step = seconds / SecondsPerDay;
        // Steps that put neighbouring labels closer than the label width plus 8 px would overlap,
        // so they are skipped.
        if (Pixel(range.lower + step, range, axis) < labelWidth + 8)
            continue;
        int whole = 0;
        // Counts the multiples of the step inside the range, starting at the first multiple at or
        // above the lower end.
        for (double k = std::ceil(range.lower / step); k * step <= range.upper; ++k)
            whole += LabelWhole(k * step, labelWidth, range, axis, 2);
        if (whole >= 2)
            return true;
    }
    return false;
}

} // namespace

TEST(DayCountTicker, LabelsEveryViewWithoutOverlapAsManyAsFitAndOnRoundTimes) {
    const QDate date(2024, 5, 14);
    // Starts off round times, two seconds before a year's end and on 28 February of a leap year,
    // so steps must cross minute, day, month and year boundaries.
    const double starts[] = {DayCount(date, 22, 27, 1.7), DayCount(QDate(2024, 12, 31), 23, 59, 58),
                             DayCount(QDate(2024, 2, 28), 0, 0, 0),
                             DayCount(QDate(2025, 3, 30), 11, 59, 47.3)};
    std::vector<double> spans; // 1 s to seven weeks, a quarter more each
    // Each span is 1.25 times the previous: 1, 1.25, 1.5625 s and so on, up to just under 50 days.
    for (double seconds = 1; seconds < 50 * SecondsPerDay; seconds *= 1.25)
        spans.push_back(seconds);
    // From an axis at the window's default size to a wide one; the labels may reach into the margins.
    const Axis axes[] = {{169, 60, 70}, {190, 83, 50},  {245, 60, 70}, {266, 83, 90},
                         {505, 83, 90}, {1000, 60, 70}, {1800, 83, 90}};
    const QFontMetrics metrics(NumbersFont());
    for (double start : starts)
        for (double seconds : spans)
            for (const Axis& axis : axes) {
                SCOPED_TRACE(WallTime(start).toString(Qt::ISODate).toStdString() + " + " +
                             std::to_string(seconds) + " s on " + std::to_string(int(axis.pixels)) + " px");
                RecordingTicker<DayCountTicker> ticker;
                ticker.SetLabelRoom(axis.pixels, axis.beyondLower, axis.beyondUpper, NumbersFont(), true);
                const QCPRange range(start, start + seconds / SecondsPerDay);
                QVector<double> ticks;
                QVector<double> subTicks;
                QVector<QString> labels;
                ticker.generate(range, QLocale::c(), 'g', 6, ticks, &subTicks, &labels);
                // Every tick needs a label, since the loop below indexes labels by tick.
                ASSERT_EQ(ticks.size(), labels.size());

                std::vector<double> shown; // ticks whose label the plot's border leaves whole
                double width = 0;
                for (int i = 0; i < ticks.size(); ++i) {
                    // Label widths are measured as a centred, unclipped text would be drawn; the
                    // widest sets the spacing checked below.
                    const double labelWidth =
                        metrics.boundingRect(QRect(), Qt::TextDontClip | Qt::AlignHCenter, labels[i]).width();
                    width = std::max(width, labelWidth);
                    if (LabelWhole(ticks[i], labelWidth, range, axis, 0))
                        shown.push_back(ticks[i]);
                }
                ASSERT_GE(shown.size(), 1u);
                // A second whole label is only demanded where some clock step would make room for
                // two.
                if (TwoClockStepsFit(range, axis, width)) {
                    EXPECT_GE(shown.size(), 2u);
                }
                // Spacing is checked for every tick, whole or not, so no two labels overlap
                // anywhere.
                for (int i = 1; i < ticks.size(); ++i)
                    EXPECT_GE(Pixel(ticks[i], range, axis) - Pixel(ticks[i - 1], range, axis), width + 1);
                // Round times: a step within a day divides the time of day, longer ones start at midnight.
                if (ticks.size() >= 2) {
                    // The step comes from the first two ticks in milliseconds, rounded. For a 15 s
                    // step, 15000 ms: a tick at 22:27:15 is 80835000 ms into the day, and 80835000
                    // % 15000 is 0.
                    const qint64 stepMs = std::llround((ticks[1] - ticks[0]) * SecondsPerDay * 1000);
                    for (double tick : ticks) {
                        const QTime time = WallTime(tick).time();
                        if (stepMs < qint64(SecondsPerDay * 1000))
                            EXPECT_EQ(time.msecsSinceStartOfDay() % stepMs, 0)
                                << time.toString().toStdString();
                        else
                            EXPECT_EQ(time, QTime(0, 0));
                    }
                }
            }
}
