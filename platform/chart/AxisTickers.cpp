#include "AxisTickers.h"

#include <QDate>
#include <algorithm>
#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400.0;
constexpr double UnixEpochInDays = 25569.0; // 1970-01-01 as a day count
constexpr double Minute = 60;
constexpr double Hour = 3600;
constexpr double Day = SecondsPerDay;
constexpr double Week = 7 * Day;
// Month steps are spaced by their shortest stretch (28 days for one month): labels are never closer.
constexpr double Year = 365 * Day;
constexpr double FirstMonday = 4 * Day; // 1970-01-05: weeks start on Mondays
constexpr double MinLabelGap = 4;       // pixels between two labels at the least

const QDate UnixEpoch(1970, 1, 1);

// Months counted from January of year 0, for whole-month steps.
int MonthIndex(const QDate& date) {
    return date.year() * 12 + date.month() - 1;
}

int FloorDiv(int a, int b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

QDate WallDate(double seconds) {
    return UnixEpoch.addDays(qint64(std::floor(seconds / SecondsPerDay)));
}

double MonthStart(int index) {
    return double(UnixEpoch.daysTo(QDate(FloorDiv(index, 12), index - FloorDiv(index, 12) * 12 + 1, 1))) *
           SecondsPerDay;
}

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

void DayCountTicker::SetLabelRoom(double axisPixels, double beyondLower, double beyondUpper,
                                  const QFont& font, bool horizontal) {
    axisPixels_ = axisPixels;
    beyondLower_ = beyondLower;
    beyondUpper_ = beyondUpper;
    horizontal_ = horizontal;
    if (font != font_) {
        font_ = font;
        metrics_ = QFontMetrics(font);
    }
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
    if (axisPixels_ > 0) {
        // Every label of a format is as wide as any other (the digits are); QCustomPlot measures in a
        // font a twentieth of a point larger, hence a pixel either side.
        const QRect bounds =
            metrics_.boundingRect(QRect(), Qt::TextDontClip | Qt::AlignHCenter,
                                  getTickLabel(seconds.lower, locale, formatChar, precision));
        labelExtent_ = (horizontal_ ? bounds.width() : bounds.height()) + 2;
    }
    QCPAxisTickerDateTime::generate(seconds, locale, formatChar, precision, ticks, subTicks, tickLabels);
    for (double& tick : ticks)
        tick = WallSecondsToDays(tick);
    if (subTicks)
        for (double& tick : *subTicks)
            tick = WallSecondsToDays(tick);
}

double DayCountTicker::Pixels(double seconds, const QCPRange& range) const {
    return seconds / range.size() * axisPixels_;
}

DayCountTicker::InView DayCountTicker::TicksInView(const Step& step, const QCPRange& range) const {
    InView view;
    if (step.months == 0) {
        const double first = std::ceil((range.lower - step.origin) / step.seconds);
        const double last = std::floor((range.upper - step.origin) / step.seconds);
        if (last < first)
            return view;
        view.count = int(std::min(last - first + 1, 1e6));
        view.first = step.origin + first * step.seconds;
        view.last = step.origin + last * step.seconds;
        return view;
    }
    const QDate lowerDate = WallDate(range.lower);
    const QDate upperDate = WallDate(range.upper);
    if (!lowerDate.isValid() || !upperDate.isValid())
        return view;
    int first = MonthIndex(lowerDate);
    if (MonthStart(first) < range.lower)
        ++first;
    first = -FloorDiv(-first, step.months) * step.months;
    const int last = FloorDiv(MonthIndex(upperDate), step.months) * step.months;
    if (last < first)
        return view;
    view.count = (last - first) / step.months + 1;
    view.first = MonthStart(first);
    view.last = MonthStart(last);
    return view;
}

int DayCountTicker::LabelsInView(const InView& ticks, const QCPRange& range) const {
    const auto whole = [&](double tick) {
        const double at = Pixels(tick - range.lower, range);
        return at - labelExtent_ / 2 >= -beyondLower_ && at + labelExtent_ / 2 <= axisPixels_ + beyondUpper_;
    };
    int labels = ticks.count;
    if (labels > 0 && !whole(ticks.first))
        --labels;
    if (ticks.count > 1 && !whole(ticks.last))
        --labels;
    return labels;
}

double DayCountTicker::getTickStep(const QCPRange& range) {
    // clang-format off
    static constexpr Step Steps[] = {
        {0.001, 0, 4}, {0.002, 0, 3}, {0.005, 0, 4}, {0.01, 0, 4}, {0.02, 0, 3}, {0.05, 0, 4},
        {0.1, 0, 4}, {0.2, 0, 3}, {0.5, 0, 4},
        {1, 0, 4}, {2, 0, 3}, {5, 0, 4}, {10, 0, 4}, {15, 0, 2}, {20, 0, 3}, {30, 0, 2},
        {Minute, 0, 3}, {2 * Minute, 0, 3}, {5 * Minute, 0, 4}, {10 * Minute, 0, 4}, {15 * Minute, 0, 2},
        {20 * Minute, 0, 3}, {30 * Minute, 0, 2},
        {Hour, 0, 3}, {2 * Hour, 0, 3}, {3 * Hour, 0, 2}, {6 * Hour, 0, 5}, {12 * Hour, 0, 3},
        {Day, 0, 3}, {2 * Day, 0, 1}, {Week, 0, 6, FirstMonday}, {2 * Week, 0, 1, FirstMonday},
        {28 * Day, 1, 3}, {59 * Day, 2, 1}, {89 * Day, 3, 2}, {181 * Day, 6, 5},
        {Year, 12, 3}, {2 * Year, 24, 1}, {5 * Year, 60, 4}, {10 * Year, 120, 4}, {20 * Year, 240, 3},
        {50 * Year, 600, 4}, {100 * Year, 1200, 4},
    };
    // clang-format on
    const double span = range.size();
    if (!(axisPixels_ > 0) || !(span > 0)) {
        choice_ = Choice::TickCount;
        return QCPAxisTickerDateTime::getTickStep(range);
    }
    // Prefer labels a quarter of a label apart; closer only when that gives two instead of one.
    const double tight = labelExtent_ + MinLabelGap;
    const double comfortable = labelExtent_ + std::max(MinLabelGap, labelExtent_ / 4);
    const Step* comfortableTwo = nullptr;
    const Step* tightTwo = nullptr; // the widest
    const Step* one = nullptr;      // the narrowest
    for (const Step& step : Steps) {
        // From here on at most one tick lies in view, and there is one already.
        if (one && step.seconds > span)
            break;
        const double spacing = Pixels(step.seconds, range);
        // A range twice the step holds two ticks or more, whose labels would overlap.
        if (spacing < tight && 2 * step.seconds <= span)
            continue;
        const InView ticks = TicksInView(step, range);
        const int labels = LabelsInView(ticks, range);
        if (labels >= 2 && spacing >= comfortable) {
            comfortableTwo = &step;
            break;
        }
        if (labels >= 2 && spacing >= tight)
            tightTwo = &step;
        if (!one && labels >= 1 && (spacing >= tight || ticks.count == 1))
            one = &step;
    }
    if (const Step* chosen = comfortableTwo ? comfortableTwo : tightTwo ? tightTwo : one) {
        choice_ = Choice::Step;
        step_ = *chosen;
        return chosen->seconds;
    }
    // No step leaves a label whole where its ticks fall (an axis hardly longer than a label): one tick,
    // the roundest time near the middle whose label fits, or the middle itself.
    choice_ = Choice::Single;
    singleTick_ = range.center();
    const double middle = range.center();
    for (const Step& step : Steps) {
        if (step.months != 0 || step.seconds > span)
            break;
        const double tick = step.origin + std::round((middle - step.origin) / step.seconds) * step.seconds;
        if (range.contains(tick) && LabelsInView({1, tick, tick}, range) == 1)
            singleTick_ = tick;
    }
    return span;
}

int DayCountTicker::getSubTickCount(double tickStep) {
    switch (choice_) {
    case Choice::Step:
        return step_.subTicks;
    case Choice::Single:
        return 0;
    case Choice::TickCount:
        break;
    }
    return QCPAxisTickerDateTime::getSubTickCount(tickStep);
}

QVector<double> DayCountTicker::createTickVector(double tickStep, const QCPRange& range) {
    switch (choice_) {
    case Choice::TickCount:
        return QCPAxisTickerDateTime::createTickVector(tickStep, range);
    case Choice::Single:
        return {singleTick_};
    case Choice::Step:
        break;
    }
    // One tick beyond each end, so that minor ticks reach the ends; QCustomPlot trims the rest.
    QVector<double> ticks;
    if (step_.months == 0) {
        const double first = std::floor((range.lower - step_.origin) / step_.seconds);
        const double last = std::ceil((range.upper - step_.origin) / step_.seconds);
        for (double k = first; k <= last; ++k)
            ticks.append(step_.origin + k * step_.seconds);
        return ticks;
    }
    const QDate lowerDate = WallDate(range.lower);
    const QDate upperDate = WallDate(range.upper);
    if (!lowerDate.isValid() || !upperDate.isValid())
        return ticks;
    const int first = FloorDiv(MonthIndex(lowerDate), step_.months) * step_.months;
    const int last = -FloorDiv(-(MonthIndex(upperDate) + 1), step_.months) * step_.months;
    for (int index = first; index <= last; index += step_.months)
        ticks.append(MonthStart(index));
    return ticks;
}
