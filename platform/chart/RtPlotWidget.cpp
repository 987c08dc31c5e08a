#include "RtPlotWidget.h"

#include "RtGraph2D.h"

namespace {

// A pass rarely moves the data area a second time; this bounds a layout that never settles.
constexpr int MaxLayoutPasses = 4;

} // namespace

TRtPlotWidget::TRtPlotWidget(TRtGraph2D* graph) : QCustomPlot(graph), graph_(graph) {
    // Tab never stops here; a click gives the focus that Ctrl+Z needs.
    setFocusPolicy(Qt::ClickFocus);
}

bool TRtPlotWidget::event(QEvent* event) {
    // Undo belongs to the chart while it has the focus, even if the window binds Ctrl+Z too.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo)) {
        event->accept();
        return true;
    }
    return QCustomPlot::event(event);
}

void TRtPlotWidget::keyPressEvent(QKeyEvent* event) {
    if (!graph_->PlotKeyPress(event))
        QCustomPlot::keyPressEvent(event);
}

void TRtPlotWidget::mousePressEvent(QMouseEvent* event) {
    QCustomPlot::mousePressEvent(event);
    graph_->PlotMousePress(event);
}

void TRtPlotWidget::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    graph_->PlotMouseMove(event);
}

void TRtPlotWidget::mouseReleaseEvent(QMouseEvent* event) {
    QCustomPlot::mouseReleaseEvent(event);
    graph_->PlotMouseRelease(event);
}

void TRtPlotWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    QCustomPlot::mouseDoubleClickEvent(event);
    graph_->PlotMouseDoubleClick(event);
}

void TRtPlotWidget::wheelEvent(QWheelEvent* event) {
    // The wheel does not zoom this chart; let a surrounding scroll area have it.
    event->ignore();
}

void TRtPlotWidget::updateLayout() {
    // Ranges and tick steps fit the data area, whose size only a layout pass tells, once the labels have
    // taken their margins: fit to the last pass's area, lay out, and again while that moved the area.
    QRect assumed = axisRect()->rect();
    for (int pass = 0; pass < MaxLayoutPasses; ++pass) {
        graph_->FitAxes(assumed.isEmpty() ? viewport() : assumed);
        QCustomPlot::updateLayout();
        if (axisRect()->rect() == assumed)
            break;
        assumed = axisRect()->rect();
    }
    graph_->AfterLayout();
}
