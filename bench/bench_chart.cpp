// The chart over a long run: one more sample appended to the three vectors and a synchronous
// redraw, at growing run lengths, for this chart and for a plain QCustomPlot handed every point;
// and the chart's memory per sample.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include <QApplication>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include "ChartFill.h"
#include "RtChart.h"

namespace {

// Both charts get the same size, so the two benchmarks paint the same area.
constexpr int ChartWidth = 800;
constexpr int ChartHeight = 500;

// The main form's chart: time, temperature (linear) and pO2 (log), styled as the form styles it.
struct StyledChart {
    // Declared before graph, so it is destroyed after it: the graph goes first, while the three
    // vectors it was given still exist, and then owner deletes them as their parent.
    QObject owner;
    TRtGraph2D graph;
    // The one time vector is the X data of both series.
    TRtDoubleVector* time = new TRtDoubleVector(&owner);
    TRtDoubleVector* temperature = new TRtDoubleVector(&owner);
    TRtDoubleVector* pO2 = new TRtDoubleVector(&owner);

    StyledChart() {
        graph.resize(ChartWidth, ChartHeight);
        // Each axis is created with the graph as its parent.
        auto* xAxis = new TRtAxis(&graph);
        xAxis->SetPosition(TRtAxisPosition::Bottom);
        xAxis->SetScaling(TRtAxisScaling::DateTime);
        xAxis->SetCaption("Time");
        auto* tempAxis = new TRtAxis(&graph);
        tempAxis->SetPosition(TRtAxisPosition::Left);
        tempAxis->SetCaption(QString::fromUtf8("Temperature, \u00BAC"));
        auto* pO2Axis = new TRtAxis(&graph);
        pO2Axis->SetPosition(TRtAxisPosition::Right);
        pO2Axis->SetScaling(TRtAxisScaling::Log);
        pO2Axis->SetCaption("pO2/atm");
        // The same fonts PlainPlot sets, so text drawing costs the same in both benchmarks.
        for (TRtAxis* axis : {xAxis, tempAxis, pO2Axis}) {
            axis->SetCaptionFont(QFont("Times New Roman", 14, QFont::Bold));
            axis->SetNumbersFont(QFont("Arial", 12, QFont::Bold));
        }
        graph.SetPrimaryXAxis(xAxis);
        graph.SetPrimaryYAxis(tempAxis);
        // The counterpart of PlainPlot's antialiasing of all elements.
        graph.SetSmoothingMode(TRtSmoothingMode::HighQuality);
        // Temperature goes on the linear left axis in layer 0, and pO2 on the log right axis in
        // layer 1.
        AddSeries(xAxis, tempAxis, temperature, 2, Qt::red, Qt::black, 0);
        AddSeries(xAxis, pO2Axis, pO2, 1, Qt::blue, Qt::blue, 1);
        // Shown, so replot paints into a visible widget on the offscreen platform that main
        // selects.
        graph.show();
    }

    // Every series takes time as its X data, so the series share one key vector and differ only in
    // their Y vector.
    void AddSeries(TRtAxis* x, TRtAxis* y, TRtDoubleVector* values, double lineWidth, QColor fill,
                   QColor border, int layer) {
        auto* series = new TRtPointSeries(&graph);
        series->SetXAxis(x);
        series->SetYAxis(y);
        series->SetXData(time);
        series->SetYData(values);
        series->SetLineColor(Qt::red);
        series->SetLineWidth(lineWidth);
        series->SetSymbolShape(TRtSymbolShape::Circle);
        series->SetSymbolSize(11);
        series->SetSymbolFillColor(fill);
        series->SetSymbolBorderColor(border);
        series->SetSymbolBorderWidth(1);
        series->SetLayer(layer);
    }

    // rpImmediateRefresh repaints inside this call rather than queueing an update, so the paint
    // falls within the timed iteration.
    void Redraw() { graph.Plot()->replot(QCustomPlot::rpImmediateRefresh); }
};

void ChartAppendAndRedraw(benchmark::State& state) {
    const int n = int(state.range(0));
    chartfill::SampleSource source(n);
    StyledChart chart;
    chart.Redraw(); // the widget's own buffers are not the samples' cost
    // Memory is read after the empty chart's first redraw and before the bulk append, so the
    // difference holds only what the n samples cost.
    const long before = chartfill::ResidentBytes();
    const long heapBefore = chartfill::HeapBytes();
    // All n samples are appended in one call, before the timed loop.
    source.Append(*chart.time, *chart.temperature, *chart.pO2, n);
    chart.Redraw();
    // Pending events are handled before the second reading, so queued work caused by the bulk
    // append is counted too.
    QCoreApplication::processEvents();
    const long after = chartfill::ResidentBytes();
    const long heapAfter = chartfill::HeapBytes();
    // Each iteration adds one sample, so after k iterations the chart holds n + k samples.
    for (auto _ : state) {
        source.Append(*chart.time, *chart.temperature, *chart.pO2, 1);
        chart.Redraw();
        QCoreApplication::processEvents(); // the queued AutoUpdate redraw finds nothing left to do
    }
    // For example, a resident growth of 8,000,000 bytes at n = 100,000 gives 80. The resident size
    // moves in whole pages, so the figure is coarse at n = 1,000.
    state.counters["bytes_per_sample"] = double(after - before) / n;
    state.counters["heap_bytes_per_sample"] = double(heapAfter - heapBefore) / n;
    // The number of points the first series handed to its QCPGraph, to set against the samples the
    // chart holds.
    state.counters["drawn_points"] = double(chart.graph.Series().front()->PlotGraph()->data()->size());
}

// QCustomPlot alone, handed every point once and one more per iteration, styled the same.
struct PlainPlot {
    QCustomPlot plot;
    QCPGraph* temperature;
    QCPGraph* pO2;
    // Minima start at +infinity and maxima at -infinity, so the first Track sets both to the
    // sample's value.
    double tempMin = std::numeric_limits<double>::infinity(), tempMax = -tempMin;
    double pO2Min = tempMin, pO2Max = -tempMin;
    double timeMin = tempMin, timeMax = -tempMin;

    PlainPlot() {
        plot.resize(ChartWidth, ChartHeight);
        plot.setBackground(Qt::transparent);
        plot.setAntialiasedElements(QCP::aeAll);
        // The date-time ticker reads keys as seconds, so Fill and Add convert each sample's time
        // before handing it over.
        plot.xAxis->setTicker(QSharedPointer<QCPAxisTickerDateTime>::create());
        plot.yAxis2->setVisible(true);
        plot.yAxis2->setScaleType(QCPAxis::stLogarithmic);
        plot.yAxis2->setTicker(QSharedPointer<QCPAxisTickerLog>::create());
        plot.xAxis2->setVisible(false);
        for (QCPAxis* axis : {plot.xAxis, plot.yAxis, plot.yAxis2}) {
            axis->grid()->setVisible(false);
            axis->setLabelFont(QFont("Times New Roman", 14, QFont::Bold));
            axis->setTickLabelFont(QFont("Arial", 12, QFont::Bold));
        }
        plot.xAxis->setLabel("Time");
        plot.yAxis->setLabel(QString::fromUtf8("Temperature, \u00BAC"));
        plot.yAxis2->setLabel("pO2/atm");
        temperature = plot.addGraph(plot.xAxis, plot.yAxis);
        temperature->setPen(QPen(Qt::red, 2));
        temperature->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::black, 1), Qt::red, 11));
        pO2 = plot.addGraph(plot.xAxis, plot.yAxis2);
        pO2->setPen(QPen(Qt::red, 1));
        pO2->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::blue, 1), Qt::blue, 11));
        plot.show();
    }

    // Values <= 0 cannot be shown on the log axis: NaN leaves a gap instead of a point far outside.
    static double LogValue(double v) { return v > 0 ? v : std::numeric_limits<double>::quiet_NaN(); }

    // pO2 counts toward its range only when positive, the same rule LogValue applies, so the log
    // axis range never reaches zero or below.
    void Track(const chartfill::Sample& s) {
        timeMin = std::min(timeMin, s.time);
        timeMax = std::max(timeMax, s.time);
        tempMin = std::min(tempMin, s.temperature);
        tempMax = std::max(tempMax, s.temperature);
        if (s.pO2 > 0) {
            pO2Min = std::min(pO2Min, s.pO2);
            pO2Max = std::max(pO2Max, s.pO2);
        }
    }

    // The points are collected into vectors and handed over once, with alreadySorted set to true,
    // so QCustomPlot does not sort them. The keys must therefore already rise.
    void Fill(chartfill::SampleSource& source, int n) {
        QVector<double> keys, temps, pO2s;
        for (int i = 0; i < n; ++i) {
            const chartfill::Sample s = source.Next();
            Track(s);
            // Days shifted by 25569 and multiplied by 86400 seconds; a time of 25570.5 becomes 1.5
            // × 86400 = 129600.
            keys.append((s.time - 25569.0) * 86400.0);
            temps.append(s.temperature);
            pO2s.append(LogValue(s.pO2));
        }
        temperature->setData(keys, temps, true);
        pO2->setData(keys, pO2s, true);
    }

    // One point is appended to each graph, with the same key conversion as Fill.
    void Add(const chartfill::Sample& s) {
        Track(s);
        const double key = (s.time - 25569.0) * 86400.0;
        temperature->addData(key, s.temperature);
        pO2->addData(key, LogValue(s.pO2));
    }

    void Redraw() {
        // The ranges follow the data as the chart's do (tracked here, so that only drawing is timed).
        plot.xAxis->setRange((timeMin - 25569.0) * 86400.0, (timeMax - 25569.0) * 86400.0 + 1);
        plot.yAxis->setRange(tempMin - 1, tempMax + 1);
        // True only once a positive pO2 has been tracked; until then the minimum is +infinity and
        // the maximum -infinity.
        if (pO2Min <= pO2Max)
            plot.yAxis2->setRange(pO2Min / 2, pO2Max * 2);
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
};

void PlainQCustomPlotAppendAndRedraw(benchmark::State& state) {
    const int n = int(state.range(0));
    chartfill::SampleSource source(n);
    PlainPlot plain;
    // The first paint of the empty plot comes before the memory readings, so the widget's own
    // buffers are not charged to the samples.
    plain.Redraw();
    const long before = chartfill::ResidentBytes();
    const long heapBefore = chartfill::HeapBytes();
    plain.Fill(source, n);
    plain.Redraw();
    const long after = chartfill::ResidentBytes();
    const long heapAfter = chartfill::HeapBytes();
    for (auto _ : state) {
        plain.Add(source.Next());
        plain.Redraw();
        // Kept to match the chart's loop, so both loops do the same event handling.
        QCoreApplication::processEvents();
    }
    state.counters["bytes_per_sample"] = double(after - before) / n;
    state.counters["heap_bytes_per_sample"] = double(heapAfter - heapBefore) / n;
}

} // namespace

// Three run lengths, timed by wall clock rather than CPU time.
BENCHMARK(ChartAppendAndRedraw)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(PlainQCustomPlotAppendAndRedraw)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    // The offscreen platform is used unless the caller set one, so the benchmark runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes its own options out of argc and argv before the benchmark library reads
    // what remains.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
