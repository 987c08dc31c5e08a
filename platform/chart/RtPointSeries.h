#pragma once
// TRtPointSeries: draws index i of XData against index i of YData, up to the shorter length, on its
// two axes. What QCustomPlot is handed is a decimated view of the visible range (first, last, minimum
// and maximum point of every pixel column), so a redraw costs the same after a week as after a minute.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "RtAxis.h"
#include "RtChartTypes.h"
#include "RtDoubleVector.h"

class QCPGraph;
class TRtGraph2D;
class SeriesEnvelope;

class TRtPointSeries : public QObject {
    Q_OBJECT
  public:
    // The graph owns the series.
    explicit TRtPointSeries(TRtGraph2D* graph);
    ~TRtPointSeries() override;

    TRtGraph2D* Graph() const { return graph_; }

    TRtAxis* XAxis() const { return xAxis_; }
    void SetXAxis(TRtAxis* axis);
    TRtAxis* YAxis() const { return yAxis_; }
    void SetYAxis(TRtAxis* axis);
    TRtDoubleVector* XData() const { return xData_; }
    void SetXData(TRtDoubleVector* vector);
    TRtDoubleVector* YData() const { return yData_; }
    void SetYData(TRtDoubleVector* vector);
    // Points drawn from: the shorter of the two vectors.
    int PointCount() const;

    QColor LineColor() const { return lineColor_; }
    void SetLineColor(const QColor& color);
    double LineWidth() const { return lineWidth_; }
    void SetLineWidth(double width);
    bool LineVisible() const { return lineVisible_; }
    void SetLineVisible(bool on);

    TRtSymbolShape SymbolShape() const { return symbolShape_; }
    void SetSymbolShape(TRtSymbolShape shape);
    int SymbolSize() const { return symbolSize_; }
    void SetSymbolSize(int pixels);
    QColor SymbolFillColor() const { return symbolFillColor_; }
    void SetSymbolFillColor(const QColor& color);
    QColor SymbolBorderColor() const { return symbolBorderColor_; }
    void SetSymbolBorderColor(const QColor& color);
    double SymbolBorderWidth() const { return symbolBorderWidth_; }
    void SetSymbolBorderWidth(double width);

    // Drawing order: a higher layer is drawn over a lower one.
    int Layer() const { return layer_; }
    void SetLayer(int layer);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    // Redraw when a vector changes; changes within one event-loop turn give one redraw.
    bool AutoUpdate() const { return autoUpdate_; }
    void SetAutoUpdate(bool on);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // Stored: the chart shows no legend, and no outliers are marked.
    bool IncludeInLegend() const { return includeInLegend_; }
    void SetIncludeInLegend(bool on) { includeInLegend_ = on; }
    bool OutliersVisible() const { return outliersVisible_; }
    void SetOutliersVisible(bool on) { outliersVisible_ = on; }

    // The QCustomPlot graph and its data: the decimated points of the last redraw.
    QCPGraph* PlotGraph() const;

  private:
    friend class TRtGraph2D;
    void ConnectVector(TRtDoubleVector* vector);
    void VectorChanged();
    void ApplyAxes();
    void ApplyStyle();
    void Changed();
    // Brings the envelope up to date with the vectors (incrementally after appends).
    void SyncEnvelope();
    const SeriesEnvelope& Envelope() const { return *envelope_; }
    // Fills the shared data container with the decimated view of the key axis's current range.
    void Decimate();

    TRtGraph2D* graph_;
    QPointer<QCPGraph> plotGraph_;
    std::unique_ptr<SeriesEnvelope> envelope_;
    QPointer<TRtAxis> xAxis_;
    QPointer<TRtAxis> yAxis_;
    QPointer<TRtDoubleVector> xData_;
    QPointer<TRtDoubleVector> yData_;
    QColor lineColor_ = Qt::black;
    double lineWidth_ = 1;
    bool lineVisible_ = true;
    TRtSymbolShape symbolShape_ = TRtSymbolShape::None;
    int symbolSize_ = 7;
    QColor symbolFillColor_ = Qt::white;
    QColor symbolBorderColor_ = Qt::black;
    double symbolBorderWidth_ = 1;
    int layer_ = 0;
    bool visible_ = true;
    bool autoUpdate_ = true;
    QString caption_;
    bool includeInLegend_ = true;
    bool outliersVisible_ = false;
    std::vector<int> drawIndices_;
    std::vector<double> columnBounds_;
};
