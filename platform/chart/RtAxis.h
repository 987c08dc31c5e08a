#pragma once
// TRtAxis: one axis of a TRtGraph2D, drawn along one edge of the data area.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include "RtChartTypes.h"

class QCPAxis;
class TRtGraph2D;

// The settings kept per axis; those that QCustomPlot can show cheaply are honoured (tick lengths, line
// widths, tick direction, visibility of numbers and caption, label distance), the others are stored.
struct TRtAxisSettings {
    TRtTickParts TickParts;
    TRtAxisEndRounding EndRounding = TRtAxisEndRounding::RndToMajorZoomToMinor;
    bool AutoTickParts = true;
    TRtMajorGridMode MajorGridMode = TRtMajorGridMode::AtLabel;
    bool NumbersVisible = true;
    bool CaptionVisible = true;
    bool CaptionHorizontalOnVerticalAxis = false;
    int ExtraDigits = 0;
    double MaxForExtraExponent = 1000;
    double MinForExtraExponent = 0.001;
    int DistanceAxisExtraExponent = 10;
    double LabelDistanceFactor = 1;
    int TickLength = 6;       // minor ticks, pixels
    int MajorTickLength = 10; // pixels
    double AxisLineWidth = 1;
    double TickLineWidth = 1;
    bool TicksPointToData = false;
    bool Twisted = false;
    bool IsSlaveAxis = false;
    double SlaveSlope = 1;
    bool ArrowPoint = false;
};

// The part of an axis that zooming, panning, the settings dialog and undo change.
struct TRtAxisRange {
    double Start = 0;
    double Stop = 10;
    TRtAxisEnd StartEnd = TRtAxisEnd::AutoRange;
    TRtAxisEnd StopEnd = TRtAxisEnd::AutoRange;
    bool operator==(const TRtAxisRange&) const = default;
};

class TRtAxis : public QObject {
    Q_OBJECT
  public:
    // The graph owns the axis.
    explicit TRtAxis(TRtGraph2D* graph);
    ~TRtAxis() override;

    TRtGraph2D* Graph() const { return graph_; }

    TRtAxisPosition Position() const { return position_; }
    void SetPosition(TRtAxisPosition position);
    TRtAxisScaling Scaling() const { return scaling_; }
    void SetScaling(TRtAxisScaling scaling);
    bool IsHorizontal() const {
        return position_ == TRtAxisPosition::Bottom || position_ == TRtAxisPosition::Top;
    }

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QColor CaptionColor() const { return captionColor_; }
    void SetCaptionColor(const QColor& color);
    QFont CaptionFont() const { return captionFont_; }
    void SetCaptionFont(const QFont& font);
    QColor NumbersColor() const { return numbersColor_; }
    void SetNumbersColor(const QColor& color);
    QFont NumbersFont() const { return numbersFont_; }
    void SetNumbersFont(const QFont& font);
    // The axis line and its ticks.
    QColor LineColor() const { return lineColor_; }
    void SetLineColor(const QColor& color);

    // The stored range and the range mode of each end. A Fixed end shows Start or Stop; an AutoRange
    // end follows the data of the series drawn on the axis.
    double Start() const { return range_.Start; }
    void SetStart(double value);
    double Stop() const { return range_.Stop; }
    void SetStop(double value);
    TRtAxisEnd StartEnd() const { return range_.StartEnd; }
    void SetStartEnd(TRtAxisEnd mode);
    TRtAxisEnd StopEnd() const { return range_.StopEnd; }
    void SetStopEnd(TRtAxisEnd mode);
    const TRtAxisRange& Range() const { return range_; }
    void SetRange(const TRtAxisRange& range);

    // The range shown at the last redraw (after auto-ranging).
    double ViewStart() const { return viewStart_; }
    double ViewStop() const { return viewStop_; }

    // Repaints the chart now.
    void Refresh();

    const TRtAxisSettings& Settings() const { return settings_; }
    void SetSettings(const TRtAxisSettings& settings);
    TRtTickParts TickParts() const { return settings_.TickParts; }
    void SetTickParts(const TRtTickParts& parts);
    TRtAxisEndRounding EndRounding() const { return settings_.EndRounding; }
    void SetEndRounding(TRtAxisEndRounding rounding);
    bool AutoTickParts() const { return settings_.AutoTickParts; }
    void SetAutoTickParts(bool on);
    TRtMajorGridMode MajorGridMode() const { return settings_.MajorGridMode; }
    void SetMajorGridMode(TRtMajorGridMode mode);
    bool NumbersVisible() const { return settings_.NumbersVisible; }
    void SetNumbersVisible(bool on);
    bool CaptionVisible() const { return settings_.CaptionVisible; }
    void SetCaptionVisible(bool on);
    bool CaptionHorizontalOnVerticalAxis() const { return settings_.CaptionHorizontalOnVerticalAxis; }
    void SetCaptionHorizontalOnVerticalAxis(bool on);
    int ExtraDigits() const { return settings_.ExtraDigits; }
    void SetExtraDigits(int digits);
    double MaxForExtraExponent() const { return settings_.MaxForExtraExponent; }
    void SetMaxForExtraExponent(double value);
    double MinForExtraExponent() const { return settings_.MinForExtraExponent; }
    void SetMinForExtraExponent(double value);
    int DistanceAxisExtraExponent() const { return settings_.DistanceAxisExtraExponent; }
    void SetDistanceAxisExtraExponent(int pixels);
    double LabelDistanceFactor() const { return settings_.LabelDistanceFactor; }
    void SetLabelDistanceFactor(double factor);
    int TickLength() const { return settings_.TickLength; }
    void SetTickLength(int pixels);
    int MajorTickLength() const { return settings_.MajorTickLength; }
    void SetMajorTickLength(int pixels);
    double AxisLineWidth() const { return settings_.AxisLineWidth; }
    void SetAxisLineWidth(double width);
    double TickLineWidth() const { return settings_.TickLineWidth; }
    void SetTickLineWidth(double width);
    bool TicksPointToData() const { return settings_.TicksPointToData; }
    void SetTicksPointToData(bool on);
    bool Twisted() const { return settings_.Twisted; }
    void SetTwisted(bool on);
    bool IsSlaveAxis() const { return settings_.IsSlaveAxis; }
    void SetIsSlaveAxis(bool on);
    double SlaveSlope() const { return settings_.SlaveSlope; }
    void SetSlaveSlope(double slope);
    bool ArrowPoint() const { return settings_.ArrowPoint; }
    void SetArrowPoint(bool on);

    // The QCustomPlot axis that draws this one (replaced when the position changes).
    QCPAxis* PlotAxis() const;

  signals:
    // The QCustomPlot axis was replaced (a new position).
    void PlotAxisChanged();

  private:
    friend class TRtGraph2D;
    void ApplyStyle();
    void ApplyScaling();
    void SetRangeSilently(const TRtAxisRange& range) { range_ = range; }
    void SetViewRange(double start, double stop);
    void Changed();

    TRtGraph2D* graph_;
    QPointer<QCPAxis> plotAxis_;
    TRtAxisPosition position_ = TRtAxisPosition::Bottom;
    TRtAxisScaling scaling_ = TRtAxisScaling::Normal;
    QString caption_;
    QColor captionColor_ = Qt::black;
    QFont captionFont_;
    QColor numbersColor_ = Qt::black;
    QFont numbersFont_;
    QColor lineColor_ = Qt::black;
    TRtAxisRange range_;
    double viewStart_ = 0;
    double viewStop_ = 10;
    TRtAxisSettings settings_;
};
