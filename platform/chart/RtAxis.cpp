/*
 * TRtAxis ties one axis of a TRtGraph2D to a QCustomPlot axis it adds to the plot's axis rect. The
 * constructor creates that axis, installs a ticker for the scaling, pushes the style and then
 * registers with the graph. Setters store their value, reapply the ticker or the style where it
 * matters, and ask the graph to queue a refresh through Changed. A position change swaps in a new
 * QCPAxis and signals PlotAxisChanged before the old one is removed. Range setters only store
 * values; the range actually shown reaches the QCPAxis through SetViewRange.
 */
#include "RtAxis.h"

#include <qcustomplot.h>

#include "AxisTickers.h"
#include "RtGraph2D.h"
#include "RtPlotWidget.h"

namespace {

// Bottom falls out of the switch, as does any value outside the four, so both give atBottom.
QCPAxis::AxisType ToPlotAxisType(TRtAxisPosition position) {
    switch (position) {
    case TRtAxisPosition::Left:
        return QCPAxis::atLeft;
    case TRtAxisPosition::Right:
        return QCPAxis::atRight;
    case TRtAxisPosition::Top:
        return QCPAxis::atTop;
    case TRtAxisPosition::Bottom:
        break;
    }
    return QCPAxis::atBottom;
}

} // namespace

// The QCPAxis must exist before ApplyScaling and ApplyStyle, because both return early while
// plotAxis_ is null. The graph is told last, so it sees an axis that is already styled; position_
// still holds its default, Bottom, here.
TRtAxis::TRtAxis(TRtGraph2D* graph) : QObject(graph), graph_(graph) {
    plotAxis_ = graph_->plot_->axisRect()->addAxis(ToPlotAxisType(position_));
    ApplyScaling();
    ApplyStyle();
    graph_->AxisCreated(this);
}

TRtAxis::~TRtAxis() {
    graph_->AxisDestroyed(this);
}

QCPAxis* TRtAxis::PlotAxis() const {
    return plotAxis_.data();
}

// Only queues a refresh on the graph; Refresh below asks the graph to repaint directly instead.
void TRtAxis::Changed() {
    graph_->QueueRefresh();
}

void TRtAxis::SetPosition(TRtAxisPosition position) {
    // Setting the same position again returns here, so no new QCPAxis is created.
    if (position == position_)
        return;
    position_ = position;
    // QCustomPlot fixes an axis to its side: draw with a new one and move the series over.
    QCPAxis* old = plotAxis_;
    // The new axis is added and styled before the old one is removed. PlotAxisChanged is emitted
    // while the old axis still exists, so listeners can move series from it to PlotAxis().
    plotAxis_ = graph_->plot_->axisRect()->addAxis(ToPlotAxisType(position_));
    ApplyScaling();
    ApplyStyle();
    emit PlotAxisChanged();
    if (old)
        graph_->plot_->axisRect()->removeAxis(old);
    // Grids are applied only after the old axis is gone.
    graph_->ApplyGrids();
    Changed();
}

void TRtAxis::SetScaling(TRtAxisScaling scaling) {
    if (scaling == scaling_)
        return;
    scaling_ = scaling;
    ApplyScaling();
    Changed();
}

// Each scaling installs a new ticker wrapped in RecordingTicker, so the last major and minor step
// stay readable after every generate call. The DateTime branch sets no number format or precision.
void TRtAxis::ApplyScaling() {
    if (!plotAxis_)
        return;
    switch (scaling_) {
    case TRtAxisScaling::Normal:
        plotAxis_->setScaleType(QCPAxis::stLinear);
        plotAxis_->setTicker(QSharedPointer<QCPAxisTicker>(new RecordingTicker<QCPAxisTicker>));
        plotAxis_->setNumberFormat(QStringLiteral("g"));
        break;
    case TRtAxisScaling::Log:
        plotAxis_->setScaleType(QCPAxis::stLogarithmic);
        plotAxis_->setTicker(QSharedPointer<QCPAxisTicker>(new RecordingTicker<QCPAxisTickerLog>));
        plotAxis_->setNumberFormat(QStringLiteral("eb"));
        plotAxis_->setNumberPrecision(0);
        break;
    case TRtAxisScaling::DateTime:
        plotAxis_->setScaleType(QCPAxis::stLinear);
        plotAxis_->setTicker(QSharedPointer<QCPAxisTicker>(new RecordingTicker<DayCountTicker>));
        break;
    }
}

// Every style setter calls this whole method, which pushes all the visual state again rather than
// only the changed field.
void TRtAxis::ApplyStyle() {
    if (!plotAxis_)
        return;
    QCPAxis* axis = plotAxis_;
    // A second axis on a side gets half-bar ends from QCustomPlot; this kit draws plain lines.
    axis->setLowerEnding(QCPLineEnding::esNone);
    axis->setUpperEnding(settings_.ArrowPoint ? QCPLineEnding::esSpikeArrow : QCPLineEnding::esNone);
    axis->setLabel(settings_.CaptionVisible ? caption_ : QString());
    axis->setLabelColor(captionColor_);
    axis->setLabelFont(captionFont_);
    axis->setSelectedLabelFont(captionFont_);
    axis->setTickLabels(settings_.NumbersVisible);
    axis->setTickLabelColor(numbersColor_);
    axis->setTickLabelFont(numbersFont_);
    axis->setSelectedTickLabelFont(numbersFont_);
    axis->setBasePen(QPen(lineColor_, settings_.AxisLineWidth));
    axis->setTickPen(QPen(lineColor_, settings_.TickLineWidth));
    axis->setSubTickPen(QPen(lineColor_, settings_.TickLineWidth));
    if (settings_.TicksPointToData) {
        // QCustomPlot takes the inside length first, so TicksPointToData draws ticks toward the
        // data area and otherwise away from it.
        axis->setTickLength(settings_.MajorTickLength, 0);
        axis->setSubTickLength(settings_.TickLength, 0);
    } else {
        axis->setTickLength(0, settings_.MajorTickLength);
        axis->setSubTickLength(0, settings_.TickLength);
    }
    // The padding is 5 pixels scaled and rounded: a factor of 1.5 gives qRound(7.5) = 8.
    axis->setLabelPadding(qRound(5 * settings_.LabelDistanceFactor));
}

void TRtAxis::SetCaption(const QString& caption) {
    caption_ = caption;
    ApplyStyle();
    Changed();
}

void TRtAxis::SetCaptionColor(const QColor& color) {
    captionColor_ = color;
    ApplyStyle();
    Changed();
}

void TRtAxis::SetCaptionFont(const QFont& font) {
    captionFont_ = font;
    ApplyStyle();
    Changed();
}

void TRtAxis::SetNumbersColor(const QColor& color) {
    numbersColor_ = color;
    ApplyStyle();
    Changed();
}

void TRtAxis::SetNumbersFont(const QFont& font) {
    numbersFont_ = font;
    ApplyStyle();
    Changed();
}

void TRtAxis::SetLineColor(const QColor& color) {
    lineColor_ = color;
    ApplyStyle();
    Changed();
}

// The range setters only store values and queue a refresh; none of them touches the QCPAxis.
void TRtAxis::SetStart(double value) {
    range_.Start = value;
    Changed();
}

void TRtAxis::SetStop(double value) {
    range_.Stop = value;
    Changed();
}

void TRtAxis::SetStartEnd(TRtAxisEnd mode) {
    range_.StartEnd = mode;
    Changed();
}

void TRtAxis::SetStopEnd(TRtAxisEnd mode) {
    range_.StopEnd = mode;
    Changed();
}

void TRtAxis::SetRange(const TRtAxisRange& range) {
    range_ = range;
    Changed();
}

// Writes straight to the QCPAxis and does not call Changed, so it queues no refresh of its own.
void TRtAxis::SetViewRange(double start, double stop) {
    viewStart_ = start;
    viewStop_ = stop;
    if (plotAxis_)
        plotAxis_->setRange(start, stop);
}

void TRtAxis::Refresh() {
    graph_->Refresh();
}

void TRtAxis::SetSettings(const TRtAxisSettings& settings) {
    settings_ = settings;
    ApplyStyle();
    Changed();
}

// Each generated setter stores its field, reapplies the style and queues a refresh. Fields that
// ApplyStyle never reads, such as Twisted or SlaveSlope, are therefore only stored.
#define QUORVA_AXIS_SETTING(Setter, Type, Field)                                                             \
    void TRtAxis::Setter(Type value) {                                                                       \
        settings_.Field = value;                                                                             \
        ApplyStyle();                                                                                        \
        Changed();                                                                                           \
    }

QUORVA_AXIS_SETTING(SetTickParts, const TRtTickParts&, TickParts)
QUORVA_AXIS_SETTING(SetEndRounding, TRtAxisEndRounding, EndRounding)
QUORVA_AXIS_SETTING(SetAutoTickParts, bool, AutoTickParts)
QUORVA_AXIS_SETTING(SetMajorGridMode, TRtMajorGridMode, MajorGridMode)
QUORVA_AXIS_SETTING(SetNumbersVisible, bool, NumbersVisible)
QUORVA_AXIS_SETTING(SetCaptionVisible, bool, CaptionVisible)
QUORVA_AXIS_SETTING(SetCaptionHorizontalOnVerticalAxis, bool, CaptionHorizontalOnVerticalAxis)
QUORVA_AXIS_SETTING(SetExtraDigits, int, ExtraDigits)
QUORVA_AXIS_SETTING(SetMaxForExtraExponent, double, MaxForExtraExponent)
QUORVA_AXIS_SETTING(SetMinForExtraExponent, double, MinForExtraExponent)
QUORVA_AXIS_SETTING(SetDistanceAxisExtraExponent, int, DistanceAxisExtraExponent)
QUORVA_AXIS_SETTING(SetLabelDistanceFactor, double, LabelDistanceFactor)
QUORVA_AXIS_SETTING(SetTickLength, int, TickLength)
QUORVA_AXIS_SETTING(SetMajorTickLength, int, MajorTickLength)
QUORVA_AXIS_SETTING(SetAxisLineWidth, double, AxisLineWidth)
QUORVA_AXIS_SETTING(SetTickLineWidth, double, TickLineWidth)
QUORVA_AXIS_SETTING(SetTicksPointToData, bool, TicksPointToData)
QUORVA_AXIS_SETTING(SetTwisted, bool, Twisted)
QUORVA_AXIS_SETTING(SetIsSlaveAxis, bool, IsSlaveAxis)
QUORVA_AXIS_SETTING(SetSlaveSlope, double, SlaveSlope)
QUORVA_AXIS_SETTING(SetArrowPoint, bool, ArrowPoint)

#undef QUORVA_AXIS_SETTING
