#include "RtPlotGraph.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int RecentSymbols = 8; // two pixel columns' worth of points
}

TRtPlotGraph::TRtPlotGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

const QPixmap& TRtPlotGraph::Stamp(const QCPScatterStyle& style, bool antialiased, qreal pixelRatio) const {
    const StampKey key{style.shape(), style.size(), style.pen(), style.brush(), antialiased, pixelRatio};
    if (key == stampKey_ && !stamp_.isNull())
        return stamp_;
    stampKey_ = key;
    // Room for the shape, its border and the antialiased edge.
    const int half = int(std::ceil(style.size() / 2 + style.pen().widthF() + 1));
    const int side = 2 * half + 1;
    stamp_ = QPixmap(int(std::ceil(side * pixelRatio)), int(std::ceil(side * pixelRatio)));
    stamp_.setDevicePixelRatio(pixelRatio);
    stamp_.fill(Qt::transparent);
    QCPPainter painter(&stamp_);
    painter.setAntialiasing(antialiased);
    style.applyTo(&painter, mPen);
    // The centre of pixel (half, half), as a symbol drawn at a whole-pixel position would be.
    style.drawShape(&painter, half + 0.5, half + 0.5);
    stampCenter_ = QPoint(half, half);
    return stamp_;
}

void TRtPlotGraph::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                   const QCPScatterStyle& style) const {
    // Exports (PDF, printing) get true vector shapes.
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || style.shape() == QCPScatterStyle::ssPixmap ||
        style.shape() == QCPScatterStyle::ssCustom) {
        QCPGraph::drawScatterPlot(painter, scatters, style);
        symbolsDrawn_ = int(scatters.size());
        return;
    }
    applyScattersAntialiasingHint(painter);
    const QPixmap& stamp = Stamp(style, painter->antialiasing(), painter->device()->devicePixelRatioF());
    std::array<QPoint, RecentSymbols> recent;
    int recentCount = 0;
    int next = 0;
    symbolsDrawn_ = 0;
    for (const QPointF& scatter : scatters) {
        // Far off the plot (the neighbour just outside a zoomed view): nothing to draw.
        if (!(std::abs(scatter.x()) < 1e6 && std::abs(scatter.y()) < 1e6))
            continue;
        const QPoint pixel(int(std::floor(scatter.x())), int(std::floor(scatter.y())));
        if (std::any_of(recent.begin(), recent.begin() + recentCount, [pixel](const QPoint& drawn) {
                return std::abs(drawn.x() - pixel.x()) <= 1 && std::abs(drawn.y() - pixel.y()) <= 1;
            }))
            continue;
        recent[std::size_t(next)] = pixel;
        next = (next + 1) % RecentSymbols;
        recentCount = std::min(recentCount + 1, RecentSymbols);
        painter->drawPixmap(pixel - stampCenter_, stamp);
        ++symbolsDrawn_;
    }
}

void TRtPlotGraph::ThinLine(const QVector<QPointF>& lines) const {
    // Within one pixel column the line only needs to span the column's lowest and highest point:
    // the points between add nothing visible, and long zigzags inside a column are costly to stroke.
    // Vertices within half a pixel of the last one kept are dropped too. The last vertex of every
    // unbroken run is kept so that the line ends where it should.
    const bool vertical = keyAxis() && keyAxis()->orientation() == Qt::Vertical;
    const auto column = [vertical](const QPointF& p) { return std::floor(vertical ? p.y() : p.x()); };
    const auto value = [vertical](const QPointF& p) { return vertical ? p.x() : p.y(); };
    const auto finite = [](const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    const auto keep = [this](const QPointF& p) {
        if (!thinned_.isEmpty()) {
            const QPointF& last = thinned_.constLast();
            if (std::isfinite(last.x()) && std::abs(p.x() - last.x()) < 0.5 &&
                std::abs(p.y() - last.y()) < 0.5)
                return;
        }
        thinned_.append(p);
    };
    thinned_.clear();
    thinned_.reserve(lines.size());
    const qsizetype count = lines.size();
    qsizetype i = 0;
    while (i < count) {
        if (!finite(lines[i])) {
            thinned_.append(lines[i]);
            ++i;
            continue;
        }
        // One column of an unbroken run: [i, j).
        const double c = column(lines[i]);
        qsizetype j = i + 1;
        qsizetype low = i, high = i;
        while (j < count && finite(lines[j]) && column(lines[j]) == c) {
            if (value(lines[j]) < value(lines[low]))
                low = j;
            if (value(lines[j]) > value(lines[high]))
                high = j;
            ++j;
        }
        const bool runEnds = j == count || !finite(lines[j]);
        if (j - i <= 2) {
            for (qsizetype k = i; k < j; ++k)
                keep(lines[k]);
        } else {
            // Enter at the extreme nearer to where the line comes from.
            qsizetype first = std::min(low, high), second = std::max(low, high);
            if (!thinned_.isEmpty() && finite(thinned_.constLast())) {
                const double from = value(thinned_.constLast());
                if (std::abs(value(lines[second]) - from) < std::abs(value(lines[first]) - from))
                    std::swap(first, second);
            } else {
                keep(lines[i]);
            }
            keep(lines[first]);
            keep(lines[second]);
            if (runEnds)
                keep(lines[j - 1]);
        }
        if (runEnds && thinned_.constLast() != lines[j - 1])
            thinned_.append(lines[j - 1]);
        i = j;
    }
}

void TRtPlotGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || lines.size() < 3) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    ThinLine(lines);
    const QPen pen = painter->pen();
    if (pen.widthF() > 1.0 || pen.style() != Qt::SolidLine || pen.color().alpha() == 0) {
        // Wide lines go segment by segment (phFastPolylines): the path stroker is slow on long
        // self-overlapping polylines.
        QCPGraph::drawLinePlot(painter, thinned_);
        return;
    }
    // A thin solid line: the cosmetic stroker draws a whole polyline faster than its segments.
    applyDefaultAntialiasingHint(painter);
    QPen cosmetic = pen;
    cosmetic.setWidth(0);
    painter->setPen(cosmetic);
    qsizetype runStart = 0;
    const qsizetype count = thinned_.size();
    for (qsizetype i = 0; i <= count; ++i) {
        if (i < count && std::isfinite(thinned_[i].x()) && std::isfinite(thinned_[i].y()))
            continue;
        if (i - runStart >= 2)
            painter->drawPolyline(thinned_.constData() + runStart, int(i - runStart));
        runStart = i + 1;
    }
    painter->setPen(pen);
}
