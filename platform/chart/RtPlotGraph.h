#pragma once
// The QCPGraph a TRtPointSeries draws with. In a dense view a pixel column holds up to four points,
// mostly on the same pixel or next to it, and every drawn piece costs. So the line spans each column
// from its lowest to its highest point and skips vertices within half a pixel of the last one; symbols
// are stamped from a pixmap rendered once per style (an antialiased circle of size 11 costs several
// microseconds), and one within a pixel of a symbol just drawn is left out. Exports draw as usual.

#include <qcustomplot.h>

#include <array>

class TRtPlotGraph : public QCPGraph {
    Q_OBJECT
  public:
    TRtPlotGraph(QCPAxis* keyAxis, QCPAxis* valueAxis);

    // Symbols and line vertices actually drawn at the last redraw.
    int SymbolsDrawn() const { return symbolsDrawn_; }
    int LineVerticesDrawn() const { return int(thinned_.size()); }

  protected:
    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                         const QCPScatterStyle& style) const override;
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;

  private:
    void ThinLine(const QVector<QPointF>& lines) const;
    const QPixmap& Stamp(const QCPScatterStyle& style, bool antialiased, qreal pixelRatio) const;

    struct StampKey {
        QCPScatterStyle::ScatterShape shape;
        double size;
        QPen pen;
        QBrush brush;
        bool antialiased;
        qreal pixelRatio;
        bool operator==(const StampKey&) const = default;
    };
    mutable StampKey stampKey_{QCPScatterStyle::ssNone, 0, QPen(), QBrush(), false, 0};
    mutable QPixmap stamp_;
    mutable QPoint stampCenter_;
    mutable int symbolsDrawn_ = 0;
    mutable QVector<QPointF> thinned_;
};
