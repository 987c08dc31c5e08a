#include "AxisTickers.h"

#include <cmath>

namespace {
constexpr double SecondsPerDay = 86400.0;
constexpr double UnixEpochInDays = 25569.0; // 1970-01-01 as a day count
} // namespace

void TickStepRecorder::Record(const QVector<double>& ticks, const QVector<double>* subTicks) {
    if (ticks.size() < 2)
        return;
    majorStep_ = std::abs(ticks[1] - ticks[0]);
    const int perInterval = subTicks ? int(subTicks->size() / (ticks.size() - 1)) : 0;
    minorStep_ = majorStep_ / (perInterval + 1);
}

DayCountTicker::DayCountTicker() {
    setDateTimeSpec(Qt::UTC);
}

double DayCountTicker::DaysToWallSeconds(double days) {
    return (days - UnixEpochInDays) * SecondsPerDay;
}

double DayCountTicker::WallSecondsToDays(double seconds) {
    return seconds / SecondsPerDay + UnixEpochInDays;
}

void DayCountTicker::generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                              QVector<double>& ticks, QVector<double>* subTicks,
                              QVector<QString>* tickLabels) {
    const QCPRange seconds(DaysToWallSeconds(range.lower), DaysToWallSeconds(range.upper));
    const double span = seconds.size();
    // Times for a short view, the date under them once the view covers days.
    if (span < 20)
        setDateTimeFormat(QStringLiteral("hh:mm:ss.zzz\nyyyy-MM-dd"));
    else if (span < 4 * SecondsPerDay)
        setDateTimeFormat(QStringLiteral("hh:mm:ss\nyyyy-MM-dd"));
    else if (span < 60 * SecondsPerDay)
        setDateTimeFormat(QStringLiteral("hh:mm\nyyyy-MM-dd"));
    else
        setDateTimeFormat(QStringLiteral("yyyy-MM-dd"));
    QCPAxisTickerDateTime::generate(seconds, locale, formatChar, precision, ticks, subTicks, tickLabels);
    for (double& tick : ticks)
        tick = WallSecondsToDays(tick);
    if (subTicks)
        for (double& tick : *subTicks)
            tick = WallSecondsToDays(tick);
}
