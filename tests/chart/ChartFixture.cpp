/*
 * Builds the chart fixture declared in ChartFixture.h. SetUp creates the vectors and undo stack
 * with owner as parent and the axes and series with the graph as parent, wires both series to the
 * shared time vector, then shows the window and waits until it is exposed before a first redraw,
 * so each test starts with a laid-out chart. AddSample feeds all three vectors at once, and the
 * remaining helpers read back the drawn data or turn fractions of the data area into widget
 * points.
 */
#include "ChartFixture.h"

#include <QTest>

void ChartFixture::SetUp() {
    graph = std::make_unique<TRtGraph2D>();
    // A fixed size keeps the data area, and so the points InDataArea and BesideDataArea return,
    // the same in every test.
    graph->resize(800, 500);
    undoStack = new TRtUndoStack(&owner);
    undoStack->SetLimit(20);
    vectorTime = new TRtDoubleVector(&owner);
    vectorTemp = new TRtDoubleVector(&owner);
    vectorpO2 = new TRtDoubleVector(&owner);

    xAxisTime = new TRtAxis(graph.get());
    xAxisTime->SetPosition(TRtAxisPosition::Bottom);
    xAxisTime->SetScaling(TRtAxisScaling::DateTime);
    xAxisTime->SetCaption("Time");
    yAxisTemp = new TRtAxis(graph.get());
    yAxisTemp->SetPosition(TRtAxisPosition::Left);
    yAxisTemp->SetCaption(QString::fromUtf8("Temperature, \u00BAC"));
    yAxispO2 = new TRtAxis(graph.get());
    yAxispO2->SetPosition(TRtAxisPosition::Right);
    yAxispO2->SetScaling(TRtAxisScaling::Log);
    yAxispO2->SetCaption("pO2/atm");
    // The log axis starts with the positive stored range 1 to 10.
    yAxispO2->SetStart(1);
    yAxispO2->SetStop(10);

    graph->SetPrimaryXAxis(xAxisTime);
    graph->SetPrimaryYAxis(yAxisTemp);
    graph->SetUndoStack(undoStack);
    graph->SetSmoothingMode(TRtSmoothingMode::HighQuality);

    // Both series read X from vectorTime, so the three vectors must stay the same length;
    // AddSample appends to all of them together.
    seriesTemp = new TRtPointSeries(graph.get());
    seriesTemp->SetXAxis(xAxisTime);
    seriesTemp->SetYAxis(yAxisTemp);
    seriesTemp->SetXData(vectorTime);
    seriesTemp->SetYData(vectorTemp);
    seriesTemp->SetLineColor(Qt::red);
    seriesTemp->SetLineWidth(2);
    seriesTemp->SetSymbolShape(TRtSymbolShape::Circle);
    seriesTemp->SetSymbolSize(11);
    seriesTemp->SetSymbolFillColor(Qt::red);
    seriesTemp->SetSymbolBorderColor(Qt::black);
    seriespO2 = new TRtPointSeries(graph.get());
    seriespO2->SetXAxis(xAxisTime);
    seriespO2->SetYAxis(yAxispO2);
    seriespO2->SetXData(vectorTime);
    seriespO2->SetYData(vectorpO2);
    seriespO2->SetLineColor(Qt::red);
    seriespO2->SetSymbolShape(TRtSymbolShape::Circle);
    seriespO2->SetSymbolSize(11);
    seriespO2->SetSymbolFillColor(Qt::blue);
    seriespO2->SetSymbolBorderColor(Qt::blue);
    seriespO2->SetLayer(1);

    graph->show();
    // A failed ASSERT here ends the test before it runs against a window that was never shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(graph.get()));
    Redraw();
}

void ChartFixture::TearDown() {
    // Reset here, before the fixture's members are destroyed, so the graph with its axes and
    // series goes while the vectors held by owner still exist.
    graph.reset();
}

void ChartFixture::AddSample(double time, double temperature, double pO2) {
    vectorTime->Add(time);
    vectorTemp->Add(temperature);
    vectorpO2->Add(pO2);
}

QCustomPlot* ChartFixture::Redraw() {
    graph->Refresh();
    return graph->Plot();
}

// Returns an empty vector when the series has no plot graph yet; otherwise it copies the points so
// the result outlives later redraws.
QVector<QCPGraphData> ChartFixture::Drawn(const TRtPointSeries* series) {
    QVector<QCPGraphData> points;
    if (!series->PlotGraph())
        return points;
    for (const QCPGraphData& point : *series->PlotGraph()->data())
        points.append(point);
    return points;
}

QPoint ChartFixture::InDataArea(double fx, double fy) const {
    const QRect area = graph->DataArea();
    // Fractions run 0 to 1 from the top left and int() truncates: with a data area 600 px wide
    // starting at x = 50, fx 0.5 gives x = 350.
    return QPoint(area.left() + int(fx * area.width()), area.top() + int(fy * area.height()));
}

QPoint ChartFixture::BesideDataArea() const {
    const QRect area = graph->DataArea();
    // Halfway between the widget's left edge and the data area, level with the area's centre.
    return QPoint(area.left() / 2, area.center().y());
}

QWidget* ChartFixture::Viewport() const {
    return graph->Plot();
}
