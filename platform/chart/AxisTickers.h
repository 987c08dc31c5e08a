#pragma once
// QCustomPlot tickers for the kit's axes. Every one records its last major and minor step, which the
// scroll bar uses for its steps (QCustomPlot keeps the sub-tick count to itself).

#include <qcustomplot.h>

#include <QFont>
#include <QFontMetrics>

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
//
// The step is a clock step (1, 2, 5, 10, 15, 20 or 30 seconds or minutes, hours, days, weeks, months,
// years) chosen for the axis's length in pixels, not for a tick count: QCustomPlot's own choice can
// leave no tick at all in a short view. As many labels as fit with room between them, at least two
// whenever two fit, and never none.
class DayCountTicker : public QCPAxisTickerDateTime {
  public:
    DayCountTicker();

    // The axis as laid out: its length and how far beyond its lower and upper end a label may reach
    // before the plot's border cuts it, all in pixels along the axis, and the labels' font. Until this
    // is set, the step follows the tick count as in QCustomPlot.
    void SetLabelRoom(double axisPixels, double beyondLower, double beyondUpper, const QFont& font,
                      bool horizontal);

    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks, QVector<QString>* tickLabels) override;

    static double DaysToWallSeconds(double days);
    static double WallSecondsToDays(double seconds);

  protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

  private:
    // A step between ticks: a number of seconds from an origin, or a number of calendar months from
    // the first of a month (seconds then the shortest such stretch, for spacing).
    struct Step {
        double seconds;
        int months;   // 0: a fixed step of seconds
        int subTicks; // minor ticks between two major ones
        double origin = 0;
    };
    struct InView {
        int count = 0; // ticks within the range
        double first = 0;
        double last = 0;
    };
    enum class Choice { TickCount, Step, Single };

    InView TicksInView(const Step& step, const QCPRange& range) const;
    // Ticks within the range whose label the plot's border leaves whole.
    int LabelsInView(const InView& ticks, const QCPRange& range) const;
    double Pixels(double seconds, const QCPRange& range) const;

    double axisPixels_ = 0;
    double beyondLower_ = 0;
    double beyondUpper_ = 0;
    bool horizontal_ = true;
    QFont font_;
    QFontMetrics metrics_{font_};
    double labelExtent_ = 0; // along the axis, of a label in the current format
    Choice choice_ = Choice::TickCount;
    Step step_{1, 0, 4};
    double singleTick_ = 0;
};
