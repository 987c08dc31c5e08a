/*
 * The chart widget combines a QCustomPlot with a horizontal scroll bar beneath it, and keeps the
 * axes and series that register through AxisCreated and SeriesCreated. A redraw runs in stages:
 * PrepareReplot clears the queued-refresh flag and syncs each series' envelope, FitAxes and
 * FitTicks fit ranges and tick counts to a given data area, and AfterLayout decimates the series,
 * updates the scroll bar and emits ViewChanged. Mouse events from the plot widget drive a small
 * gesture state machine that ends in a rubber-band zoom, a pan or a zoom back. Every user view
 * change first calls PushUndo, which snapshots ranges, zoom stack and captions; zoom steps push
 * the ranges from before them onto zoomStack_.
 */
#include "RtGraph2D.h"

#include <qcustomplot.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "AxisAutoRange.h"
#include "AxisTickers.h"
#include "RtPlotWidget.h"
#include "RtPointSeries.h"
#include "SeriesEnvelope.h"

namespace {

// Manhattan distance, in pixels, that the mouse must travel before a pending zoom or pan becomes a
// drag. A move of (2,1) counts; a move of (1,1) does not.
constexpr int DragThresholdPixels = 3;
// ZoomTo ignores a rectangle narrower or shorter than this after clipping, so a near-click does
// not zoom into a sliver.
constexpr int MinimumZoomPixels = 4;
// Scroll bar units per visible span; UpdateScrollBar coarsens the unit only when the whole extent
// would exceed 1e9 units.
constexpr int ScrollStepsPerPage = 1000;

// How far a series' drawing reaches out from a point's centre: its symbol and border, or half its line,
// and half a pixel of antialiasing.
double SymbolReach(const TRtPointSeries& series) {
    // A line adds half its width only when it is drawn. Example: line width 2, symbol size 8,
    // border 2 gives max(1, 4 + 1) + 0.5 = 5.5.
    double reach = series.LineVisible() ? series.LineWidth() / 2 : 0;
    if (series.SymbolShape() != TRtSymbolShape::None)
        reach = std::max(reach, series.SymbolSize() / 2.0 + series.SymbolBorderWidth() / 2);
    return reach + 0.5;
}

// PlotMousePress compares the result for exact equality with the zoom settings, so an extra
// modifier held prevents a match. Only the left, right or middle button is added; any other button
// adds nothing.
TRtShiftState ShiftStateOf(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    TRtShiftState state;
    if (modifiers & Qt::ShiftModifier)
        state |= TRtShift::Shift;
    if (modifiers & Qt::AltModifier)
        state |= TRtShift::Alt;
    if (modifiers & Qt::ControlModifier)
        state |= TRtShift::Ctrl;
    if (button == Qt::LeftButton)
        state |= TRtShift::Left;
    else if (button == Qt::RightButton)
        state |= TRtShift::Right;
    else if (button == Qt::MiddleButton)
        state |= TRtShift::Middle;
    return state;
}

// Drag threshold shared by zoom, pan and click-beside detection.
bool Moved(const QPoint& from, const QPoint& to) {
    return (to - from).manhattanLength() >= DragThresholdPixels;
}

} // namespace

// Unlike the other zoom settings, which are read only when the mouse acts, this one takes effect
// at once on the graph's scroll bar.
void TRtGraphZoom::SetHScrollbarVisible(bool on) {
    hScrollbarVisible_ = on;
    graph_->UpdateScrollBarVisibility();
}

// zoom_ receives this before construction finishes; TRtGraphZoom only stores the pointer.
TRtGraph2D::TRtGraph2D(QWidget* parent)
    : QWidget(parent), plot_(new TRtPlotWidget(this)), scrollBar_(new QScrollBar(Qt::Horizontal, this)),
      zoom_(this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(plot_, 1);
    layout->addWidget(scrollBar_);

    // The kit's axes are created by the form; QCustomPlot's four default ones would take margins.
    QCPAxisRect* rect = plot_->axisRect();
    // The loop iterates a copy, because removeAxis changes the rect's own axis list.
    const QList<QCPAxis*> defaults = rect->axes();
    for (QCPAxis* axis : defaults)
        rect->removeAxis(axis);
    // Built-in interactions are off; panning, zooming and selection are handled by the PlotMouse*
    // methods instead.
    plot_->setInteractions(QCP::Interactions());
    plot_->setSelectionRectMode(QCP::srmNone);
    plot_->legend->setVisible(false);
    // Tick labels use the default locale without thousands separators.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    plot_->setLocale(locale);
    // Wide antialiased lines stroked as one self-crossing polyline cost seconds; segments do not.
    plot_->setPlottingHint(QCP::phFastPolylines, true);
    // A transparent chart shows its parent through it: let Qt paint the parent first.
    plot_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Both colours start as fully transparent white, from the member defaults.
    plot_->setBackground(QBrush(backgroundColor_));
    rect->setBackground(QBrush(dataAreaColor_));
    // Every replot, queued or immediate, first passes through PrepareReplot.
    connect(plot_, &QCustomPlot::beforeReplot, this, &TRtGraph2D::PrepareReplot);

    // The rubber band is a child of the plot, so its geometry uses the same plot pixels as
    // DataArea.
    rubberBand_ = new QRubberBand(QRubberBand::Rectangle, plot_);
    rubberBand_->hide();

    scrollBar_->setFocusPolicy(Qt::NoFocus);
    // The bar stays empty and disabled until UpdateScrollBar finds data wider than the view.
    scrollBar_->setRange(0, 0);
    scrollBar_->setEnabled(false);
    connect(scrollBar_, &QScrollBar::valueChanged, this, &TRtGraph2D::ScrollBarMoved);
    // Closing the gesture here makes the next slider movement record a fresh undo step.
    connect(scrollBar_, &QScrollBar::sliderReleased, this, [this] { scrollGestureOpen_ = false; });

    // Tab never stops on the chart; a click on it gives the focus that Ctrl+Z needs.
    setFocusPolicy(Qt::ClickFocus);
    // Keys reach the plot widget, which forwards them to PlotKeyPress.
    setFocusProxy(plot_);
}

// Series are deleted before axes. Copies are iterated, so the loops are unaffected if a deletion
// changes series_ or axes_.
TRtGraph2D::~TRtGraph2D() {
    // Series and axes take their QCustomPlot parts with them: delete them while the plot lives.
    const QList<TRtPointSeries*> series = series_;
    qDeleteAll(series);
    const QList<TRtAxis*> axes = axes_;
    qDeleteAll(axes);
}

QCustomPlot* TRtGraph2D::Plot() const {
    return plot_;
}

// In plot pixels, the same coordinates as mouse positions on the plot.
QRect TRtGraph2D::DataArea() const {
    return plot_->axisRect()->rect();
}

QList<TRtAxis*> TRtGraph2D::Axes() const {
    return axes_;
}

QList<TRtPointSeries*> TRtGraph2D::Series() const {
    return series_;
}

// --- settings ---

void TRtGraph2D::SetPrimaryXAxis(TRtAxis* axis) {
    // Grid visibility follows the primary axes, so it is reapplied when either changes.
    primaryXAxis_ = axis;
    ApplyGrids();
    QueueRefresh();
}

void TRtGraph2D::SetPrimaryYAxis(TRtAxis* axis) {
    primaryYAxis_ = axis;
    ApplyGrids();
    QueueRefresh();
}

void TRtGraph2D::SetZeroOrigin(bool on) {
    zeroOrigin_ = on;
    QueueRefresh();
}

// HighQuality and AntiAlias behave the same, as do HighSpeed and None. Default empties both
// element sets, leaving QCustomPlot's per-element defaults in force.
void TRtGraph2D::SetSmoothingMode(TRtSmoothingMode mode) {
    smoothingMode_ = mode;
    switch (mode) {
    case TRtSmoothingMode::HighQuality:
    case TRtSmoothingMode::AntiAlias:
        plot_->setNotAntialiasedElements(QCP::aeNone);
        plot_->setAntialiasedElements(QCP::aeAll);
        break;
    case TRtSmoothingMode::HighSpeed:
    case TRtSmoothingMode::None:
        plot_->setAntialiasedElements(QCP::aeNone);
        plot_->setNotAntialiasedElements(QCP::aeAll);
        break;
    case TRtSmoothingMode::Default:
        plot_->setAntialiasedElements(QCP::aeNone);
        plot_->setNotAntialiasedElements(QCP::aeNone);
        break;
    }
    QueueRefresh();
}

void TRtGraph2D::SetCaption(const QString& caption) {
    caption_ = caption;
    ApplyCaption();
}

void TRtGraph2D::SetCaptionVisible(bool on) {
    captionVisible_ = on;
    ApplyCaption();
}

// The title is created on first show, in a new row 0 above the axis rect. QCPLayout::remove
// deletes the element, so the QPointer title_ turns null and the next show creates it again;
// simplify then collapses the empty row.
void TRtGraph2D::ApplyCaption() {
    QCPLayoutGrid* layout = plot_->plotLayout();
    if (captionVisible_) {
        if (!title_) {
            layout->insertRow(0);
            QFont font = this->font();
            font.setBold(true);
            title_ = new QCPTextElement(plot_, caption_, font);
            layout->addElement(0, 0, title_);
        }
        // The text is set each time, so a caption changed while shown updates in place.
        title_->setText(caption_);
    } else if (title_) {
        layout->remove(title_);
        layout->simplify();
    }
    QueueRefresh();
}

void TRtGraph2D::SetBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    plot_->setBackground(QBrush(color));
    QueueRefresh();
}

void TRtGraph2D::SetDataAreaColor(const QColor& color) {
    dataAreaColor_ = color;
    plot_->axisRect()->setBackground(QBrush(color));
    QueueRefresh();
}

void TRtGraph2D::SetMajorHorizontalGridVisible(bool on) {
    majorHorizontalGrid_ = on;
    ApplyGrids();
}

void TRtGraph2D::SetMinorHorizontalGridVisible(bool on) {
    minorHorizontalGrid_ = on;
    ApplyGrids();
}

void TRtGraph2D::SetMajorVerticalGridVisible(bool on) {
    majorVerticalGrid_ = on;
    ApplyGrids();
}

void TRtGraph2D::SetMinorVerticalGridVisible(bool on) {
    minorVerticalGrid_ = on;
    ApplyGrids();
}

// A primary X axis draws vertical lines only if it is horizontal, and a primary Y axis draws
// horizontal lines only if it is vertical. A non-primary axis, or a primary axis of the wrong
// orientation, has both grids hidden.
void TRtGraph2D::ApplyGrids() {
    // Grid lines come from the primary axes only.
    for (TRtAxis* axis : std::as_const(axes_)) {
        QCPAxis* plotAxis = axis->PlotAxis();
        if (!plotAxis)
            continue;
        const bool vertical = axis == primaryXAxis_ && axis->IsHorizontal();
        const bool horizontal = axis == primaryYAxis_ && !axis->IsHorizontal();
        plotAxis->grid()->setVisible((vertical && majorVerticalGrid_) ||
                                     (horizontal && majorHorizontalGrid_));
        plotAxis->grid()->setSubGridVisible((vertical && minorVerticalGrid_) ||
                                            (horizontal && minorHorizontalGrid_));
    }
    QueueRefresh();
}

void TRtGraph2D::UpdateScrollBarVisibility() {
    scrollBar_->setVisible(zoom_.HScrollbarVisible());
}

// --- axes and series ---

void TRtGraph2D::AxisCreated(TRtAxis* axis) {
    axes_.append(axis);
    ApplyGrids();
}

// Series are detached first so none keeps a pointer to the axis; the QCPAxis is then removed from
// the axis rect.
void TRtGraph2D::AxisDestroyed(TRtAxis* axis) {
    for (TRtPointSeries* series : std::as_const(series_)) {
        if (series->XAxis() == axis)
            series->SetXAxis(nullptr);
        if (series->YAxis() == axis)
            series->SetYAxis(nullptr);
    }
    axes_.removeAll(axis);
    if (QCPAxis* plotAxis = axis->PlotAxis())
        plot_->axisRect()->removeAxis(plotAxis);
    QueueRefresh();
}

// Creation order is the order in which FitAxes, PrepareReplot and AfterLayout visit series; no
// redraw is queued here.
void TRtGraph2D::SeriesCreated(TRtPointSeries* series) {
    series_.append(series);
}

void TRtGraph2D::SeriesDestroyed(TRtPointSeries* series) {
    series_.removeAll(series);
    QueueRefresh();
}

// Layers are created on demand and cached by number; a cached entry whose layer was deleted is
// null and gets recreated.
QCPLayer* TRtGraph2D::SeriesLayer(int layer) {
    auto found = seriesLayers_.find(layer);
    if (found != seriesLayers_.end() && found->second)
        return found->second;
    // Directly above the next lower series layer, or above QCustomPlot's plottables layer.
    QCPLayer* below = plot_->layer(QStringLiteral("main"));
    // std::map iterates in ascending key order, so below ends on the highest existing lower layer.
    // Example: with layers 1 and 5, asking for 3 places it directly above "series 1", which keeps
    // it under "series 5".
    for (const auto& [value, existing] : seriesLayers_)
        if (value < layer && existing)
            below = existing;
    const QString name = QStringLiteral("series %1").arg(layer);
    plot_->addLayer(name, below, QCustomPlot::limAbove);
    return seriesLayers_[layer] = plot_->layer(name);
}

// Every series graph is moved to the layer matching its Layer() number, creating missing layers in
// the process.
void TRtGraph2D::SeriesLayersChanged() {
    for (TRtPointSeries* series : std::as_const(series_))
        if (QCPGraph* graph = series->PlotGraph())
            graph->setLayer(SeriesLayer(series->Layer()));
    QueueRefresh();
}

// --- redraw ---

void TRtGraph2D::Refresh() {
    // Immediate refresh repaints synchronously instead of waiting for the event loop.
    plot_->replot(QCustomPlot::rpImmediateRefresh);
}

// The flag collapses repeated requests into one posted call.
void TRtGraph2D::QueueRefresh() {
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Any replot in between runs PrepareReplot and clears the flag, so this queued call is
            // skipped.
            if (refreshQueued_)
                plot_->replot(QCustomPlot::rpQueuedRefresh);
        },
        Qt::QueuedConnection);
}

void TRtGraph2D::PrepareReplot() {
    // Any replot serves the queued one too.
    refreshQueued_ = false;
    for (TRtPointSeries* series : std::as_const(series_))
        series->SyncEnvelope();
}

// For each axis, the extent of the visible, drawn, non-empty series bound to it is gathered, along
// with the largest symbol reach among those series. ComputeShownRange turns these, the axis length
// in pixels and the zero-origin rule (Normal scaling only) into the view range.
void TRtGraph2D::FitAxes(const QRect& dataArea) {
    for (TRtAxis* axis : std::as_const(axes_)) {
        const bool log = axis->Scaling() == TRtAxisScaling::Log;
        DataExtent data;
        double reach = 0;
        for (TRtPointSeries* series : std::as_const(series_)) {
            const SeriesEnvelope& envelope = series->Envelope();
            if (!series->Visible() || !series->PlotGraph() || envelope.Count() == 0)
                continue;
            bool onAxis = false;
            // XMin > XMax means no usable X values; a log axis also needs a positive minimum.
            if (series->XAxis() == axis && envelope.XMin() <= envelope.XMax() &&
                (!log || envelope.XMin() > 0)) {
                data.Include(envelope.XMin(), envelope.XMax());
                onAxis = true;
            }
            if (series->YAxis() == axis) {
                const SeriesEnvelope::Extremes& all = envelope.All();
                // On a log axis the lower bound is the smallest positive value; an index of -1
                // means no such value exists.
                if (log && all.minPositiveIndex >= 0) {
                    data.Include(all.minPositive, all.max);
                    onAxis = true;
                } else if (!log && all.minIndex >= 0) {
                    data.Include(all.min, all.max);
                    onAxis = true;
                }
            }
            if (onAxis)
                reach = std::max(reach, SymbolReach(*series));
        }
        // The room is the axis length in pixels: the width for horizontal axes, the height for
        // vertical ones.
        const EdgeRoom room{double(axis->IsHorizontal() ? dataArea.width() : dataArea.height()), reach};
        const ShownRange shown =
            ComputeShownRange(axis->Range(), axis->Scaling(), axis->EndRounding(), data,
                              zeroOrigin_ && axis->Scaling() == TRtAxisScaling::Normal, room);
        axis->SetViewRange(shown.lower, shown.upper);
        FitTicks(axis, dataArea);
    }
}

void TRtGraph2D::FitTicks(TRtAxis* axis, const QRect& dataArea) {
    QCPAxis* plotAxis = axis->PlotAxis();
    if (!plotAxis || !plotAxis->ticker())
        return;
    const QRect viewport = plot_->viewport();
    // Margins are passed in the axis direction, so a vertical axis, whose values grow upward,
    // gives the bottom margin first.
    if (auto* dates = dynamic_cast<DayCountTicker*>(plotAxis->ticker().data())) {
        // QCustomPlot leaves out a label that the plot's border would cut: tell the ticker how far beyond
        // the axis's ends a label may reach (a pixel to spare).
        if (axis->IsHorizontal())
            dates->SetLabelRoom(dataArea.width(), dataArea.left() - viewport.left() - 1,
                                viewport.right() - dataArea.right() - 2, plotAxis->tickLabelFont(), true);
        else
            dates->SetLabelRoom(dataArea.height(), viewport.bottom() - dataArea.bottom() - 2,
                                dataArea.top() - viewport.top() - 1, plotAxis->tickLabelFont(), false);
        return;
    }
    // As many numbers as fit the axis without touching.
    const QFontMetrics metrics(axis->NumbersFont());
    // Example: if "-0.000" is 40 px wide, each tick needs 60 px, and a 500 px axis gets 500 / 60 =
    // 8 ticks. A vertical axis needs three line heights per tick; the result is always clamped to
    // 1..10.
    const int room = axis->IsHorizontal() ? metrics.horizontalAdvance(QStringLiteral("-0.000")) * 3 / 2
                                          : metrics.height() * 3;
    const int length = axis->IsHorizontal() ? dataArea.width() : dataArea.height();
    plotAxis->ticker()->setTickCount(std::clamp(length / std::max(room, 1), 1, 10));
}

// The column cache is emptied before decimation, so results are shared only within one pass, and
// emptied again afterwards so no X pointers outlive it.
void TRtGraph2D::AfterLayout() {
    columnStarts_.clear();
    for (TRtPointSeries* series : std::as_const(series_))
        series->Decimate();
    columnStarts_.clear();
    UpdateScrollBar();
    emit ViewChanged();
}

// Linear search, matched by pointer, count and exact bounds equality. The reference points into
// columnStarts_, so hold it only until the next call, which may grow the vector.
const std::vector<int>& TRtGraph2D::ColumnStarts(const double* x, int count,
                                                 const std::vector<double>& bounds) {
    for (const ColumnStartsEntry& entry : columnStarts_)
        if (entry.x == x && entry.count == count && entry.bounds == bounds)
            return entry.starts;
    ColumnStartsEntry& entry = columnStarts_.emplace_back(ColumnStartsEntry{x, count, bounds, {}});
    SeriesEnvelope::ColumnStarts(x, count, bounds, entry.starts);
    return entry.starts;
}

// --- scroll bar ---

TRtAxis* TRtGraph2D::ScrollAxis() const {
    if (primaryXAxis_ && primaryXAxis_->IsHorizontal())
        return primaryXAxis_;
    for (TRtAxis* axis : axes_)
        if (axis->IsHorizontal())
            return axis;
    return nullptr;
}

// Despite its name, this returns the major step when the small increment is set to MajorTick. It
// returns 0 when the ticker records no steps, and the caller then falls back.
double TRtGraph2D::MinorTickStep(const TRtAxis* axis) const {
    const QCPAxis* plotAxis = axis->PlotAxis();
    const auto* recorder =
        plotAxis ? dynamic_cast<const TickStepRecorder*>(plotAxis->ticker().data()) : nullptr;
    if (!recorder)
        return 0;
    return zoom_.ScrollSmallIncrement() == TRtScrollIncrement::MajorTick ? recorder->MajorStep()
                                                                         : recorder->MinorStep();
}

// The extent covers every visible series on the scroll axis plus the current view, so the view
// always lies inside it. Example: data 0..100 and view 20..30 give span 10, unit 0.01, range
// 0..9000, page 1000 and value 2000.
void TRtGraph2D::UpdateScrollBar() {
    const QSignalBlocker blocker(scrollBar_);
    // This flag, along with the signal blocker, keeps ScrollBarMoved from treating these setter
    // calls as a user scroll.
    updatingScrollBar_ = true;
    scrollBar_->setVisible(zoom_.HScrollbarVisible());
    TRtAxis* axis = ScrollAxis();
    const double viewStart = axis ? axis->ViewStart() : 0;
    const double span = axis ? axis->ViewStop() - viewStart : 0;
    DataExtent extent;
    if (axis) {
        for (TRtPointSeries* series : std::as_const(series_)) {
            const SeriesEnvelope& envelope = series->Envelope();
            if (series->XAxis() == axis && series->Visible() && envelope.Count() > 0)
                extent.Include(envelope.XMin(), envelope.XMax());
        }
        extent.Include(viewStart, viewStart + span);
    }
    const double total = extent.max - extent.min;
    // The scroll bar only moves a view that shows less than the data.
    if (!axis || !(span > 0) || !std::isfinite(total) || total <= span * (1 + 1e-9)) {
        scrollBar_->setRange(0, 0);
        scrollBar_->setEnabled(false);
        updatingScrollBar_ = false;
        return;
    }
    double unit = span / ScrollStepsPerPage;
    // This keeps the integer range near 1e9 at most. Example: span 1 with total 1e7 would need
    // 1e10 units, so the unit becomes 0.01.
    if (total / unit > 1e9)
        unit = total / 1e9;
    scrollOrigin_ = extent.min;
    scrollUnit_ = unit;
    double small = zoom_.ScrollSmallIncrement() == TRtScrollIncrement::Page ? span : MinorTickStep(axis);
    // Used when no tick step is known: a tenth of the span.
    if (!(small > 0))
        small = span / 10;
    scrollBar_->setRange(0, int(std::lround((total - span) / unit)));
    // Page and single steps are at least one unit, even for tiny spans.
    scrollBar_->setPageStep(std::max(1, int(std::lround(span / unit))));
    scrollBar_->setSingleStep(std::max(1, int(std::lround(small / unit))));
    scrollBar_->setValue(int(std::lround((viewStart - extent.min) / unit)));
    scrollBar_->setEnabled(true);
    updatingScrollBar_ = false;
}

// The first value of a gesture records undo and, when not zoomed, a zoom step, so ZoomBack can
// return to the view from before scrolling. The gesture stays open only while the slider is held
// down.
void TRtGraph2D::ScrollBarMoved(int value) {
    TRtAxis* axis = ScrollAxis();
    if (updatingScrollBar_ || !axis)
        return;
    // One undo step per drag of the slider; every step or page click is one of its own.
    if (!scrollGestureOpen_) {
        PushUndo();
        if (zoomStack_.empty())
            PushZoomStep();
        scrollGestureOpen_ = scrollBar_->isSliderDown();
    }
    // Scrolling keeps the current span and fixes both ends, which turns off any automatic range on
    // that axis.
    const double span = axis->ViewStop() - axis->ViewStart();
    const double start = scrollOrigin_ + value * scrollUnit_;
    axis->SetRangeSilently({start, start + span, TRtAxisEnd::Fixed, TRtAxisEnd::Fixed});
    QueueRefresh();
}

// --- view state and undo ---

TRtGraph2D::AxisRanges TRtGraph2D::CurrentRanges() const {
    // This records each axis's Range setting, with its end modes, rather than the computed view
    // range.
    AxisRanges ranges;
    ranges.reserve(std::size_t(axes_.size()));
    for (TRtAxis* axis : axes_)
        ranges.emplace_back(axis, axis->Range());
    return ranges;
}

// Entries for axes deleted since the snapshot are null QPointers and are skipped.
void TRtGraph2D::RestoreRanges(const AxisRanges& ranges) {
    for (const auto& [axis, range] : ranges)
        if (axis)
            axis->SetRangeSilently(range);
}

TRtGraph2D::ViewState TRtGraph2D::CurrentView() const {
    ViewState view{CurrentRanges(), zoomStack_, {}};
    for (TRtAxis* axis : axes_)
        view.captions.emplace_back(axis, axis->Caption());
    return view;
}

// A caption is written and restyled only if it differs; the redraw is immediate.
void TRtGraph2D::RestoreView(const ViewState& view) {
    RestoreRanges(view.ranges);
    zoomStack_ = view.zoomStack;
    for (const auto& [axis, caption] : view.captions)
        if (axis && axis->caption_ != caption) {
            axis->caption_ = caption;
            axis->ApplyStyle();
        }
    Refresh();
}

// This does nothing without an enabled stack. The snapshot is taken now, by value; the QPointer
// makes an undo that runs after the graph is deleted a no-op.
void TRtGraph2D::PushUndo() {
    if (!undoStack_ || !undoStack_->Enabled())
        return;
    QPointer<TRtGraph2D> self(this);
    undoStack_->Push([self, view = CurrentView()] {
        if (self)
            self->RestoreView(view);
    });
}

void TRtGraph2D::Undo() {
    if (undoStack_)
        undoStack_->Undo();
}

// An unchanged range adds no undo entry.
void TRtGraph2D::UserSetAxisRange(TRtAxis* axis, const TRtAxisRange& range) {
    if (axis->Range() == range)
        return;
    PushUndo();
    axis->SetRangeSilently(range);
    Refresh();
}

void TRtGraph2D::UserSetAxisCaption(TRtAxis* axis, const QString& caption) {
    if (axis->Caption() == caption)
        return;
    PushUndo();
    axis->caption_ = caption;
    axis->ApplyStyle();
    Refresh();
}

// --- zoom ---

void TRtGraph2D::PushZoomStep() {
    // In Single mode only the first entry is kept, the view before any zoom, so ZoomBack and
    // ZoomReset both return to it.
    if (zoom_.BufferType() == TRtZoomBufferType::Single && !zoomStack_.empty())
        return;
    zoomStack_.push_back(CurrentRanges());
}

// Every axis with a QCPAxis is zoomed, each mapped through its own pixel-to-coordinate transform.
// Vertical axes take the bottom pixel as a, because screen y grows downward; min and max also
// cover reversed axes.
void TRtGraph2D::ZoomTo(const QRect& dataAreaPixels) {
    const QRect rect = dataAreaPixels.normalized() & DataArea();
    if (rect.width() < MinimumZoomPixels || rect.height() < MinimumZoomPixels)
        return;
    PushUndo();
    PushZoomStep();
    for (TRtAxis* axis : std::as_const(axes_)) {
        QCPAxis* plotAxis = axis->PlotAxis();
        if (!plotAxis)
            continue;
        const double a = plotAxis->pixelToCoord(axis->IsHorizontal() ? rect.left() : rect.bottom());
        const double b = plotAxis->pixelToCoord(axis->IsHorizontal() ? rect.right() : rect.top());
        axis->SetRangeSilently({std::min(a, b), std::max(a, b), TRtAxisEnd::Fixed, TRtAxisEnd::Fixed});
    }
    Refresh();
}

void TRtGraph2D::ZoomBack() {
    if (zoomStack_.empty())
        return;
    PushUndo();
    RestoreRanges(zoomStack_.back());
    zoomStack_.pop_back();
    Refresh();
}

// The front entry holds the ranges from before the first zoom.
void TRtGraph2D::ZoomReset() {
    if (zoomStack_.empty())
        return;
    PushUndo();
    RestoreRanges(zoomStack_.front());
    zoomStack_.clear();
    Refresh();
}

// --- mouse and keys ---

void TRtGraph2D::PlotMousePress(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QPoint inChart = plot_->mapTo(this, pos);
    // MouseDown is emitted for every press, in graph coordinates, before any gesture is chosen.
    emit MouseDown(event->button(), event->modifiers(), inChart.x(), inChart.y());

    const TRtShiftState state = ShiftStateOf(event->button(), event->modifiers());
    const bool inDataArea = DataArea().contains(pos);
    pressPos_ = pos;
    // Panning is tested first, so it wins when both start settings are equal. Pending states turn
    // into drags only after the threshold.
    if (inDataArea && state == zoom_.StartPanning())
        gesture_ = Gesture::PanPending;
    else if (inDataArea && state == zoom_.StartZoom())
        gesture_ = Gesture::ZoomPending;
    else if (!inDataArea && event->button() == Qt::LeftButton && zoom_.BackOnClickBeside())
        gesture_ = Gesture::ClickBeside;
    else
        gesture_ = Gesture::None;
}

void TRtGraph2D::PlotMouseMove(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    switch (gesture_) {
    case Gesture::ZoomPending:
        if (!Moved(pressPos_, pos))
            break;
        gesture_ = Gesture::Zooming;
        rubberBand_->show();
        // Falls through so the first qualifying move also sizes the band.
        [[fallthrough]];
    case Gesture::Zooming:
        rubberBand_->setGeometry(QRect(pressPos_, pos).normalized() & DataArea());
        break;
    case Gesture::PanPending:
        if (!Moved(pressPos_, pos))
            break;
        gesture_ = Gesture::Panning;
        PushUndo();
        if (zoomStack_.empty())
            PushZoomStep();
        // Pan offsets are taken from this start snapshot rather than the current view, so errors
        // do not accumulate. The fixed ends stop automatic ranging while panning.
        panStartRanges_.clear();
        for (TRtAxis* axis : std::as_const(axes_))
            panStartRanges_.emplace_back(axis, TRtAxisRange{axis->ViewStart(), axis->ViewStop(),
                                                            TRtAxisEnd::Fixed, TRtAxisEnd::Fixed});
        plot_->setCursor(zoom_.PanningCursor());
        [[fallthrough]];
    case Gesture::Panning:
        PanTo(pos);
        break;
    case Gesture::ClickBeside:
    case Gesture::None:
        break;
    }
}

void TRtGraph2D::PanTo(const QPoint& pos) {
    const QRect area = DataArea();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const QPoint delta = pos - pressPos_;
    for (const auto& [axis, start] : panStartRanges_) {
        if (!axis)
            continue;
        // Dragging right shows earlier X; dragging down shows higher Y.
        const double fraction =
            axis->IsHorizontal() ? -double(delta.x()) / area.width() : double(delta.y()) / area.height();
        TRtAxisRange moved = start;
        if (axis->Scaling() == TRtAxisScaling::Log) {
            const double factor = std::pow(start.Stop / start.Start, fraction);
            moved.Start *= factor;
            moved.Stop *= factor;
        } else {
            const double shift = (start.Stop - start.Start) * fraction;
            moved.Start += shift;
            moved.Stop += shift;
        }
        axis->SetRangeSilently(moved);
    }
    QueueRefresh();
}

void TRtGraph2D::PlotMouseRelease(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The gesture is cleared before acting on it. A press that never passed the threshold does
    // nothing on release.
    const Gesture gesture = gesture_;
    gesture_ = Gesture::None;
    switch (gesture) {
    case Gesture::Zooming:
        rubberBand_->hide();
        ZoomTo(QRect(pressPos_, pos));
        break;
    case Gesture::Panning:
        PanTo(pos);
        plot_->unsetCursor();
        break;
    case Gesture::ClickBeside:
        // Both press and release must lie outside the data area, without movement between them.
        if (!Moved(pressPos_, pos) && !DataArea().contains(pos))
            ZoomBack();
        break;
    case Gesture::ZoomPending:
    case Gesture::PanPending:
    case Gesture::None:
        break;
    }
}

void TRtGraph2D::PlotMouseDoubleClick(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QPoint inChart = plot_->mapTo(this, pos);
    emit MouseDown(event->button(), event->modifiers(), inChart.x(), inChart.y());
    // A double click cancels any gesture; the click before it may already have zoomed back once
    // before the reset.
    gesture_ = Gesture::None;
    if (event->button() == Qt::LeftButton && !DataArea().contains(pos) && zoom_.ResetOnDoubleClickBeside())
        ZoomReset();
}

// Returns whether the key was used; only the platform's Undo sequence is handled.
bool TRtGraph2D::PlotKeyPress(QKeyEvent* event) {
    if (!event->matches(QKeySequence::Undo))
        return false;
    Undo();
    return true;
}
