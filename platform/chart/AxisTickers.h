#pragma once
// QCustomPlot tickers for the kit's axes. Every one records its last major and minor step, which the
// scroll bar uses for its steps (QCustomPlot keeps the sub-tick count to itself).

#include <qcustomplot.h>

class TickStepRecorder {
  public:
    virtual ~TickStepRecorder() = default;
    double MajorStep() const { return majorStep_; }
    double MinorStep() const { return minorStep_; }

  protected:
    void Record(const QVector<double>& ticks, const QVector<double>* subTicks);

  private:
    double majorStep_ = 0;
    double minorStep_ = 0;
};

template <class Base> class RecordingTicker : public Base, public TickStepRecorder {
  public:
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override {
        Base::generate(range, locale, formatChar, precision, ticks, subTicks, tickLabels);
        Record(ticks, subTicks);
    }
};

// The day-count date-time (days since 1899-12-30, local wall time). The count is wall time already,
// so it is handed to QCustomPlot's date-time ticker as seconds of a UTC clock: labels show the local
// date and time without any time-zone conversion, and days with a clock change stay 24 hours long.
class DayCountTicker : public QCPAxisTickerDateTime {
  public:
    DayCountTicker();
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

    static double DaysToWallSeconds(double days);
    static double WallSecondsToDays(double seconds);
};
