#pragma once
// TRtGraph2D: the two-dimensional chart control, a QCustomPlot with a horizontal scroll bar under it.
// Axes and series are created with the graph as their owner: new TRtAxis(graph), new TRtPointSeries(graph).

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <map>
#include <vector>

#include "RtAxis.h"
#include "RtChartTypes.h"
#include "RtUndoStack.h"

class QCPLayer;
class QCPTextElement;
class QCustomPlot;
class QScrollBar;
class TRtPlotWidget;
class TRtPointSeries;
class TRtGraph2D;

// Zoom, panning and scroll settings (the form's Zoom.*). The graph reads them when the mouse acts.
class TRtGraphZoom {
  public:
    explicit TRtGraphZoom(TRtGraph2D* graph) : graph_(graph) {}

    TRtShiftState StartZoom() const { return startZoom_; }
    void SetStartZoom(TRtShiftState state) { startZoom_ = state; }
    TRtShiftState StartPanning() const { return startPanning_; }
    void SetStartPanning(TRtShiftState state) { startPanning_ = state; }
    Qt::CursorShape PanningCursor() const { return panningCursor_; }
    void SetPanningCursor(Qt::CursorShape cursor) { panningCursor_ = cursor; }
    TRtZoomBufferType BufferType() const { return bufferType_; }
    void SetBufferType(TRtZoomBufferType type) { bufferType_ = type; }
    bool BackOnClickBeside() const { return backOnClickBeside_; }
    void SetBackOnClickBeside(bool on) { backOnClickBeside_ = on; }
    bool ResetOnDoubleClickBeside() const { return resetOnDoubleClickBeside_; }
    void SetResetOnDoubleClickBeside(bool on) { resetOnDoubleClickBeside_ = on; }
    // Stored only.
    bool BackOnRightBottomLeftTopFrame() const { return backOnRightBottomLeftTopFrame_; }
    void SetBackOnRightBottomLeftTopFrame(bool on) { backOnRightBottomLeftTopFrame_ = on; }
    bool ResetOnRightBottomLeftTopFrame() const { return resetOnRightBottomLeftTopFrame_; }
    void SetResetOnRightBottomLeftTopFrame(bool on) { resetOnRightBottomLeftTopFrame_ = on; }
    bool Auto() const { return auto_; }
    void SetAuto(bool on) { auto_ = on; }
    bool OptimizeSeries() const { return optimizeSeries_; }
    void SetOptimizeSeries(bool on) { optimizeSeries_ = on; }
    bool HScrollbarVisible() const { return hScrollbarVisible_; }
    void SetHScrollbarVisible(bool on);
    // Stored only: the chart has no vertical scroll bar.
    bool VScrollbarVisible() const { return vScrollbarVisible_; }
    void SetVScrollbarVisible(bool on) { vScrollbarVisible_ = on; }
    TRtScrollIncrement ScrollSmallIncrement() const { return scrollSmallIncrement_; }
    void SetScrollSmallIncrement(TRtScrollIncrement step) { scrollSmallIncrement_ = step; }
    TRtScrollIncrement ScrollLargeIncrement() const { return scrollLargeIncrement_; }
    void SetScrollLargeIncrement(TRtScrollIncrement step) { scrollLargeIncrement_ = step; }

  private:
    TRtGraph2D* graph_;
    TRtShiftState startZoom_ = TRtShift::Left;
    TRtShiftState startPanning_ = TRtShiftState(TRtShift::Shift) | TRtShift::Left;
    Qt::CursorShape panningCursor_ = Qt::PointingHandCursor;
    TRtZoomBufferType bufferType_ = TRtZoomBufferType::AsStack;
    bool backOnClickBeside_ = true;
    bool resetOnDoubleClickBeside_ = true;
    bool backOnRightBottomLeftTopFrame_ = false;
    bool resetOnRightBottomLeftTopFrame_ = false;
    bool auto_ = false;
    bool optimizeSeries_ = false;
    bool hScrollbarVisible_ = true;
    bool vScrollbarVisible_ = false;
    TRtScrollIncrement scrollSmallIncrement_ = TRtScrollIncrement::MinorTick;
    TRtScrollIncrement scrollLargeIncrement_ = TRtScrollIncrement::Page;
};

class TRtGraph2D : public QWidget {
    Q_OBJECT
  public:
    explicit TRtGraph2D(QWidget* parent = nullptr);
    ~TRtGraph2D() override;

    TRtAxis* PrimaryXAxis() const { return primaryXAxis_; }
    void SetPrimaryXAxis(TRtAxis* axis);
    TRtAxis* PrimaryYAxis() const { return primaryYAxis_; }
    void SetPrimaryYAxis(TRtAxis* axis);
    TRtUndoStack* UndoStack() const { return undoStack_; }
    void SetUndoStack(TRtUndoStack* stack) { undoStack_ = stack; }
    // Auto-ranged linear axes include 0.
    bool ZeroOrigin() const { return zeroOrigin_; }
    void SetZeroOrigin(bool on);
    TRtSmoothingMode SmoothingMode() const { return smoothingMode_; }
    void SetSmoothingMode(TRtSmoothingMode mode);

    // The chart title, shown above the data area when CaptionVisible.
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool CaptionVisible() const { return captionVisible_; }
    void SetCaptionVisible(bool on);

    // Colours of the whole chart and of the data area; alpha 0 is transparent.
    QColor BackgroundColor() const { return backgroundColor_; }
    void SetBackgroundColor(const QColor& color);
    QColor DataAreaColor() const { return dataAreaColor_; }
    void SetDataAreaColor(const QColor& color);
    // Grid lines: horizontal ones belong to the vertical axes, vertical ones to the horizontal axes.
    bool MajorHorizontalGridVisible() const { return majorHorizontalGrid_; }
    void SetMajorHorizontalGridVisible(bool on);
    bool MinorHorizontalGridVisible() const { return minorHorizontalGrid_; }
    void SetMinorHorizontalGridVisible(bool on);
    bool MajorVerticalGridVisible() const { return majorVerticalGrid_; }
    void SetMajorVerticalGridVisible(bool on);
    bool MinorVerticalGridVisible() const { return minorVerticalGrid_; }
    void SetMinorVerticalGridVisible(bool on);
    // Stored only: the data area has no frame and nothing is drawn with gradients.
    bool FrameVisible() const { return frameVisible_; }
    void SetFrameVisible(bool on) { frameVisible_ = on; }
    bool GradientsVisible() const { return gradientsVisible_; }
    void SetGradientsVisible(bool on) { gradientsVisible_ = on; }

    TRtGraphZoom& Zoom() { return zoom_; }
    const TRtGraphZoom& Zoom() const { return zoom_; }

    QList<TRtAxis*> Axes() const;
    QList<TRtPointSeries*> Series() const;

    // Redraws now.
    void Refresh();
    // Redraws once in the next event-loop turn, however often it is asked for before that.
    void QueueRefresh();

    // The view: each zoom step pushes the axis ranges from before it.
    int ZoomDepth() const { return int(zoomStack_.size()); }
    bool IsZoomed() const { return !zoomStack_.empty(); }
    // The user's view operations; each is one undo step.
    void ZoomTo(const QRect& dataAreaPixels);
    void ZoomBack();
    void ZoomReset();
    void Undo();

    // For tests and benchmarks.
    QCustomPlot* Plot() const;
    QScrollBar* HorizontalScrollBar() const { return scrollBar_; }
    // The data area in plot (viewport) pixels, as at the last redraw.
    QRect DataArea() const;

  signals:
    // Every press of a mouse button on the chart, with the keys held and the position in the chart.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    // After every redraw: ranges shown, zoom depth.
    void ViewChanged();

  private:
    friend class TRtAxis;
    friend class TRtPointSeries;
    friend class TRtGraphZoom;
    friend class TRtPlotWidget;
    friend class TRtGraphSettingsDialog;

    using AxisRanges = std::vector<std::pair<QPointer<TRtAxis>, TRtAxisRange>>;
    struct ViewState {
        AxisRanges ranges;
        std::vector<AxisRanges> zoomStack;
        std::vector<std::pair<QPointer<TRtAxis>, QString>> captions;
    };

    void AxisCreated(TRtAxis* axis);
    void AxisDestroyed(TRtAxis* axis);
    void SeriesCreated(TRtPointSeries* series);
    void SeriesDestroyed(TRtPointSeries* series);
    void SeriesLayersChanged();
    void ApplyGrids();
    void ApplyCaption();
    void UpdateScrollBarVisibility();
    QCPLayer* SeriesLayer(int layer);
    TRtAxis* ScrollAxis() const;

    // Replot stages: envelopes before QCustomPlot lays out; ranges and tick steps for the data area
    // of each layout pass; decimation after the last.
    void PrepareReplot();
    void FitAxes(const QRect& dataArea);
    void FitTicks(TRtAxis* axis, const QRect& dataArea);
    void AfterLayout();
    void UpdateScrollBar();
    // Column edges as indices into an X vector, computed once per redraw for all series sharing it.
    const std::vector<int>& ColumnStarts(const double* x, int count, const std::vector<double>& bounds);
    void ScrollBarMoved(int value);
    double MinorTickStep(const TRtAxis* axis) const;

    // Mouse and keys, from the plot widget.
    void PlotMousePress(QMouseEvent* event);
    void PlotMouseMove(QMouseEvent* event);
    void PlotMouseRelease(QMouseEvent* event);
    void PlotMouseDoubleClick(QMouseEvent* event);
    bool PlotKeyPress(QKeyEvent* event);
    void PanTo(const QPoint& pos);

    AxisRanges CurrentRanges() const;
    void RestoreRanges(const AxisRanges& ranges);
    ViewState CurrentView() const;
    void RestoreView(const ViewState& view);
    // Records an undo step of the view as it is now; call before the change.
    void PushUndo();
    // Applies a user's change to one axis (settings dialog): undoable.
    void UserSetAxisRange(TRtAxis* axis, const TRtAxisRange& range);
    void UserSetAxisCaption(TRtAxis* axis, const QString& caption);
    void PushZoomStep();

    TRtPlotWidget* plot_;
    QScrollBar* scrollBar_;
    TRtGraphZoom zoom_;
    QList<TRtAxis*> axes_;
    QList<TRtPointSeries*> series_;
    QPointer<TRtAxis> primaryXAxis_;
    QPointer<TRtAxis> primaryYAxis_;
    QPointer<TRtUndoStack> undoStack_;
    std::vector<AxisRanges> zoomStack_;
    bool zeroOrigin_ = false;
    TRtSmoothingMode smoothingMode_ = TRtSmoothingMode::Default;
    QString caption_;
    bool captionVisible_ = false;
    QColor backgroundColor_ = QColor::fromRgba(0x00FFFFFF);
    QColor dataAreaColor_ = QColor::fromRgba(0x00FFFFFF);
    bool majorHorizontalGrid_ = false;
    bool minorHorizontalGrid_ = false;
    bool majorVerticalGrid_ = false;
    bool minorVerticalGrid_ = false;
    bool frameVisible_ = false;
    bool gradientsVisible_ = false;
    bool refreshQueued_ = false;
    bool updatingScrollBar_ = false;
    bool scrollGestureOpen_ = false;
    double scrollOrigin_ = 0; // X coordinate of scroll bar value 0
    double scrollUnit_ = 1;   // X span of one scroll bar step

    // Mouse gesture in progress.
    enum class Gesture { None, ZoomPending, Zooming, PanPending, Panning, ClickBeside };
    Gesture gesture_ = Gesture::None;
    QPoint pressPos_;
    AxisRanges panStartRanges_;
    class QRubberBand* rubberBand_ = nullptr;
    QPointer<QCPTextElement> title_;
    std::map<int, QPointer<QCPLayer>> seriesLayers_;
    struct ColumnStartsEntry {
        const double* x;
        int count;
        std::vector<double> bounds;
        std::vector<int> starts;
    };
    std::vector<ColumnStartsEntry> columnStarts_;
};
