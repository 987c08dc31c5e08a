#pragma once
// The QCustomPlot inside a TRtGraph2D: hands mouse, keys and the layout pass to the graph.

#include <qcustomplot.h>

class TRtGraph2D;

class TRtPlotWidget : public QCustomPlot {
    Q_OBJECT
  public:
    explicit TRtPlotWidget(TRtGraph2D* graph);

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The data area's size is known only after a layout pass: fit ranges and ticks to it, and decimate.
    void updateLayout() override;

  private:
    TRtGraph2D* graph_;
};
