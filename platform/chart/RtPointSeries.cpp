/*
 * Draws a pair of TRtDoubleVector buffers as a line with symbols on a TRtGraph2D, through one
 * TRtPlotGraph that exists only while both axes supply a QCPAxis. Style setters, data changes and
 * axis changes end in Changed, which queues a graph refresh. SyncEnvelope feeds the current
 * vectors into the SeriesEnvelope. Decimate reads that envelope's count and sort state and fills
 * the plot graph's container with only the points picked per pixel column.
 */
#include "RtPointSeries.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "RtGraph2D.h"
#include "RtPlotGraph.h"
#include "RtPlotWidget.h"
#include "SeriesEnvelope.h"

namespace {

// Maps each symbol shape to its QCustomPlot counterpart; a value outside the enum falls through to
// no symbol.
QCPScatterStyle::ScatterShape ToPlotShape(TRtSymbolShape shape) {
    switch (shape) {
    case TRtSymbolShape::None:
        return QCPScatterStyle::ssNone;
    case TRtSymbolShape::Circle:
        return QCPScatterStyle::ssCircle;
    case TRtSymbolShape::Square:
        return QCPScatterStyle::ssSquare;
    case TRtSymbolShape::Diamond:
        return QCPScatterStyle::ssDiamond;
    case TRtSymbolShape::TriangleUp:
        return QCPScatterStyle::ssTriangle;
    case TRtSymbolShape::TriangleDown:
        return QCPScatterStyle::ssTriangleInverted;
    case TRtSymbolShape::Cross:
        return QCPScatterStyle::ssCross;
    case TRtSymbolShape::Plus:
        return QCPScatterStyle::ssPlus;
    case TRtSymbolShape::Star:
        return QCPScatterStyle::ssStar;
    }
    return QCPScatterStyle::ssNone;
}

} // namespace

TRtPointSeries::TRtPointSeries(TRtGraph2D* graph)
    : QObject(graph), graph_(graph), envelope_(std::make_unique<SeriesEnvelope>()) {
    // The graph learns of the series here and of its end in the destructor.
    graph_->SeriesCreated(this);
}

TRtPointSeries::~TRtPointSeries() {
    // QCustomPlot's removePlottable also deletes the plottable, so plotGraph_ is not deleted
    // separately.
    if (plotGraph_)
        graph_->plot_->removePlottable(plotGraph_);
    graph_->SeriesDestroyed(this);
}

QCPGraph* TRtPointSeries::PlotGraph() const {
    return plotGraph_.data();
}

void TRtPointSeries::Changed() {
    graph_->QueueRefresh();
}

void TRtPointSeries::SetXAxis(TRtAxis* axis) {
    // Drops every connection from the old axis to this series before following the new one.
    if (xAxis_)
        disconnect(xAxis_, nullptr, this, nullptr);
    xAxis_ = axis;
    // PlotAxisChanged reruns ApplyAxes, so the plot graph moves to the axis's current QCPAxis.
    if (axis)
        connect(axis, &TRtAxis::PlotAxisChanged, this, &TRtPointSeries::ApplyAxes);
    ApplyAxes();
}

void TRtPointSeries::SetYAxis(TRtAxis* axis) {
    if (yAxis_)
        disconnect(yAxis_, nullptr, this, nullptr);
    yAxis_ = axis;
    if (axis)
        connect(axis, &TRtAxis::PlotAxisChanged, this, &TRtPointSeries::ApplyAxes);
    ApplyAxes();
}

void TRtPointSeries::ApplyAxes() {
    QCPAxis* keyAxis = xAxis_ ? xAxis_->PlotAxis() : nullptr;
    QCPAxis* valueAxis = yAxis_ ? yAxis_->PlotAxis() : nullptr;
    if (!keyAxis || !valueAxis) {
        // A QCPGraph needs both axes; without them there is nothing to draw.
        if (plotGraph_)
            graph_->plot_->removePlottable(plotGraph_);
        plotGraph_ = nullptr;
        Changed();
        return;
    }
    if (plotGraph_) {
        plotGraph_->setKeyAxis(keyAxis);
        plotGraph_->setValueAxis(valueAxis);
    } else {
        // The new QCPGraph registers itself with the plot that owns keyAxis.
        plotGraph_ = new TRtPlotGraph(keyAxis, valueAxis);
        // The graph's container is filled with the decimated points at every redraw, never with all.
        plotGraph_->setData(QSharedPointer<QCPGraphDataContainer>::create());
        // Decimate already reduces the points per pixel column, so QCustomPlot's own sampling is
        // turned off.
        plotGraph_->setAdaptiveSampling(false);
        ApplyStyle();
        // Tells the graph that a new plottable exists, as SetLayer does after a layer change.
        graph_->SeriesLayersChanged();
    }
    Changed();
}

void TRtPointSeries::ConnectVector(TRtDoubleVector* vector) {
    if (vector)
        connect(vector, &TRtDoubleVector::Changed, this, &TRtPointSeries::VectorChanged);
}

void TRtPointSeries::SetXData(TRtDoubleVector* vector) {
    // When x and y are the same vector there is a single connection. It is cut only if the vector
    // is no longer y as well, and made only if it is not already made as y. Example: after
    // SetYData(v), SetXData(v) adds no second connection, so VectorChanged runs once per change.
    if (xData_ && xData_ != yData_)
        disconnect(xData_, nullptr, this, nullptr);
    xData_ = vector;
    if (vector != yData_)
        ConnectVector(vector);
    // A new data source, so the envelope starts over.
    envelope_->Reset();
    Changed();
}

void TRtPointSeries::SetYData(TRtDoubleVector* vector) {
    if (yData_ && yData_ != xData_)
        disconnect(yData_, nullptr, this, nullptr);
    yData_ = vector;
    if (vector != xData_)
        ConnectVector(vector);
    envelope_->Reset();
    Changed();
}

int TRtPointSeries::PointCount() const {
    if (!xData_ || !yData_)
        return 0;
    // Extra elements of the longer vector are not drawn.
    return std::min(xData_->Count(), yData_->Count());
}

void TRtPointSeries::VectorChanged() {
    // With autoUpdate_ off, vector changes queue no refresh of their own.
    if (autoUpdate_)
        graph_->QueueRefresh();
}

void TRtPointSeries::ApplyStyle() {
    if (!plotGraph_)
        return;
    const QPen pen(lineColor_, lineWidth_);
    // A hidden line gets both no pen and no line style, so nothing is stroked between points.
    plotGraph_->setPen(lineVisible_ ? pen : QPen(Qt::NoPen));
    plotGraph_->setLineStyle(lineVisible_ ? QCPGraph::lsLine : QCPGraph::lsNone);
    plotGraph_->setScatterStyle(QCPScatterStyle(ToPlotShape(symbolShape_),
                                                QPen(symbolBorderColor_, symbolBorderWidth_),
                                                QBrush(symbolFillColor_), symbolSize_));
    // No brush: the area under the line is never filled.
    plotGraph_->setBrush(Qt::NoBrush);
    plotGraph_->setVisible(visible_);
    plotGraph_->setName(caption_);
}

// Each generated setter stores the value, restyles the plot graph and queues a refresh, even when
// the value has not changed.
#define QUORVA_SERIES_STYLE(Setter, Type, Field)                                                             \
    void TRtPointSeries::Setter(Type value) {                                                                \
        Field = value;                                                                                       \
        ApplyStyle();                                                                                        \
        Changed();                                                                                           \
    }

QUORVA_SERIES_STYLE(SetLineColor, const QColor&, lineColor_)
QUORVA_SERIES_STYLE(SetLineWidth, double, lineWidth_)
QUORVA_SERIES_STYLE(SetLineVisible, bool, lineVisible_)
QUORVA_SERIES_STYLE(SetSymbolShape, TRtSymbolShape, symbolShape_)
QUORVA_SERIES_STYLE(SetSymbolSize, int, symbolSize_)
QUORVA_SERIES_STYLE(SetSymbolFillColor, const QColor&, symbolFillColor_)
QUORVA_SERIES_STYLE(SetSymbolBorderColor, const QColor&, symbolBorderColor_)
QUORVA_SERIES_STYLE(SetSymbolBorderWidth, double, symbolBorderWidth_)
QUORVA_SERIES_STYLE(SetVisible, bool, visible_)
QUORVA_SERIES_STYLE(SetCaption, const QString&, caption_)

#undef QUORVA_SERIES_STYLE

void TRtPointSeries::SetLayer(int layer) {
    layer_ = layer;
    graph_->SeriesLayersChanged();
    Changed();
}

void TRtPointSeries::SetAutoUpdate(bool on) {
    // Only sets the flag; turning it on does not refresh by itself.
    autoUpdate_ = on;
}

void TRtPointSeries::SyncEnvelope() {
    // A missing or empty vector gives a count of zero and empties the envelope, which Decimate
    // then treats as nothing to draw.
    const int count = PointCount();
    if (count == 0) {
        envelope_->Reset();
        return;
    }
    // Both buffers are passed with their revisions and the common count from PointCount.
    envelope_->Sync(xData_->Data(), xData_->Revision(), yData_->Data(), yData_->Revision(), count);
}

void TRtPointSeries::Decimate() {
    if (!plotGraph_)
        return;
    QSharedPointer<QCPGraphDataContainer> container = plotGraph_->data();
    // The container is emptied rather than left holding the last decimation.
    if (!visible_ || envelope_->Count() == 0) {
        container->clear();
        return;
    }
    QCPAxis* keyAxis = plotGraph_->keyAxis();
    QCPAxis* valueAxis = plotGraph_->valueAxis();
    const QCPRange range = keyAxis->range();
    // abs handles reversed ranges. There is one column per pixel of the key axis, and always at
    // least one.
    const double pixels = std::abs(keyAxis->coordToPixel(range.upper) - keyAxis->coordToPixel(range.lower));
    const int columns = std::max(1, int(std::ceil(pixels)));
    const bool logKeys = keyAxis->scaleType() == QCPAxis::stLogarithmic;
    // Holds columns + 1 bounds; column c spans bounds c to c+1. Example: a linear axis 0..10 over
    // 4 pixels gives 0, 2.5, 5, 7.5, 10, and a log axis 1..100 over 2 pixels gives 1, 10, 100.
    columnBounds_.resize(std::size_t(columns) + 1);
    for (int c = 0; c <= columns; ++c) {
        const double t = double(c) / columns;
        columnBounds_[std::size_t(c)] = logKeys ? range.lower * std::pow(range.upper / range.lower, t)
                                                : range.lower + (range.upper - range.lower) * t;
    }
    // Pins the last bound exactly to range.upper, whatever rounding pow or the sum produced.
    columnBounds_.back() = range.upper;

    const double* x = xData_->Data();
    const double* y = yData_->Data();
    const bool logValues = valueAxis->scaleType() == QCPAxis::stLogarithmic;
    // Sorted keys use the overload that also takes the graph's ColumnStarts; unsorted keys use the
    // other overload.
    if (envelope_->XSorted())
        envelope_->Decimate(x, y, columnBounds_, graph_->ColumnStarts(x, envelope_->Count(), columnBounds_),
                            logValues, drawIndices_);
    else
        envelope_->Decimate(x, y, columnBounds_, logValues, drawIndices_);

    // Values a log axis cannot show become gaps: QCustomPlot would draw them far outside the plot.
    QVector<QCPGraphData> points;
    points.reserve(qsizetype(drawIndices_.size()));
    const double gap = std::numeric_limits<double>::quiet_NaN();
    for (int i : drawIndices_)
        points.append(QCPGraphData(x[i], logValues && !(y[i] > 0) ? gap : y[i]));
    // The second argument tells the container whether the keys are already in order; when it is
    // false, QCustomPlot sorts them.
    container->set(points, envelope_->XSorted());
}
